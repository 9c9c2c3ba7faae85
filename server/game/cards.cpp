#include "server/game/cards.h"

#include <cstdint>
#include <utility>

namespace durak::server {

std::uint64_t SeededRandom::next()
{
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t SeededRandom::below(std::uint32_t bound)
{
    // Rejection keeps the draw uniform: values in the incomplete last block of `bound` are redrawn.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value = next();
    while (value >= limit) {
        value = next();
    }
    return static_cast<std::uint32_t>(value % bound);
}

void SeededRandom::shuffle(std::vector<Card>& cards)
{
    for (std::size_t i = cards.size(); i > 1; --i) {
        std::size_t j = below(static_cast<std::uint32_t>(i));
        std::swap(cards[i - 1], cards[j]);
    }
}

} // namespace durak::server
