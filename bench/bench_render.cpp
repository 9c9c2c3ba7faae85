// The desktop renderer at the rate the game needs: a room in mid-game drawn with SDL's software
// renderer into a 1280 × 720 window, against the clear and present of an empty window in the same
// run. Targets: drawing the table costs less than the clear and present itself, and the headless
// logic step plus the drawing of one frame stays under 4 ms.
//
//   xvfb-run -a build/release/bench/bench_render     a window on a virtual X display
//   build/release/bench/bench_render                 without DISPLAY: SDL's offscreen driver
//
// Two tables. The room (busy:0) is the game's own scene, build_room_scene, with four players, fed
// the server's snapshot every second and an opponent's throw every 2.5 s. The busy table (busy:1)
// is one built here that keeps more on the screen and a card in flight in every frame: four
// opponents with fans of backs, a hand of eight in a fan, shadows under every card.
//
// Per frame (one thread): ClearAndPresent, an empty window's frame; DrawTable, the renderer's
// drawing of a frame of play alone (the engine steps between frames, untimed); DrawTableWhole, the
// same with every pixel drawn again, as after an expose; TableFrame, events, step, drawing and
// presenting; LogicStep, Engine::step; LogicAndDraw, the step and the drawing. Memory: the
// renderer's textures by kind and the process's resident memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/GameManager.h"
#include "core/records.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/window.h"
#include "scenes/room_scene.h"
#include "table/RoomPlay.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

} // namespace

// Counts the heap allocations of the C++ code (SDL's own are not seen). Not inlined: once inlined,
// GCC pairs the malloc inside with the delete expression of the caller and warns about a mismatch
// that is not there.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The standard library's temporary buffers ask without exceptions; they are freed through the
// delete below, so they must come from malloc too.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using namespace durak;
using platform::Color;
using platform::Engine;
using platform::Node;
using platform::TextAlign;
using platform::Vec2;

// ---- A room in mid-game -----------------------------------------------------------------------------

// The game connection's transport, talking to nobody: it reports itself connected and forgets what
// it is sent, so the room runs as it does at a table without a server's replies.
class QuietEndpoint final : public platform::Endpoint {
public:
    explicit QuietEndpoint(platform::EndpointListener& listener) : m_listener(listener) {}
    platform::Status start() override
    {
        m_running = true;
        return platform::ok_status();
    }
    platform::Status start_server(const platform::ServerSettings&) override { return platform::Error{"client only"}; }
    void stop() override { m_running = false; }
    bool running() const override { return m_running; }
    std::uint16_t local_port() const override { return 40000; }
    void set_update_interval(std::chrono::milliseconds interval) override { m_interval = interval; }
    std::chrono::milliseconds update_interval() const override { return m_interval; }
    platform::Result<platform::PeerId> connect(std::string_view, std::uint16_t, std::string_view) override
    {
        m_connecting = true;
        return platform::PeerId{7};
    }
    platform::Status send(platform::PeerId, std::span<const std::uint8_t>) override { return platform::ok_status(); }
    void disconnect(platform::PeerId) override {}
    std::size_t connected_peers() const override { return m_connected ? 1 : 0; }
    bool is_connected(platform::PeerId) const override { return m_connected; }
    std::optional<platform::NetAddress> peer_address(platform::PeerId) const override { return std::nullopt; }
    std::optional<std::chrono::milliseconds> round_trip(platform::PeerId) const override
    {
        return std::chrono::milliseconds{20};
    }
    void poll() override
    {
        if (m_connecting) {
            m_connecting = false;
            m_connected = true;
            m_listener.on_peer_connected(7);
        }
    }
    void poll_wait(std::chrono::milliseconds) override { poll(); }

private:
    platform::EndpointListener& m_listener;
    std::chrono::milliseconds m_interval{15};
    bool m_running = false;
    bool m_connecting = false;
    bool m_connected = false;
};

// Four at a 36-card table, the local player defending: two attacks on the table, both covered,
// nine cards in the stock. As in play, the server's snapshot comes every second with the move
// timer one second lower, and every 2.5 s the next opponent throws a third attack from his place
// (a card in flight), which lies on the table until the bout is taken away again.
class Play final : public platform::ComponentOf<Play> {
public:
    explicit Play(table::RoomPlay& room) : m_room(&room) {}
    void update(float) override
    {
        std::uint64_t frame = m_frames++;
        int phase = static_cast<int>(frame % 150);
        if (phase == 0)
            m_room->WhoKinulCarts(1, 19, "no");
        if (phase == 40)
            m_thrown = true;
        if (phase == 100)
            m_thrown = false;
        if (frame % 60 == 0 || phase == 40 || phase == 100) {
            core::Tables t = snapshot(25 - static_cast<float>((frame / 60) % 20));
            m_room->SynsStol(t);
        }
    }

private:
    std::string name(int card) const
    {
        const auto& deck = m_room->Koloda36;
        return card >= 0 && card < static_cast<int>(deck.size()) && deck[static_cast<std::size_t>(card)]
                   ? deck[static_cast<std::size_t>(card)]->name()
                   : std::string();
    }
    core::Tables snapshot(float seconds) const
    {
        core::Tables t;
        t.max_in_koloda = "36";
        t.MaxPlayersOnTable = 4;
        t.PlayersNow = 4;
        t.Can_Play = true;
        t.Type = "0:0:0";
        t.Who_Deffense = 0;
        t.cheyxos = 1;
        t.playerKarts = {"0:3:7:12:18:27", m_thrown ? "1:2:4" : "1:2:4:5", "6:8:9:10:11", "13:14:15"};
        t.carts_onStol = m_thrown ? "16:17:19" : "16:17";
        t.bito = name(16) + "!20:" + name(17) + "!21";
        t.bito_pl = {false, false, false, false};
        t.kolvoVKolode = 9;
        t.timerXoda = seconds;
        t.nachalo = true;
        t.kozr = 35;
        return t;
    }

    table::RoomPlay* m_room;
    std::uint64_t m_frames = 0;
    bool m_thrown = false;
};

// The room scene as the game builds it, its connection on the quiet transport, the players seated.
bool build_room(Engine& engine)
{
    engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
        platform::EndpointFactory{[](platform::EndpointListener& l) { return std::make_unique<QuietEndpoint>(l); }}));
    engine.register_scene(2, scenes::build_room_scene);
    core::GameManager& session = core::GameManager::of(engine);
    session.Name = "Иван";
    session.room = 17;
    session.anim = "def";
    engine.load_scene(2);
    engine.step(1.0 / 60);
    engine.step(1.0 / 60);
    Node* camera = engine.find("Main Camera Room");
    table::RoomPlay* room = camera ? camera->get_component<table::RoomPlay>() : nullptr;
    if (!room)
        return false;
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"Иван","Avatar":"7","Ramka":"3"},)"
                          R"({"Name":"Ольга","Avatar":"3","Ramka":"2"},{"Name":"Пётр","Avatar":"14","Ramka":"5"},)"
                          R"({"Name":"Маша","Avatar":"19","Ramka":"8"}]})");
    engine.create_node("Play").add_component<Play>(*room);
    return true;
}

// ---- A busier table of our own ------------------------------------------------------------------------

Node& box(Engine& engine, Node& parent, const char* name, Vec2 at, Vec2 size, float degrees = 0)
{
    Node& n = engine.create_node(name, &parent);
    n.set_anchored_position(at);
    n.set_size(size);
    n.set_rotation(degrees);
    return n;
}

Node& picture(Engine& engine, Node& parent, const char* name, const std::string& sprite, Vec2 at, Vec2 size,
              float degrees = 0, Color color = platform::kWhite)
{
    Node& n = box(engine, parent, name, at, size, degrees);
    n.add_image().sprite = sprite;
    n.set_color(color);
    return n;
}

Node& label(Engine& engine, Node& parent, const char* name, const std::string& text, Vec2 at, Vec2 size, float font,
            Color color = platform::kWhite, TextAlign align = TextAlign::MiddleCenter)
{
    Node& n = box(engine, parent, name, at, size);
    platform::Text& t = n.add_text();
    t.text = text;
    t.font_size = font;
    t.align = align;
    t.bold = true;
    n.set_color(color);
    return n;
}

// The move timer: its bar empties over 30 seconds and its text counts the seconds down, so the
// text is rendered anew once a second, as in a real game.
class MoveTimer final : public platform::ComponentOf<MoveTimer> {
public:
    MoveTimer(Node& fill, Node& text) : m_fill(&fill), m_text(&text) {}
    void update(float) override
    {
        double left = 30 - std::fmod(engine().time(), 30.0);
        m_fill->image()->fill_amount = static_cast<float>(left / 30);
        int seconds = static_cast<int>(std::ceil(left));
        if (seconds != m_shown) {
            m_shown = seconds;
            m_text->text()->text = "0:" + std::string(seconds < 10 ? "0" : "") + std::to_string(seconds);
        }
    }

private:
    Node* m_fill;
    Node* m_text;
    int m_shown = -1;
};

// A card in flight across the table and again, as the table flies them: in a straight line at a
// steady speed.
class Flight final : public platform::ComponentOf<Flight> {
public:
    Flight(Vec2 from, Vec2 to) : m_from(from), m_to(to) {}
    void update(float) override
    {
        float t = static_cast<float>(std::fmod(engine().time(), 0.8) / 0.8);
        node().set_anchored_position(m_from + (m_to - m_from) * t);
    }

private:
    Vec2 m_from, m_to;
};

void avatar(Engine& engine, Node& parent, Vec2 at, float size, int face, int frame)
{
    Node& a = picture(engine, parent, "Avatar", std::to_string(face) + "avatarka", at, {size, size});
    picture(engine, a, "Ramka", std::to_string(frame) + "ramka", {0, 0}, {size * 1.08f, size * 1.08f});
}


void build_busy_table(Engine& engine)
{
    engine.camera().half_height = 540;
    engine.camera().center = {0, 0};
    Node& canvas = engine.create_node("Canvas");
    canvas.set_size({1920, 1080});

    Node& felt = picture(engine, canvas, "StolImg", "stol1", {0, 0}, {0, 0});
    felt.set_anchors({0, 0}, {1, 1});
    felt.set_size_delta({0, 0});
    Node& rail = picture(engine, canvas, "Ramka", "ramkastol1", {0, 0}, {0, 0});
    rail.set_anchors({0, 0}, {1, 1});
    rail.set_size_delta({0, 0});

    Node& header = picture(engine, canvas, "Header", "panel", {0, 500}, {1860, 80});
    picture(engine, header, "Coin", "coin", {560, 0}, {56, 56});
    label(engine, header, "Val", "12.5K", {660, 0}, {140, 50}, 32, {1.0f, 0.88f, 0.45f, 1}, TextAlign::MiddleLeft);
    picture(engine, header, "GameMast", "suit_h", {-860, 0}, {56, 56});
    label(engine, header, "Stavka", "Ставка 500", {-640, 0}, {300, 50}, 30, platform::kWhite, TextAlign::MiddleLeft);
    Node& leave = picture(engine, header, "CloseRoom", "button_red", {860, 0}, {110, 60});
    leave.add_button();
    label(engine, leave, "Text", "✕", {0, 0}, {110, 60}, 34);

    struct Opponent {
        Vec2 at;
        int face, frame, cards;
        const char* back;
        const char* name;
        const char* status;
    };
    const Opponent opponents[4] = {{{-700, 180}, 3, 2, 6, "ay", "Ольга", ""},
                                   {{-250, 330}, 14, 5, 4, "kv", "Пётр", "БЕРУ"},
                                   {{250, 330}, 9, 3, 3, "def", "bot1", ""},
                                   {{700, 180}, 19, 8, 5, "pk", "Маша", "БИТО"}};
    for (const Opponent& o : opponents) {
        Node& place = box(engine, canvas, "Place", o.at, {160, 160});
        Node& fan = box(engine, place, "Fan", {0, 20}, {0, 0});
        int step = 55 / o.cards;
        for (int i = 0; i < o.cards; ++i) {
            float degrees = static_cast<float>(i * step) - static_cast<float>((o.cards - 1) * step) / 2;
            Node& back = picture(engine, fan, "Rybaxa", o.back, {0, 0}, {70, 98}, -degrees);
            back.set_pivot({0.5f, 0.1f});
        }
        avatar(engine, place, {0, -20}, 110, o.face, o.frame);
        Node& plate = picture(engine, place, "NamePlate", "panel", {0, -100}, {150, 38});
        label(engine, plate, "Name", o.name, {0, 0}, {150, 38}, 22);
        if (*o.status)
            label(engine, place, "Status", o.status, {0, 120}, {140, 40}, 30, {1, 0.8f, 0.4f, 1});
    }

    Node& stock = box(engine, canvas, "OurKoloda", {-800, -60}, {0, 0});
    picture(engine, stock, "Kozur", "14h", {70, 0}, {140, 196}, 90);
    for (int i = 0; i < 3; ++i)
        picture(engine, stock, "Rybaxa", "def", {static_cast<float>(-i * 3), static_cast<float>(i * 3)}, {140, 196});
    label(engine, stock, "KolvoCart", "12", {-6, -140}, {120, 50}, 40);
    Node& discard = box(engine, canvas, "BITOSTOL", {800, -60}, {0, 0});
    for (int i = 0; i < 4; ++i)
        picture(engine, discard, "Bito", "def", {static_cast<float>(i * 6 - 9), static_cast<float>(i * 4)}, {140, 196},
                static_cast<float>(i * 23 % 40 - 18));

    Node& stol = box(engine, canvas, "STOL", {0, 20}, {0, 0});
    const char* attacks[4] = {"7k", "9h", "12p", "6b"};
    const char* covers[4] = {"10k", "13h", "14p", nullptr};
    for (int i = 0; i < 4; ++i) {
        Node& card = picture(engine, stol, attacks[i], attacks[i], {static_cast<float>(i * 190 - 285), 0}, {140, 196});
        if (covers[i])
            picture(engine, card, covers[i], covers[i], {24, -28}, {140, 196}, -12 + static_cast<float>(i) * 6);
    }
    Node& flying = picture(engine, canvas, "KartaNaStol", "9k", {-800, -60}, {140, 196});
    flying.add_component<Flight>(Vec2{-640, -60}, Vec2{420, 20});

    const char* hand[8] = {"6p", "8h", "10b", "11k", "12h", "13b", "14k", "2k"};
    Node& mine = box(engine, canvas, "MineStol", {0, -640}, {0, 0});
    for (int i = 0; i < 8; ++i) {
        float k = static_cast<float>(i) - 3.5f;
        Node& card = picture(engine, mine, hand[i], hand[i], {k * 92, -k * k * 3.2f}, {170, 238}, -k * 5.5f);
        card.set_pivot({0.5f, -0.55f});
    }

    const char* buttons[3][3] = {{"ButBit", "button", "БИТО"}, {"TakeBut", "button_red", "БЕРУ"},
                                 {"ReadyBut", "button_green", "ГОТОВ"}};
    for (int i = 0; i < 3; ++i) {
        Node& b = picture(engine, canvas, buttons[i][0], buttons[i][1], {static_cast<float>(i - 1) * 250, -230}, {210, 74});
        b.add_button().interactable = i != 2;
        label(engine, b, "Text", buttons[i][2], {0, 3}, {210, 74}, 31);
    }
    Node& timer = picture(engine, canvas, "Timer", "bar", {620, -230}, {260, 22}, 0, {0.1f, 0.12f, 0.2f, 0.9f});
    Node& fill = picture(engine, timer, "Fill", "bar", {0, 0}, {260, 22}, 0, {0.98f, 0.75f, 0.2f, 1});
    Node& seconds = label(engine, timer, "Seconds", "0:30", {0, 36}, {120, 40}, 28);
    timer.add_component<MoveTimer>(fill, seconds);
}

// ---- One window for the whole run ---------------------------------------------------------------------

struct Bench {
    Engine room;
    Engine busy;
    Engine empty;
    render::Window window;
    bool ok = false;

    Bench()
    {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        render::WindowOptions options;
        options.title = "bench_render";
        options.width = 1280;
        options.height = 720;
        options.software = true;
        auto opened = window.open(room, options);
        if (!opened) {
            std::fprintf(stderr, "bench_render: %s\n", opened.error().c_str());
            return;
        }
        room.graphics().set_vsync_count(0);
        empty.camera() = room.camera();
        if (!build_room(room)) {
            std::fprintf(stderr, "bench_render: the room scene has no RoomPlay\n");
            return;
        }
        build_busy_table(busy);
        set_shadows(room.graphics().shadows());
        auto start = std::chrono::steady_clock::now();
        window.draw(room);
        double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A few seconds in, the table is dealt and everything it shows has been painted.
        for (int i = 0; i < 240; ++i) {
            window.pump_events(room);
            room.step(1.0 / 60);
            window.draw(room);
            window.present();
        }
        std::fprintf(stderr, "bench_render: %s, %d × %d; the room's first frame, painting its pictures, took %.0f ms\n",
                     window.describe().c_str(), window.viewport().w, window.viewport().h, first);
        ok = true;
    }

    Engine& table(const benchmark::State& state) { return state.range(0) ? busy : room; }

    void set_shadows(int level)
    {
        room.graphics().set_shadows(level);
        busy.graphics().set_shadows(level);
        busy.graphics().set_shadow_resolution(room.graphics().shadow_resolution());
    }

    // Frames until the table is the one on the screen, with its pictures painted, baked and
    // laid into the renderer's layer.
    void settle(Engine& engine)
    {
        for (int i = 0; i < 45; ++i) {
            engine.step(1.0 / 60);
            window.draw(engine);
        }
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

void report(benchmark::State& state, const render::Renderer::FrameStats& before)
{
    const render::Renderer::FrameStats& s = bench().window.renderer().stats();
    state.counters["nodes"] = s.nodes;
    state.counters["commands"] = s.quads;
    state.counters["painted"] = s.sprites_painted - before.sprites_painted;
    state.counters["texts"] = s.texts_rendered - before.texts_rendered;
    state.counters["layered"] = s.layered;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Resident memory of this process (Linux), 0 elsewhere.
std::size_t resident_bytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0, resident = 0;
    int read = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ClearAndPresent(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    b.settle(b.empty);
    for (auto _ : state) {
        b.window.pump_events(b.empty);
        b.window.draw(b.empty);
        b.window.present();
    }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawTable(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    b.set_shadows(static_cast<int>(state.range(1)));
    b.settle(engine);
    render::Renderer::FrameStats before = b.window.renderer().stats();
    std::int64_t pixels = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        engine.step(1.0 / 60);
        std::size_t allocated = g_allocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        b.window.renderer().draw(engine, &platform::Widgets::of(engine));
        b.window.renderer().flush();
        state.SetIterationTime(seconds_since(start));
        allocations += g_allocations.load(std::memory_order_relaxed) - allocated;
        pixels += b.window.renderer().stats().redrawn_pixels;
    }
    report(state, before);
    double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["redrawn_px"] = static_cast<double>(pixels) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    b.set_shadows(2);
}
BENCHMARK(BM_DrawTable)
    ->ArgNames({"busy", "shadows"})
    ->Args({0, 2})
    ->Args({0, 0})
    ->Args({1, 2})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_DrawTableWhole(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    b.settle(engine);
    render::Renderer::FrameStats before = b.window.renderer().stats();
    for (auto _ : state) {
        engine.step(1.0 / 60);
        auto start = std::chrono::steady_clock::now();
        b.window.renderer().invalidate();
        b.window.renderer().draw(engine, &platform::Widgets::of(engine));
        b.window.renderer().flush();
        state.SetIterationTime(seconds_since(start));
    }
    report(state, before);
}
BENCHMARK(BM_DrawTableWhole)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TableFrame(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    b.settle(engine);
    render::Renderer::FrameStats before = b.window.renderer().stats();
    for (auto _ : state) {
        b.window.pump_events(engine);
        engine.step(1.0 / 60);
        b.window.draw(engine);
        b.window.present();
    }
    report(state, before);
}
BENCHMARK(BM_TableFrame)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogicStep(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    for (auto _ : state)
        engine.step(1.0 / 60);
}
BENCHMARK(BM_LogicStep)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LogicAndDraw(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    b.settle(engine);
    render::Renderer::FrameStats before = b.window.renderer().stats();
    for (auto _ : state) {
        engine.step(1.0 / 60);
        b.window.renderer().draw(engine, &platform::Widgets::of(engine));
        b.window.renderer().flush();
    }
    report(state, before);
}
BENCHMARK(BM_LogicAndDraw)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a table holds in memory once it has been played on for a while: the renderer's textures by
// kind, and the resident memory of this whole process (SDL, the fonts, both tables, and whatever
// the table on the screen made before).
void BM_Memory(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no window");
        return;
    }
    Engine& engine = b.table(state);
    b.settle(engine);
    for (auto _ : state) {
        engine.step(1.0 / 60);
        b.window.draw(engine);
    }
    const render::Renderer::FrameStats& s = b.window.renderer().stats();
    state.counters["sprites_MB"] = megabytes(s.sprite_bytes);
    state.counters["texts_MB"] = megabytes(s.text_bytes);
    state.counters["baked_MB"] = megabytes(s.baked_bytes);
    state.counters["layer_MB"] = megabytes(s.layer_bytes);
    state.counters["textures_MB"] = megabytes(s.texture_bytes);
    state.counters["textures"] = s.textures;
    state.counters["rss_MB"] = megabytes(resident_bytes());
}
BENCHMARK(BM_Memory)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
