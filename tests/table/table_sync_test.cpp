// Table synchronisation: what one snapshot rebuilds and what it leaves, fed with snapshots made in
// code, and the three notifications that fill in the people and the look of the table.

#include "table_fixture.h"

#include <algorithm>
#include <cmath>

#include "core/device_prefs.h"
#include "platform/expected_sprites.h"
#include "platform/key_value_store.h"
#include "platform/log.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

// Fixture for snapshots fed straight into the room. Most tests change one field between two
// snapshots and compare node pointers or counts, which tells a kept card from a rebuilt one.
class Sync : public TableFixture {
protected:
    // A running 2-seat game with `cards` on the table (36-card indices) and the local hand.
    core::Tables with_table(std::string cards, std::string hand = "0:1:2", std::string bito_text = "")
    {
        core::Tables t = running_table();
        t.carts_onStol = std::move(cards);
        // Replaces both hands: seat 0 is the local one, and the opponent holds four cards unless a
        // test changes that.
        t.playerKarts = {std::move(hand), "3:4:5:6"};
        t.bito = std::move(bito_text);
        return t;
    }
    // The waiting room's snapshot, which switches to the 36-card deck before any card is shown
    // (a snapshot lays its table cards before it switches the deck).
    void prime() { sync(with_table("", "")); }
    platform::HeadlessAudio& audio() { return static_cast<platform::HeadlessAudio&>(engine.audio()); }
    std::string text(const platform::Ref<Node>& n) { return n && n->text() ? n->text()->text : "<none>"; }
};

} // namespace

TEST_F(Sync, TableCardsAreRebuiltOnlyWhenTheirCountChanges)
{
    // Without it the indices below would be looked up in the 52-card deck the room starts with.
    prime();
    sync(with_table("9:18"));
    ASSERT_EQ(names(room->CartsOnStol), (std::vector<std::string>{name36(9), name36(18)}));
    // Kept as a bare pointer to compare identity: the same address later means the card was not
    // rebuilt.
    Node* first = room->CartsOnStol[0].get();
    EXPECT_EQ(first->parent()->name(), "STOL");
    EXPECT_EQ(first->anchored_position(), (Vec2{-261, -123}));
    EXPECT_TRUE(first->get_component<BitScript>()) << "an attacking card is a drop zone";
    EXPECT_EQ(first->get_component<teststipt>(), nullptr) << "and no hand card any more";
    EXPECT_EQ(first->tag(), "Untagged");

    // The hand differs and the table does not, so a changed snapshot alone is no reason to lay the
    // table afresh.
    sync(with_table("9:18", "0:1"));
    EXPECT_EQ(room->CartsOnStol[0].get(), first) << "same count: the cards stay";

    sync(with_table("9:18:27"));
    ASSERT_EQ(room->CartsOnStol.size(), 3u);
    // One more card replaces them all, so nothing may hold on to a table card's node across such a
    // snapshot.
    EXPECT_NE(room->CartsOnStol[0].get(), first);
    EXPECT_EQ(room->CartsOnStol[2]->anchored_position(), (Vec2{498, -123}));
}

TEST_F(Sync, AnEmptyTableRemovesEveryCardAndTheRestOfTheSnapshotStillApplies)
{
    prime();
    sync(with_table("9:18:27", "0:1:2", name36(9) + "!10"));
    ASSERT_EQ(room->CartsOnStol.size(), 3u);
    ASSERT_EQ(room->BitoCarts.size(), 1u);
    // Lets the engine run a frame between the snapshots, since nodes marked for removal go in a
    // step.
    engine.step(0.01);

    core::Tables t = with_table("", "0:1:2:3", "");
    // The fraction is cut, not rounded: 12.7 shows as 12.
    t.timerXoda = 12.7f;
    t.cheyxos = 1;
    t.Who_Deffense = 0;
    sync(t);
    engine.step(0.01);
    EXPECT_TRUE(RoomPlay::present_nodes(room->CartsOnStol).empty());
    EXPECT_TRUE(RoomPlay::present_nodes(room->BitoCarts).empty());
    // Splitting an empty text leaves one empty entry, so the size of this list is not the number
    // of cards on the table.
    EXPECT_EQ(room->CartsOnTable, (std::vector<std::string>{""}));
    EXPECT_EQ(names(room->mineKoloda).size(), 4u);
    EXPECT_EQ(text(room->timer), "12");
    EXPECT_EQ(text(room->cheyxod), "Ты защищаешься!");
}

TEST_F(Sync, ASnapshotDuringAnotherPlayersFlightLaysItsCardsAtOnceAndVeilsTheFlyingOne)
{
    prime();
    sync(with_table("9"));
    // Seat 1 throws card 18, and its copy is in the air when the next snapshot arrives.
    room->WhoKinulCarts(1, 18, "no");
    ASSERT_TRUE(room->kladetNaStol);
    // The snapshot already lists the flying card, along with a cover for the first one; both have
    // to be laid without waiting.
    sync(with_table("9:18", "0:1:2", name36(9) + "!10"));
    EXPECT_EQ(names(room->CartsOnStol), (std::vector<std::string>{name36(9), name36(18)}))
        << "the table does not wait for the flight";
    ASSERT_EQ(room->BitoCarts.size(), 1u);
    EXPECT_EQ(card_name_of(room->BitoCarts[0]->name()), name36(10));
    // The real card lies in its place under a veil, so that moves can target it while the player
    // sees just the copy.
    Node* thrown = room->CartsOnStol[1].get();
    EXPECT_TRUE(thrown->get_component<BitScript>()) << "a drop zone while its copy still flies";
    EXPECT_TRUE(CardFlights::veiled(*thrown)) << "seen once: as the flying copy";
    EXPECT_FALSE(CardFlights::veiled(*room->CartsOnStol[0]));

    // Limited to 50 steps of 0.02 s, one second in all, so a flight that never ends fails the test
    // and does not hang it.
    for (int i = 0; i < 50 && room->flights.copies() > 0; ++i)
        engine.step(0.02);
    EXPECT_EQ(room->flights.copies(), 0u);
    EXPECT_FALSE(CardFlights::veiled(*thrown)) << "in its place once the copy has landed";
}

TEST_F(Sync, CoveringCardsLieOnTheCardTheyCover)
{
    prime();
    // Each pair is the attacking card's name, '!' and the covering card's index: 10 lies on card
    // 9, and 27 on card 18.
    sync(with_table("9:18", "0:1:2", name36(9) + "!10:" + name36(18) + "!27"));
    ASSERT_EQ(room->BitoCarts.size(), 2u);
    Node* cover = room->BitoCarts[1].get();
    // The cover is a child of the card it beats, so its position and tilt below are relative to
    // that card.
    EXPECT_EQ(cover->parent(), room->CartsOnStol[1].get());
    EXPECT_EQ(cover->local_position(), (Vec3{0, -1.7f, 0}));
    EXPECT_FLOAT_EQ(cover->rotation(), -8.76f);
    EXPECT_FALSE(cover->get_component<platform::Selectable>()->enabled()) << "a covering card is not picked up";

    sync(with_table("9:18", "0:1:2", name36(9) + "!10"));
    // Removal takes effect in a step; before it the old covers could still be counted as children.
    engine.step(0.01);
    EXPECT_EQ(RoomPlay::present_nodes(room->BitoCarts).size(), 1u);
    EXPECT_EQ(room->CartsOnStol[1]->child_count(), 0u) << "each pair shows one covering card";

    sync(with_table("9:18", "0:1:2", "x"));
    EXPECT_TRUE(room->BitoCarts.empty()) << "a text of one character lays nothing";
    // The 36-card deck starts at the sixes, so 4h can never match a card on the table.
    sync(with_table("9:18", "0:1:2", "4h!10"));
    EXPECT_TRUE(room->BitoCarts.empty()) << "a pair whose card is not on the table is skipped";
}

TEST_F(Sync, TheHandIsLaidOutAsAFanWhenItChanges)
{
    sync(with_table("", "0:1:2:3:4:5:6:7:8"));
    std::vector<float> xs;
    // The list can hold nodes that are already on their way out, and present_nodes leaves those
    // aside.
    for (Node* card : RoomPlay::present_nodes(room->mineKoloda)) {
        xs.push_back(card->local_position().x);
        EXPECT_FLOAT_EQ(card->local_position().y, -350);
        EXPECT_EQ(card->tag(), "Cart");
        EXPECT_EQ(card->parent()->name(), "OurKoloda");
    }
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], fan_x(9, i), 1e-2) << "card " << i;

    Node* first = room->mineKoloda[0].get();
    Node* last = room->mineKoloda[8].get();
    // Compared without the stray separators this is the same hand, so the fan is not laid again.
    sync(with_table("", ":0:1:2:3:4:5:6:7:8:"));
    EXPECT_EQ(room->mineKoloda[0].get(), first) << "leading and trailing ':' change nothing";
    sync(with_table("", "0:1"));
    ASSERT_EQ(room->mineKoloda.size(), 2u);
    // No step has run since the snapshot, so the node still exists and can be asked whether it is
    // due to go.
    EXPECT_TRUE(last->destroy_requested()) << "a card gone from the hand goes from the screen";
    EXPECT_EQ(room->mineKoloda[0].get(), first) << "a card that stays is the same card";
    // Cards that stay are moved as well: two cards spread differently from nine, so each one gets
    // a new x.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(room->mineKoloda[i]->local_position().x, fan_x(2, i), 1e-2) << "laid afresh: card " << i;
}

TEST_F(Sync, TheHandShowsSortedUnlessThisDeviceKeepsTheServersOrder)
{
    // An in-memory store takes the place of the engine's own, so the test starts with no saved
    // setting and sorting is on.
    auto store = std::make_shared<platform::MemoryKeyValueStore>();
    engine.set_service<platform::KeyValueStore>(store);
    // The trump suit decides the order, so it is set before the hand arrives.
    room->mast = "p";
    std::string hand;
    for (const char* name : {"9p", "14h", "6p", "7k", "10h"})
        hand += (hand.empty() ? "" : ":") + std::to_string(index36(name));
    sync(with_table("", hand));
    // The plain suits come first, 10h and 14h and then 7k; the trumps 6p and 9p close the hand,
    // each suit in rising rank.
    EXPECT_EQ(names(room->mineKoloda), (std::vector<std::string>{"10h", "14h", "7k", "6p", "9p"}))
        << "by suit and rank, trumps last";

    store->set_int(core::kSortHandKey, 0);
    // The fan is laid only when the hand changes, so another hand has to come between for the new
    // setting to show.
    sync(with_table("", "0"));
    sync(with_table("", hand));
    EXPECT_EQ(names(room->mineKoloda), (std::vector<std::string>{"9p", "14h", "6p", "7k", "10h"})) << "as the server sent it";
}

TEST_F(Sync, TurnMessageTimerAndTickingSoundFollowTheSnapshot)
{
    struct Case {
        float timer;
        const char* message;
        const char* seconds;
        int clips_started;
    };
    // Each row follows the previous one; the ticking clip lasts 1 s of engine time.
    for (const Case& c : {Case{1, "Ожидание игроков", "1", 0}, Case{5.5f, "Ваш ход!", "5", 1},
                          Case{5.2f, "Ваш ход!", "5", 1}, Case{6, "Ваш ход!", "6", 1}, Case{7, "Ваш ход!", "7", 1},
                          Case{4, "Ваш ход!", "4", 2}}) {
        core::Tables t = with_table("");
        t.timerXoda = c.timer;
        sync(t);
        // A timer of 1 means that nothing runs yet, so the message is about waiting even though
        // the snapshot names an attacker.
        EXPECT_EQ(text(room->cheyxod), c.message) << c.timer;
        EXPECT_EQ(text(room->timer), c.seconds) << c.timer;
        EXPECT_EQ(std::count(audio().played.begin(), audio().played.end(), "Timer"), c.clips_started) << c.timer;
        if (c.timer == 7) {
            EXPECT_FALSE(room->Mus->is_playing()) << "above 6 the ticking stops";
        }
    }
    core::Tables other = with_table("");
    other.cheyxos = 1;
    sync(other);
    EXPECT_EQ(text(room->cheyxod), "Ход соперника");
}

TEST_F(Sync, TheReadyButtonWaitsForAFullTableAndComesBackAfterSomebodyLeaves)
{
    core::Tables t = running_table();
    // The game has not begun, which is when ready is asked for; the one missing player is what
    // holds the button back.
    t.nachalo = false;
    t.PlayersNow = 1;
    sync(t);
    EXPECT_FALSE(room->ReadyBut->active_self());
    t.PlayersNow = 2;
    sync(t);
    EXPECT_TRUE(room->ReadyBut->active_self());
    room->ReadyOrNot(true);
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmReady:true:17:0"}));
    sync(t);
    EXPECT_FALSE(room->ReadyBut->active_self()) << "pressed: hidden";
    // Dropping below a full table forgets the press, or a newcomer would sit down with players who
    // can no longer say ready.
    t.PlayersNow = 1;
    sync(t);
    t.PlayersNow = 2;
    sync(t);
    EXPECT_TRUE(room->ReadyBut->active_self()) << "a table that filled again asks again";

    // Seated back at a game under way (a lost connection): the table's answer asks for no ready.
    fresh_room();
    sync(running_table());
    // The same count brings the button up at a waiting table, so it is the running game that keeps
    // it hidden here.
    room->setTextKolvoPl("2", "2");
    EXPECT_FALSE(room->ReadyBut->active_self());
    EXPECT_FALSE(room->ButtonInvioteFriend->active_self());
}

TEST_F(Sync, PlacesAreAssignedOnceWhenTheTableIsFull)
{
    // Set before any snapshot, because places are counted from this seat and are not handed out
    // again.
    session().yourNumver = 2;
    core::Tables t = running_table(4);
    t.PlayersNow = 3;
    sync(t);
    EXPECT_FALSE(room->TakePosled);
    std::vector<Vec3> before;
    // Positions are noted while the table is still short of a player, as assigning the places may
    // move the nodes.
    for (Node* p : places)
        before.push_back(p->local_position());

    t.PlayersNow = 4;
    sync(t);
    ASSERT_TRUE(room->TakePosled);
    ASSERT_EQ(room->Posleds.size(), 4u);
    EXPECT_FALSE(room->Posleds[2]) << "the local seat has no place";
    // Seat 3 is shown at place 0, seat 0 at place 2, seat 1 at place 4.
    EXPECT_EQ(room->Posleds[3]->local_position(), before[0]);
    // The order starts after the local seat and wraps round: 3, 0, 1 take places 0, 2 and 4, and
    // the places between stay hidden.
    EXPECT_EQ(room->Posleds[0]->local_position(), before[2]);
    EXPECT_EQ(room->Posleds[1]->local_position(), before[4]);
    EXPECT_FALSE(places[1]->active_self());
    EXPECT_TRUE(places[4]->active_self());
}

TEST_F(Sync, OpponentsFansShowTheirCardCount)
{
    // The list must come first, since fans are not filled without it. Its "Koloda" value is the
    // sprite for the backs of that player's cards.
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya","Koloda":"kv"}]})");
    core::Tables t = with_table("", "0", "");
    t.playerKarts[1] = ":7:8:9:10:";
    sync(t);
    Node* fan = room->Posleds[1]->child(0);
    ASSERT_EQ(fan->child_count(), 4u);
    // The stray separators at both ends are not counted as cards.
    EXPECT_EQ(room->cartsOponents[1], 4);
    EXPECT_FLOAT_EQ(fan->child(0)->rotation(), -20);
    // The division is in whole numbers: 55 / 4 is 13.75, cut to 13, and -20 + 13 gives -7.
    EXPECT_FLOAT_EQ(fan->child(1)->rotation(), -7) << "55 / 4 = 13 degrees apart";
    EXPECT_EQ(fan->child(0)->image()->sprite, "kv");
    EXPECT_TRUE(fan->child(0)->active_self());

    t.playerKarts[1] = " ";
    sync(t);
    engine.step(0.01);
    EXPECT_EQ(fan->child_count(), 0u);
    EXPECT_EQ(room->cartsOponents[1], 0) << "a single space is an empty hand";

    // While the deal runs, the snapshot's two cards must not appear in the fan ahead of the cards
    // being dealt.
    room->razdacha = true;
    t.playerKarts[1] = "7:8";
    sync(t);
    EXPECT_EQ(fan->child_count(), 0u) << "during the deal fans are only cleared";
}

TEST_F(Sync, FansWaitForThePlayersList)
{
    core::Tables t = with_table("", "0", "");
    t.playerKarts[1] = "7:8";
    sync(t);
    // The snapshot gives seat 1 two cards, yet both the fan and the count stay empty without the
    // list.
    EXPECT_EQ(room->Posleds[1]->child(0)->child_count(), 0u);
    EXPECT_EQ(room->cartsOponents[1], 0);
}

TEST_F(Sync, TheDeckFollowsTheSnapshotsDeckSize)
{
    core::Tables t = with_table("");
    t.max_in_koloda = "52";
    sync(t);
    EXPECT_EQ(room->Koloda52.size(), 52u);
    t.max_in_koloda = "36";
    sync(t);
    ASSERT_EQ(room->Koloda52.size(), 36u);
    EXPECT_EQ(room->Koloda52[0]->name(), "6p");
    EXPECT_EQ(room->Koloda52[35]->name(), "14k");
    // The face names are switched together with the cards, so an index means the same card in both
    // lists.
    EXPECT_EQ(room->sprites[0], "6p");
    t.max_in_koloda = "24";
    sync(t);
    ASSERT_EQ(room->Koloda52.size(), 24u);
    // Each suit now runs from 9 to 14, six cards, so index 6 is the first card of the second suit.
    EXPECT_EQ(room->Koloda52[6]->name(), "9h");
    t.max_in_koloda = "52";
    sync(t);
    EXPECT_EQ(room->Koloda52.size(), 24u) << "only 36 and 24 switch";
}

TEST_F(Sync, StatusLabelsShowDoneAndKeepAnAnnouncedTake)
{
    // The first full snapshot assigns the places; before it there is no label to fetch.
    sync(with_table(""));
    Node* label = room->Posleds[1]->child(2);
    core::Tables t = with_table("9");
    t.bito_pl = {false, true};
    sync(t);
    EXPECT_TRUE(label->active_self());
    EXPECT_EQ(label->text()->text, "БИТО");
    t.bito_pl = {false, false};
    // The text itself decides what happens next: with the done flag off, this word keeps the label
    // shown, while the word for done lets it hide.
    label->text()->text = "БЕРУ";
    sync(t);
    EXPECT_TRUE(label->active_self()) << "a take announced by that player stays";
    label->text()->text = "БИТО";
    sync(t);
    EXPECT_FALSE(label->active_self());
}

TEST_F(Sync, RuleFlagsShowAsMarkersAndReachTheSession)
{
    // Who throws in is shown only where it makes a difference: at 2 and 3 seats every other seat
    // is the defender's neighbour.
    struct Case {
        int seats;
        const char* type;
        std::vector<bool> shown;
    };
    // The markers form three pairs: transfer off or on, neighbours or everybody throwing in, and
    // one or two trumps. Each flag picks one of its pair, so "0:1:0" at four seats shows 0, 3 and
    // 4. At two and three seats the middle pair stays hidden.
    for (const Case& c : {Case{4, "0:1:0", {true, false, false, true, true, false}},
                          Case{6, "1:0:1", {false, true, true, false, false, true}},
                          Case{2, "0:0:0", {true, false, false, false, true, false}},
                          Case{3, "0:1:0", {true, false, false, false, true, false}}}) {
        core::Tables t = running_table(c.seats);
        t.Type = c.type;
        sync(t);
        std::vector<bool> shown;
        for (auto& marker : room->types)
            shown.push_back(marker->active_self());
        EXPECT_EQ(shown, c.shown) << c.seats << " seats, " << c.type;
        // The trumps' marker takes the row of the one left out, so no gap shows.
        const float trumps = room->types[4]->local_position().y, throw_in = room->types[2]->local_position().y;
        // A smaller y is lower on the screen, so at larger tables the trumps' marker sits below
        // the throw-in row.
        if (c.seats >= 4)
            EXPECT_LT(trumps, throw_in) << c.seats;
        else
            EXPECT_FLOAT_EQ(trumps, throw_in) << c.seats;
    }
    core::Tables t = with_table("");
    t.Type = "0:1:0";
    sync(t);
    EXPECT_FALSE(room->Perevodnoi);
    // The rule is kept even at two seats, where its marker is not shown.
    EXPECT_TRUE(room->AllPodkit);
    t.Type = "1:0:1";
    sync(t);
    EXPECT_TRUE(room->Jylik);
    // The third flag is copied into the session as well, so both places have to agree after a
    // snapshot.
    EXPECT_TRUE(session().Jylik);
}

TEST_F(Sync, TheOpeningDealStartsOnceAndShowsTheTrump)
{
    core::Tables t = with_table("", "0:1:2:3:4:5");
    // This is what starts the deal, together with the trump that the snapshot names.
    t.Can_Play = true;
    t.kozr = index36("12b");
    sync(t);
    EXPECT_TRUE(room->razdacha);
    // Six cards for each of the two seats.
    EXPECT_EQ(room->lareka.size(), 12u);
    EXPECT_EQ(room->pos, 12);
    EXPECT_EQ(room->lareka[0]->parent()->name(), "Canvas");
    EXPECT_NEAR(room->lareka[0]->size().x, 140.8f, 1e-3);
    EXPECT_NEAR(room->lareka[0]->size().y, 197.3f, 1e-3);
    // The hand is kept as text during the deal, to be laid out from it at the end.
    EXPECT_EQ(room->MineKoloda, "0:1:2:3:4:5");
    EXPECT_TRUE(RoomPlay::present_nodes(room->mineKoloda).empty()) << "the hand shows when the deal ends";
    ASSERT_TRUE(room->KozurInGame1);
    EXPECT_EQ(room->KozurInGame1->image()->sprite, "12b");
    EXPECT_TRUE(room->KozurInGame1->active_self());
    EXPECT_EQ(room->kozrstr[0], 'b');

    Node* trump = room->KozurInGame1.get();
    // The same snapshot again must neither deal twice nor create a second trump card.
    sync(t);
    EXPECT_EQ(room->lareka.size(), 12u) << "once per scene";
    EXPECT_EQ(room->KozurInGame1.get(), trump);
}

TEST_F(Sync, TwoTrumpsShowBothCardsAndTheSecondSuitFirst)
{
    core::Tables t = with_table("", "0:1:2:3:4:5");
    t.Type = "0:0:1";
    sync(t);  // the flags come first, as from the waiting room
    t.Can_Play = true;
    t.kozr = index36("7h");
    t.kozr2 = index36("8k");
    sync(t);
    ASSERT_TRUE(room->KozurInGame1 && room->KozurInGame2);
    // The cards are crossed over: the snapshot's second trump takes the first slot, and the suit
    // text follows the slots, so 'k' stands before 'h'.
    EXPECT_EQ(room->KozurInGame1->image()->sprite, "8k");
    EXPECT_EQ(room->KozurInGame2->image()->sprite, "7h");
    EXPECT_EQ(room->kozrstr, "kh");
}

TEST_F(Sync, PeopleDesignAndSeatedCount)
{
    room->SynsListPlayers(
        R"({"ListOnStol":[{"Name":"vasya","Avatar":"3","Ramka":"1"},{"Name":"petya","Avatar":"0","Ramka":"9"}]})");
    ASSERT_EQ(room->ListPlayersOStol.size(), 2u);
    // The local avatar does not depend on the places, so the list alone is enough to fill it.
    EXPECT_EQ(room->MyAvatar->image()->sprite, "3avatarka");
    EXPECT_EQ(room->MyAvatar->child(0)->image()->sprite, "1ramka");
    // Places come with the full table, so the opponent's avatar waits for them.
    sync(with_table(""));
    // Remembered so that the frame can be shown to survive a number for which there is no picture.
    std::string frame_before = room->Posleds[1]->child(3)->image()->sprite;
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya","Avatar":"7","Ramka":"99"}]})");
    EXPECT_EQ(room->Posleds[1]->child(1)->image()->sprite, "7avatarka");
    EXPECT_EQ(room->Posleds[1]->child(3)->image()->sprite, frame_before) << "no such frame: unchanged";
    EXPECT_EQ(room->Posleds[1]->child(4)->text()->text, "petya");

    {
        // Kept in its own block so that the capture ends before the rest of the test runs.
        platform::LogCapture log;
        room->SynsListPlayers("not json");
        EXPECT_FALSE(log.text().empty());
    }
    EXPECT_EQ(room->ListPlayersOStol.size(), 2u) << "a text that is not JSON changes nothing";

    // The text before ':' names the sprite of the card back, and the number after it picks the
    // table picture.
    room->DesignStol({"pr:2"});
    EXPECT_EQ(room->Rybashxa->image()->sprite, "pr");
    EXPECT_EQ(room->StolImg->image()->sprite, "stol2");

    core::Tables waiting = running_table();  // the count asks for ready at a table that waits
    waiting.nachalo = false;
    sync(waiting);
    room->setTextKolvoPl("1", "2");
    EXPECT_EQ(room->KolvoPlayersText->text()->text, "Количество игроков в комнате 1/2");
    EXPECT_FALSE(room->ReadyBut->active_self());
    room->setTextKolvoPl("2", "2");
    EXPECT_TRUE(room->ReadyBut->active_self());
}

TEST_F(Sync, NothingChangesOnceTheResultsScreenHasStarted)
{
    prime();
    sync(with_table("9"));
    room->GameOverStop = true;
    sync(with_table("9:18", "0"));
    EXPECT_EQ(room->CartsOnStol.size(), 1u);
    // The stored snapshot is left alone too, so code that reads it still sees the last table
    // before the results.
    EXPECT_EQ(room->table.carts_onStol, "9");
}

TEST_F(Sync, AnIndexOutsideTheDeckIsLoggedOnceAndSkipped)
{
    prime();
    platform::LogCapture log;
    // Index 99 lies beyond the deck's 0 to 35. The card beside it is still laid, so one bad entry
    // does not cost the whole table.
    sync(with_table("9:99"));
    // Sent again because a server repeats its snapshots, and each repeat would otherwise add the
    // same line to the log.
    sync(with_table("9:99"));
    EXPECT_EQ(names(room->CartsOnStol), (std::vector<std::string>{name36(9)}));
    EXPECT_TRUE(log.contains("table card not understood: \"99\""));
    std::size_t lines = static_cast<std::size_t>(std::count(log.text().begin(), log.text().end(), '\n'));
    EXPECT_LE(lines, 1u);
}

TEST_F(Sync, TheDeckOfTheFirstSnapshotIsNamedToTheWindowAheadOfTheDealOnce)
{
    auto& expected = platform::ExpectedSprites::of(engine);
    // Takes out anything queued while the room was set up, so the names read below come from the
    // first snapshot alone.
    while (expected.next()) {
    }
    prime();
    std::vector<std::string> named;
    while (auto name = expected.next())
        named.push_back(*name);
    // The order is compared as well as the content: the faces are queued exactly as the room's own
    // list holds them.
    EXPECT_EQ(named, room->sprites) << "the 36 faces the deal will show, painted in spare frames";
    EXPECT_EQ(named.size(), 36u);
    sync(with_table("9:18"));
    EXPECT_TRUE(expected.empty()) << "a later snapshot names nothing again";
}
