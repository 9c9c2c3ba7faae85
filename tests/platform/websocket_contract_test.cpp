// Our WebSocket server endpoint against a plain Beast client written from docs/transport.md alone
// ("Over WebSocket"): the hello, the answer, the refusals and their close codes. The server polls on
// a thread of its own while the plain client talks to it with Beast's blocking calls.

#include "platform/websocket_endpoint.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "plain_enet_peer.h"
#include "scripted_peer.h"

namespace durak::platform::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Kind = RecordedEvent::Kind;

constexpr std::uint16_t kRejected = 4001;

std::vector<std::uint8_t> hello(std::uint32_t marker, const std::vector<std::uint8_t>& key)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(marker >> (8 * i)));
    bytes.insert(bytes.end(), key.begin(), key.end());
    return bytes;
}

// A WebSocket server endpoint on 127.0.0.1, polled on its own thread until joined; with `done`, the
// thread itself stops once its listener has heard what `done` waits for (or after five seconds),
// so that a test never reads the record while the thread may still write it.
class ThreadedServer {
public:
    explicit ThreadedServer(std::function<bool(const RecordingListener&)> done = {})
        : m_server(std::string(kTestKey), {}, {}, Transport::WebSocket), m_done(std::move(done))
    {
        m_server.echo();
        m_thread = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (m_serving) {
                m_server.endpoint().poll_wait(1ms);
                if (m_done && (m_done(m_server.listener) || std::chrono::steady_clock::now() > deadline))
                    return;
            }
        });
    }
    ~ThreadedServer() { join(); }

    // Stops the thread (waits for it to stop by itself, with `done`); the listener's record may be
    // read from then on.
    void join()
    {
        if (!m_done)
            m_serving = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::uint16_t port() const { return m_server.port(); }
    const RecordingListener& listener() const { return m_server.listener; }

private:
    ScriptedPeer m_server;
    std::function<bool(const RecordingListener&)> m_done;
    std::atomic<bool> m_serving = true;
    std::thread m_thread;
};

// A client that knows only the contract.
struct PlainWebSocket {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};

    beast::error_code upgrade(std::uint16_t port, const std::string& path = "/")
    {
        beast::error_code ec;
        ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
        if (!ec)
            ws.handshake("127.0.0.1:" + std::to_string(port), path, ec);
        return ec;
    }
    void send(const std::vector<std::uint8_t>& bytes, bool binary = true)
    {
        ws.binary(binary);
        beast::error_code ec;
        ws.write(asio::buffer(bytes), ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    // The next message, or nothing when the server closed the connection (its code in closed_with).
    std::optional<std::vector<std::uint8_t>> receive()
    {
        beast::flat_buffer buffer;
        beast::error_code ec;
        ws.read(buffer, ec);
        if (ec) {
            closed_with = ws.reason().code;
            return std::nullopt;
        }
        const auto* data = static_cast<const std::uint8_t*>(buffer.data().data());
        return std::vector<std::uint8_t>(data, data + buffer.size());
    }
    std::uint16_t closed_with = 0;
};

TEST(WebSocketContract, PlainClientIsAcceptedAndExchangesMessagesBothWays)
{
    ThreadedServer server;
    PlainWebSocket plain;
    ASSERT_FALSE(plain.upgrade(server.port()));
    plain.send(hello(contract::kMarker, wire_string(kTestKey)));
    EXPECT_EQ(plain.receive(), (std::vector<std::uint8_t>{1}));
    plain.send(wire_string("MyNameInfo:Abc"));
    EXPECT_EQ(plain.receive(), wire_string("MyNameInfo:Abc"));
    plain.ws.close(websocket::close_code::normal);

    server.join();
    ASSERT_EQ(server.listener().count(Kind::Connected), 1u);
    EXPECT_EQ(server.listener().payloads(), (std::vector<std::vector<std::uint8_t>>{wire_string("MyNameInfo:Abc")}));
}

TEST(WebSocketContract, PlainClientBreakingTheHelloIsRejected)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> first;
        bool binary;
        std::uint16_t code;
        const char* logged;
    };
    const Case cases[] = {
        {"wrong key", hello(contract::kMarker, wire_string("durak-kez")), true, kRejected, "wrong connection key"},
        {"key of another length", hello(contract::kMarker, wire_string("durak-key-2")), true, kRejected,
         "wrong connection key"},
        {"key without its count", hello(contract::kMarker, bytes_of(kTestKey)), true, kRejected,
         "malformed key handshake"},
        {"wrong protocol marker", hello(0x44524B02, wire_string(kTestKey)), true, kRejected,
         "protocol marker 0x44524b02"},
        {"shorter than the marker", {0x01, 0x4B}, true, kRejected, "protocol marker"},
        {"a text message", hello(contract::kMarker, wire_string(kTestKey)), false,
         static_cast<std::uint16_t>(websocket::close_code::unknown_data), "dropped a text message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logged;
        ThreadedServer server;
        PlainWebSocket plain;
        ASSERT_FALSE(plain.upgrade(server.port()));
        plain.send(c.first, c.binary);
        EXPECT_EQ(plain.receive(), std::nullopt);
        EXPECT_EQ(plain.closed_with, c.code);
        server.join();
        EXPECT_TRUE(server.listener().events.empty());
        EXPECT_TRUE(logged.contains(c.logged)) << logged.text();
        EXPECT_FALSE(logged.contains("durak-ke")) << "keys are never logged";
    }
}

TEST(WebSocketContract, UpgradeToAPathNobodyServesIsDeclined)
{
    LogCapture logged;
    ThreadedServer server;
    PlainWebSocket plain;
    EXPECT_EQ(plain.upgrade(server.port(), "/nowhere"), websocket::error::upgrade_declined);
    server.join();
    EXPECT_TRUE(server.listener().events.empty());
    EXPECT_TRUE(logged.contains("no endpoint serves the path /nowhere")) << logged.text();
}

TEST(WebSocketContract, MessageAboveTheLimitClosesTheConnection)
{
    ThreadedServer server([](const RecordingListener& heard) { return heard.count(Kind::Disconnected) == 1; });
    PlainWebSocket plain;
    ASSERT_FALSE(plain.upgrade(server.port()));
    plain.send(hello(contract::kMarker, wire_string(kTestKey)));
    ASSERT_EQ(plain.receive(), (std::vector<std::uint8_t>{1}));
    LogCapture logged;
    plain.send(std::vector<std::uint8_t>(kMaxMessageBytes + 1, 0x11));
    EXPECT_EQ(plain.receive(), std::nullopt);
    EXPECT_EQ(plain.closed_with, static_cast<std::uint16_t>(websocket::close_code::too_big));

    server.join();
    EXPECT_EQ(server.listener().count(Kind::Data), 0u);
    EXPECT_EQ(server.listener().disconnect_reason(), DisconnectReason::InvalidProtocol);
    EXPECT_TRUE(logged.contains("dropped a message above 1048576 bytes")) << logged.text();
}

// ---- The handshake limits, on the endpoint's clock ------------------------------------------------

// The server polls on the test's thread, on a clock the test moves; the plain client blocks on its
// own thread until the server closes it.
TEST(WebSocketContract, PeerWithoutAHelloIsRefusedAtTheKeyLimit)
{
    ManualClock clock;
    ScriptedPeer server(std::string(kTestKey), options_with(clock), {}, Transport::WebSocket);
    LogCapture logged;
    std::atomic<bool> upgraded = false;
    std::atomic<int> closed_with = -1;
    std::thread plain_thread([&] {
        PlainWebSocket plain;
        if (plain.upgrade(server.port()))
            return;
        upgraded = true;
        plain.receive();
        closed_with = plain.closed_with;
    });
    auto step = [&] { server.endpoint().poll_wait(1ms); };
    EXPECT_TRUE(pump_until([&] { return upgraded.load(); }, step));
    clock.advance(kKeyLimit - 1ms);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(closed_with.load(), -1) << "not before the limit";

    clock.advance(1ms);
    EXPECT_TRUE(pump_until([&] { return closed_with.load() != -1; }, step));
    plain_thread.join();
    EXPECT_EQ(closed_with.load(), kRejected);
    EXPECT_TRUE(server.listener.events.empty());
    EXPECT_TRUE(logged.contains("did not present a key within 3000 ms")) << logged.text();
}

TEST(WebSocketContract, HandshakesUnderWayAreLimitedPerAddressAndByTheConnectDeadline)
{
    ManualClock clock;
    ServerSettings settings;
    settings.max_pending_per_source = 2;
    ScriptedPeer server(std::string(kTestKey), options_with(clock), settings, Transport::WebSocket);
    LogCapture logged;
    // Three TCP connections that never send their upgrade: two are held, the third is dropped.
    asio::io_context io;
    std::vector<tcp::socket> silent;
    for (int i = 0; i < 3; ++i) {
        silent.emplace_back(io);
        silent.back().connect(tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    }
    auto step = [&] { server.endpoint().poll_wait(1ms); };
    EXPECT_TRUE(pump_until([&] { return logged.contains("2 handshakes from that address are under way"); }, step));
    EXPECT_EQ(server.endpoint().pending_handshakes(), 2u);

    // At the connect deadline the two held ones lose their connections, without a word.
    clock.advance(settings.connect_deadline);
    EXPECT_TRUE(pump_until([&] { return server.endpoint().pending_handshakes() == 0; }, step));
    for (auto& socket : silent) {
        std::array<char, 16> buffer;
        beast::error_code ec;
        const std::size_t read = socket.read_some(asio::buffer(buffer), ec);
        EXPECT_EQ(read, 0u);
        EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    }
    // A proper client from the same address is served again.
    PlainWebSocket plain;
    std::thread plain_thread([&] {
        if (!plain.upgrade(server.port()))
            plain.send(hello(contract::kMarker, wire_string(kTestKey)));
    });
    EXPECT_TRUE(pump_until([&] { return server.listener.count(Kind::Connected) == 1; }, step));
    plain_thread.join();
}

// ---- Our client endpoint against a plain server that answers the hello as scripted ---------------

TEST(WebSocketContract, ClientEndpointReportsTheServersAnswer)
{
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> answer;  // nothing: close with 4001 instead
        DisconnectReason reported;
    };
    const Case cases[] = {
        {"rejection", std::nullopt, DisconnectReason::ConnectionRejected},
        {"a byte that is not an acceptance", std::vector<std::uint8_t>{2}, DisconnectReason::InvalidProtocol},
        {"two bytes", std::vector<std::uint8_t>{1, 1}, DisconnectReason::InvalidProtocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        std::vector<std::uint8_t> hello_seen;
        std::thread plain_server([&] {
            websocket::stream<tcp::socket> ws(acceptor.accept());
            ws.accept();
            beast::flat_buffer buffer;
            ws.read(buffer);
            const auto* data = static_cast<const std::uint8_t*>(buffer.data().data());
            hello_seen.assign(data, data + buffer.size());
            beast::error_code ec;
            if (c.answer) {
                ws.binary(true);
                ws.write(asio::buffer(*c.answer), ec);
            } else {
                ws.close(websocket::close_reason(kRejected), ec);
            }
            buffer.clear();
            ws.read(buffer, ec);  // until our endpoint closes
        });
        TestClient client({}, Transport::WebSocket);
        ASSERT_TRUE(client.endpoint->connect("127.0.0.1", acceptor.local_endpoint().port(), kTestKey));
        bool reported = pump_until([&] { return !client.listener.events.empty(); },
                                   [&] { client.endpoint->poll_wait(1ms); });
        client.endpoint->stop();
        plain_server.join();
        ASSERT_TRUE(reported);
        EXPECT_EQ(hello_seen, hello(contract::kMarker, wire_string(kTestKey)));
        ASSERT_EQ(client.listener.events.size(), 1u);
        EXPECT_EQ(client.listener.events[0].kind, Kind::Disconnected);
        EXPECT_EQ(client.listener.events[0].reason, c.reported);
    }
}

} // namespace
} // namespace durak::platform::testing
