#pragma once
// The game's three scenes, by index: 0 start-up and sign-in, 1 the main menu, 2 the room.

#include "platform/engine.h"

namespace durak::scenes {

inline constexpr int kStartupScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kRoomScene = 2;

// Registers the three scene builders with the engine; the program then loads kStartupScene.
void register_scenes(platform::Engine& engine);

} // namespace durak::scenes
