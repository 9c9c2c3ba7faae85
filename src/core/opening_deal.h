#pragma once
// The opening deal as the table shows it: the backs fly from the stock to every seat one after
// another, so the deal takes longer the more seats there are. The server adds this time to the
// first move of a game, so that the move's time starts once the hand has arrived; the room
// scene's deal must end within it (a scene test holds it to that).

#include <chrono>

namespace durak::core {

inline constexpr std::chrono::milliseconds kDealTimePerSeat{2200};

// The longest the client's opening deal takes at a table of `seats`.
constexpr std::chrono::milliseconds opening_deal_time(int seats)
{
    return seats > 0 ? kDealTimePerSeat * seats : std::chrono::milliseconds{0};
}

} // namespace durak::core
