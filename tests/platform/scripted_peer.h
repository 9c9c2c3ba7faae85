#pragma once
// Test helpers for the transport: a listener that records what it is told, a clock the test moves
// by hand, a pump loop with a real-time deadline, and a scripted server built on our own endpoint.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/endpoint.h"
#include "platform/websocket_endpoint.h"

namespace durak::platform::testing {

using namespace std::chrono_literals;

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A clock that moves only when the test says so; several endpoints may share it.
class ManualClock {
public:
    MonotonicClock function()
    {
        return [now = m_now] { return *now; };
    }
    void advance(std::chrono::milliseconds by) { *m_now += by; }

private:
    std::shared_ptr<std::chrono::milliseconds> m_now = std::make_shared<std::chrono::milliseconds>(1000);
};

inline EndpointOptions options_with(ManualClock& clock)
{
    EndpointOptions options;
    options.clock = clock.function();
    return options;
}

struct RecordedEvent {
    enum class Kind { Connected, Disconnected, Data, Unconnected };
    Kind kind = Kind::Connected;
    PeerId peer = kNoPeer;
    DisconnectReason reason = DisconnectReason::ConnectionFailed;
    std::vector<std::uint8_t> payload;
    NetAddress sender;
    UnconnectedMessageType type = UnconnectedMessageType::DiscoveryResponse;
};

// Records every event in order; each hook, when set, runs after the event is recorded, so a test
// can script what the listener does from inside a callback.
class RecordingListener : public EndpointListener {
public:
    std::vector<RecordedEvent> events;
    std::function<void(PeerId)> on_connected;
    std::function<void(PeerId, DisconnectReason)> on_disconnected;
    std::function<void(PeerId, std::span<const std::uint8_t>)> on_data;

    void on_peer_connected(PeerId peer) override
    {
        record(RecordedEvent::Kind::Connected, peer);
        if (on_connected)
            on_connected(peer);
    }
    void on_peer_disconnected(PeerId peer, DisconnectReason reason) override
    {
        record(RecordedEvent::Kind::Disconnected, peer).reason = reason;
        if (on_disconnected)
            on_disconnected(peer, reason);
    }
    void on_data_received(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        record(RecordedEvent::Kind::Data, peer).payload.assign(payload.begin(), payload.end());
        if (on_data)
            on_data(peer, payload);
    }
    void on_unconnected_message(const NetAddress& sender, UnconnectedMessageType type) override
    {
        RecordedEvent& event = record(RecordedEvent::Kind::Unconnected, kNoPeer);
        event.sender = sender;
        event.type = type;
    }

    std::size_t count(RecordedEvent::Kind kind) const
    {
        std::size_t n = 0;
        for (const auto& event : events)
            n += event.kind == kind;
        return n;
    }
    const RecordedEvent* first(RecordedEvent::Kind kind) const
    {
        for (const auto& event : events)
            if (event.kind == kind)
                return &event;
        return nullptr;
    }
    std::vector<std::vector<std::uint8_t>> payloads() const
    {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& event : events)
            if (event.kind == RecordedEvent::Kind::Data)
                all.push_back(event.payload);
        return all;
    }
    std::optional<DisconnectReason> disconnect_reason() const
    {
        const RecordedEvent* event = first(RecordedEvent::Kind::Disconnected);
        return event ? std::optional(event->reason) : std::nullopt;
    }

private:
    RecordedEvent& record(RecordedEvent::Kind kind, PeerId peer)
    {
        RecordedEvent& event = events.emplace_back();
        event.kind = kind;
        event.peer = peer;
        return event;
    }
};

// Runs `step` until `done` holds or five real seconds pass. The step should wait briefly inside
// ENet (poll_wait) so the loop does not spin; nothing here measures time.
inline bool pump_until(const std::function<bool()>& done, const std::function<void()>& step)
{
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

inline constexpr std::string_view kTestKey = "durak-key";

// The transports behind the endpoint interface; the contract tests run over each.
enum class Transport { Enet, WebSocket };

inline std::string transport_name(const ::testing::TestParamInfo<Transport>& info)
{
    return info.param == Transport::Enet ? "Enet" : "WebSocket";
}

inline std::unique_ptr<Endpoint> make_test_endpoint(Transport transport, EndpointListener& listener,
                                                    EndpointOptions options = {})
{
    if (transport == Transport::WebSocket)
        return create_websocket_endpoint(listener, std::move(options));
    return create_enet_endpoint(listener, std::move(options));
}

// A server on our own endpoint, on 127.0.0.1 and an ephemeral port, whose behaviour a test
// scripts through its listener's hooks.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::string key = std::string(kTestKey), EndpointOptions options = {},
                          ServerSettings settings = {}, Transport transport = Transport::Enet)
        : m_endpoint(make_test_endpoint(transport, listener, std::move(options)))
    {
        settings.address = "127.0.0.1";
        settings.key = std::move(key);
        Status started = m_endpoint->start_server(settings);
        EXPECT_TRUE(started) << (started ? "" : started.error());
    }

    // Sends every message straight back from inside the callback.
    void echo()
    {
        listener.on_data = [this](PeerId peer, std::span<const std::uint8_t> payload) {
            EXPECT_TRUE(m_endpoint->send(peer, payload));
        };
    }

    Endpoint& endpoint() { return *m_endpoint; }
    std::uint16_t port() const { return m_endpoint->local_port(); }
    PeerId last_connected() const
    {
        const RecordedEvent* event = listener.first(RecordedEvent::Kind::Connected);
        return event ? event->peer : kNoPeer;
    }

    RecordingListener listener;

private:
    std::unique_ptr<Endpoint> m_endpoint;
};

// A client endpoint with its own recording listener.
struct TestClient {
    explicit TestClient(EndpointOptions options = {}, Transport transport = Transport::Enet)
        : endpoint(make_test_endpoint(transport, listener, std::move(options)))
    {
        Status started = endpoint->start();
        EXPECT_TRUE(started) << (started ? "" : started.error());
    }

    RecordingListener listener;
    std::unique_ptr<Endpoint> endpoint;
};

} // namespace durak::platform::testing
