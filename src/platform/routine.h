#pragma once
// Timed routines as C++20 coroutines. A routine belongs to the component that started it: it
// resumes only from the engine's frame loop, and it is destroyed with its owner (or when its
// owner's object is deactivated), so it never resumes after the owner is gone.
//
//   Routine RoomPlay::Info(std::string text)
//   {
//       show(text);
//       co_await wait_seconds(1.3);   // engine time, scaled like everything else
//       hide();
//   }
//   start_routine(Info("БИТО"));     // runs at once up to its first wait
//
// Write routines as member functions or free functions taking their arguments by value: a
// coroutine lambda's captures die with the lambda object, long before the routine ends.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace durak::platform {

class Component;
class RoutineScheduler;
struct RoutineRecord;

using RoutineId = std::uint64_t;
inline constexpr RoutineId kNoRoutine = 0;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineRecord* record = nullptr;       // the started routine this one runs inside
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if any

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool done() const { return !m_handle || m_handle.done(); }

    // `co_await other_routine()` runs the other routine inside this one and goes on when it ends.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    // Hands the coroutine frame to the caller (the scheduler).
    Handle release() { return std::exchange(m_handle, {}); }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}
    Handle m_handle;
};

// ---- What a routine can wait for ---------------------------------------------------------------

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle self) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle self) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle self) noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first frame whose engine time is at least the given seconds after now; zero or
// less waits for the next frame.
inline WaitSeconds wait_seconds(double seconds) { return {seconds}; }
// Resumes in the next frame.
inline NextFrame next_frame() { return {}; }
// Tests the condition once per frame from the next frame on and resumes in the first frame it holds.
inline WaitUntil wait_until(std::function<bool()> condition) { return {std::move(condition)}; }

// ---- The scheduler (owned by the engine) -------------------------------------------------------

enum class WaitKind : std::uint8_t { Running, Time, Frame, Condition };

struct RoutineRecord {
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    RoutineId id = kNoRoutine;
    Routine::Handle root;
    std::coroutine_handle<> resume_point;
    WaitKind wait = WaitKind::Running;
    std::int64_t wake_us = 0;
    std::uint64_t wake_frame = 0;
    std::function<bool()> condition;
    bool running = false;
    bool finished = false;
    bool cancelled = false;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine at once up to its first wait; returns kNoRoutine when it already ended.
    RoutineId start(Component& owner, Routine routine);
    void cancel(RoutineId id);
    void cancel_owned_by(const Component& owner);

    // One pass: resumes every routine that was waiting before the pass began and is due now.
    void run_pass();

    // The engine's clock as the waits see it.
    void set_clock(std::int64_t now_us, std::uint64_t frame)
    {
        m_now_us = now_us;
        m_frame = frame;
    }
    std::int64_t now_us() const { return m_now_us; }
    std::uint64_t frame() const { return m_frame; }

    std::size_t live_count() const;

private:
    void resume(RoutineRecord& record);
    void collect();

    std::vector<std::unique_ptr<RoutineRecord>> m_records;
    std::int64_t m_now_us = 0;
    std::uint64_t m_frame = 0;
    RoutineId m_next_id = 1;
    bool m_in_pass = false;
};

} // namespace durak::platform
