#pragma once
// Stake positions 1 to 13, shared by the room filter and the create-room panel; position 0 means no
// stake chosen.

#include <array>
#include <string>

namespace durak::core {

inline constexpr std::array<int, 13> kStakes{100, 250, 500, 1000, 2500, 5000, 10000,
                                             25000, 50000, 100000, 250000, 500000, 1000000};

// The stake of a position 1..13; any other position stands for itself (0 gives 0).
inline int stake_of_position(int position)
{
    return position >= 1 && position <= 13 ? kStakes[static_cast<std::size_t>(position - 1)] : position;
}

// "10K", "1KK" from 10 000 up, plain digits below.
inline std::string stake_caption(int stake)
{
    if (stake >= 1000000 && stake % 1000000 == 0)
        return std::to_string(stake / 1000000) + "KK";
    if (stake >= 10000 && stake % 1000 == 0)
        return std::to_string(stake / 1000) + "K";
    return std::to_string(stake);
}

} // namespace durak::core
