/*
 * Checks probes that are started for a host and polled until they yield a latency in milliseconds
 * once, then stay idle until the next start. The headless probe finishes when told to, while the
 * system probe uses an ICMP echo or falls back to a round-trip source passed in as a callback.
 * Repeated starts during a measurement are harmless, so the tests call start on every turn of
 * their loops.
 */
#include "platform/latency_probe.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "scripted_peer.h"

namespace durak::platform::testing {
namespace {

TEST(HeadlessLatencyProbe, FinishesOnlyWhenTheTestSaysSo)
{
    HeadlessLatencyProbe probe;
    EXPECT_EQ(probe.poll(), std::nullopt) << "nothing started";
    probe.start("192.0.2.1");
    probe.start("192.0.2.1");  // every frame until it finishes: still one probe
    EXPECT_EQ(probe.poll(), std::nullopt);
    EXPECT_EQ(probe.hosts, (std::vector<std::string>{"192.0.2.1"}));

    probe.finish(100);
    EXPECT_EQ(probe.poll(), 100);
    EXPECT_FALSE(probe.in_flight());
    EXPECT_EQ(probe.poll(), std::nullopt) << "a result is given once";
    probe.start("192.0.2.1");
    EXPECT_EQ(probe.hosts.size(), 2u);
}

TEST(SystemLatencyProbe, RoundTripSourceServesUntilItHasAValue)
{
    std::optional<std::chrono::milliseconds> round_trip;
    // The callback captures round_trip by reference, so assigning the local below changes what the
    // probe sees.
    SystemLatencyProbe probe([&] { return round_trip; }, ProbeMethod::RoundTripOnly);
    EXPECT_FALSE(probe.uses_icmp());

    round_trip = 37ms;
    EXPECT_EQ(probe.poll(), std::nullopt) << "not started";
    round_trip.reset();
    probe.start("192.0.2.1");
    EXPECT_EQ(probe.poll(), std::nullopt) << "no connected peer yet";
    round_trip = 37ms;
    probe.start("192.0.2.1");
    EXPECT_EQ(probe.poll(), 37);
    EXPECT_EQ(probe.poll(), std::nullopt) << "idle until the next start";
}

TEST(SystemLatencyProbe, MeasuresAnEndpointsConnectionWithoutPingSockets)
{
    ScriptedPeer server;
    TestClient client;
    auto peer = client.endpoint->connect("127.0.0.1", server.port(), kTestKey);
    ASSERT_TRUE(peer);
    SystemLatencyProbe probe([&] { return client.endpoint->round_trip(*peer); }, ProbeMethod::RoundTripOnly);
    probe.start("127.0.0.1");
    // The value is handed out once, so the polling condition has to store it as it tests it.
    std::optional<int> result;
    ASSERT_TRUE(pump_until([&] { return (result = probe.poll()).has_value(); }, [&] {
        // Both ends need servicing, or the connection never forms and there is no round trip to
        // read.
        client.endpoint->poll();
        server.endpoint().poll_wait(1ms);
        probe.start("127.0.0.1");
    }));
    EXPECT_GE(*result, 0);
    EXPECT_LT(*result, 1000) << "a measured loopback round trip, not ENet's initial guess";
}

TEST(SystemLatencyProbe, EchoesOverAPingSocketWhereTheSystemAllowsOne)
{
    LogCapture logged;
    // The fallback always says 999, so a smaller result can only come from the echo.
    SystemLatencyProbe probe([] { return std::optional(std::chrono::milliseconds(999)); });
    if (!probe.uses_icmp()) {
        EXPECT_TRUE(logged.contains("no ICMP ping socket")) << "the fallback is said once";
        GTEST_SKIP() << "net.ipv4.ping_group_range does not allow ping sockets here";
    }
    probe.start("127.0.0.1");
    std::optional<int> result;
    ASSERT_TRUE(pump_until([&] { return (result = probe.poll()).has_value(); }, [&] { probe.start("127.0.0.1"); }));
    EXPECT_GE(*result, 0);
    EXPECT_LT(*result, 999) << "the echo answered, not the fallback";
}

} // namespace
} // namespace durak::platform::testing
