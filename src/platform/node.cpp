/*
 * Implements the scene tree: ownership and order of nodes, activity, the rectangle transform, and
 * the parts and components a node carries. Positions are stored as offsets from an anchor point in
 * the parent's rectangle, and local and world values are worked out from them on request by
 * walking up the parents, so nothing cached can go stale. Changes of activity, root ownership and
 * component removal are passed to the engine, and routines run through it too.
 */
#include "platform/node.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace durak::platform {

Node::Node(Engine& engine, std::string_view name, bool prefab)
    : m_engine(&engine), m_id(engine.next_node_id()), m_name(name), m_prefab(prefab)
{
}

Node::~Node() = default;

// A template is never active, whatever its own flag says.
bool Node::active_in_hierarchy() const
{
    if (m_prefab)
        return false;
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_active)
            return false;
    return true;
}

void Node::set_active(bool active)
{
    if (active == m_active)
        return;
    // The effective state is taken before and after the flag changes, so the engine hears only of
    // real changes. Under an inactive parent the flag flips without a notice.
    bool was = active_in_hierarchy();
    m_active = active;
    bool now = active_in_hierarchy();
    if (!was && now)
        m_engine->node_activated(*this);
    else if (was && !now)
        m_engine->node_deactivated(*this);
}

Node* Node::child(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

Node& Node::create_child(std::string_view name)
{
    // The constructor is private, so make_unique cannot be used. The child takes over the template
    // flag, which keeps a tree wholly template or wholly world.
    auto node = std::unique_ptr<Node>(new Node(*m_engine, name, m_prefab));
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return *m_children.back();
}

void Node::set_parent(Node* parent, KeepWorld keep)
{
    if (parent == m_parent)
        return;
    // The test counts a node as its own descendant, so making a node its own parent is refused
    // here as well.
    if (parent && parent->is_descendant_of(*this)) {
        log("set_parent refused: \"", parent->name(), "\" is inside \"", m_name, "\"");
        return;
    }
    if (parent && parent->m_prefab != m_prefab) {
        log("set_parent refused: \"", m_name, "\" and \"", parent->name(), "\" are not both templates or both in the world");
        return;
    }

    // Taken while the old parent is still linked, because these values are computed through it.
    Affine2 world = world_matrix();
    float world_z_before = world_z();
    bool was_active = active_in_hierarchy();

    // Ownership passes through this local pointer: out of the old parent or the engine's roots,
    // then into the new owner. Between the two steps nothing else keeps the node alive.
    std::unique_ptr<Node> self;
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = m_engine->take_root(*this);
    }
    if (!self) {
        log("set_parent refused: \"", m_name, "\" is a template root");
        return;
    }

    m_parent = parent;
    if (parent)
        parent->m_children.push_back(std::move(self));
    else
        m_engine->adopt_root(std::move(self));

    // World is parent times local, so local is the parent's inverse times world. Under a parent at
    // (100, 0) with scale 2, a node at world (300, 0) with scale 1 gets local position (100, 0)
    // and scale 0.5. Without KeepWorld the stored offset, rotation and scale stay and are read
    // against the new parent. Anchors and size delta are untouched either way.
    if (keep == KeepWorld::Yes) {
        Affine2 local = parent ? parent->world_matrix().inverse() * world : world;
        m_rotation = local.rotation_degrees();
        m_scale = local.scale();
        // Needs m_parent already set, since the position is turned into an offset from the new
        // parent's anchor point.
        set_local_position({local.tx, local.ty, world_z_before - (parent ? parent->world_z() : 0.0f)});
    }

    bool now_active = active_in_hierarchy();
    if (!was_active && now_active)
        m_engine->node_activated(*this);
    else if (was_active && !now_active)
        m_engine->node_deactivated(*this);
}

std::size_t Node::sibling_index() const
{
    if (!m_parent) {
        for (std::size_t i = 0; i < m_engine->root_count(); ++i)
            if (m_engine->root(i) == this)
                return i;
        // Reached when the engine does not list this node among its roots.
        return 0;
    }
    auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return i;
    return 0;
}

// The index is the place after the move: in A, B, C, D, moving A to 2 gives B, C, A, D. Too large
// an index means last place. Roots are left where they are.
void Node::set_sibling_index(std::size_t index)
{
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    std::size_t from = sibling_index();
    index = std::min(index, siblings.size() - 1);
    if (from == index)
        return;
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Node::set_as_last_sibling()
{
    if (m_parent)
        set_sibling_index(m_parent->m_children.size() - 1);
}

Node* Node::find_child(std::string_view name) const
{
    for (auto& c : m_children)
        if (c->m_name == name)
            return c.get();
    return nullptr;
}

// A child's whole subtree is searched before the next child, so a deep match under the first child
// wins over a direct child further on.
Node* Node::find_descendant(std::string_view name) const
{
    for (auto& c : m_children) {
        if (c->m_name == name)
            return c.get();
        if (Node* found = c->find_descendant(name))
            return found;
    }
    return nullptr;
}

bool Node::is_descendant_of(const Node& other) const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (n == &other)
            return true;
    return false;
}

Node& Node::root()
{
    Node* n = this;
    while (n->m_parent)
        n = n->m_parent;
    return *n;
}

// ---- Transform ---------------------------------------------------------------------------------

Vec2 Node::parent_size() const { return m_parent ? m_parent->size() : Vec2{}; }

// The anchor point in the parent's space, measured from the parent's pivot. For a 200 by 100
// parent with a centred pivot, pmin is (-100, -50), and anchors at (1, 1) give (100, 50). When the
// anchors differ, this node's own pivot picks the point between them. A root uses the origin.
Vec2 Node::anchor_reference() const
{
    if (!m_parent)
        return {};
    Vec2 psize = m_parent->size();
    Vec2 pmin = Vec2{0, 0} - m_parent->m_pivot * psize;
    Vec2 anchor{m_anchor_min.x + (m_anchor_max.x - m_anchor_min.x) * m_pivot.x,
                m_anchor_min.y + (m_anchor_max.y - m_anchor_min.y) * m_pivot.y};
    return pmin + anchor * psize;
}

Vec3 Node::local_position() const { return Vec3(anchor_reference() + m_anchored, m_z); }

// Only the offset from the anchor is stored, so the node follows its anchor point when the parent
// is resized later.
void Node::set_local_position(Vec3 position)
{
    m_anchored = position.xy() - anchor_reference();
    m_z = position.z;
}

// With a parent 200 wide, anchors from 0 to 1 and a delta of -20, the width is 180.
Vec2 Node::size() const { return parent_size() * (m_anchor_max - m_anchor_min) + m_size_delta; }

// Solves size() for the delta, so a stretched node takes this size now and still stretches with
// its parent afterwards.
void Node::set_size(Vec2 size) { m_size_delta = size - parent_size() * (m_anchor_max - m_anchor_min); }

// Offset and size delta are kept, so the rectangle can move and change size in the parent.
void Node::set_anchors(Vec2 min, Vec2 max)
{
    m_anchor_min = min;
    m_anchor_max = max;
}

Affine2 Node::local_matrix() const
{
    return Affine2::translate_rotate_scale(local_position().xy(), m_rotation, m_scale);
}

Affine2 Node::world_matrix() const
{
    Affine2 local = local_matrix();
    // The parent stands on the left: a point goes through this node's matrix first, then up the
    // chain.
    return m_parent ? m_parent->world_matrix() * local : local;
}

// A plain sum: the parents' scale and rotation do not affect z.
float Node::world_z() const { return m_z + (m_parent ? m_parent->world_z() : 0.0f); }

Vec3 Node::world_position() const
{
    Affine2 m = world_matrix();
    return {m.tx, m.ty, world_z()};
}

void Node::set_world_position(Vec3 position)
{
    Vec2 local = m_parent ? m_parent->world_matrix().inverse().apply(position.xy()) : position.xy();
    set_local_position({local, position.z - (m_parent ? m_parent->world_z() : 0.0f)});
}

float Node::world_rotation() const { return world_matrix().rotation_degrees(); }

Vec2 Node::world_to_local(Vec2 world_point) const { return world_matrix().inverse().apply(world_point); }

Vec2 Node::local_to_world(Vec2 local_point) const { return world_matrix().apply(local_point); }

// With size (100, 100) and a centred pivot the corners are (-50, -50) and (50, 50).
Vec2 Node::rect_min() const { return Vec2{0, 0} - m_pivot * size(); }

Vec2 Node::rect_max() const { return (Vec2{1, 1} - m_pivot) * size(); }

bool Node::contains_world_point(Vec2 world_point) const
{
    // inverse() answers the identity for a collapsed transform, so without this check a node
    // scaled to zero would be hit near the world origin.
    if (std::fabs(world_matrix().determinant()) < 1e-20f)
        return false;
    Vec2 p = world_to_local(world_point);
    Vec2 lo = rect_min(), hi = rect_max();
    // A negative size swaps the corners, hence the min and max. The edges count as inside.
    return p.x >= std::min(lo.x, hi.x) && p.x <= std::max(lo.x, hi.x) && p.y >= std::min(lo.y, hi.y) &&
           p.y <= std::max(lo.y, hi.y);
}

// ---- Parts ---------------------------------------------------------------------------------------

template <typename T>
static T& ensure(std::unique_ptr<T>& part)
{
    // Made on the first request and then kept, so asking again returns the same part with its
    // settings.
    if (!part)
        part = std::make_unique<T>();
    return *part;
}

Text& Node::add_text() { return ensure(m_text); }
Image& Node::add_image()
{
    // Only the first call turns pointer hits on; a later call does not undo
    // set_raycast_target(false).
    if (!m_image)
        m_raycast_target = true;
    return ensure(m_image);
}
Button& Node::add_button() { return ensure(m_button); }
Slider& Node::add_slider() { return ensure(m_slider); }
Toggle& Node::add_toggle() { return ensure(m_toggle); }
Dropdown& Node::add_dropdown() { return ensure(m_dropdown); }
TextInput& Node::add_text_input() { return ensure(m_text_input); }
ScrollArea& Node::add_scroll_area() { return ensure(m_scroll_area); }
Trigger& Node::add_trigger() { return ensure(m_trigger); }

bool Node::click()
{
    // Returning false means that no handler ran.
    if (!m_button || !m_button->interactable || !active_in_hierarchy() || m_destroy_requested)
        return false;
    m_button->on_click.emit();
    return true;
}

// ---- Components ----------------------------------------------------------------------------------

void Node::attach(std::unique_ptr<Component> component)
{
    // The link to the node and the ownership are both in place before the engine is told, so it
    // can reach the node from the component.
    component->m_node = this;
    m_components.push_back(std::move(component));
    m_engine->component_attached(*m_components.back());
}

void Node::remove_component(Component& component)
{
    if (component.m_node != this) {
        log("remove_component refused: the component is not on \"", m_name, "\"");
        return;
    }
    m_engine->destroy(component);
}

// ---- Component members that need the node -------------------------------------------------------

Engine& Component::engine() const { return m_node->engine(); }

bool Component::is_active_and_enabled() const
{
    // m_node is tested first because it is set only by attach(); a component not yet on a node
    // counts as inactive.
    return m_node && m_enabled && !m_removed && !m_node->destroy_requested() && m_node->active_in_hierarchy();
}

RoutineId Component::start_routine(Routine routine)
{
    // This check also ensures that m_node is set, which engine() relies on below. A refused
    // routine is dropped and the caller gets kNoRoutine.
    if (!is_active_and_enabled()) {
        log("routine not started: its component on \"", m_node ? m_node->name() : std::string("?"),
            "\" is not active");
        return kNoRoutine;
    }
    return engine().routines().start(*this, std::move(routine));
}

void Component::stop_routine(RoutineId id)
{
    // Without a node there is no engine to ask, so the call does nothing.
    if (m_node)
        engine().routines().cancel(id);
}

void Component::stop_all_routines()
{
    // Cancels by owner: the same component that start_routine() passes in.
    if (m_node)
        engine().routines().cancel_owned_by(*this);
}

} // namespace durak::platform
