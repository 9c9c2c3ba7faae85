// The texts the servers build: the friends list as the client parses it, the invitation alert, the
// achievement notices and the nicknames that would read as notifications.

#include "server/net/replies.h"

#include "core/json_records.h"
#include "core/text_fields.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

// The list is read back with the parser the client uses, so writer and reader have to agree on
// field names, order and escaping.
TEST(FriendListJson, ReadsBackThroughTheClientsParser)
{
    // The second name holds a quote and a backslash, which would break the JSON if they were
    // written unescaped.
    const std::vector<FriendSummary> friends = {
        {"Боб", 3, false, "12", "1", "pk", "alice:carol"},
        {"quote\"back\\slash", 1, true, "1", "-1", "def", ""},
    };
    auto json = friend_list_json(friends);
    ASSERT_TRUE(json) << json.error();
    auto parsed = core::parse_friend_list(*json);
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->FriendList.size(), 2U);
    EXPECT_EQ(parsed->FriendList[0], (core::Friend{"Боб", 3, false, "12", "1", "pk", "alice:carol"}));
    EXPECT_EQ(parsed->FriendList[1].Name, "quote\"back\\slash");
    EXPECT_TRUE(parsed->FriendList[1].VIP);

    // A player without friends still gets the key with an empty array, not an empty text.
    auto empty = friend_list_json({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, R"({"FriendList":[]})");
}

TEST(AchievementNotices, OfferWhatIsNotRecordedYet)
{
    // Any win offers achievement 5; a win at six seats offers 7 as well, and five seats are not
    // enough. The recorded list is cut at the colons and compared entry by entry, so "2-5" does
    // not hide 5.
    const struct {
        std::string_view recorded;
        bool won;
        int seats;
        std::vector<std::string> expected;
    } cases[] = {
        {"", true, 2, {"Achivment:5"}},
        {"", true, 6, {"Achivment:5", "Achivment:7"}},
        {"5", true, 6, {"Achivment:7"}},
        {"1:5:2-1:7", true, 6, {}},
        {"", false, 6, {}},
        {"2-5", true, 3, {"Achivment:5"}}, // step 5 of achievement 2 is not achievement 5
        {"5", true, 5, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(achievement_notices(c.recorded, c.won, c.seats), c.expected)
            << "'" << c.recorded << "' won " << c.won << " seats " << c.seats;
}

TEST(NotificationPatterns, AreNoNicknames)
{
    // The pattern is found in any letter case and anywhere in the name, as "xYourNumberInRoom" and
    // "achivment1" show.
    for (std::string_view name : {"CartsBito", "cartsbito", "xYourNumberInRoom", "achivment1", "info_freind",
                                  "serchfriend", "KinulCarts"})
        EXPECT_TRUE(holds_notification_pattern(name)) << name;
    // Part of a pattern, or one broken by an underscore, is allowed.
    for (std::string_view name : {"bob", "Карты", "carts_bito", "achiv"})
        EXPECT_FALSE(holds_notification_pattern(name)) << name;
}

} // namespace
} // namespace durak::server
