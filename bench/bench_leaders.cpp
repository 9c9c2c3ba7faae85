// The leaderboards as the game server serves them: what a "Leaders:" request costs the store, and
// what it costs once the board and the player's line come from the server's cache.
//
//   BM_LeadersFromStore/N   the week's top 50 and one player's place read from SQLite, N accounts
//                           with wins this week (the two indexed queries of every refresh)
//   BM_LeadersCached/N      the same request served from LeaderboardCache within its 5 s
//
// Targets: a refresh well under a few milliseconds at 2000 accounts; a cached request in
// microseconds, so a flood of requests costs the database nothing beyond one refresh per 5 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/lobby/leaderboards.h"
#include "server/store/sqlite_store.h"

namespace {

using namespace durak;
using namespace durak::server;

const CalendarTime kNow(std::chrono::seconds(1'704'100'000));

struct Board {
    std::filesystem::path dir;
    std::unique_ptr<SqliteStore> store;
    std::vector<AccountId> accounts;
};

Board& board_of(int accounts)
{
    static std::vector<std::unique_ptr<Board>> boards;
    for (auto& b : boards)
        if (static_cast<int>(b->accounts.size()) == accounts)
            return *b;
    auto b = std::make_unique<Board>();
    b->dir = std::filesystem::temp_directory_path() / ("durak-bench-leaders-" + std::to_string(accounts));
    std::filesystem::remove_all(b->dir);
    std::filesystem::create_directories(b->dir);
    auto store = SqliteStore::open(b->dir / "accounts.sqlite3");
    if (!store)
        std::abort();
    b->store = std::make_unique<SqliteStore>(std::move(*store));
    std::vector<SeatSettlement> wins;
    for (int i = 0; i < accounts; ++i) {
        auto id = b->store->register_account("player" + std::to_string(i), "1");
        if (!id)
            std::abort();
        b->accounts.push_back(*id);
        for (int n = 0; n < 1 + i % 7; ++n)
            wins.push_back({*id, GameSettlement{0, 10, true, 0, GameResult::Win, kNow}});
    }
    (void)b->store->settle_table(wins);
    boards.push_back(std::move(b));
    return *boards.back();
}

void BM_LeadersFromStore(benchmark::State& state)
{
    Board& b = board_of(static_cast<int>(state.range(0)));
    const AccountId last = b.accounts.back();
    for (auto _ : state) {
        auto top = b.store->load_leaders(Leaderboard::WeekWins, kNow, 50);
        auto own = b.store->load_rank(Leaderboard::WeekWins, last, kNow);
        benchmark::DoNotOptimize(top);
        benchmark::DoNotOptimize(own);
    }
}
BENCHMARK(BM_LeadersFromStore)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LeadersCached(benchmark::State& state)
{
    Board& b = board_of(static_cast<int>(state.range(0)));
    LeaderboardCache cache;
    const AccountId last = b.accounts.back();
    for (auto _ : state) {
        const auto* top = cache.top(*b.store, Leaderboard::WeekWins, MonotonicTime(0), kNow);
        auto own = cache.own(*b.store, Leaderboard::WeekWins, last, MonotonicTime(0), kNow);
        benchmark::DoNotOptimize(top);
        benchmark::DoNotOptimize(own);
    }
}
BENCHMARK(BM_LeadersCached)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
