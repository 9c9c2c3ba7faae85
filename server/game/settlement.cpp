#include "server/game/settlement.h"

#include <algorithm>

namespace durak::server {

std::vector<GameSettlement> finished_game(int seats, int stake, const std::vector<int>& finishers,
                                          const std::vector<int>& drawn)
{
    std::vector<GameSettlement> outcomes(static_cast<std::size_t>(std::max(seats, 0)));
    for (GameSettlement& outcome : outcomes) {
        outcome.points = table_points(seats);
        outcome.result = GameResult::Loss; // left holding cards, unless a place below says otherwise
    }
    for (std::size_t place = 0; place < finishers.size(); ++place) {
        const int seat = finishers[place];
        if (seat < 0 || seat >= seats)
            continue;
        GameSettlement& outcome = outcomes[static_cast<std::size_t>(seat)];
        if (std::find(drawn.begin(), drawn.end(), seat) != drawn.end()) {
            outcome.coins_delta = stake; // a share of the draw: the stake back, no win
            outcome.result = GameResult::Draw;
            continue;
        }
        outcome.coins_delta = place_prize(seats, static_cast<int>(place), stake);
        outcome.won = true;
        outcome.result = GameResult::Win;
    }
    return outcomes;
}

GameSettlement left_game()
{
    return GameSettlement{};
}

} // namespace durak::server
