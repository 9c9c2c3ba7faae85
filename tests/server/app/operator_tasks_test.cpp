// The operator's tasks of `durak-server`: --check-config on good and bad settings, --backup of a
// SQLite store a server is using, and --copy-store from SQLite into an empty PostgreSQL database
// (every row arrives; a database that holds accounts already is refused and left alone).

#include "server/support/postgres_cluster.h"
#include "server/support/run_program.h"
#include "server/support/server_fixture.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"
#include "server/store/store_tools.h"

#include "core/text_fields.h"

#include <cstdio>
#include <fstream>

#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

namespace durak::server::testing {
namespace {

// Result of one run of the server binary. A status of -1 means it did not exit by itself, for
// instance because a signal ended it, and so matches none of the codes the tests expect.
struct ProgramRun {
    int status = -1;
    std::string output; // standard output and error together
};

// `durak-server` with `args` (split on spaces), its exit status and what it printed.
ProgramRun run_server_task(const std::string& args)
{
    // The counter separates runs within this process and the process id separates test processes
    // running side by side, so no two share a log.
    static int runs = 0;
    std::vector<std::string> argv{DURAK_SERVER_BINARY};
    // Every space splits, with no quoting, so paths placed in args must not contain one.
    for (std::string_view arg : core::split_fields(args, ' '))
        argv.emplace_back(arg);
    const std::string log = ::testing::TempDir() + "/operator-task-" + std::to_string(::getpid()) + "-" +
                            std::to_string(++runs) + ".log";
    const int status = run_program(argv, log);
    ProgramRun run;
    // run_program hands back a wait status, which has to be unpacked before it can be compared
    // with an exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    return run;
}

TEST(CheckConfig, SaysWhetherTheSettingsAndTheStoreAreSoundAndServesNothing)
{
    TempDir dir;
    // Writes a file into the test's directory and returns its path. The temporary stream closes at
    // the end of its statement, so the text is on disk before the server reads it.
    auto file = [&](std::string_view name, std::string_view text) {
        const auto path = dir.path() / name;
        std::ofstream(path) << text;
        return path.string();
    };
    const std::string good = file("good.json", R"({"game": {"host": "127.0.0.1", "port": 0}, "database": "accounts.sqlite3"})");
    const ProgramRun sound = run_server_task("--check-config --config " + good);
    EXPECT_EQ(sound.status, 0) << sound.output;
    EXPECT_NE(sound.output.find("settings: sound"), std::string::npos) << sound.output;
    // A database that does not exist yet is no error for the check, and the check must not create
    // it either.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "accounts.sqlite3")) << "nothing is made";

    std::ofstream(dir.path() / "garbage.sqlite3") << "not a database at all";
    // Building this array writes all the settings files, before the first run starts. The last
    // case names a socket directory that does not exist, so it fails without needing PostgreSQL on
    // the machine.
    const struct {
        std::string args;
        std::string says;
    } bad[] = {
        {"--check-config --config " + file("twice.json", R"({"bots": true, "bots": false})"), "given twice"},
        {"--check-config --config " + file("both.json", R"({"database": "a.sqlite3", "store": "b.sqlite3"})"),
         "give one of them"},
        {"--check-config --config " + file("unknown.json", R"({"bot": true})"), "unknown member"},
        {"--check-config --db " + (dir.path() / "garbage.sqlite3").string(), "not a database"},
        {"--check-config --store postgresql:///durak?host=" + dir.path().string() + "/no-such-socket",
         "cannot connect"},
    };
    for (const auto& c : bad) {
        const ProgramRun run = run_server_task(c.args);
        // Bad settings and an unusable store share exit code 2, so the text searched for next is
        // what tells the causes apart.
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << ": " << run.output;
    }
}

class BackupTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // Set before the server starts, so that accounts registered afterwards begin with this
        // sum; the balance checked in the copy is worked out from it.
        settings.store.start_coins = 10'000;
        start_server();
        register_player("alice");
        register_player("boris");
    }
};

TEST_F(BackupTest, ACopyTakenWhileTheServerPlaysHoldsWhatItHadSettled)
{
    ProtocolClient& alice = sign_in("alice");
    command(alice, "IBuyWhat:2avatarka:alice", 1);
    alice.send_room(room_request("alice", "300"));
    // Waits for the server's answer about the room, by which time the stake of 300 has been taken.
    // Without the wait the backup could run before the stake is in the database.
    ASSERT_TRUE(pump_until([&] { return alice.notices().size() >= 1 && alice.notices().back().starts_with("GoToCreatedRoom:"); }));
    const auto copy = database().parent_path() / "copy.sqlite3";
    const ProgramRun run = run_server_task("--backup " + copy.string() + " --db " + database().string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial")) << "no partial file left behind";
    // Checked before the copy is opened below, since opening an SQLite store may itself create
    // such a file.
    EXPECT_FALSE(std::filesystem::exists(copy.string() + "-wal")) << "the copy stands alone";

    auto store = SqliteStore::open(copy);
    ASSERT_TRUE(store) << store.error();
    auto id = store->find_account("alice");
    // Two layers: the outer one says whether the lookup worked, the inner one whether the account
    // exists. Hence the double dereference below.
    ASSERT_TRUE(id && *id);
    auto profile = store->load_profile(**id);
    ASSERT_TRUE(profile);
    // That leaves 4,700 coins.
    EXPECT_EQ(profile->Monets, 10'000 - 5'000 - 300) << "the purchase and the stake taken are in the copy";
    EXPECT_NE(profile->WhatBot.find("2"), std::string::npos);
    // Asked of the copy, so the stake held in the running server's own database stays untouched.
    EXPECT_EQ(store->return_stake(**id).ok(), true) << "the held stake came with it";
}

TEST(Backup, RefusesWhatIsNotThereAndLeavesNothingHalfWritten)
{
    TempDir dir;
    const auto target = dir.path() / "copy.sqlite3";
    auto refused = backup_sqlite(dir.path() / "none.sqlite3", target);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("no database"), std::string::npos);
    // The file exists and has a full 4096 bytes but lacks SQLite's header, so this refusal comes
    // from its content, unlike the missing file above.
    std::ofstream(dir.path() / "garbage.sqlite3") << std::string(4096, 'x');
    EXPECT_FALSE(backup_sqlite(dir.path() / "garbage.sqlite3", target));
    // Checked after both refusals, so neither may leave a target or a partial file.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".partial"));
}

class CopyStoreTest : public ServerFixture {
protected:
    void SetUp() override
    {
        std::string why;
        // Returns null and fills in the reason when no cluster can be had. The skip then leaves
        // SetUp and the test body does not run, so the body can use m_cluster without checking it.
        m_cluster = PostgresCluster::shared(why);
        if (m_cluster == nullptr)
            GTEST_SKIP() << "PostgreSQL not here: " << why;
        settings.store.start_coins = 10'000;
        start_server();
        for (const char* name : {"alice", "boris", "vera"})
            register_player(name);
    }
    // Not owned here. The cluster is shared, so the test creates a database of its own in it.
    PostgresCluster* m_cluster = nullptr;
};

TEST_F(CopyStoreTest, EveryRowArrivesOnceAndAFilledDatabaseIsRefused)
{
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& boris = sign_in("boris");
    // One command, yet two friends rows are expected in the copy further down.
    command(alice, "AddToFriend:boris:alice", 2);
    command(alice, "IBuyWhat:2avatarka:alice", 1);
    boris.send_command("AchivmentSuccses:1:boris");
    settle(boris);
    boris.send_room(room_request("boris", "400"));
    ASSERT_TRUE(pump_until([&] { return !boris.notices().empty() && boris.notices().back().starts_with("GoToCreatedRoom:"); }));
    // Copied by value before the transfer, to be compared with what PostgreSQL returns for her.
    const core::Player alice_before = *alice.last_player();
    // Copied while boris's stake is held: the copy reads one snapshot of the file.

    const std::string uri = m_cluster->create_database();
    const std::string db = uri.substr(std::string("postgresql:///").size(), uri.find('?') - std::string("postgresql:///").size());
    // The server name decides who owns the copied stakes, so the store opened below has to use the
    // same one.
    const ProgramRun run = run_server_task("--copy-store " + database().string() + " " + uri + " --server-name shard-a");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("3 accounts"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 held stakes"), std::string::npos) << run.output;
    EXPECT_EQ(m_cluster->query_integer(db, "SELECT count(*) FROM friends"), 2);
    // One key for each of the three registered players, and none of them blank.
    EXPECT_EQ(m_cluster->query_integer(db, "SELECT count(*) FROM device_keys WHERE public_key <> ''"), 3);
    EXPECT_EQ(m_cluster->query_integer(db, "SELECT count(*) FROM achievements"), 1);

    {
        auto store = PostgresStore::open(uri, StoreSettings{}, "shard-a");
        ASSERT_TRUE(store) << store.error();
        auto id = (*store)->find_account("alice");
        ASSERT_TRUE(id && *id);
        auto profile = (*store)->load_profile(**id);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->Monets, alice_before.Monets);
        EXPECT_EQ(profile->WhatBot, alice_before.WhatBot);
        EXPECT_EQ(profile->Friends, alice_before.Friends);
        // The held stake went to the server named: it returns it at its start, as after a crash.
        auto refunded = (*store)->refund_held_stakes();
        ASSERT_TRUE(refunded);
        // Only boris opened a room, so his is the single stake to return.
        EXPECT_EQ(*refunded, 1);
        // If numbering started again from the beginning, this account would collide with a copied
        // one. It also makes four accounts, the count expected at the end.
        auto fresh = (*store)->register_account("gleb", "1");
        EXPECT_TRUE(fresh) << "new accounts take numbers after the copied ones";
    }

    // The first copy filled the database, so this one must stop with code 1, distinct from the 2
    // used for bad settings.
    const ProgramRun again = run_server_task("--copy-store " + database().string() + " " + uri);
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_NE(again.output.find("already holds accounts"), std::string::npos) << again.output;
    // Three copied accounts and gleb: the refused run neither added nor removed any.
    EXPECT_EQ(m_cluster->query_integer(db, "SELECT count(*) FROM accounts"), 4) << "left as it was";
}

} // namespace
} // namespace durak::server::testing
