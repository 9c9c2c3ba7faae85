/*
 * Works out what each seat gets from a game, in seat order. Every seat first receives the points
 * for the table's size; the finishing order then adds coins and wins. A player who left gets an
 * all-default settlement, without points.
 */
#include "server/settlement.h"

#include <algorithm>

namespace durak::server {

std::int64_t place_prize(int seats, int place, int stake)
{
    const std::int64_t s = stake;
    if (place < 0)
        return 0;
    switch (seats) {
    case 2:
    case 3: return 2 * s;
    // With a stake of 100 the places pay 200, 150, 100 and 0; an odd stake rounds second place up,
    // so 5 pays 8.
    case 4: return place == 0 ? 2 * s : place == 1 ? (3 * s + 1) / 2 : place == 2 ? s : 0;
    case 5:
    case 6: return place == 0 ? 3 * s : place == 1 ? 2 * s : place == 2 ? s : 0;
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

std::vector<GameSettlement> finished_game(int seats, int stake, const std::vector<int>& finishers,
                                          const std::vector<int>& drawn)
{
    // Clamped first, since a negative count cast to `size_t` would ask for a huge vector.
    std::vector<GameSettlement> outcomes(static_cast<std::size_t>(std::max(seats, 0)));
    for (GameSettlement& outcome : outcomes)
        outcome.points = table_points(seats);
    // A drawn or out-of-range seat still uses up its place, so later finishers are not moved up.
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

} // namespace durak::server
