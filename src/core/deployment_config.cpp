/*
 * Lays the members of a JSON file over a record of defaults to get a DeploymentConfig, and reads a
 * server address given as text. Loading is one pass: read the bytes, parse them, demand an object
 * at the top, then let read_server and read_link fill their parts while the rest is read in place.
 * The first value refused ends the load with an Error, so a caller gets a finished record or none.
 * The helpers name the member at fault and the loader puts the path in front.
 */
#include "core/deployment_config.h"

#include <charconv>

#include "platform/atomic_file.h"
#include "platform/json.h"

namespace durak::core {

using platform::Error;
using platform::JsonView;

namespace {

// A null object leaves the defaults alone, so a file may give one server and omit the other. The
// host may already be overwritten when the port is refused; the loader then returns an Error
// instead of the record.
platform::Status read_server(JsonView object, ServerAddress& server, const char* what)
{
    if (object.is_null())
        return platform::ok_status();
    if (object.has_member("host"))
        server.host = object.string_member("host");
    if (object.has_member("port")) {
        int port = object.int_member("port");
        // Checked while still an int: narrowed first, 65537 would wrap to 1 and pass.
        if (port < 1 || port > 65535)
            return Error{std::string(what) + ".port must be 1 to 65535"};
        server.port = static_cast<std::uint16_t>(port);
    }
    if (object.has_member("key"))
        server.key = object.string_member("key");
    return platform::ok_status();
}

// "transport": the link time-outs, each member optional, in the server settings' own words.
platform::Status read_link(JsonView object, platform::LinkTimeouts& link)
{
    if (object.is_null())
        return platform::ok_status();
    // An absent member returns ok without calling assign, which keeps the default, and a refused
    // value never reaches the link.
    const auto read = [&](const char* name, int low, int high, auto assign) -> platform::Status {
        if (!object.has_member(name))
            return platform::ok_status();
        const int value = object.int_member(name);
        if (value < low || value > high)
            return Error{std::string("transport.") + name + " must be " + std::to_string(low) + " to " +
                         std::to_string(high)};
        assign(value);
        return platform::ok_status();
    };
    using std::chrono::milliseconds;
    if (auto status = read("timeout_retransmissions", 1, 1024, [&](int v) { link.retransmissions = static_cast<std::uint32_t>(v); }); !status)
        return status;
    if (auto status = read("timeout_minimum_ms", 1000, 600'000, [&](int v) { link.minimum = milliseconds(v); }); !status)
        return status;
    if (auto status = read("timeout_maximum_ms", 1000, 600'000, [&](int v) { link.maximum = milliseconds(v); }); !status)
        return status;
    if (auto status = read("ping_interval_ms", 50, 60'000, [&](int v) { link.ping_interval = milliseconds(v); }); !status)
        return status;
    // Must follow both reads, as it compares the final values, defaults included: with the default
    // maximum of 8000 ms, a file giving only timeout_minimum_ms as 9000 is refused.
    if (link.maximum < link.minimum)
        return Error{"transport.timeout_maximum_ms must not be below transport.timeout_minimum_ms"};
    return platform::ok_status();
}

} // namespace

platform::Result<DeploymentConfig> load_deployment_config(const std::filesystem::path& path)
{
    auto content = platform::read_file(path);
    if (!content)
        return Error{"configuration " + path.string() + ": " + content.error()};
    // A missing file is a successful read with no content, so it needs its own test before the
    // double dereference below.
    if (!content->has_value())
        return Error{"configuration " + path.string() + ": no such file"};
    auto document = platform::JsonDocument::parse(**content);
    if (!document)
        return Error{"configuration " + path.string() + ": " + document.error()};
    JsonView root = document->root();
    if (!root.is_object())
        return Error{"configuration " + path.string() + ": not a JSON object"};

    DeploymentConfig config;
    JsonView game = root.object_member("game");
    JsonView entry = root.object_member("entry");
    // Either server clears the flag: a file with only "entry" keeps the default game address but
    // no longer counts as local.
    config.local_game = game.is_null() && entry.is_null();
    if (auto status = read_server(game, config.game, "game"); !status)
        return Error{"configuration " + path.string() + ": " + status.error()};
    if (auto status = read_server(entry, config.entry, "entry"); !status)
        return Error{"configuration " + path.string() + ": " + status.error()};
    if (root.has_member("ads_game_id"))
        config.ads_game_id = root.string_member("ads_game_id");
    if (root.has_member("ads_test_mode"))
        config.ads_test_mode = root.bool_member("ads_test_mode");
    JsonView ids = root.array_member("achievement_ids");
    if (root.has_member("achievement_ids")) {
        // The loop writes into a fixed array by the list's index, so an eighth identifier would
        // land past its end.
        if (ids.size() != config.achievement_ids.size())
            return Error{"configuration " + path.string() + ": achievement_ids must list 7 identifiers"};
        for (std::size_t i = 0; i < ids.size(); ++i)
            config.achievement_ids[i] = ids.element(i).as_string();
    }
    JsonView cipher = root.object_member("nickname_cipher");
    if (cipher.has_member("pass_phrase"))
        config.cipher_pass_phrase = cipher.string_member("pass_phrase");
    if (cipher.has_member("salt"))
        config.cipher_salt = cipher.string_member("salt");
    if (cipher.has_member("iv"))
        config.cipher_iv = cipher.string_member("iv");
    // Runs on the defaults too, so they must also stay 16 long. size() counts bytes: 16 Cyrillic
    // letters take 32 in UTF-8 and fail.
    if (config.cipher_salt.size() != 16 || config.cipher_iv.size() != 16)
        return Error{"configuration " + path.string() + ": the nickname cipher's salt and IV must be 16 bytes"};
    if (auto status = read_link(root.object_member("transport"), config.link); !status)
        return Error{"configuration " + path.string() + ": " + status.error()};
    // Not a LinkTimeouts field, so read_link passes it over and it is range-checked here, like
    // silent_link_ms below.
    if (JsonView transport = root.object_member("transport"); transport.has_member("rejoin_grace_seconds")) {
        const int grace = transport.int_member("rejoin_grace_seconds");
        if (grace < 1 || grace > 3600)
            return Error{"configuration " + path.string() + ": transport.rejoin_grace_seconds must be 1 to 3600"};
        config.rejoin_grace_seconds = grace;
    }
    if (JsonView transport = root.object_member("transport"); transport.has_member("silent_link_ms")) {
        const int silent = transport.int_member("silent_link_ms");
        if (silent < 1000 || silent > 600'000)
            return Error{"configuration " + path.string() + ": transport.silent_link_ms must be 1000 to 600000"};
        config.silent_link_ms = silent;
    }
    return config;
}

// Splits at the last colon and writes address only once both parts pass, so a failure leaves it
// unchanged.
platform::Status parse_host_port(std::string_view text, ServerAddress& address)
{
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return Error{"expected HOST:PORT"};
    std::string_view port_text = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops quietly at the first non-digit, so the end test is what refuses "8080x"; an
    // empty port, a sign or an overflow sets ec.
    if (ec != std::errc{} || end != port_text.data() + port_text.size() || port < 1 || port > 65535)
        return Error{"expected a port from 1 to 65535"};
    address.host.assign(text.substr(0, colon));
    address.port = static_cast<std::uint16_t>(port);
    return platform::ok_status();
}

} // namespace durak::core
