#pragma once
// The deployment's own values: where the two servers are and the keys they expect, the advertising
// game identifier, the achievement identifiers and the nickname cipher's pass phrase, salt and IV.
// None of them is a constant of the logic. The defaults serve the local game (the server the client
// starts inside itself); a JSON file names other values. Keys and cipher values are secrets: they are
// never logged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/endpoint.h"
#include "platform/result.h"

namespace durak::core {

struct ServerAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string key;

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

struct DeploymentConfig {
    ServerAddress game{"127.0.0.1", 8080, "DurakGame"};     // 9-character key
    ServerAddress entry{"127.0.0.1", 8081, "DurakEntry"};   // 10-character key
    // True when no file named the servers: the client then hosts the local game itself.
    bool local_game = true;
    std::string ads_game_id = "durak-local-ads";
    bool ads_test_mode = true;
    std::array<std::string, 7> achievement_ids{"durak_achievement_1", "durak_achievement_2",
                                               "durak_achievement_3", "durak_achievement_4",
                                               "durak_achievement_5", "durak_achievement_6",
                                               "durak_achievement_7"};
    std::string cipher_pass_phrase = "Dk7pQ2xL9mZt4R";    // 14 letters and digits
    std::string cipher_salt = "sAlt4DurakNick16";        // 16 ASCII characters
    std::string cipher_iv = "iv4DurakNickname";          // 16 ASCII characters
    // ENet's patience with the link to both servers ("transport" in the file; docs/transport.md).
    // Shorter than a server's: the client comes back by itself after a time-out, and a player at
    // the table waits while a dead link goes unnoticed, so it gives up on one within 8 s.
    platform::LinkTimeouts link = kClientLink;
    // How long the game server keeps a dropped player's seat ("transport": "rejoin_grace_seconds",
    // the server's own setting); the table counts it down while it reconnects.
    int rejoin_grace_seconds = 60;
    // Nothing from the game server this long (its answers to the keep-alive included) and the
    // client takes the link for dead ("transport": "silent_link_ms"). ENet's own time-out is
    // checked only when a resend falls due, and resends wait twice as long each time, so on its
    // own it notices a dead link anywhere from 8 to some 13 s; this bounds it.
    int silent_link_ms = 9'000;

    static constexpr platform::LinkTimeouts kClientLink{32, std::chrono::milliseconds(8'000),
                                                        std::chrono::milliseconds(8'000),
                                                        std::chrono::milliseconds(500)};

    friend bool operator==(const DeploymentConfig&, const DeploymentConfig&) = default;
};

// Reads a configuration file (JSON). Members that are absent keep their defaults; a file that names
// "game" or "entry" is not the local game. A file that is missing, not JSON, or holds a value of the
// wrong shape (a port outside 1..65535, a salt or IV that is not 16 bytes, a time-out outside its
// range) is refused.
platform::Result<DeploymentConfig> load_deployment_config(const std::filesystem::path& path);

// Reads "HOST:PORT" (an IPv4 address and a port) into address, keeping its key.
platform::Status parse_host_port(std::string_view text, ServerAddress& address);

} // namespace durak::core
