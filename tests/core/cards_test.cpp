/*
 * Checks how cards are numbered, named, parsed and compared. A card is held as a position in the
 * full 52-card order, and smaller decks number their own cards from 0, so the tests go from deck
 * index to card to name and back again. Expected positions come both from a hand-written table and
 * from a formula. Bad indices, names and deck sizes must come back as failed results, and the last
 * two tests cover which card beats which and when the second trump counts.
 */
#include "core/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace durak::core {
namespace {

// The loops below run over this list, so a new deck size needs an entry here to be covered by
// them.
const DeckSize kAllDecks[] = {DeckSize::Cards52, DeckSize::Cards36, DeckSize::Cards24};

struct IndexCase {
    DeckSize deck;
    int index;
    int position; // in the 52-card order
    const char* name;
};

TEST(CardIndex, MapsDeckIndicesToTheFullOrderAndNames)
{
    // The rows sit at the edges of suit blocks, where an off-by-one would show. With 36 cards a
    // suit has 9, so index 9 opens the second suit: 13 for the first block, plus 4 skipped low
    // ranks, gives position 17, "6h". With 24 cards a suit has 6, and index 6 gives 13 + 7 = 20,
    // "9h".
    const IndexCase cases[] = {
        {DeckSize::Cards52, 0, 0, "2p"},   {DeckSize::Cards52, 12, 12, "14p"},
        {DeckSize::Cards52, 13, 13, "2h"}, {DeckSize::Cards52, 21, 21, "10h"},
        {DeckSize::Cards52, 26, 26, "2b"}, {DeckSize::Cards52, 51, 51, "14k"},
        {DeckSize::Cards36, 0, 4, "6p"},   {DeckSize::Cards36, 8, 12, "14p"},
        {DeckSize::Cards36, 9, 17, "6h"},  {DeckSize::Cards36, 35, 51, "14k"},
        {DeckSize::Cards24, 0, 7, "9p"},   {DeckSize::Cards24, 6, 20, "9h"},
        {DeckSize::Cards24, 23, 51, "14k"},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(std::string(deck_size_text(c.deck)) + " cards, index " + std::to_string(c.index));
        auto card = card_at_index(c.deck, c.index);
        ASSERT_TRUE(card.ok()) << card.error();
        EXPECT_EQ(card->position, c.position);
        EXPECT_EQ(card_name(*card), c.name);
        auto back = card_index(c.deck, *card);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, c.index);
    }
}

TEST(CardIndex, EveryDeckIsCutFromTheTopOfEachSuitBlockInOrder)
{
    for (DeckSize deck : kAllDecks) {
        SCOPED_TRACE(deck_size_text(deck));
        int count = deck_card_count(deck);
        // Gives 13, 9 or 6 cards a suit. For the 24-card deck, the last index 23 then works out
        // below as 13 * 3 + 7 + 5 = 51, the ace that ends the full order.
        int per_suit = count / 4;
        std::vector<Card> cards = deck_cards(deck);
        ASSERT_EQ(static_cast<int>(cards.size()), count);
        std::set<std::string> names;
        for (int j = 0; j < count; ++j) {
            // The client derives its smaller decks by this formula; both sides must agree.
            int position = 13 * (j / per_suit) + (13 - per_suit) + j % per_suit;
            EXPECT_EQ(cards[static_cast<std::size_t>(j)].position, position);
            auto at = card_at_index(deck, j);
            ASSERT_TRUE(at.ok());
            EXPECT_EQ(*at, cards[static_cast<std::size_t>(j)]);
            auto parsed = parse_card_index(deck, std::to_string(j));
            ASSERT_TRUE(parsed.ok()) << parsed.error();
            EXPECT_EQ(*parsed, *at);
            names.insert(card_name(*at));
        }
        // A set drops duplicates, so a size equal to the card count proves that no two cards of
        // the deck share a name.
        EXPECT_EQ(static_cast<int>(names.size()), count);
    }
}

TEST(CardIndex, RefusesIndicesAndCardsOutsideTheDeck)
{
    for (DeckSize deck : kAllDecks) {
        SCOPED_TRACE(deck_size_text(deck));
        EXPECT_FALSE(card_at_index(deck, -1).ok());
        EXPECT_FALSE(card_at_index(deck, deck_card_count(deck)).ok());
        // Index text must be plain digits in their shortest form: signs, spaces, a leading zero
        // and trailing letters are refused. The last text is too large even for a 64-bit integer,
        // so overflow must fail and not wrap round to a valid index.
        for (const char* text : {"", "-1", "+3", "03", "1a", " 1", "99999999999999999999"}) {
            EXPECT_FALSE(parse_card_index(deck, text).ok()) << '"' << text << '"';
        }
    }
    EXPECT_FALSE(parse_card_index(DeckSize::Cards36, "36").ok());
    // A five is in the full deck only, a six in the 36-card deck but not in the 24-card one.
    EXPECT_FALSE(card_index(DeckSize::Cards36, make_card(Suit::H, 5)).ok());
    EXPECT_TRUE(card_index(DeckSize::Cards36, make_card(Suit::H, 6)).ok());
    EXPECT_FALSE(card_index(DeckSize::Cards24, make_card(Suit::H, 6)).ok());
}

TEST(CardName, ParsesEveryNameBackAndRefusesMalformedOnes)
{
    for (Card card : deck_cards(DeckSize::Cards52)) {
        auto parsed = parse_card_name(card_name(card));
        ASSERT_TRUE(parsed.ok()) << card_name(card);
        EXPECT_EQ(*parsed, card);
    }
    // Ranks run from 2 to 14 without a leading zero, followed by exactly one lower-case suit
    // letter. "1p" and "15p" fall just outside that range, and "10h(Clone)" shows that a valid
    // beginning is not enough.
    for (const char* bad : {"", "p", "1p", "15p", "02p", "10", "10x", "10hh", " 9h", "9h ", "+9h", "-9h", "9H",
                            "10h(Clone)"}) {
        auto parsed = parse_card_name(bad);
        EXPECT_FALSE(parsed.ok()) << '"' << bad << '"';
        if (!parsed.ok()) {
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}

TEST(DeckSizeText, AcceptsExactlyTheThreeSizes)
{
    for (DeckSize deck : kAllDecks) {
        auto parsed = parse_deck_size(deck_size_text(deck));
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(*parsed, deck);
    }
    for (const char* bad : {"", "53", "036", "36 ", "thirty-six", "0"}) {
        EXPECT_FALSE(parse_deck_size(bad).ok()) << '"' << bad << '"';
    }
}

struct BeatCase {
    const char* cover;
    const char* attack;
    bool beats;
};

TEST(BeatTest, HigherOfTheSameSuitOrAnyTrumpOnANonTrump)
{
    // Spades ("p") are trump throughout.
    const BeatCase cases[] = {
        {"7h", "6h", true},   {"6h", "7h", false},   {"14h", "13h", true}, {"14b", "6h", false},
        {"2p", "14h", true},  {"10p", "9p", true},   {"9p", "10p", false}, {"14h", "2p", false},
        {"10h", "10b", false},
    };
    for (const BeatCase& c : cases) {
        auto cover = parse_card_name(c.cover);
        auto attack = parse_card_name(c.attack);
        ASSERT_TRUE(cover.ok() && attack.ok());
        EXPECT_EQ(beats(*cover, *attack, Suit::P), c.beats) << c.cover << " on " << c.attack;
    }
}

TEST(Trumps, TheSecondTrumpRulesWhileTheStockStillHoldsIt)
{
    // `kolvoVKolode` counts the face-down stock: 1 is the second trump card alone above the trump
    // card, 0 the trump card alone, -1 nothing left.
    struct Case {
        bool two_trumps;
        int face_down;
        bool second;
    };
    // The change falls between 1 and 0 face-down cards. With a single trump the answer is false at
    // every count listed.
    const Case cases[] = {
        {true, 23, true}, {true, 2, true}, {true, 1, true}, {true, 0, false},
        {true, -1, false}, {false, 23, false}, {false, 1, false}, {false, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(second_trump_in_force(c.two_trumps, c.face_down), c.second)
            << (c.two_trumps ? "two trumps, " : "one trump, ") << c.face_down << " face down";
}

} // namespace
} // namespace durak::core
