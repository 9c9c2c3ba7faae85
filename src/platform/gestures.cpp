/*
 * Turns pointer events into selection and dragging, and builds touch records from the engine's
 * polled state. A press stores the finger's id in Selectable; DragTranslate and the lift compare
 * their event's id with it, so one finger controls the object at a time.
 */
#include "platform/gestures.h"

#include "platform/engine.h"

namespace durak::platform {

// ---- Selection ---------------------------------------------------------------------------------

void Selectable::select(const Finger& finger)
{
    if (m_selected)
        return;
    // State is set before the signal, so a handler already sees the object selected, and a nested
    // select() returns at once.
    m_selected = true;
    m_finger = finger.id;
    on_select.emit(finger);
}

void Selectable::deselect()
{
    if (!m_selected)
        return;
    m_selected = false;
    on_deselect.emit();
}

void Selectable::on_pointer_down(const PointerEvent& event)
{
    select(Finger{event.pointer_id, event.screen_position, event.world_position});
}

void Selectable::on_pointer_up(const PointerEvent& event)
{
    // A second finger lifting elsewhere does not drop what the first one holds.
    if (m_selected && event.pointer_id == m_finger)
        deselect();
}

void DragTranslate::on_pointer_drag(const PointerEvent& event)
{
    // Looked up on each drag, so adding, disabling or removing the Selectable takes effect at the
    // next event.
    auto* selectable = node().get_component<Selectable>();
    if (!selectable || !selectable->enabled() || !selectable->is_selected() || selectable->finger_id() != event.pointer_id)
        return;
    Vec3 at = node().world_position();
    // Only x and y follow the finger; z keeps its value.
    node().set_world_position({at.x + event.world_delta.x, at.y + event.world_delta.y, at.z});
}

// ---- Touch records -------------------------------------------------------------------------------

std::vector<Touch> current_touches(const Engine& engine, int max_fingers)
{
    std::vector<Touch> touches;
    // Counting starts at 0, so the mouse (id -1) gives no record; a max_fingers of 0 or less gives
    // an empty list.
    for (int id = 0; id < max_fingers; ++id) {
        if (!engine.pointer_pressed(id))
            continue;
        Touch touch;
        touch.fingerId = id;
        touch.position = touch.rawPosition = engine.pointer_position(id);
        touch.deltaTime = engine.delta_time();
        touch.tapCount = 1;
        touch.phase = TouchPhase::Stationary;
        touches.push_back(touch);
    }
    return touches;
}

} // namespace durak::platform
