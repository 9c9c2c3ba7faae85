// The players' statistics and the leaderboards: the rules of counting a game (store_rules.h) and
// the operations over a StoreTransaction, written once for both backends like the rest of
// TransactionalStore.

#include "server/store/transactional_store.h"

#include <algorithm>

namespace durak::server {

using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

// --- Rules ----------------------------------------------------------------------------------------

std::int64_t week_start(std::int64_t unix_seconds)
{
    constexpr std::int64_t kDay = 86'400;
    // Floor division, so a moment before 1970 still falls in its own week.
    const std::int64_t day = unix_seconds >= 0 ? unix_seconds / kDay : -((-unix_seconds + kDay - 1) / kDay);
    // 1 January 1970 was a Thursday: three days after a Monday.
    const std::int64_t since_monday = ((day + 3) % 7 + 7) % 7;
    // Example: Unix time 0 is day 0, three days past a Monday, so the result is -259200, Monday 29
    // December 1969. Time 345600 is day 4, itself a Monday, and comes back unchanged.
    return (day - since_monday) * kDay;
}

// Works on a copy, so reads can use it without writing: weekly wins stored for another week show
// as 0 while the row itself stays as it was.
PlayerStats stats_in_week(const StatsRow& row, std::int64_t week)
{
    PlayerStats stats = row.stats;
    if (row.week_start != week)
        stats.week_wins = 0;
    return stats;
}

void count_result(StatsRow& row, GameResult result, std::int64_t week)
{
    if (result == GameResult::Uncounted)
        return;
    // This has to come before the new week is stored: it compares the row's old week with the new
    // one, and in the other order last week's wins would carry over.
    row.stats = stats_in_week(row, week);
    row.week_start = week;
    PlayerStats& s = row.stats;
    ++s.games;
    switch (result) {
    case GameResult::Win:
        ++s.wins;
        ++s.week_wins;
        ++s.streak;
        s.best_streak = std::max(s.best_streak, s.streak);
        return;
    case GameResult::Loss: ++s.losses; break;
    case GameResult::Draw: ++s.draws; break;
    // A game that was only played counts in the total but, like a loss or a draw, falls through to
    // the streak reset. With streak 4 and best 4, a win gives 5 and 5; a draw after it gives 0 and
    // 5.
    case GameResult::Played:
    case GameResult::Uncounted: break;
    }
    s.streak = 0;
}

// --- Operations -----------------------------------------------------------------------------------

namespace {

std::int64_t week_of(StoreTime now)
{
    return week_start(now.time_since_epoch().count());
}

} // namespace

// Runs inside the caller's transaction, so an error on a later seat leaves it to that transaction
// to undo the seats already written. Each seat's week comes from its own settlement time, not from
// the moment of writing.
Status TransactionalStore::count_games(StoreTransaction& t, std::span<const SeatSettlement> seats)
{
    for (const SeatSettlement& seat : seats) {
        if (seat.settlement.result == GameResult::Uncounted)
            continue;
        auto row = t.read_stats(seat.account);
        if (!row)
            return Error{row.error()};
        count_result(*row, seat.settlement.result, week_of(seat.settlement.at));
        if (auto written = t.write_stats(*row); !written)
            return written;
    }
    return Ok{};
}

Result<PlayerStats> TransactionalStore::load_stats(AccountId account, StoreTime now)
{
    return transact_for<PlayerStats>(Access::Read, "load stats", account_subject(account),
                                     [&](StoreTransaction& t) -> Result<PlayerStats> {
                                         // The statistics read cannot tell a missing account from
                                         // one that has not played: SQLite's answers both with a
                                         // blank row. The account is therefore looked up first.
                                         if (auto exists = t.read_account(account, RowLock::None); !exists)
                                             return Error{exists.error()};
                                         auto row = t.read_stats(account);
                                         if (!row)
                                             return Error{row.error()};
                                         return stats_in_week(*row, week_of(now));
                                     });
}

Result<std::vector<LeaderEntry>> TransactionalStore::load_leaders(Leaderboard board, StoreTime now, std::int64_t limit)
{
    return transact_for<std::vector<LeaderEntry>>(
        Access::Read, "load leaders", board == Leaderboard::Level ? "level" : "week",
        [&](StoreTransaction& t) -> Result<std::vector<LeaderEntry>> {
            // The clamp turns -1 into 0 and 5000 into 1000; SQLite would take a negative LIMIT as
            // no limit at all.
            auto rows = t.read_leaders(board, week_of(now), std::clamp<std::int64_t>(limit, 0, 1000));
            if (!rows)
                return Error{rows.error()};
            // The rows arrive in board order with ties already broken, so the position alone gives
            // the rank and no two entries share one.
            for (std::size_t i = 0; i < rows->size(); ++i)
                (*rows)[i].rank = static_cast<std::int64_t>(i) + 1;
            return std::move(*rows);
        });
}

Result<LeaderEntry> TransactionalStore::load_rank(Leaderboard board, AccountId account, StoreTime now)
{
    return transact_for<LeaderEntry>(
        Access::Read, "load rank", account_subject(account), [&](StoreTransaction& t) -> Result<LeaderEntry> {
            auto row = t.read_account(account, RowLock::None);
            if (!row)
                return Error{row.error()};
            auto stats = t.read_stats(account);
            if (!stats)
                return Error{stats.error()};
            const std::int64_t week = week_of(now);
            LeaderEntry entry{0, account, row->name, row->avatar, row->ramka, row->level, row->points,
                              stats_in_week(*stats, week).week_wins};
            if (board == Leaderboard::WeekWins && entry.week_wins == 0)
                return entry; // no win this week: not on the board
            // Counts the entries that sort before this one, so three ahead means rank 4. Rank 0 is
            // left for an account that is not on the weekly board.
            auto ahead = board == Leaderboard::Level ? t.count_level_ahead(account, entry.level, entry.points)
                                                     : t.count_week_ahead(account, week, entry.week_wins);
            if (!ahead)
                return Error{ahead.error()};
            entry.rank = *ahead + 1;
            return entry;
        });
}

} // namespace durak::server
