/*
 * Builds a full-screen panel that outlives scene loads, and fills it with text lines and buttons
 * placed by a y offset. create_screen_overlay() comes first, since the other two add children to
 * the panel it returns and work in its units, kOverlayReferenceHeight to the height of the view.
 */
#include "platform/screen_overlay.h"

#include "platform/engine.h"

namespace durak::platform {

Node& create_screen_overlay(Engine& engine, std::string_view name)
{
    const Camera& camera = engine.camera();
    // A screen with no height falls back to 16:9 instead of dividing by zero.
    float aspect = camera.screen_size.y > 0 ? camera.screen_size.x / camera.screen_size.y : 16.0f / 9.0f;
    // The panel is laid out in reference units and scaled back to world size: with half_height 5
    // it ends up 10 world units tall, the camera's full view.
    float units_per_world = kOverlayReferenceHeight / (2 * camera.half_height);

    Node& panel = engine.create_node(name);
    // Above every scene, including one loaded while the overlay shows.
    panel.set_draw_order(1000);
    panel.set_local_position({camera.center, 0});
    panel.set_size({kOverlayReferenceHeight * aspect, kOverlayReferenceHeight});
    panel.set_scale({1 / units_per_world, 1 / units_per_world});
    panel.add_image();  // a plain rectangle: no sprite needed
    panel.set_color({0.05f, 0.05f, 0.08f, 0.92f});
    panel.set_raycast_target(true);
    engine.keep_on_load(panel);
    return panel;
}

Node& add_overlay_text(Node& overlay, std::string_view name, std::string_view text, float y, float font_size)
{
    Node& line = overlay.create_child(name);
    line.set_anchored_position({0, y});
    line.set_size({overlay.size().x * 0.9f, font_size * 1.6f});
    Text& part = line.add_text();
    part.text = std::string(text);
    part.font_size = font_size;
    part.align = TextAlign::MiddleCenter;
    line.set_color(kWhite);
    return line;
}

Node& add_overlay_button(Node& overlay, std::string_view name, std::string_view caption, float y)
{
    Node& button = overlay.create_child(name);
    button.set_anchored_position({0, y});
    button.set_size({420, 110});
    button.add_image();
    button.set_color({0.85f, 0.85f, 0.85f, 1});
    button.add_button();
    Node& label = button.create_child("Text");
    // Anchors on opposite corners with no size delta make the label fill the button.
    label.set_anchors({0, 0}, {1, 1});
    label.set_size_delta({0, 0});
    Text& text = label.add_text();
    text.text = std::string(caption);
    text.font_size = 44;
    label.set_color({0.1f, 0.1f, 0.1f, 1});
    return button;
}

} // namespace durak::platform
