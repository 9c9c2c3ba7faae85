/*
 * Runs the command-line wire tool in-process with string streams in place of the console, then
 * compares its exit status and its output text. The cases cover hashing a name, encoding a
 * command, decoding a hex payload into one JSON line per record, and refusing bad arguments.
 * Payloads are built as bytes and turned into hex for the decode argument. When decoding stops
 * early, the records before that point are still printed, followed by a line that says where and
 * why.
 */
#include "core/wire_tool.h"

#include "core/message_writer.h"
#include "platform/json.h"
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace durak::core {
namespace {

using testing::Bytes;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The views in `args` need to stay valid only for the call; the result owns copies of both
// streams' text.
ToolRun run(std::vector<std::string_view> args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_wire_tool(args, out, err);
    return {status, out.str(), err.str()};
}

// Gives `decode` its argument. The returned string is a temporary, but it lives until the end of
// the full expression, so passing it straight to run() is sound.
std::string hex(const std::vector<std::uint8_t>& bytes) { return format_hex(bytes); }

TEST(WireTool, TypeidPrintsSixteenLowerCaseHexDigits)
{
    struct Case {
        std::string_view name;
        std::string printed;
    };
    const Case cases[] = {
        {"info", "0xf5d6a8c57ab94f05\n"},
        {"Tables", "0x2153daeae4dcb404\n"},
        {"Комната", "0x8a9cfaf5017cf640\n"}, // UTF-8 argument, hashed as UTF-16
        {"🂡", "0xe5e61f0a241ba76e\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({"typeid", c.name}).out, c.printed);
    }
    // Not UTF-8: a stray byte, an overlong '/', an encoded surrogate, a sequence cut short.
    for (std::string_view bad : {"bad\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf0\x9f\x82"}) {
        // A name that cannot be decoded counts as a usage error; no identifier is made from its
        // raw bytes.
        EXPECT_EQ(run({"typeid", bad}).status, kWireToolUsage);
    }
}

TEST(WireTool, EncodeCommandPrintsThePayload)
{
    ToolRun result = run({"encode-command", "ILivedFormStol"});
    EXPECT_EQ(result.status, kWireToolOk);
    // 0e000000 is the length 14, low byte first, followed by the 14 characters in hex.
    EXPECT_EQ(result.out, "0e000000494c69766564466f726d53746f6c\n");
}

TEST(WireTool, DecodeOfTwoInfosAndAnUnknownKindPrintsTwoRecordsAndAStopLine)
{
    // The first record takes 8 + 4 + 18 = 30 bytes and the second 8 + 4 + 8 = 20, so the unknown
    // identifier starts at byte 50. It and the byte after it are the 9 bytes reported as unread.
    // Without a known kind there is no telling where the record ends, so decoding cannot go on
    // past it.
    const std::vector<std::uint8_t> payload = Bytes()
                                                  .append(testing::info_bytes("YourNumberInRoom:3"))
                                                  .append(testing::info_bytes("say \"hi\""))
                                                  .u64(0x1122334455667788ULL)
                                                  .raw({0x00});
    ToolRun result = run({"decode", hex(payload)});
    EXPECT_EQ(result.status, kWireToolStoppedEarly);
    EXPECT_EQ(result.out, "{\"kind\":\"info\",\"infstr\":\"YourNumberInRoom:3\"}\n"
                          "{\"kind\":\"info\",\"infstr\":\"say \\\"hi\\\"\"}\n"
                          "stopped at byte 50: unknown type identifier 0x1122334455667788; 9 bytes not read\n");
    // The stop line belongs to the normal output, after the records; only the status tells a
    // script that decoding was incomplete.
    EXPECT_EQ(result.err, "");
}

TEST(WireTool, DecodePrintsFieldsUnderTheirNamesWithArraysAsJsonArrays)
{
    Tables table;
    table.max_in_koloda = "24";
    table.playerKarts = {"1:2", "3"};
    table.bito_pl = {true, false};
    table.Table_Win = {1, 0};
    // 9.5 has an exact binary form, so it survives the trip through the payload and JSON text and
    // can be compared with ==.
    table.timerXoda = 9.5F;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(write_record(payload, table));
    ToolRun result = run({"decode", hex(payload)});
    ASSERT_EQ(result.status, kWireToolOk);

    // The whole output can be parsed as one document only because the payload holds a single
    // record.
    platform::Result<platform::JsonDocument> line = platform::JsonDocument::parse(result.out);
    ASSERT_TRUE(line) << result.out;
    const platform::JsonView record = line->root();
    EXPECT_EQ(record.string_member("kind"), "Tables");
    EXPECT_EQ(record.string_member("max_in_koloda"), "24");
    EXPECT_EQ(record.array_member("playerKarts").element(1).as_string(), "3");
    EXPECT_TRUE(record.array_member("bito_pl").element(0).as_bool());
    EXPECT_EQ(record.array_member("Table_Win").element(0).as_int(), 1);
    EXPECT_EQ(record.float_member("timerXoda"), 9.5F);
    // Kind first, then the fields in wire order.
    EXPECT_EQ(result.out.rfind(R"({"kind":"Tables","max_in_koloda":"24","MaxPlayersOnTable":0,)", 0), 0U);
    // The ending is compared with its newline, so nothing may follow the last field of the record.
    EXPECT_TRUE(result.out.ends_with(R"("SomeWrong":false,"Poxodil":false,"Otbil":false})" "\n")) << result.out;
}

TEST(WireTool, DecodeSaysWhereARecordIsCutShort)
{
    std::vector<std::uint8_t> payload = testing::info_bytes("ok");
    // The first eight bytes are kPlayerId, low byte first; the ninth begins a body that is far too
    // short.
    payload.insert(payload.end(), {0xA0, 0x8E, 0xFD, 0xDF, 0x6D, 0xC5, 0x3D, 0x33, 0x01}); // Player, 1 byte
    ToolRun result = run({"decode", hex(payload)});
    EXPECT_EQ(result.status, kWireToolStoppedEarly);
    // The info record takes 8 + 4 + 2 = 14 bytes. The position and the unread count refer to the
    // start of the broken record, so its identifier is among the 9 bytes.
    EXPECT_EQ(result.out, "{\"kind\":\"info\",\"infstr\":\"ok\"}\n"
                          "stopped at byte 14: the Player record ends before its last field; 9 bytes not read\n");

    result = run({"decode", "05 4f b9"});
    EXPECT_EQ(result.out, "stopped at byte 0: 3 bytes are too few for a type identifier\n");
    // An empty payload is a complete one with no records, not an error.
    EXPECT_EQ(run({"decode", ""}).status, kWireToolOk);
}

TEST(WireTool, BadArgumentsAndBadHexGiveUsage)
{
    const std::vector<std::vector<std::string_view>> cases = {
        {},
        {"typeid"},
        {"decode", "0", "extra"},
        {"frobnicate", "x"},
        {"decode", "abc"},  // odd number of digits
        {"decode", "0g"},   // not a digit
        {"decode", "0x00"}, // no prefix either
    };
    // Bad hex is found before anything is decoded: the output stays empty, and the usage text goes
    // to the error stream.
    for (const std::vector<std::string_view>& args : cases) {
        ToolRun result = run(args);
        EXPECT_EQ(result.status, kWireToolUsage);
        EXPECT_NE(result.err.find("usage: durak-wire"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(WireTool, HexParsing)
{
    // Both letter cases and white space between bytes are accepted.
    EXPECT_EQ(parse_hex("0aFf 10\n"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    // Empty input succeeds with no bytes, which differs from the failure on the next line.
    EXPECT_EQ(parse_hex(""), std::vector<std::uint8_t>{});
    EXPECT_FALSE(parse_hex("a"));
}

} // namespace
} // namespace durak::core
