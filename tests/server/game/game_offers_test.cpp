// The results screen's offer: what a settled game offers to pay once more, and that it is paid
// once, for the latest game, and only for a while.

#include "server/game/game_offers.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

using namespace std::chrono_literals;

TEST(GameOffers, TheSumIsTheWinningsOrTheStake)
{
    struct Case {
        const char* what;
        GameSettlement settled;
        std::int32_t stake;
        std::int32_t sum;
    };
    // Each sum is the distance between the first figure, the payout, and the stake: 300 against
    // 100 gives 200, 0 against 100 gives 100, and 100 against 100 gives nothing.
    const Case cases[] = {
        {"a win of two stakes", {200, 100, true}, 100, 100},
        {"first of six", {300, 30, true}, 100, 200},
        {"a place that pays the stake only", {100, 30, true}, 100, 0},
        {"a loss", {0, 30, false}, 100, 100},
        {"a shared draw: the stake came back", {100, 30, false}, 100, 0},
        {"a free table", {0, 100, true}, 0, 0},
        {"a loss at a free table", {0, 30, false}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_offer_sum(c.settled, c.stake), c.sum) << c.what;
}

TEST(GameOffers, PaysOnceTheLatestGameAndOnlyForAWhile)
{
    GameOffers offers;
    const AccountId anna{1}, boris{2};
    EXPECT_FALSE(offers.claim(anna, 0ms)) << "no game, no offer";

    offers.offer(anna, 100, 0ms);
    // The second offer replaces the first and is not added to it, so the claim gives 250 and not
    // 350.
    offers.offer(anna, 250, 1'000ms);
    EXPECT_EQ(offers.claim(anna, 2'000ms), 250) << "the latest game's";
    EXPECT_FALSE(offers.claim(anna, 3'000ms)) << "once";

    offers.offer(boris, 100, 0ms);
    offers.offer(boris, 0, 1'000ms);
    EXPECT_FALSE(offers.holds(boris)) << "a game that offers nothing takes the earlier offer away";

    offers.offer(anna, 100, 0ms);
    // Offered at 0 ms and asked for one millisecond past the limit. The refused claim must also
    // leave nothing held, which the next line checks.
    EXPECT_FALSE(offers.claim(anna, GameOffers::kValidFor + 1ms)) << "run out";
    EXPECT_FALSE(offers.holds(anna));
}

} // namespace
} // namespace durak::server
