// The table loop, one fixed step at a time: the rule state it derives, what it shows and hides,
// the take completing two steps after the last opponent declares done, the end of a game and of a
// broken-off game, and the flights (deal, hand-out, discard, thrown cards).

#include "table_fixture.h"

#include <set>

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

// Drives a real room through three moves that most tests here repeat: change a `core::Tables`,
// hand it over with `sync`, then call `table_step` or step the engine. `sync` delivers the
// snapshot and the step acts on it, so an expectation placed before the step would still see the
// previous state.
class Loop : public TableFixture {
protected:
    // Builds the waiting room's JSON by hand and passes it to the room as a server message. Two
    // seats give {"ListOnStol":[{"Name":"p0"},{"Name":"p1"}]}; the comma goes before each entry
    // but the first.
    void people(int seats)
    {
        std::string list = R"({"ListOnStol":[)";
        for (int s = 0; s < seats; ++s)
            list += std::string(s ? "," : "") + R"({"Name":"p)" + std::to_string(s) + R"("})";
        room->SynsListPlayers(list + "]}");
    }
    // A running game at a full table; the waiting room's snapshot comes first.
    core::Tables start(int seats = 2)
    {
        // The names go in before the running game's snapshot, with the same number of seats in
        // both.
        people(seats);
        core::Tables t = running_table(seats);
        // Every seat gets the same four cards, which no real deal would do. Tests that depend on
        // hand sizes or on particular cards set `playerKarts` themselves and sync again.
        for (auto& hand : t.playerKarts)
            hand = "0:1:2:3";
        sync(t);
        return t;
    }
    // Steps the engine (fixed steps, frames and routines) until `done` or `seconds` have passed.
    template <typename F>
    bool run_until(F done, double seconds = 30)
    {
        // Time here is simulated, not wall-clock. The condition is looked at before each step, so
        // one that already holds costs no step, and a `done` that records things sees the state
        // between any two steps.
        for (double t = 0; t < seconds; t += 0.02) {
            if (done())
                return true;
            engine.step(0.02);
        }
        // The last step may be the one that fulfils the condition, so it is asked once more after
        // the time is up.
        return done();
    }
};

} // namespace

TEST_F(Loop, ThrowingInOpensWhenTheAttackerIsDoneOrNobodyAttacks)
{
    core::Tables t = start(3);
    struct Case {
        int attacker;
        bool attacker_done;
        bool open;
    };
    // The local player is seat 0. Attacker 2 keeps throwing in closed until done; attacker 0 is
    // the local player, who may lay cards without having declared anything.
    for (const Case& c : {Case{-1, false, true}, Case{2, false, false}, Case{2, true, true}, Case{0, false, true}}) {
        t.cheyxos = c.attacker;
        // The entries go by seat, so the flag belongs to seat 2. In the cases with attacker -1 or
        // 0 it stays false and cannot be what opens the throwing in.
        t.bito_pl = {false, false, c.attacker_done};
        sync(t);
        room->table_step();
        EXPECT_EQ(room->CanPodkid, c.open) << c.attacker << " " << c.attacker_done;
    }
    // A step with a real attacker comes first, so that the step without one has a known value to
    // keep.
    t.cheyxos = 2;
    sync(t);
    room->table_step();
    EXPECT_EQ(room->NextDefender, 1);
    t.cheyxos = -1;
    sync(t);
    room->table_step();
    EXPECT_EQ(room->NextDefender, 1) << "no attacker: kept";
}

TEST_F(Loop, TheTransferAreaIsOfferedToTheDefenderOfSameRankCardsUntilOneIsCovered)
{
    // The local player sits at seat 1 here, the seat that defends below, because the transfer is
    // offered to the defender.
    session().yourNumver = 1;
    core::Tables t = start(3);
    t.Type = "1:0:0";
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    t.carts_onStol = std::to_string(index36("9h")) + ":" + std::to_string(index36("9k"));
    // Seat 2 would defend after a transfer. Two cards lie on the table and the transferred one
    // makes three, so its three cards are just enough; the hand of two further down is one short.
    t.playerKarts = {"0:1:2", "3:4", "5:6:7"};
    sync(t);  // the flags
    sync(t);
    room->table_step();
    ASSERT_TRUE(room->PerevodCart->active_self());
    // The table holds two cards, so index 1 is the last one laid. The area shares its x and lies a
    // fixed distance below it.
    Vec3 last = room->CartsOnStol[1]->local_position();
    EXPECT_FLOAT_EQ(room->PerevodCart->local_position().x, last.x);
    EXPECT_FLOAT_EQ(room->PerevodCart->local_position().y, last.y - 927.52f);

    t.playerKarts[2] = "5:6";  // the next defender could not take them all
    sync(t);
    room->table_step();
    EXPECT_FALSE(room->PerevodCart->active_self());

    // The hand is made big enough again, so that the covered card alone can end the offer.
    t.playerKarts[2] = "5:6:7";
    // An entry of `bito` pairs the name of the covered card with the index of the card covering
    // it, split by an exclamation mark.
    t.bito = "9h!" + std::to_string(index36("10h"));
    sync(t);
    room->table_step();
    EXPECT_FALSE(room->PerevodCart->active_self()) << "one covered card ends the offer";

    t.bito = "";
    // Three cards on the table and a transferred one make four, so seat 2 holds four. The hand
    // size then allows the transfer and the second rank is what rules it out.
    t.playerKarts[2] = "5:6:7:8";
    t.carts_onStol = std::to_string(index36("9h")) + ":" + std::to_string(index36("9k")) + ":" +
                     std::to_string(index36("10k"));
    sync(t);
    room->table_step();
    EXPECT_FALSE(room->PerevodCart->active_self()) << "two ranks: no transfer";
}

TEST_F(Loop, TheTakeCompletesInTheSecondStepAfterTheLastOpponentIsDone)
{
    session().yourNumver = 1;
    core::Tables t = start(4);
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    t.carts_onStol = std::to_string(index36("9h"));
    // Seat 0 has declared done and seats 2 and 3 have not. Seat 1 is the defender, whose own entry
    // stays false to the end and does not hold up the take.
    t.bito_pl = {true, false, false, false};
    sync(t);
    room->TAKE();
    ASSERT_TRUE(room->takeBool);
    // Drops whatever the set-up and TAKE sent, so that the later checks see the messages of the
    // steps alone.
    forget_sent();

    auto label = [&](int seat) { return room->Posleds[static_cast<std::size_t>(seat)]->child(2); };
    room->table_step();
    EXPECT_TRUE(label(0)->active_self());
    EXPECT_EQ(label(0)->text()->text, "БИТО");
    EXPECT_FALSE(label(2)->active_self()) << "seat 2 is not done: the walk stops there";
    EXPECT_FALSE(label(3)->active_self());
    EXPECT_TRUE(sent().empty());

    // Now every opponent of the defender is done. The take needs two steps from here: the first
    // turns the cards, the second sends the message and clears both flags, which is why a third
    // step sends nothing.
    t.bito_pl = {true, false, true, true};
    sync(t);
    room->table_step();
    EXPECT_TRUE(room->otadCarts) << "first step: the table cards turn face down";
    EXPECT_EQ(room->CartsOnStol[0]->image()->sprite, room->Rybashka);
    EXPECT_TRUE(sent().empty());
    room->table_step();
    EXPECT_EQ(sent(), (std::vector<std::string>{"TakeCarts:17:1"}));
    EXPECT_FALSE(room->takeBool);
    EXPECT_FALSE(room->otadCarts);
    room->table_step();
    EXPECT_EQ(sent().size(), 1u);

    // Until the snapshot shows them gone, the cards just taken cannot be taken again.
    sync(t);
    room->TAKE();
    room->table_step();
    EXPECT_EQ(sent().size(), 1u) << "no second take the server would refuse";
    EXPECT_FALSE(room->take_button->button()->interactable);
    t.carts_onStol = "";
    sync(t);
    // The same 9h comes back, so it is the empty table in between, not a different card, that
    // allows the next take.
    t.carts_onStol = std::to_string(index36("9h"));
    sync(t);
    room->TAKE();
    EXPECT_TRUE(room->takeBool) << "a new bout can be taken again";
}

TEST_F(Loop, TheEndOfAGameOpensTheResultsWithTheOutcome)
{
    struct Case {
        std::vector<int> finishers;
        int who_win;
        const char* headline;
        int place;
    };
    // The place is the local seat's index in `finishers`, counted from 0: seat 0 in {2, 1, 0}
    // gives 2. A `who_win` of -2 means a draw and gives -1 although seat 0 is listed. In the last
    // case `who_win` is 0, yet the seat is missing from the list, and the list decides.
    for (const Case& c : {Case{{1, 0}, -2, "НИЧЬЯ", -1}, Case{{2, 1, 0}, 0, "ВЫ ЗАНЯЛИ ОДНО ИЗ ПРИЗОВЫХ МЕСТ! ПОЗДРАВЛЯЕМ!", 2},
                          Case{{1, 2}, 0, "ВЫ НЕ ЗАНЯЛИ НЕ ОДНО ИЗ ПРИЗОВЫХ МЕСТ!", -1}}) {
        // A room that has reached its results ignores further snapshots, so each outcome needs a
        // room of its own.
        fresh_room();
        // The headlines expected here are those of a four-seat table; the wording depends on the
        // number of seats.
        core::Tables t = start(4);
        t.GameOver = true;
        t.Table_Win = c.finishers;
        t.Who_Win = c.who_win;
        sync(t);
        room->table_step();
        EXPECT_TRUE(room->GameOverStop);
        EXPECT_EQ(winer->WhatWrong->text()->text, c.headline);
        EXPECT_EQ(winer->Places, c.place);
        EXPECT_TRUE(winer->panel->active_self());
        // A further step must not bring the ready button back while the results are open.
        room->table_step();
        EXPECT_FALSE(room->ReadyBut->active_self());
    }
}

TEST_F(Loop, AGameOverFollowedAtOnceByTheWaitingTableStillOpensTheResults)
{
    core::Tables over = start(2);
    over.GameOver = true;
    over.Table_Win = {1};
    over.Who_Win = 1;
    sync(over);
    // The waiting table comes before the next step: it must not wipe out the game's end.
    core::Tables waiting = over;
    waiting.GameOver = false;
    waiting.nachalo = false;
    waiting.Table_Win.clear();
    waiting.Who_Win = -1;
    // No step runs between the two snapshots. The end therefore has to survive in the room's own
    // state until `table_step` reads it.
    sync(waiting);
    room->table_step();
    EXPECT_TRUE(room->GameOverStop);
    EXPECT_TRUE(winer->panel->active_self());
    EXPECT_TRUE(room->table.GameOver) << "the snapshot after the end is ignored, as any during the results";
}

// `GameOver` alone is enough to set `GameOverStop`. The panel needs an outcome as well: a listed
// finisher or the draw mark in `Who_Win`.
TEST_F(Loop, AGameOverWithNobodyListedAndNoDrawOpensNothing)
{
    core::Tables t = start(2);
    t.GameOver = true;
    sync(t);
    room->table_step();
    EXPECT_TRUE(room->GameOverStop);
    EXPECT_FALSE(winer->panel->active_self());
}

TEST_F(Loop, ABrokenOffGameExplainsItselfAndLeavesAfterThreeSeconds)
{
    core::Tables t = running_table(2);
    t.nachalo = false;
    t.SomeWrong = true;
    t.InfoAboutWinner = "Стол закрыт";
    sync(t);
    room->table_step();
    EXPECT_TRUE(room->SomeWrongPanel->active_self());
    EXPECT_EQ(room->SomeWrongText->text()->text, "Стол закрыт");
    EXPECT_TRUE(room->stopeshka);
    // Stops just short of the three seconds to show that nothing leaves early. The next 0.12 reach
    // 3.02, one step past the limit, and the 0.2 after that give the loader time to change the
    // scene.
    engine.advance(2.9, 0.02);
    EXPECT_EQ(engine.scene_index(), kRoomScene);
    EXPECT_FALSE(room->LoadScreen->active_self());
    engine.advance(0.12, 0.02);
    EXPECT_TRUE(room->LoadScreen->active_self()) << "back to the main menu through the loader";
    engine.advance(0.2, 0.02);
    EXPECT_EQ(engine.scene_index(), 1);
}

TEST_F(Loop, ABrokenOffGameAfterTheStartShowsTheNoticeAndTheCoinsAtTheLeaversPlace)
{
    core::Tables t = start(3);
    t.SomeWrong = true;
    // Three parts split by colons: the notice, a yes or no, and the leaver's seat. With yes the
    // first part is shown as it is.
    t.InfoAboutWinner = "Игрок вышел:yes:2";
    sync(t);
    room->table_step();
    EXPECT_EQ(room->SomeWrongText->text()->text, "Игрок вышел");
    EXPECT_TRUE(room->SomeWrongPanel->active_self()) << "on its panel, over the cards";
    EXPECT_TRUE(room->Posleds[2]->child(5)->active_self());
    EXPECT_EQ(room->ParticleMonets->parent(), room->Posleds[2].get());
    // Covers the three seconds of the notice and the loader after it in one go.
    engine.advance(3.5, 0.02);
    EXPECT_EQ(engine.scene_index(), 1) << "and back to the main menu";

    fresh_room();
    t = start(3);
    t.SomeWrong = true;
    // With no, the fixed text about the lost stake replaces the first part, so the x must not
    // appear.
    t.InfoAboutWinner = "x:no:1";
    sync(t);
    room->table_step();
    EXPECT_EQ(room->SomeWrongText->text()->text,
              "Нас покинул игрок. игрок теряет свою ставку, ставки остальных игроков возвращены.");
}

TEST_F(Loop, TheOpeningDealEndsWithTheFirstSixCardsInTheHand)
{
    core::Tables t = start(3);
    t.Can_Play = true;
    t.playerKarts = {"0:1:2:3:4:5", "6:7:8:9:10:11", "12:13:14:15:16:17"};
    sync(t);
    ASSERT_TRUE(room->razdacha);
    std::multiset<int> seats_served;
    int last_pos = room->pos;
    // The condition doubles as a recorder. It runs between steps, and each drop of `pos` counts
    // one dealt card for the seat then in `psoi`; the multiset keeps the repeats so they can be
    // counted per seat.
    ASSERT_TRUE(run_until([&] {
        if (room->pos < last_pos) {
            seats_served.insert(room->psoi);
            last_pos = room->pos;
        }
        return !room->razdacha;
    }));
    // The flights come to 6 + 5 + 7 = 18, the number of cards in the three hands. They are not
    // even, yet every seat ends with six, so the fans below must follow the hands and not the
    // flights.
    EXPECT_EQ(seats_served.count(0), 6u) << "the first seat gets six";
    EXPECT_EQ(seats_served.count(1), 5u);
    EXPECT_EQ(seats_served.count(2), 7u) << "the last seat gets the rest";
    EXPECT_TRUE(RoomPlay::present_nodes(room->lareka).empty());
    auto hand = RoomPlay::present_nodes(room->mineKoloda);
    ASSERT_EQ(hand.size(), 6u);
    for (std::size_t i = 0; i < hand.size(); ++i) {
        EXPECT_EQ(hand[i]->parent()->name(), "OurKoloda");
        EXPECT_NEAR(hand[i]->local_position().x, fan_x(6, i), 1e-2);
        EXPECT_NEAR(hand[i]->local_position().y, -350, 1e-2) << "the deal leaves the hand where the fan lies";
    }
    // The opponents' fans show what the deal gave them, though no snapshot came after it.
    engine.step(0.02);
    for (int seat : {1, 2}) {
        EXPECT_EQ(room->Posleds[static_cast<std::size_t>(seat)]->child(0)->child_count(), 6u) << "seat " << seat;
        const Node* count = room->Posleds[static_cast<std::size_t>(seat)]->find_child("Count");
        ASSERT_TRUE(count);
        EXPECT_TRUE(count->active_self()) << "seat " << seat;
        EXPECT_EQ(count->child(0)->text()->text, "6") << "seat " << seat;
    }
}

TEST_F(Loop, AHandOutFliesEveryBackToItsOwnRecipientInOrder)
{
    core::Tables t = start(6);
    // Each entry is a seat and its number of cards: 2 + 1 + 3 + 1 + 2 make the nine backs expected
    // in `lareka`.
    room->VudachaCarts({"1!2", "2!1", "3!3", "4!1", "5!2"});
    ASSERT_EQ(room->lareka.size(), 9u);
    // A separate copy of the references, since the room empties `lareka` when the hand-out ends. A
    // back's position can be read only while it exists, so the last one seen is kept for the check
    // afterwards.
    std::vector<platform::Ref<Node>> backs = room->lareka;
    std::vector<Vec3> last(backs.size());
    std::vector<int> recipients;
    ASSERT_TRUE(run_until([&] {
        for (std::size_t i = 0; i < backs.size(); ++i)
            if (backs[i])
                last[i] = backs[i]->local_position();
        // `razWho` stays the same over many steps and is -1 when nobody is being served, so a seat
        // is noted only when it changes.
        if (room->razWho >= 0 && (recipients.empty() || recipients.back() != room->razWho))
            recipients.push_back(room->razWho);
        return !room->razdachaCarts;
    }));
    EXPECT_EQ(recipients, (std::vector<int>{1, 2, 3, 4, 5}));
    // The entries above spread out card by card: two backs for seat 1, one for seat 2, three for
    // seat 3, and so on.
    const std::vector<int> owner{1, 1, 2, 3, 3, 3, 4, 5, 5};
    for (std::size_t i = 0; i < backs.size(); ++i) {
        Vec3 place = room->Posleds[static_cast<std::size_t>(owner[i])]->local_position();
        // A back counts as arrived within a radius of its target, a point 400 above the
        // recipient's place, so the check is a distance and not an exact position.
        EXPECT_LE(platform::distance(last[i], {place.x, place.y + 400, 0}), 258.01f) << "back " << i;
    }
    engine.step(0.02);
    EXPECT_TRUE(RoomPlay::present_nodes(room->lareka).empty()) << "the backs go when the hand-out ends";
    EXPECT_EQ(room->razWho, -1);
}

TEST_F(Loop, ADiscardFliesEveryBackToThePile)
{
    core::Tables t = start(2);
    t.carts_onStol = "3:4";
    sync(t);
    sync(t);
    // Makes one flying back for each of the two cards on the table.
    room->BitoCart();
    ASSERT_EQ(room->BitoCartsIn.size(), 2u);
    ASSERT_TRUE(run_until([&] { return !room->bitobool; }));
    for (auto& back : room->BitoCartsIn) {
        EXPECT_EQ(back->parent()->name(), "Canvas");
        EXPECT_LE(platform::distance(back->local_position(), room->PosBito), 158.01f);
    }
    // The counter must be back at 0 for the next discard to start from the beginning.
    EXPECT_EQ(room->schet, 0);
}

TEST_F(Loop, ASpecialThrowSendsTheCardOnLandingFromTheThrowersClientOnly)
{
    core::Tables t = start(2);
    // The arguments are the thrower's seat, the card and the animation's code. The routine runs up
    // to its first wait at once, so the hand is already hidden on the next line.
    room->start_routine(room->AnimationKinut(0, 5, "pk"));
    EXPECT_FALSE(room->MineStol->active_self());
    // The start of the flight is awaited first. Waiting for `AnimKidaet` to be false straight away
    // would succeed before the card had left.
    ASSERT_TRUE(run_until([&] { return room->AnimKidaet; }, 2));
    ASSERT_TRUE(run_until([&] { return !room->AnimKidaet; }, 5));
    EXPECT_EQ(sent(), (std::vector<std::string>{"AddKartInRoom:5:17:0:0"}));
    // A second more shows that the landing is reported once, and lets the routine finish and bring
    // the hand back.
    engine.advance(1, 0.02);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_TRUE(room->MineStol->active_self());

    forget_sent();
    room->start_routine(room->AnimationKinut(1, 6, "ay"));
    engine.advance(0.5, 0.02);
    t.playerKarts[0] = "0:1:2";
    sync(t);
    EXPECT_FALSE(room->MineStol->active_self()) << "a snapshot does not bring the hand back mid-throw";
    engine.advance(4.5, 0.02);
    EXPECT_TRUE(room->MineStol->active_self()) << "the throw's end does";
    // The snapshot that came mid-throw was applied to the hidden hand: it has the three cards of
    // that snapshot, not the four from the start.
    EXPECT_EQ(RoomPlay::present_nodes(room->mineKoloda).size(), 3u);
    EXPECT_TRUE(sent().empty()) << "another player's throw is sent by that player";

    room->start_routine(room->AnimationKinut(0, 7, "zz"));
    engine.advance(5, 0.02);
    EXPECT_FALSE(room->KartaAnimKinut);
    EXPECT_TRUE(sent().empty()) << "a code without an animation throws nothing";
}

TEST_F(Loop, AnotherPlayersCardFliesInAFractionOfASecondAndNothingIsLeftBehind)
{
    core::Tables t = start(2);
    room->WhoKinulCarts(1, 8, "no");
    // A plain pointer is enough while the copy flies. After landing the copy may be destroyed, so
    // the later checks ask `KartaNaStol`, which turns null with it.
    Node* card = room->KartaNaStol.get();
    ASSERT_TRUE(card);
    Vec3 from = card->local_position();
    // One long step, still shorter than the flight, so the card has moved but not landed.
    engine.step(0.1);
    EXPECT_NE(card->local_position(), from) << "it moves";
    EXPECT_TRUE(room->kladetNaStol);
    ASSERT_TRUE(run_until([&] { return !room->kladetNaStol; }, CardFlights::kFlightSeconds + 0.1));
    ASSERT_TRUE(room->KartaNaStol) << "landed, it waits for the snapshot that holds it";
    t.carts_onStol = "8";
    sync(t);
    engine.step(0.02);
    EXPECT_FALSE(room->KartaNaStol) << "laid, its card replaces it";
    EXPECT_EQ(names(room->CartsOnStol), (std::vector<std::string>{name36(8)}));

    // A landed copy that no snapshot lays goes by itself.
    room->WhoKinulCarts(1, 9, "no");
    EXPECT_TRUE(run_until([&] { return room->flights.copies() == 0; },
                          CardFlights::kFlightSeconds + CardFlights::kUnclaimedSeconds + 0.1));
    // And none outlives an empty table.
    room->WhoKinulCarts(1, 10, "no");
    t.carts_onStol = "";
    // No engine step follows the throw, so it is the empty snapshot itself that removes the copy,
    // even in mid-flight.
    sync(t);
    EXPECT_EQ(room->flights.copies(), 0u);
}

TEST_F(Loop, StockAndTrumpFollowTheCardsLeft)
{
    core::Tables t = start(2);
    t.Can_Play = true;
    t.kozr = index36("6k");
    sync(t);
    struct Case {
        int left;
        bool pile, trump, icon;
    };
    // At 0 the face-down pile is gone and the trump card still lies there; at -1 that card has
    // been drawn too and the suit's icon takes its place.
    for (const Case& c : {Case{5, true, true, false}, Case{0, false, true, false}, Case{-1, false, false, true}}) {
        t.kolvoVKolode = c.left;
        sync(t);
        room->table_step();
        EXPECT_EQ(room->rybaxa->active_self(), c.pile) << c.left;
        EXPECT_EQ(room->KozurInGame1->active_self(), c.trump) << c.left;
        EXPECT_EQ(room->GameMast->active_self(), c.icon) << c.left;
        EXPECT_EQ(room->mast, "k");
        EXPECT_TRUE(room->trump_sign->active_self()) << "the trump's sign shows the whole game: " << c.left;
        EXPECT_EQ(room->trump_sign->child(0)->image()->sprite, "suit_k");
    }
    EXPECT_EQ(room->GameMast->image()->sprite, "suit_k");
    // The last case left -1 in `kolvoVKolode`, and the counter shows 0 for it instead of a
    // negative number.
    EXPECT_EQ(room->KolvoCart->text()->text, "0");
}

TEST_F(Loop, TwoTrumpsChangeTheSuitWhenTheStockRunsOut)
{
    core::Tables t = start(2);
    // The last field switches the second trump on. It is synced before the trumps arrive, so the
    // room already knows the rule when it reads them.
    t.Type = "0:0:1";
    sync(t);
    t.Can_Play = true;
    t.kozr = index36("6k");
    t.kozr2 = index36("7h");
    sync(t);
    struct Case {
        int left;
        const char* suit;
        bool first, second;
    };
    // The second card shows from the deal on and is left as it is while the stock lasts.
    for (const Case& c : {Case{3, "h", true, true}, Case{1, "h", true, true}, Case{0, "k", false, true},
                          Case{-1, "k", false, false}}) {
        // While cards remain, the suit of `kozr2` (7h) is in force; from 0 on it is that of `kozr`
        // (6k). At 0 the first card is hidden and the second still lies there, and at -1 both are
        // gone.
        t.kolvoVKolode = c.left;
        sync(t);
        room->table_step();
        EXPECT_EQ(room->mast, c.suit) << c.left;
        EXPECT_EQ(room->KozurInGame1->active_self(), c.first) << c.left;
        EXPECT_EQ(room->KozurInGame2->active_self(), c.second) << c.left;
        EXPECT_EQ(room->trump_sign->child(0)->image()->sprite, std::string("suit_") + c.suit) << "the trump in force";
    }
    t.GameOver = true;
    sync(t);
    room->table_step();
    EXPECT_FALSE(room->trump_sign->active_self()) << "no trump once the game is over";
}

TEST_F(Loop, TintsSkillButtonsAndTheWaitingRoom)
{
    core::Tables t = start(3);
    t.cheyxos = 1;
    t.Who_Deffense = 2;
    sync(t);
    room->table_step();
    EXPECT_EQ(room->Posleds[1]->color(), (platform::Color{0, 1, 0, 0.8588235f}));
    EXPECT_EQ(room->Posleds[2]->color(), (platform::Color{1, 0, 0, 0.8588235f}));

    EXPECT_FALSE(room->SkillGive->button()->interactable) << "\"def\" has no skills";
    EXPECT_FALSE(room->SkillGive->active_self() || room->SkillTake->active_self())
        << "and shows no skill buttons that would stand there blank";
    // The skills depend on the session's `anim`, which the next step reads, so no new room is
    // needed. Seat 0 becomes the attacker at the same time, which makes giving available and
    // leaves taking, the defender's skill, greyed out.
    session().anim = "pk";
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    sync(t);
    room->table_step();
    EXPECT_TRUE(room->SkillGive->active_self() && room->SkillTake->active_self());
    EXPECT_TRUE(room->SkillGive->button()->interactable);
    EXPECT_FALSE(room->SkillTake->button()->interactable);
    EXPECT_EQ(room->SkillTake->child(0)->color().a, 1) << "an unavailable skill still says its name";
    // Arms the giving skill; the step after it paints the name.
    room->OpenKidSkill(0);
    room->table_step();
    EXPECT_EQ(room->SkillGive->child(0)->color(), (platform::Color{0, 1, 0, 1})) << "armed: green";

    t.nachalo = false;
    sync(t);
    room->table_step();
    EXPECT_TRUE(room->CloseRoom->active_self());
    EXPECT_TRUE(room->KolvoPlayersText->active_self());
    EXPECT_FALSE(room->types[0]->active_self());
}

TEST_F(Loop, AtAGlanceButtonsTheTurnBarAndTheOpponentsCards)
{
    core::Tables t = start(3);  // seats 0 (local), 1, 2: seat 0 attacks seat 1
    auto available = [](const platform::Ref<Node>& button) { return button->button()->interactable; };
    room->table_step();
    EXPECT_FALSE(available(room->take_button)) << "the attacker has nothing to take";
    EXPECT_FALSE(available(room->ButBit)) << "nothing is covered yet";
    // The number comes from the four cards `start` puts in each hand.
    EXPECT_EQ(room->Posleds[1]->child(RoomPlay::kPlaceCount)->child(0)->text()->text, "4");
    EXPECT_TRUE(room->own_turn_bar->active_self()) << "the local attacker acts on an empty table";

    t.carts_onStol = "9";
    sync(t);
    room->table_step();
    EXPECT_FALSE(room->own_turn_bar->active_self());
    Node* defender_bar = room->Posleds[1]->child(RoomPlay::kPlaceTurnBar);
    EXPECT_TRUE(defender_bar->active_self()) << "an unbeaten card: the defender acts";
    // Read before time passes, as the mark the shrinking bar is compared with.
    float full = defender_bar->image()->fill_amount;
    engine.advance(5, 0.02);
    EXPECT_LT(defender_bar->image()->fill_amount, full) << "it empties with the move's time";

    t.bito = name36(9) + "!10";
    sync(t);
    room->table_step();
    EXPECT_TRUE(available(room->ButBit)) << "something covered: done would be sent";
    // Seat 0, the local attacker, has now declared done, and the button must not offer to send it
    // twice.
    t.bito_pl = {true, false, false};
    sync(t);
    room->table_step();
    EXPECT_FALSE(available(room->ButBit)) << "declared already";

    // The local player defends an unbeaten card: take is there; seat 2 has gone out.
    t = running_table(3);
    t.playerKarts = {"0:1:2:3", "4:5:6:7", ""};
    t.kolvoVKolode = -1;
    // Seat 2 is out: an empty hand, no stock left to draw from and a place among the finishers.
    // Its done flag below is set on purpose, to show that the plate stays hidden for a player who
    // has left the game.
    t.Table_Win = {2};
    t.cheyxos = 1;
    t.Who_Deffense = 0;
    t.carts_onStol = "9";
    t.bito_pl = {false, false, true};
    sync(t);
    room->table_step();
    EXPECT_TRUE(available(room->take_button));
    EXPECT_FALSE(available(room->ButBit)) << "the defender declares no done";
    EXPECT_EQ(room->Posleds[2]->child(RoomPlay::kPlaceCount)->child(0)->text()->text, "ВЫШЕЛ");
    EXPECT_FALSE(room->Posleds[2]->child(2)->active_self()) << "and no БИТО plate";
}
