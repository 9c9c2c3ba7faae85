#pragma once
// What a game is worth, by the table the client's results screen counts with (core/prizes.h): the
// prize by table size and place, the stake a loser leaves behind, the stakes returned to a draw's
// last finishers, the experience by table size; and what a game broken off costs (the leaver's stake, nobody else's). Pure functions: the
// table hands the outcomes to the account store (`AccountStore::settle_table`), which consumes the
// held stake, pays `coins_delta`, adds the points with level-ups and counts the win.

#include "core/prizes.h"
#include "server/app/server_clock.h"
#include "server/store/account_store.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace durak::server {

// --- The tables (core/prizes.h) ------------------------------------------------------------------

using core::place_prize;
using core::table_points;

// --- Outcomes -------------------------------------------------------------------------------------

// One per seat, in seat order, of a game that ended normally. Finishers (`Table_Win`) are paid
// their place's prize and count a win; the seat left holding cards pays its stake. On a draw the
// seats that ran out together at the last bout (`drawn`, the last finishers) get their stakes back
// and count no win, while the finishers before them keep their places and prizes. Everybody gets
// the table's points.
std::vector<GameSettlement> finished_game(int seats, int stake, const std::vector<int>& finishers,
                                          const std::vector<int>& drawn);

// The seat that broke a game off by leaving: the stake is consumed, nothing is paid.
GameSettlement left_game();

// --- Results waiting for the store ----------------------------------------------------------------

// Tables whose result the store could not take when their game ended (the database went away): each
// is tried again, whole, until the store takes it, while the server goes on serving. Its stakes stay
// held meanwhile: a player leaving the table does not get one back, and a restart returns them all.
// A stake the store gave back in between is not paid out (`GameSettlement::stake`), so a result is
// paid once however often it is tried.
class PendingResults {
public:
    static constexpr std::chrono::seconds kRetryInterval{1};

    void add(int table, std::vector<SeatSettlement> seats, MonotonicTime now);
    // Tries again every table whose time has come (all of them with `now` = MonotonicTime::max()).
    // Gives the accounts whose results the store took, to be shown their new profiles.
    std::vector<AccountId> retry(AccountStore& store, MonotonicTime now);
    bool empty() const { return m_tables.empty(); }
    // When the next try is due; nothing when no result waits.
    std::optional<MonotonicTime> next_try() const;

private:
    struct Table {
        int code = 0;
        std::vector<SeatSettlement> seats;
        MonotonicTime tried{}; // when it was last tried
    };
    std::vector<Table> m_tables;
};

// --- One seat's adjustments -----------------------------------------------------------------------

// A game the table's bot finished for a person (two time-outs in a row, the seat never taken
// back): the place's coins are paid, since the stake was the person's, but the win is not theirs,
// so it counts in no statistics, earns no achievement and brings no offer.
GameSettlement finished_by_bot(GameSettlement outcome);

// An account's first won game pays this much more, so that a new player can buy a first item
// (the cheapest cost 5 000) within a first session of a few games.
inline constexpr std::int32_t kFirstWinBonus = 5'000;
// `wins_before`: the account's wins before this game (`Player.Pobed`).
GameSettlement with_first_win_bonus(GameSettlement outcome, std::int32_t wins_before);

} // namespace durak::server
