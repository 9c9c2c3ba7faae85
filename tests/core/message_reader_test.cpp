/*
 * Drives the message reader with payloads made of records laid end to end, each an eight-byte type
 * identifier followed by its fields. The fixture subscribes six kinds and turns each handler call
 * into a string, so a test can compare the calls and their order with the outcome the reader
 * returns. The later tests use bare readers to pin down the decode targets: one object per
 * subscribed kind, reused from record to record, replaced handlers included. Together they fix
 * what happens when reading stops early: records already completed stay handled, and the rest of
 * the payload is dropped.
 */
#include "core/message_reader.h"

#include "core/message_writer.h"
#include "platform/log.h"
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace durak::core {
namespace {

using testing::Bytes;
using Buffer = std::vector<std::uint8_t>;

constexpr platform::PeerId kServer = 3;

// Uses EXPECT rather than ASSERT because a fatal assertion returns void, which a function
// returning a Buffer cannot do.
Buffer encoded(const auto& record)
{
    Buffer bytes;
    EXPECT_TRUE(write_record(bytes, record));
    return bytes;
}

// The cards land in playerKarts[0], which is the part of a table the fixture writes down: "3:4"
// shows up in the calls as "Tables:3:4".
Tables table_with(std::string cards, int attacker)
{
    Tables table;
    table.max_in_koloda = "36";
    table.MaxPlayersOnTable = 2;
    table.playerKarts = {std::move(cards), "1:2"};
    table.cheyxos = attacker;
    table.bito_pl = {false, true};
    return table;
}

// A game connection's reader: all six kinds, every call written down in order as "kind:detail".
class GameConnectionReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two list kinds are written down by their number of lines, so a roomlist of "a" and
        // "b" becomes "roomlist:2".
        ASSERT_TRUE(reader.subscribe<roomlist>(record<roomlist>([](roomlist& r) { return r.arrrooms.size(); })));
        ASSERT_TRUE(reader.subscribe<info>(record<info>([](info& r) { return r.infstr; })));
        ASSERT_TRUE(reader.subscribe<allrooms>(record<allrooms>([](allrooms& r) { return r.alrom.size(); })));
        ASSERT_TRUE(reader.subscribe<modelroom>(record<modelroom>([](modelroom& r) { return r.state; })));
        // A table may arrive with no hands, so the first one is read only after the empty check.
        ASSERT_TRUE(reader.subscribe<Tables>(record<Tables>([](Tables& r) { return r.playerKarts.empty() ? std::string() : r.playerKarts[0]; })));
        ASSERT_TRUE(reader.subscribe<Player>(record<Player>([](Player& r) { return r.Name; })));
    }

    // Wraps a detail function into a handler that checks the sender and appends to calls. Text
    // details are used as they are and numbers go through to_string; the choice is made at compile
    // time because to_string has no overload for std::string.
    template <typename Kind, typename Detail>
    MessageReader::Handler<Kind> record(Detail detail)
    {
        return [this, detail](Kind& target, platform::PeerId sender) {
            EXPECT_EQ(sender, kServer);
            std::string text;
            if constexpr (std::is_same_v<decltype(detail(target)), std::string>) {
                text = detail(target);
            } else {
                text = std::to_string(detail(target));
            }
            calls.push_back(std::string(Kind::kTypeName) + ":" + text);
        };
    }

    ReadOutcome read(const Buffer& payload) { return reader.read(payload, kServer); }

    MessageReader reader;
    std::vector<std::string> calls;
};

TEST_F(GameConnectionReader, HandlesRecordsInPayloadOrder)
{
    const Buffer payload = Bytes().append(encoded(info{"KinulCarts:1:5:0"})).append(encoded(table_with("3:4", 0)));
    ReadOutcome outcome = read(payload);
    EXPECT_EQ(calls, (std::vector<std::string>{"info:KinulCarts:1:5:0", "Tables:3:4"}));
    // The outcome's fields are the end, the records handled, the offset where reading stopped, the
    // type identifier and the kind's name. The last two stay zero and empty when the payload was
    // used up.
    EXPECT_EQ(outcome, (ReadOutcome{ReadEnd::EndOfPayload, 2, payload.size(), 0, {}}));
}

TEST_F(GameConnectionReader, EveryKindReachesItsHandler)
{
    modelroom room;
    room.state = "Ожидание";
    Player player;
    player.Name = "Вася";
    const Buffer payload = Bytes()
                               .append(encoded(roomlist{{"a", "b"}}))
                               .append(encoded(allrooms{{"c"}}))
                               .append(encoded(room))
                               .append(encoded(player))
                               .append(encoded(info{"x"}));
    EXPECT_EQ(read(payload).end, ReadEnd::EndOfPayload);
    EXPECT_EQ(calls, (std::vector<std::string>{"roomlist:2", "allrooms:1", "modelroom:Ожидание", "Player:Вася",
                                               "info:x"}));
}

TEST_F(GameConnectionReader, UnknownKindInSecondPlaceHandlesTheFirstAndDiscardsTheRest)
{
    const Buffer first = testing::info_bytes("first");
    // The record after the unknown identifier is well formed, yet it is not handled: the reader
    // does not search ahead for the next identifier it knows.
    const Buffer payload = Bytes().append(first).u64(0x0123456789ABCDEFULL).append(testing::info_bytes("lost"));
    platform::LogCapture log;
    ReadOutcome outcome = read(payload);
    EXPECT_EQ(calls, std::vector<std::string>{"info:first"});
    // The offset is where the unknown identifier starts, not the byte after it, and the name is
    // empty because no subscribed kind matches.
    EXPECT_EQ(outcome, (ReadOutcome{ReadEnd::UnknownKind, 1, first.size(), 0x0123456789ABCDEFULL, {}}));
    EXPECT_TRUE(log.contains("unknown type identifier 0x0123456789abcdef")) << log.text();
}

TEST_F(GameConnectionReader, TruncatedRecordIsDiscardedAndChangesNothing)
{
    // Gives the decode target known contents first, so that a partial overwrite by the cut record
    // would show.
    ASSERT_EQ(read(encoded(table_with("7:8", 1))).end, ReadEnd::EndOfPayload);
    calls.clear();
    const Tables* target = reader.decode_target<Tables>();
    const Tables before = *target;

    Buffer cut = encoded(table_with("9:10:11", 0));
    // With just the last byte gone, nearly the whole table can still be decoded before the reader
    // finds the end, which makes this a sharp test that such values do not reach the target.
    cut.pop_back();
    const Buffer first = testing::info_bytes("first");
    const Buffer payload = Bytes().append(first).append(cut);
    platform::LogCapture log;
    ReadOutcome outcome = read(payload);
    EXPECT_EQ(calls, std::vector<std::string>{"info:first"});
    // Here the kind is known, so both its identifier and its name are reported, with the offset at
    // the start of the cut record.
    EXPECT_EQ(outcome, (ReadOutcome{ReadEnd::TruncatedRecord, 1, first.size(), testing::kTablesId, "Tables"}));
    EXPECT_EQ(*target, before);
    EXPECT_TRUE(log.contains("Tables record at byte")) << log.text();
}

TEST_F(GameConnectionReader, ArrayCountPastTheEndIsATruncatedRecord)
{
    // A Player whose Name claims two gigabytes, and an allrooms claiming 65535 lines.
    const Buffer huge_name = Bytes().u64(testing::kPlayerId).i32(0x7FFFFFFF).raw({'a', 'b'});
    // One of the 65535 claimed lines is really there; it must not be left behind in the target,
    // which is checked to be empty below.
    const Buffer many_lines = Bytes().u64(testing::kAllroomsId).u16(0xFFFF).str("one");
    platform::LogCapture log;
    EXPECT_EQ(read(huge_name).end, ReadEnd::TruncatedRecord);
    EXPECT_EQ(read(many_lines).end, ReadEnd::TruncatedRecord);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(reader.decode_target<allrooms>()->alrom.empty());
    EXPECT_TRUE(reader.decode_target<Player>()->Name.empty());
}

// Every prefix of a three-record payload: the complete records are handled, and the reader says
// whether it stopped inside an identifier or inside a record.
TEST_F(GameConnectionReader, PayloadCutAnywhereHandlesOnlyCompleteRecords)
{
    const Buffer records[] = {testing::info_bytes("a"), encoded(table_with("1", 0)), testing::info_bytes("b")};
    Buffer payload;
    // Running end offsets of the records, from which the expected result for each cut is worked
    // out.
    std::vector<std::size_t> ends;
    for (const Buffer& record : records) {
        payload.insert(payload.end(), record.begin(), record.end());
        ends.push_back(payload.size());
    }
    // Runs from the empty prefix to the whole payload inclusive. One reader serves all the cuts,
    // so a read that stopped early must not disturb the next one.
    for (std::size_t cut = 0; cut <= payload.size(); ++cut) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        const Buffer prefix(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
        std::size_t complete = 0;
        std::size_t start = 0;
        // Counts the records that fit and leaves start at the end of the last one. If the first
        // record ended at byte 13, a cut to 20 would leave 7 bytes, a truncated identifier; a cut
        // to 21 would leave 8, a whole identifier with no fields, so a truncated record.
        while (complete < ends.size() && ends[complete] <= cut) {
            start = ends[complete++];
        }
        platform::LogCapture quiet;
        ReadOutcome outcome = read(prefix);
        EXPECT_EQ(outcome.records, complete);
        // A cut exactly between two records is a normal end, as is a cut to nothing.
        if (cut == start) {
            EXPECT_EQ(outcome.end, ReadEnd::EndOfPayload);
        } else if (cut - start < 8) {
            EXPECT_EQ(outcome.end, ReadEnd::TruncatedIdentifier);
            EXPECT_EQ(outcome.offset, start);
        } else {
            EXPECT_EQ(outcome.end, ReadEnd::TruncatedRecord);
            EXPECT_EQ(outcome.offset, start);
        }
    }
}

TEST_F(GameConnectionReader, EmptyPayloadHandlesNothing)
{
    ReadOutcome outcome = read({});
    EXPECT_EQ(outcome, (ReadOutcome{ReadEnd::EndOfPayload, 0, 0, 0, {}}));
    EXPECT_TRUE(calls.empty());
}

// --- Decode targets ---------------------------------------------------------------------------

TEST(MessageReaderTargets, SameTargetEveryTimeHoldingTheLatestValues)
{
    MessageReader reader;
    std::vector<const Player*> seen;
    std::vector<std::string> names;
    ASSERT_TRUE(reader.subscribe<Player>([&](Player& target, platform::PeerId) {
        seen.push_back(&target);
        // The name is copied during the call because the next record of this kind overwrites the
        // same object.
        names.push_back(target.Name);
    }));
    // The target exists as soon as the kind is subscribed, before anything has been read.
    const Player* kept = reader.decode_target<Player>();
    ASSERT_NE(kept, nullptr);

    Player first;
    first.Name = "first";
    first.Monets = 10;
    // Set only on the first player. The second leaves Friends empty, so the final comparison would
    // fail if the old value survived in the reused target.
    first.Friends = "a:b";
    Player second;
    second.Name = "second";
    second.Monets = 20;
    const Buffer payload = Bytes().append(encoded(first)).append(encoded(second));
    EXPECT_EQ(reader.read(payload, kServer).records, 2U);

    EXPECT_EQ(seen, (std::vector<const Player*>{kept, kept}));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    // A receiver that kept the first record's object sees the second record in it.
    EXPECT_EQ(*kept, second);
}

TEST(MessageReaderTargets, ResubscribingReplacesTheHandlerAndKeepsTheTarget)
{
    MessageReader reader;
    // Before a kind is subscribed it has no target at all, and the lookup returns null.
    EXPECT_EQ(reader.decode_target<info>(), nullptr);
    EXPECT_FALSE(reader.subscribed(info::kTypeId));
    int old_calls = 0;
    int new_calls = 0;
    ASSERT_TRUE(reader.subscribe<info>([&](info&, platform::PeerId) { ++old_calls; }));
    info* target = reader.decode_target<info>();
    ASSERT_TRUE(reader.subscribe<Tables>({})); // more kinds do not move the first target
    ASSERT_TRUE(reader.subscribe<info>([&](info&, platform::PeerId) { ++new_calls; }));
    EXPECT_EQ(reader.decode_target<info>(), target);
    EXPECT_TRUE(reader.subscribed(info::kTypeId));

    EXPECT_EQ(reader.read(testing::info_bytes("x"), kServer).end, ReadEnd::EndOfPayload);
    EXPECT_EQ(old_calls, 0);
    EXPECT_EQ(new_calls, 1);
    EXPECT_EQ(target->infstr, "x");

    // A kind subscribed with no handler is still decoded.
    EXPECT_EQ(reader.read(encoded(table_with("5", 1)), kServer).end, ReadEnd::EndOfPayload);
    // With no handler to call, the target is the only place where the decoded value can be seen.
    EXPECT_EQ(reader.decode_target<Tables>()->cheyxos, 1);
}

TEST(MessageReaderTargets, HandlersCannotSubscribeDuringARead)
{
    MessageReader reader;
    bool refused = false;
    int player_calls = 0;
    ASSERT_TRUE(reader.subscribe<info>([&](info&, platform::PeerId) {
        // Becomes true only if both attempts are refused: adding a new kind, and replacing the
        // handler that is running at that moment.
        refused = !reader.subscribe<Player>([&](Player&, platform::PeerId) { ++player_calls; }).ok() &&
                  !reader.subscribe<info>({}).ok();
    }));
    platform::LogCapture log;
    // A Player follows the info, so a subscription accepted in the handler would take effect
    // within this same read and change how it ends.
    const Buffer payload = Bytes().append(testing::info_bytes("x")).append(encoded(Player{}));
    ReadOutcome outcome = reader.read(payload, kServer);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.contains("refused")) << log.text();
    EXPECT_EQ(outcome.end, ReadEnd::UnknownKind) << "Player must not have become subscribed mid-read";
    EXPECT_EQ(player_calls, 0);

    // The info subscription is unchanged and subscribing works again after the read.
    EXPECT_EQ(reader.read(testing::info_bytes("y"), kServer).records, 1U);
    EXPECT_TRUE(reader.subscribe<Player>({}));
}

TEST(MessageReaderTargets, EntryConnectionTakesOnlyInfo)
{
    MessageReader reader;
    std::vector<std::string> texts;
    ASSERT_TRUE(reader.subscribe<info>([&](info& r, platform::PeerId) { texts.push_back(r.infstr); }));
    platform::LogCapture log;
    // Tables is a real kind, but this reader has not subscribed it, so it ends the read just as an
    // unrecognised identifier would.
    const Buffer payload = Bytes().append(testing::info_bytes("Register:OK")).append(encoded(Tables{}));
    ReadOutcome outcome = reader.read(payload, kServer);
    EXPECT_EQ(outcome.end, ReadEnd::UnknownKind);
    EXPECT_EQ(outcome.type_id, testing::kTablesId);
    EXPECT_EQ(texts, std::vector<std::string>{"Register:OK"});
}

} // namespace
} // namespace durak::core
