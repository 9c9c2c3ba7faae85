/*
 * Checks the arithmetic that turns a game's end into coins and experience, without a store.
 * place_prize gives the amount for one place, and finished_game applies it to the order in which
 * seats came out, giving one GameSettlement per seat. Stakes were taken before the game, so
 * coins_delta is the gross amount paid back: 0 means that the stake is lost.
 */
#include "server/settlement.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

TEST(Settlement, PrizesFollowTheResultsScreenByTableSizeAndPlace)
{
    const struct {
        int seats;
        int stake;
        std::vector<std::int64_t> by_place; // places 0, 1, 2, 3
    } cases[] = {
        {2, 100, {200, 200, 200, 200}},
        {3, 100, {200, 200, 200, 200}},
        {4, 100, {200, 150, 100, 0}},
        {4, 15, {30, 23, 15, 0}}, // 1.5 stakes rounded up
        {5, 100, {300, 200, 100, 0}},
        {6, 100, {300, 200, 100, 0}},
        {6, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        for (int place = 0; place < 4; ++place)
            EXPECT_EQ(place_prize(c.seats, place, c.stake), c.by_place[static_cast<std::size_t>(place)])
                << c.seats << " seats, stake " << c.stake << ", place " << place;
    // Two stakes of 2 000 000 000 exceed 32 bits, so the product has to be made in 64.
    EXPECT_EQ(place_prize(6, 1, 2'000'000'000), 4'000'000'000) << "no overflow at the largest stakes";
}

TEST(Settlement, AFinishedGamePaysFinishersChargesTheLoserAndReturnsStakesOnADraw)
{
    // Six seats: seats 4, 1, 0, 5, 2 came out in that order; seat 3 was left holding cards.
    const auto outcomes = finished_game(6, 100, {4, 1, 0, 5, 2}, false);
    ASSERT_EQ(outcomes.size(), 6U);
    // Indexed by seat, not by place: seat 4 came out first and gets 300, seat 1 gets 200, seat 0
    // gets 100. The sum is 600, the six stakes.
    const std::int64_t coins[] = {100, 200, 0, 0, 300, 0};
    for (int seat = 0; seat < 6; ++seat) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].coins_delta, coins[seat]) << seat;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].won, seat != 3) << seat;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(seat)].points, 30) << "points in every outcome";
    }

    const auto draw = finished_game(2, 250, {0, 1}, true);
    for (const GameSettlement& outcome : draw) {
        EXPECT_EQ(outcome.coins_delta, 250) << "the stake comes back";
        EXPECT_FALSE(outcome.won);
        EXPECT_EQ(outcome.points, 100);
    }
    EXPECT_EQ(left_game().coins_delta, 0) << "the leaver's stake is consumed";
    EXPECT_EQ(left_game().points, 0);
}

TEST(Settlement, ExperienceDependsOnTheTableSizeOnly)
{
    // Indexed by seats - 2, so six seats give 30.
    const int points[] = {100, 70, 60, 60, 30};
    for (int seats = 2; seats <= 6; ++seats)
        EXPECT_EQ(table_points(seats), points[seats - 2]) << seats;
}

} // namespace
} // namespace durak::server
