/*
 * Runs an account store's work on one background thread and gives the results back to the thread
 * that owns the worker. A posted job waits in a queue, runs without the lock and may leave a
 * completion, which the owner runs in take_completions after an eventfd has woken its loop. The
 * store's own calls are offered as well; they block until the queue is empty, so they see the
 * effect of every job posted before them. m_lock guards the queues and flags, and together with
 * m_running it keeps the store in the hands of one thread at a time.
 */
#include "server/store/store_worker.h"

#include "platform/log.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace durak::server {

using platform::Result;
using platform::Status;

// The thread starts last, since run_jobs may use the store and the descriptor at once. The
// descriptor is non-blocking, so reading it with no wake-up pending returns immediately instead of
// holding up the loop.
StoreWorker::StoreWorker(std::unique_ptr<AccountStore> store) : m_store(std::move(store))
{
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        platform::log("store worker: no wake-up descriptor (errno ", errno,
                      "); completions are taken when the loop comes round");
    m_thread = std::thread([this] { run_jobs(); });
}

// Waits for the jobs still queued, but their completions are discarded unrun; an owner that needs
// them calls finish() first. The descriptor is closed only after the join, because the worker
// writes to it until it ends.
StoreWorker::~StoreWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_work.notify_one();
    m_thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
}

void StoreWorker::post(Job job)
{
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
        // Falls again only after the job has run, so it includes the running one: one running and
        // two waiting make 3. Relaxed order is enough for a bare count, as the lock orders the
        // data itself.
        m_queued.fetch_add(1, std::memory_order_relaxed);
    }
    m_work.notify_one();
}

void StoreWorker::run_jobs()
{
    // The stop and drain signals are the game thread's to see: taken here, they would end no wait
    // of the loop (it would see them only at its longest wait) and could break into a database call.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_lock lock(m_lock);
    for (;;) {
        // The flag and the queue are both changed under the lock, so a notification sent just
        // before the wait is not lost: the condition is tested first.
        m_work.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // A stopping worker still runs what was queued: each job is a change somebody was promised.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before the lock is released: the queue may now be empty while the store is in use,
        // and this flag is what keeps the owner's direct calls away from it.
        m_running = true;
        lock.unlock();
        Completion done = job(*m_store);
        // Announcements from other servers are collected here too, so that a busy worker does not
        // keep them from the owner, whose own look never waits for a job.
        std::vector<AccountId> heard = m_store->take_remote_changes();
        lock.lock();
        m_running = false;
        // An account is listed once until the owner takes the list: hearing 7 and 9 with 7 already
        // there leaves 7 and 9.
        for (AccountId account : heard)
            if (std::find(m_remote.begin(), m_remote.end(), account) == m_remote.end())
                m_remote.push_back(account);
        m_queued.fetch_sub(1, std::memory_order_relaxed);
        // A job may return an empty completion, which is neither queued nor worth a wake-up.
        if (done) {
            m_done.push_back(std::move(done));
            wake_owner();
        }
        // Tells after_jobs and finish that the store is free. It comes after m_running is cleared,
        // since both wait for that as well as for the empty queue.
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

// Adds 1 to the eventfd's counter. Wake-ups add up: after three completions the counter is 3, and
// one read returns it and sets it back to 0.
void StoreWorker::wake_owner()
{
    if (m_wake < 0)
        return;
    const std::uint64_t one = 1;
    // The counter only overflows after 2^64 - 2 wake-ups nobody took; a failed write then loses nothing.
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

// Runs on the caller's thread, in the order the jobs finished, and gives the number run.
std::size_t StoreWorker::take_completions()
{
    // Cleared before the completions are taken: one that comes back meanwhile wakes the loop again.
    if (m_wake >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
    }
    std::deque<Completion> done;
    {
        std::lock_guard lock(m_lock);
        done.swap(m_done);
    }
    // Run without the lock, so a completion may post a job or call the store; with it held, either
    // would block on the same mutex. A completion that arrives during this loop waits for the next
    // call.
    for (Completion& completion : done)
        completion();
    return done.size();
}

// Repeats because a completion may post further jobs. It returns only when nothing is queued,
// running or waiting to be completed, checked together under one lock.
void StoreWorker::finish()
{
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
            if (m_done.empty())
                return;
        }
        take_completions();
    }
}

// Runs a store call on the caller's thread once the posted jobs are through. Their completions may
// still be waiting, since only take_completions runs those. The call must not come back into this
// class, as the mutex is not recursive.
template <class Call>
auto StoreWorker::after_jobs(Call&& call)
{
    // The lock is held through the call: the worker takes no job meanwhile, and only this thread
    // posts, so nothing can be queued ahead of it either.
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
    auto result = call(*m_store);
    // Copied while the lock is still held; once it is released, the next job could overwrite what
    // the store remembers about this call.
    m_last_failed = m_store->last_call_failed_in_database();
    return result;
}

// This and the forwarding calls below may capture their arguments by reference, views included,
// because after_jobs has run the lambda by the time it returns.
Result<AccountId> StoreWorker::register_account(std::string_view nickname, std::string_view avatar,
                                                std::optional<std::string_view> display,
                                                std::optional<std::string_view> device_key)
{
    return after_jobs([&](AccountStore& s) { return s.register_account(nickname, avatar, display, device_key); });
}

Status StoreWorker::set_display_name(AccountId account, std::string_view display)
{
    return after_jobs([&](AccountStore& s) { return s.set_display_name(account, display); });
}

Result<std::optional<AccountId>> StoreWorker::find_account(std::string_view nickname)
{
    return after_jobs([&](AccountStore& s) { return s.find_account(nickname); });
}

Result<PlayerProfile> StoreWorker::load_profile(AccountId account)
{
    return after_jobs([&](AccountStore& s) { return s.load_profile(account); });
}

std::vector<Result<PlayerProfile>> StoreWorker::load_profiles(std::span<const AccountId> accounts)
{
    return after_jobs([&](AccountStore& s) { return s.load_profiles(accounts); });
}

Result<std::vector<FriendSummary>> StoreWorker::load_friends(AccountId account)
{
    return after_jobs([&](AccountStore& s) { return s.load_friends(account); });
}

Result<std::optional<std::string>> StoreWorker::device_key(AccountId account)
{
    return after_jobs([&](AccountStore& s) { return s.device_key(account); });
}

Result<bool> StoreWorker::claim_device_key(AccountId account, std::string_view key)
{
    return after_jobs([&](AccountStore& s) { return s.claim_device_key(account, key); });
}

Status StoreWorker::set_transfer_code(AccountId account, std::string_view digest, StoreTime expires)
{
    return after_jobs([&](AccountStore& s) { return s.set_transfer_code(account, digest, expires); });
}

Result<bool> StoreWorker::redeem_transfer_code(AccountId account, std::string_view digest, std::string_view key,
                                               StoreTime now)
{
    return after_jobs([&](AccountStore& s) { return s.redeem_transfer_code(account, digest, key, now); });
}

Status StoreWorker::choose_item(AccountId account, ItemKind kind, std::string_view id)
{
    return after_jobs([&](AccountStore& s) { return s.choose_item(account, kind, id); });
}

Status StoreWorker::buy_item(AccountId account, ItemKind kind, std::string_view id)
{
    return after_jobs([&](AccountStore& s) { return s.buy_item(account, kind, id); });
}

Status StoreWorker::credit(AccountId account, Currency currency, std::int32_t amount)
{
    return after_jobs([&](AccountStore& s) { return s.credit(account, currency, amount); });
}

Status StoreWorker::claim_video_reward(AccountId account, VideoReward reward, StoreTime now)
{
    return after_jobs([&](AccountStore& s) { return s.claim_video_reward(account, reward, now); });
}

Status StoreWorker::add_friend(AccountId account, std::string_view friend_nickname)
{
    return after_jobs([&](AccountStore& s) { return s.add_friend(account, friend_nickname); });
}

Status StoreWorker::remove_friend(AccountId account, std::string_view friend_nickname)
{
    return after_jobs([&](AccountStore& s) { return s.remove_friend(account, friend_nickname); });
}

Status StoreWorker::set_alert(AccountId account, std::string_view text)
{
    return after_jobs([&](AccountStore& s) { return s.set_alert(account, text); });
}

Result<bool> StoreWorker::record_achievement(AccountId account, std::int32_t number, std::int32_t step)
{
    return after_jobs([&](AccountStore& s) { return s.record_achievement(account, number, step); });
}

Status StoreWorker::take_stake(AccountId account, std::int32_t amount)
{
    return after_jobs([&](AccountStore& s) { return s.take_stake(account, amount); });
}

Status StoreWorker::return_stake(AccountId account)
{
    return after_jobs([&](AccountStore& s) { return s.return_stake(account); });
}

Result<std::int32_t> StoreWorker::settle_game(AccountId account, const GameSettlement& settlement)
{
    return after_jobs([&](AccountStore& s) { return s.settle_game(account, settlement); });
}

std::vector<Result<std::int32_t>> StoreWorker::settle_table(std::span<const SeatSettlement> seats)
{
    return after_jobs([&](AccountStore& s) { return s.settle_table(seats); });
}

Result<PlayerStats> StoreWorker::load_stats(AccountId account, StoreTime now)
{
    return after_jobs([&](AccountStore& s) { return s.load_stats(account, now); });
}

Result<std::vector<LeaderEntry>> StoreWorker::load_leaders(Leaderboard board, StoreTime now, std::int64_t limit)
{
    return after_jobs([&](AccountStore& s) { return s.load_leaders(board, now, limit); });
}

Result<LeaderEntry> StoreWorker::load_rank(Leaderboard board, AccountId account, StoreTime now)
{
    return after_jobs([&](AccountStore& s) { return s.load_rank(board, account, now); });
}

Result<std::int32_t> StoreWorker::refund_held_stakes()
{
    return after_jobs([](AccountStore& s) { return s.refund_held_stakes(); });
}

// Does not wait for jobs, unlike the calls around it. It takes what the worker has gathered, and
// with jobs queued or running it stops there, since the worker asks the store again after each
// job. Otherwise the held lock keeps the worker from starting one while the store is asked
// directly, and accounts already in the list are not added twice.
std::vector<AccountId> StoreWorker::take_remote_changes()
{
    std::unique_lock lock(m_lock);
    std::vector<AccountId> out;
    out.swap(m_remote);
    if (!m_jobs.empty() || m_running)
        return out;
    for (AccountId account : m_store->take_remote_changes())
        if (std::find(out.begin(), out.end(), account) == out.end())
            out.push_back(account);
    return out;
}

// Waits for the queue like the other forwarded calls, so it can block for as long as the jobs
// ahead of it take; an empty optional from the store is passed on unchanged.
std::optional<std::int32_t> StoreWorker::next_room_code()
{
    return after_jobs([](AccountStore& s) { return s.next_room_code(); });
}

} // namespace durak::server
