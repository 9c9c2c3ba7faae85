#pragma once
// What a game is worth, one table for both sides: the server settles by it and the client's results
// screen counts up by it. Coins are 64-bit because the largest stake times the largest prize does not
// fit an int.

#include <cstdint>

namespace durak::core {

// Coins paid to the finisher at `place` (0 = first out), the stake included: 2 or 3 seats pay every
// finisher 2 × stake; 4 seats pay 2, 1.5 (rounded up) and 1 × stake to the first three; 5 or 6 seats
// pay 3, 2 and 1 × stake; other places, and other table sizes, get nothing.
std::int64_t place_prize(int seats, int place, std::int64_t stake);

// Experience points of one game, whatever its outcome: 100, 70, 60, 60, 30 for 2 to 6 seats; 0
// for any other size.
int table_points(int seats);

// An account's first won game pays this much more, so that a new player can buy a first item (the
// cheapest costs 5 000) within a first session of a few games. It is no part of the game's sum, so
// the results' offer never pays it again.
inline constexpr std::int32_t kFirstWinBonus = 5'000;

// The points needed for the level after the next one: the threshold × 2.5, rounded up.
std::int64_t next_level_threshold(std::int64_t threshold);

} // namespace durak::core
