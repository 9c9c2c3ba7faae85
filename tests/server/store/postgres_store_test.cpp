// What only the PostgreSQL store does: several servers on one database at once (no overspending,
// stakes that belong to the server holding them, changes announced to the others), its schema
// checks, and a password that never comes from the address.

#include "server/store/postgres_store.h"

#include "platform/log.h"
#include "server/support/postgres_cluster.h"
#include "server/app/server_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace durak::server {
namespace {

using testing::PostgresCluster;

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        m_cluster = PostgresCluster::shared(why);
        if (m_cluster == nullptr)
            GTEST_SKIP() << "PostgreSQL store not tested: " << why;
        m_uri = m_cluster->create_database();
        m_database = m_uri.substr(std::string("postgresql:///").size(), m_uri.find('?') - std::string("postgresql:///").size());
    }

    // One server's store on the test's database.
    std::unique_ptr<PostgresStore> server(std::string_view name, StoreSettings settings = {})
    {
        auto store = PostgresStore::open(m_uri, settings, name);
        EXPECT_TRUE(store) << (store ? "" : store.error());
        return store ? std::move(*store) : nullptr;
    }

    // Servers "shard-0", "shard-1", … on the test's database; empty when one cannot open.
    std::vector<std::unique_ptr<PostgresStore>> servers(int count)
    {
        std::vector<std::unique_ptr<PostgresStore>> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(server("shard-" + std::to_string(i)));
            if (!out.back())
                return {};
        }
        return out;
    }

    long long held_stake(AccountId account) const
    {
        return m_cluster->query_integer(m_database, "SELECT held_stake FROM accounts WHERE id = " + std::to_string(account));
    }

    PostgresCluster* m_cluster = nullptr;
    std::string m_uri;
    std::string m_database;
};

std::int32_t coins(AccountStore& store, AccountId account)
{
    auto p = store.load_profile(account);
    EXPECT_TRUE(p) << (p ? "" : p.error());
    return p ? p->Monets : -1;
}

// --- Several servers at once ----------------------------------------------------------------------

TEST_F(PostgresStoreTest, ServersActingOnOneAccountAtOnceCannotOverspendIt)
{
    constexpr int kServers = 6;
    constexpr int kRounds = 40;
    const auto servers = this->servers(kServers);
    ASSERT_FALSE(servers.empty());
    const auto account = servers[0]->register_account("spender", "1");
    ASSERT_TRUE(account);

    // Each round every server tries at the same moment to hold 600 of the 1 000 coins: exactly one
    // may, and gives the stake back once every other has tried.
    std::atomic<int> stakes_won{0};
    std::barrier round(kServers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kServers; ++i) {
        threads.emplace_back([&, i] {
            AccountStore& store = *servers[static_cast<std::size_t>(i)];
            for (int r = 0; r < kRounds; ++r) {
                round.arrive_and_wait();
                const bool won = store.take_stake(*account, 600).ok();
                round.arrive_and_wait();
                if (won) {
                    ++stakes_won;
                    EXPECT_TRUE(store.return_stake(*account));
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    threads.clear();
    EXPECT_EQ(stakes_won.load(), kRounds);
    EXPECT_EQ(coins(*servers[0], *account), 1'000);
    EXPECT_EQ(held_stake(*account), 0);

    // With 12 000 coins, six servers each buying another 5 000-coin avatar at once: two purchases.
    ASSERT_TRUE(servers[0]->credit(*account, Currency::Coins, 11'000));
    std::atomic<int> purchases{0};
    std::barrier start(kServers);
    for (int i = 0; i < kServers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            if (servers[static_cast<std::size_t>(i)]->buy_item(*account, ItemKind::Avatar, std::to_string(2 + i)))
                ++purchases;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(purchases.load(), 2);
    EXPECT_EQ(coins(*servers[0], *account), 2'000);
}

TEST_F(PostgresStoreTest, ServersSettlingTablesThatShareAccountsLoseNoUpdate)
{
    constexpr int kServers = 3;
    constexpr int kRounds = 30;
    const auto servers = this->servers(kServers);
    ASSERT_FALSE(servers.empty());
    std::vector<AccountId> players;
    for (const char* name : {"anna", "boris", "vera", "gleb"}) {
        const auto id = servers[0]->register_account(name, "1");
        ASSERT_TRUE(id);
        players.push_back(*id);
    }

    // Every server settles all four at once, each in its own order, so that their row locks
    // would cross if taken in the order asked.
    std::barrier round(kServers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kServers; ++i) {
        threads.emplace_back([&, i] {
            std::vector<SeatSettlement> table;
            for (std::size_t k = 0; k < players.size(); ++k)
                table.push_back({players[(k + static_cast<std::size_t>(i)) % players.size()], {1, 1, true}});
            if (i % 2 == 1)
                std::reverse(table.begin(), table.end());
            for (int r = 0; r < kRounds; ++r) {
                round.arrive_and_wait();
                for (const auto& result : servers[static_cast<std::size_t>(i)]->settle_table(table))
                    EXPECT_TRUE(result) << result.error();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const auto& loaded : servers[0]->load_profiles(players)) {
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(loaded->Monets, 1'000 + kServers * kRounds);
        EXPECT_EQ(loaded->Pobed, kServers * kRounds);
    }
}

TEST_F(PostgresStoreTest, OneNicknameRegisteredOnTwoServersAtOnceMakesOneAccount)
{
    auto a = server("shard-a");
    auto b = server("shard-b");
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "twin" + std::to_string(i);
        std::barrier start(2);
        bool won_a = false, won_b = false;
        std::thread ta([&] { start.arrive_and_wait(); won_a = a->register_account(name, "1").ok(); });
        std::thread tb([&] { start.arrive_and_wait(); won_b = b->register_account(name, "12").ok(); });
        ta.join();
        tb.join();
        EXPECT_NE(won_a, won_b) << name;
    }
}

TEST_F(PostgresStoreTest, AServerReturnsSettlesAndRefundsOnlyTheStakesItHolds)
{
    auto a = server("shard-a");
    auto b = server("shard-b");
    ASSERT_TRUE(a && b);
    const AccountId anna = *a->register_account("anna", "1");
    const AccountId boris = *a->register_account("boris", "1");
    ASSERT_TRUE(a->take_stake(anna, 300));
    ASSERT_TRUE(b->take_stake(boris, 400));

    platform::LogCapture log;
    EXPECT_FALSE(a->take_stake(boris, 100)) << "one stake at a time, wherever it is held";
    EXPECT_TRUE(log.contains("held by server shard-b")) << log.text();
    EXPECT_FALSE(b->return_stake(anna));
    EXPECT_EQ(held_stake(anna), 300);

    // A game that boris plays on another shard at a free table leaves the stake held here alone.
    ASSERT_TRUE(a->settle_game(boris, {0, 10, false}));
    EXPECT_EQ(held_stake(boris), 400);

    // shard-a starts again after a crash: only its own stake comes back.
    auto a_again = server("shard-a");
    auto refunded = a_again->refund_held_stakes();
    ASSERT_TRUE(refunded);
    EXPECT_EQ(*refunded, 1);
    EXPECT_EQ(coins(*b, anna), 1'000);
    EXPECT_EQ(coins(*b, boris), 600);
    EXPECT_EQ(held_stake(boris), 400);

    ASSERT_TRUE(b->settle_game(boris, {800, 10, true}));
    EXPECT_EQ(coins(*a, boris), 1'400);
    EXPECT_EQ(held_stake(boris), 0);
}

// Reads on `store` until it has heard of the other servers' changes; each read gives the
// notifications a round trip in which to arrive. Bounded, and no sleep.
std::vector<AccountId> hear(AccountStore& store, AccountId probe)
{
    for (int i = 0; i < 200; ++i) {
        (void)store.load_profile(probe);
        auto changes = store.take_remote_changes();
        if (!changes.empty())
            return changes;
    }
    return {};
}

TEST_F(PostgresStoreTest, FriendsAndAlertsChangedOnOneServerAreAnnouncedToTheOthers)
{
    auto a = server("shard-a");
    auto b = server("shard-b");
    ASSERT_TRUE(a && b);
    const AccountId anna = *a->register_account("anna", "1");
    const AccountId boris = *a->register_account("boris", "1");
    EXPECT_TRUE(a->take_remote_changes().empty());

    ASSERT_TRUE(a->add_friend(anna, "boris"));
    EXPECT_EQ(hear(*b, anna), std::vector<AccountId>{boris});
    ASSERT_TRUE(a->set_alert(boris, "1:Вас пригласили"));
    EXPECT_EQ(hear(*b, anna), std::vector<AccountId>{boris});
    ASSERT_TRUE(b->remove_friend(boris, "anna"));
    EXPECT_EQ(hear(*a, anna), std::vector<AccountId>{anna});

    // A server is not told of its own changes, and a refused change announces nothing.
    EXPECT_FALSE(a->add_friend(anna, "anna"));
    (void)b->load_profile(anna);
    EXPECT_TRUE(a->take_remote_changes().empty());
    EXPECT_TRUE(b->take_remote_changes().empty());
}

// --- Opening --------------------------------------------------------------------------------------

TEST_F(PostgresStoreTest, ServersStartingTogetherMigrateTheSchemaOnce)
{
    std::vector<std::unique_ptr<PostgresStore>> servers(4);
    std::barrier start(4);
    platform::LogCapture log;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            auto opened = PostgresStore::open(m_uri, {}, "shard-" + std::to_string(i));
            if (opened)
                servers[static_cast<std::size_t>(i)] = std::move(*opened);
        });
    for (std::thread& t : threads)
        t.join();
    for (auto& s : servers)
        EXPECT_TRUE(s) << log.text();
    std::size_t migrations = 0;
    for (std::size_t at = log.text().find("schema migrated to version 5"); at != std::string::npos;
         at = log.text().find("schema migrated to version 5", at + 1))
        ++migrations;
    EXPECT_EQ(migrations, 1u);
    EXPECT_EQ(m_cluster->query_integer(m_database, "SELECT version FROM schema_version"), 5);
}

TEST_F(PostgresStoreTest, ADatabaseItCannotUseIsRefusedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"a newer schema", "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (9);",
         "newer than this server"},
        {"another program's database", "CREATE TABLE accounts (x INTEGER);", "tables of another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string uri = m_cluster->create_database();
        const std::string database = uri.substr(14, uri.find('?') - 14);
        ASSERT_TRUE(m_cluster->run_sql(database, c.sql));
        const long long tables_before = m_cluster->query_integer(
            database, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'");
        platform::LogCapture log;
        EXPECT_FALSE(PostgresStore::open(uri, {}, "shard-a"));
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
        EXPECT_EQ(m_cluster->query_integer(database, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                  tables_before);
    }
}

TEST_F(PostgresStoreTest, APasswordInTheAddressIsRefusedWithoutBeingShown)
{
    const std::string with_password = "postgresql://durak:Sekret-42@localhost/accounts";
    platform::LogCapture log;
    auto opened = PostgresStore::open(with_password, {}, "shard-a");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("PGPASSWORD"), std::string::npos) << opened.error();
    EXPECT_EQ(opened.error().find("Sekret-42"), std::string::npos);
    EXPECT_FALSE(log.contains("Sekret-42")) << log.text();

    // Nor does the program take one, from its flags or its settings file.
    const std::string_view args[] = {"--store", with_password};
    auto line = read_command_line(args, [](std::string_view) { return std::nullopt; });
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().find("Sekret-42"), std::string::npos) << line.error();

    EXPECT_FALSE(PostgresStore::open(m_uri, {}, "two words")) << "a server name is one word";
    EXPECT_FALSE(PostgresStore::open(m_uri, {}, "")) << "a server needs a name";
}

TEST_F(PostgresStoreTest, ALostConnectionIsOpenedAgainForTheNextChange)
{
    auto a = server("shard-a");
    ASSERT_TRUE(a);
    const AccountId anna = *a->register_account("anna", "1");
    // The database ends the server's session, as a restart of PostgreSQL would.
    ASSERT_TRUE(m_cluster->run_sql(m_database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                               " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    platform::LogCapture log;
    // The first use finds the connection gone (and fails, changing nothing); the next one connects again.
    (void)a->credit(anna, Currency::Coins, 5);
    ASSERT_TRUE(a->credit(anna, Currency::Coins, 10));
    EXPECT_TRUE(log.contains("connecting again")) << log.text();
    const std::int32_t balance = coins(*a, anna);
    EXPECT_TRUE(balance == 1'010 || balance == 1'015) << balance;
}

} // namespace
} // namespace durak::server
