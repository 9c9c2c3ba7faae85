// The card table on the room scene: a mid-game snapshot of a 6-seat table (a hand of 8, six cards
// on the table, four of them covered) applied to RoomPlay.SynsStol when nothing changed and when
// the table and the hand change, and one table step with its animations running. Targets: a
// snapshot that changes nothing under 5 us, one that rebuilds the table and the hand under 50 us,
// a step under 5 us.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/records.h"
#include "platform/engine.h"
#include "scenes/room_scene.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"

namespace {

using durak::platform::Engine;
using durak::platform::Node;
using durak::platform::Vec3;
using durak::table::RoomPlay;

// The 36-card index of a card name.
int index36(std::string_view name)
{
    const auto& positions = durak::table::deck_positions(36);
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (durak::table::card_template_name(positions[i]) == name)
            return static_cast<int>(i);
    return -1;
}

std::string indices(std::initializer_list<const char*> names)
{
    std::string out;
    for (const char* name : names) {
        if (!out.empty())
            out += ':';
        out += std::to_string(index36(name));
    }
    return out;
}

// The room scene headless, at seat 0 of a full 6-seat table, without a game connection.
struct Room {
    Room()
    {
        auto& session = durak::core::GameManager::of(engine);
        Node& stand_in = engine.create_node("Client");  // no connection: commands go nowhere
        engine.keep_on_load(stand_in);
        session.Client = &stand_in;
        session.yourNumver = 0;
        engine.register_scene(2, durak::scenes::build_room_scene);
        engine.load_scene(2);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"a"},{"Name":"b"},{"Name":"c"},{"Name":"d"},{"Name":"e"},{"Name":"f"}]})");
        waiting = mid_game();
        waiting.carts_onStol.clear();
        waiting.bito.clear();
        sync(waiting);
        engine.step(0.02);
    }

    // Six attacking cards, four of them covered; the local hand of eight; five opponents' fans.
    static durak::core::Tables mid_game()
    {
        durak::core::Tables t;
        t.max_in_koloda = "36";
        t.MaxPlayersOnTable = 6;
        t.PlayersNow = 6;
        t.Type = "1:0:0";
        t.Who_Deffense = 1;
        t.cheyxos = 0;
        t.playerKarts = {indices({"6p", "7p", "8p", "6h", "7h", "8h", "6b", "7b"}), "-1:-1:-1:-1", "-1:-1:-1",
                         "-1:-1:-1:-1:-1", "-1:-1", "-1:-1:-1:-1:-1:-1"};
        t.bito_pl = {false, false, true, false, true, false};
        t.kolvoVKolode = 3;
        t.timerXoda = 17.5f;
        t.nachalo = true;
        t.Can_Play = false;
        t.carts_onStol = indices({"9p", "9h", "9b", "9k", "10p", "10h"});
        t.bito = "9p!" + std::to_string(index36("11p")) + ":9h!" + std::to_string(index36("11h")) +
                 ":9b!" + std::to_string(index36("11b")) + ":9k!" + std::to_string(index36("11k"));
        return t;
    }

    void sync(durak::core::Tables t)
    {
        snapshot = std::move(t);
        room->SynsStol(snapshot);
    }

    Engine engine;
    RoomPlay* room = nullptr;
    durak::core::Tables waiting;
    durak::core::Tables snapshot;
};

void BM_SnapshotThatChangesNothing(benchmark::State& state)
{
    Room r;
    durak::core::Tables same = Room::mid_game();
    r.sync(same);
    r.engine.step(0.02);
    for (auto _ : state) {
        r.room->SynsStol(same);
        benchmark::DoNotOptimize(r.room->CartsOnStol.data());
    }
    state.counters["table_cards"] = static_cast<double>(RoomPlay::present_nodes(r.room->CartsOnStol).size());
    state.counters["covering"] = static_cast<double>(RoomPlay::present_nodes(r.room->BitoCarts).size());
}
BENCHMARK(BM_SnapshotThatChangesNothing);

void BM_SnapshotThatRebuildsTableAndHand(benchmark::State& state)
{
    Room r;
    // Two positions that differ in the number of table cards and in the hand, so every snapshot
    // rebuilds the attacking cards, the covering cards and the hand.
    durak::core::Tables a = Room::mid_game();
    durak::core::Tables b = a;
    b.carts_onStol = indices({"9p", "9h", "9b", "9k", "10p"});
    b.bito = "9p!" + std::to_string(index36("11p")) + ":9h!" + std::to_string(index36("11h")) + ":9b!" +
             std::to_string(index36("11b"));
    b.playerKarts[0] = indices({"6p", "7p", "8p", "6h", "7h", "8h", "6b", "7b", "8b"});
    bool flip = false;
    for (auto _ : state) {
        r.room->SynsStol(flip ? b : a);
        flip = !flip;
        // Destroyed cards leave at the end of a frame; the frame is not part of the sync.
        state.PauseTiming();
        r.engine.step(0);
        state.ResumeTiming();
    }
    state.counters["table_cards"] = static_cast<double>(RoomPlay::present_nodes(r.room->CartsOnStol).size());
}
BENCHMARK(BM_SnapshotThatRebuildsTableAndHand);

void BM_TableStepWithAnimationsRunning(benchmark::State& state)
{
    Room r;
    r.sync(Room::mid_game());
    r.engine.step(0.02);
    RoomPlay& room = *r.room;
    Node* canvas = r.engine.find("Canvas");
    Node* stol = r.engine.find("STOL");
    // Every flight starts far away, so none of them lands while it is measured.
    const Vec3 far{1e7f, 1e7f, 0};
    auto arm = [&] {
        room.VudachaCarts({"1!2", "2!1", "3!3", "4!1", "5!2"});
        for (auto& back : room.lareka)
            back->set_local_position(far);
        room.BitoCart();
        for (auto& back : room.BitoCartsIn)
            back->set_local_position(far);
        room.WhoKinulCarts(2, index36("12p"), "no");
        if (Node* card = room.KartaNaStol.get())
            card->set_local_position(far);
        Node& special = r.engine.instantiate(*room.rybaxa, stol);
        special.set_local_position(far);
        room.KartaAnimKinut = &special;
        room.AnimKidaet = true;
        room.takeBool = false;
        room.PerevoitMojno = true;
    };
    arm();
    int steps = 0;
    for (auto _ : state) {
        room.table_step();
        if (++steps == 5000) {
            state.PauseTiming();
            steps = 0;
            room.kladetNaStol = false;
            r.engine.step(0);
            arm();
            state.ResumeTiming();
        }
    }
    (void)canvas;
    state.counters["hand_out"] = room.razdachaCarts ? 1 : 0;
    state.counters["discard"] = room.bitobool ? 1 : 0;
    state.counters["thrown"] = room.kladetNaStol ? 1 : 0;
    state.counters["special"] = room.AnimKidaet ? 1 : 0;
}
BENCHMARK(BM_TableStepWithAnimationsRunning);

} // namespace

BENCHMARK_MAIN();
