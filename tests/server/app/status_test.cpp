// What an operator watches and how the server stops: the status listener's /healthz and /metrics
// read with a real HTTP client, the drain (a game that ends within the drain time is settled as
// always, one that does not is broken off with its stakes returned, and nobody new sits down
// meanwhile), and SIGHUP, which drains instead of killing the process.

#include "server/support/server_process.h"
#include "server/support/table_driver.h"
#include "server/app/status_listener.h"
#include "server/net/replies.h"
#include "core/prizes.h"
#include "platform/log.h"

#include <httplib.h>

#include <csignal>

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

class StatusTest : public TableTest {
protected:
    void SetUp() override
    {
        settings.store.start_coins = 10'000;
        settings.drain = 120s;
        start_server();
    }

    std::unique_ptr<StatusListener> listen(StatusListener::Health health)
    {
        auto listener = StatusListener::start(ListenAddress{"127.0.0.1", 0, ""}, std::move(health));
        EXPECT_TRUE(listener) << (listener ? "" : listener.error());
        return listener ? std::move(*listener) : nullptr;
    }
};

TEST_F(StatusTest, HealthAndMetricsAnswerOverHttp)
{
    auto listener = listen([this] { return server().health(); });
    ASSERT_TRUE(listener);
    httplib::Client http("127.0.0.1", listener->port());

    // Until the loop has turned, the server is not healthy yet.
    auto early = http.Get("/healthz");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 503);
    EXPECT_NE(early->body.find("has not turned"), std::string::npos) << early->body;

    register_player("alice");
    ProtocolClient& alice = sign_in("alice");
    alice.send_command("SetAccesss:avatar:99:alice"); // not owned: refused
    settle(alice);
    std::string text;
    ASSERT_TRUE(pump_until([&] {
        auto page = http.Get("/metrics");
        text = page && page->status == 200 ? page->body : std::string();
        return text.find("durak_players_connected 1\n") != std::string::npos;
    })) << text;
    for (const char* line : {"# TYPE durak_players_connected gauge", "durak_tables_playing 0", "durak_rooms_waiting 0",
                             "durak_moves_total 0", "durak_games_finished_total 0", "# TYPE durak_refusals_total counter",
                             "# TYPE durak_turn_seconds histogram", "durak_turn_seconds_bucket{le=\"+Inf\"}",
                             "durak_store_call_seconds_count ", "# TYPE durak_store_queue_depth gauge"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    auto healthy = http.Get("/healthz");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
    EXPECT_EQ(healthy->body, "ok\n");
    auto other = http.Get("/accounts");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(StatusTest, AnUnhealthyServerSaysWhy)
{
    auto listener = listen([] { return std::optional<std::string>("the account store does not answer: gone"); });
    ASSERT_TRUE(listener);
    httplib::Client http("127.0.0.1", listener->port());
    auto answer = http.Get("/healthz");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->body, "the account store does not answer: gone\n");
}

TEST_F(StatusTest, TheDrainLetsAGameFinishAndSeatsNobodyNew)
{
    open_table({"anna", "boris"}, TableSpec{2, 36, "0:0:0", 100});
    ready_all();
    register_player("vera");
    ProtocolClient& vera = sign_in("vera");

    server().begin_drain();
    EXPECT_FALSE(server().drained()) << "a game is under way";
    const std::size_t before = vera.players();
    vera.send_room(room_request("vera", "100"));
    vera.send_command("TakeRoom:" + room_text() + ":vera");
    ASSERT_TRUE(pump_until([&] { return vera.players() >= before + 2; }));
    EXPECT_EQ(vera.last_player()->Alert, kDrainingAlert);
    EXPECT_EQ(server().game().lobby().rooms().size(), 1U) << "no room was made";

    ASSERT_TRUE(play_to_the_end(7));
    EXPECT_TRUE(server().drained()) << "no game is under way any more";
    // Settled as always: one stake lost, one prize paid with the winner's first-win bonus, one win;
    // or, after a draw (the deal is random), both stakes back and no win.
    const bool draw = last_snapshot(*seated[0])->Who_Win == -2;
    const PlayerProfile anna = stored_profile("anna"), boris = stored_profile("boris");
    EXPECT_EQ(anna.Monets + boris.Monets, draw ? 20'000 : 20'000 + core::kFirstWinBonus);
    EXPECT_EQ(anna.Pobed + boris.Pobed, draw ? 0 : 1);
}

TEST_F(StatusTest, AStopTakesTheStoresAnswersStillOutBeforeItReturnsStakes)
{
    open_table({"anna", "boris"}, TableSpec{2, 36, "0:0:0", 100});
    ready_all();
    // The game ends while the store's answer waits, as when the drain's last game ends just
    // before the stop.
    hold_store_answers(true);
    ASSERT_TRUE(play_to_the_end(7));
    EXPECT_EQ(server().game().tables_playing(), 0);
    platform::LogCapture log;
    server().shutdown();
    // The answer came back first (it logs the settlement), so the seats knew their stakes were
    // consumed and the stop returned none of them.
    EXPECT_TRUE(log.contains("game over at 2 seats")) << log.text();
    EXPECT_FALSE(log.contains("no stake is held")) << log.text();
    const bool draw = last_snapshot(*seated[0])->Who_Win == -2;
    const PlayerProfile anna = stored_profile("anna"), boris = stored_profile("boris");
    EXPECT_EQ(anna.Monets + boris.Monets, draw ? 20'000 : 20'000 + core::kFirstWinBonus);
    EXPECT_EQ(anna.Pobed + boris.Pobed, draw ? 0 : 1);
}

TEST_F(StatusTest, AGameStillPlayingWhenTheDrainEndsIsBrokenOffWithItsStakesReturned)
{
    open_table({"anna", "boris"}, TableSpec{2, 36, "0:0:0", 100});
    ready_all();
    server().begin_drain();
    clock.advance(119s);
    EXPECT_FALSE(server().drained());
    clock.advance(1s);
    EXPECT_TRUE(server().drained());
    server().shutdown();
    EXPECT_EQ(stored_profile("anna").Monets, 10'000);
    EXPECT_EQ(stored_profile("boris").Monets, 10'000);
}

TEST(ServerProgram, SighupDrainsInsteadOfKilling)
{
    TempDir dir;
    ServerProcess server({"--game", "127.0.0.1:0", "--entry", "127.0.0.1:0", "--db", (dir.path() / "a.sqlite3").string()},
                         {});
    ASSERT_NE(listening_ports(server.first_line()).game, 0);
    EXPECT_EQ(server.stop(SIGHUP), 0) << "a stop, not a kill (129)";
}

} // namespace
} // namespace durak::server::testing
