/*
 * Text conversions for the transport: disconnect reasons to words, and IPv4 addresses to and from
 * dotted form, with the first number in the highest byte.
 */
#include "platform/endpoint.h"

namespace durak::platform {

std::string_view to_string(DisconnectReason reason)
{
    switch (reason) {
    case DisconnectReason::ConnectionFailed: return "connection failed";
    case DisconnectReason::Timeout: return "time-out";
    case DisconnectReason::HostUnreachable: return "host unreachable";
    case DisconnectReason::RemoteConnectionClose: return "remote connection close";
    case DisconnectReason::DisconnectCalled: return "disconnect called";
    case DisconnectReason::ConnectionRejected: return "connection rejected";
    case DisconnectReason::InvalidProtocol: return "invalid protocol";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

std::string NetAddress::to_string() const
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((host >> shift) & 0xFF);
        text += shift ? '.' : ':';
    }
    text += std::to_string(port);
    return text;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text)
{
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        std::uint32_t part = 0;
        std::size_t digits = 0;
        // Three digits at most keep the part from overflowing; a fourth is left unread and fails
        // the dot or end check below.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            part = part * 10 + static_cast<std::uint32_t>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || part > 255)
            return std::nullopt;
        address = (address << 8) | part;
        ++parts;
        if (parts < 4) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
    }
    // Trailing text such as a port or space rejects the whole address.
    if (at != text.size())
        return std::nullopt;
    return address;
}

} // namespace durak::platform
