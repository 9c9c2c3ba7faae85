/*
 * Checks the texts a game position is turned into for the client. Most cases lay out a known
 * position, play it forward through GameRules and compare the fields of render_snapshot, whose
 * second argument is the viewing seat and decides which hand is readable. Moves go through done_ok
 * so that a position is reached by the rules and not assumed. give_cards_text is checked first on
 * plain lists and then on the refill a real bout produces.
 */
#include "server/game/snapshot_text.h"

#include "server/support/rules_fixture.h"

#include <gtest/gtest.h>

namespace durak::server {
namespace {

using testing::card;
using testing::cards;
using testing::done_ok;
using testing::laid_out;
using testing::table_of;

// 36 cards, indices by suit block: spades 0-8, hearts 9-17, diamonds 18-26, clubs 27-35, six first.
// 9h = 12, 10h = 13, 9k = 30, 14k = 35, 8b = 20, 7b = 19, 12b = 24, 6p = 0, 6h = 9.
GameRules bout_in_progress()
{
    // Seat 0 attacks, 6p is the trump and 6h the second trump. After the three moves below, seat 0
    // holds 14k, seat 1 holds 8b and 7b, seat 2 holds 12b, and 9k is still unbeaten.
    GameRules game = laid_out(table_of(3, {true, false, true}), {"9h 9k 14k", "10h 8b 7b", "12b"}, "6p 6h 11k",
                              "6p", 0, "6h");
    done_ok(game.play(0, card("9h")));
    done_ok(game.defend(1, card("9h"), card("10h")));
    done_ok(game.play(0, card("9k")));
    return game;
}

TEST(Snapshot, ABoutInProgressAsTheDefenderSeesIt)
{
    GameRules game = bout_in_progress();
    SnapshotTexts s = render_snapshot(game, 1);
    EXPECT_EQ(s.max_in_koloda, "36");
    EXPECT_EQ(s.MaxPlayersOnTable, 3);
    EXPECT_EQ(s.Type, "1:0:1");
    EXPECT_EQ(s.cheyxos, 0);
    EXPECT_EQ(s.Who_Deffense, 1);
    // Both attack cards are listed, beaten or not. The next field pairs the beaten card's name
    // with the index of the card that beat it: 10h is 13.
    EXPECT_EQ(s.carts_onStol, "12:30");
    EXPECT_EQ(s.bito, "9h!13");
    EXPECT_EQ(s.playerKarts, (std::vector<std::string>{"-1", "20:19", "-1"}));
    // Three cards are in the stock, and the trump card among them is not counted.
    EXPECT_EQ(s.kolvoVKolode, 2);
    EXPECT_EQ(s.kozr, 0);
    EXPECT_EQ(s.kozr2, 9);
    EXPECT_EQ(s.bito_pl, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s.Who_Win, -1);
    EXPECT_TRUE(s.Table_Win.empty());
    EXPECT_FALSE(s.GameOver);
    EXPECT_EQ(s.InfoAboutWinner, "");

    done_ok(game.declare_done(0));
    EXPECT_EQ(render_snapshot(game, 1).bito_pl, (std::vector<bool>{true, false, false}));
}

TEST(Snapshot, OnlyTheViewersOwnHandShowsItsCards)
{
    GameRules game = bout_in_progress();
    EXPECT_EQ(render_snapshot(game, 0).playerKarts, (std::vector<std::string>{"35", "-1:-1", "-1"}));
    EXPECT_EQ(render_snapshot(game, 2).playerKarts, (std::vector<std::string>{"-1", "-1:-1", "24"}));
    // With no viewer every hand is hidden, but the number of -1 entries still gives away its size.
    EXPECT_EQ(render_snapshot(game, kNoViewer).playerKarts, (std::vector<std::string>{"-1", "-1:-1", "-1"}));
}

TEST(Snapshot, SeatsWithNothingToAddShowAsDoneSoTheClientsTakeCanComplete)
{
    // Four seats, neighbours-only throw-in. Seat 2 is out of the game and has nothing to add;
    // seat 3 sits beside defender 1 then and still may. At five seats with nobody out, seats 0
    // and 4 are no neighbours of defender 2.
    GameRules game = laid_out(table_of(4), {"7h 12b", "8b 9b", "", "11k 13b"}, "", "6p", 0, {}, {2});
    done_ok(game.play(0, card("7h")));
    done_ok(game.announce_take(1));
    EXPECT_EQ(render_snapshot(game, 1).bito_pl, (std::vector<bool>{false, false, true, false}));
    GameRules wide = laid_out(table_of(5), {"7h 12b", "8b 9b", "10h 10b", "11k 13b", "12h"}, "", "6p", 1);
    done_ok(wide.play(1, card("8b")));
    done_ok(wide.announce_take(2));
    EXPECT_EQ(render_snapshot(wide, 2).bito_pl, (std::vector<bool>{true, false, false, false, true}));
    // A seat that is out has an empty text, not a -1, since it holds no card to hide.
    EXPECT_EQ(render_snapshot(game, 1).playerKarts[2], "");
}

TEST(Snapshot, AfterATransferTheClientFindsTheNextDefenderTwoSeatsAfterTheAttacker)
{
    // The client offers a transfer to the seat (cheyxos + 2) mod n and counts its cards; the
    // snapshot after a transfer must keep that reading true.
    for (int seats = 3; seats <= kMaxSeats; ++seats) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        std::vector<std::string> hands(static_cast<std::size_t>(seats), "");
        const char* rest[] = {"11h 12h 13h", "11b 12b 13b", "11k 12k 13k", "11p 12p 13p"};
        hands[0] = "9h 14h";
        hands[1] = "9b 14b";
        // The other hands hold no nine, so the two nines of seats 0 and 1 are the only ones in
        // play. The four entries cover seats 2 to 5; a larger kMaxSeats would need more of them.
        for (int seat = 2; seat < seats; ++seat) {
            hands[static_cast<std::size_t>(seat)] = rest[seat - 2];
        }
        Arrangement position;
        for (const std::string& hand : hands) {
            position.hands.push_back(cards(hand));
        }
        position.stock = cards("6p 7p");
        position.trump = card("6p");
        auto arranged = GameRules::arrange(table_of(seats, {true, true, false}), position);
        ASSERT_TRUE(arranged.ok()) << arranged.error();
        GameRules game = std::move(*arranged);
        done_ok(game.play(0, card("9h")));
        done_ok(game.transfer(1, card("9b")));
        SnapshotTexts s = render_snapshot(game, 2);
        EXPECT_EQ(s.cheyxos, 1);
        EXPECT_EQ(s.Who_Deffense, (s.cheyxos + 1) % seats);
        // The transfer makes seat 1 the attacker and seat 2 the defender, so the next target is
        // seat 3, which wraps to seat 0 at three seats.
        EXPECT_EQ((s.cheyxos + 2) % seats, game.transfer_target());
    }
}

TEST(Snapshot, AFinishedGame)
{
    struct Case {
        const char* what;
        int seats;
        // Each list refers to an array that lives as long as cases does. A Case copied out of it
        // would not keep its hands alive.
        std::initializer_list<std::string_view> hands;
        int who_win;
        std::vector<int> table_win;
    };
    // Table_Win is the same in both cases, so Who_Win has to carry the difference: -2 for a draw,
    // otherwise the first seat to come out.
    const Case cases[] = {
        {"a draw", 2, {"7h", "8h"}, -2, {0, 1}},
        {"seat 2 left holding cards", 3, {"7h", "8h", "9b 10b"}, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRules game = laid_out(table_of(c.seats), c.hands, "", "6p", 0);
        done_ok(game.play(0, card("7h")));
        done_ok(game.defend(1, card("7h"), card("8h")));
        // Seat 2 still holds cards and has to declare done before the bout closes. At two seats
        // nobody has a card left, and the game ends with the defence.
        if (c.seats == 3) {
            done_ok(game.declare_done(2));
        }
        ASSERT_TRUE(game.game_over());
        SnapshotTexts s = render_snapshot(game, 0);
        EXPECT_TRUE(s.GameOver);
        EXPECT_EQ(s.InfoAboutWinner, "GAMEOVER!");
        EXPECT_EQ(s.Who_Win, c.who_win);
        EXPECT_EQ(s.Table_Win, c.table_win);
        EXPECT_EQ(s.cheyxos, -1);
        EXPECT_EQ(s.Who_Deffense, -1);
        EXPECT_EQ(s.carts_onStol, "");
        EXPECT_EQ(s.bito, "");
        EXPECT_EQ(s.kolvoVKolode, -1);
        EXPECT_EQ(s.playerKarts[0], "");
    }
}

TEST(Snapshot, TheStockCounterLeavesOutTheTrumpCard)
{
    struct Case {
        int seats;
        DeckSize deck;
        int kolvo; // 0: only the trump card is left, -1: it has been dealt too
    };
    // Two seats with six cards each leave 40 of 52, shown as 39 without the trump card. Six seats
    // use up all 36, hence -1. At five seats 24 cards cannot give six each: a count of 3 means
    // four are left in the stock and 20 were dealt.
    const Case cases[] = {
        {2, DeckSize::Cards52, 39}, {2, DeckSize::Cards36, 23}, {6, DeckSize::Cards36, -1},
        {4, DeckSize::Cards24, -1}, {5, DeckSize::Cards24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seats) + " seats, " + std::string(deck_size_text(c.deck)));
        auto game = GameRules::start(TableConfig{c.seats, c.deck, {}}, 5);
        ASSERT_TRUE(game.ok());
        SnapshotTexts s = render_snapshot(*game, 0);
        EXPECT_EQ(s.kolvoVKolode, c.kolvo);
        // The trump comes from the deal, so its expected index is worked out from the game, for
        // the deck size in use.
        EXPECT_EQ(s.kozr, *card_index(c.deck, game->trump_card()));
        EXPECT_EQ(s.kozr2, -1);
        EXPECT_EQ(s.max_in_koloda, deck_size_text(c.deck));
    }

    GameRules last = laid_out(table_of(2), {"7h", "8h"}, "6p", "6p", 0);
    EXPECT_EQ(render_snapshot(last, 0).kolvoVKolode, 0);
}

TEST(GiveCardsText, ListsRecipientsInDrawingOrder)
{
    // Entries stay in the order given and are not sorted by seat.
    EXPECT_EQ(give_cards_text({{1, 4}, {3, 3}, {0, 1}}), "GiveCartsFor:1!4-3!3-0!1");
    EXPECT_EQ(give_cards_text({{2, 6}}), "GiveCartsFor:2!6");
    // An entry without cards would send the client's hand-out astray; nothing at all means no text.
    EXPECT_EQ(give_cards_text({{1, 0}, {2, 2}}), "GiveCartsFor:2!2");
    EXPECT_EQ(give_cards_text({}), "");
    EXPECT_EQ(give_cards_text({{4, 0}}), "");
}

TEST(GiveCardsText, FollowsTheRefillOfABout)
{
    // The bout leaves seat 1 with two cards, seat 2 with two, and seats 3 and 0 with three each.
    // Hands fill up to six from a stock of eight: seat 1 draws four, seat 3 three, and seat 0 gets
    // the single card left. Defender 2 draws last, finds nothing and is not listed.
    GameRules game = laid_out(table_of(4), {"7b 8b 9b", "7h 14k 13k", "8h 12h 12k", "9k 10k 11k"},
                              "6p 6b 6k 7k 8k 10b 11b 12b", "6p", 1);
    done_ok(game.play(1, card("7h")));
    done_ok(game.defend(2, card("7h"), card("8h")));
    done_ok(game.declare_done(1));
    // Only seats 1 and 3, the defender's neighbours, have to declare. The second declaration
    // closes the bout, so its outcome is the one that carries the refill.
    MoveOutcome outcome = done_ok(game.declare_done(3));
    EXPECT_EQ(give_cards_text(outcome.refill), "GiveCartsFor:1!4-3!3-0!1");
}

} // namespace
} // namespace durak::server
