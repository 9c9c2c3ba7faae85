/*
 * Runs the read loop over a payload: read an identifier, find its slot, let the slot decode the
 * fields into its target, then call the handler. The slots come from subscribe, which also checks
 * the m_reading flag that read holds while it runs.
 */
#include "core/message_reader.h"

#include "platform/log.h"

namespace durak::core {

// The returned pointer stays valid when m_slots grows, because the vector moves only the owning
// pointers.
MessageReader::Slot* MessageReader::find(std::uint64_t type_id) const
{
    // At most six kinds: a linear scan beats any map here.
    for (const std::unique_ptr<Slot>& slot : m_slots) {
        if (slot->type_id == type_id) {
            return slot.get();
        }
    }
    return nullptr;
}

// Subscribing again replaces the stored handler, which could be the very one now running; hence
// the refusal.
platform::Status MessageReader::refuse_subscription_during_read(std::string_view type_name) const
{
    platform::log("message reader: subscribing ", type_name, " from a handler during a read refused");
    return platform::Error{"cannot subscribe during a read"};
}

ReadOutcome MessageReader::read(std::span<const std::uint8_t> payload, platform::PeerId sender)
{
    // Reset on every way out, a handler that throws included.
    struct ReadingFlag {
        bool& flag;
        explicit ReadingFlag(bool& f) : flag(f) { flag = true; }
        ~ReadingFlag() { flag = false; }
    } reading(m_reading);

    ReadOutcome outcome;
    WireReader reader(payload);
    while (!reader.at_end()) {
        // Taken before the identifier, so a failure reports where the record starts. With one
        // 20-byte record followed by 5 stray bytes, the outcome is records 1, offset 20,
        // TruncatedIdentifier.
        outcome.offset = reader.offset();
        std::uint64_t id = 0;
        if (!reader.read_type_id(id)) {
            outcome.end = ReadEnd::TruncatedIdentifier;
            platform::log("message from peer ", sender, ": ", reader.remaining(),
                          " bytes at byte ", outcome.offset, " are too few for a type identifier; discarded");
            return outcome;
        }
        Slot* slot = find(id);
        // A record carries no length, so an unknown one cannot be stepped over to reach the next.
        if (slot == nullptr) {
            outcome.end = ReadEnd::UnknownKind;
            outcome.type_id = id;
            platform::log("message from peer ", sender, ": unknown type identifier ", format_type_id(id),
                          " at byte ", outcome.offset, "; the remaining ", payload.size() - outcome.offset,
                          " bytes discarded");
            return outcome;
        }
        if (!slot->decode(reader)) {
            outcome.end = ReadEnd::TruncatedRecord;
            outcome.type_id = id;
            outcome.kind = slot->type_name;
            platform::log("message from peer ", sender, ": ", slot->type_name, " record at byte ", outcome.offset,
                          " ends before its last field; the remaining ", payload.size() - outcome.offset,
                          " bytes discarded");
            return outcome;
        }
        ++outcome.records;
        // Runs before the next record is decoded, so two records of one kind in a payload each
        // reach the handler with their own values.
        slot->notify(sender);
    }
    outcome.end = ReadEnd::EndOfPayload;
    outcome.offset = payload.size();
    return outcome;
}

} // namespace durak::core
