/*
 * Turns colon-separated room lines into room records and, for short lines, into the extra status
 * fields. Each line is split into a fixed array of views, checked for its field count, and then
 * read at positions that depend on the line's form. Both list functions go through
 * parse_room_line, so for short lines they keep the same ones in the same order. A malformed line
 * costs only itself, not the rest of the list.
 */
#include "core/room_lines.h"

#include "core/text_fields.h"
#include "platform/log.h"

#include <array>
#include <cstddef>

namespace durak::core {

namespace {

// Field 9 is the last one read in either form: the stake of a long line, the people of a short
// one.
constexpr std::size_t kMostFields = 10;

// Splits on ':' into at most kMostFields fields; returns how many fields the line has in all.
std::size_t split_fields(std::string_view line, std::array<std::string_view, kMostFields>& fields)
{
    // The count goes on past the array's end, so a line with 12 fields returns 12 with the first
    // ten stored. Two colons in a row give an empty field, and an empty line counts as one. The
    // stored views point into `line`, which must outlive them.
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = line.find(':', start);
        const std::string_view field =
            line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (count < kMostFields) {
            fields[count] = field;
        }
        ++count;
        if (colon == std::string_view::npos) {
            return count;
        }
        start = colon + 1;
    }
}

// A whole field as a decimal int, read as every number off the wire is (core/text_fields.h).
bool parse_decimal(std::string_view text, int& value)
{
    // The qualifier is needed: unqualified, the name finds this two-argument helper and hides the
    // one in core. On failure `value` keeps what it held.
    auto parsed = core::parse_decimal(text);
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

} // namespace

platform::Result<modelroom> parse_room_line(std::string_view line, RoomLineForm form)
{
    const bool is_long = form == RoomLineForm::Long;
    const std::size_t needed = is_long ? 10 : 8;
    std::array<std::string_view, kMostFields> fields;
    const std::size_t count = split_fields(line, fields);
    // Checked before any field is read, so every position used below lies within the line. More
    // fields than needed pass.
    if (count < needed) {
        return platform::Error{"room line has " + std::to_string(count) + " fields, needs " + std::to_string(needed)};
    }

    modelroom room;
    // The long form spreads the rule flags over three fields instead of one, which moves seats,
    // players and code two places to the right.
    const std::size_t seats_at = is_long ? 5 : 3;
    const std::size_t players_at = is_long ? 6 : 4;
    const std::size_t code_at = is_long ? 7 : 5;
    if (!parse_decimal(fields[seats_at], room.MaxPLayers)) {
        return platform::Error{"room line: seats (field " + std::to_string(seats_at) + ") is not a number"};
    }
    if (!parse_decimal(fields[players_at], room.kolvoPlayers)) {
        return platform::Error{"room line: players (field " + std::to_string(players_at) + ") is not a number"};
    }
    if (!parse_decimal(fields[code_at], room.code)) {
        return platform::Error{"room line: code (field " + std::to_string(code_at) + ") is not a number"};
    }
    room.NameRoom = fields[0];
    room.NameGlavnogo = fields[1];
    if (is_long) {
        // The 2 is for the two colons: flags "1", "0" and "1" take 3 + 2 = 5 characters as
        // "1:0:1".
        room.Type.reserve(fields[2].size() + fields[3].size() + fields[4].size() + 2);
        room.Type.append(fields[2]).append(":").append(fields[3]).append(":").append(fields[4]);
        room.max_in_koloda = fields[8];
        room.Stol = fields[9];
    } else {
        room.Type = fields[2];
        room.Stol = fields[7];
    }
    return room;
}

std::vector<modelroom> parse_room_lines(const std::vector<std::string>& lines, RoomLineForm form)
{
    std::vector<modelroom> rooms;
    rooms.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        platform::Result<modelroom> room = parse_room_line(lines[i], form);
        if (!room) {
            platform::log("room list: line ", i, " skipped: ", room.error());
            continue;
        }
        rooms.push_back(std::move(room.value()));
    }
    return rooms;
}

std::vector<RoomStatus> parse_room_statuses(const std::vector<std::string>& short_lines)
{
    std::vector<RoomStatus> statuses;
    statuses.reserve(short_lines.size());
    for (const std::string& line : short_lines) {
        // Parsed in full only to apply the same test as parse_room_lines; of the result just the
        // code is used.
        platform::Result<modelroom> room = parse_room_line(line, RoomLineForm::Short);
        if (!room)
            continue;  // parse_room_lines says why
        std::array<std::string_view, kMostFields> fields;
        const std::size_t count = split_fields(line, fields);
        RoomStatus status;
        status.code = room.value().code;
        status.deck = fields[6];
        // The count guards both extra fields separately: a line of 8 fields leaves the room
        // waiting with no names, one of 9 sets only the running flag.
        status.running = count > 8 && fields[8] == "1";
        // This split_fields is the one taking a separator, from core/text_fields.h, not the helper
        // above. Empty names are dropped, so an empty field adds nobody.
        if (count > 9)
            for (std::string_view name : split_fields(fields[9], ','))
                if (!name.empty())
                    status.people.emplace_back(name);
        statuses.push_back(std::move(status));
    }
    return statuses;
}

} // namespace durak::core
