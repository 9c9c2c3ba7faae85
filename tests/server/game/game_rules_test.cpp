/*
 * Pins down the rules of the card game by making moves on a GameRules value and reading back its
 * hands, table, stock, discard and roles. Most tests lay out a small position by hand and walk one
 * bout through attack, defence, transfer, take or discard, refill and the choice of the next
 * attacker. Asking with check leaves the position as it is, while play, defend, declare_done and
 * the like change it, so their order matters. The last part plays seeded random games to the end
 * and tests the invariants after each move.
 */
#include "server/game/game_rules.h"
#include "server/game/move_advisor.h"

#include "server/support/rules_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace durak::server {
namespace {

using testing::card;
using testing::cards;
using testing::done_ok;
using testing::laid_out;
using testing::table_of;

const DeckSize kAllDecks[] = {DeckSize::Cards52, DeckSize::Cards36, DeckSize::Cards24};

// Turns a number from 0 to 7 into one of the eight flag combinations, in the order transfers,
// throw-in by all, two trumps. For example 5 gives transfers and two trumps without throw-in by
// all.
RuleFlags flags_of(int bits)
{
    return RuleFlags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

Move play_move(std::string_view name)
{
    // The third member stays empty: only a Defend move names a card to beat.
    return Move{MoveKind::Play, card(name), {}};
}

// Every card of the deck lies in exactly one place: a hand, the table, the stock or the discard.
::testing::AssertionResult cards_conserved(const GameRules& game)
{
    // Indexed by the card's place in the full 52-card deck, so a repeated card shows as 2 and a
    // lost one as 0.
    std::array<int, kCardsInFullDeck> seen{};
    auto count = [&](Card c) { ++seen[c.position]; };
    for (int seat = 0; seat < game.seats(); ++seat) {
        std::for_each(game.hand(seat).begin(), game.hand(seat).end(), count);
    }
    for (const TablePair& pair : game.table()) {
        count(pair.attack);
        // An unbeaten attack has no cover yet and counts as one card.
        if (pair.cover) {
            count(*pair.cover);
        }
    }
    std::for_each(game.stock().begin(), game.stock().end(), count);
    std::for_each(game.discard().begin(), game.discard().end(), count);
    // Walks the full deck even for a short one: with 24 cards the other 28 positions must stay at
    // 0, which catches a card that does not belong to the game.
    for (int position = 0; position < kCardsInFullDeck; ++position) {
        Card c{static_cast<std::uint8_t>(position)};
        int expected = deck_contains(game.config().deck, c) ? 1 : 0;
        int found = seen[static_cast<std::size_t>(position)];
        if (found != expected) {
            return ::testing::AssertionFailure() << card_name(c) << " is in play " << found << " times, not "
                                                 << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// --- The deal -------------------------------------------------------------------------------------

TEST(Deal, SixEachFromTheTopWithTheTrumpAtTheBottomOfTheStock)
{
    for (int seats = kMinSeats; seats <= kMaxSeats; ++seats) {
        for (DeckSize deck : kAllDecks) {
            for (bool two_trumps : {false, true}) {
                SCOPED_TRACE(std::to_string(seats) + " seats, " + std::string(deck_size_text(deck)) +
                             (two_trumps ? " cards, two trumps" : " cards"));
                // One seed serves all combinations, since the sizes and places checked here must
                // hold whatever cards are dealt.
                auto game = GameRules::start(TableConfig{seats, deck, {false, false, two_trumps}}, 99);
                ASSERT_TRUE(game.ok()) << game.error();
                int count = deck_card_count(deck);
                // A small deck cannot give everybody six: 24 cards at five seats make four each
                // and leave four in the stock, and at six seats four each and no stock at all.
                std::size_t each = static_cast<std::size_t>(std::min(6, count / seats));
                for (int seat = 0; seat < seats; ++seat) {
                    EXPECT_EQ(game->hand(seat).size(), each);
                }
                EXPECT_EQ(game->stock().size(), static_cast<std::size_t>(count) - each * seats);
                // When the deal uses up the deck, as 36 cards at six seats do, there is no bottom
                // card to compare and front() on an empty stock would be undefined.
                if (!game->stock().empty()) {
                    // The front of the stock is its bottom. Cards are drawn from the back, so the
                    // trump card is the last one to go.
                    EXPECT_EQ(game->stock().front(), game->trump_card());
                }
                EXPECT_EQ(game->second_trump_card().has_value(), two_trumps);
                // The second trump card lies directly above the trump card; the size test keeps
                // index 1 within the stock.
                if (two_trumps && game->stock().size() >= 2) {
                    EXPECT_EQ(game->stock()[1], *game->second_trump_card());
                }
                EXPECT_TRUE(cards_conserved(*game));
                // Everybody holds cards after the deal, so the defender is simply the next seat,
                // wrapping from the last seat to 0.
                EXPECT_EQ(game->defender(), (game->attacker() + 1) % seats);
            }
        }
    }
}

TEST(Deal, TheHolderOfTheLowestTrumpAttacksFirst)
{
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        // Odd seeds play with two trumps, so both ways of choosing the trump suit are covered.
        auto game = GameRules::start(TableConfig{4, DeckSize::Cards36, {false, false, seed % 2 == 1}}, seed);
        ASSERT_TRUE(game.ok());
        // The suit in force at the deal, which at a table with two trumps is the second trump's
        // suit, not that of the bottom card.
        Suit trump = game->trump_suit();
        // Higher than any rank, so the first trump found replaces it.
        int lowest = 99;
        int holder = -1;
        for (int seat = 0; seat < game->seats(); ++seat) {
            for (Card c : game->hand(seat)) {
                if (card_suit(c) == trump && card_rank(c) < lowest) {
                    lowest = card_rank(c);
                    holder = seat;
                }
            }
        }
        // With 24 of the 36 cards dealt, all the trumps may lie in the stock. Then holder stays -1
        // and the test makes no claim about who begins.
        if (holder >= 0) {
            EXPECT_EQ(game->attacker(), holder) << "seed " << seed;
        }
    }
}

TEST(Deal, TheSameSeedDealsTheSameGame)
{
    TableConfig config{5, DeckSize::Cards52, {true, false, true}};
    auto first = GameRules::start(config, 2024);
    auto again = GameRules::start(config, 2024);
    // The neighbouring seed guards against a deal that ignores its seed, which the first
    // comparison alone would not notice.
    auto other = GameRules::start(config, 2025);
    ASSERT_TRUE(first.ok() && again.ok() && other.ok());
    EXPECT_TRUE(*first == *again);
    EXPECT_FALSE(*first == *other);
}

TEST(Deal, RefusesTablesOutsideTwoToSixSeats)
{
    // Both sides of the range, with 1 and 7 as the nearest refused values. The refusal comes back
    // as a failed result, not as an exception.
    for (int seats : {-1, 0, 1, 7}) {
        auto game = GameRules::start(TableConfig{seats, DeckSize::Cards36, {}}, 1);
        EXPECT_FALSE(game.ok()) << seats;
    }
}

TEST(Arrange, RefusesPositionsThatCannotBe)
{
    // The members of a position are given in the order hands, stock with the bottom card first,
    // trump card, second trump card, attacker, and the seats already out.
    struct Case {
        const char* what;
        Arrangement position;
    };
    // Each row is meant to break the one rule it names. In the third, for instance, the stock's
    // first card is 6p while the trump card is said to be 7p.
    const Case cases[] = {
        {"a card twice", {{cards("7h 8h"), cards("8h")}, cards("6p"), card("6p"), {}, 0, {}}},
        {"a card outside the deck", {{cards("5h"), cards("8h")}, cards("6p"), card("6p"), {}, 0, {}}},
        {"the trump not at the bottom", {{cards("7h"), cards("8h")}, cards("6p 7p"), card("7p"), {}, 0, {}}},
        {"a second trump without the flag", {{cards("7h"), cards("8h")}, cards("6p"), card("6p"), card("6h"), 0, {}}},
        {"an empty hand that is not out", {{cards(""), cards("8h")}, cards(""), card("6p"), {}, 1, {}}},
        {"one seat left", {{cards(""), cards("8h")}, cards(""), card("6p"), {}, 1, {0}}},
        {"an attacker that is out", {{cards(""), cards("8h"), cards("9h")}, cards(""), card("6p"), {}, 0, {0}}},
        {"a hand per seat", {{cards("7h")}, cards("6p"), card("6p"), {}, 0, {}}},
    };
    for (const Case& c : cases) {
        // Only the three-hand row gets a three-seat table. The row with a single hand is therefore
        // tried at two seats, and that mismatch is what must be refused.
        EXPECT_FALSE(GameRules::arrange(table_of(c.position.hands.size() == 3 ? 3 : 2), c.position).ok()) << c.what;
    }
}

// --- Attack and throw-in --------------------------------------------------------------------------

TEST(Attack, AnyCardOpensOnlyTheAttackersBout)
{
    // Seat 0 attacks, seat 1 defends and seat 2 may only join in later. The checks ask without
    // moving a card, so seat 0 still has both cards when it plays.
    GameRules game = laid_out(table_of(3), {"7h 14p", "8h 9h", "7b 10k"}, "6p 11k", "6p", 0);
    EXPECT_FALSE(game.check(1, play_move("8h")).ok()) << "the defender cannot attack";
    EXPECT_FALSE(game.check(2, play_move("7b")).ok()) << "a thrower-in cannot open the bout";
    EXPECT_TRUE(game.check(0, play_move("14p")).ok()) << "a trump opens too";
    done_ok(game.play(0, card("7h")));
    EXPECT_EQ(game.table().size(), 1u);
    EXPECT_EQ(game.hand(0), cards("14p"));
}

TEST(Attack, LaterCardsMatchARankOnTheTableBeatenOrCovering)
{
    // A nine covered by a queen: the attacker may add a nine or a queen, nothing else.
    GameRules game = laid_out(table_of(2), {"9h 9b 12k 10b 14h", "12h 7k 8k"}, "6p 11k", "6p", 0);
    // After the cover the defender still holds two cards, so there is room for another attack and
    // the two refusals below can only come from the rank. 14h shares its suit with the table,
    // which does not help it.
    done_ok(game.play(0, card("9h")));
    done_ok(game.defend(1, card("9h"), card("12h")));
    EXPECT_TRUE(game.check(0, play_move("9b")).ok());
    EXPECT_TRUE(game.check(0, play_move("12k")).ok());
    EXPECT_FALSE(game.check(0, play_move("10b")).ok());
    EXPECT_FALSE(game.check(0, play_move("14h")).ok());
}

TEST(Attack, NeverMoreUnbeatenCardsThanTheDefenderHolds)
{
    // The defender holds three cards: three unbeaten cards close the table, two leave room for one.
    GameRules game = laid_out(table_of(2), {"9h 9b 9k 9p", "6h 7h 8h"}, "6b 11k", "6b", 0);
    done_ok(game.play(0, card("9h")));
    done_ok(game.play(0, card("9b")));
    EXPECT_TRUE(game.check(0, play_move("9k")).ok());
    done_ok(game.play(0, card("9k")));
    // 9p matches the rank and would be only the fourth attacking card, so the defender's hand of
    // three is the one limit in the way. The error text is read to make sure that this rule spoke.
    auto refused = game.check(0, play_move("9p"));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("defender holds 3"), std::string::npos) << refused.error();
}

TEST(Attack, NeverMoreThanSixAttackingCards)
{
    // Trump is clubs ("k"). One covered seven opens the eights; six cards in all, then no seventh.
    GameRules game = laid_out(table_of(2), {"7h 7b 7p 7k 8h 8b 8p", "8k 9h 9b 9p 10h 10b 10p"}, "6k 11h", "6k", 0);
    done_ok(game.play(0, card("7h")));
    // The covering 8k brings the rank eight onto the table, without which the eights below could
    // not be added.
    done_ok(game.defend(1, card("7h"), card("8k")));
    for (const char* name : {"8h", "8b", "8p", "7b", "7p"}) {
        done_ok(game.play(0, card(name)));
    }
    ASSERT_EQ(game.table().size(), 6u);
    // Five cards are unbeaten and the defender holds six, so the hand would allow one more. 7k
    // also matches in rank, which leaves the limit of six attacking cards as the only reason to
    // refuse.
    auto refused = game.check(0, play_move("7k"));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("six"), std::string::npos) << refused.error();
}

// One row of the throw-in test: who sits where, whether everybody may throw in, and whether the
// thrower is expected to be allowed. Seats listed as out hold no cards and are passed over.
struct ThrowInCase {
    int seats;
    int defender; // the attacker is the seat before
    int thrower;
    bool by_all;
    bool allowed;
    std::vector<int> out = {};
};

// The attacker opens with 9h, the defender covers it with 10h; the thrower holds 9b and 10b.
GameRules throw_in_position(const ThrowInCase& c)
{
    int n = c.seats;
    // Adding n - 1 steps one seat back without a negative remainder: defender 0 at five seats
    // gives (0 + 4) % 5 = 4.
    int attacker = (c.defender + n - 1) % n;
    // Steps further back over seats that are out. With seat 3 out and seat 4 defending, the
    // attacker becomes seat 2.
    while (std::find(c.out.begin(), c.out.end(), attacker) != c.out.end()) {
        attacker = (attacker + n - 1) % n;
    }
    // Single cards for the remaining seats, to keep them in the game. None is a nine or a ten, so
    // none of them fits the table, and none repeats a card of the hands below.
    const char* fillers[] = {"13h", "13b", "13k", "14b", "14k", "12b"};
    Arrangement position;
    position.hands.resize(static_cast<std::size_t>(n));
    int filler = 0;
    for (int seat = 0; seat < n; ++seat) {
        auto& hand = position.hands[static_cast<std::size_t>(seat)];
        if (std::find(c.out.begin(), c.out.end(), seat) != c.out.end()) {
            continue;
        }
        if (seat == attacker) {
            hand = cards("9h 14h");
        } else if (seat == c.defender) {
            // Six cards leave five after the cover, so the size of the defender's hand cannot be
            // why a throw-in is refused.
            hand = cards("10h 11h 11b 11k 12h 12k");
        } else if (seat == c.thrower) {
            hand = cards("9b 10b");
        } else {
            hand = {card(fillers[filler++])};
        }
    }
    // The stock is left empty, so the card only settles the trump suit.
    position.trump = card("6p");
    position.attacker = attacker;
    position.finished = c.out;
    auto game = GameRules::arrange(TableConfig{n, DeckSize::Cards36, {false, c.by_all, false}}, position);
    // A gtest ASSERT cannot be used in a function that returns a value. The exception fails the
    // test instead, with the reason for the refusal.
    if (!game) {
        throw std::invalid_argument(game.error());
    }
    done_ok(game->play(attacker, card("9h")));
    done_ok(game->defend(c.defender, card("9h"), card("10h")));
    return std::move(*game);
}

TEST(ThrowIn, TheDefendersNeighboursAtFourToSixSeatsAfterTheAttackerIsDone)
{
    // For example, with six seats and defender 3 the neighbours are 2, the attacker, and 4. Seat 0
    // is refused, and allowed once everybody may throw in.
    const ThrowInCase cases[] = {
        {3, 1, 2, false, true},  // fewer than four seats: everybody
        {4, 2, 3, false, true},  {4, 2, 0, false, false}, {4, 2, 0, true, true},
        {5, 0, 1, false, true},  {5, 0, 2, false, false}, {5, 0, 3, false, false},
        {5, 4, 0, false, true},  {5, 4, 1, false, false},
        {6, 5, 0, false, true},  {6, 1, 2, false, true},  {6, 3, 0, false, false}, {6, 3, 0, true, true},
        {6, 0, 1, false, true},  {6, 0, 3, false, false}, {6, 3, 4, false, true},
        // Neighbours are the defender's nearest seats still in the game: a seat that is out does
        // not separate the seats beside it.
        {6, 2, 4, false, true, {3}},  {6, 2, 5, false, false, {3}},
        {5, 2, 4, false, true, {3}},  {5, 4, 0, false, true, {3}},   {5, 4, 1, false, false, {3}},
    };
    for (const ThrowInCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.seats) + " seats, defender " + std::to_string(c.defender) + ", seat " +
                     std::to_string(c.thrower) + (c.by_all ? ", throw-in by all" : ""));
        GameRules game = throw_in_position(c);
        // Holds for every row: the attacker has the first word, so even a seat with the right must
        // wait for its declaration.
        EXPECT_FALSE(game.check(c.thrower, play_move("9b")).ok()) << "the attacker has not declared done";
        EXPECT_EQ(game.counts_as_done(c.thrower), !c.allowed) << "a seat without the right has nothing to add";
        done_ok(game.declare_done(game.attacker()));
        if (game.table().empty()) {
            // No seat could throw in any more, so the attacker's word discarded the bout.
            EXPECT_FALSE(c.allowed);
            continue;
        }
        // Both cards are tried because the nine matches the attacking card and the ten matches the
        // cover; the right belongs to the seat and must give the same answer for both.
        EXPECT_EQ(game.check(c.thrower, play_move("9b")).ok(), c.allowed);
        EXPECT_EQ(game.check(c.thrower, play_move("10b")).ok(), c.allowed);
    }
}

TEST(ThrowIn, ADeclarationOfDoneHoldsForTheRestOfTheBout)
{
    GameRules game = laid_out(table_of(3), {"9h 9k", "10h 11h 12h", "9b"}, "6p 11k", "6p", 0);
    done_ok(game.play(0, card("9h")));
    done_ok(game.declare_done(0));
    // Seat 2 adds an unbeaten nine after seat 0 has spoken. Seat 0 holds 9k, which matches, but
    // new cards on the table do not give it its turn back, nor may it declare a second time.
    done_ok(game.play(2, card("9b")));
    EXPECT_FALSE(game.check(0, play_move("9k")).ok());
    EXPECT_FALSE(game.declare_done(0).ok());
}

// --- Defence and the trump in force ---------------------------------------------------------------

TEST(TwoTrumps, TheSecondTrumpRulesUntilOnlyTheTrumpCardIsLeft)
{
    // Trump card 6p, second trump card 6h. 10b is attacked; 7h beats it while hearts are trump,
    // 7p once spades are.
    struct Case {
        const char* stock;
        Suit trump;
    };
    // The stocks are written from the bottom up. Hearts rule as long as 6h is still in the stock,
    // even when only the two trump cards remain, and spades take over once it has been drawn.
    const Case cases[] = {
        {"6p 6h 8k 9k", Suit::H},
        {"6p 6h", Suit::H},
        {"6p", Suit::P},
        {"", Suit::P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stock '") + c.stock + "'");
        // Seat 1 holds one seven of each trump suit. Neither beats a ten without being trump, so
        // exactly one of the two defences below is legal, and it shows which suit is in force.
        GameRules game = laid_out(table_of(2, {false, false, true}), {"10b 14b", "7h 7p"}, c.stock, "6p", 0, "6h");
        EXPECT_EQ(game.trump_suit(), c.trump);
        done_ok(game.play(0, card("10b")));
        EXPECT_EQ(game.check(1, Move{MoveKind::Defend, card("7h"), card("10b")}).ok(), c.trump == Suit::H);
        EXPECT_EQ(game.check(1, Move{MoveKind::Defend, card("7p"), card("10b")}).ok(), c.trump == Suit::P);
    }
}

TEST(TwoTrumps, TheSuitSwitchesWhenTheRefillDrawsTheSecondTrump)
{
    GameRules game = laid_out(table_of(2, {false, false, true}), {"10b 14b 8b 9b 10k 11k", "7h 7p 8h 9h 10h 11h 12h"},
                              "6p 6h", "6p", 0, "6h");
    EXPECT_EQ(game.trump_suit(), Suit::H);
    done_ok(game.play(0, card("10b")));
    done_ok(game.defend(1, card("10b"), card("7h")));
    // Seat 0 is down to five cards and draws one from the top, which is 6h. Seat 1 still has six
    // after its cover and draws nothing, so 6p alone remains and the suit changes.
    MoveOutcome outcome = done_ok(game.declare_done(0));
    ASSERT_EQ(outcome.bout_end, BoutEnd::Discard);
    EXPECT_EQ(game.stock().size(), 1u);
    EXPECT_EQ(game.trump_suit(), Suit::P);
}

// --- Transfer -------------------------------------------------------------------------------------

struct TransferCase {
    // The defaults below describe a transfer that is allowed; each row of the test overrides what
    // it needs to.
    const char* what;
    bool flag = true;
    const char* attacks = "9h";   // played by the attacker, seat 0
    bool cover_first = false;     // the defender beats the first attacking card with 12h
    bool announce = false;        // the defender has announced a take
    const char* next_hand = "7b 8b";
    const char* card = "9b";
    bool allowed = true;
};

TEST(Transfer, BeforeAnyBeatWithTheSameRankWhenTheNextSeatCanFaceIt)
{
    // The next seat must hold as many cards as it would face, the passed one included: two nines
    // and a third ask for three. The rows that test another rule give it enough cards, so that
    // this limit cannot be what refuses them.
    const TransferCase cases[] = {
        {"one nine, next holds two"},
        {"one nine, next holds one", true, "9h", false, false, "7b", "9b", false},
        {"two nines, next holds three", true, "9h 9k", false, false, "7b 8b 11b", "9b", true},
        {"two nines, next holds two", true, "9h 9k", false, false, "7b 8b", "9b", false},
        {"another rank", true, "9h", false, false, "7b 8b", "10b", false},
        {"a card beaten", true, "9h 9k", true, false, "7b 8b 11b", "9b", false},
        {"take announced", true, "9h", false, true, "7b 8b", "9b", false},
        {"no transfers at this table", false, "9h", false, false, "7b 8b", "9b", false},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra 14k keeps the attacker in possession of a card after it has played all its
        // attacks.
        std::string attacker_hand = std::string(c.attacks) + " 14k";
        GameRules game = laid_out(table_of(3, {c.flag, false, false}),
                                  {attacker_hand, "9b 10b 12h 13h", c.next_hand}, "6p 11k", "6p", 0);
        bool first = true;
        for (Card attack : cards(c.attacks)) {
            done_ok(game.play(0, attack));
            // Only the first attack is beaten; the second nine stays open, and the transfer must
            // still be refused.
            if (first && c.cover_first) {
                done_ok(game.defend(1, attack, card("12h")));
            }
            first = false;
        }
        if (c.announce) {
            done_ok(game.announce_take(1));
        }
        // Copied after the setup moves, so the comparison covers only what the transfer did.
        GameRules before = game;
        auto result = game.transfer(1, card(c.card));
        EXPECT_EQ(result.ok(), c.allowed) << (result.ok() ? "" : result.error());
        if (!result.ok()) {
            EXPECT_TRUE(game == before) << "a refused transfer changes nothing";
        }
    }
}

TEST(Transfer, TheNextSeatDefendsAndThePasserAttacks)
{
    GameRules game = laid_out(table_of(3, {true, false, false}), {"9h 14k", "9b 10b", "9k 8b 7b 11b"}, "6p 11k",
                              "6p", 0);
    done_ok(game.play(0, card("9h")));
    // Seat 2 holds four cards and can face the two nines. Roles move on by one seat: the passer
    // becomes the attacker, and a further transfer would go to seat 0.
    done_ok(game.transfer(1, card("9b")));
    EXPECT_EQ(game.attacker(), 1);
    EXPECT_EQ(game.defender(), 2);
    EXPECT_EQ(game.transfer_target(), 0);
    // Seat 0 holds one card; a third nine would need it to hold three.
    EXPECT_FALSE(game.check(2, Move{MoveKind::Transfer, card("9k"), {}}).ok());

    // At two seats the attack passes back to the attacker.
    GameRules pair = laid_out(table_of(2, {true, false, false}), {"9h 14k 13k", "9b 10b"}, "6p 11k", "6p", 0);
    done_ok(pair.play(0, card("9h")));
    // Seat 0 has exactly two cards left for the two nines, the smallest hand that still allows the
    // transfer.
    done_ok(pair.transfer(1, card("9b")));
    EXPECT_EQ(pair.attacker(), 1);
    EXPECT_EQ(pair.defender(), 0);

    // A seat that is out is skipped.
    GameRules skip = laid_out(table_of(4, {true, false, false}), {"9h 14k", "9b 10b", "", "8b 7b"}, "", "6p", 0, {},
                              {2});
    done_ok(skip.play(0, card("9h")));
    // Asked before the transfer, the target already passes over seat 2. Seat 3 has two cards for
    // the two nines.
    EXPECT_EQ(skip.transfer_target(), 3);
    done_ok(skip.transfer(1, card("9b")));
    EXPECT_EQ(skip.defender(), 3);
}

// --- Take, discard and the next attacker ----------------------------------------------------------

TEST(Take, AnnouncedThenCompletedOnceTheOthersAreDone)
{
    // Seat 0 attacks seat 1, and seat 2 is the other neighbour. The test walks through the take in
    // order and tries each step too early first.
    GameRules game = laid_out(table_of(3), {"9h 9k 14k", "10h 10k 7b", "9b 12b"}, "6p 11k 13h 13b", "6p", 0);
    EXPECT_FALSE(game.announce_take(1).ok()) << "nothing on the table";
    done_ok(game.play(0, card("9h")));
    done_ok(game.defend(1, card("9h"), card("10h")));
    EXPECT_FALSE(game.announce_take(1).ok()) << "nothing unbeaten";
    done_ok(game.play(0, card("9k")));
    EXPECT_FALSE(game.announce_take(0).ok()) << "only the defender takes";
    EXPECT_FALSE(game.complete_take(1).ok()) << "not announced";
    done_ok(game.announce_take(1));
    EXPECT_FALSE(game.check(1, Move{MoveKind::Defend, card("10k"), card("9k")}).ok())
        << "no beating after the announcement";

    // The others may still throw in up to the limit: the defender holds two cards, one is unbeaten.
    done_ok(game.declare_done(0));
    done_ok(game.play(2, card("9b")));
    EXPECT_FALSE(game.complete_take(1).ok()) << "seat 2 has not declared done";
    done_ok(game.declare_done(2));
    // Possible only now that seats 0 and 2 have both declared done; the announcement alone leaves
    // the cards on the table.
    MoveOutcome outcome = done_ok(game.complete_take(1));
    EXPECT_EQ(outcome.bout_end, BoutEnd::Take);
    EXPECT_EQ(outcome.taker, 1);
    // The taker keeps its own cards in front and then receives the table pair by pair, each attack
    // followed by its cover: 9h 10h, then the uncovered 9k and 9b. Six cards mean that it draws
    // nothing.
    EXPECT_EQ(game.hand(1), cards("10k 7b 9h 10h 9k 9b"));
    EXPECT_TRUE(game.table().empty());
    // The taker misses the next attack.
    EXPECT_EQ(game.attacker(), 2);
    EXPECT_EQ(game.defender(), 0);
    EXPECT_FALSE(game.take_announced());
}

TEST(Discard, OnceEveryCardIsBeatenAndEveryOtherSeatIsDone)
{
    GameRules game = laid_out(table_of(3), {"9h 14k", "10h 8b", "12b"}, "6p 11k 13h 13b 7h", "6p", 0);
    done_ok(game.play(0, card("9h")));
    // The declaration is accepted and remembered, but a bout with an open card cannot be
    // discarded.
    EXPECT_EQ(done_ok(game.declare_done(0)).bout_end, BoutEnd::None) << "9h is unbeaten";
    EXPECT_EQ(done_ok(game.defend(1, card("9h"), card("10h"))).bout_end, BoutEnd::None) << "seat 2 has a say";
    // The last condition to be met ends the bout, so the outcome of this very move reports the
    // discard.
    MoveOutcome outcome = done_ok(game.declare_done(2));
    EXPECT_EQ(outcome.bout_end, BoutEnd::Discard);
    // Cards the position left out count as discarded before; the bout's pair comes last.
    ASSERT_GE(game.discard().size(), 2u);
    EXPECT_EQ(std::vector<Card>(game.discard().end() - 2, game.discard().end()), cards("9h 10h"));
    // The defence held: the defender attacks next.
    EXPECT_EQ(game.attacker(), 1);
    EXPECT_EQ(game.defender(), 2);
    // Declarations belong to one bout. One left over would silence its seat in the next.
    for (int seat = 0; seat < 3; ++seat) {
        EXPECT_FALSE(game.declared_done(seat));
    }
}

TEST(NextAttacker, SeatsThatCameOutAreSkipped)
{
    // Stock empty. The defender beats with its last card and comes out: the seat after it attacks.
    GameRules discard = laid_out(table_of(4), {"7h 12b", "8h", "9k 10k", "11k 13b"}, "", "6p", 0);
    done_ok(discard.play(0, card("7h")));
    done_ok(discard.defend(1, card("7h"), card("8h")));
    done_ok(discard.declare_done(0));
    // Seat 3 is not asked, since it does not sit beside defender 1. With an empty stock the
    // defender cannot draw again, so its empty hand puts it out.
    MoveOutcome outcome = done_ok(discard.declare_done(2));
    ASSERT_EQ(outcome.bout_end, BoutEnd::Discard);
    EXPECT_EQ(outcome.finished, std::vector<int>{1});
    EXPECT_FALSE(discard.in_game(1));
    EXPECT_EQ(discard.attacker(), 2);
    EXPECT_EQ(discard.defender(), 3);

    // After a take the seat after the taker attacks; here it is out, so the one after that.
    GameRules take = laid_out(table_of(4), {"7h 12b", "8b 9b", "", "11k 13b"}, "", "6p", 0, {}, {2});
    done_ok(take.play(0, card("7h")));
    done_ok(take.announce_take(1));
    done_ok(take.declare_done(0));
    done_ok(take.declare_done(3)); // with seat 2 out, seat 3 sits beside the defender
    // Seat 1 picks up 7h and loses its turn, seat 2 is out, and so seat 3 attacks. The defender is
    // found from there and wraps round to seat 0.
    done_ok(take.complete_take(1));
    EXPECT_EQ(take.attacker(), 3);
    EXPECT_EQ(take.defender(), 0);
}

TEST(Refill, AttackerFirstThenRoundTheTableDefenderLast)
{
    // Four seats, seat 1 attacks seat 2. Eight cards in the stock: seat 1 needs four, seat 3 three,
    // seat 0 three, seat 2 four; the stock runs out at seat 0, whose last card is the trump card.
    GameRules game = laid_out(table_of(4), {"7b 8b 9b", "7h 14k 13k", "8h 12h 12k", "9k 10k 11k"},
                              "6p 6b 6k 7k 8k 10b 11b 12b", "6p", 1);
    done_ok(game.play(1, card("7h")));
    done_ok(game.defend(2, card("7h"), card("8h")));
    done_ok(game.declare_done(1));
    MoveOutcome outcome = done_ok(game.declare_done(3)); // seat 0 is no neighbour of seat 2
    ASSERT_EQ(outcome.bout_end, BoutEnd::Discard);
    // 4 + 3 + 1 uses up the eight cards. Seat 2 needs four as well but gets none, and a seat that
    // draws nothing is not listed at all.
    EXPECT_EQ(outcome.refill, (std::vector<Refill>{{1, 4}, {3, 3}, {0, 1}}));
    // Cards come off the end of the stock one after another and are added at the back of the hand:
    // 12b, 11b, 10b, 8k.
    EXPECT_EQ(game.hand(1), cards("14k 13k 12b 11b 10b 8k"));
    EXPECT_EQ(game.hand(0).back(), card("6p"));
    EXPECT_EQ(game.hand(2).size(), 2u);
    EXPECT_TRUE(game.stock().empty());
    EXPECT_TRUE(cards_conserved(game));
}

TEST(Refill, AfterATransferTheBoutsFirstAttackerStillDrawsFirst)
{
    // Four seats with transfers: seat 0 opens on seat 1, seat 1 passes the attack to seat 2, which
    // beats both nines. Seat 0, the bout's first attacker, draws first and seat 1 next; the stock
    // runs out there. Drawing from the transferring seat would have given seats 1 and 3 the cards.
    GameRules game = laid_out(table_of(4, {true, false, false}), {"9h 14k 13k", "9b 12b 13b", "10h 10b 12h", "7b 8b"},
                              "6p 6b 6k 7k 8k 11k", "6p", 0);
    done_ok(game.play(0, card("9h")));
    done_ok(game.transfer(1, card("9b")));
    ASSERT_EQ(game.attacker(), 1);
    ASSERT_EQ(game.defender(), 2);
    done_ok(game.defend(2, card("9h"), card("10h")));
    done_ok(game.defend(2, card("9b"), card("10b")));
    done_ok(game.declare_done(1));
    // Seats 1 and 3 are the neighbours of defender 2, so these two declarations are enough. Seat 0
    // opened the bout but has no say after the transfer.
    MoveOutcome outcome = done_ok(game.declare_done(3));
    ASSERT_EQ(outcome.bout_end, BoutEnd::Discard);
    // Seats 0 and 1 are each down to two cards. Seat 0 takes four of the six in the stock and
    // leaves two.
    EXPECT_EQ(outcome.refill, (std::vector<Refill>{{0, 4}, {1, 2}}));
    EXPECT_TRUE(game.stock().empty());
    EXPECT_TRUE(cards_conserved(game));

    // At two seats a transfer makes the opener the defender, who still draws last.
    GameRules pair = laid_out(table_of(2, {true, false, false}), {"9h 14k 13k", "9b 12b 13b"}, "6p 6b 6k 7k 8k 11k",
                              "6p", 0);
    done_ok(pair.play(0, card("9h")));
    done_ok(pair.transfer(1, card("9b")));
    ASSERT_EQ(pair.defender(), 0);
    done_ok(pair.announce_take(0));
    done_ok(pair.declare_done(1));
    outcome = done_ok(pair.complete_take(0));
    // Seat 0 has two cards left and takes two more from the table, so it needs two. Seat 1 draws
    // its four first, and the stock of six is just enough.
    EXPECT_EQ(outcome.refill, (std::vector<Refill>{{1, 4}, {0, 2}}));
}

// --- The end of the game --------------------------------------------------------------------------

TEST(GameEnd, TheLastPlayerHoldingCardsLosesAndSimultaneousLastFinishersDraw)
{
    struct Case {
        const char* what;
        int seats;
        std::initializer_list<std::string_view> hands;
        std::vector<int> finishers;
        int loser; // -1: a draw
    };
    // In every row seat 0 attacks with 7h and seat 1 beats it with 8h, its only card. With the
    // stock empty, what the other hands still hold decides the result.
    const Case cases[] = {
        {"two seats both run out", 2, {"7h", "8h"}, {0, 1}, -1},
        {"three seats, two run out, one holds cards", 3, {"7h", "8h", "9b 10b"}, {0, 1}, 2},
        {"the attacker keeps cards", 2, {"7h 14b", "8h"}, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRules game = laid_out(table_of(c.seats), c.hands, "", "6p", 0);
        done_ok(game.play(0, card("7h")));
        MoveOutcome outcome = done_ok(game.defend(1, card("7h"), card("8h")));
        // The cover may already end the game, or some seats may still have to speak. The loop
        // serves both cases: it stops as soon as the game is over, since a finished game accepts
        // no move.
        for (int seat = 0; seat < c.seats && !game.game_over(); ++seat) {
            // Seat 1 defends and may not declare; seats that already count as done are not asked
            // again.
            if (seat != 1 && !game.counts_as_done(seat)) {
                outcome = done_ok(game.declare_done(seat));
            }
        }
        ASSERT_TRUE(game.game_over());
        EXPECT_TRUE(outcome.game_over);
        // The order counts too: seat 0 played its last card before seat 1 did, so it comes first.
        EXPECT_EQ(game.finishers(), c.finishers);
        EXPECT_EQ(game.loser(), c.loser);
        EXPECT_EQ(game.draw(), c.loser < 0);
        // A finished game has no attacker, and -1 must not be used as a seat.
        EXPECT_EQ(game.attacker(), -1);
        EXPECT_FALSE(game.check(c.seats - 1, Move{MoveKind::DeclareDone, {}, {}}).ok());
    }
}

TEST(GameEnd, ADrawIsSharedOnlyByTheSeatsThatRanOutAtTheLastBout)
{
    // Seats 0 and 1 came out earlier; seats 2 and 3 run out of cards at the same bout.
    GameRules game = laid_out(table_of(4), {"", "", "7h", "8h"}, "", "6p", 2, {}, {0, 1});
    done_ok(game.play(2, card("7h")));
    done_ok(game.defend(3, card("7h"), card("8h")));
    ASSERT_TRUE(game.game_over());
    EXPECT_TRUE(game.draw());
    // The earlier finishers keep their places in front, but drawn_seats leaves them out, because
    // they had escaped before the last bout.
    EXPECT_EQ(game.finishers(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(game.drawn_seats(), (std::vector<int>{2, 3}));

    GameRules lost = laid_out(table_of(3), {"7h", "8h", "9b 10b"}, "", "6p", 0);
    done_ok(lost.play(0, card("7h")));
    done_ok(lost.defend(1, card("7h"), card("8h")));
    done_ok(lost.declare_done(0));
    // Seat 2 is asked only if the game still needs its word; a declaration after the end would be
    // refused.
    if (!lost.game_over())
        done_ok(lost.declare_done(2));
    ASSERT_TRUE(lost.game_over());
    EXPECT_TRUE(lost.drawn_seats().empty()) << "only a draw has drawn seats";
}

TEST(GameEnd, PlayersComeOutInTheOrderTheyRanOutOfCards)
{
    // Seat 2 throws in its last card before the defender beats with its own last card; both come
    // out at the bout's end, seat 2 first, and the attacker is left holding 14b.
    GameRules game = laid_out(table_of(3), {"7h 14b", "8h 9b", "7b"}, "", "6p", 0);
    done_ok(game.play(0, card("7h")));
    // The attacker must declare done before seat 2 may throw in its seven.
    done_ok(game.declare_done(0));
    done_ok(game.play(2, card("7b")));
    // The cards may be beaten in any order. 9b must go on 7b and 8h on 7h, as no trump is held.
    done_ok(game.defend(1, card("7b"), card("9b")));
    // Nothing is open any more, seat 0 has declared and seat 2 has no cards, so this cover ends
    // both the bout and the game. The order is when each hand ran empty, not the seat number.
    MoveOutcome outcome = done_ok(game.defend(1, card("7h"), card("8h")));
    EXPECT_EQ(outcome.bout_end, BoutEnd::Discard);
    EXPECT_EQ(outcome.finished, (std::vector<int>{2, 1}));
    EXPECT_TRUE(game.game_over());
    // Seat 0 was the first to stop but still holds 14b, and holding cards is what loses.
    EXPECT_EQ(game.loser(), 0);
}

// --- Refusals -------------------------------------------------------------------------------------

TEST(Refusals, GiveAReasonAndChangeNothing)
{
    GameRules game = laid_out(table_of(3), {"9h 14k", "10h 8b", "12b"}, "6p 11k", "6p", 0);
    done_ok(game.play(0, card("9h")));
    struct Case {
        int seat;
        Move move;
        const char* reason;
    };
    // Each row expects a particular reason, so a move refused by the wrong rule fails as well. For
    // example 14k is a real card of the deck but lies in seat 0's hand, not on the table.
    const Case cases[] = {
        {-1, play_move("9h"), "not a seat"},
        {3, play_move("9h"), "not a seat"},
        {0, play_move("12b"), "not in the hand"},
        {2, Move{MoveKind::Defend, card("12b"), card("9h")}, "only the defender"},
        {1, Move{MoveKind::Defend, card("8b"), card("9h")}, "does not beat"},
        {1, Move{MoveKind::Defend, card("10h"), card("14k")}, "not an attacking card"},
        {1, Move{MoveKind::Transfer, card("10h"), {}}, "without transfers"},
        {1, Move{MoveKind::DeclareDone, {}, {}}, "defends"},
        {1, play_move("10h"), "defends"},
        {0, Move{MoveKind::AnnounceTake, {}, {}}, "only the defender"},
        {1, Move{MoveKind::CompleteTake, {}, {}}, "not been announced"},
    };
    for (const Case& c : cases) {
        // All rows run against the same position, which works only because a refusal leaves it
        // untouched. The copy proves that for each one.
        GameRules before = game;
        auto result = game.apply(c.seat, c.move);
        ASSERT_FALSE(result.ok()) << c.reason;
        EXPECT_NE(result.error().find(c.reason), std::string::npos) << result.error();
        EXPECT_TRUE(game == before) << c.reason;
    }
}

// --- Whole games ----------------------------------------------------------------------------------

struct SeatMove {
    // A Move does not say who makes it, so the seat is kept beside it.
    int seat;
    Move move;
};

// Collects the moves of every seat, since the attacker, the defender and those throwing in may all
// have something to do at the same moment. Seats are visited in a fixed order, so a seeded pick
// from the list can be repeated.
std::vector<SeatMove> all_legal_moves(const GameRules& game)
{
    std::vector<SeatMove> moves;
    for (int seat = 0; seat < game.seats(); ++seat) {
        for (const Move& move : legal_moves(game, seat)) {
            moves.push_back(SeatMove{seat, move});
        }
    }
    return moves;
}

// The invariants of every position in a game.
::testing::AssertionResult consistent(const GameRules& game)
{
    if (auto conserved = cards_conserved(game); !conserved) {
        return conserved;
    }
    // Handled apart and first, because a finished game has no attacker or defender, and the checks
    // further down use them as seats.
    if (game.game_over()) {
        std::vector<int> seats = game.finishers();
        // After a draw the finishers already include everybody. Otherwise one seat is missing, the
        // loser.
        if (!game.draw()) {
            seats.push_back(game.loser());
        }
        // Finishers come in the order they left the game. Sorted, they must equal 0, 1, 2 and so
        // on, so a seat that is missing or named twice shows up.
        std::sort(seats.begin(), seats.end());
        std::vector<int> every(static_cast<std::size_t>(game.seats()));
        std::iota(every.begin(), every.end(), 0);
        if (seats != every) {
            return ::testing::AssertionFailure() << "finishers and loser do not name every seat once";
        }
        return ::testing::AssertionSuccess();
    }
    if (game.table().size() > kMaxAttackCards) {
        return ::testing::AssertionFailure() << game.table().size() << " attacking cards";
    }
    // The limit is kept as the bout goes on: a cover takes one card from the hand and one from the
    // open attacks, so it cannot break the relation.
    if (game.unbeaten_count() > static_cast<int>(game.hand(game.defender()).size())) {
        return ::testing::AssertionFailure() << "more unbeaten cards than the defender holds";
    }
    if (!game.in_game(game.attacker()) || !game.in_game(game.defender()) || game.attacker() == game.defender()) {
        return ::testing::AssertionFailure() << "attacker " << game.attacker() << ", defender " << game.defender();
    }
    return ::testing::AssertionSuccess();
}

// A move built from random parts: mostly nonsense, sometimes legal.
Move random_move(SeededRandom& random, DeckSize deck)
{
    std::vector<Card> all = deck_cards(deck);
    auto pick = [&] { return all[random.below(static_cast<std::uint32_t>(all.size()))]; };
    // Six is the number of move kinds. The target is filled in even for kinds that do not use it.
    // Inside braces the picks run from left to right, so a seed gives the same move with every
    // compiler.
    return Move{static_cast<MoveKind>(random.below(6)), pick(), pick()};
}

// Plays one game to its end with moves picked at random among the legal ones, checking every
// position on the way.
void play_random_game(const TableConfig& config, std::uint64_t seed)
{
    // Turns a game that goes round in circles into a failure instead of a test that hangs.
    constexpr int kMoveLimit = 20000;
    auto started = GameRules::start(config, seed);
    ASSERT_TRUE(started.ok());
    GameRules game = std::move(*started);
    // A generator of its own for the moves, with a changed seed so that its numbers do not repeat
    // those used for the deal.
    SeededRandom random(seed ^ 0x5eed);
    for (int moves = 1; !game.game_over(); ++moves) {
        ASSERT_LT(moves, kMoveLimit) << "the game does not finish";
        // Now and then a random move: one the rules refuse must leave the game as it was.
        if (moves % 8 == 0) {
            int seat = static_cast<int>(random.below(static_cast<std::uint32_t>(config.seats)));
            Move probe = random_move(random, config.deck);
            // Two ways to ask the same question, and they must agree on nonsense as well as on
            // legal moves.
            ASSERT_EQ(game.allows(seat, probe), game.check(seat, probe).ok());
            // A probe that happens to be legal is not played; only the move picked below advances
            // the game.
            if (!game.allows(seat, probe)) {
                GameRules before = game;
                ASSERT_FALSE(game.apply(seat, probe).ok());
                ASSERT_TRUE(game == before);
            }
        }
        std::vector<SeatMove> legal = all_legal_moves(game);
        // Also protects the pick that follows, which needs a list with at least one entry.
        ASSERT_FALSE(legal.empty()) << "nobody can move in an unfinished game";
        const SeatMove& chosen = legal[random.below(static_cast<std::uint32_t>(legal.size()))];
        auto outcome = game.apply(chosen.seat, chosen.move);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        ASSERT_TRUE(consistent(game));
        // A bout's end clears the table; only then are cards drawn, and never none by a listed seat.
        ASSERT_EQ(outcome->bout_end == BoutEnd::None, !game.table().empty());
        if (outcome->bout_end == BoutEnd::None) {
            ASSERT_TRUE(outcome->refill.empty());
        }
        for (const Refill& refill : outcome->refill) {
            ASSERT_GT(refill.count, 0);
        }
    }
}

// One instance per seat count, so that the instances can run side by side.
class RandomGames : public ::testing::TestWithParam<int> {};

TEST_P(RandomGames, EveryGameFinishesAndNoCardIsEverLostOrRepeated)
{
    // 25 games for each of three decks and eight flag combinations make 600 games per seat count.
    constexpr std::uint64_t kGamesPerTable = 25;
    const int seats = GetParam();
    for (DeckSize deck : kAllDecks) {
        for (int bits = 0; bits < 8; ++bits) {
            for (std::uint64_t game = 0; game < kGamesPerTable; ++game) {
                int table = seats * 100 + static_cast<int>(deck) * 10 + bits;
                // The table number sits above the lowest 16 bits and the game number, at most 24,
                // stays below them, so the games of one table use consecutive seeds.
                std::uint64_t seed = (static_cast<std::uint64_t>(table) << 16) + game;
                // Names the deck, the flags and the seed, which is enough to replay a failing game
                // alone.
                SCOPED_TRACE(std::string(deck_size_text(deck)) + " cards, flags " + std::to_string(bits) + ", seed " +
                             std::to_string(seed));
                play_random_game(TableConfig{seats, deck, flags_of(bits)}, seed);
                // An ASSERT that fails in play_random_game leaves only that function. Without this
                // test the loops would go on and bury the first failure under later ones.
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Range leaves out its end, hence the + 1 to include the largest table.
INSTANTIATE_TEST_SUITE_P(AllSeatCounts, RandomGames, ::testing::Range(kMinSeats, kMaxSeats + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives readable instance names such as Seats2, by which one seat
                             // count can be run alone.
                             return "Seats" + std::to_string(info.param);
                         });

} // namespace
} // namespace durak::server
