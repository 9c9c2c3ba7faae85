#pragma once
// The main menu's panels: the inventory and the shop with their catalogues, the friends panel and
// the settings panel. menu_scene.cpp puts them into the page strip and over the canvas; this file
// lays each one out and wires its controls to its controller.

#include "lobby/MainScript.h"
#include "platform/engine.h"

namespace durak::scenes {

// ---- Builders ---------------------------------------------------------------------------------------

void build_inventory(platform::Node& page, lobby::MainScript& menu);
void build_shop(platform::Node& page, lobby::MainScript& menu);
void build_friends(platform::Engine& engine, platform::Node& page, lobby::MainScript& menu);
// Over the whole canvas: the graphics and device settings, with the erase-data confirmation.
void build_settings(platform::Node& canvas, lobby::MainScript& menu);

// ---- Names a finger (or the pilot) touches -------------------------------------------------------------

inline constexpr const char* kInventoryTabs[3] = {"TabAnims", "TabAvatars", "TabAccessories"};
inline constexpr const char* kShopTabs[3] = {"ShopTabKolods", "ShopTabAvatars", "ShopTabStols"};
inline constexpr const char* kBuyButton = "Buy";             // every shop entry's buy button
inline constexpr const char* kFriendItemTemplate = "FriendItem";
inline constexpr const char* kOpenSearch = "OpenSearch";     // FriendsList.SearchFrinds(0)
inline constexpr const char* kSearchInput = "Saame";
inline constexpr const char* kSearchButton = "SercBut";
inline constexpr const char* kAddButton = "addTo";
inline constexpr const char* kSettingsApply = "applyButton";
inline constexpr const char* kSettingsClose = "CloseSettings";
inline constexpr const char* kQualityPreset = "qualityPreset";
inline constexpr const char* kEraseData = "DeleteKey";       // asks first
inline constexpr const char* kTransferCodeButton = "TransferCode";  // opens the transfer code's dialog
inline constexpr const char* kTransferPanel = "TransferPanel";
inline constexpr const char* kTransferClose = "TransferClose";
inline constexpr const char* kEraseConfirm = "EraseConfirm"; // the question's panel
inline constexpr const char* kEraseYes = "EraseYes";


} // namespace durak::scenes
