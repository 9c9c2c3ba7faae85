// What a table's seats, stakes and result go through when something refuses or fails: a room
// change the server refuses, the database gone at a game's end, and players who act before the
// store's answer to a game's end has come back.

#include "server/support/postgres_cluster.h"
#include "server/support/table_driver.h"

#include "core/text_fields.h"
#include "server/game/settlement.h"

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

// --- A settlement that comes back late ------------------------------------------------------------

// The store settles a table on its own thread, and the results go out when its answer is taken.
// What the players do in between changes neither what the settlement pays nor the next game's
// stake, and the answer reaches only the people still seated.
struct LateAnswer {
    const char* name;
    bool winner_readies;  // presses ready for the next game before the results came
    bool loser_leaves;
    bool winner_leaves;   // with the loser gone too, the room closes before the answer
    bool loser_returns;   // the loser, gone, signs in again and takes the same seat with a new stake
};

class LateSettlementTest : public TableTest, public ::testing::WithParamInterface<LateAnswer> {};

TEST_P(LateSettlementTest, PaysOnceAndTellsWhoStayed)
{
    const LateAnswer& c = GetParam();
    settings.bots = false;
    start_server();
    open_table({"anna", "boris"}, TableSpec{2, 24, "0:0:0", 100});
    ready_all();
    hold_store_answers(true);
    ASSERT_TRUE(play_to_the_end(31));
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(seated.begin(), seated.end(), [](ProtocolClient* p) { return last_snapshot(*p)->GameOver; });
    }));
    const core::Tables end = *last_snapshot(*seated[0]);
    const bool draw = end.Who_Win == -2;
    const int winner = draw ? 0 : end.Table_Win.front();
    const int loser = 1 - winner;
    ProtocolClient& winning = *seated[static_cast<std::size_t>(winner)];
    ProtocolClient& losing = *seated[static_cast<std::size_t>(loser)];

    std::size_t connected = 2;
    if (c.winner_readies) {
        winning.send_command("IAmReady:true:" + room_text() + ":" + std::to_string(winner));
        settle(winning);
    }
    if (c.loser_leaves) {
        losing.disconnect();
        --connected;
    }
    if (c.winner_leaves) {
        winning.disconnect();
        --connected;
    }
    ASSERT_TRUE(pump_until([&] { return server().game().players_connected() == connected; }));
    EXPECT_EQ(notices_starting(winning, "TakeRoomRespon:OK").size(), 1u) << "no results before the store answered";
    if (c.loser_returns) {
        ProtocolClient& again = sign_in(names[static_cast<std::size_t>(loser)]);
        command(again, "TakeRoom:" + room_text() + ":" + names[static_cast<std::size_t>(loser)], 2);
        ASSERT_EQ(table_seat(loser).name, names[static_cast<std::size_t>(loser)]);
        ASSERT_TRUE(table_seat(loser).stake_held);
    }

    hold_store_answers(false);
    finish_store_calls();
    // Each prize as a first win pays it: 2 stakes and the bonus; a draw gives both stakes back.
    const int won = draw ? 1'000 : 900 + 200 + kFirstWinBonus;
    const bool next_stake = c.winner_readies && !c.winner_leaves;
    EXPECT_EQ(stored_profile(names[static_cast<std::size_t>(winner)]).Monets, won - (next_stake ? 100 : 0));
    EXPECT_EQ(stored_profile(names[static_cast<std::size_t>(loser)]).Monets,
              (draw ? 1'000 : 900) - (c.loser_returns ? 100 : 0));
    if (c.loser_returns) {
        EXPECT_TRUE(table_seat(loser).stake_held) << "the old game's answer leaves the new sitting's stake alone";
    }
    for (auto [client, left] : {std::pair{&winning, c.winner_leaves}, std::pair{&losing, c.loser_leaves}}) {
        if (left)
            continue;
        ASSERT_TRUE(pump_until([&] { return notices_starting(*client, "TakeRoomRespon:OK").size() == 2; }));
        EXPECT_EQ(client->last_player()->Monets, client == &winning ? won : (draw ? 1'000 : 900))
            << "the profile the results bring is the settled one";
    }
    if (!c.winner_leaves) {
        EXPECT_EQ(table_seat(winner).stake_held, next_stake);
        EXPECT_EQ(table().ready(winner), c.winner_readies) << "the ready pressed early counts once the results came";
    }
}

INSTANTIATE_TEST_SUITE_P(
    WhatHappensMeanwhile, LateSettlementTest,
    ::testing::Values(LateAnswer{"NothingHappens", false, false, false, false},
                      LateAnswer{"TheWinnerIsReadyForTheNextGame", true, false, false, false},
                      LateAnswer{"TheLoserLeaves", false, true, false, false},
                      LateAnswer{"TheLoserLeavesAndSitsDownAgain", false, true, false, true},
                      LateAnswer{"EverybodyLeavesAndTheRoomCloses", true, true, true, false}),
    [](const ::testing::TestParamInfo<LateAnswer>& info) { return std::string(info.param.name); });

// The next game's stake is taken off the game thread too: the ready counts once the stake is
// held, and a stake taken for a person who left meanwhile goes back.
TEST_F(TableTest, AReadyCountsOnceItsStakeIsHeldAndOneForALeaverGoesBack)
{
    settings.bots = false;
    start_server();
    open_table({"anna", "boris"}, TableSpec{2, 24, "0:0:0", 100});
    ready_all();
    ASSERT_TRUE(play_to_the_end(31));
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(seated.begin(), seated.end(),
                           [](ProtocolClient* p) { return notices_starting(*p, "TakeRoomRespon:OK").size() == 2; });
    }));
    const int anna = stored_profile("anna").Monets;
    const int boris = stored_profile("boris").Monets;

    hold_store_answers(true);
    command(*seated[0], "IAmReady:true:" + room_text() + ":0", 0);
    settle(*seated[0]);
    EXPECT_FALSE(table().ready(0)) << "not before the stake is held";
    hold_store_answers(false);
    finish_store_calls();
    EXPECT_TRUE(table().ready(0));
    EXPECT_TRUE(table_seat(0).stake_held);
    EXPECT_EQ(stored_profile("anna").Monets, anna - 100);

    hold_store_answers(true);
    command(*seated[1], "IAmReady:true:" + room_text() + ":1", 0);
    settle(*seated[1]);
    seated[1]->disconnect();
    ASSERT_TRUE(pump_until([&] { return server().game().players_connected() == 1; }));
    hold_store_answers(false);
    finish_store_calls();
    EXPECT_EQ(stored_profile("boris").Monets, boris) << "the stake taken after boris left went back";
    EXPECT_FALSE(table().ready(0)) << "a leave makes everybody press ready again";
    EXPECT_TRUE(table_seat(0).stake_held);
    EXPECT_EQ(stored_profile("anna").Monets, anna - 100);
}

} // namespace
} // namespace durak::server::testing
