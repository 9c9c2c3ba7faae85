// Where the server's settings come from: defaults, the file, the environment (keys only) and the
// flags, each later one winning, and the refusals that never echo a key.

#include "server/app/server_settings.h"

#include "server/support/server_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

namespace durak::server {
namespace {

// Checks how flags, environment variables and a JSON file become one set of server settings. Each
// case goes through read(), which passes the arguments and a map in place of the environment to
// read_command_line and gets back either a command line or an error text. Tests that need a file
// write it to a temporary folder first and name it with --config. Accepted input is compared value
// by value; refused input is often judged by its message, where hunter2 plays the secret that must
// not appear.
Environment environment(std::map<std::string, std::string> variables)
{
    // The lambda owns the map, so the lookup stays valid after this function has returned.
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto it = variables.find(std::string(name));
        // An unset variable is nullopt, not an empty string. The difference matters: unset keeps
        // the default key, while set but empty is refused.
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    };
}

// The arguments are views, so their text must live through the call. A temporary string from
// write() does, because it lasts until the end of the full expression that calls read().
platform::Result<CommandLine> read(std::vector<std::string_view> args, std::map<std::string, std::string> env = {})
{
    return read_command_line(args, environment(std::move(env)));
}

// Gives each test its own folder for settings files, which is also the folder that relative
// database paths in those files are resolved against.
class SettingsFile : public ::testing::Test {
protected:
    std::string write(std::string_view text)
    {
        // The counter makes names such as settings1.json and settings2.json, so a test can write
        // several files without replacing an earlier one.
        const auto path = m_dir.path() / ("settings" + std::to_string(++m_count) + ".json");
        // The stream is a temporary and closes here, so the text is on disk before the path is
        // handed out.
        std::ofstream(path) << text;
        return path.string();
    }

    testing::TempDir m_dir;
    int m_count = 0;
};

TEST(ServerSettings, WithNothingGivenServesTheLocalGame)
{
    auto line = read({});
    ASSERT_TRUE(line) << line.error();
    const ServerSettings& s = line->settings;
    EXPECT_EQ(s.game, (ListenAddress{"127.0.0.1", 8080, "DurakGame"}));
    EXPECT_EQ(s.entry, (ListenAddress{"127.0.0.1", 8081, "DurakEntry"}));
    EXPECT_TRUE(s.bots);
    EXPECT_TRUE(s.database.empty());
    EXPECT_FALSE(s.websocket) << "UDP only unless a WebSocket listener is asked for";
    EXPECT_FALSE(line->help);
}

TEST(ServerSettings, FlagsSetAddressesDatabaseAndBots)
{
    // Mixes the two spellings, a value as the next argument and a value after an equals sign; both
    // must be understood in one line.
    auto line = read({"--game", "0.0.0.0:9000", "--entry=10.0.0.5:0", "--db", "/tmp/x.sqlite3", "--bots", "off",
                      "--bot-wait=12", "--websocket", "127.0.0.1:8443"});
    ASSERT_TRUE(line) << line.error();
    const ServerSettings& s = line->settings;
    EXPECT_EQ(s.game, (ListenAddress{"0.0.0.0", 9000, "DurakGame"}));
    // Port 0 is a valid choice and is kept as it is. An address flag replaces host and port only,
    // so the default key remains.
    EXPECT_EQ(s.entry, (ListenAddress{"10.0.0.5", 0, "DurakEntry"}));
    EXPECT_EQ(s.database, "/tmp/x.sqlite3");
    EXPECT_FALSE(s.bots);
    EXPECT_EQ(s.bot_wait, std::chrono::seconds(12));
    // The WebSocket address carries no key, hence the empty third value.
    EXPECT_EQ(s.websocket, (ListenAddress{"127.0.0.1", 8443, ""}));
    EXPECT_TRUE(read({"--help"})->help);
}

TEST(ServerSettings, StartingBalancesComeFromFlagsWithTodaysDefaults)
{
    auto plain = read({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->settings.store.start_coins, 1000);
    EXPECT_EQ(plain->settings.store.start_premium_coins, 0);
    auto line = read({"--starting-coins", "30000", "--starting-premium=40"});
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(line->settings.store.start_coins, 30000);
    EXPECT_EQ(line->settings.store.start_premium_coins, 40);
}

TEST(ServerSettings, KeysComeFromTheEnvironmentNeverFromFlags)
{
    auto line = read({}, {{"DURAK_GAME_KEY", "game-secret"}, {"DURAK_ENTRY_KEY", "entry-secret"}});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->settings.game.key, "game-secret");
    EXPECT_EQ(line->settings.entry.key, "entry-secret");

    // The secret is tried as a separate value, joined with an equals sign and as a bare word. In
    // all three forms the refusal must leave it out of its message.
    for (std::vector<std::string_view> args : {std::vector<std::string_view>{"--game-key", "hunter2"},
                                               std::vector<std::string_view>{"--key=hunter2"},
                                               std::vector<std::string_view>{"hunter2"}}) {
        auto refused = read(args);
        ASSERT_FALSE(refused) << args.front();
        EXPECT_EQ(refused.error().find("hunter2"), std::string::npos) << refused.error();
    }
    // An empty key is an error and does not fall back to DurakGame; the message names the variable
    // so that the operator can find it.
    auto empty = read({}, {{"DURAK_GAME_KEY", ""}});
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("DURAK_GAME_KEY"), std::string::npos);
}

TEST(ServerSettings, RefusesBadFlags)
{
    // Several values sit just past a limit: 65536 is one more than the highest port, and
    // 2147483648 one more than a signed 32-bit number holds. Host names are refused because an
    // address must be numeric, and --db appears both with an empty value and with none.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--game", "localhost:8080"}, {"--game", "127.0.0.1"},     {"--game", "127.0.0.1:65536"},
        {"--entry", "127.0.0.1:-1"},  {"--bots", "maybe"},         {"--bot-wait", "soon"},
        {"--db", ""},                 {"--db"},                    {"--colour", "red"},
        {"--starting-coins", "-1"},   {"--starting-coins", "lots"}, {"--starting-premium", "2147483648"},
        {"--websocket", "localhost:8443"}, {"--websocket", "8443"},
    };
    // The size check is needed for the lone --db, which has no second element to print.
    for (const auto& args : cases)
        EXPECT_FALSE(read(args)) << args.front() << " " << (args.size() > 1 ? args[1] : "");
}

TEST_F(SettingsFile, ValuesComeFromTheFileAndFlagsWin)
{
    const std::string file = write(R"({
        "game": {"host": "0.0.0.0", "port": 7000, "key": "file-game"},
        "entry": {"port": 7001, "key": "file-entry"},
        "database": "data/accounts.sqlite3",
        "bots": false, "bot_wait_seconds": 20, "rejoin_grace_seconds": 90,
        "move_seconds": 25, "fast_move_seconds": 8,
        "start_coins": 5000, "start_premium_coins": 3,
        "coin_video_seconds": 45, "coin_videos_per_day": 5, "websocket": "0.0.0.0:8443",
        "transport": {"game_max_peers": 3000, "entry_max_peers": 64, "pending_handshakes_per_address": 4,
                      "connect_deadline_ms": 1500, "timeout_retransmissions": 40, "timeout_minimum_ms": 20000,
                      "timeout_maximum_ms": 90000, "ping_interval_ms": 250}
    })");
    auto line = read({"--config", file, "--game", "127.0.0.1:7100"}, {{"DURAK_ENTRY_KEY", "env-entry"}});
    ASSERT_TRUE(line) << line.error();
    const ServerSettings& s = line->settings;
    // The key still comes from the file, since the flag that won the address has none to give.
    EXPECT_EQ(s.game, (ListenAddress{"127.0.0.1", 7100, "file-game"}));
    // The file names no host for the entry server, so the default host stays beside the file's
    // port 7001.
    EXPECT_EQ(s.entry, (ListenAddress{"127.0.0.1", 7001, "env-entry"}));
    EXPECT_EQ(s.database, m_dir.path() / "data/accounts.sqlite3") << "relative to the file's folder";
    EXPECT_FALSE(s.bots);
    EXPECT_EQ(s.bot_wait, std::chrono::seconds(20));
    EXPECT_EQ(s.rejoin_grace, std::chrono::seconds(90));
    EXPECT_EQ(s.times, (TableTimes{std::chrono::seconds(25), std::chrono::seconds(8)}));
    EXPECT_EQ(s.store.start_coins, 5000);
    EXPECT_EQ(s.store.start_premium_coins, 3);
    EXPECT_EQ(s.coin_videos, (CoinVideoSettings{std::chrono::seconds(45), 5}));
    EXPECT_EQ(s.websocket, (ListenAddress{"0.0.0.0", 8443, ""}));
    // In the order of the members: 3000 game peers, 64 entry peers, 4 pending handshakes per
    // address and a 1500 ms connect deadline, then the link's 40 retransmissions, 20 s minimum, 90
    // s maximum and 250 ms ping.
    EXPECT_EQ(s.transport,
              (TransportSettings{3000, 64, 4, std::chrono::milliseconds(1500),
                                 platform::LinkTimeouts{40, std::chrono::milliseconds(20000),
                                                        std::chrono::milliseconds(90000), std::chrono::milliseconds(250)}}));
    // What the endpoints are started with.
    EXPECT_EQ(endpoint_settings(s.game, s.transport, s.transport.game_max_peers).max_pending_per_source, 4U);
    // The link timeouts must reach the endpoint unchanged, or the values in the file would have no
    // effect.
    EXPECT_EQ(endpoint_options(s.transport).link, s.transport.link);

    // The operator's names win over the older ones.
    auto named = read({"--config", write(R"({"start_coins": 5000, "starting_coins": 30000, "starting_premium": 9})")});
    ASSERT_TRUE(named) << named.error();
    // Both spellings may stand in one file without counting as a duplicate; 30000 from
    // starting_coins is used and the 5000 is dropped.
    EXPECT_EQ(named->settings.store.start_coins, 30000);
    EXPECT_EQ(named->settings.store.start_premium_coins, 9);
}

TEST_F(SettingsFile, RefusesBadFilesWithoutQuotingKeys)
{
    // Each row pairs a file with a piece of the message it must produce, so a file refused for
    // some other reason still fails. Limits show up as well: port 70000 is above 65535, 5000 game
    // peers are too many where 3000 passed above, and a minimum timeout of 40000 ms may not exceed
    // the maximum of 30000 ms.
    const struct {
        std::string_view text;
        std::string_view reason;
    } cases[] = {
        {R"({"game": {"key": "hunter2", "port": 70000}})", "port"},
        {R"({"game": {"key": "hunter2", "host": "example.org"}})", "IPv4"},
        {R"({"game": {"key": "hunter2", "hots": "127.0.0.1"}})", "unknown member"},
        {R"({"game": {"key": ""}})", "empty"},
        {R"({"game": {"key": 5}})", "text"},
        {R"({"key": "hunter2"})", "unknown member"},
        {R"({"bots": "yes"})", "true or false"},
        {R"({"start_coins": -1})", "start_coins"},
        {R"({"start_coins": 2147483648})", "start_coins"},
        {R"({"starting_premium": -3})", "starting_premium"},
        {R"({"move_seconds": 1.5})", "whole number"},
        {R"({"database": ""})", "database"},
        {R"({"transport": {"game_max_peers": 5000}})", "game_max_peers"},
        {R"({"transport": {"pending_handshakes_per_address": 0}})", "pending_handshakes_per_address"},
        {R"({"transport": {"timeout_minimum_ms": 40000, "timeout_maximum_ms": 30000}})", "timeout_maximum_ms"},
        {R"({"transport": {"ping": 1}})", "unknown member"},
        {R"({"transport": 5})", "must be an object"},
        {R"({"coin_videos_per_day": -1})", "coin_videos_per_day"},
        {R"({"websocket": {"port": 8443}})", "HOST:PORT"},
        {R"({"websocket": "0.0.0.0:99999"})", "websocket"},
        {R"({"store": "postgresql://durak:hunter2@db/durak"})", "PGPASSWORD"},
        {R"({"store": "postgresql:///durak?password=hunter2"})", "PGPASSWORD"},
        {R"({"store": 5})", "postgresql://"},
        {R"({"server_name": "shard one"})", "server_name"},
        {R"({"server_name": ""})", "server_name"},
        {R"([1, 2])", "one JSON object"},
        {R"({"game": {"key": "hunter2")", "not valid JSON"},
        {R"({"bots": true, "bots": false})", "\"bots\" is given twice"},
        {R"({"game": {"key": "hunter2", "port": 1, "port": 2}})", "\"port\" is given twice"},
        {R"({"transport": {"ping_interval_ms": 500}, "transport": {}})", "\"transport\" is given twice"},
        {R"({"database": "a.sqlite3", "store": "b.sqlite3"})", "give one of them"},
        {R"({"status": "localhost:9100"})", "IPv4"},
        {R"({"status": 9100})", "HOST:PORT"},
        {R"({"drain_seconds": -1})", "drain_seconds"},
    };
    for (const auto& c : cases) {
        auto line = read({"--config", write(c.text)});
        // Has to stop the test when a file is accepted, because the lines after it read the error,
        // which only a refusal has.
        ASSERT_FALSE(line) << c.text;
        EXPECT_NE(line.error().find(c.reason), std::string::npos) << c.text << ": " << line.error();
        // Holds for broken JSON too, where a message quoting the text around the fault would show
        // the key.
        EXPECT_EQ(line.error().find("hunter2"), std::string::npos) << line.error();
    }
    // A file named with --config must exist; its absence is an error and not a reason to go on
    // with the defaults.
    auto missing = read({"--config", (m_dir.path() / "nothing.json").string()});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("cannot be read"), std::string::npos);
}

// Duplicates are counted within one object. Here host and port stand once in game and once in
// entry, unlike the refused file that gives port twice inside game.
TEST_F(SettingsFile, OneMemberInTwoObjectsIsNoDuplicate)
{
    auto line = read({"--config", write(R"({"game": {"host": "127.0.0.1", "port": 9000},
                                          "entry": {"host": "127.0.0.1", "port": 9001},
                                          "status": "127.0.0.1:9100", "drain_seconds": 0})")});
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(line->settings.game.port, 9000);
    EXPECT_EQ(line->settings.entry.port, 9001);
    ASSERT_TRUE(line->settings.status);
    EXPECT_EQ(line->settings.status->port, 9100);
    // Zero is accepted as a drain time, whereas -1 is refused above.
    EXPECT_EQ(line->settings.drain, std::chrono::seconds(0));
}

TEST(ServerSettings, TheOperatorsTasksAreActionsWithTheirOwnValues)
{
    auto check = read({"--check-config", "--db", "a.sqlite3"});
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ(check->action, CommandLine::Action::CheckConfig);
    auto backup = read({"--backup", "/var/backups/durak.sqlite3", "--db", "a.sqlite3"});
    ASSERT_TRUE(backup) << backup.error();
    EXPECT_EQ(backup->action, CommandLine::Action::Backup);
    EXPECT_EQ(backup->backup_file, "/var/backups/durak.sqlite3");
    // This flag takes the next two arguments, source first and target second, and later flags are
    // still read after them.
    auto copy = read({"--copy-store", "a.sqlite3", "postgresql://durak@/durak", "--server-name", "shard-1"});
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy->action, CommandLine::Action::CopyStore);
    EXPECT_EQ(copy->copy_from, "a.sqlite3");
    EXPECT_EQ(copy->copy_to, "postgresql://durak@/durak");
    // In turn: a missing target, a target that is a file and not a PostgreSQL address, the equals
    // form that --copy-store does not take, a status address without a host, and an empty backup
    // path.
    for (const std::vector<std::string_view>& bad : {std::vector<std::string_view>{"--copy-store", "a.sqlite3"},
                                                   {"--copy-store", "a.sqlite3", "b.sqlite3"},
                                                   {"--copy-store=a.sqlite3", "postgresql:///durak"},
                                                   {"--status", "9100"},
                                                   {"--backup", ""}})
        EXPECT_FALSE(read(bad)) << bad[0];
    // Without a task flag the program serves, so an ordinary start needs no action of its own.
    EXPECT_EQ(read({})->action, CommandLine::Action::Serve);
}

TEST_F(SettingsFile, TheStoreIsPostgresqlOrAFileAndTheLaterSourceWins)
{
    const std::string file = write(R"({"store": "postgresql://durak@db.internal/durak?sslmode=require",
                                        "server_name": "shard-1"})");
    auto line = read({"--config", file});
    ASSERT_TRUE(line) << line.error();
    // The address is kept word for word, options after the question mark included.
    EXPECT_EQ(line->settings.store_uri, "postgresql://durak@db.internal/durak?sslmode=require");
    EXPECT_EQ(line->settings.server_name, "shard-1");
    EXPECT_EQ(effective_server_name(line->settings), "shard-1");

    // A path in "store" is a SQLite file, relative to the settings file; a flag wins over the file.
    auto sqlite = read({"--config", write(R"({"store": "accounts.sqlite3"})")});
    ASSERT_TRUE(sqlite) << sqlite.error();
    // One member serves both kinds of store: a value that is a plain path goes to database and
    // leaves the address empty, so just one of the two is set.
    EXPECT_TRUE(sqlite->settings.store_uri.empty());
    EXPECT_EQ(sqlite->settings.database, m_dir.path() / "accounts.sqlite3");
    auto flags = read({"--config", file, "--db", "/srv/local.sqlite3", "--server-name", "shard-2"});
    ASSERT_TRUE(flags) << flags.error();
    // Choosing a file with --db must also clear the PostgreSQL address from the settings file, or
    // both stores would be set at once.
    EXPECT_TRUE(flags->settings.store_uri.empty());
    EXPECT_EQ(flags->settings.server_name, "shard-2");
    auto store_flag = read({"--store=postgres:///durak?host=/run/postgresql"});
    ASSERT_TRUE(store_flag) << store_flag.error();
    EXPECT_EQ(store_flag->settings.store_uri, "postgres:///durak?host=/run/postgresql");

    // Without a name a server is called by its machine and game port, the same at every start.
    auto unnamed = read({"--game", "127.0.0.1:9000"});
    ASSERT_TRUE(unnamed);
    // Only the end is compared, because the machine's name in front differs from one computer to
    // the next.
    EXPECT_TRUE(effective_server_name(unnamed->settings).ends_with(":9000"));

    // The default names two servers on one machine apart by their ports, and two whose ports the
    // system picks by their processes; fixed ports give the same name at every start.
    const auto name_of = [&](std::vector<std::string_view> flags) {
        auto read_flags = read(flags);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that gives back a string. After a failed parse the empty name makes the
        // comparisons below fail too.
        EXPECT_TRUE(read_flags);
        return read_flags ? effective_server_name(read_flags->settings) : std::string();
    };
    const std::string both = name_of({"--game", "127.0.0.1:9000", "--entry", "127.0.0.1:9001"});
    // The entry port comes before the game port.
    EXPECT_TRUE(both.ends_with(":9001:9000")) << both;
    EXPECT_EQ(name_of({"--game", "127.0.0.1:9000", "--entry", "127.0.0.1:9001"}), both);
    // Only the entry port differs, which shows that it is part of the name and not just the game
    // port.
    EXPECT_NE(name_of({"--game", "127.0.0.1:9000", "--entry", "127.0.0.1:9002"}), both);
    const std::string picked = name_of({"--game", "127.0.0.1:0", "--entry", "127.0.0.1:0"});
    // With both ports 0 the numbers tell nothing apart, so the process id is added. It is this
    // test's own id, as the name is made in the same process.
    EXPECT_TRUE(picked.ends_with(":0:0:pid" + std::to_string(::getpid()))) << picked;

    // A password inside the address is refused on the command line just as in the file, and again
    // the message must not repeat it.
    auto refused = read({"--store", "postgresql://durak:hunter2@db/durak"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().find("hunter2"), std::string::npos) << refused.error();
    EXPECT_FALSE(read({"--server-name", std::string(65, 'x')}));
}

} // namespace
} // namespace durak::server
