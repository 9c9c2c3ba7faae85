// Feeds arbitrary payloads to the message reader the way the game connection uses it: all six
// kinds subscribed, each handler doing what its receiver would do with the record (room lines
// parsed, the owned-cosmetics JSON read, the snapshot's inner texts read). On top of the
// sanitizers it checks that the reader's account of where it stopped is consistent with the
// payload, that every record it hands out encodes back to bytes that decode to the same encoding,
// and that the snapshot's readers agree with one another.

#include "core/json_records.h"
#include "core/message_reader.h"
#include "core/message_writer.h"
#include "core/records.h"
#include "core/room_lines.h"
#include "core/snapshot_formats.h"
#include "platform/log.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace durak;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// encode(record) must decode into a record whose encoding is the same bytes.
template <core::RecordKind Kind>
void check_round_trip(const Kind& record)
{
    std::vector<std::uint8_t> first;
    check(core::write_record(first, record).ok());
    core::WireReader reader(first);
    std::uint64_t id = 0;
    check(reader.read_type_id(id) && id == Kind::kTypeId);
    Kind again;
    check(core::decode_fields(reader, again) && reader.at_end());
    std::vector<std::uint8_t> second;
    check(core::write_record(second, again).ok());
    check(first == second);
}

// The snapshot's inner texts read as the table reads them. Whatever they hold, the readers agree
// with each other: a strict reading is also the forgiving one, the "0"/"1" form writes back to the
// same bytes, and no hand yields more cards than it has entries.
void read_inner_texts(const core::Tables& table)
{
    for (const std::string& hand : table.playerKarts) {
        const auto indices = core::card_indices(hand);
        check(indices.size() <= static_cast<std::size_t>(core::hand_card_count(hand)));
    }
    for (std::string_view entry : core::table_entries(table.carts_onStol))
        (void)core::read_card_index(entry);
    for (std::string_view entry : core::covered_entries(table.bito))
        (void)core::parse_covered_entry(entry);
    const core::RuleFlagsReading reading = core::read_rule_flags(table.Type);
    if (auto strict = core::parse_rule_flags(table.Type)) {
        check(reading.complete && *strict == reading.flags);
    }
    if (auto digits = core::parse_rule_flag_digits(table.Type)) {
        check(core::rule_flags_text(*digits) == table.Type);
    }
}

struct Harness {
    core::MessageReader game;
    core::MessageReader entry; // subscribes only info, as the start-up connection does
    std::size_t handled = 0;

    Harness()
    {
        auto count = [this](const auto& record, platform::PeerId) {
            ++handled;
            check_round_trip(record);
        };
        check(game.subscribe<core::info>(count).ok());
        check(game.subscribe<core::Tables>([this](core::Tables& table, platform::PeerId) {
            ++handled;
            check_round_trip(table);
            read_inner_texts(table);
        }).ok());
        check(game.subscribe<core::modelroom>(count).ok());
        check(game.subscribe<core::Player>([this](core::Player& player, platform::PeerId) {
            ++handled;
            check_round_trip(player);
            (void)core::parse_what_bot(player.WhatBot);
        }).ok());
        check(game.subscribe<core::allrooms>([this](core::allrooms& rooms, platform::PeerId) {
            ++handled;
            check_round_trip(rooms);
            (void)core::parse_room_lines(rooms.alrom, core::RoomLineForm::Short);
        }).ok());
        check(game.subscribe<core::roomlist>([this](core::roomlist& rooms, platform::PeerId) {
            ++handled;
            check_round_trip(rooms);
            (void)core::parse_room_lines(rooms.arrrooms, core::RoomLineForm::Long);
        }).ok());
        check(entry.subscribe<core::info>({}).ok());
    }
};

void check_outcome(const core::ReadOutcome& outcome, std::size_t size)
{
    check(outcome.offset <= size);
    switch (outcome.end) {
    case core::ReadEnd::EndOfPayload:
        check(outcome.offset == size);
        break;
    case core::ReadEnd::TruncatedIdentifier:
        check(size - outcome.offset < 8 && size - outcome.offset > 0);
        break;
    case core::ReadEnd::UnknownKind:
    case core::ReadEnd::TruncatedRecord:
        check(size - outcome.offset >= 8);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs every refusal; at fuzzing speed that would only be noise.
    platform::set_log_sink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness harness; // decode targets live across inputs, as they do on a connection
    const std::span<const std::uint8_t> payload(data, size);

    harness.handled = 0;
    const core::ReadOutcome outcome = harness.game.read(payload, 1);
    check_outcome(outcome, size);
    check(outcome.records == harness.handled);

    check_outcome(harness.entry.read(payload, 1), size);
    return 0;
}
