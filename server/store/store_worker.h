#pragma once
// The store's own thread. A game server that waited on every transaction would stall every table
// for each round trip to the database and each disk sync; a StoreWorker takes the calls that can
// wait for their answer (`post`) off the game thread, runs them one after another on a thread of
// its own, and hands their completions back for the game thread to run when it takes them.
//
// Order: there is one queue and one thread, so the jobs of one account (of every account) run in
// the order posted. A synchronous call (every other function of the interface) waits until every
// job posted before it has run, then runs on the calling thread: a reply that follows it reflects
// everything asked before. The one exception is `take_remote_changes`, which never waits.
//
// Who owns what: the worker owns the store it is given; the database closes with the worker, after
// every job posted has run. Posting, calling and taking completions happen on one thread, the
// owner's (the game thread); only the jobs run on the worker's thread. A completion that is not
// taken before the worker is destroyed is dropped without running, and its job has still run: what
// it paid stays paid.

#include "server/store/account_store.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace durak::server {

class StoreWorker final : public AccountStore {
public:
    // Starts the thread. The store's call observer, if any, is set before: it is told of every
    // transaction, on whichever thread ran it.
    explicit StoreWorker(std::unique_ptr<AccountStore> store);
    ~StoreWorker() override; // runs every job still queued, then stops the thread
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Posting
    void post(Job job) override;

    // Completions, on the owner's thread
    // Runs every completion that came back, in the order their jobs ran; how many ran.
    std::size_t take_completions();
    // A descriptor that is readable while a completion waits to be taken, for the owner's loop to
    // wake on; take_completions() clears it.
    int wake_handle() const { return m_wake; }
    // Jobs posted and not yet finished (the queue's depth, the one running included).
    std::size_t queued() const { return m_queued.load(std::memory_order_relaxed); }
    // Blocks until every job posted has run and takes completions, again while those post more,
    // until nothing is outstanding: what a stopping server waits for.
    void finish();

    // Synchronous calls, after every job posted before them: accounts and device keys
    platform::Result<AccountId> register_account(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display = std::nullopt,
                                                 std::optional<std::string_view> device_key = std::nullopt) override;
    platform::Status set_display_name(AccountId account, std::string_view display) override;
    platform::Result<std::optional<AccountId>> find_account(std::string_view nickname) override;
    platform::Result<PlayerProfile> load_profile(AccountId account) override;
    std::vector<platform::Result<PlayerProfile>> load_profiles(std::span<const AccountId> accounts) override;
    platform::Result<std::vector<FriendSummary>> load_friends(AccountId account) override;
    platform::Result<std::optional<std::string>> device_key(AccountId account) override;
    platform::Result<bool> claim_device_key(AccountId account, std::string_view key) override;
    platform::Status set_transfer_code(AccountId account, std::string_view digest, StoreTime expires) override;
    platform::Result<bool> redeem_transfer_code(AccountId account, std::string_view digest, std::string_view key,
                                                StoreTime now) override;
    // cosmetics, balances, friends, the alert, achievements
    platform::Status choose_item(AccountId account, ItemKind kind, std::string_view id) override;
    platform::Status buy_item(AccountId account, ItemKind kind, std::string_view id) override;
    platform::Status credit(AccountId account, Currency currency, std::int32_t amount) override;
    platform::Status claim_video_reward(AccountId account, VideoReward reward, StoreTime now) override;
    platform::Status add_friend(AccountId account, std::string_view friend_nickname) override;
    platform::Status remove_friend(AccountId account, std::string_view friend_nickname) override;
    platform::Status set_alert(AccountId account, std::string_view text) override;
    platform::Result<bool> record_achievement(AccountId account, std::int32_t number, std::int32_t step) override;
    // games, statistics
    platform::Status take_stake(AccountId account, std::int32_t amount) override;
    platform::Status return_stake(AccountId account) override;
    platform::Result<std::int32_t> settle_game(AccountId account, const GameSettlement& settlement) override;
    std::vector<platform::Result<std::int32_t>> settle_table(std::span<const SeatSettlement> seats) override;
    platform::Result<PlayerStats> load_stats(AccountId account, StoreTime now) override;
    platform::Result<std::vector<LeaderEntry>> load_leaders(Leaderboard board, StoreTime now,
                                                            std::int64_t limit) override;
    platform::Result<LeaderEntry> load_rank(Leaderboard board, AccountId account, StoreTime now) override;
    platform::Result<std::int32_t> refund_held_stakes() override;
    // Of the last synchronous call; a job asks the store it is given.
    bool last_call_failed_in_database() const override { return m_last_failed; }
    // What the worker's thread collected after its jobs, and, when it is idle, what the store has
    // now; never waits for a job.
    std::vector<AccountId> take_remote_changes() override;
    std::optional<std::int32_t> next_room_code() override;

private:
    // Runs `call` with the store on this thread once every job posted before has run.
    template <class Call>
    auto after_jobs(Call&& call);
    void run_jobs();  // the worker's thread
    void wake_owner();

    std::unique_ptr<AccountStore> m_store;
    int m_wake = -1;                          // eventfd
    mutable std::mutex m_lock;                // guards what follows, up to the thread
    std::condition_variable m_work;           // a job was posted, or the worker stops
    std::condition_variable m_idle;           // the queue ran empty
    std::deque<Job> m_jobs;
    bool m_running = false;                   // a job taken off the queue is running
    bool m_stopping = false;
    std::deque<Completion> m_done;
    std::vector<AccountId> m_remote;          // announcements heard after jobs, not yet taken
    std::atomic<std::size_t> m_queued{0};
    bool m_last_failed = false;               // the owner's thread only
    std::thread m_thread;
};

} // namespace durak::server
