#pragma once
// The leaderboards as the game server serves them (ours): each board's top read from the store at
// most once every kFresh, and each player's own line as well, so a flood of requests costs the
// database nothing more. One thread, as the server that owns it.

#include "server/app/server_clock.h"
#include "server/store/account_store.h"

#include <array>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <vector>

namespace durak::server {

class LeaderboardCache {
public:
    static constexpr std::chrono::milliseconds kFresh{5'000};
    static constexpr std::size_t kOwnLinesKept = 10'000;  // beyond, the own lines are read afresh

    // The board's top (core::kLeadersShown lines), read again when older than kFresh; nothing
    // when the store refused (it logged why).
    const std::vector<LeaderEntry>* top(AccountStore& store, Leaderboard board, MonotonicTime now,
                                        CalendarTime calendar);
    // The player's own line on the board, the same way.
    std::optional<LeaderEntry> own(AccountStore& store, Leaderboard board, AccountId account, MonotonicTime now,
                                   CalendarTime calendar);
    std::size_t reads() const { return m_reads; }  // store reads so far, for tests and benchmarks

private:
    struct Top {
        std::optional<MonotonicTime> read_at;
        std::vector<LeaderEntry> lines;
    };
    struct Own {
        MonotonicTime read_at{0};
        LeaderEntry line;
    };
    std::array<Top, 2> m_tops;
    std::array<std::unordered_map<AccountId, Own>, 2> m_own;
    std::size_t m_reads = 0;
};

} // namespace durak::server
