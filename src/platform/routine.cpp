#include "platform/routine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/log.h"
#include "platform/node.h"

namespace durak::platform {

// ---- Routine -----------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (m_handle)
            m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Routine::~Routine()
{
    // A routine awaited inside another is destroyed here, with the frame that awaited it.
    if (m_handle)
        m_handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept
{
    auto& child = m_handle.promise();
    child.record = parent.promise().record;
    child.continuation = parent;
    return m_handle;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept
{
    auto& promise = self.promise();
    RoutineRecord* record = promise.record;
    if (record && record->cancelled)
        return std::noop_coroutine();
    if (promise.continuation)
        return promise.continuation;
    if (record)
        record->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        log("routine stopped by an exception: ", e.what());
    } catch (...) {
        log("routine stopped by an unknown exception");
    }
    // The whole chain stops: the routine that awaited this one does not go on as if it had ended.
    if (record)
        record->cancelled = true;
}

// ---- Awaitables --------------------------------------------------------------------------------

void WaitSeconds::await_suspend(Routine::Handle self) const noexcept
{
    RoutineRecord& record = *self.promise().record;
    record.resume_point = self;
    record.wait = WaitKind::Time;
    auto us = static_cast<std::int64_t>(std::llround(seconds * 1e6));
    record.wake_us = record.scheduler->now_us() + std::max<std::int64_t>(us, 0);
    // A wait of zero still yields the frame.
    record.wake_frame = record.scheduler->frame();
}

void NextFrame::await_suspend(Routine::Handle self) const noexcept
{
    RoutineRecord& record = *self.promise().record;
    record.resume_point = self;
    record.wait = WaitKind::Frame;
    record.wake_frame = record.scheduler->frame();
}

void WaitUntil::await_suspend(Routine::Handle self) noexcept
{
    RoutineRecord& record = *self.promise().record;
    record.resume_point = self;
    record.wait = WaitKind::Condition;
    record.condition = std::move(condition);
    record.wake_frame = record.scheduler->frame();
}

// ---- Scheduler ---------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler()
{
    for (auto& record : m_records)
        if (record->root)
            record->root.destroy();
}

RoutineId RoutineScheduler::start(Component& owner, Routine routine)
{
    Routine::Handle root = routine.release();
    if (!root)
        return kNoRoutine;
    auto record = std::make_unique<RoutineRecord>();
    record->scheduler = this;
    record->owner = &owner;
    record->id = m_next_id++;
    record->root = root;
    record->resume_point = root;
    root.promise().record = record.get();
    RoutineRecord& started = *record;
    // Registered before it runs, so a routine that starts others or cancels itself sees itself.
    m_records.push_back(std::move(record));
    resume(started);
    RoutineId id = started.id;
    bool ended = started.finished || started.cancelled;
    if (!m_in_pass)
        collect();
    return ended ? kNoRoutine : id;
}

void RoutineScheduler::resume(RoutineRecord& record)
{
    record.wait = WaitKind::Running;
    record.condition = nullptr;
    record.running = true;
    record.resume_point.resume();
    record.running = false;
}

void RoutineScheduler::cancel(RoutineId id)
{
    for (auto& record : m_records)
        if (record->id == id)
            record->cancelled = true;
    if (!m_in_pass)
        collect();
}

void RoutineScheduler::cancel_owned_by(const Component& owner)
{
    for (auto& record : m_records)
        if (record->owner == &owner)
            record->cancelled = true;
    if (!m_in_pass)
        collect();
}

void RoutineScheduler::run_pass()
{
    m_in_pass = true;
    // Routines started during the pass wait for the next one, like timers added during Godot's
    // timer pass; they have already run up to their first wait.
    const std::size_t count = m_records.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineRecord& record = *m_records[i];
        if (record.finished || record.cancelled || record.running)
            continue;
        // An owner on its way out (destroyed this frame) is not resumed into.
        if (record.owner->removal_requested() || record.owner->node().destroy_requested())
            continue;
        bool due = false;
        switch (record.wait) {
        case WaitKind::Running:
            break;
        case WaitKind::Time:
            due = record.wake_frame < m_frame && m_now_us >= record.wake_us;
            break;
        case WaitKind::Frame:
            due = record.wake_frame < m_frame;
            break;
        case WaitKind::Condition:
            due = record.wake_frame < m_frame && record.condition && record.condition();
            break;
        }
        if (due)
            resume(record);
    }
    m_in_pass = false;
    collect();
}

void RoutineScheduler::collect()
{
    // A frame is destroyed only while it is suspended: a routine that cancels itself stops at its
    // next wait.
    std::vector<std::unique_ptr<RoutineRecord>> ended;
    auto keep = std::stable_partition(m_records.begin(), m_records.end(), [](const auto& record) {
        return !((record->finished || record->cancelled) && !record->running);
    });
    std::move(keep, m_records.end(), std::back_inserter(ended));
    m_records.erase(keep, m_records.end());
    for (auto& record : ended)
        if (record->root)
            record->root.destroy();
}

std::size_t RoutineScheduler::live_count() const
{
    return static_cast<std::size_t>(std::count_if(m_records.begin(), m_records.end(), [](const auto& r) {
        return !r->finished && !r->cancelled;
    }));
}

} // namespace durak::platform
