/*
 * Measures the round trip to a host without blocking: start() sends one ICMP echo and notes the
 * time, and later poll() calls drain the socket until the matching reply turns up. start() decides
 * whether a probe goes by echo or by the fallback function, and a failed resend switches it to the
 * fallback in mid-probe. A probe stays in flight until poll() returns a result, and resending
 * happens only inside start(), so the caller has to keep calling both. The headless variant
 * follows the same order but takes its result from finish().
 */
#include "platform/latency_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "platform/endpoint.h"
#include "platform/log.h"

namespace durak::platform {

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kEchoBytes = 16;  // the ICMP header and 8 bytes of payload

std::uint16_t internet_checksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (bytes.size() % 2)
        sum += static_cast<std::uint32_t>(bytes.back() << 8);
    // One pass may not be enough: 0x1FFFF folds to 0x10000, which still has a carry, and then to
    // 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

} // namespace

// ---- The system probe ----------------------------------------------------------------------------

SystemLatencyProbe::SystemLatencyProbe(RoundTripSource fallback, ProbeMethod method) : m_fallback(std::move(fallback))
{
    if (method == ProbeMethod::RoundTripOnly)
        return;
#ifdef __EMSCRIPTEN__
    return;  // a page sends no ICMP: the connection's round trip serves
#endif
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_socket < 0)
        log("latency probe: no ICMP ping socket here (", std::strerror(errno),
            "); the connection's round trip serves instead");
}

SystemLatencyProbe::~SystemLatencyProbe()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void SystemLatencyProbe::start(std::string_view host)
{
    // The host is ignored here, so a probe in flight keeps its first target.
    if (m_in_flight) {
        // A lost echo or its lost reply would otherwise keep the probe in flight for ever.
        if (!m_by_fallback && std::chrono::steady_clock::now() - m_sent >= kResendAfter && !send_echo())
            m_by_fallback = true;
        return;
    }
    m_in_flight = true;
    // Assumed until an echo has really gone out, so the early returns below leave a probe that
    // poll() can finish.
    m_by_fallback = true;
    if (m_socket < 0)
        return;
    auto target = parse_ipv4(host);
    if (!target) {
        log("latency probe: not an IPv4 address: ", host, "; the connection's round trip serves instead");
        return;
    }
    m_target = *target;
    m_by_fallback = !send_echo();
}

std::optional<int> SystemLatencyProbe::poll()
{
    if (!m_in_flight)
        return std::nullopt;
    std::optional<int> result;
    if (!m_by_fallback) {
        result = read_replies();
    } else if (m_fallback) {
        // Without a round trip yet, the probe stays in flight and the next poll() asks again.
        if (auto round_trip = m_fallback())
            result = static_cast<int>(round_trip->count());
    }
    if (result)
        m_in_flight = false;
    return result;
}

bool SystemLatencyProbe::send_echo()
{
    std::array<std::uint8_t, kEchoBytes> echo{};
    // A fresh number for each send keeps a late reply to an earlier echo from being timed against
    // the new m_sent.
    ++m_sequence;
    echo[0] = kEchoRequest;
    // The identifier (bytes 4 and 5) is the kernel's: it sets the socket's own.
    echo[6] = static_cast<std::uint8_t>(m_sequence >> 8);
    echo[7] = static_cast<std::uint8_t>(m_sequence);
    // Must be computed while bytes 2 and 3 are still zero. For sequence 1 the words add up to
    // 0x0801, so the checksum is 0xF7FE.
    std::uint16_t checksum = internet_checksum(echo);
    echo[2] = static_cast<std::uint8_t>(checksum >> 8);
    echo[3] = static_cast<std::uint8_t>(checksum);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(m_target);
    m_sent = std::chrono::steady_clock::now();
    if (::sendto(m_socket, echo.data(), echo.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) !=
        static_cast<ssize_t>(echo.size())) {
        log("latency probe: could not send an echo (", std::strerror(errno),
            "); the connection's round trip serves instead");
        return false;
    }
    return true;
}

std::optional<int> SystemLatencyProbe::read_replies()
{
    std::array<std::uint8_t, 256> reply;
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = ::recvfrom(m_socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return std::nullopt;  // nothing more now (EAGAIN), or an error the next echo will meet again
        // The length test comes first because bytes 6 and 7 are read below.
        if (n < 8 || reply[0] != kEchoReply || ntohl(from.sin_addr.s_addr) != m_target)
            continue;
        std::uint16_t sequence = static_cast<std::uint16_t>(reply[6] << 8 | reply[7]);
        if (sequence != m_sequence)
            continue;  // the answer to an echo that was already sent again
        auto elapsed = std::chrono::steady_clock::now() - m_sent;
        // Fractions are cut off: 12.9 ms gives 12, and under a millisecond gives 0.
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
}

// ---- Headless ------------------------------------------------------------------------------------

void HeadlessLatencyProbe::start(std::string_view host)
{
    if (m_in_flight)
        return;
    m_in_flight = true;
    hosts.emplace_back(host);
}

std::optional<int> HeadlessLatencyProbe::poll()
{
    if (!m_in_flight || !m_result)
        return std::nullopt;
    m_in_flight = false;
    // Emptying the result makes the next probe wait for its own finish().
    return std::exchange(m_result, std::nullopt);
}

void HeadlessLatencyProbe::finish(int milliseconds) { m_result = milliseconds; }

} // namespace durak::platform
