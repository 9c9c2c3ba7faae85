#pragma once
// The operators' status listener: GET /healthz answers 200 "ok" while the server is healthy and 503
// with the reason otherwise, GET /metrics the Prometheus text of metrics.h. Served by cpp-httplib on
// a thread of its own; the game thread only publishes atomics, so a scrape never waits for a turn.
// Off unless the settings name an address ("status", --status); docs/operations.md shows a scrape
// configuration and the alert an operator would set.

#include "platform/result.h"
#include "server/app/server_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace durak::server {

class StatusListener {
public:
    // Nothing when healthy; else why not, for the 503's body. Called on the listener's thread.
    using Health = std::function<std::optional<std::string>()>;

    // Binds `address` (port 0: any free port) and serves until the object goes.
    static platform::Result<std::unique_ptr<StatusListener>> start(const ListenAddress& address, Health health);
    ~StatusListener();
    StatusListener(const StatusListener&) = delete;
    StatusListener& operator=(const StatusListener&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    struct Impl;
    explicit StatusListener(std::unique_ptr<Impl> impl, std::uint16_t port);
    std::unique_ptr<Impl> m_impl;
    std::uint16_t m_port = 0;
};

} // namespace durak::server
