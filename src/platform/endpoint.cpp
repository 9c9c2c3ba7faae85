/*
 * Turns disconnect reasons and IPv4 addresses into text, parses dotted addresses back into
 * host-order numbers, and blocks a server's thread until one of its endpoints has work. The wait
 * gathers the endpoints' sockets and the wakers into one poll() set, looks once without blocking,
 * and only if nothing is there flushes unsent data and sleeps. Its answer is indexed like the
 * endpoints passed in.
 */
#include "platform/endpoint.h"

#include <poll.h>

#include <cerrno>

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
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new reason lacks a text.
    return "unknown";
}

std::string NetAddress::to_string() const
{
    std::string text;
    // Highest byte first; shift 0 is the last byte, so it gets the colon before the port.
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
        // Stopping at three digits keeps part at 999 or less; a fourth digit then fails the dot or
        // end check. Leading zeros are read as decimal, so "010" is 10.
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
    if (at != text.size())
        return std::nullopt;
    return address;
}

std::vector<bool> wait_for_input(std::span<Endpoint* const> endpoints, std::chrono::milliseconds timeout,
                                 std::span<const int> wakers)
{
    std::vector<pollfd> sockets;
    std::vector<std::size_t> owners;  // the endpoint of each socket
    std::vector<InputHandle> handles;
    bool in_hand = false;
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        handles.clear();
        endpoints[i]->input_handles(handles);
        for (const InputHandle& handle : handles) {
            sockets.push_back(pollfd{handle.socket, static_cast<short>(POLLIN | (handle.writing ? POLLOUT : 0)), 0});
            owners.push_back(i);
        }
        in_hand = in_hand || endpoints[i]->input_in_hand();
    }
    const std::size_t endpoint_sockets = sockets.size();
    // Wakers go after the endpoint sockets, so owners still matches by index; a waker ends the
    // wait but marks no endpoint ready.
    for (const int waker : wakers)
        sockets.push_back(pollfd{waker, POLLIN, 0});
    const auto wait = [&sockets](std::chrono::milliseconds limit) {
        int result = 0;
        do
            result = ::poll(sockets.data(), sockets.size(), static_cast<int>(limit.count()));
        while (result < 0 && errno == EINTR && limit.count() == 0);
        return result;
    };
    // Input already there needs no send first: the serve() that takes it sends on its first pass.
    // A signal that ends the wait early is as good as a time-out; the caller looks at its flags.
    if (wait(std::chrono::milliseconds(0)) == 0 && !in_hand && timeout.count() > 0) {
        for (Endpoint* endpoint : endpoints)
            endpoint->send_waiting();
        wait(timeout);
    }
    std::vector<bool> ready(endpoints.size(), false);
    for (std::size_t i = 0; i < endpoints.size(); ++i)
        ready[i] = endpoints[i]->input_in_hand();
    // Errors and hang-ups count as ready, though never requested, so the endpoint gets to handle
    // them.
    for (std::size_t i = 0; i < endpoint_sockets; ++i)
        if (sockets[i].fd >= 0 && (sockets[i].revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) != 0)
            ready[owners[i]] = true;
    return ready;
}

} // namespace durak::platform
