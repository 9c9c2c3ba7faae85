// The main-menu scene: it builds with the controllers wired to their elements, the room item
// template holds the twelve children the browser fills, the game connection and its monitor are made
// once, the header shows one trio a page, and a finger on the real layout reaches the pages, the
// create-room panel, the deck choice, the panels, a listed room, a running room to watch and a
// friend's running table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/message_reader.h"
#include "core/records.h"
#include "lobby/GoPlayRoom.h"
#include "lobby/ListOfRooms.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby_taps.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/view.h"
#include "platform/widgets.h"
#include "platform/key_value_store.h"
#include "platform/latency_probe.h"
#include "scenes/menu_panels.h"
#include "scenes/menu_scene.h"
#include "startup/LoadingScreen.h"
#include "startup/PingText.h"
#include "support/scripted_endpoint.h"

using namespace durak;
using platform::Engine;
using platform::Node;
using scenes_test::reachable;
using scenes_test::tap;

using test_support::command_text;

namespace {

// Runs the real menu scene on an engine without a screen or a network. SetUp loads the scene,
// connects peer 7 and caches the three controllers; a test then feeds server records in through
// receive() or profile(), acts by tapping nodes, and reads what the client sent back through
// sent(). The cached controllers belong to the menu that SetUp loaded, so a test that loads the
// scene again has to look them up afresh before using them.
class MenuScene : public ::testing::Test {
protected:
    // The services and the player's name go in before load_scene, because by the end of its first
    // step the menu has already asked the factory for its endpoint, and once connected it sends
    // that name to the server.
    void SetUp() override
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
            platform::EndpointFactory{[this](platform::EndpointListener& listener) {
                // The caller gets ownership of the endpoint and the fixture keeps a plain pointer
                // for scripting it. The pointer is good only as long as the game connection holds
                // its endpoint.
                auto endpoint = std::make_unique<test_support::ScriptedEndpoint>(listener, stops);
                endpoints.push_back(endpoint.get());
                return endpoint;
            }}));
        engine.set_service<platform::KeyValueStore>(std::make_shared<platform::MemoryKeyValueStore>());
        engine.set_service<platform::LatencyProbe>(std::make_shared<platform::HeadlessLatencyProbe>());
        core::GameManager::of(engine).Name = "vasya";
        core::GameManager::of(engine).InfoPanelRead = 1;
        engine.register_scene(1, scenes::build_menu_scene);
        // Scene 2 is a single node here: the tests that leave the menu check only that the engine
        // moved on to this index, or need somewhere to be while the menu is unloaded.
        engine.register_scene(2, [](Engine& e) { e.create_node("Main Camera Room"); });
        engine.load_scene(1);
        engine.step(0.02);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to index
        // an empty vector.
        ASSERT_EQ(endpoints.size(), 1u);
        endpoints[0]->connect_peer(7);
        engine.step(0.02);
        menu = engine.find("Main Camera")->get_component<lobby::MainScript>();
        strip = engine.find("Content")->get_component<lobby::ScrollMainMenu>();
        rooms = engine.find("SrollRooms")->get_component<lobby::ListOfRooms>();
    }

    // Decodes everything sent since the connection was made, in sending order. The list is never
    // cleared, so back() is the latest command and a count covers the whole run.
    std::vector<std::string> sent()
    {
        std::vector<std::string> texts;
        for (auto& payload : endpoints[0]->sent)
            texts.push_back(command_text(payload));
        return texts;
    }
    // Delivers a record as the bytes the server would send, then runs two frames so that the
    // handling and what it leaves for the next frame are done before a test looks. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    template <class Record>
    void receive(const Record& record)
    {
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(core::append_record(payload, record).ok());
        endpoints[0]->deliver(payload);
        engine.step(0.02);
        engine.step(0.02);
    }
    // Calls the menu's own handler instead of delivering bytes, and runs no frame. Fields other
    // than the name and the coins keep the record's defaults.
    void profile(int coins)
    {
        core::Player p;
        p.Name = "vasya";
        p.Monets = coins;
        menu->ApllyOtvet(p);
    }

    // Members are destroyed from the bottom up, so this counter, which each endpoint is given,
    // outlives the engine and whatever the engine owns.
    int stops = 0;
    Engine engine;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    lobby::MainScript* menu = nullptr;
    lobby::ScrollMainMenu* strip = nullptr;
    lobby::ListOfRooms* rooms = nullptr;
};

} // namespace

TEST_F(MenuScene, TheControllersAreWiredToTheirElements)
{
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(rooms, nullptr);
    // Pairs each node name with the controller field that must point at it. The names are compared
    // letter for letter, odd spellings included, so renaming a node in the scene means changing it
    // here too.
    const struct {
        const char* name;
        platform::Ref<Node> wired;
    } elements[] = {
        {"Content", menu->Content},   {"MainMenu", menu->MainMenu}, {"Prof", menu->Prof},
        {"Play", menu->Play},         {"Creat", menu->Creat},       {"CloseBut", menu->CloseBut},
        {"Inventory", menu->Inventory}, {"back", menu->back},       {"Shop", menu->Shop},
        {"back2", menu->back2},       {"Firiends", menu->Friend_Panel}, {"Settings", menu->Settings},
        {"DonVal", menu->DonVal},     {"Val", menu->Val},           {"Lvl", menu->Lvl},
        {"DonVal2", menu->DonVal2},   {"Val2", menu->Val2},         {"Lvl2", menu->Lvl2},
        {"NameText", menu->NameText}, {"Avatar", menu->Avatar},     {"Ranka", menu->Ranka},
        {"ALERT_PANEL", menu->ALERT_PANEL}, {"REKLAMA", menu->REKLAMA}, {"REKLAMAmon", menu->REKLAMAmon},
        {"YskorIm", menu->YskorIm},   {"tratata", menu->tratata},   {"sl", menu->sl},
        {"ChoseKolods", menu->ChoseKolods}, {"ImageBGBG", menu->BgImage},
        {"SrollRooms", rooms->Content}, {"CostSl", rooms->CostSl}, {"PlarSL", rooms->PlarSL},
        {"CostTExt", rooms->CostTExt}, {"PlarText", rooms->PlarText}, {"PanelWithRejims", rooms->PanelWithRejims},
        {"OFON", rooms->OFON},        {"FUCKOFF", rooms->FUCKOFF},  {"InfoPanel", strip->InfoPanel},
        {"SliderCost", strip->CostPlayers[0]}, {"SliderPlayers", strip->CostPlayers[1]},
        {"1TYPESlid", strip->types[0]}, {"2TYPESlid", strip->types[1]}, {"3TYPESlid", strip->types[2]},
    };
    Node& canvas = *engine.find("Canvas");
    // The name check catches two fields wired the wrong way round; the descent check catches a
    // node of the right name that hangs outside the canvas. The assertion before them stops at an
    // empty reference, which the later lines would dereference.
    for (const auto& e : elements) {
        ASSERT_TRUE(e.wired) << e.name;
        EXPECT_EQ(e.wired->name(), e.name);
        EXPECT_TRUE(e.wired->is_descendant_of(canvas)) << e.name;
    }
    // Index i has to mean the same deck in both places: ButtonsKoloda and the first three children
    // of ChoseKolods run 52, 36, 24. Reordering one without the other breaks the match.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(menu->anims[i]) << i;
        EXPECT_TRUE(menu->anims2[i]) << i;
        EXPECT_EQ(menu->ButtonsKoloda[i]->name(), (std::array{"52", "36", "24"}[i]));
        EXPECT_EQ(menu->ChoseKolods->child(i), menu->ButtonsKoloda[i].get());
    }
    EXPECT_EQ(menu->Images.size(), 20u) << "the avatars of the inventory's catalogue";
    EXPECT_EQ(menu->Ranaki.size(), 8u);
    // Pages lie 1920 units apart to the left, so page 2 sits at 2 * -1920 = -3840.
    EXPECT_EQ(strip->MenuPos[2].x, -3840);
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(rooms->RejimiTogGam[k]->child(0)->name(), "Marker");
    // These children are looked up by position, so one inserted before them shifts what the
    // positions mean. The header's "10/250" text, for example, is read in a later test as child 3
    // of child 0 of Lvl2.
    EXPECT_EQ(menu->Lvl2->child(0)->child(3)->name(), "Points");
    EXPECT_EQ(menu->ALERT_PANEL->child(1)->name(), "InviteText");
    EXPECT_EQ(menu->ALERT_PANEL->child(3)->name(), "NoticeText");
    EXPECT_NE(menu->sl->get_component<startup::LoadingScreen>(), nullptr);
    // Comparing the whole list proves that asking for the profile is the only thing the menu sends
    // by itself, and that it asks once.
    EXPECT_EQ(sent(), (std::vector<std::string>{"MyNameInfo:vasya"}));
}

TEST_F(MenuScene, TheRoomItemTemplateHoldsWhatTheBrowserFills)
{
    const Node* item = rooms->item_template.get();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->is_prefab());
    ASSERT_EQ(item->child_count(), 2u);
    // The room_item constants are plain child indexes, so the count and order of the body's
    // children are a contract between the template and the code that fills it. A child added in
    // the middle would put texts into the wrong slots.
    const Node& body = *item->child(lobby::room_item::kBody);
    EXPECT_EQ(body.child_count(), lobby::room_item::kBodyChildren);
    EXPECT_NE(body.get_component<lobby::GoPlayRoom>(), nullptr);
    EXPECT_TRUE(body.button());
    for (std::size_t text : {lobby::room_item::kStake, lobby::room_item::kPlayers, lobby::room_item::kCreator,
                             lobby::room_item::kDeck})
        EXPECT_TRUE(body.child(text)->text()) << text;
    // Six consecutive children, 3 to 8, have to carry an image; the texts are reached through the
    // named constants above.
    for (std::size_t marker = 3; marker <= 8; ++marker)
        EXPECT_TRUE(body.child(marker)->image()) << marker;
}

TEST_F(MenuScene, TheConnectionAndItsMonitorAreMadeOnce)
{
    Node* client = engine.find("Client");
    Node* monitor = engine.find("PingMonitor");
    ASSERT_NE(client, nullptr);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(core::GameManager::of(engine).Client.get(), client);
    EXPECT_NE(monitor->find_child("Ping"), nullptr);
    EXPECT_TRUE(engine.is_persistent(*monitor));

    // Loading the menu again runs its builder a second time. Equal pointers afterwards show that
    // the first client and monitor survived the change of scene and that the builder did not
    // replace them.
    engine.load_scene(1);
    engine.advance(2.0, 0.02);
    EXPECT_EQ(engine.find("Client"), client);
    EXPECT_EQ(engine.find("PingMonitor"), monitor);
    EXPECT_EQ(endpoints.size(), 1u) << "one game connection per run";
    EXPECT_FALSE(engine.quit_requested()) << "the monitor sees the connection";
    // A lookup by name returns one node and would not reveal a duplicate, so the roots carrying
    // the monitor's component are counted instead.
    int monitors = 0;
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        monitors += engine.root(i)->get_component<startup::PingText>() != nullptr;
    EXPECT_EQ(monitors, 1);
}

TEST_F(MenuScene, TheHeaderShowsOneTrioAPageAndTheLevelsProgress)
{
    core::Player p;
    p.Name = "vasya";
    p.Llv = 7;
    p.NowPoints = 30;
    p.To_Next_Llv = 100;
    menu->ApllyOtvet(p);
    engine.step(0.02);
    // Asks for active_in_hierarchy, not active_self, so a trio also counts as hidden when only its
    // parent is switched off.
    auto shown = [](const platform::Ref<Node>& trio) { return trio->active_in_hierarchy(); };
    for (const auto* trio : {&menu->DonVal2, &menu->Val2, &menu->Lvl2})
        EXPECT_TRUE(shown(*trio)) << (*trio)->name() << " on the main page";
    for (const auto* trio : {&menu->DonVal, &menu->Val, &menu->Lvl})
        EXPECT_FALSE(shown(*trio)) << (*trio)->name() << " on the main page";
    // In Lvl2 child 0 is the progress bar and child 1 the level number. The fill is NowPoints /
    // To_Next_Llv, here 30 / 100.
    Node* bar = menu->Lvl2->child(0);
    EXPECT_FLOAT_EQ(bar->find_child("Fill")->image()->fill_amount, 0.3f) << "30 of 100 points";
    EXPECT_EQ(menu->Lvl2->child(1)->text()->text, "7");

    tap(engine, *menu->Play);
    // One second, fifty frames, lets the strip finish its move to the rooms page before the trios
    // are compared.
    engine.advance(1.0, 0.02);
    for (const auto* trio : {&menu->DonVal, &menu->Val, &menu->Lvl})
        EXPECT_TRUE(shown(*trio)) << (*trio)->name() << " on the rooms page";
    for (const auto* trio : {&menu->DonVal2, &menu->Val2, &menu->Lvl2})
        EXPECT_FALSE(shown(*trio)) << (*trio)->name() << " on the rooms page";
    EXPECT_FLOAT_EQ(menu->Val->local_position().y, menu->Val2->local_position().y) << "in the same row";
}

TEST_F(MenuScene, AFingerCreatesARoomThroughThePanelAndTheDeckChoice)
{
    profile(5000);
    tap(engine, *menu->Creat);
    EXPECT_FLOAT_EQ(menu->Content->local_position().x, -3840);

    Node& panel = *engine.find("CreatePanel");
    // Index 1 is the second of three rules. The same index picks its switch, its slider in
    // strip->types and the middle digit of the room's Type, which is why "0:1:0" is expected at
    // the end.
    Node& rule = *panel.find_child(scenes::kRuleToggle[1]);
    ASSERT_TRUE(reachable(engine, rule));
    tap(engine, rule);
    EXPECT_FLOAT_EQ(strip->types[1]->slider()->value(), 1);
    EXPECT_TRUE(rule.toggle()->is_on());
    EXPECT_EQ(rule.find_child("State")->text()->text, "Вкл") << "the switch shows its state";
    // The separate on and off buttons are still in the tree, since find_child returns them, but
    // have no width; the switch is the control left for a finger.
    for (const char* name : {scenes::kRuleOnButton[1], scenes::kRuleOffButton[1]})
        EXPECT_EQ(panel.find_child(name)->size().x, 0) << "one control per rule: " << name;

    strip->CostPlayers[1]->slider()->set_value(5);  // as a drag leaves it
    EXPECT_EQ(strip->InfoAbt[1]->text()->text, "Игроков - 5");
    // The two sliders count differently. The players' slider holds the number itself, so 5 means
    // five players; the stake slider holds a step, and step 6 stands for 5000, which is exactly
    // the coins the profile was given.
    strip->CostPlayers[0]->slider()->set_value(6);
    EXPECT_EQ(strip->InfoAbt[0]->text()->text, "Ставка - 5000");

    tap(engine, *menu->YskorIm);
    // The create button does not finish the job: it opens the deck choice, and the room goes to
    // the server when a deck is tapped.
    tap(engine, *panel.find_child(scenes::kCreateButton));
    ASSERT_TRUE(menu->ChoseKolods->active_self());
    Node& small = *menu->ChoseKolods->find_child("24");
    // With five players chosen the 24-card deck is switched off. The tap that follows checks that
    // the button really ignores a finger.
    EXPECT_FALSE(small.button()->interactable);
    tap(engine, small);
    EXPECT_TRUE(menu->ChoseKolods->active_self()) << "an unavailable deck does nothing";
    tap(engine, *menu->ChoseKolods->find_child("36"));
    EXPECT_FALSE(menu->ChoseKolods->active_self());

    // The room goes out as a modelroom record, not as a command text, so it is read with the
    // client's own reader. If the last payload were some other record, the handler would not run
    // and room would keep its defaults, failing the checks below.
    core::MessageReader reader;
    core::modelroom room;
    (void)reader.subscribe<core::modelroom>([&room](core::modelroom& r, platform::PeerId) { room = r; });
    reader.read(endpoints[0]->sent.back(), 7);
    EXPECT_EQ(room.Type, "0:1:0");
    EXPECT_EQ(room.MaxPLayers, 5);
    EXPECT_EQ(room.Stol, "5000");
    EXPECT_EQ(room.max_in_koloda, "36");
    EXPECT_TRUE(room.GoSpeed);
}

TEST_F(MenuScene, AFingerJoinsAListedRoom)
{
    profile(1000);
    core::roomlist list;
    // After the creator come three rule flags, two seat numbers, the room's number, the deck and
    // the stake. Boris's entry therefore means room 18 with 52 cards for 200, and the last two
    // checks look for that 18 and that 200.
    list.arrrooms = {"Комната:anna:0:0:0:2:1:17:36:100", "Комната:boris:1:0:0:2:0:18:52:200"};
    receive(list);
    tap(engine, *menu->Play);
    Node& viewport = *engine.find("RoomsView");
    Node& items = *rooms->Content;
    ASSERT_EQ(items.child_count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        Node& body = *items.child(i)->child(lobby::room_item::kBody);
        // In the viewport's own coordinates its height runs from 0 to size().y, so a y between the
        // two puts the middle of the item's body inside the visible part.
        platform::Vec2 at = viewport.world_to_local(body.world_position().xy());
        EXPECT_GT(at.y, 0) << "item " << i << " lies inside the viewport";
        EXPECT_LT(at.y, viewport.size().y) << "item " << i << " lies inside the viewport";
        EXPECT_TRUE(reachable(engine, body)) << i;
    }
    engine.step(0.02);  // the items start, reading their codes
    tap(engine, *items.child(1)->child(lobby::room_item::kBody));
    EXPECT_EQ(sent().back(), "TakeRoom:18:vasya");
    EXPECT_EQ(core::GameManager::of(engine).MineHowInRoom, 200);
}

TEST_F(MenuScene, PanelsOpenAndCloseUnderAFinger)
{
    // Holds functions instead of nodes so that the panel and its close button are looked up when
    // the case runs, not when the table is built.
    struct Case {
        const char* open;
        std::function<Node*()> panel;
        std::function<Node*()> close;
    };
    const Case cases[] = {
        {"InventoryButton", [&] { return menu->Inventory.get(); }, [&] { return menu->back.get(); }},
        {"ShopButton", [&] { return menu->Shop.get(); }, [&] { return menu->back2.get(); }},
        {"FriendsButton", [&] { return menu->Friend_Panel.get(); },
         [&] { return menu->Friend_Panel->find_child("Close"); }},
        {"SettingsButton", [&] { return menu->Settings.get(); },
         [&] { return menu->Settings->find_child(scenes::kSettingsClose); }},
    };
    for (const Case& c : cases) {
        Node* open = engine.find(c.open);
        ASSERT_NE(open, nullptr) << c.open;
        tap(engine, *open);
        // An open panel must be visible through all its parents, hence active_in_hierarchy. A
        // closed one must be off itself, hence active_self: merely sitting on a page that is
        // hidden would not count as closed.
        EXPECT_TRUE(c.panel()->active_in_hierarchy()) << c.open;
        Node* close = c.close();
        ASSERT_TRUE(close && reachable(engine, *close)) << c.open;
        tap(engine, *close);
        EXPECT_FALSE(c.panel()->active_self()) << c.open;
        // Closing also brings the strip back to page 0, where the next case's button is.
        EXPECT_FLOAT_EQ(menu->Content->local_position().x, 0) << c.open;
    }
}

TEST_F(MenuScene, ARunningRoomIsListedToWatchAndAFingerWatchesIt)
{
    profile(50);  // watching costs nothing: a stake above the coins does not hide the table
    core::roomlist waiting;
    waiting.arrrooms = {"Комната:anna:0:0:0:2:1:17:36:0"};
    // In this list the sixth field is the room's number, the eighth the stake and the ninth tells
    // whether a game runs. Room 17 comes in both lists, with a 0 there, and must appear once; room
    // 18 runs with a stake of 100 against 50 coins and still appears; room 19 is filtered out.
    // That leaves two items.
    core::allrooms all;
    all.alrom = {"Комната:anna:000:2:1:17:36:0:0:anna", "Комната:boris:100:2:2:18:52:100:1:boris,petya",
                 "Комната:gleb:000:3:3:19:36:0:1:gleb"};  // three seats: the seat filter still holds
    receive(waiting);
    receive(all);
    tap(engine, *menu->Play);
    Node& items = *rooms->Content;
    ASSERT_EQ(items.child_count(), 2u);
    // The return type is spelled out because a plain auto would deduce Node by value and try to
    // copy the node.
    auto body = [&](std::size_t i) -> Node& { return *items.child(i)->child(lobby::room_item::kBody); };
    // The waiting room first, joined as ever; the running one below it, marked and offered to watch.
    EXPECT_FALSE(body(0).child(lobby::room_item::kRunning)->active_self());
    EXPECT_FALSE(body(0).child(lobby::room_item::kWatch)->active_self());
    Node& running = body(1);
    EXPECT_EQ(items.child(1)->name(), "18");
    EXPECT_TRUE(running.child(lobby::room_item::kRunning)->active_self());
    EXPECT_EQ(running.child(lobby::room_item::kRunning)->text()->text, "Идёт игра");
    EXPECT_TRUE(running.child(lobby::room_item::kWatch)->active_self());
    EXPECT_EQ(running.child(lobby::room_item::kWatch)->child(0)->text()->text, "СМОТРЕТЬ");
    EXPECT_EQ(running.child(lobby::room_item::kPlayers)->text()->text, "2/2");
    EXPECT_EQ(running.child(lobby::room_item::kDeck)->text()->text, "52");
    EXPECT_EQ(running.child(lobby::room_item::kCreator)->text()->text, "boris");
    EXPECT_TRUE(running.child(lobby::room_item::kFlagOn)->active_self()) << "transfer on, read from \"100\"";
    EXPECT_TRUE(reachable(engine, running));

    engine.step(0.02);
    tap(engine, running);
    // The whole item is the button, for joining as well as for watching, so the absence of
    // TakeRoom matters as much as the presence of WatchRoom.
    const auto commands = sent();
    EXPECT_EQ(commands.back(), "WatchRoom:18:vasya");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "TakeRoom:18:vasya"), 0);

    // The server lets it watch: into the table scene, as nobody's seat.
    core::info answer{"Watching:18"};
    receive(answer);
    // The loading overlay comes first and the change of scene follows within the next half second.
    EXPECT_TRUE(menu->sl->active_self());
    engine.advance(0.5, 0.02);
    EXPECT_EQ(engine.scene_index(), 2);
    // The table scene learns its role from the session. Seats count from 0, so -1 can stand for
    // having none.
    const auto& session = core::GameManager::of(engine);
    EXPECT_TRUE(session.spectating);
    EXPECT_EQ(session.room, 18);
    EXPECT_EQ(session.yourNumver, -1);
}

TEST_F(MenuScene, AGameThatEndsLeavesTheListOfTablesToWatch)
{
    profile(1000);
    tap(engine, *menu->Play);
    core::roomlist none;
    core::allrooms all;
    all.alrom = {"Комната:boris:000:2:2:18:36:0:1:boris"};
    receive(none);
    receive(all);
    ASSERT_EQ(rooms->Content->child_count(), 1u);
    // The game is over: the room waits for its players again, full, so nothing is listed.
    all.alrom = {"Комната:boris:000:2:2:18:36:0:0:boris"};
    receive(none);
    receive(all);
    engine.step(0.02);
    // A removed item may still be among the children until the engine gets round to destroying it,
    // so only those not marked for destruction are counted.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < rooms->Content->child_count(); ++i)
        shown += rooms->Content->child(i)->destroy_requested() ? 0 : 1;
    EXPECT_EQ(shown, 0u);
}

TEST_F(MenuScene, AFriendAtARunningTableCanBeWatchedFromTheFriendsPanel)
{
    profile(1000);
    // The friend is listed as "Petya" while the room names "petya", so the match must ignore case.
    // He is also not the room's creator, so the match has to go through the list of players at its
    // end.
    menu->SynsFriend(R"({"FriendList":[{"Name":"Petya"},{"Name":"anna"}]})");
    core::roomlist none;
    core::allrooms all;
    all.alrom = {"Комната:boris:000:2:2:18:36:0:1:boris,petya", "Комната:anna:000:2:1:17:36:0:0:anna"};
    receive(none);
    receive(all);
    tap(engine, *engine.find("FriendsButton"));
    Node* petya = menu->Friend_Panel->find_descendant("Petya");
    Node* anna = menu->Friend_Panel->find_descendant("anna");
    ASSERT_TRUE(petya && anna);
    Node* watch = petya->find_child("Watch");
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->active_self()) << "petya plays at table 18, whose game runs";
    EXPECT_FALSE(anna->find_child("Watch")->active_self()) << "anna's table waits";
    ASSERT_TRUE(reachable(engine, *watch));
    tap(engine, *watch);
    EXPECT_EQ(sent().back(), "WatchRoom:18:vasya");

    // Petya's game ended: nothing to watch there any more.
    all.alrom = {"Комната:boris:000:2:2:18:36:0:0:boris,petya"};
    receive(none);
    receive(all);
    // Looks the row up again instead of using the earlier pointer, which would dangle if the new
    // lists made the panel rebuild its rows.
    EXPECT_FALSE(menu->Friend_Panel->find_descendant("Petya")->find_child("Watch")->active_self());
}

TEST_F(MenuScene, TheTableAnswerShowsTheOverlayAndLoadsTheRoom)
{
    core::info answer{"TakeRoomRespon:OK"};
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::append_record(payload, answer).ok());
    // Delivered by hand with a single frame, where receive() would run two: the overlay has to be
    // up in the first frame after the answer.
    endpoints[0]->deliver(payload);
    engine.step(0.02);
    EXPECT_TRUE(menu->sl->active_self());
    engine.advance(0.5, 0.02);
    EXPECT_EQ(engine.scene_index(), 2);
}

namespace {

TEST_F(MenuScene, TheRoomListFollowsEveryListTheServerSends)
{
    profile(1000);
    tap(engine, *menu->Play);
    engine.advance(1.0, 0.02);
    Node& none = *engine.find("RoomsView")->find_child("NoRooms");
    EXPECT_TRUE(none.active_self()) << "a short text while no room matches";

    core::roomlist list;
    list.arrrooms = {"Комната:anna:0:0:0:2:1:17:36:100"};
    receive(list);
    // Each list is the complete state, so the second one repeats anna. The expected result is anna
    // and boris; a browser that appended to what it had would show anna twice.
    list.arrrooms.push_back("Комната:boris:0:0:0:2:1:18:36:200");
    receive(list);
    // Leaves time for replaced items to be destroyed, because the loop below counts every child,
    // and for the list to settle before reachability is tested.
    engine.advance(2.0, 0.02);
    Node& items = *rooms->Content;
    std::vector<std::string> creators;
    for (std::size_t i = 0; i < items.child_count(); ++i) {
        Node& body = *items.child(i)->child(lobby::room_item::kBody);
        EXPECT_TRUE(reachable(engine, body)) << i << ": on the screen without touching a filter";
        creators.push_back(body.child(lobby::room_item::kCreator)->text()->text);
        // Dark ink on the light body.
        EXPECT_LT(body.child(lobby::room_item::kCreator)->color().r, 0.5f);
    }
    EXPECT_EQ(creators, (std::vector<std::string>{"anna", "boris"}));
    EXPECT_FALSE(none.active_self());
}

// A dozen rooms: more than the view holds. The wheel over the list brings the last one into view
// and back; no limit pulls the list away from its end.
TEST_F(MenuScene, TheWheelScrollsTheRoomListToItsLastRoom)
{
    profile(1000);
    tap(engine, *menu->Play);
    engine.advance(1.0, 0.02);
    core::roomlist list;
    // Makes p0 to p11 with room numbers 20 to 31, otherwise alike, so that no filter treats them
    // differently.
    for (int i = 0; i < 12; ++i)
        list.arrrooms.push_back("Комната:p" + std::to_string(i) + ":0:0:0:2:1:" + std::to_string(20 + i) + ":36:100");
    receive(list);
    engine.advance(1.0, 0.02);
    Node& view = *engine.find("RoomsView");
    Node& items = *rooms->Content;
    ASSERT_EQ(items.child_count(), 12u);
    auto body = [&](std::size_t i) -> Node& { return *items.child(i)->child(lobby::room_item::kBody); };
    EXPECT_TRUE(reachable(engine, body(0)));
    EXPECT_FALSE(reachable(engine, body(11))) << "below the view at first";

    // The wheel acts at a screen position, so the middle of the view is converted from local to
    // world to screen coordinates.
    const platform::Vec2 over = engine.camera().world_to_screen(view.local_to_world({0, view.size().y / 2}));
    // Sixty turns push well past the end of twelve rooms. The three seconds without the wheel that
    // follow would expose a list that springs back and takes its last room out of reach.
    auto wheel = [&](float notches) {
        for (int i = 0; i < 60; ++i)
            platform::Widgets::of(engine).wheel(engine, over, notches);
        engine.advance(3.0, 0.02);  // the list's own limits have their say
    };
    wheel(-1);
    EXPECT_TRUE(reachable(engine, body(11))) << "the last room can be reached";
    // Shows that the list really moved; without it a view tall enough for all twelve rooms would
    // pass as well.
    EXPECT_FALSE(reachable(engine, body(0)));
    wheel(1);
    EXPECT_TRUE(reachable(engine, body(0))) << "and the first again";
}

TEST_F(MenuScene, EveryPageButTheFirstHasAWayBack)
{
    profile(1000);
    tap(engine, *menu->Play);
    engine.advance(1.0, 0.02);
    // More than one page has a button of this name, so the search starts at Page2. The search
    // through the whole engine further down has to land on the one in Page1.
    Node* back = engine.find("Page2")->find_child(scenes::kBackToMenu);
    ASSERT_TRUE(back && reachable(engine, *back));
    tap(engine, *back);
    engine.advance(1.0, 0.02);
    EXPECT_NEAR(menu->Content->local_position().x, 0, 1);

    // The panels page with no panel open offers its own way back.
    strip->ButtonsKek(1);
    engine.advance(1.0, 0.02);
    Node* idle_back = engine.find(scenes::kBackToMenu);
    ASSERT_NE(idle_back, nullptr);
    EXPECT_TRUE(idle_back->is_descendant_of(*engine.find("Page1")));
    tap(engine, *idle_back);
    engine.advance(1.0, 0.02);
    EXPECT_NEAR(menu->Content->local_position().x, 0, 1);
}

TEST_F(MenuScene, TheStripFollowsADragAndAPanelLeftBehindCloses)
{
    profile(1000);
    tap(engine, *engine.find("ShopButton"));
    engine.advance(1.0, 0.02);
    ASSERT_TRUE(menu->Shop->active_self());
    ASSERT_EQ(strip->ID, 1);

    // A finger on the page's free space drags the strip to the right, towards page 0.
    Node& area = *engine.find("Page1")->find_child("DragArea");
    platform::Vec2 from = engine.camera().world_to_screen(area.local_to_world({0, -500}));
    engine.pointer_down(0, from);
    engine.step(0.02);
    EXPECT_TRUE(strip->isScroll);
    // Ten moves of 40 pixels make 400 in all, with a frame after each so that the strip can follow
    // step by step. The check afterwards asks for just 100 units from page 1's place at -1920,
    // enough to tell a drag from a small shift.
    for (int i = 1; i <= 10; ++i) {
        engine.pointer_move(0, {from.x + 40.0f * static_cast<float>(i), from.y});
        engine.step(0.02);
    }
    float dragged = menu->Content->local_position().x;
    EXPECT_GT(dragged, -1920 + 100) << "the strip moved with the finger";
    // Lifts the finger where the last move left it, 40 * 10 = 400, so the release adds no movement
    // of its own.
    engine.pointer_up(0, {from.x + 400, from.y});
    engine.advance(2.0, 0.02);
    EXPECT_FALSE(strip->isScroll);
    EXPECT_EQ(strip->ID, 0) << "a drag towards page 0 flips the page";
    EXPECT_FALSE(menu->Shop->active_self()) << "the shop closes once its page has gone";
    EXPECT_TRUE(menu->MainMenu->active_self()) << "the main page has its buttons back";
}

TEST_F(MenuScene, ErasingTheDataAsksFirst)
{
    auto& store = *engine.find_service<platform::KeyValueStore>();
    store.set_string("SaveName", "vasya");
    menu->OpenSettings();
    engine.step(0.02);
    tap(engine, *menu->Settings->find_child(scenes::kEraseData));
    EXPECT_TRUE(store.has_key("SaveName")) << "one tap erases nothing";
    Node* confirm = engine.find(scenes::kEraseConfirm);
    ASSERT_NE(confirm, nullptr);
    tap(engine, *confirm->find_child("EraseNo"));
    EXPECT_TRUE(store.has_key("SaveName"));
    // Refusing removes the question altogether, so the second attempt starts from the settings
    // button again.
    EXPECT_EQ(engine.find(scenes::kEraseConfirm), nullptr);

    tap(engine, *menu->Settings->find_child(scenes::kEraseData));
    tap(engine, *engine.find(scenes::kEraseConfirm)->find_child(scenes::kEraseYes));
    EXPECT_FALSE(store.has_key("SaveName"));
}

TEST_F(MenuScene, EveryVisitShowsTheLatestProfileEvenOneReceivedAtTheTable)
{
    auto deliver = [&](const core::Player& record) {
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(core::append_record(payload, record).ok());
        endpoints[0]->deliver(payload);
        engine.step(0.02);
    };
    // Fits Val and Lvl, whose first child is the text. It does not fit Lvl2, whose first child is
    // the progress bar.
    auto value = [](const platform::Ref<Node>& trio) { return trio->child(0)->text()->text; };
    core::Player before;
    before.Name = "vasya";
    before.Monets = 1000;
    before.Llv = 3;
    before.NowPoints = 30;
    before.To_Next_Llv = 100;
    before.Avatar = "5";
    before.Alert = "Добро пожаловать!";
    deliver(before);
    ASSERT_EQ(value(menu->Val), "1000");
    Node* notice = engine.find("ALERT_PANEL");
    ASSERT_TRUE(notice && notice->active_in_hierarchy());

    // A game: the profile sent after it reaches the room scene, not the menu.
    engine.load_scene(2);
    engine.step(0.02);
    // The bare scene 2 sets nothing in the session, so the test marks the player as being in the
    // room before the next profile arrives.
    core::GameManager::of(engine).Scene = "room";
    core::Player after = before;
    after.Monets = 1100;
    after.Llv = 4;
    after.NowPoints = 10;
    after.To_Next_Llv = 250;
    // With the new notice empty, a notice seen after the return could only be the old one shown a
    // second time.
    after.Alert.clear();
    deliver(after);
    engine.load_scene(1);
    engine.step(0.02);
    engine.step(0.02);
    // The earlier controller went away with its scene, so the pointer is fetched again before any
    // check uses it.
    menu = engine.find("Main Camera")->get_component<lobby::MainScript>();

    EXPECT_EQ(value(menu->Val), "1100");
    EXPECT_EQ(value(menu->Lvl), "4");
    EXPECT_EQ(menu->Lvl2->child(0)->child(3)->text()->text, "10/250");
    EXPECT_EQ(menu->NameText->text()->text, "vasya");
    EXPECT_EQ(menu->Avatar->image()->sprite, "5avatarka");
    EXPECT_EQ(menu->MineInfo.Name, "vasya") << "the pilot and the browser read the profile from here";
    // The new menu is filled from the profile the session kept, not by asking the server again.
    auto commands = sent();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MyNameInfo:vasya"), 1) << "still asked for once per run";
    notice = engine.find("ALERT_PANEL");
    EXPECT_FALSE(notice && notice->active_in_hierarchy()) << "a notice the menu has shown is not shown again";
}

} // namespace

// Nothing ties this caption to the amount paid: if the server's reward changes, the caption and
// this text have to be changed by hand.
TEST_F(MenuScene, ThePremiumVideoPromisesWhatTheServerPays)
{
    // The reference server pays two premium coins a video (tests/server/lobby: "don" pays 2).
    EXPECT_EQ(platform::view::text_of(platform::view::caption_of(menu->REKLAMA.get())), "Видео: +2 премиум-монеты");
}
