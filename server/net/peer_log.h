#pragma once
// The servers' log lines about what a peer sent, limited per source address and kind: a client
// that sends thousands of bad messages (or reconnects to send them again) gets a few lines per
// window, each kind from all addresses together a few more, so that a flood spread over many
// addresses is no longer either, and one line a kind counts the rest (platform/log_limiter.h).
//
// One thread, as the server that owns it.

#include "platform/endpoint.h"
#include "platform/log.h"
#include "platform/log_limiter.h"
#include "server/app/server_clock.h"

#include <string>
#include <string_view>

namespace durak::server {

class PeerLog {
public:
    explicit PeerLog(std::string prefix) : m_prefix(std::move(prefix)) {}

    // The kind of a refusal: its reason without the quoted parts and the numbers, so that refusals
    // that quote what the peer sent still count as one kind.
    static std::string kind_of(std::string_view reason);

    // Writes the line unless lines of `kind` from the peer's address are left out for now.
    template <typename... Parts>
    void line(const platform::Endpoint& endpoint, platform::PeerId peer, std::string_view kind, MonotonicTime now,
              const Parts&... parts)
    {
        if (auto admitted = m_limits.admit(source_of(endpoint, peer), kind, now))
            platform::log(m_prefix, parts..., admitted->suffix());
    }

    // Says how many lines were left out, at most once a second.
    void report(MonotonicTime now);

private:
    static std::string source_of(const platform::Endpoint& endpoint, platform::PeerId peer);

    std::string m_prefix;
    platform::LogLimiter m_limits;
    MonotonicTime m_next_report{0};
};

} // namespace durak::server
