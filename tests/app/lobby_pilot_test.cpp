// The pilot's lobby part on the real start-up and menu scenes, headless: it registers through the
// name panel (or finds the stored nickname), reaches the menu, and creates a room through the
// create-room panel and the deck choice, or joins one from the room list, and so enters a table.
// Both servers are one scripted endpoint that answers the commands the way the servers do.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pilot/lobby_pilot.h"
#include "core/GameManager.h"
#include "core/deployment_config.h"
#include "core/message_reader.h"
#include "core/records.h"
#include "core/text_fields.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "platform/latency_probe.h"
#include "platform/rewarded_video.h"
#include "scenes/menu_scene.h"
#include "scenes/startup_scene.h"
#include "startup/nickname_cipher.h"

using namespace durak;
using platform::Engine;
using platform::PeerId;

namespace {

// What the scripted servers heard, kept apart from the endpoints, which go with their connections.
struct Heard {
    // In order of arrival, from the entry and game connections together.
    std::vector<std::string> commands;
    // The rooms the client asked to create, as decoded from its records.
    std::vector<core::modelroom> rooms;
};

// Both servers: which one a connection talks to is told by the port it connects to.
class ScriptedServers final : public platform::Endpoint {
public:
    // The room lines the game server sends: the list of waiting rooms, and the lines of all rooms.
    ScriptedServers(platform::EndpointListener& listener, Heard& heard, std::vector<std::string> room_lines,
                    std::vector<std::string> all_lines = {})
        : m_listener(listener), m_heard(heard), m_room_lines(std::move(room_lines)), m_all_lines(std::move(all_lines))
    {
    }

    platform::Status start() override { return platform::ok_status(); }
    platform::Status start_server(const platform::ServerSettings&) override { return platform::Error{"client only"}; }
    void stop() override {}
    bool running() const override { return true; }
    std::uint16_t local_port() const override { return 40002; }
    void set_update_interval(std::chrono::milliseconds) override {}
    std::chrono::milliseconds update_interval() const override { return std::chrono::milliseconds(15); }
    platform::Result<PeerId> connect(std::string_view, std::uint16_t port, std::string_view) override
    {
        // The default entry port makes this endpoint the entry server and any other port the game
        // server; answer() chooses its replies by this flag.
        m_entry = port == core::DeploymentConfig{}.entry.port;
        // Queued for the next poll(), so that the caller already holds the returned peer id when
        // the listener hears of the connection.
        later([this] {
            m_connected = true;
            m_listener.on_peer_connected(5);
        });
        return PeerId{5};
    }
    platform::Status send(PeerId, std::span<const std::uint8_t> payload) override
    {
        // A text command is a little-endian 32-bit length and then that many bytes. "DeviceNonce"
        // has 11 characters, so it comes as 0B 00 00 00 and the text, 15 bytes in all.
        std::uint32_t n = payload.size() >= 4 ? payload[0] | payload[1] << 8 | payload[2] << 16 |
                                                    static_cast<std::uint32_t>(payload[3]) << 24
                                              : 0;
        // The length must match exactly; a payload that fails this is read as records instead.
        if (payload.size() >= 4 && payload.size() == 4 + n) {
            answer(std::string(payload.begin() + 4, payload.end()));
            return platform::ok_status();
        }
        // Only modelroom is subscribed, the record that creates a room. It is kept for the test
        // and answered with room number 5, which the client then sends back in TakeRoom.
        core::MessageReader reader;
        (void)reader.subscribe<core::modelroom>([this](core::modelroom& room, PeerId) {
            m_heard.rooms.push_back(room);
            notify("GoToCreatedRoom:5");
        });
        reader.read(payload, 5);
        return platform::ok_status();
    }
    void disconnect(PeerId) override {}
    std::size_t connected_peers() const override { return m_connected ? 1 : 0; }
    bool is_connected(PeerId) const override { return m_connected; }
    std::optional<platform::NetAddress> peer_address(PeerId) const override { return std::nullopt; }
    std::optional<std::chrono::milliseconds> round_trip(PeerId) const override { return std::chrono::milliseconds(20); }
    void poll() override
    {
        // The queue is taken out before its events run, because an event can lead the client to
        // send() again, which appends to m_due. Such a reply waits for the next poll() and cannot
        // disturb this loop.
        auto due = std::move(m_due);
        m_due.clear();
        for (auto& event : due)
            event();
    }
    void poll_wait(std::chrono::milliseconds) override { poll(); }

private:
    // Every reply passes through here, so the listener is called from poll() and not from inside
    // the client's own send() or connect().
    void later(std::function<void()> event) { m_due.push_back(std::move(event)); }
    template <typename Kind>
    void deliver(const Kind& record)
    {
        std::vector<std::uint8_t> payload;
        EXPECT_TRUE(core::append_record(payload, record).ok());
        // The event owns a copy of the payload, since the local one is gone by the time poll()
        // runs it.
        later([this, payload] { m_listener.on_data_received(5, payload); });
    }
    void notify(std::string text) { deliver(core::info{std::move(text)}); }

    // The device exchange is the same on both servers; after it the entry server answers
    // registration and session checks, and the game server the profile, seat and watch commands. A
    // command with no branch here is recorded and gets no reply.
    void answer(const std::string& command)
    {
        m_heard.commands.push_back(command);
        // Both servers ask the device for its proof first, and take it.
        if (command == "DeviceNonce") {
            notify("DeviceNonce:" + std::string(64, 'a'));
            return;
        }
        if (command.starts_with("DeviceProof:")) {
            notify(m_entry ? "DeviceProof:new" : "DeviceProof:ok");
            return;
        }
        // This branch returns whatever the command was, so a game command sent to the entry
        // connection stays unanswered.
        if (m_entry) {
            if (command.starts_with("Register:"))
                notify("OkIAmRegistedYou");
            else if (command.starts_with("ChechSesion:"))
                notify("ChechSesion:no");
            return;
        }
        // Everything after the first colon becomes the name, so "MyNameInfo:Alice" gives "Alice".
        // The profile, the waiting rooms and the list of all rooms go out as three separate
        // messages, in that order.
        if (command.starts_with("MyNameInfo:")) {
            core::Player profile;
            profile.Name = command.substr(command.find(':') + 1);
            profile.Monets = 1000;
            deliver(profile);
            core::roomlist list;
            list.arrrooms = m_room_lines;
            deliver(list);
            core::allrooms all;
            all.alrom = m_all_lines;
            deliver(all);
        } else if (command.starts_with("TakeRoom:")) {
            notify("TakeRoomRespon:OK");
        } else if (command.starts_with("WatchRoom:")) {
            // "WatchRoom:12:Alice" is answered with "Watching:12".
            notify("Watching:" + std::string(core::split_fields(command, ':').at(1)));
        }
    }

    platform::EndpointListener& m_listener;
    Heard& m_heard;
    std::vector<std::string> m_room_lines;
    std::vector<std::string> m_all_lines;
    std::vector<std::function<void()>> m_due;
    bool m_entry = false;
    bool m_connected = false;
};

// One client program with scripted servers and headless services. The constructor registers the
// services and scenes but loads none, so a test can first put a nickname into the store.
struct PilotRun {
    explicit PilotRun(std::vector<std::string> room_lines = {}, std::vector<std::string> all_lines = {})
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
            platform::EndpointFactory{[this, room_lines, all_lines](platform::EndpointListener& listener) {
                // Each connection gets an endpoint of its own with a copy of the room lines, while
                // all of them write to the one Heard.
                return std::make_unique<ScriptedServers>(listener, heard, room_lines, all_lines);
            }}));
        engine.set_service<platform::KeyValueStore>(store);
        engine.set_service<platform::LatencyProbe>(std::make_shared<platform::HeadlessLatencyProbe>());
        platform::install_game_services(engine, std::make_shared<platform::HeadlessGameServices>(engine));
        platform::install_rewarded_video(engine, std::make_shared<platform::HeadlessRewardedVideo>(engine));
        engine.register_scene(0, scenes::build_startup_scene);
        engine.register_scene(1, scenes::build_menu_scene);
        // Entering a table needs only a scene to load here, so a single node stands for the whole
        // room.
        engine.register_scene(2, [](Engine& e) { e.create_node("Main Camera Room"); });
    }

    // Frames of 20 ms, with the pilot looking after each, until a table or a failure.
    void fly(app::LobbyPilot& pilot, double limit = 60)
    {
        // The limit is in engine time: 60 s in steps of 0.02 s is about 3000 frames. When it runs
        // out the stage stays as it was, so a test must check which stage was reached.
        while (engine.time() < limit && pilot.stage() != app::LobbyStage::Table &&
               pilot.stage() != app::LobbyStage::Failed) {
            engine.step(0.02);
            pilot.tick();
        }
    }

    // Declared before the engine and so destroyed after it: the endpoints that the engine's
    // connections hold refer to this object.
    Heard heard;
    std::shared_ptr<platform::MemoryKeyValueStore> store = std::make_shared<platform::MemoryKeyValueStore>();
    Engine engine;
};

// Compares the whole command, name and number included, not a prefix.
bool heard_command(const Heard& heard, std::string_view command)
{
    return std::find(heard.commands.begin(), heard.commands.end(), command) != heard.commands.end();
}

} // namespace

TEST(LobbyPilot, RegistersAndCreatesARoomThroughThePanels)
{
    PilotRun run;
    run.engine.load_scene(0);
    app::LobbyPilotOptions options;
    options.nickname = "Alice";
    options.create_seats = 3;
    options.deck = "52";
    options.rules = "1:0:1";
    app::LobbyPilot pilot(run.engine, options);
    run.fly(pilot);

    ASSERT_EQ(pilot.stage(), app::LobbyStage::Table) << pilot.failure();
    EXPECT_EQ(pilot.summary(), "registered=yes");
    ASSERT_TRUE(pilot.menu_reached_at());
    EXPECT_GT(*pilot.menu_reached_at(), 6.2) << "the session stages come first";
    EXPECT_GT(*pilot.table_entered_at(), *pilot.menu_reached_at());
    // The entry server gets the nickname in lower case, while the seat request below keeps it as
    // typed.
    EXPECT_TRUE(heard_command(run.heard, "Register:alice:1"));
    EXPECT_TRUE(heard_command(run.heard, "TakeRoom:5:Alice"));
    // Exactly one, so a repeated tap on the create button would show here.
    ASSERT_EQ(run.heard.rooms.size(), 1u);
    EXPECT_EQ(run.heard.rooms[0].MaxPLayers, 3);
    EXPECT_EQ(run.heard.rooms[0].Type, "1:0:1");
    EXPECT_EQ(run.heard.rooms[0].max_in_koloda, "52");
    EXPECT_EQ(run.heard.rooms[0].NameGlavnogo, "Alice");
}

TEST(LobbyPilot, AStoredNicknameGoesThroughTheSessionCheckAndJoinsAListedRoom)
{
    // The lines differ in creator, seats (the sixth field, 3 and 2) and room number (the eighth, 8
    // and 9), so TakeRoom:9 can only mean the room of boris.
    PilotRun run({"Комната:anna:0:0:0:3:1:8:36:0", "Комната:boris:0:0:0:2:1:9:36:0"});
    core::DeploymentConfig config;
    // The stored name is encrypted with the secrets of the default configuration, and it must be
    // in the store before the start-up scene loads.
    auto stored = startup::encrypt_nickname("Alice", startup::nickname_secrets(config));
    ASSERT_TRUE(stored.ok());
    run.store->set_string("SaveName", *stored);
    run.engine.load_scene(0);
    app::LobbyPilotOptions options;
    // Differs from the stored name on purpose: the checks below find Alice in the commands and no
    // registration of this one.
    options.nickname = "Someone";
    options.join_creator = "boris";
    app::LobbyPilot pilot(run.engine, options);
    run.fly(pilot);

    ASSERT_EQ(pilot.stage(), app::LobbyStage::Table) << pilot.failure();
    EXPECT_EQ(pilot.summary(), "registered=no");
    EXPECT_TRUE(heard_command(run.heard, "ChechSesion:Alice"));
    EXPECT_FALSE(heard_command(run.heard, "Register:someone:1"));
    EXPECT_TRUE(heard_command(run.heard, "TakeRoom:9:Alice")) << "the 3-seat room is not listed under the seat filter of 2";
    EXPECT_EQ(core::GameManager::of(run.engine).room, 9);
}

TEST(LobbyPilot, AWatchingPilotTapsARunningRoomAndAJoiningOneLeavesItAlone)
{
    // Goes in as a line of all rooms, with the waiting list left empty. Its layout is not that of
    // a waiting room's line: the number, 12, is the sixth field.
    const std::vector<std::string> running = {"Комната:boris:000:2:2:12:36:0:1:boris"};
    for (bool watch : {true, false}) {
        PilotRun run({}, running);
        run.engine.load_scene(0);
        app::LobbyPilotOptions options;
        options.nickname = "Alice";
        options.watch = watch;
        app::LobbyPilot pilot(run.engine, options);
        // The joining pilot finds nothing to join and flies until the limit, so that pass takes
        // the full 40 s of engine time.
        run.fly(pilot, 40);
        // Checks both directions: the command must be there when watching and must be missing when
        // not.
        EXPECT_EQ(heard_command(run.heard, "WatchRoom:12:Alice"), watch);
        EXPECT_FALSE(heard_command(run.heard, "TakeRoom:12:Alice")) << "a running game has no seat to take";
        EXPECT_EQ(pilot.stage(), watch ? app::LobbyStage::Table : app::LobbyStage::Menu) << pilot.failure();
        EXPECT_EQ(core::GameManager::of(run.engine).spectating, watch);
    }
}
