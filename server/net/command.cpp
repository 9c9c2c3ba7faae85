/*
 * Turns received bytes into a checked message and a command string into its fields. read_message()
 * tells a room record from a wire string and hands on the string as a view into the payload;
 * parse_command() then cuts that text by the caller's table, again as views, so the payload must
 * outlive both results. Failures come back as errors whose quoted client text has passed through
 * log_text().
 */
#include "server/net/command.h"

#include "core/text_fields.h"
#include "core/wire_codec.h"
#include "core/unicode_text.h"

#include <algorithm>

namespace durak::server {

namespace {

// These kinds must be decimal on the wire; whether a room or seat is really the sender's is not
// checked here.
bool numeric(FieldKind kind)
{
    return kind == FieldKind::Number || kind == FieldKind::OwnRoom || kind == FieldKind::OwnSeat;
}

std::string quoted(std::string_view text)
{
    return "\"" + log_text(text) + "\"";
}

} // namespace

platform::Result<ParsedCommand> parse_command(std::string_view text, std::span<const CommandForm> table)
{
    const auto pieces = core::split_fields(text, ':');
    const std::string_view word = pieces.front();
    const auto form = std::find_if(table.begin(), table.end(), [&](const CommandForm& s) { return s.word == word; });
    if (form == table.end())
        return platform::Error{"unknown command " + quoted(word)};
    // The word itself is not a field: three pieces mean two fields.
    const std::size_t got = pieces.size() - 1;
    if (got != form->field_count)
        return platform::Error{quoted(word) + " takes " + std::to_string(form->field_count) + " field(s), got " +
                               std::to_string(got)};

    // The loop stays inside the fixed arrays because `got` equals the form's field_count, which
    // must not exceed kMaxCommandFields. The result points into `table`, so the table must outlive
    // it.
    ParsedCommand parsed;
    parsed.form = &*form;
    for (std::size_t i = 0; i < got; ++i) {
        const std::string_view field = pieces[i + 1];
        const auto position = [&] { return "field " + std::to_string(i + 1) + " of " + quoted(word); };
        if (field.size() > kMaxFieldBytes)
            return platform::Error{position() + " is longer than " + std::to_string(kMaxFieldBytes) + " bytes"};
        if (numeric(form->fields[i])) {
            const auto value = core::parse_decimal(field);
            if (!value)
                return platform::Error{position() + " is not a decimal number: " + quoted(field)};
            parsed.numbers[i] = *value;
        }
        // Numeric fields keep their text as well; for the other kinds the entry in `numbers` stays
        // 0.
        parsed.fields[i] = field;
    }
    return parsed;
}

platform::Result<Message> read_message(std::span<const std::uint8_t> payload, RoomRecords records)
{
    if (payload.size() > kMaxCommandBytes)
        return platform::Error{"message of " + std::to_string(payload.size()) + " bytes is above the limit of " +
                               std::to_string(kMaxCommandBytes)};

    // A command of at most kMaxCommandBytes starts with its byte count, and the low half of the
    // record's identifier is far above that, so the two forms cannot be mistaken for each other.
    if (payload.size() >= 8) {
        // Reading the identifier moves `peek` on to the record's first field, where
        // decode_fields() continues. If the identifier is another one, the payload is read again
        // from its first byte as a string.
        core::WireReader peek(payload);
        std::uint64_t id = 0;
        if (peek.read_type_id(id) && id == core::modelroom::kTypeId) {
            if (records == RoomRecords::Refused)
                return platform::Error{"a modelroom record is not accepted here"};
            core::modelroom room;
            if (!core::decode_fields(peek, room))
                return platform::Error{"modelroom record ends early"};
            // Bytes left over are refused, so a record cannot carry anything behind it.
            if (!peek.at_end())
                return platform::Error{std::to_string(peek.remaining()) + " byte(s) after the modelroom record"};
            return Message{std::move(room)};
        }
    }

    if (payload.size() < 4)
        return platform::Error{"message of " + std::to_string(payload.size()) + " bytes is not a wire string"};
    // The wire string's own decoder reads a byte count of 0 or less as empty text, so the count is
    // checked here first: a command is exactly one string and nothing else.
    const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload[0]) |
                                                 static_cast<std::uint32_t>(payload[1]) << 8 |
                                                 static_cast<std::uint32_t>(payload[2]) << 16 |
                                                 static_cast<std::uint32_t>(payload[3]) << 24);
    // The size check above keeps the subtraction from wrapping. A payload of 9 bytes must announce
    // exactly 5; a count of 0 with nothing after it passes as empty text.
    if (count < 0 || static_cast<std::size_t>(count) != payload.size() - 4)
        return platform::Error{"message of " + std::to_string(payload.size()) +
                               " bytes is not exactly one wire string (byte count " + std::to_string(count) + ")"};
    const std::string_view text(reinterpret_cast<const char*>(payload.data() + 4), payload.size() - 4);
    // Decoded only to check it; the message keeps the original bytes.
    if (!core::decode_utf8(text))
        return platform::Error{"command text is not valid UTF-8"};
    return Message{text};
}

std::string log_text(std::string_view text)
{
    constexpr std::size_t kLimit = 48;
    // The cut moves back while it stands on a continuation byte: if a two-byte letter fills bytes
    // 47 and 48, the cut goes from 48 to 47 and the letter is dropped whole.
    std::size_t cut = std::min(text.size(), kLimit);
    // Never end inside a UTF-8 sequence.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    std::string out;
    out.reserve(cut + 3);
    // Each replaced byte becomes one '?', so the length stays the same, and bytes from 0x80 up
    // pass, which keeps non-Latin text readable. With the dots the result is at most 51 bytes.
    for (char c : text.substr(0, cut)) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F || c == '"' || c == '\\' ? '?' : c);
    }
    if (cut < text.size())
        out += "...";
    return out;
}

} // namespace durak::server
