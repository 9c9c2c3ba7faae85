// What a table's seats, stakes and result go through when something refuses or fails: a room
// change the server refuses, and the database gone at a game's end.

#include "server/support/postgres_cluster.h"
#include "server/support/table_driver.h"

#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

// --- A refused room change ------------------------------------------------------------------------

class RoomChangeTest : public TableTest {
protected:
    void SetUp() override
    {
        start_server();
        open_table({"alice", "bob"}, TableSpec{});
        // A full room elsewhere, for a join that must be refused.
        for (const char* name : {"carol", "dave"})
            register_player(name);
        ProtocolClient& carol = sign_in("carol");
        carol.send_room(room_request("carol", "100"));
        ASSERT_TRUE(pump_until([&] { return !notices_starting(carol, "GoToCreatedRoom:").empty(); }));
        m_full = std::string(core::split_fields(notices_starting(carol, "GoToCreatedRoom:").back(), ':')[1]);
        command(sign_in("dave"), "TakeRoom:" + m_full + ":dave", 2);
    }

    // Sends a request of alice's and waits for the profile with which a refusal answers.
    void refused(const std::function<void(ProtocolClient&)>& send, const std::string& what)
    {
        ProtocolClient& alice = *seated[0];
        const std::size_t before = alice.players();
        send(alice);
        ASSERT_TRUE(pump_until([&] { return alice.players() > before; })) << what;
        EXPECT_FALSE(alice.last_player()->Alert.empty()) << what << ": the refusal is shown";
    }

    // alice sits where she sat, her stake held in the store, and so does bob.
    void expect_seated_as_before(const std::string& what)
    {
        for (int seat : {0, 1}) {
            const Seat& person = table_seat(seat);
            EXPECT_EQ(person.name, names[static_cast<std::size_t>(seat)]) << what;
            EXPECT_TRUE(person.stake_held) << what;
            EXPECT_EQ(stored_profile(person.name).Monets, 900) << what << ": " << person.name;
        }
        EXPECT_FALSE(seated[0]->has_notice("GoToCreatedRoom:" + std::to_string(m_code + 2))) << what;
    }

    std::string m_full;
};

TEST_F(RoomChangeTest, ARefusedCreationOrJoinLeavesTheSeatAndItsStakeAsTheyWere)
{
    const struct {
        const char* what;
        std::function<void(ProtocolClient&)> send;
    } requests[] = {
        {"a room above the coins, counting the stake back",
         [](ProtocolClient& c) { c.send_room(room_request("alice", "1001")); }},
        {"a room of seven seats", [](ProtocolClient& c) { c.send_room(room_request("alice", "100", 7)); }},
        {"a full room", [&](ProtocolClient& c) { c.send_command("TakeRoom:" + m_full + ":alice"); }},
        {"a room that is gone", [](ProtocolClient& c) { c.send_command("TakeRoom:999:alice"); }},
    };
    for (const bool running : {false, true}) {
        if (running) {
            ready_all();
            ASSERT_TRUE(table().rules());
        }
        for (const auto& request : requests) {
            const std::string what = std::string(request.what) + (running ? ", during a game" : ", at a waiting table");
            refused(request.send, what);
            expect_seated_as_before(what);
            EXPECT_EQ(table().rules() != nullptr, running) << what << ": the game goes on";
        }
    }
}

TEST_F(RoomChangeTest, AnAcceptedCreationCountsTheStakeLeavingGivesBack)
{
    // 900 coins and 100 held: a room of 1 000 is within reach once the old seat is left.
    ProtocolClient& alice = *seated[0];
    alice.send_room(room_request("alice", "1000"));
    ASSERT_TRUE(pump_until([&] { return notices_starting(alice, "GoToCreatedRoom:").size() == 2; }));
    EXPECT_EQ(table_seat(1).name, "bob");
    EXPECT_EQ(table().rules(), nullptr);
    const Room* old = server().game().lobby().find_room(m_code);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->people(), 1) << "alice left the old room";
    EXPECT_EQ(stored_profile("alice").Monets, 0) << "the new room holds all her coins";
}

// --- The database gone at a game's end ------------------------------------------------------------

class DatabaseGoneTest : public TableTest {
protected:
    void SetUp() override
    {
        std::string why;
        m_cluster = PostgresCluster::shared(why);
        if (m_cluster == nullptr)
            GTEST_SKIP() << "PostgreSQL not tested: " << why;
        const std::string uri = m_cluster->create_database();
        m_database = uri.substr(std::string("postgresql:///").size(),
                                uri.find('?') - std::string("postgresql:///").size());
        settings.store_uri = uri;
        settings.server_name = "results";
        settings.bots = false;
        start_server();
    }
    void TearDown() override
    {
        if (m_cluster != nullptr && !m_running)
            (void)m_cluster->start();
    }

    long long stored(const std::string& column, const std::string& name) const
    {
        return m_cluster->query_integer(m_database, "SELECT " + column + " FROM accounts WHERE name_key = '" + name + "'");
    }

    PostgresCluster* m_cluster = nullptr;
    std::string m_database;
    bool m_running = true;
};

TEST_F(DatabaseGoneTest, ATableWhoseDatabaseStoppedAtTheGamesEndIsSettledOnceWhenItReturns)
{
    open_table({"alice", "bob"}, TableSpec{});
    ready_all();
    // The moves need no database; the game's end does.
    ASSERT_TRUE(m_cluster->stop());
    m_running = false;
    ASSERT_TRUE(play_to_the_end(23));
    EXPECT_EQ(table().games_played(), 1);

    // The shard goes on serving: a command is answered while the database is away.
    ProtocolClient& alice = *seated[0];
    settle(alice);
    for (int i = 0; i < 3; ++i) {
        clock.advance(1s);
        settle(alice);
    }

    ASSERT_TRUE(m_cluster->start());
    m_running = true;
    EXPECT_EQ(stored("held_stake", "alice") + stored("held_stake", "bob"), 200) << "held while the result waited";
    clock.advance(1s);
    ASSERT_TRUE(pump_until([&] { return stored("held_stake", "alice") + stored("held_stake", "bob") == 0; }));
    // The game's points reached everybody (100 each: level 2 exactly), and its stakes went to the
    // winner, or back to both after a draw.
    const auto outcome = [&] {
        std::vector<long long> values;
        for (const char* name : {"alice", "bob"})
            for (const char* column : {"coins", "level", "points", "wins", "held_stake"})
                values.push_back(stored(column, name));
        return values;
    };
    const std::vector<long long> settled = outcome();
    EXPECT_EQ(settled[0] + settled[5], 2'000) << "no coins made or lost";
    EXPECT_EQ(settled[1], 2);
    EXPECT_EQ(settled[6], 2);
    EXPECT_EQ(settled[2] + settled[7], 0);
    const long long wins = settled[3] + settled[8];
    EXPECT_LE(wins, 1);
    if (wins == 1) {
        EXPECT_EQ(std::max(settled[0], settled[5]), 1'100);
    }

    // Settled once: more time and more turns change nothing.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1s);
        settle(alice);
    }
    EXPECT_EQ(outcome(), settled);
}

} // namespace
} // namespace durak::server::testing
