/*
 * Serves health and metrics pages over HTTP. Binding happens on the caller's thread, so an address
 * that cannot be bound comes back as an error and no listener is made. Only then does a second
 * thread begin answering, until the destructor stops and joins it.
 */
#include "server/app/status_listener.h"

#include "server/app/metrics.h"

#include <httplib.h>

#include <thread>

namespace durak::server {

struct StatusListener::Impl {
    httplib::Server server;
    std::thread thread;
};

platform::Result<std::unique_ptr<StatusListener>> StatusListener::start(const ListenAddress& address, Health health)
{
    auto impl = std::make_unique<Impl>();
    // The handler outlives this call, so it holds its own copy of `health`.
    impl->server.Get("/healthz", [health](const httplib::Request&, httplib::Response& response) {
        if (auto problem = health()) {
            response.status = 503;
            response.set_content(*problem + "\n", "text/plain; charset=utf-8");
        } else {
            response.set_content("ok\n", "text/plain; charset=utf-8");
        }
    });
    impl->server.Get("/metrics", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics().prometheus_text(), "text/plain; version=0.0.4; charset=utf-8");
    });
    // Only the two pages; anything else is a plain 404, and nothing a scraper sends is logged.
    int port = address.port;
    if (port == 0)
        port = impl->server.bind_to_any_port(address.host);
    else if (!impl->server.bind_to_port(address.host, port))
        port = -1;
    // A failed bind on either route arrives here as -1.
    if (port <= 0)
        return platform::Error{"the status listener cannot listen on " + address.host + ":" +
                               std::to_string(address.port) + " (" + std::strerror(errno) + ")"};
    // The Impl lives on the heap and keeps its address when the unique_ptr moves, so the thread's
    // reference stays valid.
    Impl& running = *impl;
    impl->thread = std::thread([&running] { running.server.listen_after_bind(); });
    return std::unique_ptr<StatusListener>(new StatusListener(std::move(impl), static_cast<std::uint16_t>(port)));
}

StatusListener::StatusListener(std::unique_ptr<Impl> impl, std::uint16_t port) : m_impl(std::move(impl)), m_port(port) {}

StatusListener::~StatusListener()
{
    // Stop comes before join, since the thread sits in listen_after_bind until told to end.
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

} // namespace durak::server
