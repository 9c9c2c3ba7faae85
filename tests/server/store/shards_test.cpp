// Two game servers (shards) on one PostgreSQL database: one economy. A player registered on one
// signs in on the other with the same coins; friends and invitations reach a friend on the other
// shard; one account playing on both at once holds one stake; a shard killed mid-game returns only
// its own held stakes when it starts again.

#include "server/support/protocol_client.h"
#include "server/support/postgres_cluster.h"
#include "server/app/server_app.h"
#include "server/app/server_clock.h"
#include "server/support/server_fixture.h"
#include "server/support/server_process.h"
#include "server/store/postgres_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace durak::server::testing {
namespace {

bool holds_notice_starting(const ProtocolClient& client, std::string_view prefix)
{
    for (const std::string& notice : client.notices())
        if (notice.starts_with(prefix))
            return true;
    return false;
}

class ShardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        m_cluster = PostgresCluster::shared(why);
        if (m_cluster == nullptr)
            GTEST_SKIP() << "shards not tested: " << why;
        m_uri = m_cluster->create_database();
        for (const char* name : {"shard-a", "shard-b"}) {
            ServerSettings s;
            s.game = ListenAddress{"127.0.0.1", 0, std::string(kGameKey)};
            s.entry = ListenAddress{"127.0.0.1", 0, std::string(kEntryKey)};
            s.store_uri = m_uri;
            s.server_name = name;
            s.bots = false;
            auto app = ServerApp::open(s, m_clock);
            ASSERT_TRUE(app) << app.error();
            m_shards.push_back(std::move(*app));
        }
    }
    void TearDown() override
    {
        m_clients.clear();
        m_shards.clear();
    }

    ServerApp& shard(int i) { return *m_shards[static_cast<std::size_t>(i)]; }

    bool pump_until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (auto& app : m_shards)
                app->run_once(std::chrono::milliseconds(0));
            for (auto& client : m_clients)
                client->poll(std::chrono::milliseconds(0));
        }
        return true;
    }

    void register_on(int i, std::string_view name)
    {
        auto& entry = *m_clients.emplace_back(std::make_unique<ProtocolClient>());
        entry.connect(shard(i).entry_port(), kEntryKey);
        ASSERT_TRUE(pump_until([&] { return entry.connected(); }));
        entry.prove_then(name, core::DeviceRole::Entry, device_seed_of(name), "Register:" + std::string(name) + ":1");
        ASSERT_TRUE(pump_until([&] { return !entry.notices().empty(); }));
        ASSERT_EQ(entry.notices().front(), "OkIAmRegistedYou");
    }

    ProtocolClient& sign_in_on(int i, std::string_view name)
    {
        auto& client = *m_clients.emplace_back(std::make_unique<ProtocolClient>());
        client.connect(shard(i).game_port(), kGameKey);
        EXPECT_TRUE(pump_until([&] { return client.connected(); }));
        client.prove_then(name, core::DeviceRole::Game, device_seed_of(name), "MyNameInfo:" + std::string(name));
        EXPECT_TRUE(pump_until([&] { return client.received().size() >= 4; })) << name;
        return client;
    }

    PostgresCluster* m_cluster = nullptr;
    std::string m_uri;
    ManualClock m_clock;
    std::vector<std::unique_ptr<ServerApp>> m_shards;
    std::deque<std::unique_ptr<ProtocolClient>> m_clients;
};

TEST_F(ShardsTest, AccountsFriendsAndInvitationsReachAcrossShards)
{
    register_on(0, "alice");
    register_on(1, "bob");
    ProtocolClient& alice = sign_in_on(1, "alice"); // registered on A, playing on B
    ProtocolClient& bob = sign_in_on(0, "bob");
    ASSERT_NE(alice.last_player(), nullptr);
    EXPECT_EQ(alice.last_player()->Monets, 1'000);

    // Coins spent on B show on A.
    alice.send_command("IBuyWhat:2avatarka:alice");
    ASSERT_TRUE(pump_until([&] { return alice.players() >= 2; }));
    ProtocolClient& alice_on_a = sign_in_on(0, "alice");
    EXPECT_EQ(alice_on_a.last_player()->Monets, 1'000);
    alice_on_a.disconnect();

    // A friend made on B is told on A.
    bob.clear();
    alice.send_command("AddToFriend:bob:alice");
    ASSERT_TRUE(pump_until([&] { return holds_notice_starting(bob, "INFO_FREIND|") && bob.last_player() != nullptr; }));
    EXPECT_EQ(bob.last_player()->Friends, "alice");

    // An invitation to a room on B reaches bob on A; its code is no room of A's.
    alice.send_room(room_request("alice", "0", 3));
    ASSERT_TRUE(pump_until([&] { return holds_notice_starting(alice, "GoToCreatedRoom:"); }));
    std::string code;
    for (const std::string& n : alice.notices())
        if (n.starts_with("GoToCreatedRoom:"))
            code = n.substr(std::string_view("GoToCreatedRoom:").size());
    bob.clear();
    alice.send_command("InviteToStol:bob:" + code + ":alice");
    ASSERT_TRUE(pump_until([&] { return bob.last_player() != nullptr; }));
    EXPECT_EQ(bob.last_player()->Alert.substr(0, code.size() + 1), code + ":");
    EXPECT_NE(bob.last_player()->Alert.find("Вас пригласили"), std::string::npos);

    bob.clear();
    bob.send_room(room_request("bob", "0", 3));
    ASSERT_TRUE(pump_until([&] { return holds_notice_starting(bob, "GoToCreatedRoom:"); }));
    EXPECT_FALSE(bob.has_notice("GoToCreatedRoom:" + code)) << "room codes are counted across shards";
}

TEST_F(ShardsTest, OneAccountStakingOnBothShardsHoldsOneStake)
{
    register_on(0, "carol");
    ProtocolClient& on_a = sign_in_on(0, "carol");
    ProtocolClient& on_b = sign_in_on(1, "carol");
    ASSERT_EQ(on_a.last_player()->Monets, 1'000);

    // Each session sees 1 000 coins and asks for a stake of 800 at the same turn of both loops.
    on_a.send_room(room_request("carol", "800", 3));
    on_b.send_room(room_request("carol", "800", 3));
    ASSERT_TRUE(pump_until([&] {
        return (holds_notice_starting(on_a, "GoToCreatedRoom:") || on_a.players() >= 2) &&
               (holds_notice_starting(on_b, "GoToCreatedRoom:") || on_b.players() >= 2);
    }));
    const int rooms = holds_notice_starting(on_a, "GoToCreatedRoom:") + holds_notice_starting(on_b, "GoToCreatedRoom:");
    EXPECT_EQ(rooms, 1);
    const std::string database = m_uri.substr(14, m_uri.find('?') - 14);
    EXPECT_EQ(m_cluster->query_integer(database, "SELECT coins FROM accounts WHERE name_key = 'carol'"), 200);
    EXPECT_EQ(m_cluster->query_integer(database, "SELECT held_stake FROM accounts WHERE name_key = 'carol'"), 800);
}

// The real program as shards of one database.
class ShardProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        cluster = PostgresCluster::shared(why);
        if (cluster == nullptr)
            GTEST_SKIP() << "shards not tested: " << why;
        uri = cluster->create_database();
        database = uri.substr(14, uri.find('?') - 14);
    }

    // A shard's command line: ports the system picks, the test's database, its name, and more.
    std::vector<std::string> shard(const char* name, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args{"--game", "127.0.0.1:0", "--entry", "127.0.0.1:0", "--store", uri,
                                      "--server-name", name};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    const std::vector<std::string> env = {"DURAK_GAME_KEY=ShardGame", "DURAK_ENTRY_KEY=ShardEntry"};
    PostgresCluster* cluster = nullptr;
    std::string uri;
    std::string database;
};

// Killed with SIGKILL in the middle of its games.
TEST_F(ShardProcesses, AKilledShardReturnsOnlyItsOwnStakesAtRestart)
{
    const auto args = [&](const char* name) { return shard(name, {"--bots", "on", "--bot-wait", "0"}); };
    const auto held = [&](const char* name) {
        return cluster->query_integer(database, std::string("SELECT held_stake FROM accounts WHERE name_key = '") +
                                                    name + "'");
    };
    const auto coins = [&](const char* name) {
        return cluster->query_integer(database, std::string("SELECT coins FROM accounts WHERE name_key = '") + name +
                                                    "'");
    };

    auto a = std::make_unique<ServerProcess>(args("shard-a"), env);
    ServerProcess b(args("shard-b"), env);
    Ports ports_a = listening_ports(a->first_line());
    const Ports ports_b = listening_ports(b.first_line());
    ASSERT_NE(ports_a.game, 0);
    ASSERT_NE(ports_b.game, 0);

    // dora plays on A, egor on B; bots fill both tables at once and the games start.
    struct Player {
        const char* name;
        const Ports& ports;
        const char* stake;
        ProtocolClient entry, game;
    };
    Player dora{"dora", ports_a, "300", {}, {}};
    Player egor{"egor", ports_b, "400", {}, {}};
    for (Player* p : {&dora, &egor}) {
        p->entry.connect(p->ports.entry, "ShardEntry");
        p->game.connect(p->ports.game, "ShardGame");
        ASSERT_TRUE(pump({&p->entry, &p->game}, [&] { return p->entry.connected() && p->game.connected(); }));
        p->entry.prove_then(p->name, core::DeviceRole::Entry, device_seed_of(p->name), "Register:" + std::string(p->name) + ":1");
        ASSERT_TRUE(pump({&p->entry}, [&] { return p->entry.has_notice("OkIAmRegistedYou"); }));
        p->game.prove_then(p->name, core::DeviceRole::Game, device_seed_of(p->name), "MyNameInfo:" + std::string(p->name));
        ASSERT_TRUE(pump({&p->game}, [&] { return p->game.last_player() != nullptr; }));
        p->game.send_room(room_request(p->name, p->stake));
        ASSERT_TRUE(pump({&p->game}, [&] { return holds_notice_starting(p->game, "GoToCreatedRoom:"); }));
        std::string code;
        for (const std::string& n : p->game.notices())
            if (n.starts_with("GoToCreatedRoom:"))
                code = n.substr(std::string_view("GoToCreatedRoom:").size());
        p->game.send_command("TakeRoom:" + code + ":" + p->name);
        p->game.send_command("AboutMyroomPLs:" + code);
        p->game.send_command("IAmReady:true:" + code + ":0");
        // The game is under way once a snapshot of a dealt table arrives.
        ASSERT_TRUE(pump({&p->game}, [&] {
            for (const Received& r : p->game.received())
                if (const auto* t = std::get_if<core::Tables>(&r); t != nullptr && t->nachalo && !t->GameOver)
                    return true;
            return false;
        })) << p->name;
    }
    EXPECT_EQ(held("dora"), 300);
    EXPECT_EQ(held("egor"), 400);

    EXPECT_EQ(a->stop(SIGKILL), 128 + SIGKILL);
    a = std::make_unique<ServerProcess>(args("shard-a"), env);
    ports_a = listening_ports(a->first_line());
    ASSERT_NE(ports_a.game, 0);
    EXPECT_EQ(held("dora"), 0) << "shard A returned its own stake at its start";
    EXPECT_EQ(coins("dora"), 1'000);
    EXPECT_EQ(held("egor"), 400) << "egor's game on shard B goes on";
    EXPECT_EQ(coins("egor"), 600);

    EXPECT_EQ(b.stop(SIGTERM), 0);
    EXPECT_EQ(held("egor"), 0);
    EXPECT_EQ(coins("egor"), 1'000);
}

TEST_F(ShardProcesses, ASecondProcessUnderTheSameServerNameRefusesToStartAndChangesNothing)
{
    ServerProcess first(shard("shard-a"), env);
    ASSERT_NE(listening_ports(first.first_line()).game, 0);
    // A game of shard-a holds anna's stake.
    {
        auto store = PostgresStore::open(uri, {}, "shard-a");
        ASSERT_TRUE(store);
        const auto anna = (*store)->register_account("anna", "1");
        ASSERT_TRUE(anna);
        ASSERT_TRUE((*store)->take_stake(*anna, 300));
    }

    TempDir dir;
    const auto log = dir.path() / "second.log";
    ServerProcess second(shard("shard-a"), env, log.string());
    EXPECT_EQ(second.first_line(), "") << "it never listens";
    EXPECT_EQ(second.stop(0), 1);
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("another server process serves the server name shard-a"), std::string::npos) << said;
    EXPECT_EQ(cluster->query_integer(database, "SELECT held_stake FROM accounts WHERE name_key = 'anna'"), 300);

    // Another name is another shard.
    ServerProcess other(shard("shard-b"), env);
    EXPECT_NE(listening_ports(other.first_line()).game, 0);
    EXPECT_EQ(first.stop(SIGTERM), 0);
}

} // namespace
} // namespace durak::server::testing
