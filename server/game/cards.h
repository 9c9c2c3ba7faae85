#pragma once
// Cards as the game server uses them: the game's card vocabulary (core/cards.h) in the server's
// namespace, and the seeded shuffle that makes a table's deal reproducible from its seed.

#include "core/cards.h"

#include <cstdint>
#include <vector>

namespace durak::server {

using core::beats;
using core::Card;
using core::card_at_index;
using core::card_index;
using core::card_name;
using core::card_rank;
using core::card_suit;
using core::deck_card_count;
using core::deck_cards;
using core::deck_contains;
using core::deck_lowest_rank;
using core::deck_size_text;
using core::DeckSize;
using core::kCardsInFullDeck;
using core::kHighestRank;
using core::kLowestRank;
using core::make_card;
using core::parse_card_index;
using core::parse_card_name;
using core::parse_deck_size;
using core::Suit;
using core::suit_letter;

// A small deterministic generator (SplitMix64). The standard library's engines are deterministic
// but its distributions and std::shuffle are not the same on every library, and a table's deal must
// replay from its seed anywhere.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next();
    // Uniform in 0 .. bound − 1; bound must be at least 1.
    std::uint32_t below(std::uint32_t bound);
    // Fisher–Yates over the whole vector.
    void shuffle(std::vector<Card>& cards);

private:
    std::uint64_t m_state;
};

} // namespace durak::server
