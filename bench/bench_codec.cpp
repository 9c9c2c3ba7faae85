// The wire codec at the rates the game connection needs: a table snapshot decoded into its decode
// target, a profile decoded, a command encoded. Targets: a Tables decode under 1 us, a command
// encode under 100 ns, and no heap allocation at all in a repeated decode or encode once the
// targets and buffers have their capacity. Every benchmark reports "allocs_per_iter", counted by
// the replaced global operator new below over the timed loop only.

#include "core/message_reader.h"
#include "core/message_writer.h"
#include "core/records.h"
#include "core/wire_codec.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<std::size_t> g_allocations{0};

} // namespace

// None of the replacements is inlined: once inlined, GCC pairs the malloc inside with the delete
// expression of the caller and warns about a mismatch that is not there.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace durak::core;

// A 6-seat table in mid-game: hands of various sizes, two covered pairs and an attack on the
// table, every seat named, a 36-card deck with 11 cards left in the stock.
Tables mid_game_table()
{
    Tables t;
    t.max_in_koloda = "36";
    t.MaxPlayersOnTable = 6;
    t.Can_Play = true;
    t.PlayersNow = 6;
    t.Type = "1:1:0";
    t.Who_Deffense = 3;
    t.ready_pla = {true, true, true, true, true, true};
    t.playerKarts = {"3:17:25:4", "9:10:26", "11:12:13:27:28:29", "14", "15:16:18:19:20", "21:22:23"};
    t.Players_Names = {"Вася", "Петя", "bot1", "bot2", "Маша", "Игрок"};
    t.kolvoVKolode = 11;
    t.koloda = {0, 1, 2, 5, 6, 7, 8, 24, 30, 31, 32};
    t.cheyxos = 2;
    t.players = {0, 1, 2, 3, 4, 5};
    t.bito = "5!33:7!34";
    t.carts_onStol = "35";
    t.bito_pl = {false, true, false, false, true, false};
    t.timerXoda = 17.5F;
    t.nachalo = true;
    t.kozr = 35;
    t.kozr2 = 9;
    t.Who_Win = -1;
    t.Table_Win = {4};
    return t;
}

Player sample_player()
{
    Player p;
    p.Name = "Игрок";
    p.Friends = "Вася:Петя:Маша:bot1";
    p.Monets = 150000;
    p.DonMonets = 7;
    p.Llv = 12;
    p.To_Next_Llv = 900;
    p.NowPoints = 340;
    p.WhatBot = R"({"Avatars":":1:2:3:","Kolods":":1:4:","Stols":":1:2:","Ramki":":1:"})";
    p.Alert = "";
    p.Avatar = "3";
    p.Ramka = "1";
    p.Koloda = "4";
    p.StolSprite = "2";
    p.Pobed = 88;
    return p;
}

template <RecordKind Kind>
std::vector<std::uint8_t> fields_of(const Kind& record)
{
    std::vector<std::uint8_t> bytes;
    (void)write_record(bytes, record);
    bytes.erase(bytes.begin(), bytes.begin() + 8); // the identifier
    return bytes;
}

void report_allocations(benchmark::State& state, std::size_t before)
{
    const std::size_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

template <RecordKind Kind>
void decode_into_target(benchmark::State& state, const Kind& sample)
{
    const std::vector<std::uint8_t> bytes = fields_of(sample);
    Kind target;
    {
        WireReader first(bytes);
        (void)decode_fields(first, target); // the target gets its capacity here, as on a connection
    }
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        WireReader reader(bytes);
        benchmark::DoNotOptimize(decode_fields(reader, target));
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeTables(benchmark::State& state) { decode_into_target(state, mid_game_table()); }
BENCHMARK(BM_DecodeTables);

void BM_DecodePlayer(benchmark::State& state) { decode_into_target(state, sample_player()); }
BENCHMARK(BM_DecodePlayer);

// The whole receive path of one snapshot: identifier lookup, decode, handler call.
void BM_ReadTablesMessage(benchmark::State& state)
{
    std::vector<std::uint8_t> payload;
    (void)write_record(payload, mid_game_table());
    MessageReader reader;
    int seen = 0;
    (void)reader.subscribe<Tables>([&seen](Tables& table, durak::platform::PeerId) { seen += table.cheyxos; });
    (void)reader.read(payload, 1);
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.read(payload, 1));
    }
    report_allocations(state, before);
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_ReadTablesMessage);

void BM_EncodeCommand(benchmark::State& state)
{
    std::vector<std::uint8_t> buffer;
    (void)write_command(buffer, "AddKartInRoom:17:123456:2:1"); // the buffer grows once
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_command(buffer, "AddKartInRoom:17:123456:2:1"));
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}
BENCHMARK(BM_EncodeCommand);

// What the reference server does for every change at a table.
void BM_EncodeTables(benchmark::State& state)
{
    const Tables table = mid_game_table();
    std::vector<std::uint8_t> buffer;
    (void)write_record(buffer, table);
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_record(buffer, table));
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}
BENCHMARK(BM_EncodeTables);

} // namespace

BENCHMARK_MAIN();
