/*
 * Limits log lines about peers by source address and kind, and logs the limiter's own summaries at
 * most once a second.
 */
#include "server/peer_log.h"

#include <algorithm>

namespace durak::server {

void PeerLog::report(MonotonicTime now)
{
    if (now < m_next_report || m_limits.tracked() == 0)
        return;
    m_next_report = now + std::chrono::seconds(1);
    m_limits.report(now, [this](std::string_view text) { platform::log(m_prefix, text); });
}

// Cuts at the first quote, digit or colon, so "bad seat 12 of 6" gives "bad seat ". The view
// points into `reason` and must not outlive it.
std::string_view PeerLog::kind_of(std::string_view reason)
{
    constexpr std::size_t kLongest = 48;
    const std::size_t end = reason.find_first_of("\"'0123456789:");
    return reason.substr(0, std::min({end, reason.size(), kLongest}));
}

std::string PeerLog::source_of(const platform::Endpoint& endpoint, platform::PeerId peer)
{
    const auto address = endpoint.peer_address(peer);
    if (!address)
        return "peer " + std::to_string(peer);
    const std::string text = address->to_string();
    return text.substr(0, text.rfind(':'));
}

} // namespace durak::server
