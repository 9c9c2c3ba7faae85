/*
 * Checks how records become bytes and come back. Typed tests send one filled sample of each kind
 * through write_record, then read the identifier and pass the reader on to decode_fields. Layout
 * tests compare against bytes spelled out field by field, which catches an order mistake that
 * writer and reader share and a round trip would miss. The last test covers buffer handling when a
 * record is refused. The eight-byte identifier comes first, and decode_fields expects a reader
 * already past it.
 */
#include "core/records.h"

#include "core/message_writer.h"
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace durak::core {
namespace {

using testing::Bytes;
using Buffer = std::vector<std::uint8_t>;

// --- Sample records: every field set, no two fields of a kind alike ---------------------------

Tables mid_game_table()
{
    // TablesRecord.DecodesTheFieldsInWireOrder spells out these same values as wire bytes, so a
    // change here must be repeated there.
    Tables t;
    t.max_in_koloda = "36";
    t.MaxPlayersOnTable = 4;
    t.Can_Play = true;
    t.PlayersNow = 3;
    t.Type = "1:0:1";
    t.Who_Deffense = 2;
    t.ready_pla = {true, true, false, true};
    // The empty entry between full ones has to keep its place, since the array index is what ties
    // the entries together when compared.
    t.playerKarts = {"3:17:25", "", "4:8", "30:31:32:33:34:35"};
    t.Players_Names = {"Вася", "", "Petya", "bot"};
    t.kolvoVKolode = 11;
    t.koloda = {5, 0, -1};
    t.cheyxos = -1;
    t.players = {0, 2, 3};
    t.bito = "1!2:6!7";
    t.carts_onStol = "12";
    t.bito_pl = {false, true, false, false};
    t.vzyal = true;
    t.bitoBool = false;
    // 12.5 has an exact binary form, so comparing the decoded float for equality is sound.
    t.timerXoda = 12.5F;
    t.nachalo = true;
    t.xod = false;
    t.kozr = 35;
    t.kozr2 = 9;
    t.Who_Win = -2;
    t.Table_Win = {3, 1};
    t.GameOver = false;
    t.InfoAboutWinner = "Игрок вышел";
    t.KolodaAndStol = "k1:s2";
    t.SomeWrong = true;
    t.Poxodil = false;
    t.Otbil = true;
    return t;
}

// PlayerRecord.DecodesTheFieldsInWireOrder lists these values again as bytes; keep the two in
// step.
Player sample_player()
{
    Player p;
    p.Name = "Игрок";
    p.Friends = ":a:b:";
    p.Monets = 150000;
    p.DonMonets = 7;
    p.Llv = 12;
    p.To_Next_Llv = 900;
    p.NowPoints = 340;
    p.WhatBot = R"({"Avatars":"1:2"})";
    p.Dostijeniy = "d";
    p.VIP = true;
    p.VWhenIWhen_Bot_VIP = "v";
    p.Alert = "Invite:17";
    p.Avatar = "3";
    p.Ramka = "4";
    p.Koloda = "5";
    p.StolSprite = "6";
    p.Pobed = 88;
    return p;
}

// Serves the typed tests only; the layout test for modelroom builds a sparser room of its own. The
// four integers differ from one another, so a reader that swaps two of them fails the comparison.
modelroom sample_room()
{
    modelroom r;
    r.code = 17;
    r.NameRoom = "Комната";
    r.NameGlavnogo = "Вася";
    r.Type = "1:1:0";
    r.GoSpeed = true;
    r.MaxPLayers = 6;
    r.kolvoPlayers = 2;
    r.timeOut = 3.25F;
    r.Stol = "1000";
    r.kolvokart = 24;
    r.state = "Ожидание игроков";
    r.max_in_koloda = "52";
    return r;
}

// Left without a general definition on purpose of use: a kind added to Kinds without its own
// specialisation below fails the build instead of being tested with an empty record.
template <typename Kind>
Kind sample();
template <>
info sample() { return info{"TakeRoomRespon:OK"}; }
template <>
Tables sample() { return mid_game_table(); }
template <>
Player sample() { return sample_player(); }
template <>
modelroom sample() { return sample_room(); }
// The second entry is empty, so the array holds a string of length zero as its last element.
template <>
allrooms sample() { return allrooms{{"Комната:Вася:1:4:2:17:0:1000", ""}}; }
template <>
roomlist sample() { return roomlist{{"Комната:Вася:1:0:1:4:2:17:36:1000"}}; }

// --- Every kind -------------------------------------------------------------------------------

template <typename Kind>
class EveryKind : public ::testing::Test {};
using Kinds = ::testing::Types<info, Tables, Player, modelroom, allrooms, roomlist>;
// GoogleTest runs each TYPED_TEST of this suite once per type in Kinds, with the type available as
// TypeParam.
TYPED_TEST_SUITE(EveryKind, Kinds);

TYPED_TEST(EveryKind, RoundTripsFieldByField)
{
    const TypeParam original = sample<TypeParam>();
    Buffer bytes;
    ASSERT_TRUE(write_record(bytes, original));

    WireReader reader(bytes);
    std::uint64_t id = 0;
    // The identifier must be consumed first, because decode_fields starts reading at the first
    // field.
    ASSERT_TRUE(reader.read_type_id(id));
    EXPECT_EQ(id, TypeParam::kTypeId);
    TypeParam decoded;
    ASSERT_TRUE(decode_fields(reader, decoded));
    // A decoder that forgets a trailing field would leave bytes behind, which this catches apart
    // from the comparison of values.
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(decoded, original);
}

TYPED_TEST(EveryKind, RecordCutShortChangesNothing)
{
    Buffer bytes;
    ASSERT_TRUE(write_record(bytes, sample<TypeParam>()));
    TypeParam target = sample<TypeParam>();
    const TypeParam before = target;
    // Every cut after the identifier, each into a buffer of exactly that size.
    for (std::size_t cut = 8; cut < bytes.size(); ++cut) {
        // The prefix leaves out the eight identifier bytes, so it holds cut - 8 bytes: none at the
        // first cut, and one byte less than the full set of fields at the last.
        const Buffer prefix(bytes.begin() + 8, bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        WireReader reader(prefix);
        ASSERT_FALSE(decode_fields(reader, target)) << "cut to " << cut << " bytes";
        // A failed decode puts the reader back where it began, even when several fields had
        // already been read.
        EXPECT_EQ(reader.offset(), 0U);
    }
    EXPECT_EQ(target, before);
}

TYPED_TEST(EveryKind, DefaultRecordDecodesOverAFullOne)
{
    Buffer bytes;
    ASSERT_TRUE(write_record(bytes, TypeParam{}));
    // The target starts out full so that zeros, false values and empty strings or arrays must be
    // assigned; a decoder that skipped them would leave sample values behind.
    TypeParam target = sample<TypeParam>();
    WireReader reader(bytes);
    std::uint64_t id = 0;
    ASSERT_TRUE(reader.read_type_id(id));
    ASSERT_TRUE(decode_fields(reader, target));
    EXPECT_EQ(target, TypeParam{});
}

// --- Layouts against the field tables ---------------------------------------------------------

TEST(TablesRecord, DecodesTheFieldsInWireOrder)
{
    // The 31 fields in the order of the field table, each with a value of its own.
    const Buffer bytes = Bytes()
                             .str("36")
                             .i32(4)
                             .boolean(true)
                             .i32(3)
                             .str("1:0:1")
                             .i32(2)
                             .bools({true, true, false, true})
                             .strs({"3:17:25", "", "4:8", "30:31:32:33:34:35"})
                             .strs({"Вася", "", "Petya", "bot"})
                             .i32(11)
                             .ints({5, 0, -1})
                             .i32(-1)
                             .ints({0, 2, 3})
                             .str("1!2:6!7")
                             .str("12")
                             .bools({false, true, false, false})
                             .boolean(true)
                             .boolean(false)
                             .f32(12.5F)
                             .boolean(true)
                             .boolean(false)
                             .i32(35)
                             .i32(9)
                             .i32(-2)
                             .ints({3, 1})
                             .boolean(false)
                             .str("Игрок вышел")
                             .str("k1:s2")
                             .boolean(true)
                             .boolean(false)
                             .boolean(true);
    // These bytes carry no identifier, so the reader can go straight to decode_fields.
    WireReader reader(bytes);
    Tables decoded;
    ASSERT_TRUE(decode_fields(reader, decoded));
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(decoded, mid_game_table());

    Buffer encoded;
    ASSERT_TRUE(write_record(encoded, mid_game_table()));
    // The encoder is held to the same hand-written bytes, with only the identifier put in front of
    // them.
    EXPECT_EQ(encoded, Bytes().u64(testing::kTablesId).append(bytes).get());
}

TEST(TablesRecord, AllEmptyStringsAndArraysDecode)
{
    // Six strings and seven arrays, all empty; eight ints, a float and nine bools of zero.
    const Buffer bytes = Bytes()
                             .str("")
                             .i32(0)
                             .boolean(false)
                             .i32(0)
                             .str("")
                             .i32(0)
                             .bools({})
                             .strs({})
                             .strs({})
                             .i32(0)
                             .ints({})
                             .i32(0)
                             .ints({})
                             .str("")
                             .str("")
                             .bools({})
                             .boolean(false)
                             .boolean(false)
                             .f32(0.0F)
                             .boolean(false)
                             .boolean(false)
                             .i32(0)
                             .i32(0)
                             .i32(0)
                             .ints({})
                             .boolean(false)
                             .str("")
                             .str("")
                             .boolean(false)
                             .boolean(false)
                             .boolean(false);
    // The eight ints take 32 bytes, the float 4 and the nine bools 9, together 45. The remaining
    // 38 are the length prefixes of the empty values, which fits 4 bytes for each of six strings
    // (24) and 2 for each of seven arrays (14).
    EXPECT_EQ(bytes.size(), 83U);
    // Starting from a full table shows that empty arrays clear the old elements rather than leave
    // them standing.
    Tables decoded = mid_game_table();
    WireReader reader(bytes);
    ASSERT_TRUE(decode_fields(reader, decoded));
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(decoded, Tables{});
}

TEST(PlayerRecord, DecodesTheFieldsInWireOrder)
{
    // Seventeen fields, without an identifier. The five integers in a row have distinct values, so
    // reading any two in the wrong order shows up in the comparison.
    const Buffer bytes = Bytes()
                             .str("Игрок")
                             .str(":a:b:")
                             .i32(150000)
                             .i32(7)
                             .i32(12)
                             .i32(900)
                             .i32(340)
                             .str(R"({"Avatars":"1:2"})")
                             .str("d")
                             .boolean(true)
                             .str("v")
                             .str("Invite:17")
                             .str("3")
                             .str("4")
                             .str("5")
                             .str("6")
                             .i32(88);
    WireReader reader(bytes);
    Player decoded;
    ASSERT_TRUE(decode_fields(reader, decoded));
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(decoded, sample_player());
}

TEST(ModelroomRecord, RoomCreationIsEncodedInWireOrder)
{
    // What the create-room panel sends: unnamed fields zero, false or empty.
    modelroom room;
    // Seven fields are set; the other five keep their defaults but still take up their places on
    // the wire, since the format has no way to leave a field out.
    room.NameRoom = "Комната";
    room.NameGlavnogo = "Вася";
    room.Type = "1:0:1";
    room.GoSpeed = true;
    room.MaxPLayers = 4;
    room.Stol = "1000";
    room.max_in_koloda = "36";
    Buffer encoded;
    ASSERT_TRUE(write_record(encoded, room));
    // The identifier is given as single bytes instead of through u64, which fixes its byte order
    // independently of the helper. After it, the zeros stand for code, kolvoPlayers, timeOut and
    // kolvokart, and the empty string before "36" is state.
    EXPECT_EQ(encoded, Bytes()
                           .raw({0xD9, 0x08, 0xFC, 0x42, 0x14, 0x49, 0x16, 0xA7})
                           .i32(0)
                           .str("Комната")
                           .str("Вася")
                           .str("1:0:1")
                           .boolean(true)
                           .i32(4)
                           .i32(0)
                           .f32(0.0F)
                           .str("1000")
                           .i32(0)
                           .str("")
                           .str("36")
                           .get());
}

TEST(RoomListRecords, AreOneStringArrayEach)
{
    Buffer encoded;
    ASSERT_TRUE(write_record(encoded, allrooms{{"a", "b"}}));
    EXPECT_EQ(encoded, Bytes().u64(testing::kAllroomsId).strs({"a", "b"}).get());
    // The same buffer is used again without clearing, and an empty list still produces an
    // identifier and an array count.
    ASSERT_TRUE(write_record(encoded, roomlist{}));
    EXPECT_EQ(encoded, Bytes().u64(testing::kRoomlistId).strs({}).get());
}

// --- Writing ----------------------------------------------------------------------------------

TEST(WriteRecord, ReplacesTheBufferAndLeavesItEmptyWhenRefused)
{
    // The stale byte must be gone afterwards, as write_record replaces the contents and does not
    // append.
    Buffer buffer = {0xAA};
    ASSERT_TRUE(write_record(buffer, info{"x"}));
    EXPECT_EQ(buffer, testing::info_bytes("x"));

    allrooms too_many;
    // One element above the limit. The strings themselves are empty, so the count alone is the
    // ground for refusal.
    too_many.alrom.resize(kMaxArrayCount + 1);
    platform::Status refused = write_record(buffer, too_many);
    EXPECT_FALSE(refused);
    // The earlier record is not restored: after a refusal the caller finds neither the old bytes
    // nor part of the new ones.
    EXPECT_TRUE(buffer.empty());

    // append_record keeps what was there before, also when it refuses.
    Buffer payload = testing::info_bytes("first");
    EXPECT_FALSE(append_record(payload, too_many));
    EXPECT_EQ(payload, testing::info_bytes("first"));
}

} // namespace
} // namespace durak::core
