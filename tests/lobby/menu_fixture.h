// The main menu as the game builds it, for the lobby's tests: the scene builders load the menu as
// scene 1 (and the room as scene 2), and the tests find the controllers in what was built, so they
// drive the elements a player touches and cannot drift from the game. Around it: a game connection
// over a scripted endpoint that is online, headless game services, rewarded videos, latency probe
// and storage, all installed before the scene loads, as the program installs its own.

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/records.h"
#include "lobby/FriendsList.h"
#include "lobby/GoPlayRoom.h"
#include "lobby/Inventory.h"
#include "lobby/ListOfRooms.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby/Shop.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "platform/latency_probe.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "scenes/scenes.h"
#include "startup/Savee.h"
#include "support/scripted_endpoint.h"

namespace durak::lobby_test {

using platform::Node;

using test_support::command_text;

// The component of type T on the descendant of `root` with that name, shown or hidden (engine.find
// sees only what is shown); nullptr when either is missing.
template <typename T>
T* controller_in(const Node& root, std::string_view name)
{
    Node* node = root.find_descendant(name);
    return node ? node->get_component<T>() : nullptr;
}

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
            [this](platform::EndpointListener& listener) {
                auto endpoint = std::make_unique<test_support::ScriptedEndpoint>(listener, stops);
                endpoints.push_back(endpoint.get());
                return endpoint;
            }}));
        engine.set_service<platform::KeyValueStore>(store);
        engine.set_service<platform::LatencyProbe>(std::make_shared<platform::HeadlessLatencyProbe>());
        platform::install_game_services(engine, services);
        platform::install_rewarded_video(engine, video);
        // What the start-up scene leaves behind for the menu: the nickname and the storage "Save".
        session().Name = "vasya";
        engine.create_node("Save").add_component<startup::Savee>();

        scenes::register_scenes(engine);
        engine.load_scene(scenes::kMenuScene);
        engine.step(0.02);
        ASSERT_EQ(endpoints.size(), 1u) << "the menu opens one game connection";
        endpoint().connect_peer(7);
        engine.step(0.02);

        // The controllers, found by the names the game gives their objects.
        client = engine.find_component<core::ClientSript>("Client");
        menu = engine.find_component<lobby::MainScript>("Main Camera");
        ASSERT_NE(client, nullptr);
        ASSERT_NE(menu, nullptr);
        Node* canvas = engine.find("Canvas");
        ASSERT_NE(canvas, nullptr);
        strip = controller_in<lobby::ScrollMainMenu>(*canvas, "Content");
        rooms = controller_in<lobby::ListOfRooms>(*canvas, "SrollRooms");
        friends_list = controller_in<lobby::FriendsList>(*canvas, "Firiends");
        inventory = controller_in<lobby::Inventory>(*canvas, "Inventory");
        shop = controller_in<lobby::Shop>(*canvas, "Shop");
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(rooms, nullptr);
        ASSERT_NE(friends_list, nullptr);
        ASSERT_NE(inventory, nullptr);
        ASSERT_NE(shop, nullptr);
        main_page = {menu->Prof.get(), menu->Play.get(), menu->Creat.get(), menu->MainMenu.get(), menu->CloseBut.get()};
    }

    core::GameManager& session() { return core::GameManager::of(engine); }
    test_support::ScriptedEndpoint& endpoint() { return *endpoints.at(0); }
    std::vector<std::string> sent()
    {
        std::vector<std::string> texts;
        // The profile panel's request for the own figures goes out by itself once the profile has
        // come; tests/scenes/menu_leaders_test.cpp covers it, and it is left out here.
        for (auto& payload : endpoint().sent)
            if (std::string text = command_text(payload); !text.starts_with("PlayerStats:"))
                texts.push_back(std::move(text));
        return texts;
    }
    void sign_in()
    {
        services->initialise({});
        services->set_signed_in(true);
    }

    // The player's profile as the server would send it; the test changes what it needs.
    static core::Player profile()
    {
        core::Player p;
        p.Name = "Вася";
        p.Friends = ":anna:boris:";
        p.Monets = 123456;
        p.DonMonets = 7;
        p.Llv = 3;
        p.NowPoints = 30;
        p.To_Next_Llv = 100;
        p.Avatar = "5";
        p.Ramka = "2";
        p.Koloda = "pk";
        p.StolSprite = "4";
        p.Pobed = 12;
        return p;
    }

    int stops = 0;
    platform::Engine engine;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    std::shared_ptr<platform::MemoryKeyValueStore> store = std::make_shared<platform::MemoryKeyValueStore>();
    std::shared_ptr<platform::HeadlessGameServices> services = std::make_shared<platform::HeadlessGameServices>(engine);
    std::shared_ptr<platform::HeadlessRewardedVideo> video = std::make_shared<platform::HeadlessRewardedVideo>(engine);
    core::ClientSript* client = nullptr;
    lobby::MainScript* menu = nullptr;
    lobby::ScrollMainMenu* strip = nullptr;
    lobby::ListOfRooms* rooms = nullptr;
    lobby::FriendsList* friends_list = nullptr;
    lobby::Inventory* inventory = nullptr;
    lobby::Shop* shop = nullptr;
    // What the main page hides while a panel of page 1 is open.
    std::vector<Node*> main_page;
};

} // namespace durak::lobby_test
