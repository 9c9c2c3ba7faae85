#pragma once
// The main-menu scene (scene 1): the paged menu (main page, the panels page, the rooms page with
// the room browser and the create-room panel), the header with the profile, the notification
// panel, the deck choice and the loading overlay that leads into a table. MainScript drives it from
// "Main Camera", ListOfRooms from "SrollRooms", ScrollMainMenu from "Content".
//
// It also puts up the persistent objects that the menu needs first, unless they are already there:
// the game connection "Client" (ClientSript) and the connection monitor "PingMonitor" (PingText)
// with its own text "Ping", which it keeps in every scene.

#include "platform/engine.h"

namespace durak::scenes {

void build_menu_scene(platform::Engine& engine);

// Names of the elements a finger (or the pilot) touches, beyond those the game's names fix.
inline constexpr const char* kRoomItemTemplate = "RoomItem";
inline constexpr const char* kCreateButton = "CreateButton";      // MainScript.CreateRoom(0)
inline constexpr const char* kAlertClose = "Close";               // child of ALERT_PANEL
inline constexpr const char* kBackToMenu = "BackToMenu";       // pages 1 and 2: back to page 0
inline constexpr const char* kAlertAccept = "Accept";             // child of ALERT_PANEL: joins the invited table
inline constexpr const char* kHintClose = "CloseInfo";            // child of InfoPanel
inline constexpr const char* kRuleToggle[3] = {"Rule1", "Rule2", "Rule3"};        // one switch per rule
inline constexpr const char* kRuleOnButton[3] = {"Rule1On", "Rule2On", "Rule3On"};    // Buttypes 0, 2, 4
inline constexpr const char* kRuleOffButton[3] = {"Rule1Off", "Rule2Off", "Rule3Off"};  // Buttypes 1, 3, 5

} // namespace durak::scenes
