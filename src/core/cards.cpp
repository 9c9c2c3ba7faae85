/*
 * Converts cards between their forms: position, suit and rank, name, and index in a deck. The
 * position is the hub, so a name or an index is first turned into a position and everything else
 * is computed from there. Deck sizes rest on deck_card_count, from which the lowest rank and the
 * cards per suit are derived. Parsers check the text, then hand the number to the numeric
 * functions, and a refusal comes back as an Error holding the offending input.
 */
#include "core/cards.h"

#include "core/text_fields.h"


namespace durak::core {

using platform::Error;
using platform::Result;

namespace {

// The length of a suit's block. make_card multiplies by it, card_suit and card_rank divide by it,
// and card_at_index uses it to step between blocks.
constexpr int kRanksPerSuit = 13;

} // namespace

// --- Suits, ranks, cards --------------------------------------------------------------------------

Card make_card(Suit suit, int rank)
{
    // Rank 10 of suit H gives 13 × 1 + 8 = 21. The rank is not checked here: 15 in suit P would
    // give 13, the two of H, so callers check it first.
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

std::string card_name(Card card)
{
    std::string name = std::to_string(card_rank(card));
    name.push_back(suit_letter(card_suit(card)));
    return name;
}

Result<Card> parse_card_name(std::string_view name)
{
    // The shortest name is one digit and a letter. The check also keeps back() away from an empty
    // view.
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
    // Everything before the letter must be the number, so "10h" leaves "10". Text that is no
    // number and a number out of range share one refusal.
    const auto rank = parse_plain_decimal(name.substr(0, name.size() - 1));
    if (!rank || *rank < kLowestRank || *rank > kHighestRank) {
        return Error{"card name '" + std::string(name) + "': the rank must be 2 to 14"};
    }
    return make_card(static_cast<Suit>(suit), *rank);
}

bool beats(Card cover, Card attack, Suit trump)
{
    return beats_face(card_rank(cover), card_suit(cover), card_rank(attack), card_suit(attack), trump);
}

// --- Trumps --------------------------------------------------------------------------------------

bool second_trump_in_force(bool two_trumps, int face_down_cards)
{
    // The second trump card is the last face-down card, so it is drawn once the stock is down to
    // the trump card.
    return two_trumps && face_down_cards >= 1;
}

// --- Decks and card indices -----------------------------------------------------------------------

int deck_card_count(DeckSize deck)
{
    switch (deck) {
    case DeckSize::Cards52: return 52;
    case DeckSize::Cards36: return 36;
    case DeckSize::Cards24: return 24;
    }
    // Reached only by a value outside the enumerators, which then counts as the full deck.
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

std::optional<DeckSize> deck_of_count(int cards)
{
    for (DeckSize deck : {DeckSize::Cards52, DeckSize::Cards36, DeckSize::Cards24}) {
        if (cards == deck_card_count(deck)) {
            return deck;
        }
    }
    return std::nullopt;
}

int deck_lowest_rank(DeckSize deck)
{
    // The smaller decks keep the top of every block: six to ace, or nine to ace.
    return kHighestRank + 1 - deck_card_count(deck) / 4;
}

bool deck_contains(DeckSize deck, Card card)
{
    // The position is tested first because the rank wraps around: position 60 would read as rank
    // 10 and pass for every deck size.
    return card.position < kCardsInFullDeck && card_rank(card) >= deck_lowest_rank(deck);
}

std::vector<Card> deck_cards(DeckSize deck)
{
    std::vector<Card> cards;
    cards.reserve(static_cast<std::size_t>(deck_card_count(deck)));
    // Walking positions upwards yields index order, since each deck keeps the top of every block.
    // With 36 cards, element 0 is position 4, the six of P.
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
    // With 36 cards a suit has 9 and skips 4, so index 10 becomes 13 × 1 + 4 + 1 = 18, the seven
    // of H. card_index reverses this: 1 × 9 + (7 − 6) = 10.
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
    const auto index = parse_plain_decimal(text);
    if (!index) {
        return Error{"card index '" + std::string(text) + "': not a decimal number"};
    }
    // The range is left to card_at_index, so "40" for the 36-card deck is refused there.
    return card_at_index(deck, *index);
}

} // namespace durak::core
