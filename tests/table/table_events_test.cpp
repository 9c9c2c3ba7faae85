// Table events: the notifications of what other players do, dispatched through the game
// connection as they arrive, the controller's start, the own profile, the players' panel, the skill
// take and leaving the table.

#include "table_fixture.h"

#include "core/alerts.h"
#include "platform/log.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

// Notifications go in as text and straight to the dispatcher, so their effects can be checked
// without stepping the engine first. Tests about a player's profile use the client's receive()
// with a serialized record instead.
class Events : public TableFixture {
protected:
    core::Tables start(int seats = 2) { return start_game(seats); }
    void notify(std::string text) { client->dispatch_notification(text); }
    Node* label(int seat) { return room->Posleds[static_cast<std::size_t>(seat)]->child(2); }
};

} // namespace

TEST_F(Events, TheRoomSceneMarksItselfAndAsksForItsTable)
{
    session().Scene = "main";
    engine.load_scene(kRoomScene);
    engine.step(0.01);
    EXPECT_EQ(session().Scene, "room");
    EXPECT_EQ(sent(), (std::vector<std::string>{"AboutMyroomPLs:17"}));
    EXPECT_EQ(room->Koloda36.size(), 36u);
    // The 24-card deck starts at rank 9, so its first card is the nine of the first suit.
    EXPECT_EQ(room->Koloda24[0]->name(), "9p");
    EXPECT_EQ(room->PosBito, room->BITOSTOL->local_position()) << "the discard flies to the pile";
}

TEST_F(Events, SomebodyElseTakingShowsTakeAtTheirPlaceAndAsksTheLocalPlayerToBeDone)
{
    start(3);
    notify("SomeTakeCarts:2");
    EXPECT_TRUE(room->heTakee);
    EXPECT_EQ(room->WhoTkeCarts, 2);
    EXPECT_TRUE(label(2)->active_self());
    EXPECT_EQ(label(2)->text()->text, "БЕРУ");
    EXPECT_EQ(room->ButBit->child(0)->color(), (platform::Color{0, 1, 0.3215686f, 1}));
    EXPECT_EQ(room->InFoText->text()->text, "ВЗЯЛ");
    // Two timers start with the notice. At 1.19 s the place's label is still up, at 1.24 s it is
    // gone while the info text stays, and at 1.34 s that is gone too. Small steps keep these
    // checks close to the limits.
    engine.advance(1.19, 0.01);
    EXPECT_TRUE(label(2)->active_self());
    engine.advance(0.05, 0.01);
    EXPECT_FALSE(label(2)->active_self());
    EXPECT_TRUE(room->InFoText->active_self());
    engine.advance(0.1, 0.01);
    EXPECT_FALSE(room->InFoText->active_self()) << "the info text lasts 1.3 s";

    notify("SomeTakeCarts:0");
    EXPECT_TRUE(room->InFoText->active_self());
    EXPECT_FALSE(label(1)->active_self()) << "the own take shows only the info text";
}

TEST_F(Events, ADiscardAndAHandOutStartTheirFlights)
{
    core::Tables t = start(2);
    t.carts_onStol = "3:4";
    sync(t);
    sync(t);
    notify("CartsBito");
    EXPECT_TRUE(room->bitobool);
    EXPECT_EQ(room->BitoCartsIn.size(), 2u);
    EXPECT_EQ(room->InFoText->text()->text, "БИТО");

    // The text lists seat!count pairs joined by '-'. Here 2 + 3 = 5 cards are dealt, and one
    // flying back is made for each of them, the local player's included.
    notify("GiveCartsFor:1!2-0!3");
    EXPECT_TRUE(room->razdachaCarts);
    EXPECT_EQ(room->razracha, (std::vector<std::string>{"1!2", "0!3"}));
    EXPECT_EQ(room->razKol, 5);
    EXPECT_EQ(room->lareka.size(), 5u);
}

TEST_F(Events, AHandOutThatReplacesAnotherLeavesNoBackOfIt)
{
    start(2);
    notify("GiveCartsFor:1!3-0!3");
    engine.advance(0.1, 0.02);
    ASSERT_TRUE(room->razdachaCarts) << "the first hand-out still flies";
    // The references are copied because the next notice refills lareka. A reference tests false
    // once its node is gone, which is how the test sees that the old backs were destroyed and not
    // merely dropped from the list.
    std::vector<platform::Ref<Node>> first = room->lareka;
    ASSERT_EQ(first.size(), 6u);

    notify("GiveCartsFor:0!2");
    engine.step(0.02);
    for (const auto& back : first)
        EXPECT_FALSE(back) << "a back of the replaced hand-out is gone";
    ASSERT_EQ(room->lareka.size(), 2u);
    std::vector<platform::Ref<Node>> second = room->lareka;

    engine.advance(5, 0.02);
    EXPECT_FALSE(room->razdachaCarts);
    for (const auto& back : second)
        EXPECT_FALSE(back) << "a back of the hand-out that ended is gone";
}

TEST_F(Events, EveryThrownCardFliesAndACoveringCardsTargetIsLookedUp)
{
    core::Tables t = start(2);
    t.carts_onStol = "3";
    sync(t);
    std::string target = room->CartsOnStol[0]->name() + "(Clone)";
    // The fields are seat, card index in the 36-card deck, and the card being covered, or "no"
    // when the throw covers nothing. Index 8 is the last of the first nine, the ace of the first
    // suit.
    notify("KinulCarts:1:8:no");
    Node* first = room->KartaNaStol.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent()->name(), "STOL");
    EXPECT_EQ(first->image()->sprite, name36(8)) << "face up";
    // The target is given by name with a clone suffix, and the flight's destination is read from
    // the matching card on the table. KartaNaStol then points at the newest copy, while the
    // earlier one keeps flying.
    notify("KinulCarts:1:9:" + target);
    EXPECT_EQ(room->flights.copies(), 2u) << "a second card does not wait for the first";
    EXPECT_NE(room->KartaNaStol.get(), first);
    EXPECT_EQ(room->PositionDlyaKIdka.x, room->CartsOnStol[0]->local_position().x);
    notify("KinulCarts:0:9:no");
    EXPECT_EQ(room->flights.copies(), 2u) << "the own throw is not shown twice";
}

TEST_F(Events, ASpecialTakeByAnotherPlayerWaitsForEverybodyButTheDefender)
{
    session().yourNumver = 0;
    // The local player is seat 0, neither the attacker (2) nor the defender (1). Such a seat
    // declares itself done when the notice comes, but the take's animation has to wait until seat
    // 2 is done as well.
    core::Tables t = start(3);
    t.cheyxos = 2;
    t.Who_Deffense = 1;
    t.timerXoda = 3;
    t.carts_onStol = "3";
    t.bito = "";
    sync(t);
    sync(t);
    room->heTakee = false;
    forget_sent();
    notify("AnimationVzyat:1:zz");
    EXPECT_EQ(room->InFoText->text()->text, "ВЗЯЛ");
    engine.advance(0.15, 0.01);
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmBito:17:0"})) << "the local player is done at once";
    EXPECT_TRUE(room->MineStol->active_self()) << "seat 2 is not done yet: no animation";

    // Seat 1 stays false on purpose: it is the defender, and waiting for its flag would hold the
    // animation back for good.
    t.bito_pl = {true, false, true};
    sync(t);
    engine.advance(0.15, 0.01);
    EXPECT_FALSE(room->MineStol->active_self()) << "everybody but the defender is done: the take shows";
    EXPECT_FALSE(room->InHand);
    // The animation hides the local hand area and then gives it back. About 2 s in, the table card
    // has lost its drop component while the area is still hidden; half a second later the area is
    // visible again.
    engine.advance(1.9, 0.01);
    EXPECT_EQ(room->CartsOnStol[0]->get_component<BitScript>(), nullptr) << "the table is no drop zone any more";
    EXPECT_EQ(sent().size(), 1u) << "done was declared already: nothing more";
    engine.advance(0.5, 0.01);
    EXPECT_TRUE(room->MineStol->active_self());
}

TEST_F(Events, TheTakersOwnSpecialTakeEndsInTheTake)
{
    session().yourNumver = 1;
    core::Tables t = start(2);
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    t.carts_onStol = "3";
    // Only the taker's own flag is still false, so there is nobody left to wait for.
    t.bito_pl = {true, false};
    sync(t);
    sync(t);
    forget_sent();
    notify("AnimationVzyat:1:pk");
    engine.advance(3, 0.01);
    // The order is part of the check: TakeMB announces the take and TakeCarts completes it. Both
    // carry the taker's seat last.
    EXPECT_EQ(sent(), (std::vector<std::string>{"TakeMB:17:1", "TakeCarts:17:1"}))
        << "the other seat is done already, so the take completes";
}

TEST_F(Events, SentAwayLoadsTheMainMenuThroughTheLoader)
{
    notify("GoAwatPls!!");
    EXPECT_TRUE(room->LoadScreen->active_self());
    engine.advance(0.2, 0.01);
    EXPECT_EQ(engine.scene_index(), 1);
}

TEST_F(Events, WhyTheSeatWasTakenIsKeptForTheMenu)
{
    // The server's profile says why, then "GoAwatPls!!": the plate shows it here, the menu again.
    core::Player me;
    me.Name = "vasya";
    me.Alert = "Вы не нажали «ГОТОВ» вовремя, и место за столом освободилось.";
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::append_record(payload, me).ok());
    session().Scene = "room";
    client->receive(payload);
    EXPECT_TRUE(room->refusal_text->active_self());
    notify("GoAwatPls!!");
    // The reason is carried over because its plate was shown just before the player was sent away.
    // The second half repeats this with 5 s in between and expects nothing to be kept.
    EXPECT_EQ(session().farewell, me.Alert);

    // A refusal shown long before is not brought up again.
    fresh_room();
    client->receive(payload);
    // Clearing it after the profile has arrived makes sure that only the notice that follows could
    // fill it again.
    session().farewell.clear();
    engine.advance(5, 0.02);
    notify("GoAwatPls!!");
    EXPECT_TRUE(session().farewell.empty());
}

TEST_F(Events, ANewTableIsEnteredOnlyAfterTheResultsScreenEnds)
{
    core::Tables t = start(2);
    t.GameOver = true;
    t.Table_Win = {0};
    sync(t);
    room->table_step();
    ASSERT_TRUE(room->GameOverStop);
    notify("TakeRoomRespon:OK");
    // Five seconds is longer than the three-second delay a table change has without results, so
    // only the results screen can be holding the scene here. Once its coroutines are stopped, the
    // change follows within a few frames.
    engine.advance(5, 0.02);
    EXPECT_EQ(engine.scene_index(), kRoomScene) << "the results are still on";
    winer->StopCorotines();
    engine.advance(0.05, 0.01);
    EXPECT_EQ(engine.scene_index(), 2);
}

TEST_F(Events, TakeRoomResponseWithoutResultsReloadsTheTableAfterThreeSeconds)
{
    // The capture has to exist before the notice, since the expected line is logged while the
    // response is handled.
    platform::LogCapture log;
    notify("TakeRoomRespon:OK");
    engine.advance(2.9, 0.02);
    EXPECT_EQ(engine.scene_index(), kRoomScene);
    engine.advance(0.2, 0.02);
    EXPECT_EQ(engine.scene_index(), 2);
    EXPECT_TRUE(log.contains("ЗАТО ДВА"));
}

TEST_F(Events, TheOwnProfileSetsTheAnimationCoinsAndFriends)
{
    start(3);
    core::Player me;
    me.Name = "vasya";
    me.Koloda = "pk";
    me.Monets = 1234;
    // Friends are names between colons, with one at both ends. Case is ignored in the lookup: "P1"
    // in the list matches the seat's name "p1".
    me.Friends = ":P1:anna:";
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::append_record(payload, me).ok());
    session().Scene = "room";
    client->receive(payload);
    EXPECT_EQ(session().anim, "pk");
    EXPECT_EQ(session().Monets, 1234);
    EXPECT_EQ(room->ListPlayersOStol[0].Friends, ":P1:anna:");

    room->AboutPeople(room->Posleds[1]->name());
    Node* add = room->PanelAbout->child(2);
    EXPECT_TRUE(room->PanelAbout->active_self());
    EXPECT_EQ(room->PanelAbout->child(3)->text()->text, "p1");
    EXPECT_FALSE(add->button()->interactable) << "\"P1\" lower-cased is a friend";
    EXPECT_EQ(add->child(0)->text()->text, "Уже в друзьях");
    // The handler is called directly, past the disabled button, to check the message itself: the
    // friend's name first, then the player's own.
    room->AddToFriend();
    EXPECT_EQ(sent(), (std::vector<std::string>{"AddToFriend:p1:vasya"}));

    // Somebody who is not a friend yet can be added, though a friend's panel came first; once the
    // server has added them, the open panel says so.
    room->AboutPeople(room->Posleds[2]->name());
    EXPECT_EQ(room->PanelAbout->child(3)->text()->text, "p2");
    EXPECT_TRUE(add->button()->interactable);
    EXPECT_NE(add->child(0)->text()->text, "Уже в друзьях");
    me.Friends = ":P1:anna:p2:";
    // append_record adds to the end of the buffer, so a reused buffer must be emptied or the old
    // record would be sent in front of the new one.
    payload.clear();
    ASSERT_TRUE(core::append_record(payload, me).ok());
    client->receive(payload);
    EXPECT_FALSE(add->button()->interactable);
    EXPECT_EQ(add->child(0)->text()->text, "Уже в друзьях");
    room->CloseInfo();
    EXPECT_FALSE(room->PanelAbout->active_self());

    // A refusal the server answers with shows on the table's plate, and is cleared for the menu; an
    // invitation is left for the menu.
    forget_sent();
    me.Alert = "Такого игрока нет";
    payload.clear();
    ASSERT_TRUE(core::append_record(payload, me).ok());
    client->receive(payload);
    engine.step(0.02);
    EXPECT_TRUE(room->refusal_text->active_self());
    EXPECT_EQ(room->refusal_text->child(0)->text()->text, "Такого игрока нет");
    EXPECT_TRUE(session().last_profile->Alert.empty());
    EXPECT_EQ(sent(), (std::vector<std::string>{"ClearAlert:vasya"}));
    forget_sent();
    // An invitation travels in the same Alert field as a refusal and is told apart by its text. It
    // must stay in the stored profile, and no ClearAlert may be sent, or the menu would have
    // nothing to show.
    me.Alert = core::invitation_alert(5, 100, "anna");
    payload.clear();
    ASSERT_TRUE(core::append_record(payload, me).ok());
    client->receive(payload);
    engine.step(0.02);
    EXPECT_EQ(session().last_profile->Alert, me.Alert);
    EXPECT_TRUE(sent().empty());
}

TEST_F(Events, LeavingIsRefusedWhileAGameRuns)
{
    core::Tables t = start(2);
    // While nachalo is set the call does nothing at all. After a snapshot clears it, the same call
    // tells the server and puts up the loading screen.
    room->LiveRoom();
    EXPECT_TRUE(sent().empty());
    t.nachalo = false;
    sync(t);
    room->LiveRoom();
    EXPECT_EQ(sent(), (std::vector<std::string>{"ILivedFormStol"}));
    EXPECT_TRUE(room->LoadScreen->active_self());
}

TEST_F(Events, TheSkillTakeIsForTheDefenderOncePerScene)
{
    session().yourNumver = 1;
    session().anim = "kv";
    core::Tables t = start(2);
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    t.carts_onStol = "3";
    sync(t);
    sync(t);
    forget_sent();
    room->SkillButTake();
    room->SkillButTake();
    // The second call sends nothing, as kolvoTake already counts the first. The outgoing text ends
    // with the seat and the animation code from the session, so anim has to be set before the
    // skill is used.
    EXPECT_EQ(sent(), (std::vector<std::string>{"AnimationVzyat:17:1:kv"}));
    EXPECT_EQ(room->kolvoTake, 1);
}
