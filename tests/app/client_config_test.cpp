// Where the client's servers and keys come from.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/client_config.h"
#include "platform/endpoint_factory.h"

using namespace durak;
using app::Environment;
using app::Options;

namespace {

// Checks how app::resolve_config builds the client's servers, keys and link settings from its
// defaults, config.json in the given directory, command-line options and environment lookups. Each
// test makes its own TempDir, writes config.json there if it needs one, and passes the directory
// along with a lookup backed by a map. The link settings are followed further, through the
// engine's services to a real endpoint and one of its peers.
struct TempDir {
    TempDir()
    {
        // The process id keeps test programs that run at the same time apart, and the counter
        // keeps directories within one process apart: the first name ends in -0, the next in -1.
        path = std::filesystem::temp_directory_path() / ("durak-config-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    // Runs also when a failed ASSERT returns from the test early, so no config.json is left
    // behind.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
    static inline int counter = 0;
};

// The lookup holds its own copy of the map, so it may outlive the argument. A name that is not in
// the map gives nullopt, which differs from a variable set to an empty text.
Environment environment(std::map<std::string, std::string> values)
{
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

// The temporary stream closes at the end of this statement, so the text is on disk before
// resolve_config reads it. Opening it truncates an existing file.
void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

} // namespace

TEST(ClientConfig, DefaultsAreTheLocalGame)
{
    TempDir dir;
    // No config.json was written here: its absence from the directory is no error and leaves the
    // defaults.
    auto config = app::resolve_config(Options{}, dir.path, environment({}));
    ASSERT_TRUE(config) << config.error();
    EXPECT_TRUE(config->local_game);
    EXPECT_EQ(config->game, (core::ServerAddress{"127.0.0.1", 8080, "DurakGame"}));
    EXPECT_EQ(config->entry, (core::ServerAddress{"127.0.0.1", 8081, "DurakEntry"}));
}

TEST(ClientConfig, TheFileBesideTheStorageThenFlagsThenTheEnvironment)
{
    TempDir dir;
    write(dir.path / "config.json",
          R"({"game":{"host":"10.0.0.5","port":9000,"key":"FileKey99"},"entry":{"host":"10.0.0.6"}})");
    Options options;
    options.entry = "10.0.0.7:9100";
    auto config = app::resolve_config(options, dir.path, environment({{"DURAK_ENTRY_KEY", "EnvKey1234"}}));
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->local_game);
    EXPECT_EQ(config->game, (core::ServerAddress{"10.0.0.5", 9000, "FileKey99"}));
    EXPECT_EQ(config->entry, (core::ServerAddress{"10.0.0.7", 9100, "EnvKey1234"}));
}

TEST(ClientConfig, LinkTimeoutsComeFromTheFileAndReachTheEndpoints)
{
    TempDir dir;
    write(dir.path / "config.json",
          R"({"transport":{"timeout_retransmissions":48,"timeout_minimum_ms":20000,"timeout_maximum_ms":40000,)"
          R"("ping_interval_ms":300,"rejoin_grace_seconds":90,"silent_link_ms":12000}})");
    auto config = app::resolve_config(Options{}, dir.path, environment({}));
    ASSERT_TRUE(config) << config.error();
    const platform::LinkTimeouts expected{48, std::chrono::milliseconds(20000), std::chrono::milliseconds(40000),
                                          std::chrono::milliseconds(300)};
    EXPECT_EQ(config->link, expected);
    EXPECT_EQ(config->rejoin_grace_seconds, 90);
    EXPECT_EQ(config->silent_link_ms, 12000);
    EXPECT_TRUE(config->local_game) << "link settings alone name no server";

    // The game connection and the entry connection take their endpoints from the engine.
    platform::Engine engine;
    engine.set_service<platform::LinkTimeouts>(std::make_shared<platform::LinkTimeouts>(config->link));
    platform::EndpointListener listener;
    auto endpoint = platform::make_endpoint(engine, listener, platform::ServerRole::Game);
    ASSERT_TRUE(endpoint->start());
    platform::EndpointListener server_listener;
    auto server = platform::create_enet_endpoint(server_listener);
    platform::ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.key = "LinkKey";
    ASSERT_TRUE(server->start_server(settings));
    // The settings name no port, so the one to connect to is asked from the running server.
    auto peer = endpoint->connect("127.0.0.1", server->local_port(), "LinkKey");
    ASSERT_TRUE(peer);
    // Neither endpoint has been polled since connect, so the timeouts must hold for the peer from
    // the connect call on.
    EXPECT_EQ(endpoint->link_timeouts(*peer), expected);
}

TEST(ClientConfig, BadFilesAndFlagsAreRefused)
{
    TempDir dir;
    // The last two rows have a valid empty object as their file, which leaves the flag as the only
    // cause of the refusal.
    const struct {
        std::string file;
        std::string game_flag;
        const char* mentions;
    } cases[] = {
        {"not json", "", "configuration"},
        {R"({"game":{"port":70000}})", "", "port"},
        {R"({"nickname_cipher":{"salt":"short"}})", "", "16 bytes"},
        {R"({"achievement_ids":["a"]})", "", "7 identifiers"},
        {R"({"transport":{"timeout_minimum_ms":10}})", "", "timeout_minimum_ms"},
        {R"({"transport":{"silent_link_ms":500}})", "", "silent_link_ms"},
        {R"({"transport":{"rejoin_grace_seconds":0}})", "", "rejoin_grace_seconds"},
        {R"({"transport":{"timeout_minimum_ms":40000,"timeout_maximum_ms":30000}})", "", "timeout_maximum_ms"},
        {"{}", "localhost", "HOST:PORT"},
        {"{}", "127.0.0.1:0", "port"},
    };
    for (const auto& c : cases) {
        write(dir.path / "config.json", c.file);
        Options options;
        options.game = c.game_flag;
        auto config = app::resolve_config(options, dir.path, environment({}));
        ASSERT_FALSE(config) << c.file;
        EXPECT_NE(config.error().find(c.mentions), std::string::npos) << config.error();
    }
    Options missing;
    // A file named by the option must exist, unlike the one looked for beside the storage.
    missing.config = (dir.path / "absent.json").string();
    EXPECT_FALSE(app::resolve_config(missing, dir.path, environment({})));
}
