/*
 * Gives the whole process its real clock: calendar time is system time rounded down to whole
 * seconds, monotonic time is the steady clock cut to milliseconds since its arbitrary start.
 */
#include "server/app/server_clock.h"

namespace durak::server {

namespace {

class SystemClock final : public Clock {
public:
    CalendarTime calendar_now() override
    {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    }
    MonotonicTime monotonic_now() override
    {
        return std::chrono::duration_cast<MonotonicTime>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace

Clock& system_clock()
{
    // Stateless, so one instance serves every thread.
    static SystemClock clock;
    return clock;
}

} // namespace durak::server
