/*
 * Checks the texts a table gives its clients, with no server or connection: each test hands
 * made-up values to a builder and looks at what comes out. JSON texts are read back with the
 * parsers from core and notices are cut with core::split_fields, so a builder and its reader have
 * to agree on the format. The timer and the snapshot of a waiting table are compared value by
 * value.
 */
#include "server/game/table_texts.h"

#include "core/json_records.h"
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace durak::server {
namespace {

using std::chrono::milliseconds;

// Parts of a second round up: 29'001 ms shows 30, while 29'000 ms shows 29. In the last second the
// value has to lie above 1 and below 2, because exactly 1.0 would pass the floor check and fail
// the second one.
TEST(TableTexts, TheTimerReadsAsWholeSecondsAboveOneUntilTheMoveEnds)
{
    // The client shows floor(timerXoda) and refuses moves at 1 or less.
    const struct {
        milliseconds left;
        int shown;
    } cases[] = {
        {milliseconds(30'000), 30}, {milliseconds(29'001), 30}, {milliseconds(29'000), 29},
        {milliseconds(1'000), 1},   {milliseconds(1), 1},
    };
    for (const auto& c : cases) {
        const float value = shown_timer(c.left);
        EXPECT_EQ(static_cast<int>(std::floor(value)), c.shown) << c.left.count();
        EXPECT_GT(value, 1.0F) << c.left.count();
    }
}

TEST(TableTexts, ThePeopleListKeepsOneEntryPerSeatAndReadsBack)
{
    FriendSummary anna{"Анна", 3, false, "12", "2", "ay", "boris:vera"};
    FriendSummary bot{"Бот Миша", 1, false, "3", "1", "def", ""};
    // A seat with nobody on it keeps its place in the list as a default Friend, so the index stays
    // the seat number and the bot is found at 2.
    auto json = people_on_table_json({anna, std::nullopt, bot});
    ASSERT_TRUE(json) << json.error();
    auto people = core::parse_people_on_table(*json);
    ASSERT_TRUE(people);
    ASSERT_EQ(people->ListOnStol.size(), 3U);
    EXPECT_EQ(people->ListOnStol[0], (core::Friend{"Анна", 3, false, "12", "2", "ay", "boris:vera"}));
    EXPECT_EQ(people->ListOnStol[1], core::Friend{});
    EXPECT_EQ(people->ListOnStol[2].Name, "Бот Миша");

    auto design = table_design_json("pk", "5");
    ASSERT_TRUE(design);
    EXPECT_EQ(core::parse_tables_v2(*design)->KolodaAndStol, "pk:5");
}

TEST(TableTexts, NoticesReadAsTheClientSplitsThem)
{
    // A covering card's target is compared with a table card's copy name plus "(Clone)".
    EXPECT_EQ(covered_target(*parse_card_name("10h")), std::string("10h(Clone)") + "(Clone)");
    const std::string notice = broken_off_notice(kLeaverText, 4);
    const auto broken = core::split_fields(notice, ':');
    ASSERT_EQ(broken.size(), 3U) << "the sentence holds no ':'";
    EXPECT_EQ(broken[0], kLeaverText);
    EXPECT_EQ(broken[1], "yes");
    EXPECT_EQ(broken[2], "4");
    const std::string stopped = broken_off_notice(kStoppedText, -1);
    EXPECT_EQ(core::split_fields(stopped, ':').size(), 3U);
}

TEST(TableTexts, AWaitingTableShowsTheWholeDeckAndNobodysTurn)
{
    const auto texts = waiting_texts(TableConfig{4, DeckSize::Cards24, RuleFlags{true, false, true}});
    TableFields fields;
    fields.seated = 2;
    fields.ready = {true, false, false, false};
    fields.names = {"a", "b", "", ""};
    // kolvoVKolode is one less than the deck, so 23 for 24 cards, and the flags true, false, true
    // come out as "1:0:1".
    const core::Tables record = tables_record(texts, fields);
    EXPECT_EQ(record.max_in_koloda, "24");
    EXPECT_EQ(record.Type, "1:0:1");
    EXPECT_EQ(record.kolvoVKolode + 1, 24) << "the stock counter shows kolvoVKolode + 1";
    EXPECT_EQ(record.playerKarts, (std::vector<std::string>(4, "")));
    EXPECT_EQ(record.cheyxos, -1);
    EXPECT_FALSE(record.nachalo);
    EXPECT_LE(record.timerXoda, 1.0F);
    EXPECT_EQ(record.PlayersNow, 2);
    EXPECT_EQ(record.ready_pla, (std::vector<bool>{true, false, false, false}));
}

} // namespace
} // namespace durak::server
