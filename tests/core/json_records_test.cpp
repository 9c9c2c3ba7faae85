/*
 * Checks how JSON texts become record structs and how a nickname record is written back as JSON.
 * The parse tests run from tolerant to strict: full objects fill their members, objects with odd
 * members still succeed with those members left at their defaults, and text that is not a JSON
 * object yields a failed result plus a log line naming the record. The write tests compare exact
 * output and feed it back through the parser, so both directions have to agree on escaping.
 */
#include "core/json_records.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

namespace durak::core {
namespace {

TEST(JsonRecords, FullTextsReadEveryMember)
{
    platform::Result<TablesV2> table = parse_tables_v2(R"({"KolodaAndStol":"3:5"})");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->KolodaAndStol, "3:5");

    // Stols is present but empty, which reads the same as a missing member would.
    platform::Result<WhatBotToJson> owned =
        parse_what_bot(R"({"Avatars":":1:2:","Kolods":"3","Stols":"","Ramki":"4:5"})");
    ASSERT_TRUE(owned);
    EXPECT_EQ(*owned, (WhatBotToJson{":1:2:", "3", "", "4:5"}));

    platform::Result<FriendListJson> friends = parse_friend_list(
        R"({"FriendList":[{"Name":"Вася","Llv":7,"VIP":true,"Avatar":"1","Ramka":"2","Koloda":"3","Friends":"a:b"},
                          {"Name":"Петя","Llv":1,"VIP":false,"Avatar":"","Ramka":"","Koloda":"","Friends":""}]})");
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->FriendList.size(), 2U);
    EXPECT_EQ(friends->FriendList[0], (Friend{"Вася", 7, true, "1", "2", "3", "a:b"}));
    EXPECT_EQ(friends->FriendList[1].Name, "Петя");

    platform::Result<SaveGoogle> save = parse_save_google(R"({"nick":"Игрок"})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->nick, "Игрок");
}

TEST(JsonRecords, MissingWrongTypedAndUnknownMembersReadAsEmpty)
{
    // Llv as text, VIP as a number, Avatar null, Ramka an object; the rest missing; extras ignored.
    platform::Result<Info_About_People_OnTable> people = parse_people_on_table(
        R"({"ListOnStol":[{"Name":"Вася","Llv":"7","VIP":1,"Avatar":null,"Ramka":{},"Extra":[1]},
                          null, 5, {"Name":"Петя","Llv":3}], "Unknown":true})");
    ASSERT_TRUE(people);
    // Elements that are not objects still hold their seat.
    ASSERT_EQ(people->ListOnStol.size(), 4U);
    // Values of the wrong type are not converted: Llv "7" as text gives 0 rather than 7, and VIP 1
    // gives false rather than true.
    EXPECT_EQ(people->ListOnStol[0], (Friend{"Вася", 0, false, "", "", "", ""}));
    EXPECT_EQ(people->ListOnStol[1], Friend{});
    EXPECT_EQ(people->ListOnStol[2], Friend{});
    EXPECT_EQ(people->ListOnStol[3], (Friend{"Петя", 3, false, "", "", "", ""}));

    EXPECT_EQ(parse_what_bot(R"({"Avatars":5})").value(), WhatBotToJson{});
    // An object where the list belongs gives an empty list, and the parse as a whole still
    // succeeds.
    EXPECT_TRUE(parse_friend_list(R"({"FriendList":{"Name":"x"}})").value().FriendList.empty());
    EXPECT_TRUE(parse_people_on_table("{}").value().ListOnStol.empty());
    EXPECT_EQ(parse_tables_v2(R"({"KolodaAndStol":null})").value(), TablesV2{});
    EXPECT_EQ(parse_save_google(R"({"name":"x"})").value(), SaveGoogle{});
}

TEST(JsonRecords, TextThatIsNotAJsonObjectIsRefusedWithALogLine)
{
    struct Case {
        const char* why;
        std::string text;
    };
    // In the invalid UTF-8 case, 0xC3 opens a two-byte sequence but a closing quote follows it, so
    // the text fails although its JSON punctuation is sound.
    const Case cases[] = {
        {"empty", ""},
        {"broken", R"({"nick":)"},
        {"invalid UTF-8", "{\"nick\":\"\xc3\"}"},
        {"an array", R"([{"nick":"x"}])"},
        {"a string", R"("nick")"},
        {"null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Made anew for each case, so a refusal logged for one text cannot satisfy the check for
        // the next.
        platform::LogCapture log;
        EXPECT_FALSE(parse_save_google(c.text));
        EXPECT_FALSE(parse_friend_list(c.text));
        EXPECT_TRUE(log.contains("SaveGoogle refused")) << log.text();
        EXPECT_TRUE(log.contains("FriendListJson refused")) << log.text();
    }
}

TEST(SaveGoogleJson, WritesCompactEscapedJsonThatReadsBack)
{
    struct Case {
        std::string nick;
        std::string json;
    };
    const Case cases[] = {
        {"Игрок", R"({"nick":"Игрок"})"},
        {"a\"b", R"({"nick":"a\"b"})"},
        {"back\\slash", R"({"nick":"back\\slash"})"},
        {"", R"({"nick":""})"},
        {"tab\tnew\nline", R"({"nick":"tab\tnew\nline"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        platform::Result<std::string> text = write_save_google(SaveGoogle{c.nick});
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.json);
        platform::Result<SaveGoogle> back = parse_save_google(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->nick, c.nick);
    }
}

TEST(SaveGoogleJson, NicknameThatIsNotUtf8IsAnError)
{
    // The byte 0xFF cannot occur in UTF-8, and the writer reports an error instead of producing a
    // text.
    EXPECT_FALSE(write_save_google(SaveGoogle{"bad\xff"}));
}

} // namespace
} // namespace durak::core
