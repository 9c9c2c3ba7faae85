#pragma once
// The `durak` program: it prepares the per-device storage and the configuration, starts the game's
// own server when no servers are configured, builds the engine with its devices and scenes, and
// runs the frames in a window or headless, with the pilot playing when asked.

#include "app/options.h"
#include "platform/engine.h"

namespace durak::app {

// Applies the player's choices stored on this device to the engine's devices: sound off mutes the
// audio device. Called once the devices exist, when the program starts.
void apply_device_choices(platform::Engine& engine);

// Runs the client to its end; the process exit status.
int run_client(const Options& options);

#ifdef __EMSCRIPTEN__
// In a page: starts the client and runs its frames on the browser's animation frames, returning
// at once; the pilot's summary goes to the console when it ends.
void start_client_in_page(const Options& options);
#endif

} // namespace durak::app
