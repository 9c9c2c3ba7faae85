#pragma once
// The server's two clocks, behind one interface so that tests step them exactly. Calendar time
// decides what outlives a restart (the rewarded-video window, kept in the database); monotonic time
// decides what only this run cares about (the command rate, the invitation interval) and so never
// jumps when the system clock is set.
//
// Who owns what: the caller owns a clock and keeps it alive as long as any server that uses it.
// system_clock() is static and lives for the whole process.

#include <chrono>

namespace durak::server {

using CalendarTime = std::chrono::sys_seconds;
using MonotonicTime = std::chrono::milliseconds; // since an arbitrary start

// --- The interface ------------------------------------------------------------------------------

class Clock {
public:
    virtual ~Clock() = default;
    virtual CalendarTime calendar_now() = 0;   // seconds since 1970, UTC
    virtual MonotonicTime monotonic_now() = 0; // never goes back
};

// The real clocks: std::chrono::system_clock and std::chrono::steady_clock. Safe from any thread.
Clock& system_clock();

// --- A clock that moves only when told ------------------------------------------------------------

// Both times start at fixed values and advance together. For tests and tools; one thread only.
class ManualClock final : public Clock {
public:
    explicit ManualClock(CalendarTime start = CalendarTime(std::chrono::seconds(1'700'000'000))) : m_start(start) {}

    CalendarTime calendar_now() override
    {
        return m_start + std::chrono::duration_cast<std::chrono::seconds>(m_monotonic);
    }
    MonotonicTime monotonic_now() override { return m_monotonic; }

    void advance(std::chrono::milliseconds step) { m_monotonic += step; }

private:
    CalendarTime m_start;
    MonotonicTime m_monotonic{0};
};

} // namespace durak::server
