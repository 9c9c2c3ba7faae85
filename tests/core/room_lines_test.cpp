/*
 * Checks how colon-separated room lines become room records, and how the short form also yields a
 * room's running state and players. One line is parsed strictly and gives either a record or an
 * error. The list readers keep going past a bad line, so their results can be shorter than the
 * input and must not be matched to it by index.
 */
#include "core/room_lines.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace durak::core {
namespace {

TEST(RoomLine, ShortLineKeepsTypeAsOneValueAndHasNoDeckSize)
{
    // Fields are taken by position. The seventh, "x", goes nowhere: comparing whole records shows
    // that max_in_koloda keeps its default in the short form.
    platform::Result<modelroom> room = parse_room_line("Комната:Вася:1:4:2:17:x:1000", RoomLineForm::Short);
    ASSERT_TRUE(room) << room.error();
    modelroom expected;
    expected.NameRoom = "Комната";
    expected.NameGlavnogo = "Вася";
    expected.Type = "1";
    expected.MaxPLayers = 4;
    expected.kolvoPlayers = 2;
    expected.code = 17;
    expected.Stol = "1000";
    EXPECT_EQ(*room, expected);
}

TEST(RoomLine, LongLineRebuildsTypeFromThreeFlags)
{
    // The long form has ten fields. The third to fifth are joined again with colons into Type,
    // which shifts the later fields two places from the short form. A negative code is valid.
    platform::Result<modelroom> room = parse_room_line("Комната:Вася:1:0:1:6:3:-5:36:50000", RoomLineForm::Long);
    ASSERT_TRUE(room) << room.error();
    modelroom expected;
    expected.NameRoom = "Комната";
    expected.NameGlavnogo = "Вася";
    expected.Type = "1:0:1";
    expected.MaxPLayers = 6;
    expected.kolvoPlayers = 3;
    expected.code = -5;
    expected.max_in_koloda = "36";
    expected.Stol = "50000";
    EXPECT_EQ(*room, expected);
}

TEST(RoomLine, EmptyTextFieldsAndExtraFieldsAreAccepted)
{
    // This splits into exactly eight fields. Empty ones pass where text is expected, while the
    // three numbers, 2, 0 and 9, must be present.
    platform::Result<modelroom> room = parse_room_line(":::2:0:9::", RoomLineForm::Short);
    ASSERT_TRUE(room) << room.error();
    EXPECT_EQ(room->NameRoom, "");
    EXPECT_EQ(room->Type, "");
    EXPECT_EQ(room->code, 9);
    EXPECT_EQ(room->Stol, "");

    // Ten fields are needed, and the two after them are ignored.
    room = parse_room_line("a:b:0:0:0:2:1:3:24:100:extra:fields", RoomLineForm::Long);
    ASSERT_TRUE(room) << room.error();
    EXPECT_EQ(room->Stol, "100");
}

TEST(RoomLine, MalformedLinesAreErrors)
{
    struct Case {
        const char* why;
        const char* line;
        RoomLineForm form;
    };
    // The number cases spoil one field of an otherwise sound line, so the refusal can only come
    // from that field. An eight-field line is valid as Short but two fields too few as Long, and
    // 2147483648 is one past the largest 32-bit int.
    const Case cases[] = {
        {"empty line", "", RoomLineForm::Short},
        {"short line of 7 fields", "a:b:1:4:2:17:x", RoomLineForm::Short},
        {"long line of 9 fields", "a:b:1:0:1:4:2:17:36", RoomLineForm::Long},
        {"short line read as long", "a:b:1:4:2:17:x:1000", RoomLineForm::Long},
        {"seats not a number", "a:b:1:four:2:17:x:1000", RoomLineForm::Short},
        {"players not a number", "a:b:1:4:2a:17:x:1000", RoomLineForm::Short},
        {"code not a number", "a:b:1:4:2::x:1000", RoomLineForm::Short},
        {"code padded", "a:b:1:4:2:017:x:1000", RoomLineForm::Short},
        {"code with a plus sign", "a:b:1:4:2:+17:x:1000", RoomLineForm::Short},
        {"code with a space", "a:b:1:4:2: 17:x:1000", RoomLineForm::Short},
        {"code past int", "a:b:1:0:1:4:2:2147483648:36:100", RoomLineForm::Long},
        {"long seats not a number", "a:b:1:0:1:x:2:17:36:100", RoomLineForm::Long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(parse_room_line(c.line, c.form));
    }
}

TEST(RoomLines, MalformedLinesAreSkippedWithALogLine)
{
    const std::vector<std::string> lines = {"a:b:1:4:2:17:x:1000", "broken", "c:d:0:2:1:18:x:500"};
    // The capture has to exist before the parsing call to catch what it logs.
    platform::LogCapture log;
    std::vector<modelroom> rooms = parse_room_lines(lines, RoomLineForm::Short);
    ASSERT_EQ(rooms.size(), 2U);
    EXPECT_EQ(rooms[0].code, 17);
    EXPECT_EQ(rooms[1].code, 18);
    EXPECT_TRUE(log.contains("line 1 skipped")) << log.text();
}

TEST(RoomLines, OurShortLinesSayWhichGamesRunAndWhoSitsThere)
{
    const std::vector<std::string> lines = {
        "a:b:101:4:2:17:36:1000",                 // the game's own server: nothing more
        "a:b:000:2:2:18:52:0:1:anna,Вася_2",      // running, two people
        "a:b:000:3:1:19:24:0:0:",                 // waiting, nobody named
        "broken",                                 // skipped, as the room lines skip it
        "a:b:000:2:2:20:36:0:yes:,anna,",         // a state that is not "1" waits; empty names go
    };
    // Here the seventh field is read, as the deck size. The ninth is the running state and the
    // tenth the comma-separated names, and a line that ends after eight fields counts as waiting
    // with nobody named. In ",anna," the two empty pieces are dropped, leaving one name.
    const std::vector<RoomStatus> statuses = parse_room_statuses(lines);
    ASSERT_EQ(statuses.size(), 4U);
    EXPECT_EQ(statuses[0], (RoomStatus{17, false, {}, "36"}));
    EXPECT_EQ(statuses[1], (RoomStatus{18, true, {"anna", "Вася_2"}, "52"}));
    EXPECT_EQ(statuses[2], (RoomStatus{19, false, {}, "24"}));
    EXPECT_EQ(statuses[3], (RoomStatus{20, false, {"anna"}, "36"}));
}

} // namespace
} // namespace durak::core
