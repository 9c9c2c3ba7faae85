#include "startup/LoadingScreen.h"

#include <cmath>

namespace durak::startup {

std::string LoadingScreen::percent_text(float value)
{
    // Halves round away from zero, as the "{0:0}%" format does.
    return std::to_string(static_cast<long>(std::round(value * 100.0f))) + "%";
}

platform::Routine LoadingScreen::LoadScreen(int scene)
{
    auto load = engine().load_scene_async(scene);
    while (!load->done) {
        // A background load stands at 0.9 when the scene is ready to replace the old one.
        float progress = load->progress / 0.9f;
        if (platform::Node* bar = slider.get(); bar && bar->slider())
            bar->slider()->set_value(progress);
        if (platform::Node* text = textLoad.get())
            text->add_text().text = percent_text(progress);
        co_await platform::next_frame();
    }
}

} // namespace durak::startup
