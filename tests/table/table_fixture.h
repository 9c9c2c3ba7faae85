#pragma once
// A room for the table's tests: the game connection over a scripted endpoint, and the room scene
// as the game builds it. Snapshots are made in code; the commands the table sends are read back as
// text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/records.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/gestures.h"
#include "scenes/room_scene.h"
#include "startup/LoadingScreen.h"
#include "support/scripted_endpoint.h"
#include "table/AnimationScript.h"
#include "table/BitScript.h"
#include "table/CartScript.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/teststipt.h"

namespace durak::table::test {

using platform::Engine;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

using test_support::command_text;

// A snapshot of a running game at a full table of `seats`: the local seat attacks seat 1.
inline core::Tables running_table(int seats = 2)
{
    core::Tables t;
    t.max_in_koloda = "36";
    t.MaxPlayersOnTable = seats;
    t.PlayersNow = seats;
    t.Type = "0:0:0";
    t.Who_Deffense = 1;
    t.cheyxos = 0;
    t.playerKarts.assign(static_cast<std::size_t>(seats), "");
    t.bito_pl.assign(static_cast<std::size_t>(seats), false);
    t.kolvoVKolode = 10;
    t.timerXoda = 20;
    t.nachalo = true;
    return t;
}

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
            [this](platform::EndpointListener& listener) {
                auto endpoint = std::make_unique<test_support::ScriptedEndpoint>(listener, stops);
                endpoints.push_back(endpoint.get());
                return endpoint;
            }}));
        engine.register_scene(1, [](Engine& e) { e.create_node("menu"); });
        engine.register_scene(2, [](Engine& e) { e.create_node("room again"); });
        session().Name = "vasya";
        session().room = 17;
        session().yourNumver = 0;
        session().anim = "def";
        Node& client_node = engine.create_node("Client");
        client = &client_node.add_component<core::ClientSript>();
        engine.step(0.01);
        endpoints.at(0)->connect_peer(7);
        engine.step(0.01);
        engine.register_scene(kRoomScene, [this](Engine&) { build_room(); });
        fresh_room();
    }

    // The room scene loaded afresh (the connection survives, as it does between games).
    static constexpr int kRoomScene = 9;
    void fresh_room()
    {
        engine.load_scene(kRoomScene);
        engine.step(0.01);
        forget_sent();
    }

    core::GameManager& session() { return core::GameManager::of(engine); }

    std::vector<std::string> sent()
    {
        std::vector<std::string> texts;
        for (auto& payload : endpoints.at(0)->sent)
            texts.push_back(command_text(payload));
        return texts;
    }
    void forget_sent() { endpoints.at(0)->sent.clear(); }

    void sync(core::Tables t)
    {
        snapshot = std::move(t);
        room->SynsStol(snapshot);
    }

    // A game under way at `seats`, as the server opens it: the people ("p0", "p1", …), then the
    // running table with four cards in every hand.
    core::Tables start_game(int seats)
    {
        seat_players(seats);
        core::Tables t = running_table(seats);
        for (auto& hand : t.playerKarts)
            hand = "0:1:2:3";
        sync(t);
        return t;
    }

    // Players "p0", "p1", … in the table's seats, as the players' list names them.
    void seat_players(int seats)
    {
        std::string people = R"({"ListOnStol":[)";
        for (int s = 0; s < seats; ++s)
            people += std::string(s ? "," : "") + R"({"Name":"p)" + std::to_string(s) + R"("})";
        room->SynsListPlayers(people + "]}");
    }

    // The hand's card of that name; nullptr when the hand does not hold it.
    Node* hand_card(std::string_view name)
    {
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            if (card_name_of(card->name()) == name)
                return card;
        return nullptr;
    }

    // The names of a list of card objects, without their "(Clone)".
    static std::vector<std::string> names(const std::vector<platform::Ref<Node>>& cards)
    {
        std::vector<std::string> out;
        for (Node* card : RoomPlay::present_nodes(cards))
            out.emplace_back(card_name_of(card->name()));
        return out;
    }

    // The name of the 36-card deck's index, as the templates name it.
    static std::string name36(int index) { return card_template_name(deck_positions(36)[static_cast<std::size_t>(index)]); }
    static int index36(std::string_view name)
    {
        const auto& positions = deck_positions(36);
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (card_template_name(positions[i]) == name)
                return static_cast<int>(i);
        return -1;
    }

    // Where card `i` of a hand of `cards` lies in the scene's fan.
    float fan_x(int cards, std::size_t i) const
    {
        Fan fan = fan_layout(cards, room->hand_width, room->hand_card_width);
        return fan.start + fan.step * static_cast<float>(i);
    }

    // The room as the game builds it, and the objects the tests look at, found in it.
    void build_room()
    {
        scenes::build_room_scene(engine);
        room = engine.find_component<RoomPlay>("Main Camera Room");
        winer = engine.find_component<Winer>("GameOver");
        places.clear();
        for (const auto& place : room->Avatars)
            places.push_back(place.get());
    }

    Engine engine;
    int stops = 0;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    core::ClientSript* client = nullptr;
    RoomPlay* room = nullptr;
    Winer* winer = nullptr;
    std::vector<Node*> places;
    core::Tables snapshot;
};

} // namespace durak::table::test
