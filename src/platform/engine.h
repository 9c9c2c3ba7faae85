#pragma once
// The engine: one clock, the world of nodes, scenes, routines, trigger rectangles, pointer input
// and the devices. Everything runs on the thread that calls step(). The order of a frame, the
// lifecycle of components and the time rules are written down in docs/engine.md; step() is where
// they are kept.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/devices.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/node.h"
#include "platform/routine.h"

namespace durak::platform {

// An orthographic camera looking at the world's xy plane; screen pixels have y downward.
struct Camera {
    Vec2 center{0, 0};
    float half_height = 5;
    Vec2 screen_size{1280, 720};

    float half_width() const { return screen_size.y > 0 ? half_height * screen_size.x / screen_size.y : 0; }
    Vec2 screen_to_world(Vec2 screen) const;
    Vec2 world_to_screen(Vec2 world) const;
    // The same mapping as a transform (all zero while the camera sees nothing), so that a node's
    // world matrix composes with it.
    Affine2 world_to_screen_matrix() const;
};

// Progress of a background scene load: 0 to 0.9 while loading, 1 once the scene is in place.
struct SceneLoad {
    int scene = 0;
    float progress = 0;
    bool done = false;
};

using SceneBuilder = std::function<void(Engine&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Clock -----------------------------------------------------------------------------------
    // The frame loop's one entry: a window or a headless runner gives the wall-clock seconds since
    // its last frame (and its input, beforehand). They count time_scale() times, at most
    // kLongestFrame of them (a stall, a dragged window, a debugger), for one step(); then the
    // widgets keep in step with what the logic set (Widgets::update).
    void run_frame(double wall_seconds);
    void set_time_scale(double scale) { m_time_scale = scale > 0 ? scale : 1.0; } // default 1
    double time_scale() const { return m_time_scale; }
    static constexpr double kLongestFrame = 0.1;
    void step(double frame_seconds);                                 // one frame
    void advance(double seconds, double frame_seconds = 1.0 / 60);   // frames until exactly `seconds` passed
    double time() const { return static_cast<double>(m_time_us) / 1e6; }
    std::int64_t time_us() const { return m_time_us; }
    float delta_time() const { return m_delta; }
    std::uint64_t frame_count() const { return m_frame; }
    void set_fixed_rate(int steps_per_second);                       // default 50
    float fixed_delta_time() const { return static_cast<float>(m_fixed_step_us) / 1e6f; }
    std::uint64_t fixed_step_count() const { return m_fixed_steps; }
    // Local date and time go through here too, so tests can set them.
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    void set_wall_clock(WallClock clock) { m_wall_clock = std::move(clock); }
    std::chrono::system_clock::time_point wall_now() const { return m_wall_clock(); }

    // ---- Objects ---------------------------------------------------------------------------------
    Node& create_node(std::string_view name, Node* parent = nullptr);
    // A template outside the world: never drawn, updated or found; its components never run.
    // It lives as long as the scene.
    Node& create_prefab(std::string_view name);
    // A deep copy with its parts and components, named name + "(Clone)", local transform kept.
    Node& instantiate(const Node& original, Node* parent = nullptr);
    // At the end of the frame (between frames: at the end of the next one); until then the object
    // stays where it is but gets no callbacks.
    void destroy(Node& node);
    void destroy(Component& component);
    // The first object with that name that is active in the hierarchy, depth first, scene roots
    // before the persistent ones; nullptr when none.
    Node* find(std::string_view name) const;
    // The component of type T on the object find(name) gives; nullptr when either is missing.
    template <typename T>
    T* find_component(std::string_view name) const
    {
        Node* node = find(name);
        return node ? node->get_component<T>() : nullptr;
    }
    Node* find_with_tag(std::string_view tag) const;
    std::size_t root_count() const { return m_roots.size(); }
    // The roots as they are drawn: by draw order, then by age.
    std::vector<Node*> roots_in_draw_order() const;
    Node* root(std::size_t index) const { return index < m_roots.size() ? m_roots[index].get() : nullptr; }
    // The node's root survives scene loads from now on.
    void keep_on_load(Node& node);
    bool is_persistent(const Node& node) const;

    // ---- Scenes ----------------------------------------------------------------------------------
    void register_scene(int index, SceneBuilder builder);
    // Replaces the scene at the end of this frame (at once when called between frames).
    void load_scene(int index);
    // Loads over several frames; the scene is replaced when progress reaches 0.9.
    std::shared_ptr<const SceneLoad> load_scene_async(int index);
    int scene_index() const { return m_scene_index; }
    void set_async_load_frames(int frames) { m_async_frames = frames < 1 ? 1 : frames; }

    // ---- Pointer input (queued, handled at the start of the next frame) ----------------------------
    void pointer_down(int pointer_id, Vec2 screen_position);
    void pointer_move(int pointer_id, Vec2 screen_position);
    void pointer_up(int pointer_id, Vec2 screen_position);
    // Ends a press without an up or a tap (a scroll drag took it over): the pressed node hears
    // nothing more from this pointer; a finger is then over nothing.
    void pointer_cancel(int pointer_id);
    // Screen position of a pointer, and whether it is pressed.
    Vec2 pointer_position(int pointer_id = -1) const;
    bool pointer_pressed(int pointer_id = -1) const;
    Camera& camera() { return m_camera; }
    const Camera& camera() const { return m_camera; }
    // The topmost raycast target under a world point, in drawing order; nullptr when none. What a
    // scroll area clips away cannot be hit.
    Node* hit_test(Vec2 world_point) const;

    // ---- Devices and process-wide state --------------------------------------------------------------
    AudioDevice& audio() { return *m_audio; }
    void set_audio(std::unique_ptr<AudioDevice> audio) { m_audio = std::move(audio); }
    GraphicsSettings& graphics() { return *m_graphics; }
    void set_graphics(std::unique_ptr<GraphicsSettings> graphics) { m_graphics = std::move(graphics); }
    Random& random() { return *m_random; }
    void set_random(std::unique_ptr<Random> random) { m_random = std::move(random); }

    // One object of type T for the life of the engine (a run of the client): made on first use.
    template <typename T>
    T& global()
    {
        auto& slot = m_globals[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    // Installs a service under the type named, which must be given: set_service<KeyValueStore>(store)
    // (a deduced type would file a derived object where a lookup of its interface never finds it).
    // find_service<T>() is nullptr until one is installed.
    template <typename T>
    void set_service(std::type_identity_t<std::shared_ptr<T>> service)
    {
        m_globals[std::type_index(typeid(T))] = std::move(service);
    }
    template <typename T>
    T* find_service() const
    {
        auto it = m_globals.find(std::type_index(typeid(T)));
        return it == m_globals.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // ---- Ending --------------------------------------------------------------------------------------
    void quit() { m_quit = true; }
    bool quit_requested() const { return m_quit; }

    RoutineScheduler& routines() { return m_routines; }

private:
    friend class Node;

    struct PointerState {
        Vec2 screen;
        bool pressed = false;
        Ref<Node> hovered;
        Ref<Node> pressed_on;
    };
    enum class PointerAction : std::uint8_t { Down, Move, Up, Cancel };
    struct PointerInput {
        PointerAction action;
        int pointer_id;
        Vec2 screen;
    };

    std::uint64_t next_node_id() { return m_next_node_id++; }
    void component_attached(Component& component);
    void node_activated(Node& node);
    void node_deactivated(Node& node);
    std::unique_ptr<Node> take_root(Node& node);
    void adopt_root(std::unique_ptr<Node> node);

    void run_starts();
    void collect_components(std::vector<Component*>& out) const;
    void run_fixed_step();
    void update_triggers();
    void handle_pointer_input();
    void dispatch_pointer(Node* node, void (Component::*callback)(const PointerEvent&), const PointerEvent& event);
    void run_pending_load();
    void replace_scene(int index);
    void flush_destroyed();
    void destroy_now(Node& node);
    void awake_tree(Node& node);

    std::vector<std::unique_ptr<Node>> m_roots;
    std::vector<bool> m_root_persistent;
    std::vector<std::unique_ptr<Node>> m_prefabs;
    std::uint64_t m_next_node_id = 1;

    std::int64_t m_time_us = 0;
    double m_time_scale = 1.0;
    float m_delta = 0;
    std::uint64_t m_frame = 0;
    std::int64_t m_fixed_step_us = 20000;
    std::int64_t m_fixed_accumulator_us = 0;
    std::uint64_t m_fixed_steps = 0;
    bool m_in_step = false;
    int m_building = 0;
    WallClock m_wall_clock;

    RoutineScheduler m_routines;
    std::vector<Component*> m_walk;
    std::vector<Ref<Node>> m_destroy_queue;
    std::vector<Ref<Component>> m_component_removals;

    std::unordered_map<int, SceneBuilder> m_scenes;
    int m_scene_index = -1;
    int m_pending_scene = -1;
    std::shared_ptr<SceneLoad> m_async_load;
    int m_async_frames = 4;
    int m_async_elapsed = 0;

    struct TriggerBox {
        Ref<Node> node;
        std::uint64_t id;
        Vec2 corners[4];
    };
    std::vector<TriggerBox> m_boxes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_overlaps;
    std::unordered_map<std::uint64_t, Ref<Node>> m_overlap_nodes;

    Camera m_camera;
    std::vector<PointerInput> m_pointer_queue;
    std::unordered_map<int, PointerState> m_pointers;

    std::unique_ptr<AudioDevice> m_audio;
    std::unique_ptr<GraphicsSettings> m_graphics;
    std::unique_ptr<Random> m_random;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_globals;
    bool m_quit = false;
};

} // namespace durak::platform
