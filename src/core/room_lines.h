#pragma once
// Room lines: the text form in which `allrooms` (short lines) and `roomlist` (long lines) list the
// rooms, split on ':'. The room browser turns each line into a `modelroom` of its own.
//
//   field  short line (allrooms)   long line (roomlist)
//   0      NameRoom                NameRoom
//   1      NameGlavnogo            NameGlavnogo
//   2      Type (one value)        first rule flag
//   3      MaxPLayers              second rule flag
//   4      kolvoPlayers            third rule flag
//   5      code                    MaxPLayers
//   6      (not used)              kolvoPlayers
//   7      Stol                    code
//   8                              max_in_koloda
//   9                              Stol
//
// Fields after the last one read are ignored by the room lines. Our server adds two fields to a
// short line, which RoomStatus reads:
//
//   8      "1" while the room's game runs, "0" while it waits
//   9      the people seated, nicknames joined by ',' (bots left out)

#include "core/records.h"
#include "platform/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

enum class RoomLineForm {
    Short, // allrooms: 8 fields, no deck size
    Long,  // roomlist: 10 fields, the rule flags in three fields
};

// One line as a room. An error, naming what is wrong, for a line with too few fields or whose
// code, seats or players are not decimal integers; callers skip such a line. Only those three and
// the listed texts are set; a short line leaves max_in_koloda empty, a long one rebuilds Type as
// its fields 2, 3 and 4 joined by ':'.
platform::Result<modelroom> parse_room_line(std::string_view line, RoomLineForm form);

// Every well-formed line of a list as a room, in order; each malformed line is skipped with one
// log line that gives its position.
std::vector<modelroom> parse_room_lines(const std::vector<std::string>& lines, RoomLineForm form);

// What a short line says beyond the room itself: whether its game runs and who sits there. A line
// of a server that sends neither field reads as a waiting room with nobody named.
struct RoomStatus {
    int code = 0;
    bool running = false;
    std::vector<std::string> people;  // as the server spells them
    std::string deck;                 // the unused field 6, where our server writes the deck size

    bool operator==(const RoomStatus&) const = default;
};
// One per well-formed short line, in order (the lines parse_room_lines keeps).
std::vector<RoomStatus> parse_room_statuses(const std::vector<std::string>& short_lines);

} // namespace durak::core
