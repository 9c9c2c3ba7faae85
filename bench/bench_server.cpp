// The lobby side of the game server: what a command costs from the client's send to its answer.
//
//   BM_ParseCommand        cutting one command string by the game server's table
//   BM_RoomLists/N         building and encoding both room lists for N rooms, as every room
//                          change does once before sending the same bytes to every lobby connection
//   BM_LobbyRoundTrip/0    a read-only command over loopback ENet ("SerchFriend:"), both ends
//                          polled on this thread
//   BM_LobbyRoundTrip/1    a command that commits a change before answering ("SetAccesss:"); the
//                          difference to /0 is the database's synced commit
//
// Targets: a lobby command answered well under 1 ms on loopback when it reads, and within a few
// milliseconds when it commits; room lists for 500 rooms built in well under 1 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/message_writer.h"
#include "core/records.h"
#include "platform/endpoint.h"
#include "server/net/command.h"
#include "server/game/room.h"
#include "server/app/server_app.h"
#include "server/store/sqlite_store.h"

namespace {

using namespace durak;

void BM_ParseCommand(benchmark::State& state)
{
    const std::string text = "InviteToStol:bob:17:alice";
    for (auto _ : state) {
        auto parsed = server::parse_command(text, server::game_commands());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseCommand);

void BM_RoomLists(benchmark::State& state)
{
    std::vector<server::Room> rooms;
    for (int code = 1; code <= state.range(0); ++code) {
        rooms.emplace_back(code, server::RoomSettings{"Комната", 4, 36, {true, false, true}, 2500, false}, "player_name");
        rooms.back().sit(server::Seat{static_cast<platform::PeerId>(code), code, "player_name", true});
    }
    std::vector<std::uint8_t> payload;
    for (auto _ : state) {
        core::roomlist list;
        core::allrooms all;
        for (const auto& room : rooms) {
            list.arrrooms.push_back(room.long_line());
            all.alrom.push_back(room.short_line());
        }
        payload.clear();
        (void)core::append_record(payload, list);
        (void)core::append_record(payload, all);
        benchmark::DoNotOptimize(payload.data());
    }
    state.counters["bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(BM_RoomLists)->Arg(10)->Arg(100)->Arg(500);

// A client endpoint that counts whole messages received.
class Counter final : public platform::EndpointListener {
public:
    void on_peer_connected(platform::PeerId) override { connected = true; }
    void on_data_received(platform::PeerId, std::span<const std::uint8_t>) override { ++messages; }
    bool connected = false;
    std::size_t messages = 0;
};

void BM_LobbyRoundTrip(benchmark::State& state)
{
    char folder[] = "/tmp/durak-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    server::ServerSettings settings;
    settings.game = {"127.0.0.1", 0, "BenchGame"};
    settings.entry = {"127.0.0.1", 0, "BenchEntry"};
    settings.database = std::filesystem::path(folder) / "accounts.sqlite3";
    settings.max_commands_per_second = 1'000'000; // the bench is the flood the limit exists for
    // It measures commands, not sign-ins: its players are made in the store, without devices.
    settings.device_keys = server::DeviceKeys::NotChecked;
    {
        auto app = server::ServerApp::open(settings);
        if (!app) {
            state.SkipWithError(app.error().c_str());
            return;
        }
        server::ServerApp& srv = **app;
        {
            auto store = server::SqliteStore::open(settings.database);
            (void)store->register_account("alice", "1");
            (void)store->register_account("bob", "1");
        }

        Counter counter;
        auto client = platform::create_enet_endpoint(counter);
        (void)client->start();
        auto peer = client->connect("127.0.0.1", srv.game_port(), "BenchGame");
        auto round_trip = [&](std::string_view text) {
            std::vector<std::uint8_t> payload;
            (void)core::write_command(payload, text);
            const std::size_t before = counter.messages;
            (void)client->send(*peer, payload);
            while (counter.messages == before) {
                client->poll();
                srv.run_once(std::chrono::milliseconds(0));
            }
        };
        while (!counter.connected) {
            client->poll();
            srv.run_once(std::chrono::milliseconds(0));
        }
        round_trip("MyNameInfo:alice");

        const bool writes = state.range(0) == 1;
        bool twelve = false;
        for (auto _ : state) {
            if (writes) {
                round_trip(twelve ? "SetAccesss:avatar:12:alice" : "SetAccesss:avatar:1:alice");
                twelve = !twelve;
            } else {
                round_trip("SerchFriend:bob");
            }
        }
        client->stop();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LobbyRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
