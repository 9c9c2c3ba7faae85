#pragma once
// LoadingScreen: loads a scene in the background while a progress bar and a percent text follow it.

#include <string>

#include "platform/engine.h"

namespace durak::startup {

class LoadingScreen final : public platform::ComponentOf<LoadingScreen> {
public:
    platform::Ref<platform::Node> slider;    // progress bar, 0 to 1
    platform::Ref<platform::Node> textLoad;  // percent text

    // The percent text for a bar at that value: no decimals, then "%".
    static std::string percent_text(float value);

    // Starts loading the scene and follows it every frame until the load is done.
    platform::Routine LoadScreen(int scene);
};

} // namespace durak::startup
