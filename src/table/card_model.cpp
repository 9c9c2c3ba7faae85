/*
 * Turns card object names into suits, ranks and card values, and supplies the numbers by which
 * decks, seats, the hand's fan and the table's slots are laid out. Name reading is layered:
 * card_name_of cuts the text at the bracket, suit_letter, rank_text and card_of work on what is
 * left, and zone_name followed by parse_zone_name gives the rank the hand order compares. No state
 * is kept between calls except constant tables, built on first use and returned by reference.
 * Input outside a function's range gets a neutral answer, such as an empty list or the caller's
 * previous value.
 */
#include "table/card_model.h"

#include <algorithm>

#include "core/seats.h"
#include "core/text_fields.h"

namespace durak::table {

namespace {

bool is_suit(char c) { return kSuitLetters.find(c) != std::string_view::npos; }

std::vector<int> positions_of(core::DeckSize deck)
{
    std::vector<int> positions;
    for (core::Card card : core::deck_cards(deck))
        positions.push_back(card.position);
    return positions;
}

} // namespace

// ---- Card names ----------------------------------------------------------------------------------

std::string card_template_name(int position)
{
    // The check must come before the cast: as an 8-bit number 256 would wrap to 0 and name a real
    // card.
    if (position < 0 || position >= kFullDeck)
        return {};
    return core::card_name(core::Card{static_cast<std::uint8_t>(position)});
}

std::string_view card_name_of(std::string_view object_name)
{
    // Without a bracket find gives npos and substr keeps the whole text. The result is a view into
    // the caller's text, so it must not outlive it.
    return object_name.substr(0, object_name.find('('));
}

char suit_letter(std::string_view object_name)
{
    for (char c : card_name_of(object_name))
        if (is_suit(c))
            return c;
    return '\0';
}

std::string_view rank_text(std::string_view object_name)
{
    std::string_view name = card_name_of(object_name);
    while (!name.empty() && is_suit(name.back()))
        name.remove_suffix(1);
    return name;
}

std::optional<core::Card> card_of(std::string_view object_name)
{
    auto card = core::parse_card_name(card_name_of(object_name));
    if (!card)
        return std::nullopt;
    return *card;
}

std::string zone_name(std::string_view object_name)
{
    std::string out;
    for (char c : object_name) {
        if (c == '(')
            break;
        if (is_suit(c))
            out += ':';
        out += c;
    }
    return out;
}

std::optional<CardFace> parse_zone_name(std::string_view zone_text)
{
    auto parts = core::split_fields(zone_text, ':');
    // Fields after the second are ignored, so "7:h:k" still reads as 7 of "h", while "7" and "7:"
    // give nothing.
    if (parts.size() < 2 || parts[1].empty())
        return std::nullopt;
    auto rank = core::parse_decimal(parts[0]);
    if (!rank)
        return std::nullopt;
    return CardFace{*rank, std::string(parts[1])};
}

bool beats(const CardFace& held, const CardFace& attacking, std::string_view trump)
{
    return core::beats_face<std::string_view>(held.rank, held.suit, attacking.rank, attacking.suit, trump);
}

// ---- Decks ---------------------------------------------------------------------------------------

const std::vector<int>& deck_positions(int deck_size)
{
    static const std::vector<int> full = positions_of(core::DeckSize::Cards52);
    static const std::vector<int> from_six = positions_of(core::DeckSize::Cards36);
    static const std::vector<int> from_nine = positions_of(core::DeckSize::Cards24);
    static const std::vector<int> none;
    switch (deck_size) {
    case 52: return full;
    case 36: return from_six;
    case 24: return from_nine;
    default: return none;
    }
}

int suit_icon_index(char letter)
{
    auto at = kSuitLetters.find(letter);
    return letter != '\0' && at != std::string_view::npos ? static_cast<int>(at) : -1;
}

// ---- Seats and places ----------------------------------------------------------------------------

const std::vector<int>& used_places(int seats)
{
    // Indexed by the number of seats, so the first two entries are blank. A list holds one place
    // fewer than there are seats, because the local player takes none of them.
    static const std::array<std::vector<int>, 7> by_seats{{{}, {}, {2}, {1, 3}, {0, 2, 4}, {0, 1, 3, 4}, {0, 1, 2, 3, 4}}};
    static const std::vector<int> none;
    return seats >= 2 && seats <= 6 ? by_seats[static_cast<std::size_t>(seats)] : none;
}

int place_order(int seat, int me, int seats)
{
    if (seats <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, hence the second addition and
    // remainder: seat 0 seen from seat 2 of 4 is -3, then 1. The player's own seat gives seats -
    // 1, one past the end of used_places.
    return ((seat - me - 1) % seats + seats) % seats;
}

int next_defender(int attacker, int seats, int previous, std::span<const int> finishers)
{
    if (seats < 2 || seats > 6 || attacker < 0 || attacker >= seats)
        return previous;
    const int next = core::next_defender(attacker, seats, finishers);
    return next < 0 ? previous : next;
}

// ---- Layouts -------------------------------------------------------------------------------------

Fan fan_layout(int cards)
{
    if (cards <= 7)
        return {-300, 100};
    if (cards <= 9)
        return {-320, 90};
    if (cards <= 12)
        return {-380, 80};
    return {-430, 70};
}

Fan fan_layout(int cards, float width, float card_width)
{
    if (width <= 0)
        return fan_layout(cards);
    constexpr float kGap = 24;
    float step = card_width + kGap;
    // The first and last card reach the edges of the width. Six cards 200 wide in a hand of 1000
    // would like a step of 224 but get 800 / 5 = 160, starting at -400. A hand narrower than one
    // card gives step 0, a single pile.
    if (cards > 1)
        step = std::min(step, std::max(0.0f, width - card_width) / static_cast<float>(cards - 1));
    float spread = step * static_cast<float>(std::max(cards - 1, 0));
    return {-spread / 2, step};
}

bool before_in_hand(std::string_view a, std::string_view b, char trump)
{
    char suit_a = suit_letter(a), suit_b = suit_letter(b);
    bool trump_a = trump && suit_a == trump, trump_b = trump && suit_b == trump;
    // When just one of the two is a trump, `a` comes first exactly if `b` is that trump. A trump
    // of '\0' switches this rule off.
    if (trump_a != trump_b)
        return trump_b;
    // A name without a suit letter finds npos here and so sorts after the real suits.
    if (suit_a != suit_b)
        return kSuitLetters.find(suit_a) < kSuitLetters.find(suit_b);
    auto rank = [](std::string_view name) {
        auto face = parse_zone_name(zone_name(name));
        return face ? face->rank : 0;
    };
    // A strict comparison, so equal cards come before each other in neither direction, as a sort's
    // ordering requires. Names without a readable rank count as 0.
    return rank(a) < rank(b);
}

const std::vector<platform::Vec2>& table_layout(int cards)
{
    using platform::Vec2;
    // Indexed by the number of cards; the blank first entry keeps the index equal to the count.
    static const std::array<std::vector<Vec2>, 7> layouts{{
        {},
        {{0, -123}},
        {{-261, -123}, {261, -123}},
        {{-335.61f, -123}, {82, -123}, {498, -123}},
        {{-335.61f, -123}, {82, -123}, {498, -123}, {82, -619.6f}},
        {{-335.61f, -123}, {82, -123}, {498, -123}, {-335.61f, -619.6f}, {83.29996f, -619.6f}},
        {{-335.61f, -123}, {82, -123}, {498, -123}, {-335.61f, -619.6f}, {83.29996f, -619.6f}, {498.0001f, -619.6f}},
    }};
    static const std::vector<Vec2> none;
    return cards >= 1 && cards <= 6 ? layouts[static_cast<std::size_t>(cards)] : none;
}

std::optional<platform::Vec2> throw_target(int attacking_cards, platform::Vec2 stol)
{
    using platform::Vec2;
    // Only the first card's target depends on `stol`. The others follow the last slot of
    // table_layout for one card more, moved 20 left and 50 up in the first row or 40 up in the
    // second: with one card down, {261, -123} becomes {241, -73}. A change to those slots has to
    // be repeated here.
    switch (attacking_cards) {
    case 0: return stol + Vec2{-150, 200};
    case 1: return Vec2{241, -73};
    case 2: return Vec2{478, -73};
    case 3: return Vec2{62, -579.6f};
    case 4: return Vec2{63.29996f, -579.6f};
    case 5: return Vec2{478.0001f, -579.6f};
    default: return std::nullopt;
    }
}

} // namespace durak::table
