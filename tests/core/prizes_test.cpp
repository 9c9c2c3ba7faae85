/*
 * Pins the prize and points arithmetic to tables of worked values, with rounding, large stakes and
 * an invalid place as cases of their own.
 */
#include "core/prizes.h"

#include <gtest/gtest.h>

#include <vector>

namespace durak::core {
namespace {

TEST(Prizes, ByTableSizeAndPlaceWithTheStakeIncluded)
{
    const struct {
        int seats;
        std::int64_t stake;
        // At 2 and 3 seats the same double stake is expected for places 0 to 3, so place_prize
        // does not single out a loser there.
        std::vector<std::int64_t> by_place; // places 0, 1, 2, 3
    } cases[] = {
        {2, 100, {200, 200, 200, 200}},
        {3, 100, {200, 200, 200, 200}},
        {4, 100, {200, 150, 100, 0}},
        {4, 15, {30, 23, 15, 0}}, // 1.5 stakes rounded up
        {5, 100, {300, 200, 100, 0}},
        {6, 100, {300, 200, 100, 0}},
        {6, 0, {0, 0, 0, 0}},
        {7, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        for (int place = 0; place < 4; ++place)
            EXPECT_EQ(place_prize(c.seats, place, c.stake), c.by_place[static_cast<std::size_t>(place)])
                << c.seats << " seats, stake " << c.stake << ", place " << place;
    // Twice 2'000'000'000 exceeds a signed 32-bit integer, so the multiplication has to be done in
    // 64 bits.
    EXPECT_EQ(place_prize(6, 1, 2'000'000'000), 4'000'000'000) << "no overflow at the largest stakes";
    EXPECT_EQ(place_prize(6, -1, 100), 0);
}

TEST(Prizes, PointsByTableSizeAndTheNextLevelsThreshold)
{
    const int points[] = {0, 0, 100, 70, 60, 60, 30, 0};
    for (int seats = 0; seats < 8; ++seats)
        EXPECT_EQ(table_points(seats), points[seats]) << seats << " seats";
    EXPECT_EQ(next_level_threshold(100), 250);
    // Both values are 2.5 times the argument.
    EXPECT_EQ(next_level_threshold(15), 38) << "37.5 rounded up";
}

} // namespace
} // namespace durak::core
