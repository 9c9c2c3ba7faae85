// The whole server: what survives a restart, the stakes a stop or a crash leaves behind, the
// embedded server on its own thread, and the `durak-server` program with its listening line,
// environment keys and clean exit on SIGTERM.

#include "server/support/server_fixture.h"
#include "support/connect_flood.h"
#include "server/support/server_process.h"

#include "core/text_fields.h"
#include "platform/log.h"
#include "server/store/sqlite_store.h"

#include <signal.h>

#include <fstream>

namespace durak::server::testing {
namespace {

// Runs whole servers on real SQLite files and talks to them as players do, over loopback sockets.
// The fixture's tests pump server and clients together, then restart or stop the server and read
// balances either from a client's last profile or from the database opened a second time. The
// later tests use a server on a thread of its own and the separate program, where the clients have
// to be polled on their own. A stake leaves the balance as soon as it is taken, so a full balance
// afterwards means that it came back.
class ServerAppTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // Set before the start, because accounts registered afterwards begin with this balance and
        // the expected sums below are counted from it.
        settings.store.start_coins = 50'000;
        start_server();
    }
};

TEST_F(ServerAppTest, AcknowledgedChangesSurviveARestart)
{
    register_player("alice");
    register_player("bob");
    {
        // The inner block ends this reference before the restart and lets the name alice be
        // declared again for the new session.
        ProtocolClient& alice = sign_in("alice");
        command(alice, "IBuyWhat:2avatarka:alice");
        command(alice, "SetAccesss:avatar:2:alice");
        command(alice, "AddToFriend:bob:alice", 2);
        command(alice, "ILookedReklama:alice:don");
        command(alice, "AchivmentSuccses:4:alice", 0);
        // Lets outstanding traffic finish first, so that the restart meets changes the server has
        // already taken in.
        settle(alice);
    }
    restart_server();

    ProtocolClient& alice = sign_in("alice");
    const core::Player& player = *alice.last_player();
    EXPECT_EQ(player.Monets, 45'000);
    EXPECT_EQ(player.DonMonets, 2);
    EXPECT_EQ(player.Avatar, "2");
    EXPECT_EQ(player.Friends, "bob");
    EXPECT_EQ(player.Dostijeniy, "4");
    EXPECT_NE(alice.notices().back().find(R"("Name":"bob")"), std::string::npos) << alice.notices().back();
    // The video window is kept across the restart.
    command(alice, "ILookedReklama:alice:don");
    // Still 2, as before the restart: a window forgotten with the old server would have let this
    // second video pay again.
    EXPECT_EQ(alice.last_player()->DonMonets, 2);
}

TEST_F(ServerAppTest, APlayerSignsInDuringAFloodOfHalfOpenConnectsToBothServers)
{
    test_support::ConnectFlood flood;
    // Where the second loopback address cannot be used, the test is skipped, not failed.
    if (!flood.ready())
        GTEST_SKIP() << "no socket on 127.0.0.2";
    // More half-open connects than the entry server's default of 256 peers, to each server.
    for (std::uint32_t id = 1; id <= 300; ++id) {
        // Each id stands for another connect. If every half-open one took a peer slot, 256 would
        // fill the entry server and the other 44 would already find it full.
        flood.send_connect(server().entry_port(), id);
        flood.send_connect(server().game_port(), id);
    }
    // Fifty short rounds let the server read the flood before dora's first packet, so she really
    // arrives after it.
    for (int i = 0; i < 50; ++i)
        server().run_once(std::chrono::milliseconds(1));
    register_player("dora");
    ProtocolClient& dora = sign_in("dora");
    EXPECT_EQ(dora.last_player()->Name, "dora");
}

TEST_F(ServerAppTest, BrowserAndDesktopPlayersShareBothServersOverWebSocketAndUdp)
{
    // Port 0 lets the system choose. The listener has no key of its own: the cases below show that
    // each path asks for the key of its server.
    settings.websocket = ListenAddress{"127.0.0.1", 0, ""};
    restart_server();
    ASSERT_NE(server().websocket_port(), 0);
    EXPECT_NE(server().listening_line().find(" websocket=127.0.0.1:" + std::to_string(server().websocket_port())),
              std::string::npos);

    register_player("wendy", "1", Over::WebSocket);
    register_player("uma");
    ProtocolClient& wendy = sign_in("wendy", Over::WebSocket);
    ProtocolClient& uma = sign_in("uma");
    EXPECT_EQ(wendy.last_player()->Name, "wendy");
    EXPECT_EQ(uma.last_player()->Name, "uma");
    // A friendship asked for over WebSocket is seen by the player on UDP: one server holds both.
    command(wendy, "AddToFriend:uma:wendy", 2);
    // Takes in whatever the friendship itself sends to uma before she asks for her profile.
    settle(uma);
    command(uma, "MyNameInfo:uma", 4);
    EXPECT_EQ(uma.last_player()->Friends, "wendy");

    // The refusals are the UDP side's: a wrong key, and the entry's key at the game's path.
    struct Case {
        const char* name;
        bool game;
        std::string_view key;
    };
    // Two of the three keys are valid ones used at the other server's path, so a check that
    // accepted either key at both paths would fail here.
    for (const Case& c : {Case{"wrong key at /game", true, "nope"}, Case{"entry key at /game", true, kEntryKey},
                          Case{"game key at /entry", false, kGameKey}}) {
        SCOPED_TRACE(c.name);
        ProtocolClient& refused = c.game ? connect_game(c.key, Over::WebSocket) : connect_entry(c.key, Over::WebSocket);
        EXPECT_EQ(refused.disconnected(), platform::DisconnectReason::ConnectionRejected);
    }
}

TEST_F(ServerAppTest, StoppingEndsEveryTableWithTheStakesReturned)
{
    register_player("alice");
    register_player("bob");
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    alice.send_room(room_request("alice", "5000"));
    // The empty check must come first, since back() on an empty list is undefined.
    ASSERT_TRUE(pump_until([&] { return !alice.notices().empty() && alice.notices().back().starts_with("GoTo"); }));
    // The room code is the second field: GoToCreatedRoom:1 gives 1.
    const std::string code(core::split_fields(alice.notices().back(), ':')[1]);
    command(bob, "TakeRoom:" + code + ":bob", 2);
    ASSERT_TRUE(bob.has_notice("TakeRoomRespon:OK"));

    server().shutdown();
    // The database is read only after both clients have been cut off, when the shutdown has run
    // its course.
    ASSERT_TRUE(pump_until([&] { return alice.disconnected() && bob.disconnected(); }));
    auto store = SqliteStore::open(database());
    ASSERT_TRUE(store);
    // Each player staked 5'000 of 50'000, so a stake still held would show here as 45'000.
    for (const char* name : {"alice", "bob"})
        EXPECT_EQ(store->load_profile(**store->find_account(name))->Monets, 50'000) << name;
}

TEST_F(ServerAppTest, AStakeLeftHeldByACrashIsReturnedAtStart)
{
    register_player("alice");
    {
        // What a killed server leaves: a stake held for a table that no longer exists.
        auto store = SqliteStore::open(database());
        ASSERT_TRUE(store);
        // Written straight to the database, so the running server has no table for it. Until it is
        // returned alice has 47'500 coins.
        ASSERT_TRUE(store->take_stake(**store->find_account("alice"), 2500));
    }
    restart_server();
    ProtocolClient& alice = sign_in("alice");
    EXPECT_EQ(alice.last_player()->Monets, 50'000);
}

// Nothing pumps the server here: it has to answer from its own thread while the test polls only
// the client.
TEST(EmbeddedServer, RunsOnItsOwnThreadUntilStopped)
{
    TempDir dir;
    ServerSettings settings;
    settings.game = ListenAddress{"127.0.0.1", 0, "EmbeddedG"};
    settings.entry = ListenAddress{"127.0.0.1", 0, "EmbeddedE"};
    settings.database = dir.path() / "accounts.sqlite3";

    EmbeddedServer server;
    ASSERT_TRUE(server.start(settings));
    EXPECT_TRUE(server.running());
    // The refused second start must leave the first server working, which the registration below
    // then relies on.
    EXPECT_FALSE(server.start(settings)) << "one server at a time";

    ProtocolClient entry;
    entry.connect(server.entry_port(), "EmbeddedE");
    // Bounds the wait, so a server that never answers fails the test and does not hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool sent = false;
    while (entry.notices().empty() && !entry.disconnected() && std::chrono::steady_clock::now() < deadline) {
        entry.poll(std::chrono::milliseconds(1));
        // The client stays connected over many rounds; without the flag each of them would send
        // the registration again.
        if (entry.connected() && !sent) {
            entry.prove_then("embedded", core::DeviceRole::Entry, device_seed_of("embedded"), "Register:embedded:12");
            sent = true;
        }
    }
    // Compares the whole list, so a timeout (no notice) and an extra notice both fail.
    EXPECT_EQ(entry.notices(), std::vector<std::string>{"OkIAmRegistedYou"});

    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.game_port(), 0);
    auto store = SqliteStore::open(settings.database);
    ASSERT_TRUE(store);
    EXPECT_TRUE(*store->find_account("embedded"));

    // The same object is started again after its stop, now with a folder that does not exist. The
    // failed start has to report the reason and leave it not running.
    settings.database = dir.path() / "no-such-folder" / "accounts.sqlite3";
    auto refused = server.start(settings);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("cannot open the database"), std::string::npos) << refused.error();
    EXPECT_FALSE(server.running());
}

// --- The program --------------------------------------------------------------------------------

TEST(DurakServerProgram, ListensWithFileAndEnvironmentSettingsAndStopsOnSigterm)
{
    TempDir dir;
    const auto config = dir.path() / "server.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program reads it. The entry key is left out on purpose of the environment variable
    // below.
    std::ofstream(config) << R"({"game": {"host": "127.0.0.1", "port": 0, "key": "FileGameKey"},
                                 "entry": {"host": "127.0.0.1", "port": 0},
                                 "database": "accounts.sqlite3", "start_coins": 700})";
    const std::vector<std::string> args = {"--config", config.string()};
    const std::vector<std::string> env = {"DURAK_ENTRY_KEY=EnvEntryKey"};

    Ports ports;
    {
        ServerProcess server(args, env);
        // Both ports were asked for as 0, so the listening line is where the test learns the real
        // ones.
        ports = listening_ports(server.first_line());
        ASSERT_NE(ports.entry, 0);

        ProtocolClient entry;
        entry.connect(ports.entry, "EnvEntryKey");
        ProtocolClient game;
        game.connect(ports.game, "FileGameKey");
        ProtocolClient outdated;
        // This is the entry server's built-in key, which must stop working once the environment
        // gives another.
        outdated.connect(ports.entry, "DurakEntry");
        ASSERT_TRUE(pump({&entry, &game, &outdated}, [&] { return entry.connected() && game.connected(); }));
        ASSERT_TRUE(pump({&outdated}, [&] { return outdated.disconnected().has_value(); }));
        EXPECT_EQ(outdated.disconnected(), platform::DisconnectReason::ConnectionRejected);

        entry.prove_then("alice", core::DeviceRole::Entry, device_seed_of("alice"), "Register:alice:1");
        ASSERT_TRUE(pump({&entry, &game}, [&] { return !entry.notices().empty(); }));
        EXPECT_EQ(entry.notices(), std::vector<std::string>{"OkIAmRegistedYou"});
        game.prove_then("alice", core::DeviceRole::Game, device_seed_of("alice"), "MyNameInfo:alice");
        ASSERT_TRUE(pump({&entry, &game}, [&] { return game.last_player() != nullptr; }));
        // The 700 comes from start_coins in the file; the built-in default is 1000.
        EXPECT_EQ(game.last_player()->Monets, 700);

        // A stake held when the process is killed goes back at the next start.
        game.send_room(room_request("alice", "300"));
        ASSERT_TRUE(pump({&game}, [&] { return game.has_notice("GoToCreatedRoom:1"); }));
        // SIGKILL cannot be caught, so the process has no chance to return the 300 itself. The
        // code follows the shell's rule of 128 plus the signal, here 137.
        EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    }

    ServerProcess server(args, env);
    ports = listening_ports(server.first_line());
    ASSERT_NE(ports.game, 0);
    ProtocolClient game;
    game.connect(ports.game, "FileGameKey");
    ASSERT_TRUE(pump({&game}, [&] { return game.connected(); }));
    game.prove_then("alice", core::DeviceRole::Game, device_seed_of("alice"), "MyNameInfo:alice");
    ASSERT_TRUE(pump({&game}, [&] { return game.last_player() != nullptr; }));
    // 700 - 300 left 400 at the kill; the new process put the 300 back before alice asked.
    EXPECT_EQ(game.last_player()->Monets, 700);

    // Zero means the program handled the signal and left by itself; death by SIGTERM would be 128
    // + 15 = 143.
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_TRUE(pump({&game}, [&] { return game.disconnected().has_value(); })) << "connections are closed";
}

// Returns the whole file as text; a file that cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DurakServerProgram, ASecondProcessOnTheSameDatabaseRefusesToStartAndChangesNothing)
{
    TempDir dir;
    const auto database = dir.path() / "accounts.sqlite3";
    const std::vector<std::string> args = {"--db", database.string(), "--game", "127.0.0.1:0", "--entry",
                                           "127.0.0.1:0"};
    const std::vector<std::string> env = {"DURAK_GAME_KEY=LeaseGame", "DURAK_ENTRY_KEY=LeaseEntry"};
    ServerProcess first(args, env);
    ASSERT_NE(listening_ports(first.first_line()).game, 0);
    // A game of the first server holds alice's stake.
    AccountId alice = 0;
    {
        auto store = SqliteStore::open(database);
        ASSERT_TRUE(store);
        alice = *store->register_account("alice", "1");
        // The account starts with the default 1000 coins, so 700 remain while the stake is held.
        ASSERT_TRUE(store->take_stake(alice, 300));
    }

    const auto log = dir.path() / "second.log";
    ServerProcess second(args, env, log.string());
    EXPECT_EQ(second.first_line(), "") << "it never listens";
    // Signal 0 ends nothing, so the 1 is the exit code the second process chose itself.
    EXPECT_EQ(second.stop(0), 1);
    EXPECT_NE(read_text(log).find("another server process serves this database"), std::string::npos)
        << read_text(log);
    auto store = SqliteStore::open(database);
    ASSERT_TRUE(store);
    // A start normally returns held stakes, which would make this 1000. The refusal therefore has
    // to come before that step, or the first server's game would lose its stake.
    EXPECT_EQ(store->load_profile(alice)->Monets, 700) << "the stake stays held for the first server's game";
    EXPECT_EQ(first.stop(SIGTERM), 0);
}

} // namespace
} // namespace durak::server::testing
