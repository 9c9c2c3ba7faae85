#pragma once
// A node of the scene graph: a named object with a tag, an active flag, a parent and ordered
// children, a rectangle transform, a colour, optional user-interface parts and components.
//
// Ownership: a parent owns its children; the engine owns the roots and the templates. Nodes are
// made by Engine::create_node, Node::create_child, Engine::create_prefab and Engine::instantiate,
// and go by Engine::destroy, at the end of the frame.
//
// Transform: the rectangle has a size, a pivot (0..1 inside the rectangle) and anchors (0..1 inside
// the parent's rectangle). The anchored position is the pivot's offset from the anchor point; the
// local position is the pivot's position relative to the parent's pivot, as a child's coordinates
// are seen by its parent. When the two anchors differ the rectangle stretches with its parent: size
// = parent size × (anchor_max − anchor_min) + size_delta. Rotation is in degrees about z; the local
// matrix is translate · rotate · scale. z adds up along the parents and is kept in world
// positions; drawing follows the order of the children, not z.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace durak::platform {

class Engine;

enum class KeepWorld : bool { No, Yes };

class Node final : public Tracked {
public:
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Engine& engine() const { return *m_engine; }
    std::uint64_t id() const { return m_id; }

    // ---- Identity ----------------------------------------------------------------------------
    const std::string& name() const { return m_name; }
    void set_name(std::string_view name) { m_name.assign(name); }
    const std::string& tag() const { return m_tag; }                 // "Untagged" unless set
    void set_tag(std::string_view tag) { m_tag.assign(tag); }

    // ---- Activity ----------------------------------------------------------------------------
    bool active_self() const { return m_active; }
    bool active_in_hierarchy() const;                                // own flag and every parent's
    void set_active(bool active);
    bool destroy_requested() const { return m_destroy_requested; }
    bool is_prefab() const { return m_prefab; }                      // a template outside the world

    // ---- Hierarchy ---------------------------------------------------------------------------
    Node* parent() const { return m_parent; }
    std::size_t child_count() const { return m_children.size(); }
    Node* child(std::size_t index) const;                           // nullptr past the end
    Node& create_child(std::string_view name);
    // nullptr makes the node a root of the scene. Refused (logged) when it would make a cycle.
    void set_parent(Node* parent, KeepWorld keep = KeepWorld::Yes);
    std::size_t sibling_index() const;
    void set_sibling_index(std::size_t index);
    void set_as_last_sibling();
    Node* find_child(std::string_view name) const;                  // direct children, any state
    Node* find_descendant(std::string_view name) const;             // depth first, any state
    bool is_descendant_of(const Node& other) const;                 // itself included
    Node& root();

    // ---- Rectangle transform -----------------------------------------------------------------
    Vec3 local_position() const;
    void set_local_position(Vec3 position);
    Vec2 anchored_position() const { return m_anchored; }
    void set_anchored_position(Vec2 position) { m_anchored = position; }
    Vec2 size() const;
    void set_size(Vec2 size);
    Vec2 size_delta() const { return m_size_delta; }
    void set_size_delta(Vec2 delta) { m_size_delta = delta; }
    Vec2 anchor_min() const { return m_anchor_min; }
    Vec2 anchor_max() const { return m_anchor_max; }
    void set_anchors(Vec2 min, Vec2 max);
    void set_anchors(Vec2 both) { set_anchors(both, both); }
    Vec2 pivot() const { return m_pivot; }
    void set_pivot(Vec2 pivot) { m_pivot = pivot; }
    float rotation() const { return m_rotation; }
    void set_rotation(float degrees) { m_rotation = degrees; }
    Vec2 scale() const { return m_scale; }
    void set_scale(Vec2 scale) { m_scale = scale; }

    Affine2 local_matrix() const;
    Affine2 world_matrix() const;
    float world_z() const;
    Vec3 world_position() const;
    void set_world_position(Vec3 position);
    float world_rotation() const;
    Vec2 world_to_local(Vec2 world_point) const;                    // into this node's own space
    Vec2 local_to_world(Vec2 local_point) const;
    // The rectangle in the node's own space, relative to the pivot.
    Vec2 rect_min() const;
    Vec2 rect_max() const;
    bool contains_world_point(Vec2 world_point) const;

    // ---- Look --------------------------------------------------------------------------------
    Color color() const { return m_color; }
    void set_color(Color color) { m_color = color; }
    // Roots are drawn (and hit by the pointer) in ascending draw order, then in the order they were
    // made; overlays above every scene use a high one. Only a root's own value counts.
    int draw_order() const { return m_draw_order; }
    void set_draw_order(int order) { m_draw_order = order; }
    // Whether the pointer can land on this node (images are, by default).
    bool raycast_target() const { return m_raycast_target; }
    void set_raycast_target(bool target) { m_raycast_target = target; }

    // ---- User-interface parts: X* x() is nullptr without one; add_x() makes or returns it -------
    Text* text() const { return m_text.get(); }
    Text& add_text();
    Image* image() const { return m_image.get(); }
    Image& add_image();
    Button* button() const { return m_button.get(); }
    Button& add_button();
    Slider* slider() const { return m_slider.get(); }
    Slider& add_slider();
    Toggle* toggle() const { return m_toggle.get(); }
    Toggle& add_toggle();
    Dropdown* dropdown() const { return m_dropdown.get(); }
    Dropdown& add_dropdown();
    TextInput* text_input() const { return m_text_input.get(); }
    TextInput& add_text_input();
    ScrollArea* scroll_area() const { return m_scroll_area.get(); }
    ScrollArea& add_scroll_area();
    Trigger* trigger() const { return m_trigger.get(); }
    Trigger& add_trigger();
    // Clicks the button when it exists, is interactable and the node is active.
    bool click();

    // ---- Components --------------------------------------------------------------------------
    template <typename T, typename... Args>
    T& add_component(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        attach(std::move(component));
        return added;
    }
    // The first component of type T that is not being removed.
    template <typename T>
    T* get_component() const
    {
        for (auto& c : m_components)
            if (!c->m_removed)
                if (auto* t = dynamic_cast<T*>(c.get()))
                    return t;
        return nullptr;
    }
    template <typename T>
    T* get_component_in_children() const;                          // itself first, then depth first
    // Removed at the end of the frame; from now on it gets no callbacks but on_destroy.
    void remove_component(Component& component);
    template <typename T>
    void remove_component()
    {
        if (T* t = get_component<T>())
            remove_component(*t);
    }
    std::size_t component_count() const { return m_components.size(); }
    Component* component(std::size_t index) const
    {
        return index < m_components.size() ? m_components[index].get() : nullptr;
    }

private:
    friend class Engine;
    friend struct NodeCopier;
    Node(Engine& engine, std::string_view name, bool prefab);

    void attach(std::unique_ptr<Component> component);
    Vec2 parent_size() const;
    Vec2 anchor_reference() const;

    Engine* m_engine;
    std::uint64_t m_id;
    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_active = true;
    bool m_prefab = false;
    bool m_destroy_requested = false;
    bool m_raycast_target = false;
    int m_draw_order = 0;

    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;

    Vec2 m_anchored;
    float m_z = 0;
    Vec2 m_size_delta{100, 100};
    Vec2 m_anchor_min{0.5f, 0.5f};
    Vec2 m_anchor_max{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    float m_rotation = 0;
    Vec2 m_scale{1, 1};
    Color m_color;

    std::unique_ptr<Text> m_text;
    std::unique_ptr<Image> m_image;
    std::unique_ptr<Button> m_button;
    std::unique_ptr<Slider> m_slider;
    std::unique_ptr<Toggle> m_toggle;
    std::unique_ptr<Dropdown> m_dropdown;
    std::unique_ptr<TextInput> m_text_input;
    std::unique_ptr<ScrollArea> m_scroll_area;
    std::unique_ptr<Trigger> m_trigger;

    std::vector<std::unique_ptr<Component>> m_components;
};

template <typename T>
T* Node::get_component_in_children() const
{
    if (T* t = get_component<T>())
        return t;
    for (auto& child : m_children)
        if (T* t = child->get_component_in_children<T>())
            return t;
    return nullptr;
}

// Visits `node` and its descendants depth first in child order, skipping inactive and dying
// subtrees: what the engine updates and what the screen shows.
template <typename F>
void for_each_active(Node& node, F&& visit)
{
    if (!node.active_self() || node.destroy_requested())
        return;
    visit(node);
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (Node* child = node.child(i))
            for_each_active(*child, visit);
}

} // namespace durak::platform
