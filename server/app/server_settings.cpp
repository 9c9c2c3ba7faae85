/*
 * Turns a JSON settings file, two environment variables and the command line into one
 * ServerSettings. read_command_line drives it: it splits the arguments into flags, loads the file
 * named by --config over the defaults, lays the connection keys from the environment over that,
 * and applies the other flags last, so the later layer wins. An absent setting keeps what the
 * layer below gave, and a bad one ends the reading with an error. Errors about keys and store
 * addresses name the setting, not the value. Other functions turn the result into the transport's
 * own types and work out a server name when none was set.
 */
#include "server/app/server_settings.h"

#include "core/text_fields.h"
#include "platform/endpoint.h"
#include "server/store/postgres_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include <unistd.h>

namespace durak::server {

namespace {

using platform::Error;
using platform::Result;
using platform::Status;
using Json = nlohmann::json;

// read_settings_file compares the size with this before it reads anything. Its error text spells
// the limit out as 64 KiB, so change both together.
constexpr std::uintmax_t kMaxSettingsFileBytes = 64 * 1024;
// check_key's error text repeats this number and must follow it.
constexpr std::size_t kMaxKeyBytes = 256; // what the transport's handshake carries

constexpr std::string_view kUsage =
    "usage: durak-server [--config PATH] [--game HOST:PORT] [--entry HOST:PORT] [--db PATH]\n"
    "                    [--websocket HOST:PORT]\n"
    "                    [--store postgresql://...|PATH] [--server-name NAME]\n"
    "                    [--bots on|off] [--bot-wait SECONDS]\n"
    "                    [--starting-coins N] [--starting-premium N] [--status HOST:PORT]\n"
    "       durak-server --check-config [--config PATH] [...]   reads the settings and the store, serves nothing\n"
    "       durak-server --backup FILE [--config PATH|--db PATH] copies the SQLite store, also while it serves\n"
    "       durak-server --copy-store SQLITE_FILE postgresql://... moves every account into an empty PostgreSQL\n"
    "\n"
    "With no settings it serves the local game: game 127.0.0.1:8080, entry 127.0.0.1:8081, bots on.\n"
    "--websocket serves both over WebSocket too, on one port: the entry at /entry, the game at /game.\n"
    "Port 0 takes any free port. The connection keys come from the settings file or from the\n"
    "environment variables DURAK_GAME_KEY and DURAK_ENTRY_KEY, never from the command line.\n"
    "A PostgreSQL store takes its password from PGPASSWORD or a password file (PGPASSFILE).\n";

// Reads one integer member within [low, high] into `out`; absent members leave it.
Status read_integer(const Json& object, const char* name, std::int64_t low, std::int64_t high, std::int64_t& out)
{
    // An absent member is a success that leaves `out` alone. Callers therefore put the current
    // setting in first and can write the result back without asking whether the member was there.
    auto it = object.find(name);
    if (it == object.end())
        return platform::ok_status();
    // Only numbers written as integers pass: 5 does, while 5.0 is held as a floating-point number
    // and "5" as a text, and both are refused.
    if (!it->is_number_integer())
        return Error{std::string("\"") + name + "\" must be a whole number"};
    // Unsigned numbers above the signed range are out of range anyway.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        return Error{std::string("\"") + name + "\" must be " + std::to_string(low) + " to " + std::to_string(high)};
    // The signed read cannot wrap here, because larger unsigned values were refused above. With
    // the range 0 to 65535, 70000 is stored unsigned and stops there, while -1 is stored signed
    // and stops at the next check. That first comparison casts `high` to unsigned, so `high` must
    // not be negative.
    const auto value = it->get<std::int64_t>();
    if (value < low || value > high)
        return Error{std::string("\"") + name + "\" must be " + std::to_string(low) + " to " + std::to_string(high)};
    out = value;
    return platform::ok_status();
}

// Reads a whole number of the duration's unit (seconds, milliseconds) within [low, high].
template <typename Duration>
Status read_duration(const Json& object, const char* name, std::int64_t low, std::int64_t high, Duration& out)
{
    // Starts from the present count, so an absent member writes the same duration back. The number
    // is in the unit of `Duration`: 250 means 250 ms for a milliseconds field and 250 s for a
    // seconds field.
    std::int64_t value = out.count();
    if (auto read = read_integer(object, name, low, high, value); !read)
        return read;
    out = Duration(value);
    return platform::ok_status();
}

Status read_seconds(const Json& object, const char* name, std::int64_t low, std::int64_t high,
                    std::chrono::seconds& out)
{
    return read_duration(object, name, low, high, out);
}

Status read_coins(const Json& object, const char* name, std::int32_t& out)
{
    // Goes through 64 bits because read_integer writes that type. The upper bound is the largest
    // std::int32_t, so the cast back loses nothing, and a negative amount is refused.
    std::int64_t value = out;
    if (auto read = read_integer(object, name, 0, std::numeric_limits<std::int32_t>::max(), value); !read)
        return read;
    out = static_cast<std::int32_t>(value);
    return platform::ok_status();
}

// A PostgreSQL URI, or a SQLite file (relative: to `folder`). The message never quotes the value,
// which may carry a password.
Status apply_store(std::string_view value, const std::filesystem::path& folder, std::string_view what,
                   ServerSettings& s)
{
    // Without this check an empty value would count as a relative path, and joining it to `folder`
    // would name the folder itself as the database.
    if (value.empty())
        return Error{std::string(what) + " needs a postgresql:// address or a file path"};
    if (!is_postgres_uri(value)) {
        const std::filesystem::path path(value);
        // From a settings file in /etc/durak, "data/a.db" becomes /etc/durak/data/a.db. The
        // command line passes an empty folder, and the path then stays relative to the working
        // directory.
        s.database = path.is_absolute() || folder.empty() ? path : folder / path;
        // Drops a PostgreSQL address set by a lower layer, so that the file path just given is the
        // one choice left. The branch for an address below leaves `database` as it was.
        s.store_uri.clear();
        return platform::ok_status();
    }
    // Checked before the address is stored, so a refused one never gets into the settings.
    if (PostgresStore::carries_password(value))
        return Error{std::string(what) + " carries a password: give it in PGPASSWORD or a password file "
                                         "(PGPASSFILE) instead, where process listings and logs cannot see it"};
    s.store_uri = std::string(value);
    return platform::ok_status();
}

Status check_server_name(std::string_view name, std::string_view what)
{
    // The length is counted in bytes. The accepted characters run from '!' to '~'; a byte of a
    // non-ASCII letter falls outside that range whether char is signed or not, so such names are
    // refused.
    if (name.empty() || name.size() > 64 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        return Error{std::string(what) + " must be 1 to 64 printable characters without spaces"};
    return platform::ok_status();
}

// Called only for a key that was actually given, by the file or the environment. An address
// without any key passes through the reading without an error here.
Status check_key(std::string_view key, std::string_view what)
{
    // The message names the setting, never the value.
    if (key.empty())
        return Error{std::string(what) + " is empty"};
    if (key.size() > kMaxKeyBytes)
        return Error{std::string(what) + " is longer than 256 bytes"};
    return platform::ok_status();
}

// Fields are written one after another, so an error can leave `out` partly changed. That does no
// harm as long as the caller discards the settings on error, as read_settings_file does.
Status read_address(const Json& object, const char* name, ListenAddress& out)
{
    auto it = object.find(name);
    if (it == object.end())
        return platform::ok_status();
    const std::string where = std::string("\"") + name + "\"";
    if (!it->is_object())
        return Error{where + " must be an object with \"host\", \"port\" and \"key\""};
    // A misspelt member such as "prot" would otherwise be ignored and the server would quietly
    // listen on the default port.
    for (const auto& [member, value] : it->items())
        if (member != "host" && member != "port" && member != "key")
            return Error{where + " has an unknown member \"" + member + "\""};
    // Only a numeric IPv4 address is accepted; a host name such as "localhost" is refused, since
    // nothing here resolves names.
    if (auto host = it->find("host"); host != it->end()) {
        if (!host->is_string() || !platform::parse_ipv4(host->get<std::string>()))
            return Error{where + ".host must be an IPv4 address such as \"127.0.0.1\""};
        out.host = host->get<std::string>();
    }
    // Port 0 is within the range and asks for any free port. The error gets the address's name in
    // front, because "port" alone would not tell the game's from the entry's.
    std::int64_t port = out.port;
    if (auto read = read_integer(*it, "port", 0, 65535, port); !read)
        return Error{where + ": " + read.error()};
    out.port = static_cast<std::uint16_t>(port);
    if (auto key = it->find("key"); key != it->end()) {
        if (!key->is_string())
            return Error{where + ".key must be a text"};
        if (auto valid = check_key(key->get<std::string>(), where + ".key"); !valid)
            return valid;
        out.key = key->get<std::string>();
    }
    return platform::ok_status();
}

Status read_milliseconds(const Json& object, const char* name, std::int64_t low, std::int64_t high,
                         std::chrono::milliseconds& out)
{
    return read_duration(object, name, low, high, out);
}

Status read_count(const Json& object, const char* name, std::int64_t low, std::int64_t high, std::size_t& out)
{
    // The count passes through a signed 64-bit value for read_integer. Callers must give a `low`
    // of at least 0, or a negative number could turn into a huge size in the cast back.
    auto value = static_cast<std::int64_t>(out);
    if (auto read = read_integer(object, name, low, high, value); !read)
        return read;
    out = static_cast<std::size_t>(value);
    return platform::ok_status();
}

// "transport": {...}; every member is optional.
Status read_transport(const Json& root, TransportSettings& t)
{
    auto it = root.find("transport");
    if (it == root.end())
        return platform::ok_status();
    if (!it->is_object())
        return Error{"\"transport\" must be an object"};
    // Each name read below must also stand in this list, or a file that uses it is refused as
    // having an unknown member.
    static constexpr std::string_view kMembers[] = {
        "game_max_peers",       "entry_max_peers",     "pending_handshakes_per_address", "connect_deadline_ms",
        "timeout_retransmissions", "timeout_minimum_ms", "timeout_maximum_ms",            "ping_interval_ms"};
    for (const auto& [member, value] : it->items())
        if (std::find(std::begin(kMembers), std::end(kMembers), member) == std::end(kMembers))
            return Error{"\"transport\" has an unknown member \"" + member + "\""};
    // Passes a success through and puts the section's name before an error. A "ping_interval_ms"
    // of 20 thus reports: "transport": "ping_interval_ms" must be 50 to 60000.
    const auto in = [](Status read) -> Status {
        if (read)
            return read;
        return Error{"\"transport\": " + read.error()};
    };
    // The transport's own limit per host caps both peer counts and the pending handshakes, so a
    // file cannot ask for more peers than a host can hold.
    const auto max_peers = static_cast<std::int64_t>(platform::kMaxPeersPerHost);
    if (auto read = in(read_count(*it, "game_max_peers", 1, max_peers, t.game_max_peers)); !read)
        return read;
    if (auto read = in(read_count(*it, "entry_max_peers", 1, max_peers, t.entry_max_peers)); !read)
        return read;
    if (auto read = in(read_count(*it, "pending_handshakes_per_address", 1, max_peers, t.pending_per_address)); !read)
        return read;
    if (auto read = in(read_milliseconds(*it, "connect_deadline_ms", 100, 60'000, t.connect_deadline)); !read)
        return read;
    // read_count needs a std::size_t to write to, while the field has 32 bits. The upper bound of
    // 1024 keeps the narrowing exact.
    std::size_t retransmissions = t.link.retransmissions;
    if (auto read = in(read_count(*it, "timeout_retransmissions", 1, 1024, retransmissions)); !read)
        return read;
    t.link.retransmissions = static_cast<std::uint32_t>(retransmissions);
    if (auto read = in(read_milliseconds(*it, "timeout_minimum_ms", 1000, 600'000, t.link.minimum)); !read)
        return read;
    if (auto read = in(read_milliseconds(*it, "timeout_maximum_ms", 1000, 600'000, t.link.maximum)); !read)
        return read;
    if (auto read = in(read_milliseconds(*it, "ping_interval_ms", 50, 60'000, t.link.ping_interval)); !read)
        return read;
    // Compared only after both were read, so a file that gives just one is checked against the
    // value already in force for the other. With a minimum of 5000 ms in force, a file giving only
    // a maximum of 3000 is refused; equal values pass.
    if (t.link.maximum < t.link.minimum)
        return Error{"\"transport\": \"timeout_maximum_ms\" must not be below \"timeout_minimum_ms\""};
    return platform::ok_status();
}

// `folder` is where relative database paths start. Settings are changed one by one as they are
// read, so after an error `s` holds a mixture and must be thrown away.
Status apply_settings(const Json& root, const std::filesystem::path& folder, ServerSettings& s)
{
    if (!root.is_object())
        return Error{"the settings must be one JSON object"};
    // A new setting needs its name here as well as its reader below; a name missing from this list
    // is refused before any reader runs.
    static constexpr std::string_view kKnown[] = {"game",         "entry",       "database",
                                                  "bots",         "bot_wait_seconds", "move_seconds",
                                                  "fast_move_seconds", "start_coins", "start_premium_coins",
                                                  "starting_coins", "starting_premium",
                                                  "transport", "coin_video_seconds", "coin_videos_per_day",
                                                  "store", "server_name", "rejoin_grace_seconds", "websocket",
                                                  "status", "drain_seconds",
                                                  "takeover_silence_ms"};
    for (const auto& [member, value] : root.items())
        if (std::find(std::begin(kKnown), std::end(kKnown), member) == std::end(kKnown))
            return Error{"unknown member \"" + member + "\""};

    // Were both accepted, the outcome would hang on the order in which they are read below, not on
    // anything the operator can see in the file.
    if (root.contains("database") && root.contains("store"))
        return Error{"\"database\" and \"store\" both name the accounts; give one of them"};
    if (auto read = read_address(root, "game", s.game); !read)
        return read;
    if (auto read = read_address(root, "entry", s.entry); !read)
        return read;
    if (auto db = root.find("database"); db != root.end()) {
        if (!db->is_string() || db->get<std::string>().empty())
            return Error{"\"database\" must be a file path"};
        std::filesystem::path path = db->get<std::string>();
        // Relative to the settings file, not to the working directory, so the server finds the
        // same database wherever it is started from.
        s.database = path.is_absolute() ? path : folder / path;
    }
    if (auto store = root.find("store"); store != root.end()) {
        if (!store->is_string())
            return Error{"\"store\" must be a postgresql:// address or a file path"};
        if (auto applied = apply_store(store->get<std::string>(), folder, "\"store\"", s); !applied)
            return applied;
    }
    if (auto websocket = root.find("websocket"); websocket != root.end()) {
        // Parsed into a local first: the optional setting becomes set only when the whole text was
        // valid. The text holds just a host and a port, so this address gets no key from it.
        ListenAddress address;
        if (!websocket->is_string())
            return Error{"\"websocket\" must be a text HOST:PORT"};
        if (auto parsed = parse_listen_address(websocket->get<std::string>(), address); !parsed)
            return Error{"\"websocket\": " + parsed.error()};
        s.websocket = address;
    }
    if (auto name = root.find("server_name"); name != root.end()) {
        if (!name->is_string())
            return Error{"\"server_name\" must be a text"};
        if (auto valid = check_server_name(name->get<std::string>(), "\"server_name\""); !valid)
            return valid;
        s.server_name = name->get<std::string>();
    }
    if (auto bots = root.find("bots"); bots != root.end()) {
        if (!bots->is_boolean())
            return Error{"\"bots\" must be true or false"};
        s.bots = bots->get<bool>();
    }
    if (auto read = read_seconds(root, "bot_wait_seconds", 0, 3600, s.bot_wait); !read)
        return read;
    if (auto read = read_seconds(root, "rejoin_grace_seconds", 0, 3600, s.rejoin_grace); !read)
        return read;
    if (auto read = read_seconds(root, "drain_seconds", 0, 3600, s.drain); !read)
        return read;
    if (auto status = root.find("status"); status != root.end()) {
        ListenAddress address;
        if (!status->is_string())
            return Error{"\"status\" must be \"HOST:PORT\""};
        if (auto parsed = parse_listen_address(status->get<std::string>(), address); !parsed)
            return Error{"\"status\": " + parsed.error()};
        s.status = address;
    }
    if (auto read = read_milliseconds(root, "takeover_silence_ms", 500, 60'000, s.takeover_silence); !read)
        return read;
    if (auto read = read_seconds(root, "move_seconds", 1, 600, s.times.move); !read)
        return read;
    if (auto read = read_seconds(root, "fast_move_seconds", 1, 600, s.times.fast_move); !read)
        return read;
    // The two older names are read before the newer ones into the same fields. With start_coins
    // 100 and starting_coins 500 the field goes to 100 and then to 500; swapping the reads would
    // turn that precedence round.
    if (auto read = read_coins(root, "start_coins", s.store.start_coins); !read)
        return read;
    if (auto read = read_coins(root, "start_premium_coins", s.store.start_premium_coins); !read)
        return read;
    // The operator's names; the older start_coins and start_premium_coins are still read, and
    // these win when a file has both.
    if (auto read = read_coins(root, "starting_coins", s.store.start_coins); !read)
        return read;
    if (auto read = read_coins(root, "starting_premium", s.store.start_premium_coins); !read)
        return read;
    if (auto read = read_transport(root, s.transport); !read)
        return read;
    if (auto read = read_seconds(root, "coin_video_seconds", 0, 3600, s.coin_videos.length); !read)
        return read;
    // Widened for read_integer and narrowed again below; the bound of 1000 fits any int.
    std::int64_t per_day = s.coin_videos.per_day;
    if (auto read = read_integer(root, "coin_videos_per_day", 0, 1000, per_day); !read)
        return read;
    s.coin_videos.per_day = static_cast<int>(per_day);
    return platform::ok_status();
}

// One flag and its value, from "--name value" or "--name=value".
struct Flag {
    // Both views point into the caller's arguments or into a literal, so a Flag must not outlive
    // the call that made it. Only help and check-config may stand in the list without a value.
    std::string_view name;
    std::optional<std::string_view> value;
};

} // namespace

Environment process_environment()
{
    // The name is copied into a std::string because getenv needs a terminated text, which a view
    // does not promise. A variable that is set but empty comes back as an empty text, not as
    // absent, so an empty DURAK_GAME_KEY is refused by check_key instead of being skipped.
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

// `base` is taken by value and returned only on success, so a file that fails half way leaves the
// caller's settings untouched.
Result<ServerSettings> read_settings_file(const std::filesystem::path& file, ServerSettings base)
{
    const std::string where = "settings file " + file.string() + ": ";
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return Error{where + "cannot be read (" + error.message() + ")"};
    if (size > kMaxSettingsFileBytes)
        return Error{where + "is larger than 64 KiB"};
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has the fail bit without the end-of-file bit and is caught
    // here. An empty file gets past this and fails below as invalid JSON.
    if (!in && !in.eof())
        return Error{where + "cannot be read"};

    // No exceptions, and the parser's own message stays out: it may quote the text around the
    // error, which can be a key.
    // A member given twice would silently keep the last value; the parser's callback sees every
    // key of every object, so a second one is caught wherever it stands.
    std::vector<std::vector<std::string>> open_objects;
    // Keeps the first repeated name. The callback has no way to return an error, so the name waits
    // here until the parse is over.
    std::optional<std::string> twice;
    // Keeps one list of names per open object: an object's start pushes a list, its end pops it,
    // and a key is looked up in the innermost one only. "host" may therefore stand in both "game"
    // and "entry", but twice inside "game" is caught.
    const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start)
            open_objects.emplace_back();
        else if (event == Json::parse_event_t::object_end && !open_objects.empty())
            open_objects.pop_back();
        else if (event == Json::parse_event_t::key && !open_objects.empty() && parsed.is_string()) {
            auto& keys = open_objects.back();
            const std::string& key = parsed.get_ref<const std::string&>();
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                if (!twice)
                    twice = key;
            } else {
                keys.push_back(key);
            }
        }
        // False would make the parser drop the value from the result, so the callback accepts even
        // a repeated member and leaves the refusal to the check after the parse.
        return true;
    };
    // The last argument turns exceptions off; text that does not parse gives a discarded value,
    // tested next.
    const Json root = Json::parse(text, watch, false);
    if (root.is_discarded())
        return Error{where + "is not valid JSON"};
    if (twice)
        return Error{where + "the member \"" + *twice + "\" is given twice"};
    // The file's own folder becomes the base for relative paths. For a bare "server.json" it is
    // empty, and the paths stay relative to the working directory.
    if (auto applied = apply_settings(root, file.parent_path(), base); !applied)
        return Error{where + applied.error()};
    return base;
}

// The address and key differ per endpoint while the handshake limits are shared. `max_peers` is an
// argument of its own because the transport settings hold one limit for the game and another for
// the entry.
platform::ServerSettings endpoint_settings(const ListenAddress& address, const TransportSettings& transport,
                                           std::size_t max_peers)
{
    platform::ServerSettings settings;
    settings.address = address.host;
    settings.port = address.port;
    settings.key = address.key;
    settings.max_peers = max_peers;
    settings.max_pending_per_source = transport.pending_per_address;
    settings.connect_deadline = transport.connect_deadline;
    return settings;
}

platform::EndpointOptions endpoint_options(const TransportSettings& transport)
{
    platform::EndpointOptions options;
    options.link = transport.link;
    return options;
}

Status parse_listen_address(std::string_view text, ListenAddress& address)
{
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return Error{"\"" + std::string(text) + "\" is not HOST:PORT"};
    const std::string_view host = text.substr(0, colon);
    const auto port = core::parse_decimal(text.substr(colon + 1));
    if (!platform::parse_ipv4(host))
        return Error{"\"" + std::string(host) + "\" is not an IPv4 address"};
    if (!port || *port < 0 || *port > 65535)
        return Error{"\"" + std::string(text.substr(colon + 1)) + "\" is not a port from 0 to 65535"};
    // Written only once both parts are valid, and the key is not touched. A --game or --entry flag
    // can therefore move an address and keep the key that the file or the environment gave it.
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(*port);
    return platform::ok_status();
}

// Works in passes over the arguments: split them into flags, look for help, load the files, take
// the keys from the environment, apply the rest. Because of this the place of --config does not
// matter: "--bots off --config F" still ends with bots off when F says true.
Result<CommandLine> read_command_line(std::span<const std::string_view> args, const Environment& env)
{
    std::vector<Flag> flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--"))
            // Not echoed: a key typed in the wrong place would land in the log.
            return Error{"argument " + std::to_string(i + 1) + " is not an option (options start with --)"};
        Flag flag;
        // The first equals sign separates, so "--db=a=b" names the file "a=b". The argument starts
        // with two dashes, so the sign is at position 2 or later and the subtraction cannot wrap.
        if (const auto equals = arg.find('='); equals != std::string_view::npos) {
            flag.name = arg.substr(2, equals - 2);
            flag.value = arg.substr(equals + 1);
        } else {
            flag.name = arg.substr(2);
        }
        // A key on the command line would show in every process listing; say so without
        // echoing what was given.
        if (flag.name.find("key") != std::string_view::npos)
            return Error{"connection keys are read from the settings file or from DURAK_GAME_KEY and "
                         "DURAK_ENTRY_KEY, never from the command line"};
        // These two take no value and must not swallow the argument that follows them.
        if (flag.name == "help" || flag.name == "check-config") {
            flags.push_back(flag);
            continue;
        }
        if (flag.name == "copy-store") {
            // Two values, the source and the target; "--copy-store=…" cannot carry both.
            if (flag.value || i + 2 >= args.size())
                return Error{"--copy-store takes two values: a SQLite file and a postgresql:// address"};
            // Takes the next two arguments and files them as two flags, so that the later passes
            // need to handle only one value per flag. The check above guarantees both exist: with
            // three arguments and i at 0, 0 + 2 is below 3.
            flag.value = args[++i];
            flags.push_back(flag);
            flags.push_back(Flag{"copy-store-to", args[++i]});
            continue;
        }
        if (!flag.value) {
            if (i + 1 >= args.size())
                return Error{"--" + std::string(flag.name) + " needs a value"};
            flag.value = args[++i];
        }
        flags.push_back(flag);
    }

    CommandLine line;
    for (const Flag& flag : flags) {
        // Answered before any file is opened, so a broken settings file cannot keep the usage text
        // from being shown. An error in splitting the arguments still comes first.
        if (flag.name == "help") {
            line.help = true;
            return line;
        }
    }
    for (const Flag& flag : flags) {
        if (flag.name == "config") {
            // Each file is read on top of the settings so far, so with two --config flags the
            // second overrides only what it names itself.
            auto loaded = read_settings_file(std::filesystem::path(*flag.value), line.settings);
            if (!loaded)
                return Error{loaded.error()};
            line.settings = std::move(*loaded);
        }
    }

    ServerSettings& s = line.settings;
    // Runs after the files and so overrides their keys. The same length rules apply as for a key
    // from a file, and the error names the variable.
    for (auto [variable, address] : {std::pair{"DURAK_GAME_KEY", &s.game}, std::pair{"DURAK_ENTRY_KEY", &s.entry}}) {
        if (auto key = env(variable)) {
            if (auto valid = check_key(*key, variable); !valid)
                return Error{valid.error()};
            address->key = std::move(*key);
        }
    }

    // Flags are applied in the order given, so the last one wins when an option is repeated or
    // when two of them choose an action.
    for (const Flag& flag : flags) {
        // Must come before the value is read below: this flag may have none, and help, the other
        // such flag, has already returned.
        if (flag.name == "check-config") {
            line.action = CommandLine::Action::CheckConfig;
            continue;
        }
        const std::string_view value = *flag.value;
        const std::string name = "--" + std::string(flag.name);
        // Loaded in the earlier pass; the branch only keeps it from ending up as an unknown
        // option.
        if (flag.name == "config") {
            continue;
        } else if (flag.name == "backup") {
            if (value.empty())
                return Error{name + " needs a file path"};
            line.action = CommandLine::Action::Backup;
            line.backup_file = std::filesystem::path(value);
        } else if (flag.name == "copy-store") {
            line.action = CommandLine::Action::CopyStore;
            line.copy_from = std::string(value);
        } else if (flag.name == "copy-store-to") {
            // Refused while the command line is still being read, before any copying can start.
            // The source is taken as given.
            if (!is_postgres_uri(value))
                return Error{"--copy-store: the target must be a postgresql:// address"};
            line.copy_to = std::string(value);
        } else if (flag.name == "status") {
            ListenAddress address;
            if (auto parsed = parse_listen_address(value, address); !parsed)
                return Error{name + ": " + parsed.error()};
            s.status = address;
        } else if (flag.name == "game" || flag.name == "entry") {
            if (auto parsed = parse_listen_address(value, flag.name == "game" ? s.game : s.entry); !parsed)
                return Error{name + ": " + parsed.error()};
        } else if (flag.name == "websocket") {
            ListenAddress address;
            if (auto parsed = parse_listen_address(value, address); !parsed)
                return Error{name + ": " + parsed.error()};
            s.websocket = address;
        } else if (flag.name == "db") {
            if (value.empty())
                return Error{name + " needs a file path"};
            s.database = std::filesystem::path(value);
            s.store_uri.clear(); // the flag wins over a store the file named
        } else if (flag.name == "store") {
            // The empty folder leaves a relative path to the working directory, where a path typed
            // in a shell is expected to start, unlike the same setting in a file.
            if (auto applied = apply_store(value, {}, name, s); !applied)
                return Error{applied.error()};
        } else if (flag.name == "server-name") {
            if (auto valid = check_server_name(value, name); !valid)
                return Error{valid.error()};
            s.server_name = std::string(value);
        } else if (flag.name == "bots") {
            if (value != "on" && value != "off")
                return Error{name + " takes on or off"};
            s.bots = value == "on";
        } else if (flag.name == "bot-wait") {
            const auto seconds = core::parse_decimal(value);
            if (!seconds || *seconds < 0 || *seconds > 3600)
                return Error{name + " takes whole seconds from 0 to 3600"};
            s.bot_wait = std::chrono::seconds(*seconds);
        } else if (flag.name == "starting-coins" || flag.name == "starting-premium") {
            const auto coins = core::parse_decimal(value);
            if (!coins || *coins < 0)
                return Error{name + " takes whole coins from 0 to 2147483647"};
            (flag.name == "starting-coins" ? s.store.start_coins : s.store.start_premium_coins) =
                static_cast<std::int32_t>(*coins);
        } else {
            // Found only in this last pass, so an error in the settings file or in a key from the
            // environment is reported before a misspelt option.
            return Error{"unknown option " + name};
        }
    }
    return line;
}

std::string_view usage_text()
{
    return kUsage;
}

// A name that was set is used as it stands. Otherwise the result is host, entry port and game
// port: on a machine called box with the default ports, "box:8081:8080".
std::string effective_server_name(const ServerSettings& settings)
{
    if (!settings.server_name.empty())
        return settings.server_name;
    // The buffer starts zeroed and the call is told one byte less than its size, so the text stays
    // terminated even if a long host name is cut off.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::snprintf(host, sizeof host, "localhost");
    // The entry and game ports, which no other server on the machine listens on, so the name is
    // the same at every start and no other server's. A port the system picks (0) names nothing
    // lasting; the process id then keeps two such servers apart.
    std::string name = std::string(host) + ":" + std::to_string(settings.entry.port) + ":" +
                       std::to_string(settings.game.port);
    // One port of 0 is enough: a game port of 0 in process 4321 gives "box:8081:0:pid4321". Such a
    // name changes with each process.
    if (settings.entry.port == 0 || settings.game.port == 0)
        name += ":pid" + std::to_string(::getpid());
    return name;
}

} // namespace durak::server
