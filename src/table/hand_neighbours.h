#pragma once
// A card lifted from the hand pushes its two neighbours aside so it can be seen whole, and lets them
// back when it returns. Both hand-card behaviours (the lift-and-drag one and the tap-and-drag one)
// do this, so it lives here once.

#include <array>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/node.h"

namespace durak::table {

// How far each neighbour moves aside, in the hand's units.
inline constexpr float kNeighbourPush = 100;

// The neighbours' positions before the push: left, right.
using NeighbourPositions = std::array<platform::Vec3, 2>;

// Moves the cards on either side of `card` in `hand` (left to right) aside and notes where they
// were; nothing when the card is not in the hand.
void push_neighbours(const std::vector<platform::Ref<platform::Node>>& hand, const platform::Node& card,
                     NeighbourPositions& saved);
// Puts them back where push_neighbours found them.
void restore_neighbours(const std::vector<platform::Ref<platform::Node>>& hand, const platform::Node& card,
                        const NeighbourPositions& saved);

} // namespace durak::table
