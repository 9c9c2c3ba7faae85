/*
 * Checks the move adviser on tables laid out card by card, where the right answer is known, and
 * then in long games where it picks the moves for every seat. suggest_move gives a bot's choice,
 * timeout_move the move forced on a seat whose time is up, and legal_moves the list the rules
 * allow; the first two answer nullopt when a seat has to wait. The answers depend on the state of
 * the bout, so the fixed tests apply moves in playing order before asking. The long runs loop over
 * table settings and seeds, asking the seats in turn.
 */
#include "server/game/move_advisor.h"

#include "server/support/rules_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace durak::server {
namespace {

using testing::card;
using testing::done_ok;
using testing::laid_out;
using testing::table_of;

Move play_move(std::string_view name)
{
    return Move{MoveKind::Play, card(name), {}};
}

// The covering card comes first: defend_move("10h", "9h") means the ten beats the nine. Swapped
// arguments still build a Move, but it compares unequal to the right one.
Move defend_move(std::string_view cover, std::string_view attack)
{
    return Move{MoveKind::Defend, card(cover), card(attack)};
}

const Move kAnnounceTake{MoveKind::AnnounceTake, {}, {}};
const Move kCompleteTake{MoveKind::CompleteTake, {}, {}};
const Move kDeclareDone{MoveKind::DeclareDone, {}, {}};

TEST(Advisor, AnAttackerOpensWithItsLowestCardKeepingTrumps)
{
    // Spades are trump.
    struct Case {
        const char* hand;
        const char* expected;
    };
    const Case cases[] = {
        {"12h 7p 9b 10k", "9b"},
        {"14h 13b 6h", "6h"},
        {"14p 8p 11p", "8p"},
    };
    for (const Case& c : cases) {
        // In the first case 7p is the lowest card by rank but a trump, so the choice falls among
        // 9b, 10k and 12h. The third hand is all trumps, and there the lowest trump, 8p, has to
        // go.
        GameRules game = laid_out(table_of(2), {c.hand, "7b 8b"}, "6p 11k", "6p", 0);
        EXPECT_EQ(suggest_move(game, 0), play_move(c.expected)) << c.hand;
        EXPECT_EQ(timeout_move(game, 0), play_move(c.expected)) << c.hand;
        EXPECT_EQ(suggest_move(game, 1), std::nullopt) << "the defender waits for the attack";
    }
}

TEST(Advisor, ADefenderBeatsCheaplyAndTakesWhenBeatingCostsTooMuch)
{
    struct Case {
        const char* what;
        const char* attacks;
        const char* defender;
        const char* stock;
        std::optional<Move> expected;
    };
    // Two rows hinge on cost rather than on what can be beaten. 7p and 8p could beat both nines,
    // yet the advice is to take; 12p is held back while there is a stock and spent once it is
    // empty. In the last row 10h beats 9h, but nothing in the hand beats 9b, so half a defence is
    // not tried.
    const Case cases[] = {
        {"the lowest card of the suit", "9h", "14h 10h 7p", "6p 11k", defend_move("10h", "9h")},
        {"a low trump when the suit is missing", "9h", "14b 7p 13p", "6p 11k", defend_move("7p", "9h")},
        {"take rather than spend a queen of trumps", "9h", "12p 14b", "6p 11k", kAnnounceTake},
        {"take rather than spend two trumps", "9h 9b", "7p 8p 14k", "6p 11k", kAnnounceTake},
        {"fight to the end once the stock is empty", "9h", "12p 14b", "", defend_move("12p", "9h")},
        {"take what cannot be beaten", "9h 9b", "10h 7k", "6p 11k", kAnnounceTake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra 13k keeps a card in the attacker's hand after its attacks, even in the case
        // where no stock is left to draw from.
        std::string attacker = std::string(c.attacks) + " 13k";
        GameRules game = laid_out(table_of(2), {attacker, c.defender}, c.stock, "6p", 0);
        for (Card attack : testing::cards(c.attacks)) {
            done_ok(game.play(0, attack));
        }
        EXPECT_EQ(suggest_move(game, 1), c.expected);
        // A time-out takes in all six cases, also where the bot would have beaten the attack.
        EXPECT_EQ(timeout_move(game, 1), kAnnounceTake);
    }
}

TEST(Advisor, ADefenderPassesTheAttackOnWithACardThatIsNotATrump)
{
    // Seat 1 has three ways to answer 9h: beat it with 10h, or pass it on with 9b or with the
    // trump 9p. The plain nine is expected, which spends neither the ten nor a trump.
    GameRules game = laid_out(table_of(3, {true, false, false}), {"9h 13k", "9b 10h 9p", "7b 8b 11b"}, "6p 11k", "6p",
                              0);
    done_ok(game.play(0, card("9h")));
    EXPECT_EQ(suggest_move(game, 1), (Move{MoveKind::Transfer, card("9b"), {}}));
}

TEST(Advisor, ThrowersInWaitForTheAttackerThenAddCheapCardsOrDeclareDone)
{
    GameRules game = laid_out(table_of(3), {"9h 9p 13k", "10h 11h 12h 13h", "9b 9k 14b"}, "6p 11k", "6p", 0);
    done_ok(game.play(0, card("9h")));
    EXPECT_EQ(suggest_move(game, 2), std::nullopt) << "the attacker is not done";
    EXPECT_EQ(suggest_move(game, 0), kDeclareDone) << "the attacker keeps its trump nine";
    done_ok(game.declare_done(0));
    EXPECT_EQ(suggest_move(game, 0), std::nullopt);
    EXPECT_EQ(suggest_move(game, 2), play_move("9b"));
    // At the same moment a bot would throw in 9b; a time-out adds no card and only gives up the
    // seat's say.
    EXPECT_EQ(timeout_move(game, 2), kDeclareDone);
    done_ok(game.play(2, card("9b")));
    done_ok(game.play(2, card("9k")));
    // With both nines on the table only 14b is left, and no ace lies there to match, so the seat
    // has nothing to add.
    EXPECT_EQ(suggest_move(game, 2), kDeclareDone);
}

TEST(Advisor, ATimedOutDefenderAnnouncesThenCompletesOnceTheOthersAreDone)
{
    GameRules game = laid_out(table_of(3), {"9h 13k", "7b 8b", "12b"}, "6p 11k", "6p", 0);
    done_ok(game.play(0, card("9h")));
    EXPECT_EQ(timeout_move(game, 1), kAnnounceTake);
    done_ok(game.announce_take(1));
    EXPECT_EQ(timeout_move(game, 1), std::nullopt) << "seats 0 and 2 have a say";
    for (int seat : {0, 2}) {
        auto forced = timeout_move(game, seat);
        // This has to be an ASSERT: it leaves the test before the next line dereferences an empty
        // optional.
        ASSERT_EQ(forced, kDeclareDone);
        done_ok(game.apply(seat, *forced));
    }
    EXPECT_EQ(timeout_move(game, 1), kCompleteTake);
    EXPECT_EQ(suggest_move(game, 1), kCompleteTake);
}

TEST(Advisor, LegalMovesAreExactlyTheMovesTheRulesAccept)
{
    GameRules game = laid_out(table_of(3, {true, true, false}), {"9h 9p 13k", "9b 10h 7b", "9k 14b"}, "6p 11k", "6p",
                              0);
    done_ok(game.play(0, card("9h")));
    std::vector<Move> defender = legal_moves(game, 1);
    Move transfer{MoveKind::Transfer, card("9b"), {}};
    // The vectors are compared in order too: beating moves, then transfers, then the take. 7b is
    // missing because it neither beats 9h nor matches its rank.
    EXPECT_EQ(defender, (std::vector<Move>{defend_move("10h", "9h"), transfer, kAnnounceTake}));
    std::vector<Move> attacker = legal_moves(game, 0);
    // The trump nine is listed although suggest_move holds such a card back: this list is about
    // the rules, not about good play.
    EXPECT_EQ(attacker, (std::vector<Move>{play_move("9p"), kDeclareDone}));
    std::vector<Move> other = legal_moves(game, 2);
    EXPECT_EQ(other, (std::vector<Move>{kDeclareDone})) << "no throw-in before the attacker is done";
}

void for_every_table(const std::function<void(const TableConfig&, std::uint64_t seed)>& body)
{
    for (int seats = kMinSeats; seats <= kMaxSeats; ++seats) {
        for (DeckSize deck : {DeckSize::Cards52, DeckSize::Cards36, DeckSize::Cards24}) {
            for (int bits = 0; bits < 8; ++bits) {
                // The three bits of the counter are the three rule flags, so 0 to 7 covers every
                // combination; 5, for example, gives true, false, true.
                TableConfig config{seats, deck, {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}};
                for (std::uint64_t seed = 0; seed < 4; ++seed) {
                    SCOPED_TRACE(std::to_string(seats) + " seats, " + std::string(deck_size_text(deck)) +
                                 ", flags " + std::to_string(bits) + ", seed " + std::to_string(seed));
                    // A failed ASSERT in the body returns from that call only, and the loops go on
                    // with the next seed. The trace above tells which table failed.
                    body(config, seed);
                }
            }
        }
    }
}

// Rounds over the seats in seat order, each seat making the move `pick` gives it, if any.
template <typename Pick>
void play_rounds(GameRules& game, int rounds, Pick pick, std::function<void(const MoveOutcome&)> after = {})
{
    for (int round = 0; round < rounds && !game.game_over(); ++round) {
        bool moved = false;
        for (int seat = 0; seat < game.seats() && !game.game_over(); ++seat) {
            // The seat is asked after the earlier seats of the round have moved, so its answer
            // fits the game as it stands now.
            if (auto move = pick(seat)) {
                auto result = game.apply(seat, *move);
                ASSERT_TRUE(result.ok()) << result.error();
                moved = true;
                if (after) {
                    after(*result);
                }
            }
        }
        // A round in which no seat moved would repeat unchanged, so it is reported here instead of
        // using up the remaining rounds.
        ASSERT_TRUE(moved) << "every seat waits";
    }
}

TEST(Advisor, BotsFinishEveryKindOfGame)
{
    for_every_table([](const TableConfig& config, std::uint64_t seed) {
        auto started = GameRules::start(config, seed);
        ASSERT_TRUE(started.ok());
        GameRules game = std::move(*started);
        // The 2000 rounds are a ceiling: a game still running after them fails the check below.
        play_rounds(game, 2000, [&](int seat) { return suggest_move(game, seat); });
        EXPECT_TRUE(game.game_over());
    });
}

TEST(Advisor, TimeOutsEndEveryBoutWithinThreeRounds)
{
    // Nobody moving in time never finishes a game (every bout is a take), but it never stalls one:
    // the opening card, the take's announcement and the others' declarations, then the take.
    for_every_table([](const TableConfig& config, std::uint64_t seed) {
        auto started = GameRules::start(config, seed);
        ASSERT_TRUE(started.ok());
        GameRules game = std::move(*started);
        int rounds_in_bout = 0;
        // The bout count goes up in the body, only after a round that saw a bout end. A game that
        // stalls cannot loop here for ever, because rounds_in_bout keeps growing until the ASSERT
        // leaves the lambda.
        for (int bout = 0; bout < 30 && !game.game_over();) {
            bool ended = false;
            play_rounds(game, 1, [&](int seat) { return timeout_move(game, seat); },
                        [&](const MoveOutcome& outcome) { ended = ended || outcome.bout_end != BoutEnd::None; });
            ++rounds_in_bout;
            if (ended) {
                ++bout;
                rounds_in_bout = 0;
            }
            ASSERT_LE(rounds_in_bout, 3);
        }
    });
}

TEST(Advisor, BotsWithSomeTimeOutsFinishEveryKindOfGame)
{
    for_every_table([](const TableConfig& config, std::uint64_t seed) {
        auto started = GameRules::start(config, seed);
        ASSERT_TRUE(started.ok());
        GameRules game = std::move(*started);
        // The draws come from the table's seed, so a failing run can be repeated move for move.
        SeededRandom random(seed + 77);
        play_rounds(game, 4000, [&](int seat) {
            return random.below(5) == 0 ? timeout_move(game, seat) : suggest_move(game, seat);
        });
        EXPECT_TRUE(game.game_over());
    });
}

} // namespace
} // namespace durak::server
