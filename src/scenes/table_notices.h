#pragma once
// The room scene's notices beyond the game's own elements, which RoomPlay drives from its status
// step (src/table/RoomPlay_status.cpp): "БЕРУ" on the own avatar while the own take stands; over
// the own place, the notice that the table's bot plays the seat and the button that takes it back;
// above the ready button, the line that counts the time left to press it after a game.

#include "platform/engine.h"

namespace durak::table {
class RoomPlay;
}

namespace durak::scenes {

// Names of the elements a finger (or the pilot) touches, and the notice itself.
inline constexpr const char* kTakeoverPanel = "BotPlaysPanel";
inline constexpr const char* kReturnButton = "ReturnToGame";   // RoomPlay.ReturnToGame
inline constexpr const char* kReadyCountdown = "ReadyCountdown";

// Makes them under "ALL" and wires them to the room's controller; the room scene calls it.
void make_table_notices(table::RoomPlay& room, platform::Node& all);

} // namespace durak::scenes
