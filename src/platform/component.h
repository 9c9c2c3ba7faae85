#pragma once
// Behaviour attached to a node. The game's controllers are components; the engine calls them in
// the order written down in docs/engine.md.

#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace durak::platform {

class Engine;
class Node;

struct PointerEvent {
    int pointer_id = 0;      // -1 is the mouse; touches count from 0
    Vec2 screen_position;    // pixels, origin at the top left
    Vec2 world_position;     // through the engine's camera
    Vec2 world_delta;        // movement since the previous event of this pointer
};

// Maps the objects of a template to their copies while a copy is made, so that a component can
// point its references at the copy's own objects (on_cloned).
struct CloneMap {
    std::unordered_map<const Node*, Node*> nodes;
    Node* copy_of(const Node* original) const
    {
        auto it = nodes.find(original);
        return it == nodes.end() ? nullptr : it->second;
    }
};

class Component : public Tracked {
public:
    Component() = default;
    // A copy belongs to no node until the engine attaches it.
    Component(const Component& other) : Tracked(other), m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    Node& node() const { return *m_node; }
    Engine& engine() const;

    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled) { m_enabled = enabled; }
    // Enabled, on an object that is active in the hierarchy, and not being removed.
    bool is_active_and_enabled() const;
    // Removal (or destruction of the node) has been asked for; it happens at the end of the frame.
    bool removal_requested() const { return m_removed; }

    // ---- Lifecycle ---------------------------------------------------------------------------
    virtual void awake() {}                      // once, when first on an active object
    virtual void start() {}                      // once, before its first update or fixed step
    virtual void update(float /*dt*/) {}          // every frame
    virtual void fixed_update(float /*dt*/) {}    // every fixed step
    virtual void on_destroy() {}                 // once, before it goes

    // ---- Trigger rectangles (reported after each fixed step) ----------------------------------
    virtual void on_trigger_enter(Node& /*other*/) {}
    virtual void on_trigger_exit(Node& /*other*/) {}

    // ---- Pointer (the node under the pointer, or the node it was pressed on) --------------------
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    virtual void on_pointer_enter(const PointerEvent&) {}
    virtual void on_pointer_exit(const PointerEvent&) {}
    virtual void on_pointer_over(const PointerEvent&) {}  // every frame the pointer is over it
    virtual void on_pointer_drag(const PointerEvent&) {}  // pressed here, and the pointer moved
    virtual void on_tap(const PointerEvent&) {}           // pressed and released over it

    // ---- Routines ------------------------------------------------------------------------------
    // Refused (and logged) when the component is not active and enabled.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

    // ---- Copies of templates -----------------------------------------------------------------
    // nullptr when the component cannot be copied; the copy then goes without it (logged).
    virtual std::unique_ptr<Component> clone() const = 0;
    virtual void on_cloned(const CloneMap&) {}

private:
    friend class Node;
    friend class Engine;
    Node* m_node = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_removed = false;
};

// Base of concrete components: copies of templates copy the component with its copy constructor.
// A component that holds what cannot be copied declares its copy constructor deleted.
template <typename Derived>
class ComponentOf : public Component {
public:
    std::unique_ptr<Component> clone() const override
    {
        if constexpr (std::is_copy_constructible_v<Derived>)
            return std::make_unique<Derived>(static_cast<const Derived&>(*this));
        else
            return nullptr;
    }
};

} // namespace durak::platform
