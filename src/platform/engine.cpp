/*
 * Drives a tree of nodes and components frame by frame and owns the roots and prefabs of the
 * current scene. step is the centre: it moves a microsecond clock, then runs starts, fixed steps
 * with triggers, queued pointer input, updates, routines, a pending scene load and finally the
 * removal of destroyed objects. Destruction and pointer input are queued and worked off at set
 * points of the frame. m_in_step holds off nested frames and immediate scene loads, while
 * m_building holds off awake until a copy or scene is complete.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/log.h"
#include "platform/widgets.h"

namespace durak::platform {

namespace {

bool eligible(const Component& c) { return c.is_active_and_enabled(); }

// Parents are visited before their children, and inactive nodes are included, which the destroy
// and deactivate paths rely on. The child count is read again on each turn.
template <typename F>
void for_each_in_tree(Node& node, F&& visit)
{
    visit(node);
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (Node* child = node.child(i))
            for_each_in_tree(*child, visit);
}

// Depth-first, parent before children. An inactive or doomed node hides its whole subtree, so an
// active child below it is not found either.
Node* find_active(Node& node, std::string_view name, bool by_tag)
{
    if (!node.active_self() || node.destroy_requested())
        return nullptr;
    if ((by_tag ? node.tag() : node.name()) == name)
        return &node;
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (Node* found = find_active(*node.child(i), name, by_tag))
            return found;
    return nullptr;
}

// Separating axes of two rectangles given by their corners in order.
bool boxes_overlap(const Vec2 (&a)[4], const Vec2 (&b)[4])
{
    for (const auto* box : {&a, &b}) {
        // Opposite sides of a rectangle are parallel, so two edges of each box give all four axes
        // worth testing. The axis needs no normalising, since both boxes are projected with the
        // same scale.
        for (int edge = 0; edge < 2; ++edge) {
            Vec2 d = (*box)[edge + 1] - (*box)[edge];
            Vec2 axis{-d.y, d.x};
            float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
            for (int i = 0; i < 4; ++i) {
                float pa = a[i].x * axis.x + a[i].y * axis.y;
                float pb = b[i].x * axis.x + b[i].y * axis.y;
                amin = std::min(amin, pa);
                amax = std::max(amax, pa);
                bmin = std::min(bmin, pb);
                bmax = std::max(bmax, pb);
            }
            // The comparison is strict, so boxes that only touch count as overlapping: ranges 0..2
            // and 2..3 are not separated because 2 < 2 is false.
            if (amax < bmin || bmax < amin)
                return false;
        }
    }
    return true;
}

} // namespace

// ---- Camera --------------------------------------------------------------------------------------

Vec2 Camera::screen_to_world(Vec2 screen) const
{
    if (screen_size.x <= 0 || screen_size.y <= 0)
        return center;
    // Screen y grows downwards and world y upwards, hence the flipped sign. On a screen 600 high
    // with half_height 5, y = 150 gives 1 - 0.5 = 0.5, which is 2.5 above the centre.
    return {center.x + (screen.x / screen_size.x * 2 - 1) * half_width(),
            center.y + (1 - screen.y / screen_size.y * 2) * half_height};
}

Vec2 Camera::world_to_screen(Vec2 world) const
{
    float hw = half_width();
    // An empty view would divide by zero below.
    if (hw <= 0 || half_height <= 0)
        return {};
    return {((world.x - center.x) / hw + 1) / 2 * screen_size.x,
            (1 - (world.y - center.y) / half_height) / 2 * screen_size.y};
}

// Same mapping as world_to_screen in matrix form, so the two must change together. With a width of
// 800, hw 8 and center.x 2, sx is 50 and the x offset is 400 - 100 = 300; world x 2 then lands on
// 100 + 300 = 400, the middle. An empty view gives a matrix of zeros.
Affine2 Camera::world_to_screen_matrix() const
{
    float hw = half_width(), hh = half_height;
    if (hw <= 0 || hh <= 0)
        return {0, 0, 0, 0, 0, 0};
    float sx = screen_size.x / (2 * hw);
    float sy = -screen_size.y / (2 * hh);
    return {sx, 0, 0, sy, screen_size.x / 2 - center.x * sx, screen_size.y / 2 - center.y * sy};
}

// ---- Engine --------------------------------------------------------------------------------------

Engine::Engine()
    : m_wall_clock([] { return std::chrono::system_clock::now(); }),
      m_audio(std::make_unique<HeadlessAudio>(*this)),
      m_graphics(std::make_unique<HeadlessGraphics>()),
      m_random(std::make_unique<SeededRandom>(0x5eed))
{
}

// With m_in_step set, an on_destroy that calls load_scene only leaves a pending index, and one
// that calls step is refused, so no scene or frame starts during teardown.
Engine::~Engine()
{
    // Quitting unloads everything: components hear on_destroy, as on a scene change.
    m_in_step = true;
    // The list is read afresh on each turn because on_destroy may add or remove roots while one is
    // being taken down.
    while (!m_roots.empty()) {
        Node& last = *m_roots.back();
        destroy_now(last);
    }
    // Prefabs are dropped directly here, without the on_destroy pass that destroy_now makes.
    m_prefabs.clear();
}

// ---- Clock ---------------------------------------------------------------------------------------

void Engine::set_fixed_rate(int steps_per_second)
{
    if (steps_per_second <= 0) {
        log("fixed rate refused: ", steps_per_second, " steps per second");
        return;
    }
    // 60 steps per second become 16667 microseconds. Rates above two million would round to 0, and
    // the catch-up loop in step would then never end, so 1 is the floor.
    m_fixed_step_us = std::max<std::int64_t>(1, std::llround(1e6 / steps_per_second));
}

// Plays simulated time in slices, the last one shorter if needed: 1.0 s in frames of 0.3 s runs
// 0.3, 0.3, 0.3 and 0.1. It applies neither the time scale nor the widget update of run_frame, and
// it stops early once m_quit is set.
void Engine::advance(double seconds, double frame_seconds)
{
    std::int64_t left = std::llround(seconds * 1e6);
    // A frame of at least one microsecond guarantees that the loop makes progress.
    std::int64_t frame = std::max<std::int64_t>(1, std::llround(frame_seconds * 1e6));
    while (left > 0 && !m_quit) {
        std::int64_t dt = std::min(frame, left);
        step(static_cast<double>(dt) / 1e6);
        left -= dt;
    }
}

void Engine::run_frame(double wall_seconds)
{
    // The clamp comes before the scale, so a long stall is cut to kLongestFrame of wall time, but
    // a scale above 1 can still make the step longer than that.
    step(std::clamp(wall_seconds, 0.0, kLongestFrame) * m_time_scale);
    // Runs after step has cleared m_in_step, so a scene load asked for from here takes effect at
    // once instead of at the end of a frame.
    Widgets::of(*this).update(*this);
}

void Engine::step(double frame_seconds)
{
    if (m_in_step) {
        log("step refused: called from inside a frame");
        return;
    }
    m_in_step = true;
    // Time is summed in whole microseconds so that rounding errors do not build up over a long
    // run. A negative duration counts as zero, so the clock never runs backwards.
    std::int64_t dt = std::max<std::int64_t>(0, std::llround(frame_seconds * 1e6));
    m_time_us += dt;
    m_delta = static_cast<float>(dt) / 1e6f;
    ++m_frame;
    m_routines.set_clock(m_time_us, m_frame);

    run_starts();
    m_fixed_accumulator_us += dt;
    // The remainder carries over to later frames. With a fixed step of 20000, a frame of 50000
    // runs two steps and keeps 10000; a frame of 5000 may run none.
    while (m_fixed_accumulator_us >= m_fixed_step_us) {
        m_fixed_accumulator_us -= m_fixed_step_us;
        ++m_fixed_steps;
        run_fixed_step();
    }

    // Starts are repeated before each phase, so components added by the previous phase have
    // started before they get input or updates.
    run_starts();
    handle_pointer_input();

    run_starts();
    // The list holds raw pointers. They stay valid through the loop because destroy only queues,
    // and the flush comes at the end of the frame.
    collect_components(m_walk);
    for (Component* c : m_walk)
        if (c->m_started && eligible(*c))
            c->update(m_delta);

    m_routines.run_pass();
    // Loading and flushing come last, when no component list is being walked any more. m_in_step
    // is still set, so an on_destroy or scene builder cannot begin another frame.
    run_pending_load();
    flush_destroyed();
    m_in_step = false;
}

// Takes a flat snapshot in root order, so callbacks may create nodes and components without
// disturbing the list being walked.
void Engine::collect_components(std::vector<Component*>& out) const
{
    out.clear();
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        for_each_active(*m_roots[i], [&](Node& node) {
            for (auto& c : node.m_components)
                out.push_back(c.get());
        });
}

void Engine::run_starts()
{
    // Starting may add components; they start in the next round of the same frame.
    std::vector<Component*> walk;
    collect_components(walk);
    for (Component* c : walk) {
        // A component that has not been awoken or is not eligible stays unstarted and is looked at
        // again by the next call, so start can come many frames after awake.
        if (c->m_started || !c->m_awoken || !eligible(*c))
            continue;
        c->m_started = true;
        c->start();
    }
}

// Starts go first, so that components made by an earlier fixed step of the same frame join in.
// Triggers come last and see the positions that fixed_update has just set.
void Engine::run_fixed_step()
{
    run_starts();
    collect_components(m_walk);
    float dt = fixed_delta_time();
    for (Component* c : m_walk)
        if (c->m_started && eligible(*c))
            c->fixed_update(dt);
    update_triggers();
}

// ---- Objects -------------------------------------------------------------------------------------

Node& Engine::create_node(std::string_view name, Node* parent)
{
    if (parent)
        return parent->create_child(name);
    // The reference taken next stays good after the pointer is handed over, since moving a
    // unique_ptr does not move the node.
    auto node = std::unique_ptr<Node>(new Node(*this, name, false));
    Node& made = *node;
    adopt_root(std::move(node));
    return made;
}

// Prefabs live outside m_roots, so the update walk, find, hit tests and triggers do not reach
// them. They last until the next replace_scene unless destroyed earlier.
Node& Engine::create_prefab(std::string_view name)
{
    m_prefabs.push_back(std::unique_ptr<Node>(new Node(*this, name, true)));
    return *m_prefabs.back();
}

// Copies a subtree while recording which new node stands for which original. The map and the list
// of copies are used once the tree is complete, so on_cloned can look up any copied node,
// including ones made after its own.
struct NodeCopier {
    Engine& engine;
    CloneMap map;
    std::vector<Component*> copies;

    void copy_into(const Node& from, Node& to)
    {
        map.nodes[&from] = &to;
        to.set_tag(from.tag());
        to.set_active(from.active_self());
        to.set_anchors(from.anchor_min(), from.anchor_max());
        to.set_pivot(from.pivot());
        to.set_size_delta(from.size_delta());
        to.set_anchored_position(from.anchored_position());
        // Only z comes from the original. x and y are read back from the copy, so they stay as the
        // layout setters above left them.
        to.set_local_position({to.local_position().xy(), from.local_position().z});
        to.set_rotation(from.rotation());
        to.set_scale(from.scale());
        to.set_color(from.color());
        if (from.text())
            to.add_text() = *from.text();
        if (from.image())
            to.add_image() = *from.image();
        to.set_raycast_target(from.raycast_target());
        to.set_draw_order(from.draw_order());
        if (from.button())
            to.add_button() = *from.button();
        if (from.slider())
            to.add_slider() = *from.slider();
        if (from.toggle())
            to.add_toggle() = *from.toggle();
        if (from.dropdown())
            to.add_dropdown() = *from.dropdown();
        if (from.text_input())
            to.add_text_input() = *from.text_input();
        if (from.scroll_area())
            to.add_scroll_area() = *from.scroll_area();
        if (from.trigger())
            to.add_trigger() = *from.trigger();
        for (std::size_t i = 0; i < from.component_count(); ++i) {
            Component* c = from.component(i);
            // A component already waiting for removal would otherwise come back to life in the
            // copy.
            if (c->removal_requested())
                continue;
            std::unique_ptr<Component> copy = c->clone();
            if (!copy) {
                log("copy of \"", from.name(), "\" goes without a component that cannot be copied (",
                    typeid(*c).name(), ")");
                continue;
            }
            // The raw pointer must be noted before the move below gives up ownership.
            copies.push_back(copy.get());
            attach(to, std::move(copy));
        }
        for (std::size_t i = 0; i < from.child_count(); ++i) {
            const Node& child = *from.child(i);
            copy_into(child, to.create_child(child.name()));
        }
    }

    static void attach(Node& to, std::unique_ptr<Component> c) { to.attach(std::move(c)); }
};

// Wakes a component at once when it joins an active node. During a copy or scene build, or on an
// inactive node, it stays asleep until awake_tree reaches it.
void Engine::component_attached(Component& component)
{
    if (m_building == 0 && !component.m_awoken && component.node().active_in_hierarchy()) {
        component.m_awoken = true;
        component.awake();
    }
}

Node& Engine::instantiate(const Node& original, Node* parent)
{
    // A counter rather than a flag, because scene builders run with it raised and may instantiate
    // too. The inner call then leaves it above zero, and new roots are woken by replace_scene when
    // the builder is done.
    ++m_building;
    Node& copy = parent ? parent->create_child(original.name()) : create_node(original.name());
    NodeCopier copier{*this, {}, {}};
    // Components are attached through the node so the engine sees them, but none wakes until the
    // whole copy exists, so on_cloned and awake see a complete object.
    copier.copy_into(original, copy);
    copy.set_name(original.name() + "(Clone)");
    // Runs before any awake, so references are already redirected when awake sees them.
    for (Component* c : copier.copies)
        c->on_cloned(copier.map);
    --m_building;
    if (m_building == 0)
        awake_tree(copy);
    return copy;
}

// The whole subtree is marked at once, which makes find and hit_test skip it for the rest of the
// frame, while the memory stays until flush_destroyed. A child destroyed before its parent leaves
// two queue entries; the later one finds an empty Ref and is passed over.
void Engine::destroy(Node& node)
{
    if (node.m_destroy_requested)
        return;
    for_each_in_tree(node, [](Node& n) { n.m_destroy_requested = true; });
    m_destroy_queue.emplace_back(&node);
}

// Only the first call queues the component, so on_destroy is not asked for twice.
void Engine::destroy(Component& component)
{
    if (component.m_removed)
        return;
    component.m_removed = true;
    m_component_removals.emplace_back(&component);
}

Node* Engine::find(std::string_view name) const
{
    // The first pass covers roots that belong to the scene, the second the persistent ones, so a
    // scene node wins over a kept node of the same name. find_with_tag makes no such distinction.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < m_roots.size(); ++i)
            if (m_root_persistent[i] == (pass == 1))
                if (Node* found = find_active(*m_roots[i], name, false))
                    return found;
    return nullptr;
}

Node* Engine::find_with_tag(std::string_view tag) const
{
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        if (Node* found = find_active(*m_roots[i], tag, true))
            return found;
    return nullptr;
}

// Persistence belongs to whole roots: keeping a child keeps everything under its topmost ancestor.
// A node inside a prefab matches no root, and nothing changes.
void Engine::keep_on_load(Node& node)
{
    Node& top = node.root();
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        if (m_roots[i].get() == &top)
            m_root_persistent[i] = true;
}

bool Engine::is_persistent(const Node& node) const
{
    const Node* top = &node;
    while (top->parent())
        top = top->parent();
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        if (m_roots[i].get() == top)
            return m_root_persistent[i];
    return false;
}

// m_roots and m_root_persistent are parallel lists, so both lose the same index. The caller
// becomes the owner and the persistent flag is lost; adopt_root begins again with false. A node
// that is not a root gives null.
std::unique_ptr<Node> Engine::take_root(Node& node)
{
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        if (m_roots[i].get() == &node) {
            auto taken = std::move(m_roots[i]);
            m_roots.erase(m_roots.begin() + static_cast<std::ptrdiff_t>(i));
            m_root_persistent.erase(m_root_persistent.begin() + static_cast<std::ptrdiff_t>(i));
            return taken;
        }
    }
    return nullptr;
}

void Engine::adopt_root(std::unique_ptr<Node> node)
{
    m_roots.push_back(std::move(node));
    m_root_persistent.push_back(false);
}

void Engine::awake_tree(Node& node)
{
    if (!node.active_in_hierarchy())
        return;
    // Indexed loops, because awake may add components or children and growing the vector would
    // invalidate iterators.
    for (std::size_t i = 0; i < node.m_components.size(); ++i) {
        Component& c = *node.m_components[i];
        if (c.m_awoken || c.m_removed)
            continue;
        // Set before the call, so a nested walk started from inside awake does not wake the same
        // component again.
        c.m_awoken = true;
        c.awake();
    }
    for (std::size_t i = 0; i < node.child_count(); ++i)
        awake_tree(*node.child(i));
}

// During a build the tree may be half made, so waking is left to the end of instantiate or
// replace_scene.
void Engine::node_activated(Node& node)
{
    if (m_building == 0)
        awake_tree(node);
}

void Engine::node_deactivated(Node& node)
{
    // Routines of an object that goes inactive stop, as they would if it went away.
    for_each_in_tree(node, [this](Node& n) {
        for (auto& c : n.m_components)
            m_routines.cancel_owned_by(*c);
    });
}

void Engine::flush_destroyed()
{
    // on_destroy may destroy more; those go in the same flush.
    while (!m_destroy_queue.empty() || !m_component_removals.empty()) {
        // The queue is moved out first, so on_destroy can add entries without touching the list
        // being walked; the outer loop picks them up. Components go before nodes, so one removed
        // on a dying node has already heard on_destroy when destroy_now comes to it.
        auto removals = std::move(m_component_removals);
        m_component_removals.clear();
        for (auto& ref : removals) {
            Component* c = ref.get();
            if (!c)
                continue;
            m_routines.cancel_owned_by(*c);
            if (c->m_awoken)
                c->on_destroy();
            // Looked up only after on_destroy, which may have changed the list.
            auto& list = c->m_node->m_components;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end())
                list.erase(it);
        }
        auto nodes = std::move(m_destroy_queue);
        m_destroy_queue.clear();
        for (auto& ref : nodes)
            if (Node* n = ref.get())
                destroy_now(*n);
    }
}

// Tears a subtree down immediately, with callbacks first and memory last. Flushing, scene changes
// and the destructor end here, while game code goes through the deferred destroy.
void Engine::destroy_now(Node& node)
{
    for_each_in_tree(node, [](Node& n) { n.m_destroy_requested = true; });
    // Children hear on_destroy before their parents.
    std::vector<Node*> order;
    for_each_in_tree(node, [&](Node& n) { order.push_back(&n); });
    // The list has parents before children, so walking it backwards reaches children first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        for (auto& c : (*it)->m_components) {
            m_routines.cancel_owned_by(*c);
            if (c->m_awoken && !c->m_removed) {
                // Set before the callback, so a destroy of this component from within on_destroy
                // is ignored.
                c->m_removed = true;
                c->on_destroy();
            }
        }
    }
    // A node has one owner: its parent, the root list or the prefab list. Erasing it there frees
    // the whole subtree, so node must not be touched afterwards.
    if (Node* parent = node.m_parent) {
        auto& siblings = parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == &node; });
        if (it != siblings.end())
            siblings.erase(it);
        return;
    }
    if (take_root(node))
        return;
    auto it = std::find_if(m_prefabs.begin(), m_prefabs.end(), [&](const auto& n) { return n.get() == &node; });
    if (it != m_prefabs.end())
        m_prefabs.erase(it);
}

// ---- Scenes --------------------------------------------------------------------------------------

void Engine::register_scene(int index, SceneBuilder builder) { m_scenes[index] = std::move(builder); }

// Inside a frame the change waits for run_pending_load, and a later request replaces an earlier
// one; outside a frame it happens before the call returns. Either way a running async load is
// dropped, and its handle never becomes done.
void Engine::load_scene(int index)
{
    if (!m_scenes.count(index)) {
        log("scene load refused: no scene ", index);
        return;
    }
    m_async_load.reset();
    if (m_in_step) {
        m_pending_scene = index;
        return;
    }
    replace_scene(index);
}

std::shared_ptr<const SceneLoad> Engine::load_scene_async(int index)
{
    auto load = std::make_shared<SceneLoad>();
    load->scene = index;
    // The caller still gets a handle, but no load is set up behind it, so a wait on done must
    // allow for an unknown scene.
    if (!m_scenes.count(index)) {
        log("scene load refused: no scene ", index);
        return load;
    }
    // The newest request wins, so a direct load still waiting is forgotten.
    m_pending_scene = -1;
    m_async_load = load;
    m_async_elapsed = 0;
    return load;
}

void Engine::run_pending_load()
{
    if (m_async_load) {
        ++m_async_elapsed;
        auto load = m_async_load;
        // Progress stops at 0.9 until the scene really exists. With m_async_frames at 3 it reads
        // 0.3, 0.6, 0.9, and it becomes 1 only after replace_scene returns.
        load->progress = std::min(0.9f, 0.9f * static_cast<float>(m_async_elapsed) / static_cast<float>(m_async_frames));
        if (m_async_elapsed >= m_async_frames) {
            // Cleared before the scene is built, so an async load begun by the builder or by awake
            // is not wiped out. The local pointer keeps the finished handle alive.
            m_async_load.reset();
            replace_scene(load->scene);
            load->progress = 1;
            load->done = true;
        }
        return;
    }
    if (m_pending_scene >= 0) {
        // Emptied first, so a load requested while the new scene is being built remains pending
        // for a later frame.
        int index = std::exchange(m_pending_scene, -1);
        replace_scene(index);
    }
}

void Engine::replace_scene(int index)
{
    bool was_in_step = m_in_step;
    // Makes any load_scene call from on_destroy, the builder or awake wait instead of replacing
    // the scene recursively.
    m_in_step = true;
    flush_destroyed();
    // Runs backwards because destroy_now erases from the list. The bound is checked again since an
    // on_destroy may have shortened it further.
    for (std::size_t i = m_roots.size(); i-- > 0;)
        if (i < m_roots.size() && !m_root_persistent[i])
            destroy_now(*m_roots[i]);
    while (!m_prefabs.empty())
        destroy_now(*m_prefabs.back());
    flush_destroyed();

    m_scene_index = index;
    // Surviving roots sit below this index and new ones are appended after it, which is how the
    // waking loop below leaves kept roots alone.
    std::size_t first_new = m_roots.size();
    ++m_building;
    m_scenes[index](*this);
    --m_building;
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        if (i >= first_new || !m_root_persistent[i])
            awake_tree(*m_roots[i]);
    m_in_step = was_in_step;
    // When called from step, that frame does the final flush itself.
    if (!m_in_step)
        flush_destroyed();
}

// ---- Triggers ------------------------------------------------------------------------------------

void Engine::update_triggers()
{
    m_boxes.clear();
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        for_each_active(*m_roots[i], [&](Node& node) {
            const Trigger* t = node.trigger();
            if (!t || !t->enabled)
                return;
            Affine2 m = node.world_matrix();
            Vec2 h = t->size * 0.5f;
            // The id identifies the box in overlap pairs, while the Ref notices if the node is
            // gone by the time callbacks are made.
            TriggerBox box{Ref<Node>(&node), node.id(), {}};
            // Corners must follow the outline, because boxes_overlap takes neighbouring entries as
            // edges.
            box.corners[0] = m.apply({t->offset.x - h.x, t->offset.y - h.y});
            box.corners[1] = m.apply({t->offset.x + h.x, t->offset.y - h.y});
            box.corners[2] = m.apply({t->offset.x + h.x, t->offset.y + h.y});
            box.corners[3] = m.apply({t->offset.x - h.x, t->offset.y + h.y});
            m_boxes.push_back(box);
        });

    std::vector<std::pair<std::uint64_t, std::uint64_t>> now;
    // Each pair is tested once and stored with the smaller id first, so the same two nodes give
    // the same key in every step, whatever their order in the tree.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        for (std::size_t j = i + 1; j < m_boxes.size(); ++j)
            if (boxes_overlap(m_boxes[i].corners, m_boxes[j].corners))
                now.emplace_back(std::min(m_boxes[i].id, m_boxes[j].id), std::max(m_boxes[i].id, m_boxes[j].id));
    // set_difference needs both lists sorted; m_overlaps is the sorted list of the previous step.
    std::sort(now.begin(), now.end());

    std::vector<std::pair<std::uint64_t, std::uint64_t>> entered, exited;
    // If the old pairs are (1,2), (1,3) and the new ones (1,3), (2,4), then (2,4) has entered,
    // (1,2) has exited, and (1,3) is reported to nobody.
    std::set_difference(now.begin(), now.end(), m_overlaps.begin(), m_overlaps.end(), std::back_inserter(entered));
    std::set_difference(m_overlaps.begin(), m_overlaps.end(), now.begin(), now.end(), std::back_inserter(exited));
    for (auto& box : m_boxes)
        m_overlap_nodes[box.id] = box.node;

    auto report = [this](std::uint64_t a_id, std::uint64_t b_id, bool enter) {
        Node* a = m_overlap_nodes[a_id].get();
        Node* b = m_overlap_nodes[b_id].get();
        // When either node no longer exists, neither side gets a callback.
        if (!a || !b)
            return;
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            for (std::size_t i = 0; i < self->m_components.size(); ++i) {
                Component& c = *self->m_components[i];
                if (!c.m_started || !eligible(c))
                    continue;
                if (enter)
                    c.on_trigger_enter(*other);
                else
                    c.on_trigger_exit(*other);
            }
        }
    };
    // Exits are reported before entries, so a component moving from one trigger to another hears
    // them in that order.
    m_overlaps = std::move(now);
    for (auto& [a, b] : exited)
        report(a, b, false);
    for (auto& [a, b] : entered)
        report(a, b, true);

    // Forget nodes that are in no overlap any more.
    std::erase_if(m_overlap_nodes, [this](const auto& entry) {
        return std::none_of(m_overlaps.begin(), m_overlaps.end(), [&](const auto& pair) {
            return pair.first == entry.first || pair.second == entry.first;
        });
    });
}

// ---- Pointer -------------------------------------------------------------------------------------

void Engine::pointer_down(int pointer_id, Vec2 screen) { m_pointer_queue.push_back({PointerAction::Down, pointer_id, screen}); }
void Engine::pointer_move(int pointer_id, Vec2 screen) { m_pointer_queue.push_back({PointerAction::Move, pointer_id, screen}); }
void Engine::pointer_up(int pointer_id, Vec2 screen) { m_pointer_queue.push_back({PointerAction::Up, pointer_id, screen}); }
void Engine::pointer_cancel(int pointer_id)
{
    // A cancel brings no position of its own, so it takes the last one processed; moves still in
    // the queue are not counted.
    m_pointer_queue.push_back({PointerAction::Cancel, pointer_id, pointer_position(pointer_id)});
}

Vec2 Engine::pointer_position(int pointer_id) const
{
    auto it = m_pointers.find(pointer_id);
    return it == m_pointers.end() ? Vec2{} : it->second.screen;
}

bool Engine::pointer_pressed(int pointer_id) const
{
    auto it = m_pointers.find(pointer_id);
    return it != m_pointers.end() && it->second.pressed;
}

std::vector<Node*> Engine::roots_in_draw_order() const
{
    std::vector<Node*> roots;
    roots.reserve(m_roots.size());
    for (auto& root : m_roots)
        roots.push_back(root.get());
    // The sort is stable, so roots with equal draw order keep their list order and the later one
    // ends up on top in hit_test.
    std::stable_sort(roots.begin(), roots.end(), [](Node* a, Node* b) { return a->draw_order() < b->draw_order(); });
    return roots;
}

namespace {

// Walks in drawing order and lets later hits overwrite earlier ones, so a child beats its parent
// and a later sibling beats an earlier one. Nodes that are not raycast targets are passed through,
// but their children are still tested.
void hit_walk(Node& node, Vec2 point, Node*& top)
{
    if (!node.active_self() || node.destroy_requested())
        return;
    bool inside = node.contains_world_point(point);
    if (node.raycast_target() && inside)
        top = &node;
    // A scroll area shows its content only inside its own rectangle.
    if (node.scroll_area() && !inside)
        return;
    for (std::size_t i = 0; i < node.child_count(); ++i)
        hit_walk(*node.child(i), point, top);
}

} // namespace

Node* Engine::hit_test(Vec2 world_point) const
{
    Node* top = nullptr;
    for (Node* root : roots_in_draw_order())
        hit_walk(*root, world_point, top);
    return top;
}

void Engine::dispatch_pointer(Node* node, void (Component::*callback)(const PointerEvent&), const PointerEvent& event)
{
    if (!node || node->destroy_requested() || !node->active_in_hierarchy())
        return;
    // The Ref ends the loop if a callback causes the node to be deleted; the size is read again
    // because callbacks may add components.
    Ref<Node> keep(node);
    for (std::size_t i = 0; keep && i < node->m_components.size(); ++i) {
        Component& c = *node->m_components[i];
        if (c.m_started && eligible(c))
            (c.*callback)(event);
    }
}

// Replays the queued input in order, then refreshes hover. All callbacks go through
// dispatch_pointer, so inactive or doomed nodes hear nothing.
void Engine::handle_pointer_input()
{
    auto update_hover = [this](PointerState& state, Node* hit, const PointerEvent& event) {
        Node* old = state.hovered.get();
        if (old == hit)
            return;
        // Stored before the callbacks, so the state already names the new node when exit and then
        // enter are sent.
        state.hovered = Ref<Node>(hit);
        dispatch_pointer(old, &Component::on_pointer_exit, event);
        dispatch_pointer(hit, &Component::on_pointer_enter, event);
    };
    auto make_event = [this](int id, PointerState& state, Vec2 screen) {
        // Both points go through the current camera, so a pointer at rest has a zero world delta
        // even if the camera moved.
        Vec2 before = m_camera.screen_to_world(state.screen);
        state.screen = screen;
        Vec2 world = m_camera.screen_to_world(screen);
        return PointerEvent{id, screen, world, world - before};
    };

    // Input queued by a callback goes into the emptied member queue and is handled in the next
    // frame.
    auto queue = std::move(m_pointer_queue);
    m_pointer_queue.clear();
    for (const PointerInput& input : queue) {
        PointerState& state = m_pointers[input.pointer_id];
        PointerEvent event = make_event(input.pointer_id, state, input.screen);
        Node* hit = hit_test(event.world_position);
        switch (input.action) {
        case PointerAction::Down:
            update_hover(state, hit, event);
            state.pressed = true;
            state.pressed_on = Ref<Node>(hit);
            dispatch_pointer(hit, &Component::on_pointer_down, event);
            break;
        case PointerAction::Move:
            update_hover(state, hit, event);
            // Drags go to the node that was pressed, even after the pointer has left it.
            if (state.pressed)
                dispatch_pointer(state.pressed_on.get(), &Component::on_pointer_drag, event);
            break;
        case PointerAction::Cancel:
            // A cancel ends the press without on_pointer_up or on_tap.
            state.pressed = false;
            state.pressed_on.reset();
            if (input.pointer_id >= 0)
                update_hover(state, nullptr, event);
            break;
        case PointerAction::Up: {
            state.pressed = false;
            Node* pressed = state.pressed_on.get();
            state.pressed_on.reset();
            dispatch_pointer(pressed, &Component::on_pointer_up, event);
            // A tap needs the release to hit the very node that was pressed; sliding off gives
            // on_pointer_up alone.
            if (pressed && hit == pressed) {
                dispatch_pointer(pressed, &Component::on_tap, event);
                // A tap works the nearest control at or above the node it landed on.
                for (Node* n = pressed; n; n = n->parent()) {
                    if (n->button()) {
                        n->click();
                        break;
                    }
                    if (n->toggle()) {
                        n->toggle()->set_is_on(!n->toggle()->is_on());
                        break;
                    }
                    // A dropdown or text input ends the climb, so a button further up is not
                    // clicked by a tap meant for them.
                    if (n->dropdown() || n->text_input())
                        break;
                }
            }
            // A finger that lifts is over nothing any more; the mouse stays where it is.
            if (input.pointer_id >= 0)
                update_hover(state, nullptr, event);
            break;
        }
        }
    }

    // Things move under a pointer that stands still, so what it is over is asked again each frame.
    for (auto& [id, state] : m_pointers) {
        // Pointers with ids from 0 up are fingers and hover only while pressed; negative ids keep
        // hovering without a press.
        if (id >= 0 && !state.pressed)
            continue;
        PointerEvent event = make_event(id, state, state.screen);
        update_hover(state, hit_test(event.world_position), event);
        dispatch_pointer(state.hovered.get(), &Component::on_pointer_over, event);
    }
}

} // namespace durak::platform
