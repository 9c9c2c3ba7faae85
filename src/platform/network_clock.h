#pragma once
// The clock of the network's patience. The pilot may run the engine's clock many times faster than
// the wall clock, but a server, a link and a time-out do not speed up with it: pauses between
// connection attempts and the countdown of a kept seat are measured here. The program installs the
// monotonic clock; without a service (tests) it is the engine's stepped clock.

#include <functional>

#include "platform/engine.h"

namespace durak::platform {

struct NetworkClock {
    std::function<double()> seconds;  // monotonic seconds
};

inline double network_seconds(Engine& engine)
{
    if (const auto* clock = engine.find_service<NetworkClock>(); clock && clock->seconds)
        return clock->seconds();
    return engine.time();
}

} // namespace durak::platform
