#pragma once
// The cards of the game, as the client and the server both read them: the 52 cards in four blocks
// of 13 by suit ("p", "h", "b", "k"), lowest rank first; the 36- and 24-card decks cut from them;
// card indices in the active deck and card names ("2p" ... "14k"); the beat test and which trump is
// in force. This is the one definition: the table's card model, the window's card pictures and the
// server's rules all build on it.
//
// Everything here is a pure value or function: no I/O, no clock, no engine. Parsers return the
// reason of a refusal and log nothing; the caller that received the text logs.

#include "platform/result.h"

#include <compare>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

// --- Suits, ranks, cards --------------------------------------------------------------------------

// The four blocks of the 52-card order, in that order, and their letters in names and texts.
enum class Suit : std::uint8_t { P, H, B, K };
inline constexpr std::string_view kSuitLetters = "phbk";

// Ranks run 2 (two) to 14 (ace); names carry them as decimal numbers.
inline constexpr int kLowestRank = 2;
inline constexpr int kHighestRank = 14;

// A card is its position in the 52-card order: 13 × suit + (rank − 2). Every deck shares it, so a
// card keeps its identity whatever the table's deck size; indices exist only on the wire.
struct Card {
    std::uint8_t position = 0; // 0 to 51

    friend auto operator<=>(const Card&, const Card&) = default;
};

inline constexpr int kCardsInFullDeck = 52;

// The card of that suit and rank; rank must lie in 2..14.
Card make_card(Suit suit, int rank);
Suit card_suit(Card card);
int card_rank(Card card);
// The suit's letter in names and in the trump text: 'p', 'h', 'b', 'k'.
char suit_letter(Suit suit);

// "2p" for position 0, "10h" for position 21, "14k" for position 51.
std::string card_name(Card card);
// The card of a name: decimal rank 2..14 without leading zeros, then one suit letter, nothing else.
platform::Result<Card> parse_card_name(std::string_view name);

// True when `cover` beats `attack` with `trump` in force: a higher card of the same suit, or any
// trump on a card that is not a trump.
bool beats(Card cover, Card attack, Suit trump);

// The same rule on a rank and a suit as a caller read them from text (the table's drop zones read
// "12:p"), for suits of any representation that compares with ==.
template <typename SuitText>
constexpr bool beats_face(int cover_rank, const SuitText& cover_suit, int attack_rank,
                          const SuitText& attack_suit, const SuitText& trump)
{
    if (cover_suit == attack_suit)
        return cover_rank > attack_rank;
    return cover_suit == trump;
}

// --- Trumps --------------------------------------------------------------------------------------

// Which of a table's two trump cards gives the suit in force. The trump card lies face up at the
// bottom of the stock; with two trumps the second trump card lies just above it, and its suit is
// in force while the stock still holds it, the trump card's suit after that. `face_down_cards`
// counts the stock without the face-up trump card, as `kolvoVKolode` does (-1 once that card is
// drawn too). Always false without two trumps.
bool second_trump_in_force(bool two_trumps, int face_down_cards);

// --- Decks and card indices -----------------------------------------------------------------------

enum class DeckSize : std::uint8_t { Cards52, Cards36, Cards24 };

// 52, 36 or 24.
int deck_card_count(DeckSize deck);
// The deck's `max_in_koloda` text: "52", "36", "24".
std::string_view deck_size_text(DeckSize deck);
// The deck of a `max_in_koloda` text; exactly "52", "36" or "24".
platform::Result<DeckSize> parse_deck_size(std::string_view text);
// The deck of that many cards; nothing for a count other than 52, 36 or 24.
std::optional<DeckSize> deck_of_count(int cards);

// The lowest rank the deck holds: 2, 6 (36 cards) or 9 (24 cards).
int deck_lowest_rank(DeckSize deck);
bool deck_contains(DeckSize deck, Card card);

// The cards of the deck in index order: index j is element j.
std::vector<Card> deck_cards(DeckSize deck);
// The card at that index of the deck; refused outside 0 .. count − 1.
platform::Result<Card> card_at_index(DeckSize deck, int index);
// The index of the card in the deck; refused for a card the deck does not hold.
platform::Result<int> card_index(DeckSize deck, Card card);
// The index as decimal text, parsed strictly (digits only, no sign, no leading zeros), then mapped.
platform::Result<Card> parse_card_index(DeckSize deck, std::string_view text);

} // namespace durak::core
