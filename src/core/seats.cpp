/*
 * Walks the seats as a ring, passing over finishers, and builds the neighbour, transfer and
 * throw-in rules on that one walk. The walk reports -1 when it finds no other seat, and the
 * callers pass that on or compare against it.
 */
#include "core/seats.h"

#include <algorithm>

namespace durak::core {

namespace {

// The nearest seat in the game `step` by `step` (1 or seats − 1) from `seat`.
int nearest_in_game(int seat, int seats, std::span<const int> finishers, int step)
{
    if (seats <= 0 || seat < 0 || seat >= seats)
        return -1;
    // Distances stop at seats − 1, so the walk visits every other seat once and never returns the
    // starting one.
    for (int distance = 1; distance < seats; ++distance) {
        const int other = (seat + distance * step) % seats;
        if (seat_in_game(other, seats, finishers))
            return other;
    }
    return -1;
}

} // namespace

bool seat_in_game(int seat, int seats, std::span<const int> finishers)
{
    return seat >= 0 && seat < seats && std::find(finishers.begin(), finishers.end(), seat) == finishers.end();
}

int next_seat_in_game(int seat, int seats, std::span<const int> finishers)
{
    return nearest_in_game(seat, seats, finishers, 1);
}

int previous_seat_in_game(int seat, int seats, std::span<const int> finishers)
{
    // A step of seats − 1 goes back by one without a negative remainder: from seat 0 of 4 it
    // visits 3, 2 and 1.
    return nearest_in_game(seat, seats, finishers, seats - 1);
}

bool is_live_neighbour(int seat, int defender, int seats, std::span<const int> finishers)
{
    if (seat == defender || !seat_in_game(seat, seats, finishers))
        return false;
    return seat == next_seat_in_game(defender, seats, finishers) ||
           seat == previous_seat_in_game(defender, seats, finishers);
}

int next_defender(int attacker, int seats, std::span<const int> finishers)
{
    // With two players left the walk comes round again: attacker 0 gives defender 1, and the next
    // defender is seat 0 itself.
    const int defender = next_seat_in_game(attacker, seats, finishers);
    return defender < 0 ? -1 : next_seat_in_game(defender, seats, finishers);
}

bool may_throw_in(int seat, int attacker, int defender, int seats, bool throw_in_by_all,
                  std::span<const int> finishers)
{
    if (seat == defender)
        return false;
    // `seats` is the size of the table, not the number still playing, so a table of four keeps the
    // neighbours rule after someone has come out.
    if (seat == attacker || throw_in_by_all || seats < 4)
        return true;
    return is_live_neighbour(seat, defender, seats, finishers);
}

} // namespace durak::core
