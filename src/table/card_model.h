#pragma once
// The card table's vocabulary as plain values: card names and what is read from them, the three
// decks cut from the 52-card order, the beat test, the places at which opponents sit, and the fixed
// layouts of the hand and of the table. Nothing here touches the engine's objects, so all of it is
// tested on its own.
//
// The 52-card order is four blocks of 13 by suit ("p", "h", "b", "k"), lowest rank first, ranks 2
// to 14: position 0 is "2p" and position 51 is "14k", as the game server orders them.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "core/snapshot_formats.h"
#include "platform/math.h"

namespace durak::table {

// ---- Card names ----------------------------------------------------------------------------------

inline constexpr int kFullDeck = core::kCardsInFullDeck;
using core::kSuitLetters;  // block order of the 52-card array
inline constexpr std::string_view kCloneSuffix = "(Clone)";

// "10h" for position 21: the name of a card template by its 52-card position (0 to 51).
std::string card_template_name(int position);

// The card name of an object name: everything before the first "(" ("7h(Clone)" gives "7h").
std::string_view card_name_of(std::string_view object_name);
// The first character of the card name that is a suit letter; '\0' when there is none.
char suit_letter(std::string_view object_name);
// The card name without its trailing suit letters: the rank as text ("10h(Clone)" gives "10").
std::string_view rank_text(std::string_view object_name);
// The card an object shows, read from its name ("10h(Clone)" gives 10 of "h"); nothing for a
// name that is no card.
std::optional<core::Card> card_of(std::string_view object_name);

// A card as the drop zones read a name: rank and suit (see zone_name).
struct CardFace {
    int rank = 0;
    std::string suit;

    friend bool operator==(const CardFace&, const CardFace&) = default;
};

// The rank-colon-suit form of an object name: each suit letter becomes ":" and the letter, "(" ends
// the scan, other characters stay ("12p(Clone)" gives "12:p").
std::string zone_name(std::string_view object_name);
// The face of a rank-colon-suit text: the part before the first ":" read as a decimal number and
// the part after it; nothing when either is missing or the rank is not a number.
std::optional<CardFace> parse_zone_name(std::string_view zone_text);

// True when `held` beats `attacking` with trump suit `trump`: a higher card of the same suit, or a
// trump on a card of another suit.
bool beats(const CardFace& held, const CardFace& attacking, std::string_view trump);

// ---- Decks ---------------------------------------------------------------------------------------

// The 52-card positions of a deck of 52, 36 or 24 cards, index by index; empty for other sizes.
// The 36 cards keep positions 4 to 12 of each block (six to ace), the 24 cards positions 7 to 12.
const std::vector<int>& deck_positions(int deck_size);

// The cards of `full` (52 entries in the 52-card order) that the smaller deck keeps, in order.
template <typename T>
std::vector<T> derive_deck(const std::vector<T>& full, int deck_size)
{
    std::vector<T> deck;
    for (int position : deck_positions(deck_size))
        if (position < static_cast<int>(full.size()))
            deck.push_back(full[static_cast<std::size_t>(position)]);
    return deck;
}

// Index of a suit letter in the suit icons ("p" 0, "h" 1, "b" 2, "k" 3); -1 for anything else.
int suit_icon_index(char letter);

// ---- Seats and places ----------------------------------------------------------------------------

inline constexpr int kPlaces = 5;

// The places (0 to 4) a table of `seats` uses, in order; empty outside 2 to 6 seats.
const std::vector<int>& used_places(int seats);
// Which used place (counting from 0) shows seat `seat` when the local player sits at `me`:
// (seat − me − 1) mod seats.
int place_order(int seat, int me, int seats);
// Who may throw in beside the defender is core/seats.h (`is_live_neighbour`), shared with the server.
// The seat that would defend after a transfer: the next seat still in the game after the
// defender, as the server counts it (core/seats.h); `previous` when the attacker's seat is not a
// seat of a table of 2 to 6.
int next_defender(int attacker, int seats, int previous, std::span<const int> finishers = {});

// ---- Text fields of the snapshot -----------------------------------------------------------------

// The snapshot's inner formats and the rule flags are the game's vocabulary, written by the server
// with the same definitions (core/snapshot_formats.h); the table reads hands with these.
using core::card_indices;
using core::is_empty_hand;
using core::trim_colons;

// ---- Layouts -------------------------------------------------------------------------------------

// The hand's fan by hand size: card i lies at (start + i × step, kFanY), rotation zero.
struct Fan {
    float start = 0;
    float step = 0;
};
inline constexpr float kFanY = -350;
Fan fan_layout(int cards);
// The fan in a hand `width` units wide, centred on 0, for cards `card_width` wide: with few cards
// they stand apart by a small gap, with more they overlap just enough to fit. A width of 0 or
// less gives the fixed table of fan_layout(cards).
Fan fan_layout(int cards, float width, float card_width);

// The order a sorted hand shows: trumps last; otherwise by suit in the deck's block order, then
// by rank. True when the card named `a` comes before the card named `b`.
bool before_in_hand(std::string_view a, std::string_view b, char trump);

// The size of an attacking card on "STOL", in world-sized units (the table scales it up).
inline constexpr platform::Vec2 kTableCardSize{1.3f, 1.7f};

// Anchored positions of the attacking cards on "STOL" by their number (1 to 6); empty otherwise.
const std::vector<platform::Vec2>& table_layout(int cards);

// Where a card thrown by another player flies, by the number of attacking cards already on the
// table; nothing for six or more (the previous target stays). `stol` is the position of "Stol".
std::optional<platform::Vec2> throw_target(int attacking_cards, platform::Vec2 stol);

} // namespace durak::table
