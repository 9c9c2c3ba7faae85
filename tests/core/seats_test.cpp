#include "core/seats.h"

#include <gtest/gtest.h>

#include <vector>

namespace durak::core {
namespace {

struct NeighbourCase {
    int seats;
    std::vector<int> finishers;
    int defender;
    std::vector<int> neighbours; // every seat for which is_live_neighbour holds
};

TEST(Seats, NeighboursAreTheDefendersNearestSeatsStillInTheGame)
{
    const NeighbourCase cases[] = {
        // Nobody out: the seats beside the defender by number, round the table.
        {4, {}, 0, {1, 3}},
        {4, {}, 2, {1, 3}},
        {5, {}, 4, {0, 3}},
        {6, {}, 5, {0, 4}},
        {6, {}, 3, {2, 4}},
        // A seat that is out no longer separates the seats beside it.
        {5, {3}, 2, {1, 4}},
        {5, {3}, 4, {0, 2}},
        {6, {0, 1}, 2, {3, 5}},
        {6, {5, 0}, 1, {2, 4}},
        // Two seats left: the other one is the neighbour on both sides.
        {5, {0, 1, 3}, 2, {4}},
    };
    for (const NeighbourCase& c : cases) {
        std::vector<int> found;
        for (int seat = 0; seat < c.seats; ++seat)
            if (is_live_neighbour(seat, c.defender, c.seats, c.finishers))
                found.push_back(seat);
        EXPECT_EQ(found, c.neighbours) << c.seats << " seats, defender " << c.defender << ", "
                                       << c.finishers.size() << " out";
    }
}

TEST(Seats, NextAndPreviousSkipSeatsThatAreOut)
{
    const std::vector<int> out{3, 4};
    EXPECT_EQ(next_seat_in_game(2, 6, out), 5);
    EXPECT_EQ(next_seat_in_game(5, 6, out), 0);
    EXPECT_EQ(previous_seat_in_game(5, 6, out), 2);
    EXPECT_EQ(previous_seat_in_game(0, 6, out), 5);
    EXPECT_FALSE(seat_in_game(3, 6, out));
    EXPECT_TRUE(seat_in_game(2, 6, out));
    // The last seat in the game has no other; seats outside the table have none.
    EXPECT_EQ(next_seat_in_game(1, 3, std::vector<int>{0, 2}), -1);
    EXPECT_EQ(next_seat_in_game(6, 6, {}), -1);
    EXPECT_FALSE(seat_in_game(-1, 6, {}));
    EXPECT_FALSE(is_live_neighbour(3, 2, 6, out)); // out of the game itself
}

TEST(Seats, TheNextDefenderIsTheSeatInTheGameAfterTheDefender)
{
    struct Case {
        int seats;
        std::vector<int> finishers;
        int attacker;
        int next_defender;
    };
    const Case cases[] = {
        // Nobody out: two seats after the attacker, round the table.
        {3, {}, 2, 1},
        {2, {}, 1, 1},
        {2, {}, 0, 0},
        {6, {}, 5, 1},
        // Seats that are out are skipped, both the defender's and the next defender's.
        {3, {2}, 0, 0},
        {3, {2}, 1, 1},
        {4, {1}, 0, 3},
        {4, {2}, 0, 3},
        {4, {2}, 1, 0},
        {5, {1, 2}, 0, 4},
        // No attacker of the table, or nobody else left.
        {4, {}, -1, -1},
        {4, {}, 4, -1},
        {3, {0, 2}, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_defender(c.attacker, c.seats, c.finishers), c.next_defender)
            << c.seats << " seats, attacker " << c.attacker << ", " << c.finishers.size() << " out";
}

TEST(Seats, EverybodyThrowsInAtSmallTablesOrByTheFlagOtherwiseOnlyTheNeighbours)
{
    struct Case {
        int seats;
        bool by_all;
        std::vector<int> finishers;
        int attacker, defender;
        std::vector<int> may; // every seat that may throw in
    };
    const Case cases[] = {
        {3, false, {}, 0, 1, {0, 2}},
        {2, false, {}, 1, 0, {1}},
        {6, true, {}, 0, 1, {0, 2, 3, 4, 5}},
        {6, false, {}, 0, 1, {0, 2}},
        {6, false, {}, 2, 3, {2, 4}},
        {5, false, {3}, 1, 2, {1, 4}},
        {4, false, {}, 3, 1, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> found;
        for (int seat = 0; seat < c.seats; ++seat)
            if (may_throw_in(seat, c.attacker, c.defender, c.seats, c.by_all, c.finishers))
                found.push_back(seat);
        EXPECT_EQ(found, c.may) << c.seats << " seats, defender " << c.defender << (c.by_all ? ", by all" : "");
    }
}

} // namespace
} // namespace durak::core
