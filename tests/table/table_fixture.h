#pragma once
// A small room for the table's tests: the game connection over a scripted endpoint, and the scene
// objects the table controller drives, laid out as the room scene lays them out (a canvas of
// 300 units per world unit, the table "STOL" pivoted at its top, the hand 350 below "OurKoloda").
// Snapshots are made in code; the commands the table sends are read back as text.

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

inline constexpr float kUnitsPerWorld = 300;

// The text of a command payload: one wire string.
inline std::string command_text(const std::vector<std::uint8_t>& payload)
{
    if (payload.size() < 4)
        return "<short>";
    std::uint32_t n = payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<std::uint32_t>(payload[3]) << 24;
    if (payload.size() != 4 + n)
        return "<bad length>";
    return std::string(payload.begin() + 4, payload.end());
}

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

    // The names of a list of card objects, without their "(Clone)".
    static std::vector<std::string> names(const std::vector<platform::Ref<Node>>& cards)
    {
        std::vector<std::string> out;
        for (Node* card : RoomPlay::live(cards))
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

    Node& text_node(Node& parent, const char* name)
    {
        Node& n = parent.create_child(name);
        n.add_text();
        return n;
    }

    void build_room()
    {
        places.clear();
        Node& canvas = engine.create_node("Canvas");
        canvas.set_size({5334, 3000});
        canvas.set_scale({1 / kUnitsPerWorld, 1 / kUnitsPerWorld});
        Node& all = canvas.create_child("ALL");
        all.set_size({5334, 3000});
        all.add_component<platform::Animator>();

        Node& stol = all.create_child("STOL");
        stol.set_pivot({0.5f, 1});
        stol.set_size({1600, 1300});
        stol.set_local_position({-200, 800, 0});
        auto& stol_area = stol.add_trigger();
        stol_area.offset = {80, -645};
        stol_area.size = {1360, 1290};
        stol.add_component<BitScript>();
        Node& stol_mark = stol.create_child("Stol");
        stol_mark.set_local_position({150, -323, 0});
        Node& perevod = stol.create_child("Perevod");
        perevod.add_image();
        perevod.set_size({326, 431.7f});
        perevod.add_trigger().size = {326, 431.7f};
        perevod.add_component<BitScript>();
        perevod.set_active(false);

        for (int p = 0; p < kPlaces; ++p) {
            Node& place = all.create_child("Place" + std::to_string(p));
            place.add_image();
            place.set_local_position({-2000.0f + 1000.0f * static_cast<float>(p), 1100, 0});
            place.create_child("Fan");
            place.create_child("Avatar").add_image();
            Node& label = text_node(place, "Status");
            label.set_active(false);
            place.create_child("Frame").add_image();
            text_node(place, "Name");
            place.create_child("Left").set_active(false);
            Node& count = place.create_child("Count");
            text_node(count, "Text");
            count.set_active(false);
            Node& bar = place.create_child("TurnBar");
            bar.add_image();
            bar.set_active(false);
            place.set_active(false);
            places.push_back(&place);
        }

        Node& stock = all.create_child("Rybaxa");
        stock.add_image().sprite = "back";
        stock.set_size({440.8f, 617.3f});
        stock.set_local_position({-2200, -600, 0});
        Node& trump = all.create_child("Kozur");
        trump.add_image();
        trump.set_local_position({-2000, -650, 0});
        trump.set_active(false);
        Node& suit = all.create_child("GameMast");
        suit.add_image();
        suit.set_active(false);
        Node& discard = all.create_child("BITOSTOL");
        discard.set_local_position({2200, -600, 0});
        all.create_child("Oponent").set_local_position({0, 1200, 0});

        Node& hand_area = all.create_child("MineStol");
        hand_area.set_size({5334, 3000});
        Node& hand = hand_area.create_child("OurKoloda");
        hand.set_local_position({0, -1100, 0});
        hand.create_child("TookMe");

        Node& ready = all.create_child("ReadyBut");
        ready.add_button();
        ready.set_active(false);
        Node& done = all.create_child("ButBit");
        done.add_button();
        text_node(done, "Text");
        Node& info = text_node(all, "InFoText");
        info.set_active(false);
        Node& loading = canvas.create_child("LoadScreen");
        loading.add_component<startup::LoadingScreen>();
        loading.set_active(false);

        Node& results = canvas.create_child("GameOver");
        winer = &results.add_component<Winer>();
        winer->sl = &loading;
        Node& results_panel = results.create_child("Panel");
        results_panel.set_active(false);
        winer->panel = &results_panel;
        winer->WhatWrong = &text_node(results_panel, "WhatWrong");
        winer->WhatLose = &text_node(results_panel, "WhatLose");
        winer->ButText = &text_node(results_panel, "ButText");
        winer->Monets = &text_node(results_panel, "Monets");
        winer->Oput = &text_node(results_panel, "Oput");
        for (std::size_t i = 0; i < 3; ++i) {
            winer->Stars[i] = &results_panel.create_child("Star" + std::to_string(i));
            winer->Stars[i]->set_active(false);
        }
        Node& badge = results_panel.create_child("LVL");
        badge.create_child("Burst").set_active(false);
        text_node(badge, "Level").add_component<platform::Animator>();
        badge.set_active(false);
        winer->LVL = &badge;
        winer->InfoPanel = &results_panel.create_child("InfoPanel");
        winer->InfoPanel->set_active(false);
        winer->ButtonStop = &results_panel.create_child("ButtonStop");
        winer->Audio = &results.add_component<platform::AudioSource>();
        winer->AudioMus = &results.add_component<platform::AudioSource>();
        Node& coin = engine.create_prefab("Coin");
        coin.add_image();
        coin.set_scale({100, 100});
        winer->coin = &coin;
        winer->avatar = &all.create_child("MyAvatar");
        winer->avatar->add_image();
        winer->avatar->create_child("Frame").add_image();

        // Awake comes when the controller is switched on, with its templates in place, as after a
        // scene load.
        Node& controller = engine.create_node("Main Camera Room");
        controller.set_active(false);
        room = &controller.add_component<RoomPlay>();
        controller.add_component<AnimationScript>();
        room->Mus = &controller.add_component<platform::AudioSource>();
        room->Timer = "Timer";
        for (int position = 0; position < kFullDeck; ++position) {
            std::string name = card_template_name(position);
            Node& card = engine.create_prefab(name);
            card.set_size({364.9319f, 481.3983f});
            card.set_pivot({0.5f, 0});
            card.add_image().sprite = name;
            card.add_trigger() = {{0, 240}, {364, 480}, true};
            card.add_component<teststipt>();
            card.add_component<CartScript>().set_enabled(false);
            card.add_component<platform::Selectable>();
            card.add_component<platform::DragTranslate>();
            room->Koloda52[static_cast<std::size_t>(position)] = &card;
        }
        for (int p = 0; p < kPlaces; ++p)
            room->Avatars[static_cast<std::size_t>(p)] = places[static_cast<std::size_t>(p)];
        for (std::size_t i = 0; i < room->types.size(); ++i) {
            room->types[i] = &all.create_child("Type" + std::to_string(i));
            room->types[i]->set_active(false);
        }
        for (std::size_t i = 0; i < room->butText.size(); ++i)
            room->butText[i] = &text_node(all, "ButText");
        room->KolvoCart = &text_node(all, "KolvoCart");
        room->timer = &text_node(all, "timer");
        room->cheyxod = &text_node(all, "cheyxod");
        room->SomeWrongText = &text_node(all, "SomeWrongText");
        room->KolvoPlayersText = &text_node(all, "KolvoPlayersText");
        room->CloseRoom = &all.create_child("CloseRoom");
        room->SomeWrongPanel = &all.create_child("SomeWrongPanel");
        room->SomeWrongPanel->set_active(false);
        room->ButtonInvioteFriend = &all.create_child("ButtonInvioteFriend");
        room->ReadyBut = &ready;
        room->ButBit = &done;
        Node& take = all.create_child("TakeBut");
        take.add_button();
        room->take_button = &take;
        room->own_turn_bar = &all.create_child("OwnTurnBar");
        room->own_turn_bar->add_image();
        room->own_turn_bar->set_active(false);
        room->InFoText = &info;
        Node& refusal = all.create_child("Refusal");
        text_node(refusal, "Text");
        refusal.set_active(false);
        room->refusal_text = &refusal;
        room->LoadScreen = &loading;
        room->MineStol = &hand_area;
        room->Stol = &stol_mark;
        room->rybaxa = &stock;
        room->Rybashxa = &stock;
        room->Kozur = &trump;
        room->GameMast = &suit;
        room->PerevodCart = &perevod;
        room->BITOSTOL = &discard;
        room->ALL = &all;
        room->MyAvatar = winer->avatar;
        room->ParticleMonets = &all.create_child("ParticleMonets");
        room->ParticleMonets->set_active(false);
        room->Tolkach = &all.create_child("Tolkach");
        room->Tolkach->set_active(false);
        Node& panel = all.create_child("PanelAbout");
        Node& picture = panel.create_child("Avatar");
        picture.add_image();
        picture.create_child("Frame").add_image();
        picture.child(0)->set_active(false);
        text_node(panel.create_child("Level"), "Text");
        Node& add = panel.create_child("AddFriend");
        add.add_button();
        text_node(add, "Text").add_text().text = "Добавить в друзья";
        text_node(panel, "Name");
        panel.set_active(false);
        room->PanelAbout = &panel;
        for (const char* button : {"SkillGive", "SkillTake"}) {
            Node& b = all.create_child(button);
            b.add_button();
            text_node(b, "Text");
            (std::string(button) == "SkillGive" ? room->SkillGive : room->SkillTake) = &b;
        }
        room->Rybashki = {"back", "redback"};
        room->Avatarki = {"0avatarka", "3avatarka"};
        room->Ramki = {"1ramka"};
        room->Rybashka = "taken";
        room->Masti = {"suit_p", "suit_h", "suit_b", "suit_k"};
        controller.set_active(true);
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
