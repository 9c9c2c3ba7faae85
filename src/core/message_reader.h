#pragma once
// Cuts a received payload into typed records and hands each to the handler of its kind. A
// connection subscribes the kinds it accepts; each subscribed kind has exactly one decode target,
// created at subscription and overwritten in place by every record of that kind, so a receiver
// that keeps a reference to it always sees the latest values (and copies what it must compare).
//
// A read stops at the first record it cannot take: an identifier that is not subscribed, or a
// record whose bytes end early. What was handled before stays handled; the rest of the payload is
// discarded and one line is logged. A record that is cut short changes nothing in its target.
//
// Frame-loop thread only; not re-entrant: handlers must neither subscribe nor read.

#include "core/records.h"
#include "core/wire_codec.h"
#include "platform/peer_id.h"
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace durak::core {

// --- How a read ended -------------------------------------------------------------------------

enum class ReadEnd {
    EndOfPayload,        // every byte was read as records of subscribed kinds
    UnknownKind,         // a record began with an identifier that is not subscribed
    TruncatedRecord,     // a record of a subscribed kind ended before its last field
    TruncatedIdentifier, // fewer than the 8 bytes of an identifier were left
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::EndOfPayload;
    std::size_t records = 0;   // records decoded and handed to their handlers
    std::size_t offset = 0;    // where the record that stopped the read begins; the size at the end
    std::uint64_t type_id = 0; // UnknownKind and TruncatedRecord: the identifier read
    std::string_view kind;     // TruncatedRecord: the kind's type name

    bool operator==(const ReadOutcome&) const = default;
};

// --- The reader -------------------------------------------------------------------------------

class MessageReader {
public:
    template <RecordKind Kind>
    using Handler = std::function<void(Kind& target, platform::PeerId sender)>;

    MessageReader() = default;
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    // Accept records of Kind, handing each to `handler` (an empty handler only decodes). The
    // first subscription creates the kind's decode target; a later one replaces the handler and
    // keeps the target. Refused (and logged) when called from a handler during a read.
    template <RecordKind Kind>
    platform::Status subscribe(Handler<Kind> handler);

    // The kind's decode target, owned by the reader and alive as long as it is; null until the
    // kind is subscribed.
    template <RecordKind Kind>
    Kind* decode_target() const;

    bool subscribed(std::uint64_t type_id) const { return find(type_id) != nullptr; }

    // Reads one payload from `sender`, calling the handlers in the order of the records.
    ReadOutcome read(std::span<const std::uint8_t> payload, platform::PeerId sender);

private:
    struct Slot {
        Slot(std::uint64_t id, std::string_view name) : type_id(id), type_name(name) {}
        virtual ~Slot() = default;
        virtual bool decode(WireReader& reader) = 0;
        virtual void notify(platform::PeerId sender) = 0;

        std::uint64_t type_id;
        std::string_view type_name;
    };

    template <RecordKind Kind>
    struct SlotFor final : Slot {
        SlotFor() : Slot(Kind::kTypeId, Kind::kTypeName) {}
        bool decode(WireReader& reader) override { return decode_fields(reader, target); }
        void notify(platform::PeerId sender) override
        {
            if (handler) {
                handler(target, sender);
            }
        }

        Kind target;
        Handler<Kind> handler;
    };

    Slot* find(std::uint64_t type_id) const;
    platform::Status refuse_subscription_during_read(std::string_view type_name) const;

    // Owned slots; held by pointer so that decode targets never move.
    std::vector<std::unique_ptr<Slot>> m_slots;
    bool m_reading = false;
};

// --- Template definitions ---------------------------------------------------------------------

template <RecordKind Kind>
platform::Status MessageReader::subscribe(Handler<Kind> handler)
{
    if (m_reading) {
        return refuse_subscription_during_read(Kind::kTypeName);
    }
    if (Slot* existing = find(Kind::kTypeId)) {
        static_cast<SlotFor<Kind>*>(existing)->handler = std::move(handler);
        return platform::ok_status();
    }
    auto slot = std::make_unique<SlotFor<Kind>>();
    slot->handler = std::move(handler);
    m_slots.push_back(std::move(slot));
    return platform::ok_status();
}

template <RecordKind Kind>
Kind* MessageReader::decode_target() const
{
    Slot* slot = find(Kind::kTypeId);
    return slot == nullptr ? nullptr : &static_cast<SlotFor<Kind>*>(slot)->target;
}

} // namespace durak::core
