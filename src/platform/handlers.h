#pragma once
// Handlers for the signals of view elements (a button's click, a slider's change) and for the
// answers of platform services. A handler may outlive the controller it calls, for instance in a
// service's queue, so it holds a Ref and does nothing once the controller is gone.
//
//   button.on_click.add(call_on(menu, [](MainScript& m) { m.OpenShop(1); }));
//   slider.on_value_changed.add(call_on(rooms, [](ListOfRooms& r, float) { r.SetCost(); }));

#include <utility>

#include "platform/handle.h"

namespace durak::platform {

// A callable that passes `target` and its own arguments to `action` while `target` exists.
template <typename Target, typename Action>
auto call_on(Target& target, Action action)
{
    return [ref = platform::Ref<Target>(&target), action = std::move(action)](auto&&... args) {
        if (Target* t = ref.get())
            action(*t, std::forward<decltype(args)>(args)...);
    };
}

} // namespace durak::platform
