// Our endpoint against peers written with plain ENet from docs/transport.md alone: a plain client
// against our server endpoint, and our client endpoint against a plain server.

#include "platform/endpoint.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "plain_enet_peer.h"
#include "scripted_peer.h"

namespace durak::platform::testing {
namespace {

using Kind = RecordedEvent::Kind;

// ---- A plain ENet client against our server endpoint --------------------------------------------

TEST(EndpointContract, PlainClientIsAcceptedAndExchangesMessagesBothWays)
{
    ScriptedPeer server;
    // With the echo on, one message from the client tests both directions.
    server.echo();
    PlainClient plain;
    plain.key = std::string(kTestKey);
    plain.connect(server.port());
    // Both ends run on this thread and make progress only when they are serviced, so each wait has
    // to drive the two of them in turn.
    auto step = [&] {
        server.endpoint().poll();
        plain.service();
    };
    ASSERT_TRUE(pump_until([&] { return plain.accepted(); }, step));
    // The two ends learn of the completed handshake at different moments, so the client's
    // acceptance does not show that the server's listener has been told. Each side gets its own
    // wait.
    ASSERT_TRUE(pump_until([&] { return server.listener.count(Kind::Connected) == 1; }, step));

    send_reliable(plain.peer, contract::kMessages, wire_string("MyNameInfo:Abc"));
    ASSERT_TRUE(pump_until([&] { return plain.messages().size() == 1; }, step));
    EXPECT_EQ(server.listener.payloads(), (std::vector<std::vector<std::uint8_t>>{wire_string("MyNameInfo:Abc")}));
    EXPECT_EQ(plain.messages()[0], wire_string("MyNameInfo:Abc"));

    // The peer closes with a non-zero code, which the server reports as a close by the remote
    // side. Data 0 would read as a time-out, as the last test here shows for the client endpoint.
    enet_peer_disconnect(plain.peer, contract::kClosed);
    ASSERT_TRUE(pump_until([&] { return server.listener.count(Kind::Disconnected) == 1; }, step));
    EXPECT_EQ(server.listener.disconnect_reason(), DisconnectReason::RemoteConnectionClose);
}

TEST(EndpointContract, PlainClientBreakingTheHandshakeIsRejected)
{
    // The handshake bytes are sent exactly as given, so a row can hold a malformed one; an empty
    // vector sends nothing. The logged text is a fragment that must appear in the log, which tells
    // apart refusals that look the same to the client.
    struct Case {
        const char* name;
        enet_uint32 marker;
        std::size_t channels;
        std::vector<std::uint8_t> handshake;
        const char* logged;
    };
    // The first four rows get past ENet's connect and fail on the handshake bytes. In the fourth,
    // the count announces 20 bytes and a single one follows, so reading by the count alone would
    // run past the end of the packet. The last two have a wrong marker or channel count, which the
    // server can judge without looking at a key.
    const Case cases[] = {
        {"wrong key", contract::kMarker, 2, wire_string("durak-kez"), "wrong connection key"},
        {"key of another length", contract::kMarker, 2, wire_string("durak-key-2"), "wrong connection key"},
        {"key without its count", contract::kMarker, 2, bytes_of(kTestKey), "malformed key handshake"},
        {"count longer than the packet", contract::kMarker, 2, {20, 0, 0, 0, 'd'}, "malformed key handshake"},
        {"wrong protocol marker", 0x44524B02, 2, wire_string(kTestKey), "protocol marker 0x44524b02"},
        {"one channel", contract::kMarker, 1, {}, "1 channel(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server, log and client for each row keep the empty event list and the log
        // fragment tied to that row alone.
        ScriptedPeer server;
        LogCapture logged;
        PlainClient plain;
        // The client must not send its proper key by itself, because the row's own bytes take the
        // place of that handshake.
        plain.present_key_on_connect = false;
        plain.connect(server.port(), c.marker, c.channels);
        auto step = [&] {
            server.endpoint().poll();
            plain.service();
        };
        // Either outcome ends the wait: a connect refused for its marker or channels may be closed
        // before the client ever counts as connected, and waiting for the connection alone could
        // then run into the deadline.
        ASSERT_TRUE(pump_until([&] { return plain.enet_connected || plain.disconnect_data; }, step));
        // The peer is tested because a client that has already been turned away may have none left
        // to send on.
        if (!c.handshake.empty() && plain.peer)
            send_reliable(plain.peer, contract::kHandshake, c.handshake);
        ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); }, step));
        EXPECT_EQ(plain.disconnect_data, contract::kRejected);
        EXPECT_FALSE(plain.accepted());
        // A refused handshake never reaches the listener, not even as a Disconnected event, so the
        // code above the endpoint sees only peers that presented the right key.
        EXPECT_TRUE(server.listener.events.empty());
        EXPECT_TRUE(logged.contains(c.logged)) << logged.text();
        // "durak-ke" is the shared beginning of both wrong keys in the table, so this also finds a
        // key that was logged only in part.
        EXPECT_FALSE(logged.contains("durak-ke")) << "keys are never logged";
    }
}

TEST(EndpointContract, MessagesBeforeTheHandshakeAreDropped)
{
    ScriptedPeer server;
    LogCapture logged;
    PlainClient plain;
    plain.key = std::string(kTestKey);
    plain.present_key_on_connect = false;
    plain.connect(server.port());
    auto step = [&] {
        server.endpoint().poll();
        plain.service();
    };
    ASSERT_TRUE(pump_until([&] { return plain.enet_connected; }, step));
    send_reliable(plain.peer, contract::kMessages, bytes_of("early"));
    // The drop leaves no event to wait for, so the log line is the signal. The wait has to come
    // before the key is presented: the key and the messages use different channels, and ENet keeps
    // order only within a channel, so "early" might otherwise be handled after the key.
    ASSERT_TRUE(pump_until([&] { return logged.contains("the handshake is not complete"); }, step));

    plain.present_key(kTestKey);
    // This message is queued right behind the key, without waiting for the server's acceptance.
    send_reliable(plain.peer, contract::kMessages, bytes_of("late"));
    ASSERT_TRUE(pump_until([&] { return server.listener.count(Kind::Data) == 1; }, step));
    EXPECT_EQ(server.listener.payloads(), (std::vector<std::vector<std::uint8_t>>{bytes_of("late")}));
    // Connected must come before the first Data event, so a listener can set up its state for a
    // peer before it has to handle that peer's messages.
    EXPECT_EQ(server.listener.events[0].kind, Kind::Connected);
}

TEST(EndpointContract, PlainClientThatNeverPresentsItsKeyIsClosedAtTheKeyLimit)
{
    // The endpoint's limits run on this clock, which moves only when the test advances it. The
    // 3000 ms limit therefore costs no real waiting and can be tested to the millisecond.
    ManualClock clock;
    ScriptedPeer server(std::string(kTestKey), options_with(clock));
    LogCapture logged;
    PlainClient plain;
    plain.present_key_on_connect = false;
    plain.connect(server.port());
    auto step = [&] {
        server.endpoint().poll();
        plain.service();
    };
    ASSERT_TRUE(pump_until([&] { return plain.enet_connected; }, step));
    // A message before the key proves that the server holds the peer, waiting for its key.
    send_reliable(plain.peer, contract::kMessages, bytes_of("early"));
    ASSERT_TRUE(pump_until([&] { return logged.contains("the handshake is not complete"); }, step));

    // The clock has stood still since the connect, so the peer's wait is now exactly one
    // millisecond short of the limit. The five steps give a close that came too early the chance
    // to reach the client before the check.
    clock.advance(kKeyLimit - 1ms);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_FALSE(plain.disconnect_data.has_value());

    // Now the wait equals the limit exactly, which must already be enough: the limit is the first
    // moment of closing, not the last moment allowed.
    clock.advance(1ms);
    ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); }, step));
    EXPECT_EQ(plain.disconnect_data, contract::kRejected);
    EXPECT_TRUE(server.listener.events.empty());
    EXPECT_TRUE(logged.contains("did not present a key within 3000 ms"));
}

TEST(EndpointContract, MessageAboveTheLimitClosesTheConnection)
{
    ScriptedPeer server;
    PlainClient plain;
    plain.key = std::string(kTestKey);
    plain.connect(server.port());
    auto step = [&] {
        server.endpoint().poll();
        plain.service();
    };
    ASSERT_TRUE(pump_until([&] { return plain.accepted() && server.listener.count(Kind::Connected); }, step));
    // The capture starts after the handshake, so the log holds only what the oversized message
    // causes.
    LogCapture logged;
    // One byte over is the smallest size that must be refused. The log line below gives it as
    // 1048577, which puts the limit at 1048576 bytes, or 1 MiB.
    send_reliable(plain.peer, contract::kMessages, std::vector<std::uint8_t>(kMaxMessageBytes + 1, 0x11));

    ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); }, step));
    // The handshake was complete, so the client sees the code for a closed connection, not the one
    // for a rejected handshake. The server's own listener gets the more precise InvalidProtocol.
    EXPECT_EQ(plain.disconnect_data, contract::kClosed);
    EXPECT_EQ(server.listener.count(Kind::Data), 0u);
    EXPECT_EQ(server.listener.disconnect_reason(), DisconnectReason::InvalidProtocol);
    EXPECT_TRUE(logged.contains("dropped a message of 1048577 bytes")) << logged.text();
}

TEST(EndpointContract, ClientEndpointAcceptsNoIncomingConnection)
{
    TestClient client;
    LogCapture logged;
    PlainClient plain;
    plain.key = std::string(kTestKey);
    // A client endpoint has a local UDP port too, so a stranger can send a connect to it. Even the
    // correct key must not get one in, and the refusal stays invisible to the listener.
    plain.connect(client.endpoint->local_port());
    ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); },
                           [&] {
                               client.endpoint->poll();
                               plain.service();
                           }));
    EXPECT_EQ(plain.disconnect_data, contract::kRejected);
    EXPECT_TRUE(client.listener.events.empty());
    EXPECT_TRUE(logged.contains("accepts none"));
}

// ---- Our client endpoint against a plain ENet server -----------------------------------------------

TEST(EndpointContract, ClientEndpointConnectsToAPlainServer)
{
    PlainServer plain{std::string(kTestKey)};
    TestClient client;
    // The call returns a peer id before the handshake has run; success here only means that the
    // attempt has started. The Connected event comes later and must carry the same id, so that the
    // caller can match the two.
    auto peer = client.endpoint->connect("127.0.0.1", plain.port(), kTestKey);
    ASSERT_TRUE(peer);
    auto step = [&] {
        client.endpoint->poll();
        plain.service();
    };
    ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Connected) == 1; }, step));
    EXPECT_EQ(client.listener.events[0].peer, *peer);

    ASSERT_TRUE(client.endpoint->send(*peer, wire_string("ChechSesion:Abc")));
    ASSERT_TRUE(pump_until([&] { return plain.messages().size() == 1; }, step));
    EXPECT_EQ(plain.messages()[0], wire_string("ChechSesion:Abc"));

    // This payload has no count in front, unlike the one sent above. Both arrive unchanged,
    // because the endpoint carries message bytes without interpreting them.
    send_reliable(plain.peer, contract::kMessages, bytes_of("info record"));
    ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Data) == 1; }, step));
    EXPECT_EQ(client.listener.payloads()[0], bytes_of("info record"));

    client.endpoint->disconnect(*peer);
    ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); }, step));
    EXPECT_EQ(plain.disconnect_data, contract::kClosed);
}

TEST(EndpointContract, HandshakeAnswersOfAPlainServer)
{
    // The last field is empty where the server itself ends the connection; the check of what the
    // server sees is then skipped.
    struct Case {
        const char* name;
        PlainAnswer answer;
        DisconnectReason reported;
        std::optional<enet_uint32> server_sees;  // the disconnect data the plain server gets
    };
    const Case cases[] = {
        {"rejection", PlainAnswer::Reject, DisconnectReason::ConnectionRejected, std::nullopt},
        {"a byte that is not an acceptance", PlainAnswer::WrongByte, DisconnectReason::InvalidProtocol,
         contract::kClosed},
        {"no answer within the connect limit", PlainAnswer::Silence, DisconnectReason::ConnectionFailed,
         contract::kClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainServer plain{std::string(kTestKey)};
        plain.answer = c.answer;
        ManualClock clock;
        TestClient client(options_with(clock));
        ASSERT_TRUE(client.endpoint->connect("127.0.0.1", plain.port(), kTestKey));
        auto step = [&] {
            client.endpoint->poll();
            plain.service();
        };
        // Waiting until the server has checked the key makes sure that what follows is caused by
        // its answer, or by the lack of one, and not by a key still on its way.
        ASSERT_TRUE(pump_until([&] { return plain.key_checked; }, step));
        // Only a silent server needs the clock moved. The steps before that show that the client
        // reports nothing while the limit has not passed; after the advance the attempt fails
        // without real waiting.
        if (c.answer == PlainAnswer::Silence) {
            for (int i = 0; i < 5; ++i)
                step();
            EXPECT_TRUE(client.listener.events.empty());
            clock.advance(kConnectLimit);
        }
        ASSERT_TRUE(pump_until([&] { return !client.listener.events.empty(); }, step));
        // The single event must be Disconnected. A failed attempt never reports Connected first,
        // so a listener has to accept a Disconnected for a peer it was never told about.
        ASSERT_EQ(client.listener.events.size(), 1u);
        EXPECT_EQ(client.listener.events[0].kind, Kind::Disconnected);
        EXPECT_EQ(client.listener.events[0].reason, c.reported);
        if (c.server_sees) {
            ASSERT_TRUE(pump_until([&] { return plain.disconnect_data.has_value(); }, step));
            EXPECT_EQ(plain.disconnect_data, c.server_sees);
        }
    }
}

TEST(EndpointContract, EndOfAConnectionToAPlainServer)
{
    enum class End { Vanishes, ClosesWithTwo, ClosesWithZero };
    struct Case {
        const char* name;
        End end;
        DisconnectReason reported;
    };
    // The disconnect data is all the client has to go on. ENet gives 0 when there is no data, as
    // after a time-out, so a server that closes with 0 cannot be told from one that vanished; a
    // deliberate close needs a non-zero code such as kClosed.
    const Case cases[] = {
        {"server vanishes", End::Vanishes, DisconnectReason::Timeout},
        {"server closes with data 2", End::ClosesWithTwo, DisconnectReason::RemoteConnectionClose},
        {"server closes with data 0, which reads as a time-out", End::ClosesWithZero, DisconnectReason::Timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainServer plain{std::string(kTestKey)};
        // A short silence limit, so the vanished server is given up on well within the deadline.
        EndpointOptions options;
        options.peer_timeout = 200ms;
        TestClient client(options);
        ASSERT_TRUE(client.endpoint->connect("127.0.0.1", plain.port(), kTestKey));
        auto step = [&] {
            // These cases run in real time, without a manual clock, so the client waits up to a
            // millisecond per step instead of spinning. The step also goes on servicing the plain
            // server after destroy(), which PlainServer has to tolerate.
            client.endpoint->poll_wait(1ms);
            plain.service(0);
        };
        // The connection must be up before it is ended, since a failure during the handshake is
        // reported with other reasons, such as ConnectionFailed.
        ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Connected) == 1; }, step));
        switch (c.end) {
        case End::Vanishes: plain.destroy(); break;
        case End::ClosesWithTwo: enet_peer_disconnect(plain.peer, contract::kClosed); break;
        case End::ClosesWithZero: enet_peer_disconnect(plain.peer, 0); break;
        }
        ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Disconnected) == 1; }, step));
        EXPECT_EQ(client.listener.disconnect_reason(), c.reported);
        // However the connection ended, the endpoint must have released the peer by the time the
        // event is seen, or dead peers would go on being counted.
        EXPECT_EQ(client.endpoint->connected_peers(), 0u);
    }
}

} // namespace
} // namespace durak::platform::testing
