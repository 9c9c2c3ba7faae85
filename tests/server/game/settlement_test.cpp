/*
 * Checks what a finished game pays each seat, whether the seat is credited with a win and how much
 * experience it earns. finished_game takes the seat count, stake, finishing order and drawn seats,
 * and returns one GameSettlement per seat, indexed by seat and not by place. A settlement can then
 * pass through finished_by_bot and with_first_win_bonus, in that order. The amounts assume the
 * stake was taken beforehand, so a loser shows 0 and not a negative sum.
 */
#include "server/game/settlement.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

TEST(Settlement, AFinishedGamePaysFinishersAndChargesTheLoser)
{
    // Six seats: seats 4, 1, 0, 5, 2 came out in that order; seat 3 was left holding cards.
    const auto outcomes = finished_game(6, 100, {4, 1, 0, 5, 2}, {});
    ASSERT_EQ(outcomes.size(), 6U);
    // Seat 4 came out first and gets three stakes, seat 1 two, seat 0 one. Seats 5 and 2 get no
    // coins yet still count as winners, because only seat 3 lost.
    const std::int64_t coins[] = {100, 200, 0, 0, 300, 0};
    for (int seat = 0; seat < 6; ++seat) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].coins_delta, coins[seat]) << seat;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].won, seat != 3) << seat;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].points, 30) << "points in every outcome";
    }
    EXPECT_EQ(left_game().coins_delta, 0) << "the leaver's stake is consumed";
    EXPECT_EQ(left_game().points, 0);
}

TEST(Settlement, ADrawReturnsTheStakesOfTheLastFinishersOnlyAndEarlierFinishersKeepTheirPrizes)
{
    // The drawn seats are the tail of the finishing order. In the six-seat case seat 2 and the
    // drawn seats all get 250, but seat 2 gets it as the third prize, so only the won flag tells
    // them apart.
    const struct {
        const char* what;
        int seats;
        std::vector<int> finishers;
        std::vector<int> drawn;
        std::vector<std::int64_t> coins; // by seat
        std::vector<bool> won;           // by seat
    } cases[] = {
        {"two seats run out together", 2, {0, 1}, {0, 1}, {250, 250}, {false, false}},
        {"four seats: 0 and 1 out earlier, 2 and 3 together", 4, {0, 1, 3, 2}, {3, 2}, {500, 375, 250, 250},
         {true, true, false, false}},
        {"six seats: three out earlier, three together", 6, {5, 0, 2, 1, 3, 4}, {1, 3, 4},
         {500, 250, 250, 250, 250, 750}, {true, false, true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcomes = finished_game(c.seats, 250, c.finishers, c.drawn);
        ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(c.seats));
        for (int seat = 0; seat < c.seats; ++seat) {
            const GameSettlement& outcome = outcomes[static_cast<std::size_t>(seat)];
            EXPECT_EQ(outcome.coins_delta, c.coins[static_cast<std::size_t>(seat)]) << "seat " << seat;
            EXPECT_EQ(outcome.won, c.won[static_cast<std::size_t>(seat)]) << "seat " << seat;
            EXPECT_EQ(outcome.points, table_points(c.seats));
        }
    }
}

TEST(Settlement, ABotsWinCountsForNobodyAndOnlyAFirstOwnWinPaysTheBonus)
{
    const GameSettlement won{200, 100, true};
    const GameSettlement lost{0, 100, false};
    const struct {
        const char* what;
        GameSettlement outcome;
        bool by_bot;
        std::int32_t wins_before;
        std::int64_t coins;
        bool counted;
    } cases[] = {
        {"a first own win", won, false, 0, 200 + kFirstWinBonus, true},
        {"a later own win", won, false, 3, 200, true},
        {"a first win the bot made", won, true, 0, 200, false},
        {"a first loss", lost, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameSettlement outcome = c.by_bot ? finished_by_bot(c.outcome) : c.outcome;
        // The bonus must come after finished_by_bot, which clears won and keeps the coins: a bot's
        // first win then stays at 200.
        outcome = with_first_win_bonus(outcome, c.wins_before);
        EXPECT_EQ(outcome.coins_delta, c.coins);
        EXPECT_EQ(outcome.won, c.counted);
        EXPECT_EQ(outcome.points, 100) << "experience in every case";
    }
}

TEST(Settlement, ExperienceDependsOnTheTableSizeOnly)
{
    // Indexed from two seats up, so four and five seats both read 60.
    const int points[] = {100, 70, 60, 60, 30};
    for (int seats = 2; seats <= 6; ++seats)
        EXPECT_EQ(table_points(seats), points[seats - 2]) << seats;
}

} // namespace
} // namespace durak::server
