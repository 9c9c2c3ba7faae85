#pragma once
// How `durak-server` is set up: the two listening addresses and their connection keys, the
// database, bots, move times and the starting coins. Values come, each later source winning, from
// the defaults (the local game), a JSON file (--config), the environment (the keys only) and the
// command-line flags (never the keys). docs/server-protocol.md lists the file's members.
//
// The connection keys are secrets: no error message or log line here ever carries one.

#include "platform/endpoint.h"
#include "platform/result.h"
#include "server/lobby/device_proofs.h"
#include "server/store/account_store.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace durak::server {

// --- Settings -------------------------------------------------------------------------------------

struct ListenAddress {
    std::string host = "127.0.0.1"; // an IPv4 address
    std::uint16_t port = 0;         // 0: any free port (the listening line shows the one bound)
    std::string key;                // the connection key clients present; a secret

    bool operator==(const ListenAddress&) const = default;
};

// Move times of the table; the table plays by them.
struct TableTimes {
    std::chrono::seconds move{30};
    std::chrono::seconds fast_move{15}; // rooms created with the fast flag

    bool operator==(const TableTimes&) const = default;
};

// How both endpoints treat their peers: the limits against floods of handshakes and ENet's patience
// with a lossy link (docs/transport.md).
struct TransportSettings {
    std::size_t game_max_peers = 4000;                 // 1 to 4095 each
    std::size_t entry_max_peers = 256;
    std::size_t pending_per_address = 8;               // handshakes under way from one IPv4 address
    std::chrono::milliseconds connect_deadline{2000};  // to complete ENet's own connect
    platform::LinkTimeouts link;

    bool operator==(const TransportSettings&) const = default;
};

// Rewarded coin videos ("mon"): at most one per video length, and a number per calendar day.
struct CoinVideoSettings {
    std::chrono::seconds length{30};
    int per_day = 20;

    bool operator==(const CoinVideoSettings&) const = default;
};

struct ServerSettings {
    // The local game: loopback, and the keys the client's default configuration holds.
    ListenAddress game{"127.0.0.1", 8080, "DurakGame"};
    ListenAddress entry{"127.0.0.1", 8081, "DurakEntry"};
    std::filesystem::path database;            // empty: accounts.sqlite3 in the data directory
    std::string store_uri;                     // a PostgreSQL URI; empty: the SQLite `database`
    std::string server_name;                   // among the servers of one PostgreSQL; empty: host and ports
    bool bots = true;                          // bots fill empty seats
    std::chrono::seconds bot_wait{5};          // how long a seat waits for a person first
    std::chrono::seconds rejoin_grace{60};     // a seat lost mid-game waits this long for its player
    // A connection silent this long may be taken over by its account's own device signing in again.
    std::chrono::milliseconds takeover_silence{5'000};
    DeviceKeys device_keys = DeviceKeys::Required;  // only a harness turns the proof off
    TableTimes times;
    StoreSettings store;                       // starting coins and the videos' rewards
    std::size_t max_commands_per_second = 50;  // a connection sending more is disconnected
    std::chrono::seconds invite_interval{15};  // between two invitations from one player
    TransportSettings transport;
    CoinVideoSettings coin_videos;
    // Both servers over WebSocket too, on one port: the entry at /entry, the game at /game (its
    // `key` is unused: each path takes its server's key). None: UDP only.
    std::optional<ListenAddress> websocket;
    // The operators' status listener (GET /healthz, /metrics), off unless an address is set.
    std::optional<ListenAddress> status;
    // How long running games may play on after SIGTERM or SIGHUP before they are broken off with
    // the stakes returned; 0: at once.
    std::chrono::seconds drain{120};
};

// --- Reading them ---------------------------------------------------------------------------------

// Looks up an environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// Reads a settings file (a JSON object) over `base`: members that are absent keep base's values.
// Refused: a file that is missing, over 64 KiB, not JSON, with an unknown member or a value of the
// wrong type or range. A relative "database" is taken from the file's own folder.
platform::Result<ServerSettings> read_settings_file(const std::filesystem::path& file, ServerSettings base);

struct CommandLine {
    ServerSettings settings;
    bool help = false; // --help: print usage_text() and do nothing else
    // What the program does with the settings: serve, or one of the operator's tasks.
    enum class Action { Serve, CheckConfig, Backup, CopyStore };
    Action action = Action::Serve;
    std::filesystem::path backup_file;     // --backup FILE
    std::string copy_from, copy_to;        // --copy-store FROM TO: a SQLite file and a PostgreSQL URI
};

// The program's arguments (without the program name) and its environment: --config PATH,
// --game HOST:PORT, --entry HOST:PORT, --websocket HOST:PORT, --status HOST:PORT, --db PATH,
// --store URI|PATH, --server-name NAME, --bots on|off, --bot-wait SECONDS, --help, --check-config,
// --backup FILE, --copy-store FROM TO, each also as --name=value (but for the two values of
// --copy-store). The keys come from DURAK_GAME_KEY and DURAK_ENTRY_KEY when set, else from
// the file; a flag that tries to pass a key is refused.
platform::Result<CommandLine> read_command_line(std::span<const std::string_view> args, const Environment& env);

// What an endpoint listening on `address` is started with.
platform::ServerSettings endpoint_settings(const ListenAddress& address, const TransportSettings& transport,
                                           std::size_t max_peers);
// The options of an endpoint, either side, that keep the transport settings.
platform::EndpointOptions endpoint_options(const TransportSettings& transport);

// Reads "HOST:PORT": an IPv4 address and a port 0 to 65535.
platform::Status parse_listen_address(std::string_view text, ListenAddress& address);

std::string_view usage_text();

// This server's name among the servers sharing one PostgreSQL database: the setting, else
// "HOST:ENTRY_PORT:GAME_PORT" (the machine's host name and both ports), the same from one start to
// the next; with a port the system picks (0) the process id is added, ":pidN".
std::string effective_server_name(const ServerSettings& settings);

} // namespace durak::server
