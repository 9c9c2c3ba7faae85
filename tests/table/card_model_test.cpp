// The card table's vocabulary: names, decks, the beat test, places by seat, rule flags, the text
// fields of a snapshot and the fixed layouts.

#include <gtest/gtest.h>

#include <algorithm>

#include "table/card_model.h"

using namespace durak::table;
using durak::platform::Vec2;

// Card positions run in suit blocks of 13 with ranks 2 to 14 inside a block, so position 21 is 13
// + 8: the second block, suit h, rank 2 + 8 = 10. Position 52 is one past the end and gives an
// empty name instead of failing.
TEST(CardNames, FollowTheServersOrderAndReadBackWithOrWithoutTheCloneSuffix)
{
    EXPECT_EQ(card_template_name(0), "2p");
    EXPECT_EQ(card_template_name(12), "14p");
    EXPECT_EQ(card_template_name(21), "10h");
    EXPECT_EQ(card_template_name(51), "14k");
    EXPECT_EQ(card_template_name(52), "");

    struct Case {
        const char* name;
        const char* rank;
        char suit;
        const char* zone;
    };
    // The suffix may be repeated, as when a copy is itself copied, so the readers must cope with
    // two of them as well as none. A zone name is the same card with a colon between rank and
    // suit.
    for (const Case& c : {Case{"10h", "10", 'h', "10:h"}, Case{"10h(Clone)", "10", 'h', "10:h"},
                          Case{"12p(Clone)(Clone)", "12", 'p', "12:p"}, Case{"2k", "2", 'k', "2:k"},
                          Case{"14b", "14", 'b', "14:b"}}) {
        EXPECT_EQ(rank_text(c.name), c.rank) << c.name;
        EXPECT_EQ(suit_letter(c.name), c.suit) << c.name;
        EXPECT_EQ(zone_name(c.name), c.zone) << c.name;
    }
    EXPECT_EQ(parse_zone_name("12:p"), (CardFace{12, "p"}));
    EXPECT_FALSE(parse_zone_name("STOL").has_value()) << "a zone that is no card has no face";
    EXPECT_FALSE(parse_zone_name("x:p").has_value());
}

TEST(BeatTest, SameSuitHigherOrAnyTrumpOnANonTrump)
{
    struct Case {
        const char* held;
        const char* table;
        bool beats;
    };
    // Trump is "b".
    for (const Case& c : {Case{"10:h", "9:h", true}, Case{"9:h", "10:h", false}, Case{"9:h", "9:h", false},
                          Case{"6:b", "14:h", true}, Case{"14:h", "6:b", false}, Case{"7:b", "6:b", true},
                          Case{"6:b", "7:b", false}, Case{"14:k", "6:p", false}}) {
        auto held = parse_zone_name(c.held);
        auto table = parse_zone_name(c.table);
        ASSERT_TRUE(held && table);
        EXPECT_EQ(beats(*held, *table, "b"), c.beats) << c.held << " over " << c.table;
    }
}

TEST(Decks, SmallerDecksKeepTheHighRanksOfEveryBlock)
{
    // A smaller deck is a list of positions in the 52-card order. With 36 cards the ranks 2 to 5
    // are dropped, so a block starts at offset 4 and keeps nine cards: entry 9 is 13 + 4 = 17.
    // With 24 cards the offset is 7 and six cards stay: entry 6 is 13 + 7 = 20. An unsupported
    // size such as 30 gives an empty list.
    const auto& d36 = deck_positions(36);
    ASSERT_EQ(d36.size(), 36u);
    EXPECT_EQ(d36[0], 4);
    EXPECT_EQ(d36[9], 17);
    EXPECT_EQ(d36[35], 51);
    const auto& d24 = deck_positions(24);
    ASSERT_EQ(d24.size(), 24u);
    EXPECT_EQ(d24[0], 7);
    EXPECT_EQ(d24[6], 20);
    EXPECT_EQ(d24[23], 51);
    for (int j = 0; j < 36; ++j)
        EXPECT_EQ(d36[static_cast<std::size_t>(j)], 13 * (j / 9) + 4 + j % 9);
    EXPECT_TRUE(deck_positions(30).empty());

    std::vector<std::string> all;
    for (int p = 0; p < 52; ++p)
        all.push_back(card_template_name(p));
    auto small = derive_deck(all, 24);
    EXPECT_EQ(small.front(), "9p");
    EXPECT_EQ(small[6], "9h");
    EXPECT_EQ(small.back(), "14k");
}

TEST(Places, NextSeatAfterTheLocalPlayerTakesTheFirstUsedPlace)
{
    // The list leaves out the local player, so it has one entry fewer than there are seats. A seat
    // count without a layout gives an empty list, which must not be indexed.
    EXPECT_EQ(used_places(2), (std::vector<int>{2}));
    EXPECT_EQ(used_places(4), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(used_places(6), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(used_places(7).empty());

    struct Case {
        int seats, me, seat, place;
    };
    for (const Case& c : {Case{3, 1, 2, 1}, Case{3, 1, 0, 3}, Case{4, 2, 3, 0}, Case{4, 2, 0, 2}, Case{4, 2, 1, 4},
                          Case{5, 0, 1, 0}, Case{5, 0, 4, 4}, Case{6, 4, 5, 0}}) {
        // The order counts from the seat after the local one and wraps round. With 4 seats and the
        // local player at 2, seats 3, 0 and 1 get orders 0, 1 and 2, so seat 1 lands on place 4.
        int k = place_order(c.seat, c.me, c.seats);
        EXPECT_EQ(used_places(c.seats)[static_cast<std::size_t>(k)], c.place)
            << c.seats << " seats, me " << c.me << ", seat " << c.seat;
    }
}

TEST(Seats, TheNextDefenderIsTwoAfterTheAttacker)
{
    // The third argument is the fallback returned when nothing can be worked out. The count wraps:
    // attacker 2 of 3 gives (2 + 2) mod 3 = 1, and with two seats the result is the attacker
    // again.
    EXPECT_EQ(next_defender(2, 3, 9), 1);
    EXPECT_EQ(next_defender(1, 2, 9), 1);
    EXPECT_EQ(next_defender(-1, 4, 9), 9) << "no attacker: the last value stays";
    EXPECT_EQ(next_defender(1, 7, 9), 9);
}

TEST(Seats, TheNextDefenderSkipsSeatsThatAreOut)
{
    // Adding two to the attacker would give seat 2 in all three cases below. Both steps of the
    // walk, to the defender and on to the next one, have to pass over seats that are out.
    const std::vector<int> seat_two_out{2}, seat_one_out{1};
    EXPECT_EQ(next_defender(0, 3, 9, seat_two_out), 0) << "3 seats: defender 1, then seat 0 again";
    EXPECT_EQ(next_defender(0, 4, 9, seat_one_out), 3) << "4 seats: defender 2, then seat 3";
    EXPECT_EQ(next_defender(0, 4, 9, seat_two_out), 3) << "4 seats: defender 1, then seat 3";
}

TEST(Layouts, FanByHandSizeAndTableByCardCount)
{
    struct Case {
        int cards;
        float first, last;
    };
    // The fixed fan narrows its step as the hand grows: 7 cards span 600 in six steps of 100,
    // while 13 cards span 840 in twelve steps of 70. It is not always centred, so both ends are
    // checked.
    for (const Case& c : {Case{7, -300, 300}, Case{8, -320, 310}, Case{9, -320, 400}, Case{12, -380, 500},
                          Case{13, -430, 410}}) {
        Fan fan = fan_layout(c.cards);
        EXPECT_FLOAT_EQ(fan.start, c.first) << c.cards;
        EXPECT_FLOAT_EQ(fan.start + static_cast<float>(c.cards - 1) * fan.step, c.last) << c.cards;
    }
    EXPECT_EQ(table_layout(1), (std::vector<Vec2>{{0, -123}}));
    EXPECT_EQ(table_layout(4)[3], (Vec2{82, -619.6f}));
    EXPECT_TRUE(table_layout(7).empty());
    EXPECT_EQ(throw_target(0, {10, 20}), (Vec2{-140, 220}));
    EXPECT_EQ(throw_target(2, {}), (Vec2{478, -73}));
    EXPECT_FALSE(throw_target(6, {}).has_value());
}

TEST(Layouts, AHandWithAWidthSpreadsFewCardsApartAndOverlapsManyToFit)
{
    constexpr float kWidth = 2000, kCard = 300;
    struct Case {
        int cards;
        float step;
    };
    // The natural step of 324 leaves a gap of 24 between cards. Six cards need 5 * 324 + 300 =
    // 1920 and fit; seven would need 2244, so the step shrinks to (2000 - 300) / 6 = 283.333.
    // Eighteen cards overlap at 1700 / 17 = 100.
    for (const Case& c : {Case{1, 324}, Case{3, 324}, Case{6, 324}, Case{7, 283.333f}, Case{18, 100}}) {
        Fan fan = fan_layout(c.cards, kWidth, kCard);
        EXPECT_NEAR(fan.step, c.step, 1e-3) << c.cards << " cards";
        float first = fan.start, last = fan.start + fan.step * static_cast<float>(c.cards - 1);
        EXPECT_NEAR(first, -last, 1e-3) << "centred";
        EXPECT_LE(last - first + kCard, kWidth + 1e-3) << c.cards << " cards fit";
    }
    EXPECT_EQ(fan_layout(13, 0, kCard).start, fan_layout(13).start) << "no width: the fixed fan";
}

TEST(HandOrder, TrumpsLastThenBySuitAndRank)
{
    std::vector<std::string> hand{"14b", "6h", "10p", "7b", "12h", "9k", "6p"};
    std::stable_sort(hand.begin(), hand.end(),
                     [](const std::string& a, const std::string& b) { return before_in_hand(a, b, 'b'); });
    EXPECT_EQ(hand, (std::vector<std::string>{"6p", "10p", "6h", "12h", "9k", "7b", "14b"}));
    // Ranks compare as numbers: as text, "14" would come before "6".
    EXPECT_TRUE(before_in_hand("6b(Clone)", "14b", '\0')) << "without a trump: suit and rank alone";
}
