#include "server/net/rate_limiter.h"

#include <algorithm>

namespace durak::server {

RateLimiter::RateLimiter(std::size_t per_second) : m_capacity(std::max<std::size_t>(per_second, 1))
{
    m_times.reserve(m_capacity);
}

bool RateLimiter::admit(MonotonicTime now)
{
    if (m_times.size() < m_capacity) {
        m_times.push_back(now);
        return true;
    }
    // The ring is full: the slot about to be reused holds the oldest of the last `capacity`
    // messages. If that one is less than a second old, this message would be one too many.
    if (now - m_times[m_next] < std::chrono::seconds(1))
        return false;
    m_times[m_next] = now;
    m_next = (m_next + 1) % m_capacity;
    return true;
}

} // namespace durak::server
