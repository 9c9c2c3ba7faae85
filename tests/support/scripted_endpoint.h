#pragma once
// A transport endpoint for tests: it records what a connection asks of it and delivers the events a
// test scripts, inside poll() as the real one does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/wire_codec.h"
#include "platform/endpoint.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"

namespace durak::test_support {

using platform::PeerId;

// The text of a command payload, which is one wire string; a marker for anything else.
inline std::string command_text(std::span<const std::uint8_t> payload)
{
    core::WireReader reader(payload);
    std::string text;
    if (!reader.read_string(text) || !reader.at_end())
        return "<not a command>";
    return text;
}

// An endpoint that records what the connection asks of it and delivers scripted events in poll().
class ScriptedEndpoint final : public platform::Endpoint {
public:
    ScriptedEndpoint(platform::EndpointListener& listener, int& stops_) : stops(stops_), m_listener(listener) {}

    platform::Status start() override
    {
        m_running = true;
        return platform::ok_status();
    }
    platform::Status start_server(const platform::ServerSettings&) override { return platform::Error{"client only"}; }
    void stop() override { m_running = false; ++stops; }
    bool running() const override { return m_running; }
    std::uint16_t local_port() const override { return 40000; }
    void set_update_interval(std::chrono::milliseconds interval) override { update_interval_set = interval; }
    std::chrono::milliseconds update_interval() const override { return update_interval_set; }
    platform::Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        connects.push_back(std::string(address) + ":" + std::to_string(port) + ":" + std::string(key));
        return PeerId{7};
    }
    platform::Status send(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        sent.emplace_back(payload.begin(), payload.end());
        sent_to.push_back(peer);
        return platform::ok_status();
    }
    void disconnect(PeerId) override {}
    std::size_t connected_peers() const override { return m_connected ? 1 : 0; }
    bool is_connected(PeerId) const override { return m_connected; }
    std::optional<platform::NetAddress> peer_address(PeerId) const override { return std::nullopt; }
    std::optional<std::chrono::milliseconds> round_trip(PeerId) const override { return std::nullopt; }
    std::optional<std::chrono::milliseconds> peer_silence(PeerId) const override
    {
        return m_connected ? silence : std::nullopt;
    }
    void poll() override
    {
        auto events = std::move(m_events);
        m_events.clear();
        for (auto& event : events)
            event();
    }
    void poll_wait(std::chrono::milliseconds) override { poll(); }

    // Scripted events, delivered at the next poll.
    void connect_peer(PeerId peer)
    {
        m_events.push_back([this, peer] {
            m_connected = true;
            m_listener.on_peer_connected(peer);
        });
    }
    void drop_peer(PeerId peer)
    {
        m_events.push_back([this, peer] {
            m_connected = false;
            m_listener.on_peer_disconnected(peer, platform::DisconnectReason::Timeout);
        });
    }
    // The connect under way fails, as ENet's would when nothing answers.
    void fail_connect(PeerId peer)
    {
        m_events.push_back([this, peer] {
            m_connected = false;
            m_listener.on_peer_disconnected(peer, platform::DisconnectReason::ConnectionFailed);
        });
    }
    void discovery()
    {
        m_events.push_back([this] {
            m_listener.on_unconnected_message({0x7f000001, 8080}, platform::UnconnectedMessageType::DiscoveryResponse);
        });
    }
    void deliver(std::vector<std::uint8_t> payload)
    {
        m_events.push_back([this, payload = std::move(payload)] { m_listener.on_data_received(7, payload); });
    }

    std::vector<std::string> connects;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<PeerId> sent_to;
    std::chrono::milliseconds update_interval_set{0};
    std::optional<std::chrono::milliseconds> silence;  // what peer_silence says while connected
    int& stops;  // outlives the endpoint, which goes with the connection

private:
    platform::EndpointListener& m_listener;
    std::vector<std::function<void()>> m_events;
    bool m_running = false;
    bool m_connected = false;
};

// Hands every connection the engine makes a scripted endpoint; `made` sees each one as it is made.
inline void install_scripted_endpoints(platform::Engine& engine, int& stops,
                                       std::function<void(ScriptedEndpoint&)> made)
{
    engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
        [&stops, made = std::move(made)](platform::EndpointListener& listener) {
            auto endpoint = std::make_unique<ScriptedEndpoint>(listener, stops);
            made(*endpoint);
            return endpoint;
        }}));
}

// Makes every endpoint the engine opens a scripted one, listed in `endpoints` as it is made.
inline void script_endpoints(platform::Engine& engine, std::vector<ScriptedEndpoint*>& endpoints, int& stops)
{
    engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
        platform::EndpointFactory{[&endpoints, &stops](platform::EndpointListener& listener) {
            auto endpoint = std::make_unique<ScriptedEndpoint>(listener, stops);
            endpoints.push_back(endpoint.get());
            return endpoint;
        }}));
}

} // namespace durak::test_support
