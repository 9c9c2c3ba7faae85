#pragma once
// The room scene (scene 2): the card table. It makes every object the table's controllers find by
// name ("Main Camera Room", "Canvas", "ALL", "STOL", "Perevod", "Rybaxa", "OurKoloda", "TookMe",
// "Oponent", "GameOver"), the five opponent places with their six children in order, the 52 card
// templates with their faces, the trump and back templates, the buttons, texts and panels, and
// wires RoomPlay, Winer and the buttons' handlers, as a scene editor would.
//
// It needs the game connection "Client" of an earlier scene; when there is none (a table shown on
// its own) it makes one, as the main menu does.

#include "platform/engine.h"

namespace durak::scenes {

void build_room_scene(platform::Engine& engine);

// The canvas: local units of this reference height, whatever the window; the width follows the
// window's shape (16:9 gives 5333). Table cards and the trump are given in world-sized units, so
// one world unit is kRoomUnitsPerWorld canvas units.
inline constexpr float kRoomReferenceHeight = 3000;
inline constexpr float kRoomUnitsPerWorld = 300;

// Names of the elements a finger (or the pilot) touches, beyond those the game's names fix.
inline constexpr const char* kReadyButton = "ReadyBut";     // RoomPlay.ReadyOrNot(true)
inline constexpr const char* kTakeButton = "TakeBut";       // RoomPlay.TAKE
inline constexpr const char* kDoneButton = "ButBit";        // RoomPlay.BitoRed
inline constexpr const char* kLeaveButton = "CloseRoom";    // RoomPlay.LiveRoom
inline constexpr const char* kSkipButton = "ButtonStop";    // Winer.StopCorotines
inline constexpr const char* kHomeButton = "HomeBut";       // Winer.GoToHome
inline constexpr const char* kOfferButton = "OfferBut";     // Winer.Offer
inline constexpr const char* kPlaceName[5] = {"Place0", "Place1", "Place2", "Place3", "Place4"};
inline constexpr const char* kSpectatorPlace = "PlaceWatched";  // seat 0's place while watching

} // namespace durak::scenes
