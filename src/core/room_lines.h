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
// Fields after the last one read are ignored.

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

} // namespace durak::core
