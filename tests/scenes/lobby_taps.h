// Touches for the scene tests of the start-up and the menu: a finger pressed and lifted on the
// screen position of a control, as the window would report it.

#pragma once

#include "platform/engine.h"

namespace durak::scenes_test {

// Presses and lifts finger 0 on the control's screen position and runs the frame that handles it.
// Whether the touch reaches the control is what the engine's hit test says there.
inline void tap(platform::Engine& engine, const platform::Node& control)
{
    platform::Vec2 screen = engine.camera().world_to_screen(control.world_position().xy());
    engine.pointer_down(0, screen);
    engine.pointer_up(0, screen);
    engine.step(0.02);
}

// Whether a touch at the control's place would land on it (or on one of its children).
inline bool reachable(const platform::Engine& engine, const platform::Node& control)
{
    platform::Node* hit = engine.hit_test(control.world_position().xy());
    return hit && hit->is_descendant_of(control);
}

} // namespace durak::scenes_test
