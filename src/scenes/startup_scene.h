#pragma once
// The start-up scene (scene 0): the sign-in screen with its progress text, fill bar and lock, the
// name panel and the game services' alert, driven by ClientLoad on the object "ClientLoad". It also
// puts up the persistent objects that the start-up needs first, "Save" (Savee) and "GPS.MANEGER"
// (AchivmentsManager), unless an earlier load of the scene left them in place.

#include "platform/engine.h"

namespace durak::scenes {

void build_startup_scene(platform::Engine& engine);

} // namespace durak::scenes
