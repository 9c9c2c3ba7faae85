// Reading what a client sends: one wire string or one modelroom record per message, and a command
// string cut strictly by its server's table.

#include "server/net/command.h"

#include "core/message_writer.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

// Builds one complete message, the byte count followed by the text, for the tests that then damage
// it.
std::vector<std::uint8_t> wire_string(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(core::write_command(bytes, text));
    return bytes;
}

TEST(ParseCommand, CutsFieldsAndReadsNumbers)
{
    // The table decides which fields are numbers: field 1 is read through number(), while the
    // names on both sides stay text.
    auto parsed = parse_command("InviteToStol:bob:17:alice", game_commands());
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->id(), CommandWord::InviteToStol);
    EXPECT_EQ(parsed->field(0), "bob");
    EXPECT_EQ(parsed->number(1), 17);
    EXPECT_EQ(parsed->field(2), "alice");

    // A command without fields is the bare word. A colon after it already makes one empty field,
    // which is why "ILivedFormStol:" is refused in the next test.
    auto leave = parse_command("ILivedFormStol", game_commands());
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->id(), CommandWord::ILivedFormStol);
    EXPECT_TRUE(leave->form->table);
}

TEST(ParseCommand, RefusesWhatTheTableDoesNotAllow)
{
    // One byte over the limit; the last check of this test sends a name of exactly kMaxFieldBytes,
    // so the two together fix the boundary.
    const std::string long_name(kMaxFieldBytes + 1, 'a');
    // An empty number, a trailing space and a leading zero are refused rather than read as 0, 17
    // or 75200, so a number has one accepted spelling.
    const struct {
        std::string text;
        std::string_view reason;
    } cases[] = {
        {"Hello:bob", "unknown command"},
        {"mynameinfo:bob", "unknown command"},            // the word's letter case matters
        {"Register:bob:1", "unknown command"},            // an entry command on the game server
        {"TakeRoom:17", "takes 2 field(s), got 1"},
        {"TakeRoom:17:bob:x", "takes 2 field(s), got 3"},
        {"ILivedFormStol:", "takes 0 field(s), got 1"},
        {"TakeRoom:seventeen:bob", "not a decimal number"},
        {"TakeRoom::bob", "not a decimal number"},
        {"TakeRoom:17 :bob", "not a decimal number"},
        {"TakeRoom:075200:bob", "not a decimal number"}, // numbers travel unpadded
        {"AddKartInRoom:3:17:x:1", "not a decimal number"}, // the seat field
        {"MyNameInfo:" + long_name, "longer than 256 bytes"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_command(c.text, game_commands());
        // Stops the test here if the text was accepted, because the next line reads error(), which
        // belongs to a refusal.
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << c.text << ": " << parsed.error();
    }
    EXPECT_TRUE(parse_command("MyNameInfo:" + std::string(kMaxFieldBytes, 'a'), game_commands()));
}

// The same parser serves both servers, and the table passed in is what keeps one server's commands
// out of the other.
TEST(ParseCommand, EntryTableHoldsOnlyItsTwoCommands)
{
    EXPECT_TRUE(parse_command("Register:abc:1", entry_commands()));
    EXPECT_TRUE(parse_command("ChechSesion:abc", entry_commands()));
    EXPECT_FALSE(parse_command("MyNameInfo:abc", entry_commands()));
}

TEST(ReadMessage, TakesOneWireStringOrOneRoomRecord)
{
    // The bytes need a name of their own: the text read from a temporary vector would point at
    // freed memory by the next line.
    const auto bytes = wire_string("MyNameInfo:bob");
    auto text = read_message(bytes, RoomRecords::Accepted); // a view into `bytes`
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(std::get<std::string_view>(*text), "MyNameInfo:bob");

    core::modelroom room;
    room.NameGlavnogo = "bob";
    room.MaxPLayers = 3;
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(core::write_record(record, room));
    // The caller does not say which of the two forms a message has; read_message finds that out
    // from the bytes and returns the matching alternative.
    auto read = read_message(record, RoomRecords::Accepted);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(std::get<core::modelroom>(*read), room);
    EXPECT_FALSE(read_message(record, RoomRecords::Refused)); // the entry server takes no records
}

TEST(ReadMessage, RefusesEverythingElse)
{
    std::vector<std::uint8_t> trailing = wire_string("MyNameInfo:bob");
    trailing.push_back(0);
    // The count now promises one byte more than the message holds, so trusting it would read past
    // the end.
    std::vector<std::uint8_t> short_count = wire_string("MyNameInfo:bob");
    short_count.pop_back();
    // Four bytes of 0xFF are a count of -1, which must not turn into a huge unsigned length.
    std::vector<std::uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent.
    std::vector<std::uint8_t> bad_utf8 = wire_string("MyNameInfo:\xC3");
    std::vector<std::uint8_t> too_long = wire_string(std::string(kMaxCommandBytes, 'a'));
    core::modelroom room;
    std::vector<std::uint8_t> cut_record;
    ASSERT_TRUE(core::write_record(cut_record, room));
    cut_record.pop_back();
    // Each record is valid by itself; it is the second one behind the first that makes the message
    // wrong.
    std::vector<std::uint8_t> two_records;
    ASSERT_TRUE(core::write_record(two_records, room));
    ASSERT_TRUE(core::append_record(two_records, room));

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"bytes after the string", trailing},
        {"string shorter than its count", short_count},
        {"negative count", negative},
        {"invalid UTF-8", bad_utf8},
        {"above 4 KiB", too_long},
        {"record cut short", cut_record},
        {"two records", two_records},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(read_message(c.bytes, RoomRecords::Accepted)) << c.name;
    // The limit covers the whole message: 4 bytes of count and 4092 of text make exactly 4096 and
    // pass, while the 4096 bytes of text above make 4100 and do not.
    EXPECT_TRUE(read_message(wire_string(std::string(kMaxCommandBytes - 4, 'a')), RoomRecords::Accepted));
}

TEST(LogText, CutsLongTextAndHidesControlCharacters)
{
    EXPECT_EQ(log_text("bob"), "bob");
    // A line break or a quote sent by a client would otherwise end the log line or the quoted text
    // early.
    EXPECT_EQ(log_text("a\nb\"c"), "a?b?c");
    const std::string cyrillic = "Ж" + std::string(47, 'a'); // 49 bytes; a cut at 48 splits nothing
    EXPECT_EQ(log_text(cyrillic), "Ж" + std::string(46, 'a') + "...");
    // 47 bytes and a two-byte letter make 49. Cutting at 48 would leave half of the letter, so the
    // cut moves back to 47 and the log stays valid UTF-8.
    const std::string split = std::string(47, 'a') + "Ж"; // the cut would fall inside "Ж"
    EXPECT_EQ(log_text(split), std::string(47, 'a') + "...");
}

} // namespace
} // namespace durak::server
