#pragma once
// The latency probe behind the connection monitor: an echo toward a host whose round trip comes
// back in whole milliseconds. It never blocks; the caller polls it once per frame.
//
//   probe.start(entry_server_address);
//   if (auto ms = probe.poll()) colour_by(*ms);   // on a later frame
//
// The system probe sends an ICMP echo through an unprivileged ICMP datagram socket (Linux "ping
// sockets", allowed by net.ipv4.ping_group_range). Where the system refuses one, the round trip
// that ENet measures over a connected peer serves instead; it is asked of a function the caller
// gives, usually [&] { return endpoint.round_trip(server); }.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::platform {

// ---- The interface -------------------------------------------------------------------------------

class LatencyProbe {
public:
    virtual ~LatencyProbe() = default;
    // Begins a probe toward an IPv4 host. While one is in flight a new start leaves it running, so
    // a caller may start on every frame until one finishes.
    virtual void start(std::string_view host) = 0;
    // The round trip in whole milliseconds once the probe in flight has finished (the probe is then
    // idle until the next start); nothing while it runs or when none was started.
    virtual std::optional<int> poll() = 0;
};

// ---- The system probe ----------------------------------------------------------------------------

// ENet's round trip over a connected peer; nothing while there is none.
using RoundTripSource = std::function<std::optional<std::chrono::milliseconds>()>;

enum class ProbeMethod {
    IcmpWhereAllowed,  // ICMP echo if a ping socket opens, else the round-trip source
    RoundTripOnly,     // always the round-trip source
};

class SystemLatencyProbe final : public LatencyProbe {
public:
    // An echo that has no reply after this long is sent again, so a lost one does not end probing.
    static constexpr std::chrono::milliseconds kResendAfter{1000};

    explicit SystemLatencyProbe(RoundTripSource fallback, ProbeMethod method = ProbeMethod::IcmpWhereAllowed);
    ~SystemLatencyProbe() override;
    SystemLatencyProbe(const SystemLatencyProbe&) = delete;
    SystemLatencyProbe& operator=(const SystemLatencyProbe&) = delete;

    void start(std::string_view host) override;
    std::optional<int> poll() override;

    bool uses_icmp() const { return m_socket >= 0; }  // false: every probe uses the fallback

private:
    bool send_echo();
    std::optional<int> read_replies();

    RoundTripSource m_fallback;
    int m_socket = -1;
    bool m_in_flight = false;
    bool m_by_fallback = false;        // the probe in flight uses the fallback
    std::uint32_t m_target = 0;        // IPv4, host byte order
    std::uint16_t m_sequence = 0;      // of the echo in flight
    std::chrono::steady_clock::time_point m_sent;
};

// ---- Headless ------------------------------------------------------------------------------------

// Finishes only when the test says so.
class HeadlessLatencyProbe final : public LatencyProbe {
public:
    void start(std::string_view host) override;
    std::optional<int> poll() override;

    void finish(int milliseconds);                 // the probe in flight ends with this at the next poll
    bool in_flight() const { return m_in_flight; }
    std::vector<std::string> hosts;                // one entry per probe begun (not per start call)

private:
    bool m_in_flight = false;
    std::optional<int> m_result;
};

} // namespace durak::platform
