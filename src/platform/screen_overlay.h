#pragma once
// Full-screen overlays that a platform provider puts over the scene while it has something to show
// (a rewarded video playing, the achievements list): a persistent root panel in local units of a
// 1920×1080 reference screen (wider when the window is), scaled into the world of Engine::camera(),
// that catches the pointer so nothing under it can be touched. Made last, it is drawn over the
// scene's roots; the provider destroys it when it is done.

#include <string_view>

#include "platform/node.h"

namespace durak::platform {

class Engine;

inline constexpr float kOverlayReferenceHeight = 1080;

// The panel: a root named `name`, a dark image filling the view, persistent until destroyed.
Node& create_screen_overlay(Engine& engine, std::string_view name);

// A line of text on an overlay, centred at `y` (reference units from the centre, up is positive).
Node& add_overlay_text(Node& overlay, std::string_view name, std::string_view text, float y, float font_size);

// A button on an overlay with a caption, centred at `y`; the caller wires its on_click.
Node& add_overlay_button(Node& overlay, std::string_view name, std::string_view caption, float y);

} // namespace durak::platform
