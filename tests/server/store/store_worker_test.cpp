// The store's own thread: jobs in the order posted and before any later call, answers only when
// taken and on the taker's thread, the loop's wake-up, and a stop that runs what is still queued.
// A test blocks on the worker's own conditions (a future, the wake-up descriptor), never on time.

#include "server/store/store_worker.h"
#include "server/store/sqlite_store.h"
#include "server/support/server_fixture.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>

namespace durak::server::testing {
namespace {

class StoreWorkerTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return m_dir.path() / "accounts.sqlite3"; }

    std::unique_ptr<AccountStore> open_store()
    {
        auto store = SqliteStore::open(file());
        if (!store)
            throw std::runtime_error("cannot open the store: " + store.error()); // fails the test
        return std::make_unique<SqliteStore>(std::move(store.value()));
    }

    // A job that holds the worker until the test lets it go, so that what is posted after it
    // is still queued.
    static AccountStore::Job gate(std::shared_future<void> open)
    {
        return [open](AccountStore&) -> AccountStore::Completion {
            open.wait();
            return {};
        };
    }

    static bool readable(int handle, int timeout_ms)
    {
        pollfd wait{handle, POLLIN, 0};
        return ::poll(&wait, 1, timeout_ms) == 1;
    }

private:
    TempDir m_dir;
};

TEST_F(StoreWorkerTest, JobsRunInTheOrderPostedAndBeforeAnyLaterCall)
{
    StoreWorker worker(open_store());
    const AccountId anna = *worker.register_account("anna", "1");
    const AccountId boris = *worker.register_account("boris", "1");
    std::promise<void> open;
    worker.post(gate(open.get_future().share()));
    // Interleaved credits of two accounts, each job telling the balance it left.
    std::vector<std::pair<AccountId, std::int32_t>> seen;
    for (int i = 1; i <= 20; ++i) {
        const AccountId account = i % 3 == 0 ? boris : anna;
        worker.post([account, i, &seen](AccountStore& store) -> AccountStore::Completion {
            EXPECT_TRUE(store.credit(account, Currency::Coins, i));
            const std::int32_t balance = store.load_profile(account)->Monets;
            return [&seen, account, balance] { seen.emplace_back(account, balance); };
        });
    }
    EXPECT_EQ(worker.queued(), 21u);
    open.set_value();
    // A call waits for every job posted before it.
    EXPECT_EQ(worker.load_profile(anna)->Monets, 1'000 + 1 + 2 + 4 + 5 + 7 + 8 + 10 + 11 + 13 + 14 + 16 + 17 + 19 + 20);
    EXPECT_EQ(worker.load_profile(boris)->Monets, 1'000 + 3 + 6 + 9 + 12 + 15 + 18);
    EXPECT_TRUE(seen.empty()) << "answers wait until they are taken";

    EXPECT_EQ(worker.take_completions(), 20u);
    std::int32_t anna_was = 1'000;
    std::int32_t boris_was = 1'000;
    for (int i = 1; i <= 20; ++i) {
        const auto [account, balance] = seen[static_cast<std::size_t>(i - 1)];
        std::int32_t& was = account == anna ? anna_was : boris_was;
        EXPECT_EQ(balance, was + i) << "job " << i;
        was = balance;
    }
    EXPECT_EQ(worker.queued(), 0u);
}

TEST_F(StoreWorkerTest, AnAnswerWakesTheLoopAndRunsOnTheThreadThatTakesIt)
{
    StoreWorker worker(open_store());
    ASSERT_GE(worker.wake_handle(), 0);
    EXPECT_FALSE(readable(worker.wake_handle(), 0)) << "nothing to take";

    std::thread::id ran_on;
    std::thread::id answered_on;
    worker.post([&](AccountStore& store) -> AccountStore::Completion {
        ran_on = std::this_thread::get_id();
        (void)store.register_account("anna", "1");
        return [&] { answered_on = std::this_thread::get_id(); };
    });
    // A job with nothing to answer does not wake anybody.
    worker.post([](AccountStore&) -> AccountStore::Completion { return {}; });
    ASSERT_TRUE(readable(worker.wake_handle(), -1));
    worker.finish();
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    EXPECT_FALSE(readable(worker.wake_handle(), 0)) << "taking the answers clears the wake-up";
}

TEST_F(StoreWorkerTest, FinishWaitsForJobsThatAnswersPost)
{
    StoreWorker worker(open_store());
    const AccountId anna = *worker.register_account("anna", "1");
    // A settlement's answer that asks for more (a ready pressed meanwhile takes the next stake).
    bool taken = false;
    worker.post([&, anna](AccountStore& store) -> AccountStore::Completion {
        EXPECT_TRUE(store.credit(anna, Currency::Coins, 500));
        return [&, anna] {
            worker.post([&, anna](AccountStore& store) -> AccountStore::Completion {
                EXPECT_TRUE(store.take_stake(anna, 200));
                return [&] { taken = true; };
            });
        };
    });
    worker.finish();
    EXPECT_TRUE(taken);
    EXPECT_EQ(worker.queued(), 0u);
    EXPECT_EQ(worker.load_profile(anna)->Monets, 1'300);
}

TEST_F(StoreWorkerTest, AWorkerStoppedWithJobsQueuedRunsThemAll)
{
    std::promise<void> open;
    AccountId anna = 0;
    {
        auto worker = std::make_unique<StoreWorker>(open_store());
        anna = *worker->register_account("anna", "1");
        worker->post(gate(open.get_future().share()));
        for (int i = 0; i < 10; ++i)
            worker->post([anna](AccountStore& store) -> AccountStore::Completion {
                EXPECT_TRUE(store.credit(anna, Currency::Coins, 10));
                return [] { ADD_FAILURE() << "an answer nobody took runs when the worker goes"; };
            });
        // Let go from another thread while the worker is being destroyed (or just before):
        // either way its destructor returns only once every job has run.
        std::thread opener([&open] { open.set_value(); });
        worker.reset();
        opener.join();
    }
    EXPECT_EQ(open_store()->load_profile(anna)->Monets, 1'100) << "every credit queued at the stop was made";
}

TEST_F(StoreWorkerTest, RemoteChangesNeverWaitForABusyWorker)
{
    StoreWorker worker(open_store());
    std::promise<void> open;
    worker.post(gate(open.get_future().share()));
    // It would hang here if it waited for the gate.
    EXPECT_TRUE(worker.take_remote_changes().empty());
    open.set_value();
    worker.finish();
}

} // namespace
} // namespace durak::server::testing
