/*
 * Groups log lines about peers by source address and kind for the limiter, and passes its counts
 * of left-out lines on as warnings.
 */
#include "server/net/peer_log.h"

namespace durak::server {

void PeerLog::report(MonotonicTime now)
{
    if (now < m_next_report || m_limits.tracked() == 0)
        return;
    m_next_report = now + std::chrono::seconds(1);
    m_limits.report(now, [this](std::string_view text) { platform::log_warning(m_prefix, text); });
}

// `bad seat 12 in "abc"` becomes `bad seat  in `; an unclosed quote drops everything after it.
std::string PeerLog::kind_of(std::string_view reason)
{
    // What the peer sent is quoted or a number; without it, the same refusal reads the same.
    constexpr std::size_t kLongest = 48;
    std::string kind;
    bool quoted = false;
    for (char c : reason) {
        if (kind.size() >= kLongest)
            break;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c < '0' || c > '9'))
            kind += c;
    }
    return kind;
}

std::string PeerLog::source_of(const platform::Endpoint& endpoint, platform::PeerId peer)
{
    const auto address = endpoint.peer_address(peer);
    if (!address)
        return "peer " + std::to_string(peer);
    const std::string text = address->to_string();
    // Dropping the port, so that "host:5000" gives "host", keeps a reconnecting peer under the
    // same source.
    return text.substr(0, text.rfind(':'));
}

} // namespace durak::server
