#pragma once
// The touch-gesture layer: objects that a finger selects and deselects, a drag that moves a
// selected object with its finger, and touch records. It is fed by the engine's pointer events:
// a press on an object selects it (the engine sends the press to the topmost object under the
// finger), moves of that finger drag it, and the lift deselects it wherever the finger is then.
//
//   Node& card = ...;                       // an image, so the pointer can land on it
//   auto& selectable = card.add_component<Selectable>();
//   card.add_component<DragTranslate>();
//   selectable.on_select.add([](const Finger& f) { ... });
//
// Both components are copied with a template (its handlers too, as the scene wired them).

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace durak::platform {

// The finger (or the mouse, id -1) that acts on an object, where it was at that moment.
struct Finger {
    int id = 0;
    Vec2 screen_position;
    Vec2 world_position;
};

// ---- Selection ---------------------------------------------------------------------------------

class Selectable final : public ComponentOf<Selectable> {
public:
    Signal<const Finger&> on_select;    // a finger pressed the object
    Signal<> on_deselect;               // that finger lifted

    bool is_selected() const { return m_selected; }
    int finger_id() const { return m_finger; }     // meaningful only while selected

    // Selecting an object that is selected already, or deselecting one that is not, does nothing.
    void select(const Finger& finger);
    void deselect();

    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;
    void on_destroy() override { m_selected = false; }

private:
    bool m_selected = false;
    int m_finger = 0;
};

// Moves its object with the finger that selected it, by the finger's movement in the world.
// Needs a Selectable on the same object; does nothing while that is not selected.
class DragTranslate final : public ComponentOf<DragTranslate> {
public:
    void on_pointer_drag(const PointerEvent& event) override;
};

// ---- Touch records -------------------------------------------------------------------------------

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger's state as the platform reports it.
struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels
    Vec2 rawPosition;
    Vec2 deltaPosition;  // since the last frame
    float deltaTime = 0;
    int tapCount = 0;
    TouchPhase phase = TouchPhase::Began;

    friend bool operator==(const Touch&, const Touch&) = default;
};

// The fingers (ids 0 up to max_fingers − 1) that are pressed now, as touch records. A finger that
// is down is Stationary; positions are the engine's.
class Engine;
std::vector<Touch> current_touches(const Engine& engine, int max_fingers = 10);

} // namespace durak::platform
