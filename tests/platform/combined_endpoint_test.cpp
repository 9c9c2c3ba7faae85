// One server endpoint over ENet and WebSocket at once: peers of both kinds reach one listener under
// names that never collide, and each is answered over its own transport.

#include "platform/combined_endpoint.h"

#include <gtest/gtest.h>

#include "scripted_peer.h"

namespace durak::platform::testing {
namespace {

using Kind = RecordedEvent::Kind;

TEST(CombinedEndpoint, PeersOfBothTransportsShareOneListener)
{
    auto port = open_websocket_port("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error();
    RecordingListener listener;
    auto server = create_combined_endpoint(
        listener, {[](EndpointListener& inner) { return create_enet_endpoint(inner); },
                   [&](EndpointListener& inner) { return create_websocket_endpoint(inner, {}, {"/game", *port}); }});
    ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.key = std::string(kTestKey);
    ASSERT_TRUE(server->start_server(settings));
    listener.on_data = [&](PeerId peer, std::span<const std::uint8_t> payload) {
        EXPECT_TRUE(server->send(peer, payload));
    };

    TestClient udp({}, Transport::Enet);
    RecordingListener web_listener;
    auto web = create_websocket_endpoint(web_listener, {}, {"/game", nullptr});
    ASSERT_TRUE(web->start());
    auto udp_peer = udp.endpoint->connect("127.0.0.1", server->local_port(), kTestKey);
    auto web_peer = web->connect("127.0.0.1", (*port)->port(), kTestKey);
    ASSERT_TRUE(udp_peer && web_peer);
    auto pump = [&] {
        udp.endpoint->poll();
        web->poll();
        server->poll_wait(1ms);
    };
    ASSERT_TRUE(pump_until([&] { return listener.count(Kind::Connected) == 2; }, pump));
    EXPECT_NE(listener.events[0].peer, listener.events[1].peer);
    EXPECT_EQ(server->connected_peers(), 2u);

    ASSERT_TRUE(pump_until([&] { return udp.listener.count(Kind::Connected) && web_listener.count(Kind::Connected); },
                           pump));
    ASSERT_TRUE(udp.endpoint->send(*udp_peer, bytes_of("over udp")));
    ASSERT_TRUE(web->send(*web_peer, bytes_of("over websocket")));
    ASSERT_TRUE(pump_until([&] { return udp.listener.count(Kind::Data) && web_listener.count(Kind::Data); }, pump));
    EXPECT_EQ(udp.listener.payloads()[0], bytes_of("over udp"));
    EXPECT_EQ(web_listener.payloads()[0], bytes_of("over websocket"));

    // The server lets the WebSocket player go; the UDP player stays.
    const RecordedEvent* websocket_data = nullptr;
    for (const auto& event : listener.events)
        if (event.kind == Kind::Data && event.payload == bytes_of("over websocket"))
            websocket_data = &event;
    ASSERT_NE(websocket_data, nullptr);
    const PeerId leaving = websocket_data->peer;
    server->disconnect(leaving);
    EXPECT_FALSE(server->is_connected(leaving));
    ASSERT_TRUE(pump_until([&] { return web_listener.count(Kind::Disconnected) && listener.count(Kind::Disconnected); },
                           pump));
    EXPECT_EQ(web_listener.disconnect_reason(), DisconnectReason::RemoteConnectionClose);
    EXPECT_EQ(listener.first(Kind::Disconnected)->peer, leaving);
    EXPECT_EQ(server->connected_peers(), 1u);
    EXPECT_TRUE(udp.endpoint->is_connected(*udp_peer));
}

} // namespace
} // namespace durak::platform::testing
