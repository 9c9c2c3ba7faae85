// The game connection: the exact bytes of every command, the routing of records by kind and scene,
// the notification dispatch in its order, and the connection's own lifecycle. The transport is a
// scripted endpoint; the controllers are test components under the scene names.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/connection_targets.h"
#include "core/json_records.h"
#include "core/records.h"
#include "core/room_lines.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "support/scripted_endpoint.h"

using namespace durak;
using namespace durak::core;
using platform::Engine;
using platform::Node;
using platform::PeerId;

using durak::test_support::ScriptedEndpoint;

using test_support::command_text;

namespace {

// Turns one record into wire bytes through append_record, for messages fed to the connection and
// for the bytes expected from it. A failed append is reported by EXPECT_TRUE but does not stop the
// test, so the caller then gets whatever bytes had been written.
template <typename Kind>
std::vector<std::uint8_t> payload_of(const Kind& record)
{
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(append_record(out, record).ok());
    return out;
}

// Notifications travel as the text of an info record, so a test can write the text alone and still
// go through the same record decoding as any other payload.
std::vector<std::uint8_t> notification(std::string text) { return payload_of(info{std::move(text)}); }

using Journal = std::vector<std::string>;

// Stands in for the table's controller. Each call adds one line holding its name and arguments to
// the shared journal, so comparing journals checks which calls were made, with what values, and in
// what order relative to the other controllers.
struct TestRoomPlay final : platform::ComponentOf<TestRoomPlay>, RoomPlayCalls {
    explicit TestRoomPlay(Journal& j) : journal(&j) {}
    Journal* journal;
    Tables* last_table = nullptr;
    void SynsStol(Tables& table) override
    {
        last_table = &table;
        journal->push_back("SynsStol " + table.max_in_koloda);
    }
    void ApllyOtvet(Player& record) override { journal->push_back("room ApllyOtvet " + record.Name); }
    void SynsListPlayers(const std::string& json) override { journal->push_back("SynsListPlayers " + json); }
    void DesignStol(const TablesV2& record) override { journal->push_back("DesignStol " + record.KolodaAndStol); }
    void setTextKolvoPl(const std::string& a, const std::string& b) override { journal->push_back("setTextKolvoPl " + a + " " + b); }
    void BitoCart() override { journal->push_back("BitoCart"); }
    void VudachaCarts(const std::vector<std::string>& what) override
    {
        // The pieces are joined with spaces, which keeps the split visible: "GiveCartsFor:0!2-1!3"
        // must arrive as two elements and reads "VudachaCarts 0!2 1!3".
        std::string all = "VudachaCarts";
        for (auto& w : what)
            all += " " + w;
        journal->push_back(all);
    }
    void WhoKinulCarts(int seat, int card, const std::string& target) override
    {
        journal->push_back("WhoKinulCarts " + std::to_string(seat) + " " + std::to_string(card) + " " + target);
    }
    void GoAway() override { journal->push_back("GoAway"); }
    // This and the other Routine methods are coroutines because of co_return. The journal line is
    // written in the body, so it appears only once the routine actually runs. Text parameters are
    // taken by value, so the coroutine frame owns them.
    platform::Routine SomeWrong(int how) override
    {
        journal->push_back("SomeWrong " + std::to_string(how));
        co_return;
    }
    platform::Routine SomeTakeCarts(int seat) override
    {
        journal->push_back("SomeTakeCarts " + std::to_string(seat));
        co_return;
    }
    platform::Routine Info(std::string text) override
    {
        journal->push_back("Info " + text);
        co_return;
    }
    platform::Routine PicachuAnimationsTake(int seat, std::string animation) override
    {
        journal->push_back("PicachuAnimationsTake " + std::to_string(seat) + " " + animation);
        co_return;
    }
    platform::Routine AnimationKinut(int seat, int card, std::string animation) override
    {
        journal->push_back("AnimationKinut " + std::to_string(seat) + " " + std::to_string(card) + " " + animation);
        co_return;
    }
};

// The menu's counterpart of TestRoomPlay. Its ApllyOtvet line starts with "menu" where the table's
// starts with "room", so a journal shows which controller received a Player record.
struct TestMainScript final : platform::ComponentOf<TestMainScript>, MainScriptCalls {
    explicit TestMainScript(Journal& j) : journal(&j) {}
    Journal* journal;
    void ApllyOtvet(Player& record) override { journal->push_back("menu ApllyOtvet " + record.Name); }
    void SynsFriend(const std::string& json) override { journal->push_back("SynsFriend " + json); }
    void ShowLoadingOverlay() override { journal->push_back("ShowLoadingOverlay"); }
    // A fixed answer that the connection reads back: the menu test expects exactly this text in
    // session().Friends after a friend list has arrived.
    std::string LatestFriends() const override { return ":anna:boris:"; }
    // Supplies the deck when a room is created from the panel; it comes out as max_in_koloda "52"
    // in the record sent.
    std::string ChosenDeck() const override { return "52"; }
    void ShowTransferCode(std::string_view digits) override { journal->push_back("ShowTransferCode " + std::string(digits)); }
};

// Journals only the number of rooms passed in, which is enough to show that malformed lines were
// left out: three lines with one broken give "rooms 2".
struct TestListOfRooms final : platform::ComponentOf<TestListOfRooms>, ListOfRoomsCalls {
    explicit TestListOfRooms(Journal& j) : journal(&j) {}
    Journal* journal;
    void set_rooms(std::vector<modelroom> rooms) override { journal->push_back("rooms " + std::to_string(rooms.size())); }
    void AsynsRooms() override { journal->push_back("AsynsRooms"); }
    void set_allrooms(std::vector<modelroom> rooms) override { journal->push_back("allrooms " + std::to_string(rooms.size())); }
    void set_statuses(std::vector<RoomStatus> statuses) override
    {
        // Only the running rooms are counted, so the journal line tells whether the state of the
        // game was read from each line and not merely how many lines came.
        const auto running = std::count_if(statuses.begin(), statuses.end(), [](const RoomStatus& r) { return r.running; });
        journal->push_back("running " + std::to_string(running));
    }
    void SynsRooms() override { journal->push_back("SynsRooms"); }
};

// Added by both open_table and open_menu, because the answer to a friend search is expected to
// reach it in either scene.
struct TestFriendsList final : platform::ComponentOf<TestFriendsList>, FriendsListCalls {
    explicit TestFriendsList(Journal& j) : journal(&j) {}
    Journal* journal;
    platform::Routine whatWant(int si, std::string txt) override
    {
        journal->push_back("whatWant " + std::to_string(si) + " " + txt);
        co_return;
    }
};

// Registered as an engine service and not as a component on a named node, so reports reach it
// independently of the scene nodes.
struct TestReporter final : AchievementReporter {
    explicit TestReporter(Journal& j) : journal(&j) {}
    Journal* journal;
    void report(int number) override { journal->push_back("achievement " + std::to_string(number)); }
};

// Each test starts with a Client node that has asked to connect but has no peer yet. Tests call
// go_online to get one, then open_table or open_menu to choose the controllers and the scene, and
// compare either the journal or the endpoint's sent payloads.
class GameConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory has to be registered before the Client node takes its first step, since that
        // step is where the connection asks for its endpoint.
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
            [this](platform::EndpointListener& listener) {
                auto endpoint = std::make_unique<ScriptedEndpoint>(listener, stops);
                // Ownership passes to the caller with the return below; this raw pointer is only
                // for watching and must not be used once the client has been destroyed.
                endpoints.push_back(endpoint.get());
                return endpoint;
            }}));
        // These values reappear in the expected commands: room 17 and seat 2 make BitoCle send
        // "IAmBito:17:2", and the name closes commands such as "IBuyWhat:pk:vasya".
        session().Name = "vasya";
        session().room = 17;
        session().yourNumver = 2;
        Node& node = engine.create_node("Client");
        client = &node.add_component<ClientSript>();
        engine.step(0.016);  // start: connect
    }

    GameManager& session() { return GameManager::of(engine); }
    // at() throws if no endpoint was made, so a connection that never started shows up as a test
    // failure instead of an out-of-range read.
    ScriptedEndpoint& endpoint() { return *endpoints.at(0); }

    // Brings in peer 7 and runs one frame so that the connection takes it as its server. It can be
    // called again after a drop to model a reconnection.
    void go_online()
    {
        endpoint().connect_peer(7);
        engine.step(0.016);
    }
    // Lists everything sent since the endpoint's sent list was last cleared, oldest first; tests
    // that care about one exchange clear the list before it.
    std::vector<std::string> sent_texts()
    {
        std::vector<std::string> texts;
        for (auto& payload : endpoint().sent)
            texts.push_back(command_text(payload));
        return texts;
    }
    // Delivers one message and runs a single frame. Tests read the journal straight afterwards, so
    // handling must finish within that frame.
    void receive(std::vector<std::uint8_t> payload)
    {
        endpoint().deliver(std::move(payload));
        engine.step(0.016);
    }
    // Controllers are found by node name, so these names must match the ones the connection looks
    // up. Scene is set as well, because having the nodes present does not by itself select the
    // table.
    void open_table()
    {
        engine.create_node("Main Camera Room").add_component<TestRoomPlay>(journal);
        engine.create_node("Firiends").add_component<TestFriendsList>(journal);
        session().Scene = "room";
        engine.step(0.016);
    }
    void open_menu()
    {
        engine.create_node("Main Camera").add_component<TestMainScript>(journal);
        engine.create_node("SrollRooms").add_component<TestListOfRooms>(journal);
        engine.create_node("Firiends").add_component<TestFriendsList>(journal);
        session().Scene = "main";
        engine.step(0.016);
    }

    // Members are destroyed in reverse order of declaration, so the engine, with the components
    // that write here, goes before the journal and the stop counter they refer to. Keep both
    // declared above it.
    Journal journal;
    int stops = 0;
    Engine engine;
    std::vector<ScriptedEndpoint*> endpoints;
    ClientSript* client = nullptr;
};

} // namespace

// Asking to connect and having a server are separate states: after the first frame the request has
// gone out while server is still kNoPeer, and only the peer's arrival fills it in.
TEST_F(GameConnection, StartsTheEndpointConnectsAndMarksItselfPersistent)
{
    ASSERT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(endpoint().connects, (std::vector<std::string>{"127.0.0.1:8080:DurakGame"}));
    EXPECT_EQ(endpoint().update_interval_set, std::chrono::milliseconds(15));
    EXPECT_EQ(session().Client.get(), &client->node());
    EXPECT_TRUE(engine.is_persistent(client->node()));
    EXPECT_EQ(client->server, platform::kNoPeer);
    go_online();
    EXPECT_EQ(client->server, 7u);
    EXPECT_TRUE(client->serverOK);
}

TEST_F(GameConnection, EveryCommandIsOneWireStringByteForByte)
{
    go_online();
    // Achievement reports are held back until the profile has been requested, so without this the
    // two achievement cases below would send nothing.
    client->start_routine(client->GetInfoAboutName("Main"));
    engine.step(0.016);
    struct Case {
        std::function<void(ClientSript&)> issue;
        std::string text;
    };
    // Table commands carry the session's room and seat, "17:2"; account commands carry the
    // player's name. Field order need not follow argument order: AnimKinut("jk", 40) gives
    // "AnimKinut:40:17:2:jk". GoPlayRoom stays last because it changes the session's room to 23,
    // and the rows before it expect 17.
    const std::vector<Case> cases{
        {[](ClientSript& c) { c.AboutStol(17); }, "AboutMyroomPLs:17"},
        {[](ClientSript& c) { c.Send_ServerKart(33, "1"); }, "AddKartInRoom:33:17:2:1"},
        {[](ClientSript& c) { c.Send_ServerKart(0, "0"); }, "AddKartInRoom:0:17:2:0"},
        {[](ClientSript& c) { c.Perervod_Carts(12); }, "PerevodKart:12:17:2"},
        {[](ClientSript& c) { c.BitCarts("5!9"); }, "BitoCarts:5!9:17:2"},
        {[](ClientSript& c) { c.ReadyOrNot(true); }, "IAmReady:true:17:2"},
        {[](ClientSript& c) { c.ReadyOrNot(false); }, "IAmReady:false:17:2"},
        {[](ClientSript& c) { c.BitoCle(); }, "IAmBito:17:2"},
        {[](ClientSript& c) { c.TakeCartsMB(); }, "TakeMB:17:2"},
        {[](ClientSript& c) { c.TakeCarts(); }, "TakeCarts:17:2"},
        {[](ClientSript& c) { c.AnimationVzyat("pk"); }, "AnimationVzyat:17:2:pk"},
        {[](ClientSript& c) { c.AnimKinut("jk", 40); }, "AnimKinut:40:17:2:jk"},
        {[](ClientSript& c) { c.LivedRoom(); }, "ILivedFormStol"},
        {[](ClientSript& c) { c.Invite("anna", "17"); }, "InviteToStol:anna:17:vasya"},
        {[](ClientSript& c) { c.AddToFriend("boris"); }, "AddToFriend:boris:vasya"},
        {[](ClientSript& c) { c.SearchFriend("Борис"); }, "SerchFriend:Борис"},
        {[](ClientSript& c) { c.DeleteFriend("vasya:boris"); }, "DeleteFriend:vasya:boris"},
        {[](ClientSript& c) { c.SerAcces("avatar", "12"); }, "SetAccesss:avatar:12:vasya"},
        {[](ClientSript& c) { c.BuyWhat("pk"); }, "IBuyWhat:pk:vasya"},
        {[](ClientSript& c) { c.LookReklama("don"); }, "ILookedReklama:vasya:don"},
        {[](ClientSript& c) { c.AchivmentSuccses(5); }, "AchivmentSuccses:5:vasya"},
        {[](ClientSript& c) { c.IncrementAchivmentSuccses(3, 2); }, "IncrementAchivmentSuccses:3:2:vasya"},
        {[](ClientSript& c) { c.GoPlayRoom("23"); }, "TakeRoom:23:vasya"},
    };
    for (const Case& c : cases) {
        // Clearing before each command makes the size check below mean one message from this
        // command alone, including for the first row, which follows the profile request.
        endpoint().sent.clear();
        c.issue(*client);
        ASSERT_EQ(endpoint().sent.size(), 1u) << c.text;
        EXPECT_EQ(command_text(endpoint().sent[0]), c.text);
        EXPECT_EQ(endpoint().sent_to[0], 7u);
    }

    endpoint().sent.clear();
    client->LivedRoom();
    // The four leading bytes are the text length, low byte first: "ILivedFormStol" has 14 letters,
    // hence 0x0E and three zeros. The letters follow with no terminator.
    const std::vector<std::uint8_t> exact{0x0E, 0, 0, 0, 'I', 'L', 'i', 'v', 'e', 'd', 'F', 'o', 'r', 'm', 'S', 't', 'o', 'l'};
    EXPECT_EQ(endpoint().sent[0], exact);
}

// The room arrives as text and is kept as a number, replacing the fixture's 17. Later table
// commands take their room from the session, so it has to be current as soon as the join is
// issued.
TEST_F(GameConnection, JoiningSetsTheRoomBeforeSending)
{
    go_online();
    client->GoPlayRoom("42");
    EXPECT_EQ(session().room, 42);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"TakeRoom:42:vasya"}));
}

// A colon separates fields, so text containing one would shift everything after it:
// "x:IBuyWhat:pk" would read as extra fields of AddToFriend. The whole command is dropped rather
// than cut. DeleteFriend differs, as its argument is already a pair of names.
TEST_F(GameConnection, TypedTextWithAColonNeverBecomesACommand)
{
    go_online();
    client->SearchFriend("a:b");
    client->AddToFriend("x:IBuyWhat:pk");
    EXPECT_TRUE(endpoint().sent.empty());
}

// The stake of 2500 goes to two places, the session's MineHowInRoom as a number and the record's
// Stol as text, while the three flags 1, 0, 1 are joined into Type. Comparing whole payloads also
// pins the fields left at their defaults.
TEST_F(GameConnection, RoomCreationSendsOneModelroomRecord)
{
    go_online();
    client->speedOrNot = true;
    client->CreateRoom(RoomChoice{4, 2500, 1, 0, 1, "36"});
    ASSERT_EQ(endpoint().sent.size(), 1u);
    EXPECT_EQ(session().MineHowInRoom, 2500);
    modelroom expected;
    expected.NameRoom = "Комната";
    expected.NameGlavnogo = "vasya";
    expected.Type = "1:0:1";
    expected.GoSpeed = true;
    expected.MaxPLayers = 4;
    expected.Stol = "2500";
    expected.max_in_koloda = "36";
    EXPECT_EQ(endpoint().sent[0], payload_of(expected));
}

// The cost slider holds a position, not an amount: position 7 must become a stake of 10000. The
// player count is used as it stands, and the type sliders 0, 1, 0 become "0:1:0". The menu is
// opened first because the deck comes from its ChosenDeck.
TEST_F(GameConnection, RoomCreationReadsTheCreatePanel)
{
    go_online();
    open_menu();
    auto slider = [this](const char* name, float value) {
        Node& node = engine.create_node(name);
        auto& s = node.add_slider();
        s.max = 13;
        s.set_value(value);
    };
    slider("SliderCost", 7);
    slider("SliderPlayers", 3);
    slider("1TYPESlid", 0);
    slider("2TYPESlid", 1);
    slider("3TYPESlid", 0);
    client->CreateRoom();
    ASSERT_EQ(endpoint().sent.size(), 1u);
    EXPECT_EQ(session().MineHowInRoom, 10000);
    modelroom expected;
    expected.NameRoom = "Комната";
    expected.NameGlavnogo = "vasya";
    expected.Type = "0:1:0";
    expected.MaxPLayers = 3;
    expected.Stol = "10000";
    expected.max_in_koloda = "52";
    EXPECT_EQ(endpoint().sent[0], payload_of(expected));
}

// With no server, ordinary commands are lost for good: LivedRoom and AboutStol never appear, even
// after the peer arrives. Only GetInfoAboutName and ClearAlert hold their message until there is
// someone to send it to.
TEST_F(GameConnection, CommandsWaitOnlyInTheTwoWaitingRoutines)
{
    client->LivedRoom();
    client->AboutStol(17);
    client->start_routine(client->GetInfoAboutName("Main"));
    client->start_routine(client->ClearAlert());
    session().Name = "later";  // the profile request took its text when it started
    engine.advance(0.5, 0.016);
    EXPECT_TRUE(endpoint().sent.empty());
    // The scene name is stored when the routine starts, without waiting for the connection.
    EXPECT_EQ(client->Scene, "Main");

    go_online();
    engine.step(0.016);
    // The two names show when each routine reads the session: the profile request kept "vasya"
    // from its start, while ClearAlert read the name on sending and so says "later".
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"MyNameInfo:vasya", "ClearAlert:later"}));
}

// Early reports are queued, not dropped, and leave in the order they were issued once the profile
// request has gone. After that a report goes out at once: the last one is checked with no frame in
// between.
TEST_F(GameConnection, AchievementReportsWaitForTheProfileRequest)
{
    go_online();
    client->AchivmentSuccses(1);
    client->IncrementAchivmentSuccses(2, 3);
    engine.advance(0.1, 0.016);
    EXPECT_TRUE(endpoint().sent.empty()) << "the server would not know who reports";
    client->start_routine(client->GetInfoAboutName("Main"));
    engine.step(0.016);
    engine.step(0.016);
    client->AchivmentSuccses(4);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"MyNameInfo:vasya", "AchivmentSuccses:1:vasya",
                                                      "IncrementAchivmentSuccses:2:3:vasya", "AchivmentSuccses:4:vasya"}));
}

TEST_F(GameConnection, DisconnectAndDiscovery)
{
    go_online();
    endpoint().drop_peer(7);
    engine.step(0.016);
    EXPECT_EQ(client->server, platform::kNoPeer);
    // With the server gone this is dropped, not kept for the next connection.
    client->BitoCle();
    EXPECT_TRUE(endpoint().sent.empty());

    // Only a few frames have passed since the drop, well short of the one-second retry, so the
    // second connect counted here can only come from the discovery response.
    endpoint().discovery();
    engine.step(0.016);
    EXPECT_EQ(endpoint().connects.size(), 2u) << "a discovery response with no peer connects again";
    go_online();
    endpoint().discovery();
    engine.step(0.016);
    EXPECT_EQ(endpoint().connects.size(), 2u) << "but not while connected";

    // Destroying the node must stop its endpoint exactly once. From here on endpoint() would
    // follow a pointer to an object the client no longer keeps, so only the counter is read.
    engine.destroy(client->node());
    engine.step(0.016);
    EXPECT_EQ(stops, 1);
}

TEST_F(GameConnection, ASecondClientNeitherConnectsNorReplacesTheFirst)
{
    Node& second = engine.create_node("Client");
    second.add_component<ClientSript>();
    // The Ref turns false once its node is destroyed, which a plain reference could not show. The
    // duplicate is expected to remove itself in its first frame, before asking the factory for an
    // endpoint.
    platform::Ref<Node> second_ref(second);
    engine.step(0.016);
    EXPECT_FALSE(second_ref);
    EXPECT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(session().Client.get(), &client->node());
    EXPECT_EQ(engine.find("Client"), &client->node());
}

// The same records are sent with no scene, in the menu and at the table. A record whose controller
// is not showing causes no call; a Tables record is still kept in MineTable.
TEST_F(GameConnection, TypedRecordsGoToTheControllerOfTheSceneShowing)
{
    go_online();
    Tables table;
    table.max_in_koloda = "36";
    receive(payload_of(table));
    EXPECT_EQ(client->MineTable->max_in_koloda, "36") << "kept even with no table showing";
    EXPECT_TRUE(journal.empty());

    Player player;
    player.Name = "vasya";
    receive(payload_of(player));  // Scene absent, no table: dropped
    EXPECT_TRUE(journal.empty());

    open_menu();
    roomlist list;
    list.arrrooms = {"Комната:vasya:1:0:1:4:1:23:36:2500", "broken:line", "Комната:anna:0:0:0:2:1:24:52:100"};
    allrooms all;
    // A line as the game's own server writes it, and one of ours, whose game runs.
    all.alrom = {"Комната:vasya:0:4:1:23:x:2500", "Комната:anna:000:2:2:24:36:100:1:anna,boris"};
    receive(payload_of(list));
    receive(payload_of(all));
    receive(payload_of(player));
    receive(payload_of(table));
    // Each list record makes a fixed run of calls: the data is set first and the redraw,
    // AsynsRooms or SynsRooms, comes last. The table sent at the end leaves no line, since the
    // menu has no use for it.
    EXPECT_EQ(journal, (Journal{"rooms 2", "AsynsRooms", "allrooms 2", "running 1", "SynsRooms", "menu ApllyOtvet vasya"}));

    journal.clear();
    // The menu nodes are removed so that the room list sent further down has no controller to
    // reach, as when the game has moved on to the table.
    engine.destroy(*engine.find("Main Camera"));
    engine.destroy(*engine.find("SrollRooms"));
    open_table();
    receive(payload_of(table));
    receive(payload_of(player));
    receive(payload_of(list));
    EXPECT_EQ(journal, (Journal{"SynsStol 36", "room ApllyOtvet vasya"}));

    // A modelroom coming from the server carries the room's state, which is shown as the text of
    // the node with this name.
    Node& what_now = engine.create_node("WhatNow");
    modelroom state;
    state.state = "Ожидание игроков";
    receive(payload_of(state));
    ASSERT_NE(what_now.text(), nullptr);
    EXPECT_EQ(what_now.text()->text, "Ожидание игроков");
}

TEST_F(GameConnection, NotificationsAtTheTable)
{
    go_online();
    open_table();
    auto reporter = std::make_shared<TestReporter>(journal);
    engine.set_service<AchievementReporter>(reporter);
    struct Case {
        std::string text;
        Journal expected;
    };
    // The player's own seat is 2, which explains the pairs of rows: cards taken by seat 1 are
    // animated while the same for seat 2 gives only the "Info" line, and a card thrown by seat 2
    // is ignored. AnimationVzyat adds its own animation for either seat.
    const std::vector<Case> cases{
        {"TakeRoomRespon:OK", {"SomeWrong 1"}},
        {"SomeTakeCarts:1", {"SomeTakeCarts 1", "Info ВЗЯЛ"}},
        {"SomeTakeCarts:2", {"Info ВЗЯЛ"}},
        {"CartsBito", {"BitoCart", "Info БИТО"}},
        {"GiveCartsFor:0!2-1!3", {"VudachaCarts 0!2 1!3"}},
        {"AnimationVzyat:1:pk", {"SomeTakeCarts 1", "Info ВЗЯЛ", "PicachuAnimationsTake 1 pk"}},
        {"AnimationVzyat:2:pk", {"Info ВЗЯЛ", "PicachuAnimationsTake 2 pk"}},
        {"KinulCarts:1:33:no", {"WhoKinulCarts 1 33 no"}},
        {"KinulCarts:2:33:no", {}},
        {"AnimKinut:3:12:jk", {"AnimationKinut 3 12 jk"}},
        {"INFO_FREIND|{\"FriendList\":[]}", {}},
        {"INFO_ABOUTSTOLPLAYRES|{\"ListOnStol\":[]}", {"SynsListPlayers {\"ListOnStol\":[]}"}},
        {"AboutYourStolLst!{\"KolodaAndStol\":\"2:3\"}", {"DesignStol 2:3"}},
        {"AboutYourStolLst!not json", {}},
        {"Achivment:5", {"achievement 5"}},
        {"Achivment:6", {}},
        {"Achivment:7", {"achievement 7"}},
        {"InfoAboutStolik:2:4", {"setTextKolvoPl 2 4"}},
        {"SerchFriend:yes", {"whatWant 2 yes"}},
        {"GoAwatPls!!", {"GoAway"}},
        {"nothing we know", {}},
        // The first row that matches wins.
        {"SomeTakeCarts:1:AnimationVzyat:1:pk", {"SomeTakeCarts 1", "Info ВЗЯЛ"}},
        {"CartsBito KinulCarts:1:2:no", {"BitoCart", "Info БИТО"}},
        // Fields that are not decimal integers, or missing, drop the notification.
        {"YourNumberInRoom:x", {}},
        {"SomeTakeCarts:one", {}},
        {"SomeTakeCarts", {}},
        {"KinulCarts:1:33", {}},
        {"KinulCarts:1:3x:no", {}},
        {"AnimKinut:3:12", {}},
        {"AnimationVzyat:1", {}},
    };
    for (const Case& c : cases) {
        journal.clear();
        receive(notification(c.text));
        EXPECT_EQ(journal, c.expected) << c.text;
    }
    // The malformed "YourNumberInRoom:x" above must leave the seat alone. The valid renumbering
    // comes after the loop because the rows depend on the seat being 2.
    EXPECT_EQ(session().yourNumver, 2);
    receive(notification("YourNumberInRoom:3"));
    EXPECT_EQ(session().yourNumver, 3);
    EXPECT_TRUE(session().ingame);

    journal.clear();
    session().Scene = "ROOM";
    receive(notification("InfoAboutStolik:1:2"));
    EXPECT_EQ(journal, (Journal{"setTextKolvoPl 1 2"})) << "\"room\" in any letter case";
}

// Meaning depends on the scene: "TakeRoomRespon:OK" shows the loading overlay here but calls
// SomeWrong at the table, and well-formed table notices such as "CartsBito" do nothing.
TEST_F(GameConnection, NotificationsInTheMenu)
{
    go_online();
    open_menu();
    struct Case {
        std::string text;
        Journal expected;
    };
    const std::vector<Case> cases{
        {"TakeRoomRespon:OK", {"ShowLoadingOverlay"}},
        {"INFO_FREIND|{\"FriendList\":[]}", {"SynsFriend {\"FriendList\":[]}"}},
        {"InfoAboutStolik:2:4", {}},
        {"SomeTakeCarts:1", {}},
        {"CartsBito", {}},
        {"SerchFriend:no", {"whatWant 2 no"}},
    };
    for (const Case& c : cases) {
        journal.clear();
        receive(notification(c.text));
        EXPECT_EQ(journal, c.expected) << c.text;
    }
    EXPECT_EQ(session().Friends, ":anna:boris:");

    endpoint().sent.clear();
    receive(notification("GoToCreatedRoom:55"));
    EXPECT_EQ(session().room, 55);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"TakeRoom:55:vasya"}));
    endpoint().sent.clear();
    // A number followed by other characters is refused as a whole, not read as 5, so no join is
    // sent.
    receive(notification("GoToCreatedRoom:5x"));
    EXPECT_TRUE(endpoint().sent.empty());
}

TEST_F(GameConnection, SeveralRecordsInOneMessageAreHandledInOrder)
{
    go_online();
    open_menu();
    Player player;
    player.Name = "vasya";
    auto payload = notification("INFO_FREIND|{}");
    auto second = payload_of(player);
    payload.insert(payload.end(), second.begin(), second.end());
    payload.insert(payload.end(), {1, 2, 3, 4, 5, 6, 7, 8});  // an unknown kind: the rest goes
    // A valid Player record placed after the unknown bytes. The journal holds a single "menu
    // ApllyOtvet vasya", so reading stops at the unknown kind and does not look for a later
    // record, while what was handled before it stands.
    payload.insert(payload.end(), second.begin(), second.end());
    receive(payload);
    EXPECT_EQ(journal, (Journal{"SynsFriend {}", "menu ApllyOtvet vasya"}));
}

// ---- Coming back after a loss ------------------------------------------------------------------------

namespace {

// One message as the server answers a sign-in: the profile, then the notices.
std::vector<std::uint8_t> sign_in_answer(const std::vector<std::string>& notices)
{
    std::vector<std::uint8_t> out;
    Player player;
    player.Name = "vasya";
    EXPECT_TRUE(append_record(out, player).ok());
    for (const std::string& text : notices)
        EXPECT_TRUE(append_record(out, info{text}).ok());
    return out;
}

} // namespace

// Lost at the table and back: the profile is asked for again on the new connection; what the
// server answers decides. A kept seat is taken back and the table asked for, with no reload of the
// scene ("SomeWrong"); a profile alone means the seat is gone; in the menu nothing is taken back.
TEST_F(GameConnection, BackAfterALossSignsInAgainAndTakesTheKeptSeatBack)
{
    // A spectator holds no seat: it watches its table again, or, refused (a profile alone), has lost it.
    enum class Then { Nothing, Seated, Watching, Refused };
    // In each row, answer holds the notices sent along with the profile, then is the server's next
    // reply, and then_sent lists what the client sends after the profile arrives. In the first row
    // "GoToCreatedRoom:17" draws "TakeRoom:17:vasya", and the acceptance draws
    // "AboutMyroomPLs:17".
    const struct {
        const char* scene;
        bool spectating;
        std::vector<std::string> answer;
        Then then;
        ClientSript::Rejoin outcome;
        std::vector<std::string> then_sent;
    } cases[] = {
        {"room", false, {"GoToCreatedRoom:17"}, Then::Seated, ClientSript::Rejoin::Seated,
         {"TakeRoom:17:vasya", "AboutMyroomPLs:17"}},
        {"room", false, {}, Then::Nothing, ClientSript::Rejoin::SeatLost, {}},
        {"main", false, {}, Then::Nothing, ClientSript::Rejoin::None, {}},
        {"room", true, {}, Then::Watching, ClientSript::Rejoin::None, {"WatchRoom:17:vasya"}},
        {"room", true, {}, Then::Refused, ClientSript::Rejoin::SeatLost, {"WatchRoom:17:vasya"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene + std::string(c.spectating ? " watching" : "") +
                     (c.answer.empty() ? " without a kept seat" : " with a kept seat"));
        // Every row gets its own engine, endpoint and journal, because session state and retry
        // timers left by one row would change the next.
        Engine world;
        std::vector<ScriptedEndpoint*> made;
        int stopped = 0;
        test_support::install_scripted_endpoints(world, stopped, [&](auto& endpoint) { made.push_back(&endpoint); });
        Journal seen;
        GameManager::of(world).Name = "vasya";
        GameManager::of(world).room = 17;
        GameManager::of(world).Scene = c.scene;
        GameManager::of(world).spectating = c.spectating;
        // The table's controller is present even in the "main" row, so what differs there is
        // decided by the session's Scene.
        world.create_node("Main Camera Room").add_component<TestRoomPlay>(seen);
        ClientSript& connection = world.create_node("Client").add_component<ClientSript>();
        world.step(0.016);
        ScriptedEndpoint& link = *made.at(0);
        link.connect_peer(7);
        world.step(0.016);
        // The first sign-in has to happen before the loss; it is this profile request that is
        // expected again on the new connection.
        connection.start_routine(connection.GetInfoAboutName("Main"));
        world.advance(0.1, 0.016);
        ASSERT_EQ(command_text(link.sent.back()), "MyNameInfo:vasya");

        link.drop_peer(7);
        world.step(0.016);
        // A negative lost_at means no loss is being counted. Only a loss at the table sets it, as
        // only there is a seat or a watched table at stake.
        EXPECT_EQ(connection.lost_at() >= 0, std::string(c.scene) == "room") << "only the table counts the grace";
        world.advance(1.0, 0.016);
        ASSERT_EQ(link.connects.size(), 2u) << "one attempt, a second after the loss";
        link.sent.clear();
        link.connect_peer(7);
        world.advance(0.1, 0.016);
        EXPECT_EQ(connection.reconnected, 1);
        // The server stays silent for three seconds, long enough for the profile request to be
        // repeated at least once.
        world.advance(3.0, 0.016);
        ASSERT_GE(link.sent.size(), 2u);
        EXPECT_EQ(command_text(link.sent[0]), "MyNameInfo:vasya") << "the profile asked for again";
        EXPECT_EQ(command_text(link.sent[1]), "MyNameInfo:vasya") << "and again while the server did not answer";
        link.sent.clear();

        // The profile precedes the notices in the same message, so the profile record alone must
        // not settle the matter: in the first row the kept seat is announced right after it and
        // the state has to be TakingSeat, not SeatLost.
        link.deliver(sign_in_answer(c.answer));
        world.step(0.016);
        if (c.then == Then::Seated) {
            EXPECT_EQ(connection.rejoin(), ClientSript::Rejoin::TakingSeat);
            link.deliver(notification("TakeRoomRespon:OK"));
            world.step(0.016);
        } else if (c.then == Then::Watching || c.then == Then::Refused) {
            EXPECT_EQ(connection.rejoin(), ClientSript::Rejoin::Rewatching);
            // A spectator's request gets either "Watching:17", which ends the rejoin normally, or
            // a bare profile, which counts as a refusal and ends in SeatLost.
            link.deliver(c.then == Then::Watching ? notification("Watching:17") : sign_in_answer({}));
            world.step(0.016);
        }
        std::vector<std::string> texts;
        for (auto& payload : link.sent)
            texts.push_back(command_text(payload));
        EXPECT_EQ(texts, c.then_sent);
        EXPECT_EQ(connection.rejoin(), c.outcome);
        // At the table "TakeRoomRespon:OK" normally calls SomeWrong with 1, as the notification
        // test shows. While a seat is being taken back the same reply must only lead to asking for
        // the table.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "SomeWrong 1"), 0) << "the table is not loaded again";
        // Five seconds is longer than the earlier wait in which the request was repeated, so a
        // repeat timer left running would show up as an extra message.
        world.advance(5.0, 0.016);
        EXPECT_EQ(link.sent.size(), c.then_sent.size()) << "answered: the profile is not asked for again";
        // The loss mark is cleared once the player is seated or watching again and remains only
        // when the place is lost.
        EXPECT_EQ(connection.lost_at() >= 0, c.outcome == ClientSript::Rejoin::SeatLost);
    }
}

// A server that has said nothing, not even to the keep-alive, for the link's silence is gone: the
// connection closes the link itself and tries again, as after a time-out; a moment less is a
// quiet link.
TEST_F(GameConnection, ALinkSilentForItsLimitCountsAsLost)
{
    go_online();
    // One millisecond under the limit keeps the link, and exactly the limit below closes it, so
    // the limit itself already counts as silence.
    endpoint().silence = client->silent_link - std::chrono::milliseconds(1);
    engine.step(0.016);
    EXPECT_EQ(client->server, 7);
    endpoint().silence = client->silent_link;
    engine.step(0.016);
    EXPECT_EQ(client->server, platform::kNoPeer);
    EXPECT_TRUE(client->retrying());
    // Slightly more than the one-second retry delay, so the attempt falls inside this span. Both
    // connects are counted on the first endpoint: the retry reuses it and does not ask the factory
    // for another.
    engine.advance(1.1, 0.016);
    EXPECT_EQ(endpoint().connects.size(), 2u) << "tried again a second later";
}
