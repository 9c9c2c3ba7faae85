/*
 * Works out what a game gives each seat, and keeps results the database could not take until it
 * answers. finished_game makes the base outcomes, which finished_by_bot and with_first_win_bonus
 * adjust; add queues a table, next_try tells when to call retry.
 */
#include "server/game/settlement.h"

#include "platform/log.h"

#include <algorithm>

namespace durak::server {

std::vector<GameSettlement> finished_game(int seats, int stake, const std::vector<int>& finishers,
                                          const std::vector<int>& drawn)
{
    std::vector<GameSettlement> outcomes(static_cast<std::size_t>(std::max(seats, 0)));
    for (GameSettlement& outcome : outcomes)
        outcome.points = table_points(seats);
    // The index is the place: with 3 seats and finishers {2, 0}, seat 2 is paid for place 0, seat
    // 0 for place 1, and seat 1 keeps just the points. Skipped or drawn seats still use up their
    // place.
    for (std::size_t place = 0; place < finishers.size(); ++place) {
        const int seat = finishers[place];
        if (seat < 0 || seat >= seats)
            continue;
        GameSettlement& outcome = outcomes[static_cast<std::size_t>(seat)];
        if (std::find(drawn.begin(), drawn.end(), seat) != drawn.end()) {
            outcome.coins_delta = stake; // a share of the draw: the stake back, no win
            continue;
        }
        outcome.coins_delta = place_prize(seats, static_cast<int>(place), stake);
        outcome.won = true;
    }
    return outcomes;
}

GameSettlement left_game()
{
    return GameSettlement{};
}

void PendingResults::add(int table, std::vector<SeatSettlement> seats, MonotonicTime now)
{
    platform::log("table ", table, ": the game's result waits for the database; it is tried again every ",
                  kRetryInterval.count(), " s, its stakes held meanwhile");
    // Counts as tried now, so the first retry comes a full interval later.
    m_tables.push_back({table, std::move(seats), now});
}

std::vector<AccountId> PendingResults::retry(AccountStore& store, MonotonicTime now)
{
    std::vector<AccountId> settled;
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        if (now - it->tried < kRetryInterval) {
            ++it;
            continue;
        }
        const auto results = store.settle_table(it->seats);
        // Reports on the latest store call, so ask before making another.
        if (store.last_call_failed_in_database()) {
            it->tried = now; // the store logged why
            ++it;
            continue;
        }
        // Taken, or refused seat by seat by the store's rules (which logged why): either way done.
        platform::log("table ", it->code, ": the game's result is stored");
        // Results are matched to seats by index, and must be read before the erase destroys the
        // seats.
        for (std::size_t i = 0; i < it->seats.size(); ++i)
            if (results[i])
                settled.push_back(it->seats[i].account);
        it = m_tables.erase(it);
    }
    return settled;
}

std::optional<MonotonicTime> PendingResults::next_try() const
{
    std::optional<MonotonicTime> next;
    // Same limit as in retry: at exactly tried + kRetryInterval the table is due.
    for (const Table& table : m_tables)
        if (!next || table.tried + kRetryInterval < *next)
            next = table.tried + kRetryInterval;
    return next;
}

GameSettlement finished_by_bot(GameSettlement outcome)
{
    // Coins and points stay. Apply this before with_first_win_bonus, which pays only while won is
    // set.
    outcome.won = false;
    return outcome;
}

GameSettlement with_first_win_bonus(GameSettlement outcome, std::int32_t wins_before)
{
    if (outcome.won && wins_before == 0)
        outcome.coins_delta += kFirstWinBonus;
    return outcome;
}

} // namespace durak::server
