// The server endpoint under a flood of handshakes and on links that lose packets: the limits per
// source, the deadline of ENet's own connect, the peers' time-out settings and the log lines of
// what came from outside, limited per source.

#include "plain_enet_peer.h"
#include "scripted_peer.h"
#include "support/connect_flood.h"

#include "platform/log.h"
#include "platform/log_limiter.h"

namespace durak::platform::testing {
namespace {

using Kind = RecordedEvent::Kind;
using test_support::ConnectFlood;

ServerSettings small_server()
{
    ServerSettings settings;
    settings.max_peers = 32;
    settings.max_pending_per_source = 8;
    settings.connect_deadline = 2000ms;
    return settings;
}

TEST(EndpointLimits, AFloodOfHalfOpenConnectsFromOneAddressLeavesRoomForEveryoneElse)
{
    ConnectFlood flood;
    if (!flood.ready())
        GTEST_SKIP() << "no socket on 127.0.0.2";
    ManualClock clock;
    LogCapture logged;
    ScriptedPeer server(std::string(kTestKey), options_with(clock), small_server());

    // 300 connects that never complete: more than the server has slots. Only eight are taken up.
    for (std::uint32_t id = 1; id <= 300; ++id)
        flood.send_connect(server.port(), id);
    ASSERT_TRUE(pump_until([&] { return logged.contains("dropped a connect request from 127.0.0.2"); },
                           [&] { server.endpoint().poll_wait(1ms); }));
    for (int i = 0; i < 20; ++i)
        server.endpoint().poll_wait(1ms);
    EXPECT_EQ(server.endpoint().pending_handshakes(), 8U);

    // A client from elsewhere signs in during the flood.
    TestClient client;
    ASSERT_TRUE(client.endpoint->connect("127.0.0.1", server.port(), kTestKey));
    ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Connected) == 1; }, [&] {
        server.endpoint().poll_wait(1ms);
        client.endpoint->poll();
    }));
    EXPECT_EQ(server.listener.count(Kind::Connected), 1U);

    // The refusals were logged a few times, not 292 times; the rest is counted in one line.
    std::size_t lines = 0;
    for (std::size_t at = logged.text().find("dropped a connect request"); at != std::string::npos;
         at = logged.text().find("dropped a connect request", at + 1))
        ++lines;
    EXPECT_LE(lines, LogLimiter::Limits{}.lines_per_window);
    clock.advance(LogLimiter::Limits{}.window);
    server.endpoint().poll();
    EXPECT_TRUE(logged.contains("more lines of \"connect refused\" from 127.0.0.2")) << logged.text();

    // ENet's connect not completed within the deadline: the slots are free again, and the same
    // address may try again.
    clock.advance(small_server().connect_deadline);
    server.endpoint().poll();
    EXPECT_EQ(server.endpoint().pending_handshakes(), 0U);
    for (std::uint32_t id = 1001; id <= 1004; ++id)
        flood.send_connect(server.port(), id);
    ASSERT_TRUE(pump_until([&] { return server.endpoint().pending_handshakes() == 4; },
                           [&] { server.endpoint().poll_wait(1ms); }));
    EXPECT_TRUE(server.endpoint().is_connected(server.last_connected())) << "the client's connection is untouched";
}

TEST(EndpointLimits, APeerThatNeverSendsItsKeyCountsAgainstItsAddressUntilTheKeyLimit)
{
    ManualClock clock;
    ServerSettings settings = small_server();
    settings.max_pending_per_source = 1;
    ScriptedPeer server(std::string(kTestKey), options_with(clock), settings);
    PlainClient silent;
    silent.present_key_on_connect = false;
    silent.connect(server.port());
    auto step = [&] {
        server.endpoint().poll_wait(1ms);
        silent.service();
    };
    ASSERT_TRUE(pump_until([&] { return silent.enet_connected; }, step));
    EXPECT_EQ(server.endpoint().pending_handshakes(), 1U);

    // Its address has no handshake to spare: a second client from there waits, unanswered.
    TestClient waiting(options_with(clock));
    ASSERT_TRUE(waiting.endpoint->connect("127.0.0.1", server.port(), kTestKey));
    for (int i = 0; i < 50; ++i) {
        step();
        waiting.endpoint->poll();
    }
    EXPECT_EQ(waiting.listener.count(Kind::Connected), 0U);

    // At the key limit the silent peer is closed, and the waiting client's next try gets in.
    clock.advance(kKeyLimit);
    ASSERT_TRUE(pump_until([&] { return silent.disconnect_data.has_value(); }, step));
    EXPECT_EQ(silent.disconnect_data, contract::kRejected);
    ASSERT_TRUE(pump_until([&] { return waiting.listener.count(Kind::Connected) == 1; }, [&] {
        step();
        waiting.endpoint->poll();
    }));
    EXPECT_EQ(server.endpoint().pending_handshakes(), 0U);
}

TEST(EndpointLimits, BothSidesOfAConnectionUseTheConfiguredLinkTimeouts)
{
    EndpointOptions options;
    options.link = LinkTimeouts{40, 12'000ms, 45'000ms, 300ms};
    ScriptedPeer server(std::string(kTestKey), options);
    TestClient client(options);
    auto peer = client.endpoint->connect("127.0.0.1", server.port(), kTestKey);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(pump_until([&] { return client.listener.count(Kind::Connected) == 1; }, [&] {
        server.endpoint().poll_wait(1ms);
        client.endpoint->poll();
    }));
    EXPECT_EQ(client.endpoint->link_timeouts(*peer), options.link);
    EXPECT_EQ(server.endpoint().link_timeouts(server.last_connected()), options.link);

    // Without settings a link gets far more patience than ENet's own 5 to 30 s, which lost
    // connections on a link with 15 to 20 % loss.
    TestClient plain;
    auto other = plain.endpoint->connect("127.0.0.1", server.port(), kTestKey);
    ASSERT_TRUE(other);
    const auto defaults = plain.endpoint->link_timeouts(*other);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(*defaults, LinkTimeouts{});
    EXPECT_GE(defaults->minimum, 30'000ms);
}

TEST(LogLimiter, AFewLinesPerSourceAndKindThenACountOfTheRest)
{
    LogLimiter limits({3, 1000ms, 3});
    std::vector<std::string> reported;
    auto report = [&](std::chrono::milliseconds now) {
        limits.report(now, [&](std::string_view line) { reported.emplace_back(line); });
    };
    int admitted = 0;
    for (int i = 0; i < 10; ++i)
        admitted += limits.admit("10.0.0.1", "bad", 0ms).has_value();
    EXPECT_EQ(admitted, 3);
    EXPECT_TRUE(limits.admit("10.0.0.1", "other kind", 0ms)) << "each kind is counted on its own";
    EXPECT_TRUE(limits.admit("10.0.0.2", "bad", 0ms)) << "each source is counted on its own";

    // Beyond three tracked entries, new sources share one entry.
    for (int i = 0; i < 5; ++i)
        (void)limits.admit("10.0.0." + std::to_string(10 + i), "bad", 0ms);
    report(999ms);
    EXPECT_TRUE(reported.empty()) << "the window has not ended";

    // The next line after the window says how many were left out before it.
    auto next = limits.admit("10.0.0.1", "bad", 1000ms);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->suppressed, 7U);
    EXPECT_EQ(next->suffix(), " (7 more like it left out in the last 1 s)");

    report(1000ms);
    EXPECT_EQ(reported, (std::vector<std::string>{"left out 2 more lines of \"bad\" from other sources in 1 s"}));
}

TEST(LogLimiter, AFloodSpreadOverManyAddressesIsCappedPerKindAndReportedInOneLine)
{
    LogLimiter limits;  // the servers' and the transport's limits
    const LogLimiter::Limits defaults;
    std::size_t admitted = 0;
    // 300 half-open connects from 64 loopback addresses within one window, as a scan sends them.
    for (int i = 0; i < 300; ++i)
        admitted += limits.admit("127.0.0." + std::to_string(1 + i % 64), "half-open", 0ms).has_value();
    EXPECT_EQ(admitted, defaults.lines_per_kind) << "no more lines than one kind may write from everybody";
    EXPECT_TRUE(limits.admit("127.0.0.1", "bad datagram", 0ms)) << "another kind still gets its lines";

    std::vector<std::string> reported;
    limits.report(defaults.window, [&](std::string_view line) { reported.emplace_back(line); });
    EXPECT_EQ(reported, (std::vector<std::string>{"left out 280 more lines of \"half-open\" from 64 sources in 10 s"}));

    // A new window: the kind writes again.
    EXPECT_TRUE(limits.admit("127.0.0.9", "half-open", defaults.window));
}

} // namespace
} // namespace durak::platform::testing
