/*
 * Integer-only payout and points rules, without any state.
 */
#include "core/prizes.h"

namespace durak::core {

std::int64_t place_prize(int seats, int place, std::int64_t stake)
{
    // Needed because the 2 and 3 seat cases pay without looking at the place.
    if (place < 0)
        return 0;
    switch (seats) {
    case 2:
    case 3: return 2 * stake;
    // Adding 1 before halving rounds up: stake 25 pays 50, 38, 25, then 0.
    case 4: return place == 0 ? 2 * stake : place == 1 ? (3 * stake + 1) / 2 : place == 2 ? stake : 0;
    case 5:
    case 6: return place == 0 ? 3 * stake : place == 1 ? 2 * stake : place == 2 ? stake : 0;
    default: return 0;
    }
}

int table_points(int seats)
{
    switch (seats) {
    case 2: return 100;
    case 3: return 70;
    case 4:
    case 5: return 60;
    case 6: return 30;
    default: return 0;
    }
}

std::int64_t next_level_threshold(std::int64_t threshold)
{
    // For example, 25 gives 126 / 2 = 63.
    return (threshold * 5 + 1) / 2;
}

} // namespace durak::core
