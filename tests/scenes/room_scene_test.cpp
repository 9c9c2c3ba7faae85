// The room scene: it builds every object the table's controllers find by name, the places with
// their children in order and the 52 card templates; the controllers are wired to their elements;
// a finger on the real layout reaches the buttons and plays a card; the enlarged hand lies wholly
// on the screen and shows every card at one size, the held one at the size the drop zones expect;
// and the scene's speeds and distances let every flight and the results screen come to their end.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/opening_deal.h"
#include "core/records.h"
#include "core/snapshot_formats.h"
#include "lobby_taps.h"
#include "table_snapshots.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "scenes/room_scene.h"
#include "scenes/room_specials.h"
#include "support/scripted_endpoint.h"
#include "table/BitScript.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/table_chat.h"
#include "table/teststipt.h"

using namespace durak;
using platform::Engine;
using platform::Node;
using platform::Vec2;
using scenes_test::reachable;
using scenes_test::tap;
using table::RoomPlay;

using test_support::command_text;

namespace {

class RoomScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::script_endpoints(engine, endpoints, stops);
        engine.register_scene(1, [](Engine& e) { e.create_node("menu"); });
        engine.register_scene(2, scenes::build_room_scene);
        session().Name = "vasya";
        session().room = 17;
        session().anim = "def";
        engine.load_scene(2);
        engine.step(0.02);
        endpoints.at(0)->connect_peer(7);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
    }

    core::GameManager& session() { return core::GameManager::of(engine); }
    std::vector<std::string> sent()
    {
        // Lists everything sent since the start, or since a test cleared the endpoint's store,
        // with the newest command last.
        std::vector<std::string> out;
        for (auto& payload : endpoints.at(0)->sent)
            out.push_back(command_text(payload));
        return out;
    }

    // A running 2-seat game; the local seat attacks and holds `hand` (36-card indices).
    core::Tables game(std::string hand) { return scenes_test::two_seat_game(std::move(hand)); }
    void show(core::Tables t)
    {
        // The snapshot is moved into a member and handed over from there, so it stays alive after
        // the call returns.
        snapshot = std::move(t);
        room->SynsStol(snapshot);
        engine.step(0.02);
    }

    Engine engine;
    int stops = 0;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    RoomPlay* room = nullptr;
    core::Tables snapshot;
};

} // namespace

TEST_F(RoomScene, EveryNamedObjectIsThere)
{
    for (const char* name : {"Main Camera Room", "Canvas", "ALL", "STOL", "OurKoloda", "TookMe", "Oponent", "GameOver",
                             "BITOSTOL", "MineStol", "CloseRoom", "ButBit", "TakeBut", "Client"})
        EXPECT_TRUE(engine.find(name)) << name;
    // Reached through the controller's reference, since a hidden node cannot be relied on to turn
    // up in a search by name.
    EXPECT_EQ(room->rybaxa->name(), "Rybaxa") << "the stock, hidden while it is empty";
    Node* stol = engine.find("STOL");
    ASSERT_TRUE(stol->find_child("Perevod"));
    EXPECT_TRUE(stol->get_component<table::BitScript>());
    EXPECT_TRUE(stol->find_child("Perevod")->get_component<table::BitScript>());
    // TookMe must be child 0 of the hand, so the cards begin at child 1. A card placed ahead of it
    // would shift that order.
    EXPECT_EQ(engine.find("TookMe")->parent(), engine.find("OurKoloda"));
    EXPECT_EQ(engine.find("OurKoloda")->child(0)->name(), "TookMe") << "the hand's first child is no card";
    EXPECT_EQ(session().Scene, "room");
    // The peer joined after the scene had started, and joining late sends nothing by itself.
    EXPECT_EQ(sent(), (std::vector<std::string>{})) << "not connected when the scene started";
}

TEST_F(RoomScene, ThePlacesHoldTheirChildrenInOrder)
{
    for (std::size_t p = 0; p < 5; ++p) {
        Node* place = room->Avatars[p].get();
        ASSERT_TRUE(place) << p;
        EXPECT_EQ(place->name(), scenes::kPlaceName[p]);
        // The count is asserted before the children are read by index. Index order is what the
        // checks below rely on: images at 1 and 3, texts at 2 and 4.
        ASSERT_EQ(place->child_count(), 8u) << p << ": the game's six, then the card count and the turn bar";
        EXPECT_EQ(place->child(RoomPlay::kPlaceCount)->name(), "Count");
        EXPECT_EQ(place->child(RoomPlay::kPlaceTurnBar)->name(), "TurnBar");
        EXPECT_TRUE(place->child(1)->image());
        EXPECT_TRUE(place->child(2)->text());
        EXPECT_TRUE(place->child(3)->image());
        EXPECT_TRUE(place->child(4)->text());
        EXPECT_FALSE(place->active_self()) << "shown when the table is full";
    }
}

TEST_F(RoomScene, TheDeckIsTheFiftyTwoTemplatesInTheServersOrder)
{
    ASSERT_EQ(room->Koloda52def.size(), 52u);
    for (int i = 0; i < 52; ++i) {
        const Node* card = room->Koloda52def[static_cast<std::size_t>(i)].get();
        ASSERT_TRUE(card) << i;
        EXPECT_EQ(card->name(), table::card_template_name(i));
        // A card's picture has the same name as its node, and index_of_name later turns such a
        // name back into a card number.
        EXPECT_EQ(card->image()->sprite, card->name());
        EXPECT_TRUE(card->is_prefab());
        EXPECT_TRUE(card->get_component<table::teststipt>());
        EXPECT_TRUE(card->get_component<platform::Selectable>());
    }
    EXPECT_EQ(room->Koloda52def[0]->name(), "2p");
    EXPECT_EQ(room->Koloda52def[51]->name(), "14k");
    // The shorter decks are lists with numbering of their own: 14k is number 51 in the full deck
    // but 23 in the deck of 24. A card number means nothing without its deck.
    EXPECT_EQ(room->Koloda36.size(), 36u);
    EXPECT_EQ(room->Koloda24[23]->name(), "14k");
}

TEST_F(RoomScene, TheControllersAreWired)
{
    // Walks pointers to the references, so the controller's own fields are tested and one line
    // covers them all. A field added to the controller needs an entry here to be covered.
    for (const auto* ref : {&room->KolvoCart, &room->timer, &room->cheyxod, &room->SomeWrongText, &room->ReadyBut,
                            &room->ButtonInvioteFriend, &room->KolvoPlayersText, &room->CloseRoom, &room->SomeWrongPanel,
                            &room->LoadScreen, &room->InFoText, &room->PanelAbout, &room->ListFriendPanel,
                            &room->MineStol, &room->Stol, &room->rybaxa, &room->Kozur, &room->GameMast,
                            &room->PerevodCart, &room->BITOSTOL, &room->ButBit, &room->ParticleMonets, &room->Tolkach,
                            &room->ALL, &room->Client, &room->SkillGive, &room->SkillTake, &room->StolImg, &room->Ramka,
                            &room->Rybashxa, &room->MyAvatar})
        EXPECT_TRUE(*ref);
    for (auto& caption : room->butText)
        EXPECT_TRUE(caption && caption->text());
    for (auto& marker : room->types)
        EXPECT_TRUE(marker);
    EXPECT_TRUE(room->Mus);
    EXPECT_EQ(room->Rybashki.size(), 6u);
    EXPECT_EQ(room->Masti[3], "suit_k");
    auto* results = engine.find("GameOver")->get_component<table::Winer>();
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->panel && results->WhatWrong && results->Monets && results->Oput && results->coin &&
                results->LVL && results->InfoPanel && results->sl && results->avatar && results->Audio);
    // One frame at 60 a second must move a coin by less than its arrival distance, otherwise it
    // could jump past the target again and again and the results would not finish. The results
    // test steps at that same rate.
    EXPECT_GT(results->distanc, (results->speed - 4) / 60) << "a coin cannot step over its arrival distance";
}

TEST_F(RoomScene, TheCanvasFillsTheCamerasHeight)
{
    Node* canvas = engine.find("Canvas");
    // The canvas size is in its own units; times its scale it gives world units, and the camera
    // sees twice its half height.
    float world_height = canvas->size().y * canvas->scale().y;
    EXPECT_NEAR(world_height, engine.camera().half_height * 2, 1e-4);
    EXPECT_NEAR(1 / canvas->scale().y, scenes::kRoomUnitsPerWorld, 1e-2);
}

TEST_F(RoomScene, AFingerReachesTheButtonsAndPlaysACard)
{
    core::Tables t = game("");
    t.nachalo = false;
    show(t);
    Node* ready = engine.find(scenes::kReadyButton);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(reachable(engine, *ready));
    tap(engine, *ready);
    EXPECT_EQ(sent().back(), "IAmReady:true:17:0");

    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
    show(game("0:1:2:3:4:5"));
    for (const char* name : {scenes::kTakeButton, scenes::kDoneButton})
        EXPECT_TRUE(reachable(engine, *engine.find(name))) << name;
    auto hand = RoomPlay::present_nodes(room->mineKoloda);
    ASSERT_EQ(hand.size(), 6u);
    for (Node* card : hand) {
        Vec2 grip = card->local_to_world({-card->size().x / 2 + 40, card->size().y / 2});
        EXPECT_EQ(engine.hit_test(grip), card) << card->name() << " can be picked up where it shows";
    }

    Node* card = hand[2];
    Vec2 grip = card->local_to_world({-card->size().x / 2 + 40, card->size().y / 2});
    auto screen = [&](Vec2 world) { return engine.camera().world_to_screen(world); };
    auto height = [](const Node& n, Vec2 bottom, float h) { return n.local_to_world(bottom + Vec2{0, h}).y - n.local_to_world(bottom).y; };
    const float shown_scale = height(*card, {0, 0}, 1);
    engine.pointer_down(0, screen(grip));
    engine.step(0.01);
    engine.step(0.02);
    ASSERT_EQ(room->InHand.get(), card);
    EXPECT_NEAR(height(*card, {0, 0}, 1), shown_scale, 1e-6) << "the held card keeps the hand's scale";
    // The drop zones are laid out for a held rectangle of canvas size, however large the hand shows.
    const Node& canvas = *engine.find("Canvas");
    const platform::Trigger& held = *card->trigger();
    EXPECT_NEAR(height(*card, held.offset, held.size.y), table::teststipt::kHeldTriggerSize.y * canvas.scale().y, 1e-4);
    Vec2 reach = card->local_to_world(card->trigger()->offset) - grip;
    Node* stol = engine.find("STOL");
    Vec2 over = stol->local_to_world(stol->trigger()->offset) - reach;
    engine.pointer_move(0, screen(over));
    engine.step(0.01);
    engine.step(0.02);
    EXPECT_TRUE(room->OnStol_Bool);
    engine.pointer_up(0, screen(over));
    engine.step(0.01);
    EXPECT_EQ(sent().back(), "AddKartInRoom:2:17:0:1");
}

TEST_F(RoomScene, TheHandLiesWhollyOnTheScreen)
{
    const platform::Camera& camera = engine.camera();
    for (std::string hand : {"0", "0:1:2:3:4:5:6", "0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22:23"}) {
        show(game(hand));
        auto cards = RoomPlay::present_nodes(room->mineKoloda);
        ASSERT_FALSE(cards.empty());
        for (Node* card : cards) {
            Vec2 low = card->local_to_world({-card->size().x / 2, 0});
            Vec2 high = card->local_to_world({card->size().x / 2, card->size().y});
            EXPECT_GT(low.y, camera.center.y - camera.half_height) << card->name() << " of " << cards.size();
            EXPECT_LT(high.y, camera.center.y + camera.half_height) << card->name() << " of " << cards.size();
            EXPECT_GT(low.x, camera.center.x - camera.half_width()) << card->name() << " of " << cards.size();
            EXPECT_LT(high.x, camera.center.x + camera.half_width()) << card->name() << " of " << cards.size();
        }
    }
}

TEST_F(RoomScene, TheOpeningDealOfSixSeatsArrives)
{
    core::Tables t = game("0:1:2:3:4:5");
    t.MaxPlayersOnTable = t.PlayersNow = 6;
    t.playerKarts.resize(6, "6:7:8:9:10:11");
    t.bito_pl.resize(6, false);
    t.Can_Play = true;
    show(t);
    ASSERT_TRUE(room->razdacha);
    for (int i = 0; i < 50 * 60 && room->razdacha; ++i)
        engine.step(0.02);
    EXPECT_FALSE(room->razdacha) << "every back of the deal arrives";
    auto dealt = RoomPlay::present_nodes(room->mineKoloda);
    ASSERT_EQ(dealt.size(), 6u);
    engine.step(0.02);
    // The deal lays its cards on the canvas first; in the hand they show at the hand's size, as
    // the cards of every later hand do.
    auto height = [](const Node& card) {
        return card.local_to_world({0, card.size().y}).y - card.local_to_world({0, 0}).y;
    };
    Node& laid = engine.instantiate(*room->Koloda52[0], engine.find("OurKoloda"));
    for (Node* card : dealt)
        EXPECT_NEAR(height(*card), height(laid), 1e-4) << card->name();
}

// The server gives the first move of a game the deal's time on top, so the move's time runs once
// the hand has arrived: the scene's deal ends within it at every table size.
TEST_F(RoomScene, TheOpeningDealEndsWithinTheTimeTheServerAddsToTheFirstMove)
{
    for (int seats = 2; seats <= 6; ++seats) {
        engine.load_scene(2);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
        core::Tables t = game("0:1:2:3:4:5");
        t.MaxPlayersOnTable = t.PlayersNow = seats;
        t.playerKarts.resize(static_cast<std::size_t>(seats), "6:7:8:9:10:11");
        t.bito_pl.resize(static_cast<std::size_t>(seats), false);
        t.Can_Play = true;
        show(t);
        ASSERT_TRUE(room->razdacha);
        double dealt = 0;
        const double allowed = std::chrono::duration<double>(core::opening_deal_time(seats)).count();
        for (; dealt < allowed + 5 && room->razdacha; dealt += 0.02)
            engine.step(0.02);
        EXPECT_FALSE(room->razdacha);
        EXPECT_LE(dealt, allowed) << seats << " seats";
    }
}

TEST_F(RoomScene, TheResultsScreenComesToItsEnd)
{
    session().Monets = 1000;
    session().MineHowInRoom = 100;
    session().ToNextLvl = 1000;
    core::Tables t = game("0");
    // The running game is shown first, so the next snapshot is a change to a finished game and not
    // a table that was over from the start.
    show(t);
    t.GameOver = true;
    t.Table_Win = {0};
    show(t);
    auto* results = engine.find("GameOver")->get_component<table::Winer>();
    EXPECT_TRUE(results->panel->active_self());
    // At most 60 * 120 = 7200 frames, two minutes of play time, for Konmec to be set.
    for (int i = 0; i < 60 * 120 && !results->Konmec; ++i)
        engine.step(1.0 / 60);
    EXPECT_TRUE(results->Konmec);
    // The coins must read 1000 again once the screen has finished, whatever its animation showed
    // on the way, while the points have reached 100.
    EXPECT_EQ(session().Monets, 1000);
    EXPECT_EQ(session().NowPoints, 100);
}

TEST_F(RoomScene, TheResultsOfferAButtonOnlyWhenThereIsSomethingToOffer)
{
    auto* results = engine.find("GameOver")->get_component<table::Winer>();
    // A missing results controller gives a null button here, so the ASSERT below reports it
    // without a crash.
    Node* offer = results ? results->OfferButton.get() : nullptr;
    ASSERT_TRUE(results && offer);
    struct Case {
        bool win, draw;
        bool offered;
    };
    // A draw is the one outcome without an offer; a win and a loss both have one.
    for (const Case& c : {Case{false, true, false}, Case{true, false, true}, Case{false, false, true}}) {
        // Starts the results routine directly, without a finished game in front of it, and one
        // step is enough to settle the button.
        results->start_routine(results->FuckOff({}, 0, "100", 2, c.win, c.draw));
        engine.step(0.02);
        EXPECT_EQ(offer->active_self(), c.offered) << "win " << c.win << ", draw " << c.draw;
        if (c.offered) {
            EXPECT_FALSE(results->ButText->text()->text.empty()) << "an offered button says what it offers";
        }
        // Ends this outcome's routine before the next begins, so that two of them do not set the
        // same button.
        results->StopCorotines();
    }
}

// ---- Bouts as the server sends them ---------------------------------------------------------------

namespace {

class ServedBout : public RoomScene {
protected:
    void SetUp() override
    {
        // The base setup has to come first: room and the endpoint exist only after it.
        RoomScene::SetUp();
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
        bout = game("0:1:2:3:4:5");
        bout.cheyxos = 1;          // the opponent attacks the local player
        bout.Who_Deffense = 0;
        // The two hands share no card number, so a number seen on the table tells whose card it
        // is.
        bout.playerKarts[1] = "10:11:12:13:14:15";
        show(bout);
    }

    // One message as the server writes it: the notifications, then the snapshot.
    void serve(const std::vector<std::string>& notices, const core::Tables& t)
    {
        // All records travel in one payload, notices ahead of the snapshot, so a throw is
        // announced before the card is part of the table. Nothing is stepped here; the caller runs
        // the frame that handles it.
        std::vector<std::uint8_t> payload;
        for (const std::string& text : notices)
            ASSERT_TRUE(core::append_record(payload, core::info{text}));
        ASSERT_TRUE(core::append_record(payload, t));
        endpoints.at(0)->deliver(std::move(payload));
    }

    // How many times card `index` shows on the table now: as a flying copy (a card on "STOL"
    // that is not one of the table's cards) or as a laid card whose picture is drawn.
    int shown(int index)
    {
        int seen = 0;
        auto table_cards = RoomPlay::present_nodes(room->CartsOnStol);
        for (const auto* list : {&room->CartsOnStol, &room->BitoCarts})
            for (Node* card : RoomPlay::present_nodes(*list))
                if (room->index_of_name(card->name()) == index && !table::CardFlights::veiled(*card))
                    ++seen;
        Node* stol = engine.find("STOL");
        for (std::size_t i = 0; i < stol->child_count(); ++i) {
            Node* child = stol->child(i);
            bool table_card = std::find(table_cards.begin(), table_cards.end(), child) != table_cards.end();
            if (!table_card && !child->destroy_requested() && child->active_self() &&
                room->index_of_name(child->name()) == index)
                ++seen;
        }
        return seen;
    }

    Node* laid(int index)
    {
        for (const auto* list : {&room->CartsOnStol, &room->BitoCarts})
            for (Node* card : RoomPlay::present_nodes(*list))
                if (room->index_of_name(card->name()) == index)
                    return card;
        return nullptr;
    }

    // Steps `seconds` of frames, checking after each that card `index` shows exactly once.
    void watch(int index, double seconds)
    {
        // Checking after every frame catches a card that blinks out or doubles for a single frame
        // at the landing, which a look at the end would miss.
        for (double t = 0; t < seconds; t += 0.02) {
            engine.step(0.02);
            ASSERT_EQ(shown(index), 1) << "card " << index << " after " << t << " s";
        }
    }

    core::Tables bout;
};

} // namespace

TEST_F(ServedBout, AThrownCardIsLaidAtOnceAndItsFlightMovesAndEndsOnIt)
{
    core::Tables t = bout;
    // The snapshot already has card 10 on the table and gone from seat 1, whose hand drops from
    // six to five; the place must then show "5".
    t.carts_onStol = "10";
    t.playerKarts[1] = "11:12:13:14:15";
    serve({"KinulCarts:1:10:no"}, t);
    engine.step(0.02);

    Node* card = laid(10);
    ASSERT_TRUE(card) << "the snapshot that holds the card lays it";
    EXPECT_TRUE(card->get_component<table::BitScript>()) << "with its drop zone, so it can be beaten now";
    EXPECT_EQ(room->cheyxod->text()->text, "Ты защищаешься!");
    ASSERT_EQ(room->flights.copies(), 1u);
    Node* copy = room->flights.latest();
    ASSERT_TRUE(copy);
    // The starting point is kept now, because the copy is gone once it lands.
    Vec2 start = copy->world_position().xy();
    Vec2 end = card->world_position().xy();
    EXPECT_GT(platform::distance(start, end), 0.3f) << "it sets off from the thrower's place";
    EXPECT_EQ(shown(10), 1);

    engine.step(0.1);
    Node* count = room->Posleds[1]->child(RoomPlay::kPlaceCount);
    EXPECT_TRUE(count->active_in_hierarchy()) << "the opponent's cards are counted at its place";
    EXPECT_EQ(count->child(0)->text()->text, "5");
    ASSERT_TRUE(room->flights.latest());
    EXPECT_GT(platform::distance(room->flights.latest()->world_position().xy(), start), 0.05f) << "it moves";
    watch(10, 1.5);
    EXPECT_EQ(room->flights.copies(), 0u) << "it lands within a fraction of a second";
    // Landing removes the copy and lifts the veil from the laid card; one without the other would
    // leave none or two in view.
    EXPECT_FALSE(table::CardFlights::veiled(*laid(10)));

    // The once-a-second snapshot that repeats the table changes nothing.
    show(t);
    watch(10, 1.0);
}

TEST_F(ServedBout, NoCopySurvivesADiscardATakeOrTheEndOfAGame)
{
    // A card played and covered while both copies still fly, then the discard.
    core::Tables t = bout;
    t.carts_onStol = "10";
    serve({"KinulCarts:1:10:no"}, t);
    engine.step(0.02);
    // A covered card is named by its node name without the part from "(" on, followed by "!" and
    // the covering card's number, here 16. The notice just below uses the name with a "(Clone)"
    // ending.
    t.bito = room->CartsOnStol[0]->name().substr(0, room->CartsOnStol[0]->name().find('(')) + "!16";
    serve({"KinulCarts:1:16:" + room->CartsOnStol[0]->name() + "(Clone)"}, t);
    engine.step(0.02);
    // Only one step has passed since the second throw, so both copies are still in the air.
    EXPECT_EQ(room->flights.copies(), 2u);
    ASSERT_TRUE(laid(16));
    EXPECT_EQ(laid(16)->parent(), laid(10)) << "the covering card lies on the card it covers";
    watch(16, 1.0);
    t.carts_onStol = "";
    t.bito = "";
    serve({"CartsBito"}, t);
    // A single frame must clear the laid cards and any copies with them; the discard gives nothing
    // time to fade.
    engine.step(0.02);
    EXPECT_EQ(room->flights.copies(), 0u);
    EXPECT_EQ(shown(10) + shown(16), 0) << "nothing of the bout stays on the table";

    // A card in flight when the defender takes.
    t.carts_onStol = "11";
    serve({"KinulCarts:1:11:no"}, t);
    engine.step(0.02);
    ASSERT_EQ(room->flights.copies(), 1u);
    t.carts_onStol = "";
    // The table is empty in the same message that reports the take, so the copy loses the card it
    // was flying to and must go at once.
    serve({"SomeTakeCarts:0"}, t);
    engine.step(0.02);
    EXPECT_EQ(room->flights.copies(), 0u);
    EXPECT_EQ(shown(11), 0);

    // A card in flight when the game ends.
    t.carts_onStol = "12";
    serve({"KinulCarts:1:12:no"}, t);
    engine.step(0.02);
    ASSERT_EQ(room->flights.copies(), 1u);
    t.GameOver = true;
    t.Table_Win = {1};
    // No notice comes with the end of the game; the GameOver flag in the snapshot alone has to
    // stop the flight.
    serve({}, t);
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_EQ(room->flights.copies(), 0u) << "nothing flies under the results screen";
}

TEST_F(ServedBout, NoAttackGoesOntoAnEmptyHand)
{
    core::Tables t = bout;
    t.cheyxos = 0;
    t.Who_Deffense = 1;
    t.playerKarts[1] = " ";
    show(t);
    EXPECT_EQ(room->cartsOponents[1], 0) << "an empty hand holds no card";
    endpoints.at(0)->sent.clear();
    Node* card = RoomPlay::present_nodes(room->mineKoloda).front();
    room->InHand = card;
    room->OnStol_Bool = true;
    EXPECT_FALSE(room->SendKart(-1));
    EXPECT_TRUE(sent().empty());
}

// ---- At a glance: what the player reads lies under nothing else -----------------------------------

namespace {

struct Box {
    Vec2 lo, hi;
};

// The rectangle a node covers in the world, turned as it lies.
Box box_of(const Node& node)
{
    const Vec2 size = node.size(), pivot = node.pivot();
    const float x0 = -size.x * pivot.x, x1 = size.x * (1 - pivot.x);
    const float y0 = -size.y * pivot.y, y1 = size.y * (1 - pivot.y);
    Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (Vec2 corner : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}}) {
        Vec2 at = node.local_to_world(corner);
        box.lo = {std::min(box.lo.x, at.x), std::min(box.lo.y, at.y)};
        box.hi = {std::max(box.hi.x, at.x), std::max(box.hi.y, at.y)};
    }
    return box;
}

bool overlap(const Box& a, const Box& b)
{
    return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
}

class AtAGlance : public RoomScene {
protected:
    // A six-seat game with the local player's skill deck, `hand` in the hand, six cards on the
    // table and the stock with its trump, once the opening deal has come to its end.
    void six_seats(std::string hand)
    {
        session().anim = "pk";
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"a"},{"Name":"b"},{"Name":"c"},{"Name":"d"},{"Name":"e"}]})");
        core::Tables t = game(std::move(hand));
        t.MaxPlayersOnTable = t.PlayersNow = 6;
        t.playerKarts.resize(6, "30:31:32:33:34:35");
        t.bito_pl.resize(6, false);
        t.Can_Play = true;
        t.kozr = 8;
        show(t);
        for (int i = 0; i < 50 * 60 && room->razdacha; ++i)
            engine.step(0.02);
        t.carts_onStol = "24:25:26:27:28:29";
        show(t);
        engine.step(0.02);
    }

    Node& named(const char* name)
    {
        // Hidden panels too.
        Node* node = engine.find(name);
        if (!node)
            node = engine.find("ALL")->find_child(name);
        EXPECT_TRUE(node) << name;
        return *node;
    }

    // Everything an opponent's place shows: the place, its card count, its turn bar, its fan.
    std::vector<std::pair<std::string, Box>> places()
    {
        std::vector<std::pair<std::string, Box>> out;
        for (auto& place : room->Avatars) {
            if (!place || !place->active_self())
                continue;
            out.emplace_back(place->name(), box_of(*place));
            for (std::size_t child : {RoomPlay::kPlaceCount, RoomPlay::kPlaceTurnBar})
                out.emplace_back(place->name() + " child " + std::to_string(child), box_of(*place->child(child)));
            Node* fan = place->child(0);
            for (std::size_t i = 0; i < fan->child_count(); ++i)
                out.emplace_back(place->name() + " fan", box_of(*fan->child(i)));
        }
        return out;
    }

    std::vector<std::pair<std::string, Box>> table_cards()
    {
        std::vector<std::pair<std::string, Box>> out;
        for (Node* card : RoomPlay::present_nodes(room->CartsOnStol))
            out.emplace_back("table card " + card->name(), box_of(*card));
        return out;
    }

    void expect_clear(const Node& panel, const std::vector<std::pair<std::string, Box>>& others)
    {
        Box mine = box_of(panel);
        for (const auto& [name, box] : others)
            EXPECT_FALSE(overlap(mine, box)) << panel.name() << " lies over " << name;
    }
};

} // namespace

TEST_F(AtAGlance, TheHandStaysClearOfTheButtonsAndTheSigns)
{
    for (std::string hand : {"0:1:2:3:4:5", "0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22:23"}) {
        six_seats(hand);
        std::vector<std::pair<std::string, Box>> around;
        for (const char* name : {scenes::kTakeButton, scenes::kDoneButton, "SkillGive", "SkillTake",
                                 scenes::kSkillOpenButton, "MyAvatar", "TrumpSign", "Rybaxa"})
            around.emplace_back(name, box_of(named(name)));
        around.emplace_back("the trump", box_of(*room->KozurInGame1));
        EXPECT_TRUE(named("SkillGive").active_self() && named(scenes::kSkillOpenButton).active_self());
        auto cards = RoomPlay::present_nodes(room->mineKoloda);
        ASSERT_FALSE(cards.empty());
        // A picked-up card pushes its neighbours 100 of the hand's units aside.
        const Node& hand_node = named("OurKoloda");
        const float push = 100 * hand_node.scale().x * engine.find("Canvas")->scale().x;
        for (Node* card : cards) {
            Box box = box_of(*card);
            box.lo.x -= push;
            box.hi.x += push;
            for (const auto& [name, other] : around)
                EXPECT_FALSE(overlap(box, other)) << card->name() << " of " << cards.size() << " reaches " << name;
        }
    }
}

TEST_F(AtAGlance, TheSkillStripAndTheMoveLogLieOverNothingTheyShouldNot)
{
    six_seats("0:1:2:3:4:5");
    auto hand = [&] {
        std::vector<std::pair<std::string, Box>> out;
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            out.emplace_back("hand card " + card->name(), box_of(*card));
        return out;
    };
    auto named_boxes = [&](std::initializer_list<const char*> names) {
        std::vector<std::pair<std::string, Box>> out;
        for (const char* name : names)
            out.emplace_back(name, box_of(named(name)));
        return out;
    };
    ASSERT_EQ(std::count_if(room->Avatars.begin(), room->Avatars.end(), [](auto& p) { return p->active_self(); }), 5)
        << "the five places of a six-seat table show";

    Node& strip = named(scenes::kSkillPanel);
    strip.set_active(true);
    engine.step(0.02);
    for (const auto& others : {places(), table_cards(), hand(),
                               named_boxes({scenes::kTakeButton, scenes::kDoneButton, "SkillGive", "SkillTake",
                                            "BITOSTOL", "TrumpSign", "cheyxod", "timer"})})
        expect_clear(strip, others);
    EXPECT_FALSE(overlap(box_of(*strip.find_child("Title")), box_of(*strip.find_child("Close"))))
        << "the close button cuts the title";
    strip.set_active(false);

    tap(engine, named(scenes::kMoveLogOpenButton));
    Node& log = named(scenes::kMoveLogPanel);
    ASSERT_TRUE(log.active_self());
    std::vector<std::pair<std::string, Box>> markers;
    for (auto& marker : room->types)
        if (marker->active_self())
            markers.emplace_back(marker->name(), box_of(*marker));
    EXPECT_EQ(markers.size(), 3u);
    std::vector<std::pair<std::string, Box>> stock{{"the trump", box_of(*room->KozurInGame1)}};
    for (const auto& others : {places(), table_cards(), hand(), markers, stock,
                               named_boxes({"Rybaxa", "KolvoCart", "TrumpSign", scenes::kMoveLogOpenButton})})
        expect_clear(log, others);
    EXPECT_FALSE(overlap(box_of(*log.find_child("Title")), box_of(*log.find_child("Close"))));

    // The trump's sign lies clear of the stock and the trump card it tells about.
    for (const auto& others : {stock, named_boxes({"Rybaxa", "KolvoCart"})})
        expect_clear(named("TrumpSign"), others);
}

// ---- Watching ---------------------------------------------------------------------------------------
// The room scene while the client watches a table: it asks for the table by watching it, shows
// every seat at a place with its backs and count (seat 0 where the own avatar stands), nothing
// that acts, the turn by the name of whoever has it; "ВЫЙТИ" ends the watching; the results say
// who was left holding cards, without coins, and lead into the next game at the same table.

namespace {

constexpr const char* kPeople = R"({"ListOnStol":[{"Name":"anna"},{"Name":"boris"},{"Name":"Бот Миша"}]})";

// A running 3-seat game as nobody sees it: seat 1 attacks seat 2, every hand only placeholders.
core::Tables watched_game()
{
    core::Tables t = scenes_test::two_seat_game(core::hidden_hand_text(6), core::hidden_hand_text(4));
    t.MaxPlayersOnTable = 3;
    t.PlayersNow = 3;
    t.cheyxos = 1;
    t.Who_Deffense = 2;
    t.playerKarts.push_back(core::hidden_hand_text(5));
    t.bito_pl = {false, false, false};
    t.kolvoVKolode = 10;
    t.Can_Play = true;
    return t;
}

class WatchedTable : public RoomScene {
protected:
    void SetUp() override
    {
        // As the menu leaves it when the server answered "Watching:17"; a deck with skills, whose
        // buttons would show for a player.
        session().spectating = true;
        session().yourNumver = -1;
        RoomScene::SetUp();
        session().anim = "ay";
        endpoints.at(0)->sent.clear();
        engine.load_scene(2);  // a table scene that starts on a live connection
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
    }
    void show(core::Tables t)
    {
        snapshot = std::move(t);
        room->SynsStol(snapshot);
        // A table first seen in a game deals as it opens (the backs fly to every place).
        for (int i = 0; i < 10 || (room->razdacha && i < 1000); ++i)
            engine.step(0.02);
    }
    // The table as a spectator first sees it: the view, then the people at it.
    void open()
    {
        show(watched_game());
        room->SynsListPlayers(kPeople);
        show(watched_game());
    }
    static int backs(const Node& place)
    {
        const Node* fan = place.child(0);
        int count = 0;
        for (std::size_t i = 0; fan && i < fan->child_count(); ++i)
            count += fan->child(i)->destroy_requested() ? 0 : 1;
        return count;
    }
};

} // namespace

TEST_F(WatchedTable, TheTableIsAskedForByWatchingItNotAsASeat)
{
    EXPECT_EQ(sent(), (std::vector<std::string>{"WatchRoom:17:vasya"}));
}

TEST_F(WatchedTable, EverySeatShowsItsBacksAndCountAtAPlaceAndNothingThatActsShows)
{
    open();
    // Seat 0 where the own avatar would be; seats 1 and 2 round the table as seat 0 sees them.
    ASSERT_EQ(room->Posleds.size(), 3u);
    EXPECT_EQ(room->Posleds[0].get(), room->spectator_place.get());
    EXPECT_EQ(room->Posleds[0]->name(), scenes::kSpectatorPlace);
    const int cards[3] = {6, 4, 5};
    const char* names[3] = {"anna", "boris", "Бот Миша"};
    for (int seat = 0; seat < 3; ++seat) {
        Node* place = room->Posleds[static_cast<std::size_t>(seat)].get();
        ASSERT_TRUE(place) << seat;
        EXPECT_TRUE(place->active_in_hierarchy()) << seat;
        EXPECT_EQ(backs(*place), cards[seat]) << seat;
        Node* count = place->child(RoomPlay::kPlaceCount);
        EXPECT_TRUE(count->active_self()) << seat;
        EXPECT_EQ(count->child(0)->text()->text, std::to_string(cards[seat])) << seat;
        EXPECT_EQ(place->child(4)->text()->text, names[seat]) << seat;
    }
    EXPECT_NE(room->Posleds[1].get(), room->Posleds[2].get());

    // No hand of its own, and no control that would send a table command.
    for (const Node* acting : {room->MineStol.get(), room->MyAvatar.get(), room->ReadyBut.get(),
                               room->ButtonInvioteFriend.get(), room->take_button.get(), room->ButBit.get(),
                               room->SkillGive.get(), room->SkillTake.get()})
        EXPECT_FALSE(acting->active_in_hierarchy()) << acting->name();
    auto* chat = room->node().get_component<table::TableChat>();
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->opener->active_in_hierarchy()) << "a spectator says no phrase";
    EXPECT_TRUE(room->CloseRoom->active_in_hierarchy()) << "it may leave while the game runs";
    // The trump and the stock show as they do for the players.
    EXPECT_TRUE(room->rybaxa->active_self());
    EXPECT_EQ(room->KolvoCart->text()->text, "11");
}

TEST_F(WatchedTable, TheTurnMessageNamesWhoseMoveItIs)
{
    open();
    EXPECT_EQ(room->cheyxod->text()->text, "Ходит boris");
    core::Tables defending = watched_game();
    defending.carts_onStol = "3";  // boris laid a card: Бот Миша must beat it
    show(defending);
    EXPECT_EQ(room->cheyxod->text()->text, "Отбивается Бот Миша");
}

TEST_F(WatchedTable, LeavingEndsTheWatchingAndGoesToTheMenu)
{
    open();
    endpoints.at(0)->sent.clear();
    scenes_test::tap(engine, *room->CloseRoom);
    for (int i = 0; i < 200 && engine.scene_index() != 1; ++i)
        engine.step(0.05);
    EXPECT_EQ(sent(), (std::vector<std::string>{"StopWatching"}));
    EXPECT_EQ(engine.scene_index(), 1);
    EXPECT_FALSE(core::GameManager::of(engine).spectating);
}

TEST_F(WatchedTable, TheResultsSayWhoIsLeftHoldingCardsAndTheNextGameIsWatchedToo)
{
    const struct {
        std::vector<int> finishers;
        int who_win;
        const char* line;
        const char* places;
    } cases[] = {
        {{1, 2}, 1, "В дураках: anna", "1. boris\n2. Бот Миша\n3. anna"},
        {{0, 2}, 0, "В дураках: boris", "1. anna\n2. Бот Миша\n3. boris"},
        {{1, 0, 2}, -2, "Ничья: карт не осталось ни у кого", "1. boris\n2. anna\n3. Бот Миша"},
    };
    // Each case's "ДАЛЕЕ" leaves a fresh table scene for the next.
    for (const auto& c : cases) {
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
        open();
        core::Tables over = watched_game();
        over.GameOver = true;
        over.InfoAboutWinner = std::string(core::kGameOverText);
        over.Table_Win = c.finishers;
        over.Who_Win = c.who_win;
        show(over);
        auto* results = engine.find("GameOver")->get_component<table::Winer>();
        ASSERT_TRUE(results->panel->active_self()) << c.line;
        EXPECT_EQ(results->WhatWrong->text()->text, table::Winer::kWatchedTitle);
        EXPECT_EQ(results->WhatLose->text()->text, c.line);
        EXPECT_TRUE(results->watched_places->active_self());
        EXPECT_EQ(results->watched_places->text()->text, c.places);
        EXPECT_FALSE(results->InfoPanel->active_self()) << "no coins, no experience for a spectator";
        EXPECT_FALSE(results->OfferButton->active_self());

        // "ДАЛЕЕ": the table scene starts afresh and watches the table's next game.
        endpoints.at(0)->sent.clear();
        scenes_test::tap(engine, *results->ButtonStop);
        for (int i = 0; i < 200 && sent().empty(); ++i)
            engine.step(0.05);
        EXPECT_EQ(sent(), (std::vector<std::string>{"WatchRoom:17:vasya"})) << c.line;
        EXPECT_TRUE(core::GameManager::of(engine).spectating);
    }
}
