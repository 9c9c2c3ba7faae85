// Our endpoint against itself on 127.0.0.1: a client endpoint and a scripted server endpoint, both
// in this process. What the interface promises is shown over both transports (EndpointOverEither);
// what only ENet has (its datagrams, its silent connect), over ENet.

#include "platform/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "scripted_peer.h"

namespace durak::platform::testing {
namespace {

using Kind = RecordedEvent::Kind;

// Polls every endpoint; the last one waits a moment inside ENet so the loop does not spin.
void pump(std::initializer_list<Endpoint*> endpoints)
{
    // Counting starts at one so that the last endpoint can be told by the list's size. With
    // {client, server} the client is polled without waiting and the server waits up to 1 ms. The
    // order of the list therefore decides where the loop sleeps, and a list of one always waits.
    std::size_t i = 0;
    for (Endpoint* endpoint : endpoints) {
        if (++i == endpoints.size())
            endpoint->poll_wait(1ms);
        else
            endpoint->poll();
    }
}

// A plain UDP socket on 127.0.0.1, for datagrams that are not ENet's and for ports nobody serves.
class UdpSocket {
public:
    // The port is left at zero by the empty initialiser, so bind lets the system choose a free one
    // and getsockname then reads back which it was. Tests that run side by side thus never fight
    // over a fixed number.
    UdpSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This check is not a fatal one because gtest's ASSERT macros contain a return that a
        // constructor cannot have.
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~UdpSocket() { close(); }
    // Two copies would own the same descriptor, and the second destructor would close a number
    // that may by then belong to something else.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Stays valid after close(): the test of a port where nothing listens closes the socket first
    // and then asks for its number.
    std::uint16_t port() const { return m_port; }
    // Resetting the descriptor to -1 makes a second call do nothing, which matters because the
    // destructor calls this again after an explicit close.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The fatal assertion returns from this helper alone. A test that calls it carries on after a
    // short or failed send, with the failure recorded.
    void send_to(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(port);
        ASSERT_EQ(::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// A connected pair: the client's peer for the server is `server_peer`, the server's for the client
// is `client_peer`.
struct Connected {
    // Returns once both sides have seen the connection, so a test can use both peer ids straight
    // away. If connect is refused, the failure is recorded, server_peer becomes kNoPeer and the
    // wait below still runs.
    explicit Connected(Transport transport = Transport::Enet, EndpointOptions client_options = {})
        : server(std::string(kTestKey), {}, {}, transport), client(std::move(client_options), transport)
    {
        auto peer = client.endpoint->connect("127.0.0.1", server.port(), kTestKey);
        EXPECT_TRUE(peer) << (peer ? "" : peer.error());
        server_peer = peer ? *peer : kNoPeer;
        // Both sides are awaited because either may report the connection first. Stopping at the
        // client's event could leave client_peer without a value.
        EXPECT_TRUE(pump_until([&] { return client.listener.count(Kind::Connected) && server.last_connected(); },
                               [&] { pump({client.endpoint.get(), &server.endpoint()}); }));
        client_peer = server.last_connected();
    }

    void pump_both() { pump({client.endpoint.get(), &server.endpoint()}); }

    // The server is declared before the client so that it is built first and destroyed last. The
    // client therefore goes away while its server still exists.
    ScriptedPeer server;
    TestClient client;
    PeerId server_peer = kNoPeer;
    PeerId client_peer = kNoPeer;
};

// Byte i is (index * 31 + i) modulo 256, so a lost, swapped or shifted piece shows up in a
// comparison. For index 7 the first byte is 217, the next 218, and byte 39 wraps to 0 because 217
// + 39 is 256.
std::vector<std::uint8_t> numbered_message(int index, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(index * 31 + i);
    return bytes;
}

// Holds nothing itself. It carries the parameter, so every TEST_P on it runs once over ENet and
// once over WebSocket, and GetParam() has to be passed to both ends or they would speak different
// transports.
class EndpointOverEither : public ::testing::TestWithParam<Transport> {};
INSTANTIATE_TEST_SUITE_P(Transports, EndpointOverEither, ::testing::Values(Transport::Enet, Transport::WebSocket),
                         transport_name);

TEST_P(EndpointOverEither, ConnectsAcceptsAndExchangesMessagesBothWays)
{
    Connected pair(GetParam());
    EXPECT_EQ(pair.client.endpoint->connected_peers(), 1u);
    EXPECT_EQ(pair.server.endpoint().connected_peers(), 1u);
    // The id that connect() returned before the handshake is the one the event carries afterwards,
    // so a caller may store it at once.
    EXPECT_EQ(pair.client.listener.first(Kind::Connected)->peer, pair.server_peer);
    // Addresses are compared as numbers with the first octet highest: 0x7F000001 is 127.0.0.1.
    EXPECT_EQ(pair.client.endpoint->peer_address(pair.server_peer), (NetAddress{0x7F000001, pair.server.port()}));
    EXPECT_TRUE(pair.client.endpoint->round_trip(pair.server_peer).has_value());

    // A send from outside a poll leaves at once: only the receiving side is polled here.
    ASSERT_TRUE(pair.client.endpoint->send(pair.server_peer, bytes_of("MyNameInfo:Abc")));
    ASSERT_TRUE(pump_until([&] { return pair.server.listener.count(Kind::Data) == 1; },
                           [&] { pair.server.endpoint().poll_wait(1ms); }));
    EXPECT_EQ(pair.server.listener.payloads()[0], bytes_of("MyNameInfo:Abc"));
    EXPECT_EQ(pair.server.listener.first(Kind::Data)->peer, pair.client_peer);

    // The same holds the other way round: the server is not polled after this send, so the message
    // can reach the client only if send itself put it on the wire.
    ASSERT_TRUE(pair.server.endpoint().send(pair.client_peer, bytes_of("records")));
    ASSERT_TRUE(pump_until([&] { return pair.client.listener.count(Kind::Data) == 1; },
                           [&] { pair.client.endpoint->poll_wait(1ms); }));
    EXPECT_EQ(pair.client.listener.payloads()[0], bytes_of("records"));
}

TEST(Endpoint, AServersLoopSendsItsRepliesWithTheNextPassOrBeforeItBlocks)
{
    Connected pair;
    pair.server.echo();
    ScriptedPeer quiet;
    // The positions in this array are the positions in the result of wait_for_input: [0] is the
    // echoing server, [1] the one nobody talks to.
    Endpoint* const servers[] = {&pair.server.endpoint(), &quiet.endpoint()};
    // With a zero timeout this is a plain look at both endpoints. It shows that nothing is left
    // over from connecting, which would otherwise be mistaken for the ping below.
    EXPECT_EQ(wait_for_input(servers, 0ms), (std::vector<bool>{false, false}));

    ASSERT_TRUE(pair.client.endpoint->send(pair.server_peer, bytes_of("ping")));
    // The condition does the waiting itself, so the pump is empty. Asking for input does not
    // consume it: the ping is still there for serve() to deliver afterwards.
    ASSERT_TRUE(pump_until([&] { return wait_for_input(servers, 1ms) == std::vector<bool>{true, false}; }, [] {}))
        << "the input is shown for the endpoint it came to";
    pair.server.endpoint().serve();
    ASSERT_EQ(pair.server.listener.count(Kind::Data), 1u);
    // Up to about 20 ms in which the server is left alone. Had the echo already been sent, the
    // client would receive it in one of these polls.
    for (int i = 0; i < 20; ++i)
        pair.client.endpoint->poll_wait(1ms);
    EXPECT_EQ(pair.client.listener.count(Kind::Data), 0u) << "serve() leaves the echo for the next pass";

    // Nothing more comes in: before it blocks, the wait sends what was left (were an
    // acknowledgement to come in instead, the next serve's first pass would).
    ASSERT_TRUE(pump_until([&] { return pair.client.listener.count(Kind::Data) == 1; },
                           [&] {
                               // Entry 0 is the echoing server. It is served only when something
                               // came in for it, so on an idle turn the wait alone has to get the
                               // echo out.
                               if (wait_for_input(servers, 1ms)[0])
                                   pair.server.endpoint().serve();
                               pair.client.endpoint->poll_wait(1ms);
                           }));
    EXPECT_EQ(pair.client.listener.payloads()[0], bytes_of("ping"));
}

TEST_P(EndpointOverEither, WrongKeyIsReportedAsRejectionAndNeverShownToTheServer)
{
    ScriptedPeer server(std::string(kTestKey), {}, {}, GetParam());
    TestClient client({}, GetParam());
    // Created before connect so that whatever either endpoint logs about the refused key is
    // caught, as both run in this process.
    LogCapture logged;
    auto peer = client.endpoint->connect("127.0.0.1", server.port(), "wrong-key");
    ASSERT_TRUE(peer);

    // Waits for any event and not for a particular one. A Connected sent ahead of the rejection
    // would end the wait too and then fail the checks on the count and the kind.
    ASSERT_TRUE(pump_until([&] { return !client.listener.events.empty(); },
                           [&] { pump({client.endpoint.get(), &server.endpoint()}); }));
    ASSERT_EQ(client.listener.events.size(), 1u);
    EXPECT_EQ(client.listener.events[0].kind, Kind::Disconnected);
    EXPECT_EQ(client.listener.events[0].peer, *peer);
    EXPECT_EQ(client.listener.events[0].reason, DisconnectReason::ConnectionRejected);
    EXPECT_TRUE(server.listener.events.empty());
    EXPECT_EQ(server.endpoint().connected_peers(), 0u);
    // The log has to name the cause without giving away a key, neither the one offered nor the one
    // expected. The searched phrase has spaces where the offered key has a hyphen, so the two
    // checks do not collide.
    EXPECT_TRUE(logged.contains("wrong connection key"));
    EXPECT_FALSE(logged.contains("wrong-key"));
    EXPECT_FALSE(logged.contains(kTestKey));
}

TEST(Endpoint, ConnectWithoutAnswerFailsExactlyAtTheConnectLimit)
{
    struct Case {
        const char* name;
        bool port_open;  // a socket that takes datagrams and never answers, or nothing at all
    };
    for (const Case& c : {Case{"nothing listening", false}, Case{"no answer", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases open a socket to get a port number that really was free. In the first it is
        // closed again so that the number leads nowhere; in the second it stays open and unread.
        UdpSocket target;
        if (!c.port_open)
            target.close();
        // The client keeps reading this clock, so it is declared first and outlives the client.
        // Time stands still between the advances, which is what lets the limit be tested to the
        // millisecond without real waiting.
        ManualClock clock;
        TestClient client(options_with(clock));
        LogCapture logged;
        auto peer = client.endpoint->connect("127.0.0.1", target.port(), kTestKey);
        ASSERT_TRUE(peer);

        client.endpoint->poll();
        // With the limit of 5000 ms the client is polled at 4999 ms, where it must still be
        // silent, and then at 5000 ms, where the failure must come. A comparison that is off by
        // one fails one of the two.
        clock.advance(kConnectLimit - 1ms);
        client.endpoint->poll();
        EXPECT_TRUE(client.listener.events.empty());

        clock.advance(1ms);
        client.endpoint->poll();
        ASSERT_EQ(client.listener.events.size(), 1u);
        EXPECT_EQ(client.listener.events[0].peer, *peer);
        EXPECT_EQ(client.listener.events[0].reason, DisconnectReason::ConnectionFailed);
        EXPECT_FALSE(client.endpoint->is_connected(*peer));
        EXPECT_TRUE(logged.contains("did not complete within 5000 ms"));

        clock.advance(kConnectLimit);
        client.endpoint->poll();
        EXPECT_EQ(client.listener.events.size(), 1u) << "a failed connect is reported once";
    }
}

TEST_P(EndpointOverEither, DisconnectsAreReportedOnBothSides)
{
    enum class Who { ClientDisconnects, ServerDisconnects, ServerStops };
    struct Case {
        const char* name;
        Who who;
        DisconnectReason client_sees;
        // Empty when the server is to see no disconnect at all, which is the case for an endpoint
        // that was stopped: stop() ends its connections without reporting them to its own
        // listener.
        std::optional<DisconnectReason> server_sees;
    };
    const Case cases[] = {
        {"client disconnects", Who::ClientDisconnects, DisconnectReason::DisconnectCalled,
         DisconnectReason::RemoteConnectionClose},
        {"server disconnects", Who::ServerDisconnects, DisconnectReason::RemoteConnectionClose,
         DisconnectReason::DisconnectCalled},
        {"server vanishes (stops)", Who::ServerStops, DisconnectReason::RemoteConnectionClose, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected pair(GetParam());
        // Both counts are taken after connecting, so that an event delivered from inside
        // disconnect() or stop() would show as a growth before the first poll.
        std::size_t client_events = pair.client.listener.events.size();
        std::size_t server_events = pair.server.listener.events.size();
        switch (c.who) {
        case Who::ClientDisconnects: pair.client.endpoint->disconnect(pair.server_peer); break;
        case Who::ServerDisconnects: pair.server.endpoint().disconnect(pair.client_peer); break;
        case Who::ServerStops: pair.server.endpoint().stop(); break;
        }
        EXPECT_EQ(pair.client.listener.events.size(), client_events) << "events come only from poll";
        EXPECT_EQ(pair.server.listener.events.size(), server_events) << "events come only from poll";

        // The server's event is awaited only in the cases that expect one; for a stopped server
        // that part would never come true and the wait would run out.
        ASSERT_TRUE(pump_until(
            [&] {
                return pair.client.listener.count(Kind::Disconnected) &&
                       (!c.server_sees || pair.server.listener.count(Kind::Disconnected));
            },
            [&] { pair.pump_both(); }));
        EXPECT_EQ(pair.client.listener.disconnect_reason(), c.client_sees);
        EXPECT_EQ(pair.client.listener.first(Kind::Disconnected)->peer, pair.server_peer);
        // Compares two optionals, so for the stopped server it also demands that no disconnect was
        // recorded while it was being polled.
        EXPECT_EQ(pair.server.listener.disconnect_reason(), c.server_sees);
        EXPECT_EQ(pair.client.endpoint->connected_peers(), 0u);
        EXPECT_EQ(pair.server.endpoint().connected_peers(), 0u);
        // The peer id is stale by now, and a send to it is refused through the return value.
        EXPECT_FALSE(pair.client.endpoint->send(pair.server_peer, bytes_of("late")));
    }
}

TEST_P(EndpointOverEither, ManyMessagesArriveWholeAndInOrder)
{
    Connected pair(GetParam());
    pair.server.echo();
    std::vector<std::vector<std::uint8_t>> sent;
    // Messages 0, 25, 50 and so on up to 575 are 5000 bytes long, 24 in all. The others run from 1
    // to 90 bytes: message 24 has 25 bytes, message 89 has 90.
    for (int i = 0; i < 600; ++i) {
        // Every 25th message is several MTUs long, so fragments and whole packets interleave.
        sent.push_back(numbered_message(i, i % 25 == 0 ? 5000 : 1 + i % 90));
        ASSERT_TRUE(pair.client.endpoint->send(pair.server_peer, sent.back()));
        // Both sides are polled after every hundredth message (99, 199 and so on), so echoes come
        // back while later messages are still being sent.
        if (i % 100 == 99)
            pair.pump_both();
    }
    ASSERT_TRUE(pump_until([&] { return pair.client.listener.count(Kind::Data) == sent.size(); },
                           [&] { pair.pump_both(); }));
    // Comparing whole lists checks number, order, length and content together. The server's list
    // covers the way there and the client's the way back.
    EXPECT_EQ(pair.server.listener.payloads(), sent);
    EXPECT_EQ(pair.client.listener.payloads(), sent);
}

TEST_P(EndpointOverEither, MessagesUpToTheLimitPassAndLargerOnesAreRefused)
{
    Connected pair(GetParam());
    std::vector<std::uint8_t> largest = numbered_message(7, kMaxMessageBytes);
    // One byte over the limit, while the message above is exactly at it, so the pair pins down
    // that the limit itself is still allowed.
    std::vector<std::uint8_t> too_large(kMaxMessageBytes + 1, 0x5A);

    // The refusal must leave nothing behind. If part of this message were sent, the server's first
    // payload below would not be the largest one.
    Status refused = pair.client.endpoint->send(pair.server_peer, too_large);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error().find("above the limit"), std::string::npos);
    ASSERT_TRUE(pair.client.endpoint->send(pair.server_peer, largest));
    // A small message behind the largest shows that the connection still works and that the order
    // is kept after many fragments.
    ASSERT_TRUE(pair.client.endpoint->send(pair.server_peer, bytes_of("after")));

    ASSERT_TRUE(pump_until([&] { return pair.server.listener.count(Kind::Data) == 2; }, [&] { pair.pump_both(); }));
    EXPECT_EQ(pair.server.listener.payloads()[0], largest);
    EXPECT_EQ(pair.server.listener.payloads()[1], bytes_of("after"));
    EXPECT_TRUE(pair.client.endpoint->is_connected(pair.server_peer));
}

TEST_P(EndpointOverEither, ListenerMayCallBackIntoTheEndpointFromItsCallbacks)
{
    ScriptedPeer server(std::string(kTestKey), {}, {}, GetParam());
    // The server answers every message three times, all in one flush.
    server.listener.on_data = [&](PeerId peer, std::span<const std::uint8_t> payload) {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(server.endpoint().send(peer, payload));
    };
    TestClient client({}, GetParam());
    Endpoint& endpoint = *client.endpoint;
    int reconnects = 0;
    client.listener.on_connected = [&](PeerId peer) { EXPECT_TRUE(endpoint.send(peer, bytes_of("hello"))); };
    // The peer is dead from the moment disconnect returns: a send in the same callback already
    // fails, although the Disconnected event is delivered later.
    client.listener.on_data = [&](PeerId peer, std::span<const std::uint8_t>) {
        endpoint.disconnect(peer);
        EXPECT_FALSE(endpoint.send(peer, bytes_of("gone")));
    };
    // Only the first disconnect connects again. The run thus ends after two rounds, which is the
    // count of two that the wait below looks for.
    client.listener.on_disconnected = [&](PeerId, DisconnectReason) {
        if (reconnects++ == 0) {
            EXPECT_TRUE(endpoint.connect("127.0.0.1", server.port(), kTestKey));
        }
    };

    ASSERT_TRUE(endpoint.connect("127.0.0.1", server.port(), kTestKey));
    ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Disconnected) == 2; },
                           [&] { pump({&endpoint, &server.endpoint()}); }));

    // Of each triple only the first answer arrives: the rest belonged to a peer already disconnected.
    std::vector<Kind> kinds;
    for (const auto& event : client.listener.events)
        kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Connected, Kind::Data, Kind::Disconnected, Kind::Connected, Kind::Data,
                                        Kind::Disconnected}));
    // The second connection must get a new peer id; otherwise a late answer from the first could
    // be taken for one of the second.
    EXPECT_NE(client.listener.events[0].peer, client.listener.events[3].peer);
    EXPECT_EQ(client.listener.events[2].reason, DisconnectReason::DisconnectCalled);
    EXPECT_EQ(client.listener.payloads()[1], bytes_of("hello"));
    // The client's last event says nothing about how far the server has got, so its two
    // disconnects are awaited on their own.
    ASSERT_TRUE(pump_until([&] { return server.listener.count(Kind::Disconnected) == 2; },
                           [&] { pump({&endpoint, &server.endpoint()}); }));
    EXPECT_EQ(server.listener.count(Kind::Connected), 2u);
}

TEST_P(EndpointOverEither, StopInsideACallbackEndsTheDeliveryAndFreesWhatWasQueued)
{
    Connected pair(GetParam());
    Endpoint& client = *pair.client.endpoint;
    // Stops the endpoint from inside its own delivery, while the two other messages may already be
    // waiting in it. They must not reach the listener.
    pair.client.listener.on_data = [&](PeerId, std::span<const std::uint8_t>) { client.stop(); };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pair.server.endpoint().send(pair.client_peer, numbered_message(i, 3000)));

    ASSERT_TRUE(pump_until([&] { return !client.running(); }, [&] { pair.pump_both(); }));
    EXPECT_EQ(pair.client.listener.count(Kind::Data), 1u);
    EXPECT_EQ(pair.client.listener.count(Kind::Disconnected), 0u) << "no events follow a stop";
    // Polling after a stop is allowed and does nothing.
    client.poll();
    EXPECT_EQ(client.connected_peers(), 0u);
    // Only the server is polled: the stop itself must have told it about the close, since the
    // client no longer takes part.
    ASSERT_TRUE(pump_until([&] { return pair.server.listener.count(Kind::Disconnected) == 1; },
                           [&] { pump({&pair.server.endpoint()}); }));
    EXPECT_EQ(pair.server.listener.disconnect_reason(), DisconnectReason::RemoteConnectionClose);
}

TEST(Endpoint, RecognisesOnlyTheDiscoveryResponseDatagram)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        const char* logged;  // nullptr: passed to ENet, which drops it silently
    };
    const Case cases[] = {
        {"unknown type", {0xFF, 'D', 'R', 'K', 7}, "unknown type 7"},
        {"longer than a discovery response", {0xFF, 'D', 'R', 'K', 1, 0}, "not a discovery response"},
        {"not ours", {'h', 'e', 'l', 'l', 'o'}, nullptr},
        {"shorter than the magic", {0xFF, 'D'}, nullptr},
    };
    // The one accepted form is exactly five bytes: 0xFF, the letters D, R, K and the type 1. The
    // cases above differ from it in the type, by one byte too many, or in the magic.
    const std::vector<std::uint8_t> discovery = {0xFF, 'D', 'R', 'K', 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client;
        UdpSocket sender;
        LogCapture logged;
        // The good datagram follows the bad one, so once it is reported the bad one has been seen.
        sender.send_to(client.endpoint->local_port(), c.datagram);
        sender.send_to(client.endpoint->local_port(), discovery);
        ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Unconnected) > 0; },
                               [&] { pump({client.endpoint.get()}); }));
        // Just the good datagram becomes an event, so the bad one sent before it was dropped
        // without reaching the listener.
        ASSERT_EQ(client.listener.events.size(), 1u);
        const RecordedEvent& event = client.listener.events[0];
        EXPECT_EQ(event.sender, (NetAddress{0x7F000001, sender.port()}));
        EXPECT_EQ(event.type, UnconnectedMessageType::DiscoveryResponse);
        if (c.logged) {
            EXPECT_TRUE(logged.contains(c.logged)) << logged.text();
        } else {
            // Foreign datagrams must leave the log empty, or any stranger's packet could fill it.
            EXPECT_EQ(logged.text(), "");
        }
    }
}

TEST(Endpoint, APortInUseIsRefusedWithTheSystemsReason)
{
    // These two serve here for their listeners, which the endpoints created below report to.
    TestClient first, second;
    auto holder = create_enet_endpoint(first.listener);
    ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.key = "k";
    ASSERT_TRUE(holder->start_server(settings));
    // The holder is already running, so its actual port is known and the second server asks for
    // exactly that one on the same address.
    settings.port = holder->local_port();
    auto late = create_enet_endpoint(second.listener);
    auto refused = late->start_server(settings);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Address already in use"), std::string::npos) << refused.error();
    EXPECT_FALSE(late->running());
}

TEST(Endpoint, RefusesCallsItCannotServe)
{
    TestClient client;
    // Never started, and every refused start_server below must leave it that way, as the checks
    // after the loop confirm.
    auto stopped = create_enet_endpoint(client.listener);
    ServerSettings keyless;
    keyless.address = "127.0.0.1";
    ServerSettings nowhere;
    nowhere.address = "localhost";
    nowhere.key = "k";

    struct Case {
        const char* name;
        // Each entry negates the result, so one loop can check calls of different return types.
        std::function<bool()> call;  // true when the call was refused
    };
    const Case cases[] = {
        {"connect before start", [&] { return !stopped->connect("127.0.0.1", 8080, "k"); }},
        {"a name instead of an address", [&] { return !client.endpoint->connect("localhost", 8080, "k"); }},
        {"a partial address", [&] { return !client.endpoint->connect("127.0.1", 8080, "k"); }},
        {"an octet above 255", [&] { return !client.endpoint->connect("127.0.0.256", 8080, "k"); }},
        {"a key above 256 bytes", [&] { return !client.endpoint->connect("127.0.0.1", 8080, std::string(257, 'k')); }},
        {"send to a peer that never was", [&] { return !client.endpoint->send(42, bytes_of("x")); }},
        {"start twice", [&] { return !client.endpoint->start(); }},
        {"a server without a key", [&] { return !stopped->start_server(keyless); }},
        {"a server on a name", [&] { return !stopped->start_server(nowhere); }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.call()) << c.name;
    EXPECT_FALSE(stopped->running());
    EXPECT_EQ(stopped->local_port(), 0);
    stopped->poll();  // a stopped endpoint polls to nothing
    // Disconnecting an unknown peer is ignored: the poll after it yields no event. The refused
    // connects above must leave none either.
    client.endpoint->disconnect(42);
    client.endpoint->poll();
    EXPECT_TRUE(client.listener.events.empty());
}

TEST_P(EndpointOverEither, ServerOnItsOwnThreadServesAClientOnThisOne)
{
    ScriptedPeer server(std::string(kTestKey), {}, {}, GetParam());
    server.echo();
    server.endpoint().set_update_interval(kDefaultUpdateInterval);
    // Atomic because this thread clears it while the other reads it in its loop.
    std::atomic<bool> serving = true;
    std::thread thread([&] {
        while (serving)
            server.endpoint().poll_wait();
    });

    TestClient client({}, GetParam());
    auto peer = client.endpoint->connect("127.0.0.1", server.port(), kTestKey);
    ASSERT_TRUE(peer);
    client.listener.on_connected = [&](PeerId connected) {
        EXPECT_TRUE(client.endpoint->send(connected, bytes_of("ping")));
    };
    // The outcome is stored and asserted only after the join, because destroying a std::thread
    // that is still joinable ends the program.
    bool echoed = pump_until([&] { return client.listener.count(Kind::Data) == 1; },
                             [&] { client.endpoint->poll_wait(1ms); });
    // The server's thread sees this once its current poll_wait returns, so the join takes at most
    // about one wait.
    serving = false;
    thread.join();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(client.listener.payloads()[0], bytes_of("ping"));
}

} // namespace
} // namespace durak::platform::testing
