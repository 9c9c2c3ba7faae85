#pragma once
// What a client sends, read strictly. A message is exactly one wire string holding a command
// string, or (game server only) exactly one typed `modelroom` record; anything else is refused. A
// command string is a command word and its fields joined by ':', and each server has a table that
// fixes, per word, how many fields follow and what each one is. Parsing checks everything that does
// not need the server's state: the message size, UTF-8, the word, the field count, field sizes and
// decimal numbers. Whether a nickname, room or seat is the sender's own is the server's check,
// guided by the field kinds below.

#include "core/commands.h"
#include "core/records.h"
#include "platform/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace durak::server {

// --- Limits ---------------------------------------------------------------------------------------

inline constexpr std::size_t kMaxCommandBytes = 4 * 1024; // a whole message, command or record
inline constexpr std::size_t kMaxFieldBytes = 256;        // one field of a command string
using core::kMaxCommandFields;                            // fields after the word

// --- Tables (core/commands.h) ---------------------------------------------------------------------

using core::CommandForm;
using core::CommandWord;
using core::entry_commands;
using core::FieldKind;
using core::game_commands;

// --- Parsed messages ------------------------------------------------------------------------------

// A command string cut into its fields. Views point into the text the command was parsed from,
// which the caller keeps alive while it uses them.
struct ParsedCommand {
    const CommandForm* form = nullptr;
    std::array<std::string_view, kMaxCommandFields> fields{}; // the fields after the word
    std::array<int, kMaxCommandFields> numbers{};             // the values of the numeric fields

    CommandWord id() const { return form->id; }
    std::string_view field(std::size_t index) const { return fields[index]; }
    int number(std::size_t index) const { return numbers[index]; }
};

// Cuts a command string by a table. The error says what is wrong in words fit for a log line.
platform::Result<ParsedCommand> parse_command(std::string_view text, std::span<const CommandForm> table);

// One received message: the command string (a view into the payload) or the room record.
using Message = std::variant<std::string_view, core::modelroom>;

// Whether a message may be a room record (the game server takes them, the entry server does not).
enum class RoomRecords { Refused, Accepted };

// Reads one message. Refused: more than kMaxCommandBytes, not exactly one wire string or one whole
// `modelroom` record (where records are accepted), text that is not valid UTF-8.
platform::Result<Message> read_message(std::span<const std::uint8_t> payload, RoomRecords records);

// --- Logging --------------------------------------------------------------------------------------

// A text as it may appear in a log line: at most 48 bytes, with control characters and quotes
// replaced, so a hostile payload cannot forge or flood the log.
std::string log_text(std::string_view text);

} // namespace durak::server
