#pragma once
// Small builders for the view elements of the start-up and main-menu scenes, so that a scene
// builder reads as a list of named elements with their places. Positions are local units of the
// parent (the canvas: a 1920×1080 reference resolution, origin at the centre, y up); every builder
// returns the node it made, which belongs to its parent.

#include <string_view>

#include "platform/engine.h"

namespace durak::scenes {

inline constexpr platform::Vec2 kReferenceResolution{1920, 1080};

// ---- The canvas ----------------------------------------------------------------------------------

// A root named "Canvas" whose local units are the reference resolution, scaled so that its height
// fills the height the engine's camera sees, and centred on the camera.
platform::Node& make_canvas(platform::Engine& engine, std::string_view name = "Canvas");

// ---- Elements ------------------------------------------------------------------------------------

// A node of that size at that place, with nothing drawn.
platform::Node& group(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size);
// An image; an empty sprite draws a plain rectangle of the colour.
platform::Node& image(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size,
                      std::string_view sprite, platform::Color colour = platform::kWhite);
// A text that the pointer passes through.
platform::Node& label(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size,
                      std::string_view text, float font_size = 40,
                      platform::TextAlign align = platform::TextAlign::MiddleCenter);
// A button: an image with a button part and, when the caption is not empty, a child "Text".
platform::Node& button(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size,
                       std::string_view caption, std::string_view sprite = "button", float font_size = 40);
// A slider with its range and value.
platform::Node& slider(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size,
                       float min, float max, float value, bool whole_numbers = true);
// A one-line text input over a "field" image.
platform::Node& text_input(platform::Node& parent, std::string_view name, platform::Vec2 at, platform::Vec2 size,
                           std::string_view placeholder, int character_limit);

// ---- Modal panels ----------------------------------------------------------------------------------

// A shade of that colour over the whole canvas, shown for as long as the panel it is given to
// shade_while_shown is shown. Made just before the panel, it lies under the panel and over what
// came before; it catches no finger.
platform::Node& backdrop(platform::Node& parent, std::string_view name, platform::Color colour);
void shade_while_shown(platform::Node& backdrop, platform::Node& panel);

// ---- Wiring --------------------------------------------------------------------------------------

// The button part of a node (made when absent), for adding click handlers.
platform::Button& clicks(platform::Node& node);

} // namespace durak::scenes
