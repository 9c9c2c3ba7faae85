#pragma once
// The player's own choices kept per device beside the game's stored keys. Both default to on, so a
// device that never stored them behaves as before they existed.

#include <string_view>

namespace durak::core {

inline constexpr std::string_view kSoundOnKey = "SoundOn";    // 1 = sound on (default), 0 = off
inline constexpr std::string_view kSortHandKey = "SortHand";  // 1 = hand sorted (default), 0 = server's order

}  // namespace durak::core
