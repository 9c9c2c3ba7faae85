#pragma once
// The per-connection command rate: a connection may send at most a given number of messages in
// any one second (a sliding window, not a fixed one, so a burst across a second's boundary counts
// whole). The server disconnects a connection whose message is refused.

#include "server/app/server_clock.h"

#include <cstddef>
#include <vector>

namespace durak::server {

class RateLimiter {
public:
    // At most `per_second` messages (1 or more) in any second.
    explicit RateLimiter(std::size_t per_second);

    // Counts one message at `now`; false when it would be one more than allowed within the last
    // second. A refused message is not counted.
    bool admit(MonotonicTime now);

private:
    std::vector<MonotonicTime> m_times; // the times of the last admitted messages, a ring
    std::size_t m_next = 0;             // where the next one goes; the oldest once the ring is full
    std::size_t m_capacity;
};

} // namespace durak::server
