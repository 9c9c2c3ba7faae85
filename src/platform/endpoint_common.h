#pragma once
// What both transports' endpoints share: the connection key as both present it (docs/transport.md),
// a wire string of an int32 little-endian byte count and then the bytes, compared in time that
// depends only on our key; and the calls either refuses. Internal to the endpoints' .cpp files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "platform/endpoint.h"

namespace durak::platform {

inline constexpr std::size_t kMaxKeyBytes = 256;

// Compares a presented key with ours in time that depends only on our key's length.
inline bool keys_match(std::span<const std::uint8_t> presented, std::string_view expected)
{
    unsigned difference = presented.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::uint8_t offered = i < presented.size() ? presented[i] : 0;
        difference |= static_cast<unsigned>(offered ^ static_cast<std::uint8_t>(expected[i]));
    }
    return difference == 0;
}

// The key's bytes when `message` is exactly one wire string.
inline std::optional<std::span<const std::uint8_t>> read_key(std::span<const std::uint8_t> message)
{
    if (message.size() < 4)
        return std::nullopt;
    std::uint32_t raw = static_cast<std::uint32_t>(message[0]) | static_cast<std::uint32_t>(message[1]) << 8 |
                        static_cast<std::uint32_t>(message[2]) << 16 | static_cast<std::uint32_t>(message[3]) << 24;
    std::int64_t count = static_cast<std::int32_t>(raw);
    if (count < 0)
        count = 0;
    if (static_cast<std::uint64_t>(count) != message.size() - 4)
        return std::nullopt;
    return message.subspan(4);
}

// Appends the key as a wire string to `out`.
inline void append_key(std::vector<std::uint8_t>& out, std::string_view key)
{
    auto count = static_cast<std::uint32_t>(key.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    out.insert(out.end(), key.begin(), key.end());
}

// Why a server endpoint cannot start with these settings (the address aside), if it cannot.
inline Status check_server_settings(const ServerSettings& settings)
{
    if (settings.key.empty())
        return Error{"transport: a server needs a connection key"};
    if (settings.key.size() > kMaxKeyBytes)
        return Error{"transport: the connection key is longer than 256 bytes"};
    if (settings.max_peers == 0 || settings.max_peers > kMaxPeersPerHost)
        return Error{"transport: a server takes 1 to 4095 peers"};
    if (settings.max_pending_per_source == 0)
        return Error{"transport: a server takes at least one handshake per source"};
    return ok_status();
}

// The IPv4 host a connect goes to, or why it cannot go.
inline Result<std::uint32_t> connect_target(std::string_view address, std::string_view key)
{
    auto host = parse_ipv4(address);
    if (!host)
        return Error{"transport: not an IPv4 address: " + std::string(address)};
    if (key.size() > kMaxKeyBytes)
        return Error{"transport: the connection key is longer than 256 bytes"};
    return *host;
}

} // namespace durak::platform
