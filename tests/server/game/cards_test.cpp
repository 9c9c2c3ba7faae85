#include "server/game/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace durak::server {
namespace {

TEST(SeededRandom, ReplaysFromItsSeedOnAnyStandardLibrary)
{
    // The published first output of SplitMix64 for seed 0: the shuffle must not depend on the
    // standard library's engines or distributions.
    SeededRandom zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);

    std::vector<Card> first = deck_cards(DeckSize::Cards36);
    std::vector<Card> second = first;
    std::vector<Card> other = first;
    SeededRandom a(12345), b(12345), c(54321);
    a.shuffle(first);
    b.shuffle(second);
    c.shuffle(other);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    std::vector<Card> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, deck_cards(DeckSize::Cards36));

    SeededRandom bounded(7);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t value = bounded.below(5);
        ASSERT_LT(value, 5u);
        ++seen[value];
    }
    for (int count : seen) {
        EXPECT_GT(count, 100);
    }
}

} // namespace
} // namespace durak::server
