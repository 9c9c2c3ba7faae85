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


// A server's loop sleeps in wait_for_input until input comes: it must wake for the WebSocket port
// as for ENet's socket. Two servers share the port as the entry and game servers do, and are served
// only when the wait shows input for them; what one server's turn read off the shared port for the
// other is in hand, and the wait does not block over it.
TEST(CombinedEndpoint, AServersWaitWakesForEitherTransportAndForInputInHand)
{
    auto port = open_websocket_port("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error();
    RecordingListener entry_listener, game_listener;
    auto make = [&](RecordingListener& listener, const char* path) {
        return create_combined_endpoint(
            listener, {[](EndpointListener& inner) { return create_enet_endpoint(inner); },
                       [&, path](EndpointListener& inner) { return create_websocket_endpoint(inner, {}, {path, *port}); }});
    };
    auto entry = make(entry_listener, "/entry");
    auto game = make(game_listener, "/game");
    ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.key = std::string(kTestKey);
    ASSERT_TRUE(entry->start_server(settings));
    ASSERT_TRUE(game->start_server(settings));
    game_listener.on_data = [&](PeerId peer, std::span<const std::uint8_t> payload) {
        EXPECT_TRUE(game->send(peer, payload));
    };
    Endpoint* const servers[] = {entry.get(), game.get()};
    EXPECT_EQ(wait_for_input(servers, 0ms), (std::vector<bool>{false, false}));

    // The WebSocket player first, alone: no ENet traffic wakes either server for it.
    RecordingListener web_listener;
    auto web = create_websocket_endpoint(web_listener, {}, {"/game", nullptr});
    ASSERT_TRUE(web->start());
    auto web_peer = web->connect("127.0.0.1", (*port)->port(), kTestKey);
    ASSERT_TRUE(web_peer);
    TestClient udp({}, Transport::Enet);
    auto served_when_woken = [&] {
        udp.endpoint->poll();
        web->poll();
        const std::vector<bool> ready = wait_for_input(servers, 1ms);
        for (std::size_t i = 0; i < ready.size(); ++i)
            if (ready[i])
                servers[i]->serve();
    };
    ASSERT_TRUE(pump_until([&] { return web_listener.count(Kind::Connected) == 1; }, served_when_woken));
    EXPECT_EQ(game_listener.count(Kind::Connected), 1u);
    ASSERT_TRUE(web->send(*web_peer, bytes_of("over websocket")));
    ASSERT_TRUE(pump_until([&] { return web_listener.count(Kind::Data) == 1; }, served_when_woken))
        << "the game server woke for its WebSocket player and answered";

    auto udp_peer = udp.endpoint->connect("127.0.0.1", entry->local_port(), kTestKey);
    ASSERT_TRUE(udp_peer);
    ASSERT_TRUE(pump_until([&] { return udp.listener.count(Kind::Connected) == 1; }, served_when_woken));
    EXPECT_EQ(entry_listener.count(Kind::Connected), 1u);

    // The entry server's turn runs the shared port and reads the game's next message for it.
    ASSERT_TRUE(web->send(*web_peer, bytes_of("read by the entry's turn")));
    ASSERT_TRUE(pump_until([&] { return game->input_in_hand(); }, [&] {
        web->poll();
        entry->serve();
    }));
    EXPECT_EQ(wait_for_input(servers, 10s), (std::vector<bool>{false, true})) << "no wait over input in hand";
    game->serve();
    EXPECT_EQ(game_listener.payloads().back(), bytes_of("read by the entry's turn"));
    EXPECT_FALSE(game->input_in_hand());
}

} // namespace
} // namespace durak::platform::testing
