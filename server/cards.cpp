/*
 * Converts cards between their three forms: a position in the full 52-card order, a name such as
 * "10h", and an index within a smaller deck. Positions run suit by suit in blocks of 13, lowest
 * rank first, and the arithmetic here rests on that layout. Text is checked strictly before it
 * becomes a card, with errors returned as results. The seeded generator at the end turns its state
 * into bounded draws, which the shuffle uses.
 */
#include "server/cards.h"

#include <array>
#include <charconv>

namespace durak::server {

using platform::Error;
using platform::Result;

namespace {

constexpr int kRanksPerSuit = 13;
// Indexed by the numeric value of Suit, so the order here must match that enum.
constexpr std::array<char, 4> kSuitLetters{'p', 'h', 'b', 'k'};

// Decimal digits only, no sign, no leading zero unless the text is "0"; nothing else is a number
// on the wire.
bool parse_plain_decimal(std::string_view text, int& out)
{
    // Nine digits at most keeps the value, up to 999999999, within a 32-bit int.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    if (text.size() > 1 && text.front() == '0') {
        return false;
    }
    // from_chars alone would accept a leading minus and stop quietly at trailing text.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

} // namespace

// --- Suits, ranks, cards --------------------------------------------------------------------------

Card make_card(Suit suit, int rank)
{
    // Suit 1 with rank 7 gives 1 * 13 + (7 - 2) = 18; card_suit and card_rank undo this by
    // division and remainder. Nothing is range-checked, so callers validate first.
    return Card{static_cast<std::uint8_t>(static_cast<int>(suit) * kRanksPerSuit + (rank - kLowestRank))};
}

Suit card_suit(Card card)
{
    return static_cast<Suit>(card.position / kRanksPerSuit);
}

int card_rank(Card card)
{
    return card.position % kRanksPerSuit + kLowestRank;
}

char suit_letter(Suit suit)
{
    return kSuitLetters[static_cast<std::size_t>(suit)];
}

// The rank is written as a number even for court cards and aces, so an ace ends up as "14" plus
// its suit letter.
std::string card_name(Card card)
{
    std::string name = std::to_string(card_rank(card));
    name.push_back(suit_letter(card_suit(card)));
    return name;
}

// Splits off the last character as the suit and reads the rest as the rank: "10h" becomes suit 1,
// rank 10, position 21. "02h" is refused because of the leading zero.
Result<Card> parse_card_name(std::string_view name)
{
    if (name.size() < 2) {
        return Error{"card name '" + std::string(name) + "': too short"};
    }
    char letter = name.back();
    int suit = -1;
    for (std::size_t i = 0; i < kSuitLetters.size(); ++i) {
        if (kSuitLetters[i] == letter) {
            suit = static_cast<int>(i);
        }
    }
    if (suit < 0) {
        return Error{"card name '" + std::string(name) + "': no suit letter at the end"};
    }
    int rank = 0;
    if (!parse_plain_decimal(name.substr(0, name.size() - 1), rank) || rank < kLowestRank ||
        rank > kHighestRank) {
        return Error{"card name '" + std::string(name) + "': the rank must be 2 to 14"};
    }
    return make_card(static_cast<Suit>(suit), rank);
}

// Two trumps are compared by rank in the first branch, so the trump test only decides between
// different suits. Equal cards do not beat each other.
bool beats(Card cover, Card attack, Suit trump)
{
    if (card_suit(cover) == card_suit(attack)) {
        return card_rank(cover) > card_rank(attack);
    }
    return card_suit(cover) == trump;
}

// --- Decks and card indices -----------------------------------------------------------------------

int deck_card_count(DeckSize deck)
{
    switch (deck) {
    case DeckSize::Cards52: return 52;
    case DeckSize::Cards36: return 36;
    case DeckSize::Cards24: return 24;
    }
    // Reached only by a value outside the enumerators.
    return 52;
}

std::string_view deck_size_text(DeckSize deck)
{
    switch (deck) {
    case DeckSize::Cards52: return "52";
    case DeckSize::Cards36: return "36";
    case DeckSize::Cards24: return "24";
    }
    return "52";
}

Result<DeckSize> parse_deck_size(std::string_view text)
{
    for (DeckSize deck : {DeckSize::Cards52, DeckSize::Cards36, DeckSize::Cards24}) {
        if (text == deck_size_text(deck)) {
            return deck;
        }
    }
    return Error{"deck size '" + std::string(text) + "': must be 52, 36 or 24"};
}

// For 36 cards, 14 + 1 - 36 / 4 = 6; for 24 cards, 15 - 6 = 9.
int deck_lowest_rank(DeckSize deck)
{
    // The smaller decks keep the top of every block: six to ace, or nine to ace.
    return kHighestRank + 1 - deck_card_count(deck) / 4;
}

bool deck_contains(DeckSize deck, Card card)
{
    // The position test is needed because the rank wraps: position 64 would otherwise pass as an
    // ace.
    return card.position < kCardsInFullDeck && card_rank(card) >= deck_lowest_rank(deck);
}

// Cards come out in ascending position, so element i is the card that card_at_index returns for i.
std::vector<Card> deck_cards(DeckSize deck)
{
    std::vector<Card> cards;
    cards.reserve(static_cast<std::size_t>(deck_card_count(deck)));
    for (int position = 0; position < kCardsInFullDeck; ++position) {
        Card card{static_cast<std::uint8_t>(position)};
        if (deck_contains(deck, card)) {
            cards.push_back(card);
        }
    }
    return cards;
}

Result<Card> card_at_index(DeckSize deck, int index)
{
    int count = deck_card_count(deck);
    if (index < 0 || index >= count) {
        return Error{"card index " + std::to_string(index) + ": outside the " + std::to_string(count) +
                     "-card deck"};
    }
    // With 36 cards each suit keeps 9 and skips its lowest 4. Index 10 then gives 13 * 1 + 4 + 1 =
    // 18, rank 7 of suit 1, and card_index turns that back into 1 * 9 + (7 - 6) = 10.
    int per_suit = count / 4;
    int skipped = kRanksPerSuit - per_suit;
    return Card{static_cast<std::uint8_t>(kRanksPerSuit * (index / per_suit) + skipped + index % per_suit)};
}

Result<int> card_index(DeckSize deck, Card card)
{
    if (!deck_contains(deck, card)) {
        return Error{"card " + card_name(card) + ": not in the " + std::to_string(deck_card_count(deck)) +
                     "-card deck"};
    }
    int per_suit = deck_card_count(deck) / 4;
    return static_cast<int>(card_suit(card)) * per_suit + (card_rank(card) - deck_lowest_rank(deck));
}

Result<Card> parse_card_index(DeckSize deck, std::string_view text)
{
    int index = 0;
    if (!parse_plain_decimal(text, index)) {
        return Error{"card index '" + std::string(text) + "': not a decimal number"};
    }
    return card_at_index(deck, index);
}

// --- Seeded randomness ----------------------------------------------------------------------------

std::uint64_t SeededRandom::next()
{
    // The SplitMix64 generator: the sequence depends on the starting state alone, so changing a
    // constant or shift changes every seeded deal.
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// `bound` must not be 0, as it is used as a divisor. A redraw advances the state again, so one
// call may consume several values.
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
    // Fisher-Yates from the back: slot i - 1 swaps with a slot from 0 to i - 1, itself included.
    // Leaving itself out would make some orders impossible. Lists of zero or one card draw
    // nothing.
    for (std::size_t i = cards.size(); i > 1; --i) {
        std::size_t j = below(static_cast<std::uint32_t>(i));
        std::swap(cards[i - 1], cards[j]);
    }
}

} // namespace durak::server
