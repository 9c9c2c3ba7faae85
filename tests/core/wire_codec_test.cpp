/*
 * Checks the wire codec in both directions against payloads spelled out by hand. The writer is
 * compared byte for byte, type identifiers are compared with constants, and the reader is fed
 * complete, empty, truncated and overcounted values. The reader tests share one contract: a
 * successful read moves the offset past exactly the value, while a failed one leaves both the
 * offset and the target as they were. The last test adds that repeated reads reuse the target's
 * memory.
 */
#include "core/wire_codec.h"

#include "core/message_writer.h"
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace durak::core {
namespace {

using testing::Bytes;
using Buffer = std::vector<std::uint8_t>;

// --- Encodings, byte for byte -----------------------------------------------------------------

struct EncodingCase {
    const char* name;
    // Makes the calls under test on a fresh writer. The case's whole output must equal `expected`,
    // so a stray extra byte fails as well.
    std::function<void(WireWriter&)> write;
    Buffer expected;
};

// Strings carry a four-byte count and arrays a two-byte one. The array {"a", ""} shows both: 02 00
// for two elements, then 01 00 00 00 'a', then 00 00 00 00 for the empty text. "Комната" has 7
// letters of two UTF-8 bytes each, hence the count 0x0E.
const EncodingCase kEncodings[] = {
    {"empty text", [](WireWriter& w) { w.write_string(""); }, {0x00, 0x00, 0x00, 0x00}},
    {"count is bytes, not characters", [](WireWriter& w) { w.write_string("Комната"); },
     Bytes().raw({0x0E, 0x00, 0x00, 0x00}).raw({0xD0, 0x9A, 0xD0, 0xBE, 0xD0, 0xBC, 0xD0, 0xBD, 0xD0, 0xB0, 0xD1,
                                                0x82, 0xD0, 0xB0})},
    {"negative int, little-endian", [](WireWriter& w) { w.write_int(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"int 258", [](WireWriter& w) { w.write_int(258); }, {0x02, 0x01, 0x00, 0x00}},
    {"float 1.0", [](WireWriter& w) { w.write_float(1.0F); }, {0x00, 0x00, 0x80, 0x3F}},
    {"bools", [](WireWriter& w) { w.write_bool(true), w.write_bool(false); }, {0x01, 0x00}},
    {"info identifier", [](WireWriter& w) { w.write_type_id(type_id(u"info")); },
     {0x05, 0x4F, 0xB9, 0x7A, 0xC5, 0xA8, 0xD6, 0xF5}},
    {"string array", [](WireWriter& w) { w.write_strings({"a", ""}); },
     {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00, 0x00}},
    {"empty int array", [](WireWriter& w) { w.write_ints({}); }, {0x00, 0x00}},
    {"bool array", [](WireWriter& w) { w.write_bools({true, false, true}); }, {0x03, 0x00, 0x01, 0x00, 0x01}},
};

TEST(WireWriter, EncodesEachTypeByTheWireRules)
{
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.name);
        Buffer out;
        // The writer appends to the caller's buffer, so each case gets its own and cannot see
        // bytes of the one before.
        WireWriter writer(out);
        c.write(writer);
        EXPECT_TRUE(writer.status());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(WireWriter, RefusesAnArrayTooLongForItsCount)
{
    Buffer out;
    WireWriter writer(out);
    // Exactly the limit must still be accepted; the next array is one element over it.
    writer.write_ints(std::vector<int>(kMaxArrayCount, 0));
    EXPECT_TRUE(writer.status());
    // Taken between the two writes. An equal size afterwards proves that not even the count of the
    // refused array was emitted, which would leave the receiver expecting elements that never
    // come.
    const std::size_t written = out.size();
    writer.write_ints(std::vector<int>(kMaxArrayCount + 1, 0));
    EXPECT_FALSE(writer.status());
    EXPECT_EQ(out.size(), written); // nothing of the refused array
}

TEST(WriteCommand, IsExactlyOneWireString)
{
    // The two leftover bytes must vanish: write_command replaces the content of a reused buffer
    // instead of appending to it.
    Buffer buffer = {0xAA, 0xBB}; // whatever the last send left behind
    ASSERT_TRUE(write_command(buffer, "ILivedFormStol"));
    EXPECT_EQ(buffer, Bytes().raw({0x0E, 0x00, 0x00, 0x00}).raw({'I', 'L', 'i', 'v', 'e', 'd', 'F', 'o', 'r', 'm', 'S',
                                                                  't', 'o', 'l'}).get());
    // Four bytes of count and 14 of text.
    EXPECT_EQ(buffer.size(), 18U);

    ASSERT_TRUE(write_command(buffer, ""));
    // The 18 bytes of the previous command are gone too, and an empty command is still a whole
    // string made of a zero count.
    EXPECT_EQ(buffer, (Buffer{0x00, 0x00, 0x00, 0x00}));
}

// --- Type identifiers -------------------------------------------------------------------------

TEST(TypeId, IsFnv1aOverUtf16CodeUnits)
{
    struct Case {
        std::u16string_view name;
        std::uint64_t id;
    };
    // The empty name hashes no units, so its result is the starting value itself. The other names
    // outside ASCII would give different results if bytes or whole code points were hashed.
    const Case cases[] = {
        {u"info", testing::kInfoId},
        {u"Tables", testing::kTablesId},
        {u"Player", testing::kPlayerId},
        {u"modelroom", testing::kModelroomId},
        {u"allrooms", testing::kAllroomsId},
        {u"roomlist", testing::kRoomlistId},
        {u"", 0xCBF29CE484222325ULL},        // the offset basis
        {u"Комната", 0x8A9CFAF5017CF640ULL}, // whole 16-bit units, not bytes
        {u"🂡", 0xE5E61F0A241BA76EULL},      // both halves of a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(type_id(c.name), c.id) << format_type_id(c.id);
    }
    EXPECT_EQ(format_type_id(testing::kInfoId), "0xf5d6a8c57ab94f05");
    // Small identifiers are padded with zeros to 16 digits, so the printed width is constant.
    EXPECT_EQ(format_type_id(1), "0x0000000000000001");
}

// --- Reading ----------------------------------------------------------------------------------

TEST(WireReader, ReadsEachTypeByTheWireRules)
{
    // One value of each kind, back to back and without separators. A read that consumes one byte
    // too many or too few shifts all that follow it, so the later values also check the sizes of
    // the earlier ones.
    const Buffer bytes = Bytes()
                             .i32(-2)
                             .f32(-0.5F)
                             .raw({0x00, 0x01, 0x7F, 0xFF}) // any non-zero byte is true
                             .u64(testing::kTablesId)
                             .str("Комната")
                             .strs({"a", "", "bc"})
                             .ints({INT_MIN, 0, INT_MAX})
                             .bools({true, false, true});
    WireReader reader(bytes);
    int i = 0;
    float f = 0;
    // Each starts as the opposite of what its byte decodes to, so a read that reports success
    // without storing anything is caught.
    bool b[4] = {true, false, false, false};
    std::uint64_t id = 0;
    std::string text;
    std::vector<std::string> texts;
    std::vector<int> ints;
    std::vector<bool> bools;
    // The order must match the payload. && stops at the first failure, so no later read runs on
    // misaligned bytes.
    ASSERT_TRUE(reader.read_int(i) && reader.read_float(f) && reader.read_bool(b[0]) && reader.read_bool(b[1]) &&
                reader.read_bool(b[2]) && reader.read_bool(b[3]) && reader.read_type_id(id) &&
                reader.read_string(text) && reader.read_strings(texts) && reader.read_ints(ints) &&
                reader.read_bools(bools));
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(i, -2);
    // Exact comparison is sound here because -0.5 has an exact binary form.
    EXPECT_EQ(f, -0.5F);
    EXPECT_FALSE(b[0]);
    EXPECT_TRUE(b[1] && b[2] && b[3]);
    EXPECT_EQ(id, testing::kTablesId);
    EXPECT_EQ(text, "Комната");
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "bc"}));
    EXPECT_EQ(ints, (std::vector<int>{INT_MIN, 0, INT_MAX}));
    EXPECT_EQ(bools, (std::vector<bool>{true, false, true}));
}

// A negative count is not an error for strings: it reads like zero. The two bytes behind the count
// must stay unread, as they belong to the next value.
TEST(WireReader, CountOfZeroOrLessIsEmptyTextAndConsumesOnlyTheCount)
{
    for (std::int32_t count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(count);
        const Buffer bytes = Bytes().i32(count).raw({'x', 'y'});
        WireReader reader(bytes);
        // Filled beforehand to show that an empty text overwrites the target rather than leaving
        // it alone.
        std::string text = "previous";
        ASSERT_TRUE(reader.read_string(text));
        EXPECT_EQ(text, "");
        EXPECT_EQ(reader.offset(), 4U);

        // Needs its own reader, since the first already stands at offset 4. Skipping must agree
        // with reading on how far a value extends.
        WireReader skipper(bytes);
        ASSERT_TRUE(skipper.skip_string());
        EXPECT_EQ(skipper.offset(), 4U);
    }
}

TEST(WireReader, EmptyArraysAndTheExactSizeOfABoolArray)
{
    const Buffer bytes = Bytes().strs({}).bools({true, true, false}).raw({0x55});
    WireReader reader(bytes);
    // An empty array must clear what the target held from an earlier read.
    std::vector<std::string> texts = {"old"};
    std::vector<bool> bools;
    ASSERT_TRUE(reader.read_strings(texts));
    EXPECT_TRUE(texts.empty());
    const std::size_t before = reader.offset();
    ASSERT_TRUE(reader.read_bools(bools));
    // Two bytes of count and one for each of the three bools; they are not packed into bits.
    EXPECT_EQ(reader.offset() - before, 5U);
    EXPECT_EQ(bools, (std::vector<bool>{true, true, false}));
    // The trailing 0x55 lies outside the array and must be left over.
    EXPECT_EQ(reader.remaining(), 1U);
}

// Every value cut short at every byte: the read fails, consumes nothing and leaves the target as
// it was.
TEST(WireReader, ValueCutShortIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        Buffer bytes;
        std::function<bool(WireReader&)> read; // reads into targets that must keep "untouched"
        // May be null, as for the type identifier; the loop tests it before calling.
        std::function<bool(WireReader&)> skip;
    };
    // The targets are shared by all cuts of all cases and checked once after the loop, so a single
    // write by any failed read shows up there.
    std::string text = "untouched";
    std::vector<std::string> texts = {"untouched"};
    std::vector<int> ints = {7};
    std::vector<bool> bools = {true};
    int number = 7;
    float real = 7.0F;
    std::uint64_t id = 7;
    const Case cases[] = {
        {"int", Bytes().i32(1), [&](WireReader& r) { return r.read_int(number); },
         [](WireReader& r) { return r.skip_int(); }},
        {"float", Bytes().f32(1.0F), [&](WireReader& r) { return r.read_float(real); },
         [](WireReader& r) { return r.skip_float(); }},
        {"type id", Bytes().u64(testing::kInfoId), [&](WireReader& r) { return r.read_type_id(id); }, nullptr},
        {"string", Bytes().str("abc"), [&](WireReader& r) { return r.read_string(text); },
         [](WireReader& r) { return r.skip_string(); }},
        {"string array", Bytes().strs({"ab", "", "c"}), [&](WireReader& r) { return r.read_strings(texts); },
         [](WireReader& r) { return r.skip_strings(); }},
        {"int array", Bytes().ints({1, 2}), [&](WireReader& r) { return r.read_ints(ints); },
         [](WireReader& r) { return r.skip_ints(); }},
        {"bool array", Bytes().bools({false, false}), [&](WireReader& r) { return r.read_bools(bools); },
         [](WireReader& r) { return r.skip_bools(); }},
    };
    for (const Case& c : cases) {
        // Runs from no bytes at all to one byte short. The string array takes 2 + (4+2) + 4 +
        // (4+1) = 17 bytes, so its last cut, to 16, loses only the "c" after two whole elements
        // were readable. Even then the target may not change.
        for (std::size_t cut = 0; cut < c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(cut) + " bytes");
            // A span over a copy of exactly `cut` bytes, so that the sanitizer sees any read past it.
            const Buffer prefix(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            WireReader reader(prefix);
            EXPECT_FALSE(c.read(reader));
            EXPECT_EQ(reader.offset(), 0U);
            // The skip runs on the same reader, which works because the failed read left it at
            // offset 0.
            if (c.skip) {
                EXPECT_FALSE(c.skip(reader));
                EXPECT_EQ(reader.offset(), 0U);
            }
        }
    }
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(texts, std::vector<std::string>{"untouched"});
    EXPECT_EQ(ints, std::vector<int>{7});
    EXPECT_EQ(bools, std::vector<bool>{true});
    EXPECT_EQ(number, 7);
    EXPECT_EQ(real, 7.0F);
    EXPECT_EQ(id, 7U);
}

TEST(WireReader, CountsLargerThanTheBytesLeftAreTruncation)
{
    // Each read reports false and must not have sized anything from the count.
    auto text = [](WireReader& r) {
        std::string target;
        // True means failure for the caller: either the read succeeded or the target grew. An
        // empty string can report some inline capacity without allocating, so only more than 15
        // counts as growth; the vectors below are held to zero.
        return r.read_string(target) || target.capacity() > 15;
    };
    auto texts = [](WireReader& r) {
        std::vector<std::string> target;
        return r.read_strings(target) || target.capacity() > 0;
    };
    auto ints = [](WireReader& r) {
        std::vector<int> target;
        return r.read_ints(target) || target.capacity() > 0;
    };
    auto bools = [](WireReader& r) {
        std::vector<bool> target;
        return r.read_bools(target) || target.capacity() > 0;
    };
    struct Case {
        const char* name;
        Buffer bytes;
        std::function<bool(WireReader&)> read;
    };
    // The claimed sizes cannot fit: 65535 ints need 262140 bytes and 4 are there. The last case is
    // subtler. Two strings need at least 8 bytes and 10 follow the count, so the count alone looks
    // plausible, and the failure comes inside the second string, which claims 3 bytes and has 1.
    // The target must have no capacity even then.
    const Case cases[] = {
        {"string length past the end", Bytes().i32(5).raw({'a', 'b', 'c', 'd'}), text},
        {"string length INT_MAX", Bytes().i32(INT_MAX).raw({'a'}), text},
        {"65535 strings", Bytes().u16(0xFFFF).str("a").str("b"), texts},
        {"65535 ints", Bytes().u16(0xFFFF).i32(1), ints},
        {"65535 bools", Bytes().u16(0xFFFF).raw({1, 0, 1}), bools},
        {"last string cut", Bytes().u16(2).str("a").i32(3).raw({'b'}), texts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WireReader reader(c.bytes);
        EXPECT_FALSE(c.read(reader));
        EXPECT_EQ(reader.offset(), 0U);
    }
}

// The second array is smaller in both respects, 2 elements instead of 3 and 30 characters instead
// of 40, so everything fits in memory already held and no allocation is needed.
TEST(WireReader, RepeatedReadsReuseTheTargetsStorage)
{
    // Texts longer than any small-string buffer, so that they live on the heap.
    const std::string first(40, 'a');
    const std::string second(30, 'b');
    const Buffer once = Bytes().strs({first, first, first});
    const Buffer again = Bytes().strs({second, second});

    std::vector<std::string> texts;
    ASSERT_TRUE(WireReader(once).read_strings(texts));
    // Both addresses are noted before the second read: the vector's block of elements and the heap
    // text of element 1. Clearing the vector first would keep the former but destroy the strings
    // and lose the latter, which is why both are compared.
    const std::string* elements = texts.data();
    const char* kept = texts[1].data();
    ASSERT_TRUE(WireReader(again).read_strings(texts));
    EXPECT_EQ(texts, (std::vector<std::string>{second, second}));
    EXPECT_EQ(texts.data(), elements);
    EXPECT_EQ(texts[1].data(), kept) << "the element's text must be assigned, not rebuilt";
}

} // namespace
} // namespace durak::core
