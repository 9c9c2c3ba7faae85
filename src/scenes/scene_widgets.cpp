#include "scenes/scene_widgets.h"

namespace durak::scenes {

using platform::Node;
using platform::Vec2;

Node& make_canvas(platform::Engine& engine, std::string_view name)
{
    // The canvas is laid out once at the reference resolution; scaling it to the camera keeps every
    // layout value independent of the window's pixels (a wider window shows more at the sides).
    Node& canvas = engine.create_node(name);
    const platform::Camera& camera = engine.camera();
    float scale = camera.half_height * 2 / kReferenceResolution.y;
    canvas.set_size(kReferenceResolution);
    canvas.set_scale({scale, scale});
    canvas.set_local_position({camera.center, 0});
    return canvas;
}

Node& group(Node& parent, std::string_view name, Vec2 at, Vec2 size)
{
    Node& node = parent.create_child(name);
    node.set_size(size);
    node.set_local_position({at, 0});
    return node;
}

Node& image(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view sprite, platform::Color colour)
{
    Node& node = group(parent, name, at, size);
    node.add_image().sprite.assign(sprite);
    node.set_color(colour);
    return node;
}

Node& label(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view text, float font_size,
            platform::TextAlign align)
{
    Node& node = group(parent, name, at, size);
    auto& part = node.add_text();
    part.text.assign(text);
    part.font_size = font_size;
    part.align = align;
    return node;
}

Node& button(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view caption, std::string_view sprite,
             float font_size)
{
    Node& node = image(parent, name, at, size, sprite);
    node.add_button();
    if (!caption.empty())
        label(node, "Text", {0, 0}, size, caption, font_size);
    return node;
}

Node& slider(Node& parent, std::string_view name, Vec2 at, Vec2 size, float min, float max, float value, bool whole_numbers)
{
    Node& node = image(parent, name, at, size, "bar");
    auto& part = node.add_slider();
    part.min = min;
    part.max = max;
    part.whole_numbers = whole_numbers;
    part.set_value_without_notify(value);
    return node;
}

Node& text_input(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view placeholder, int character_limit)
{
    Node& node = image(parent, name, at, size, "field");
    auto& part = node.add_text_input();
    part.placeholder.assign(placeholder);
    part.character_limit = character_limit;
    return node;
}

namespace {

// Shows its node's first child while the panel is shown. It watches from an object that stays
// active, since an inactive object gets no updates.
class ShadeWhileShown final : public platform::ComponentOf<ShadeWhileShown> {
public:
    explicit ShadeWhileShown(Node& panel) : m_panel(&panel) {}
    void update(float) override
    {
        const Node* panel = m_panel.get();
        Node* shade = node().child(0);
        bool shown = panel && panel->active_in_hierarchy();
        if (shade && shade->active_self() != shown)
            shade->set_active(shown);
    }

private:
    platform::Ref<Node> m_panel;
};

} // namespace

Node& backdrop(Node& parent, std::string_view name, platform::Color colour)
{
    Node& holder = group(parent, name, {0, 0}, {0, 0});
    // Wider than the reference screen, for windows wider than 16:9.
    Node& shade = image(holder, "Shade", {0, 0}, {kReferenceResolution.x * 2, kReferenceResolution.y}, "", colour);
    shade.set_raycast_target(false);
    shade.set_active(false);
    return holder;
}

void shade_while_shown(Node& backdrop, Node& panel) { backdrop.add_component<ShadeWhileShown>(panel); }

platform::Button& clicks(Node& node) { return node.add_button(); }

} // namespace durak::scenes
