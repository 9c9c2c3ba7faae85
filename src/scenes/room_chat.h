#pragma once
// The room scene's quick phrases: the "ФРАЗЫ" button at the top right corner, its panel of the
// fixed phrases and emoji, one bubble beside each place and the own avatar, and the players'
// panel's "Заглушить" / "Включить". build_room_scene calls it once the places and the players'
// panel exist; the behaviour is table::TableChat's.

#include "platform/engine.h"

namespace durak::table {
class RoomPlay;
}

namespace durak::scenes {

void make_table_chat(platform::Engine& engine, table::RoomPlay& room, platform::Node& all);

inline constexpr const char* kPhraseOpenButton = "PhraseOpen";   // opens "PhrasePanel"
inline constexpr const char* kPhrasePanel = "PhrasePanel";       // children "Phrase0" … "Phrase17"
inline constexpr const char* kMuteButton = "Mute";               // on "PanelAbout"

} // namespace durak::scenes
