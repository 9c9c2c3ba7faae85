// A compact main menu built in code for the lobby's tests: the controllers with just the view
// elements they drive, a game connection over a scripted endpoint that is online, headless game
// services, rewarded videos and storage. The scene builder lays out far more; these tests look at
// the rules, the scenes' own tests at the layout.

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
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "startup/LoadingScreen.h"
#include "startup/Savee.h"
#include "support/scripted_endpoint.h"

namespace durak::lobby_test {

using platform::Node;

// The text of a command payload: one wire string.
inline std::string command_text(const std::vector<std::uint8_t>& payload)
{
    if (payload.size() < 4)
        return "<short>";
    std::uint32_t n = payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<std::uint32_t>(payload[3]) << 24;
    if (payload.size() != 4 + n)
        return "<not a command>";
    return std::string(payload.begin() + 4, payload.end());
}

inline Node& text_child(Node& parent, std::string_view name, std::string_view text = "")
{
    Node& node = parent.create_child(name);
    node.add_text().text.assign(text);
    return node;
}

inline Node& slider_node(Node& parent, std::string_view name, float min, float max, float value)
{
    Node& node = parent.create_child(name);
    auto& s = node.add_slider();
    s.min = min;
    s.max = max;
    s.whole_numbers = true;
    s.set_value_without_notify(value);
    return node;
}

// A header trio: the value text first, with an animator.
inline Node& trio(Node& parent, std::string_view name)
{
    Node& node = parent.create_child(name);
    node.add_component<platform::Animator>();
    text_child(node, "Value", "0");
    return node;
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
        platform::install_game_services(engine, services);
        platform::install_rewarded_video(engine, video);
        engine.register_scene(2, [](platform::Engine& e) { e.create_node("Main Camera Room"); });
        session().Name = "vasya";

        engine.create_node("Save").add_component<startup::Savee>();
        client = &engine.create_node("Client").add_component<core::ClientSript>();
        // As a scene, so that the components wake once everything they point at exists.
        engine.register_scene(1, [this](platform::Engine&) { build_menu(); });
        engine.load_scene(1);
        engine.step(0.02);
        endpoint().connect_peer(7);
        engine.step(0.02);
    }

    core::GameManager& session() { return core::GameManager::of(engine); }
    test_support::ScriptedEndpoint& endpoint() { return *endpoints.at(0); }
    std::vector<std::string> sent()
    {
        std::vector<std::string> texts;
        for (auto& payload : endpoint().sent)
            texts.push_back(command_text(payload));
        return texts;
    }
    void sign_in()
    {
        services->initialise({});
        services->set_signed_in(true);
    }

    void build_menu()
    {
        Node& camera = engine.create_node("Main Camera");
        menu = &camera.add_component<lobby::MainScript>();
        menu->gameId = "ads-id";

        Node& canvas = engine.create_node("Canvas");
        Node& strip_node = canvas.create_child("Content");
        strip = &strip_node.add_component<lobby::ScrollMainMenu>();
        strip->ContebtRect = &strip_node;
        strip->speed = 0.5f;
        for (int i = 0; i < 3; ++i) {
            Node& page = strip_node.create_child("Page" + std::to_string(i));
            page.set_local_position({1920.0f * static_cast<float>(i), 0, 0});
            pages.push_back(&page);
            strip->MainMenuKom.emplace_back(&page);
        }
        Node& hint = pages[2]->create_child("InfoPanel");
        hint.set_active(false);
        strip->InfoPanel = &hint;
        for (std::size_t k = 0; k < 3; ++k) {
            strip->types[k] = &slider_node(*pages[2], std::to_string(k + 1) + "TYPESlid", 0, 1, 0);
            strip->Buttypes[2 * k] = &pages[2]->create_child("On");
            strip->Buttypes[2 * k]->add_button();
            strip->Buttypes[2 * k + 1] = &pages[2]->create_child("Off");
            strip->Buttypes[2 * k + 1]->add_button();
        }
        strip->CostPlayers = {&slider_node(*pages[2], "SliderCost", 0, 13, 0),
                              &slider_node(*pages[2], "SliderPlayers", 2, 6, 2)};
        strip->InfoAbt = {&text_child(*pages[2], "InfoAbtCost", "Ставка - 0"),
                          &text_child(*pages[2], "InfoAbtPlayers", "Игроков - 2")};
        menu->Content = &strip_node;
        menu->ScrollMenuScript = strip;

        for (const char* name : {"Prof", "Play", "Creat", "MainMenu", "CloseBut"})
            main_page.push_back(&pages[0]->create_child(name));
        menu->Prof = main_page[0];
        menu->Play = main_page[1];
        menu->Creat = main_page[2];
        menu->MainMenu = main_page[3];
        menu->CloseBut = main_page[4];

        Node& inventory = pages[1]->create_child("Inventory");
        auto& catalogue = inventory.add_component<lobby::Inventory>();
        for (int i = 1; i <= 12; ++i) {
            Node& entry = inventory.create_child(std::to_string(i) + "avatarka");
            entry.add_image().sprite = std::to_string(i) + "avatarka";
            catalogue.Avatars.emplace_back(&entry);
        }
        for (int i = 1; i <= 3; ++i) {
            Node& entry = inventory.create_child(std::to_string(i) + "ramka");
            entry.add_image().sprite = std::to_string(i) + "ramka";
            catalogue.Ramki.emplace_back(&entry);
        }
        inventory.set_active(false);
        menu->Inventory = &inventory;
        Node& shop = pages[1]->create_child("Shop");
        shop.add_component<lobby::Shop>();
        shop.set_active(false);
        menu->Shop = &shop;
        Node& friends = pages[1]->create_child("Firiends");
        friends_list = &friends.add_component<lobby::FriendsList>();
        friends.set_active(false);
        menu->Friend_Panel = &friends;
        for (NodeRefSlot slot : {NodeRefSlot{&menu->back, "back"}, NodeRefSlot{&menu->back2, "back2"},
                                 NodeRefSlot{&menu->Settings, "Settings"}}) {
            Node& n = pages[1]->create_child(slot.name);
            n.set_active(false);
            *slot.ref = &n;
        }

        menu->DonVal = &trio(canvas, "DonVal");
        menu->Val = &trio(canvas, "Val");
        menu->Lvl = &trio(canvas, "Lvl");
        menu->DonVal2 = &trio(canvas, "DonVal2");
        menu->Val2 = &trio(canvas, "Val2");
        Node& level = canvas.create_child("Lvl2");
        level.add_component<platform::Animator>();
        Node& bar = level.create_child("Progress");
        bar.add_slider();
        for (const char* part : {"Background", "Fill", "Handle"})
            bar.create_child(part);
        text_child(bar, "Points", "0/0");
        text_child(level, "Level", "0");
        menu->Lvl2 = &level;
        menu->NameText = &text_child(canvas, "NameText");
        menu->Avatar = &canvas.create_child("Avatar");
        menu->Avatar->add_image().sprite = "1avatarka";
        menu->Ranka = &canvas.create_child("Ranka");
        menu->Ranka->add_image().sprite = "1ramka";
        menu->Ranka->set_active(false);

        Node& alert = canvas.create_child("ALERT_PANEL");
        text_child(alert, "Title");
        text_child(alert, "InviteText");
        alert.create_child("Accept");
        text_child(alert, "NoticeText");
        alert.set_active(false);
        menu->ALERT_PANEL = &alert;

        menu->REKLAMA = &canvas.create_child("REKLAMA");
        menu->REKLAMA->set_active(false);
        menu->REKLAMAmon = &canvas.create_child("REKLAMAmon");
        menu->REKLAMAmon->set_active(false);
        menu->YskorIm = &canvas.create_child("YskorIm");
        menu->tratata = &canvas.create_child("tratata");
        menu->tratata->add_button();

        Node& decks = canvas.create_child("ChoseKolods");
        for (std::size_t i = 0; i < 3; ++i) {
            Node& deck = decks.create_child(std::array{"52", "36", "24"}[i]);
            deck.add_button();
            menu->ButtonsKoloda[i] = &deck;
        }
        decks.set_active(false);
        menu->ChoseKolods = &decks;

        Node& loading = canvas.create_child("sl");
        auto& loader = loading.add_component<startup::LoadingScreen>();
        loader.slider = &slider_node(loading, "Slider", 0, 1, 0);
        loader.textLoad = &text_child(loading, "Percent");
        loading.set_active(false);
        menu->sl = &loading;

        build_room_browser(*pages[2]);
    }

    void build_room_browser(Node& page)
    {
        Node& list = page.create_child("SrollRooms");
        rooms = &list.add_component<lobby::ListOfRooms>();
        rooms->Content = &list;
        rooms->space = 20;
        rooms->speed = 0.5f;
        Node& item = engine.create_prefab("RoomItem");
        item.set_size({1000, 130});
        Node& body = item.create_child("Body");
        body.set_size({1000, 130});
        body.add_button();
        body.add_component<lobby::GoPlayRoom>();
        for (const char* child : {"Stake", "Players", "Creator"})
            text_child(body, child);
        for (const char* marker : {"OffA", "OffB", "OffC", "OnA", "OnB", "OnC"})
            body.create_child(marker);
        text_child(body, "Deck");
        item.create_child("Code");
        rooms->item_template = &item;

        rooms->CostSl = &slider_node(page, "CostSl", 0, 13, 0);
        rooms->CostTExt = &text_child(page, "CostTExt", "Ставка >= 0");
        rooms->PlarSL = &slider_node(page, "PlarSL", 2, 6, 2);
        rooms->PlarText = &text_child(page, "PlarText", "Игроков - 2");
        for (std::size_t k = 0; k < 6; ++k) {
            Node& rule = page.create_child("Rejim" + std::to_string(k));
            rule.add_button();
            rule.create_child("Marker");
            rooms->RejimiTog[k] = &rule;
            rooms->RejimiTogGam[k] = &rule;
        }
        Node& filters = page.create_child("PanelWithRejims");
        filters.set_active(false);
        rooms->PanelWithRejims = &filters;
        Node& sorting = page.create_child("OFON");
        sorting.add_button().interactable = false;
        rooms->OFON = &sorting;
        rooms->FUCKOFF = &text_child(sorting, "FUCKOFF", "ВКЛЮЧИТЬ");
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

    struct NodeRefSlot {
        platform::Ref<Node>* ref;
        const char* name;
    };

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
    std::vector<Node*> pages;
    std::vector<Node*> main_page;
};

} // namespace durak::lobby_test
