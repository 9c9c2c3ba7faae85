#pragma once
// The menu's "Рейтинг": its button above the profile panel, the panel with its two tabs, the 50
// rows in a scrolling view and the own line, and the figures line on the profile panel. The
// behaviour is lobby::LeaderboardPanel's; build_menu_scene calls this once the pages exist.

#include "platform/engine.h"

namespace durak::lobby {
class MainScript;
}

namespace durak::scenes {

void make_leaderboard(platform::Node& canvas, platform::Node& main_page, lobby::MainScript& menu);

inline constexpr const char* kLeadersOpenButton = "LeadersOpen";  // opens kLeadersPanel
inline constexpr const char* kLeadersPanel = "Leaders";           // tabs "Tab0", "Tab1"; rows "Row0" … in "Rows"
inline constexpr const char* kProfileFigures = "ProfileFigures";  // on the profile panel "Prof"

} // namespace durak::scenes
