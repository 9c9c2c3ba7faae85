/*
 * Finds the held card's index by name, then shifts the nodes at i - 1 and i + 1 along x and keeps
 * their old positions for the way back. Both functions look the index up afresh, so a restore fits
 * only while the hand has kept its order since the push.
 */
#include "table/hand_neighbours.h"

namespace durak::table {

namespace {

// The card's index in the hand, by name (copies of one card share it); hand.size() when absent.
std::size_t index_in(const std::vector<platform::Ref<platform::Node>>& hand, const platform::Node& card)
{
    for (std::size_t i = 0; i < hand.size(); ++i)
        if (hand[i] && hand[i]->name() == card.name())
            return i;
    return hand.size();
}

platform::Node* at(const std::vector<platform::Ref<platform::Node>>& hand, std::size_t i)
{
    return i < hand.size() ? hand[i].get() : nullptr;
}

} // namespace

void push_neighbours(const std::vector<platform::Ref<platform::Node>>& hand, const platform::Node& card,
                     NeighbourPositions& saved)
{
    const std::size_t i = index_in(hand, card);
    if (i == hand.size())
        return;
    // Testing i first keeps i - 1 from wrapping round for the card at index 0; saved[0] then stays
    // as the caller had it.
    if (platform::Node* left = i > 0 ? at(hand, i - 1) : nullptr) {
        saved[0] = left->local_position();
        left->set_local_position(saved[0] - platform::Vec3{kNeighbourPush, 0, 0});
    }
    // For the last card i + 1 equals hand.size(), which at() turns into null.
    if (platform::Node* right = at(hand, i + 1)) {
        saved[1] = right->local_position();
        right->set_local_position(saved[1] + platform::Vec3{kNeighbourPush, 0, 0});
    }
}

void restore_neighbours(const std::vector<platform::Ref<platform::Node>>& hand, const platform::Node& card,
                        const NeighbourPositions& saved)
{
    const std::size_t i = index_in(hand, card);
    if (i == hand.size())
        return;
    if (platform::Node* left = i > 0 ? at(hand, i - 1) : nullptr)
        left->set_local_position(saved[0]);
    if (platform::Node* right = at(hand, i + 1))
        right->set_local_position(saved[1]);
}

} // namespace durak::table
