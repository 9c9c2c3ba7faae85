#include "server/app/server_app.h"

#include "server/app/metrics.h"

#include "platform/data_dir.h"
#include "platform/log.h"

#include <algorithm>
#include <vector>

namespace durak::server {

namespace {

// An idle server sleeps until a datagram comes to either endpoint or the nearest timer of the
// tables is due, but never longer than this: ENet's own timers (resends, keep-alives, time-outs),
// the transport's handshake limits and the news of other servers sharing the database run when
// the loop comes round, and a stop is seen within it too.
constexpr std::chrono::milliseconds kLongestWait{100};

std::int64_t steady_ms(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

} // namespace

// --- ServerApp ------------------------------------------------------------------------------------

platform::Result<std::unique_ptr<ServerApp>> ServerApp::open(const ServerSettings& settings, Clock& clock)
{
    std::filesystem::path database = settings.database;
    if (database.empty() && settings.store_uri.empty()) {
        auto data = platform::open_data_dir();
        if (!data)
            return platform::Error{"no data directory for the database: " + data.error()};
        database = AccountStore::default_path(*data);
    }
    // The store holds the server's lease from before it touches anything: a second process on the
    // same accounts stops here, before it returns a stake or binds a port.
    auto store = open_account_store(settings.store_uri, database, settings.store, effective_server_name(settings),
                                    Lease::Hold);
    if (!store)
        return platform::Error{store.error()};

    std::shared_ptr<platform::WebSocketPort> websocket;
    if (settings.websocket) {
        auto opened = platform::open_websocket_port(settings.websocket->host, settings.websocket->port);
        if (!opened)
            return platform::Error{"the WebSocket listener cannot listen on " + settings.websocket->host + ":" +
                                   std::to_string(settings.websocket->port) + ": " + opened.error()};
        websocket = std::move(*opened);
    }
    std::unique_ptr<ServerApp> app(new ServerApp(settings, std::move(*store), std::move(websocket), clock));
    if (auto started = app->m_game->start(settings.game); !started)
        return platform::Error{"the game server cannot listen on " + settings.game.host + ":" +
                               std::to_string(settings.game.port) + ": " + started.error()};
    if (auto started = app->m_entry->start(settings.entry); !started)
        return platform::Error{"the entry server cannot listen on " + settings.entry.host + ":" +
                               std::to_string(settings.entry.port) + ": " + started.error()};
    return app;
}

ServerApp::ServerApp(ServerSettings settings, std::unique_ptr<AccountStore> store,
                     std::shared_ptr<platform::WebSocketPort> websocket, Clock& clock)
    : m_settings(std::move(settings)), m_websocket(std::move(websocket)), m_clock(clock)
{
    // Measured where the transaction runs, on whichever thread that is.
    store->set_call_observer([](std::chrono::nanoseconds took) { metrics().store_call_seconds.observe(took); });
    m_store = std::make_unique<StoreWorker>(std::move(store));
    GameServerOptions options;
    options.max_commands_per_second = m_settings.max_commands_per_second;
    options.invite_interval = m_settings.invite_interval;
    options.transport = m_settings.transport;
    options.coin_videos = m_settings.coin_videos;
    options.table.move_time = m_settings.times.move;
    options.table.fast_move_time = m_settings.times.fast_move;
    options.table.bots = m_settings.bots;
    options.table.bot_wait = m_settings.bot_wait;
    options.rejoin_grace = m_settings.rejoin_grace;
    options.takeover_silence = m_settings.takeover_silence;
    options.device_keys = m_settings.device_keys;
    options.table.seed = 0; // a fresh seed per run
    options.websocket = m_websocket;
    m_game = std::make_unique<GameServer>(*m_store, clock, options);
    m_entry = std::make_unique<EntryServer>(
        *m_store, [game = m_game.get()](std::string_view nickname) { return game->session_state(nickname); },
        clock, m_settings.max_commands_per_second, m_settings.transport, m_websocket);
    m_entry->on_account_moved([game = m_game.get()](AccountId account) { game->sign_out(account); });
}

ServerApp::~ServerApp()
{
    shutdown();
}

std::uint16_t ServerApp::entry_port() const
{
    return m_entry->local_port();
}

std::uint16_t ServerApp::game_port() const
{
    return m_game->local_port();
}

std::uint16_t ServerApp::websocket_port() const
{
    return m_websocket ? m_websocket->port() : 0;
}

std::string ServerApp::listening_line() const
{
    std::string line = "listening entry=" + m_settings.entry.host + ":" + std::to_string(entry_port()) +
                       " game=" + m_settings.game.host + ":" + std::to_string(game_port());
    if (m_settings.websocket)
        line += " websocket=" + m_settings.websocket->host + ":" + std::to_string(websocket_port());
    return line;
}

void ServerApp::run_once(std::chrono::milliseconds wait)
{
    const auto start = std::chrono::steady_clock::now();
    m_store->take_completions();
    m_entry->poll_wait(std::chrono::milliseconds(0));
    m_game->poll_wait(wait);
    publish_status(std::chrono::steady_clock::now() - start);
}

void ServerApp::run(const std::atomic<bool>& stop, const std::atomic<bool>* drain)
{
    platform::Endpoint* const endpoints[] = {&m_entry->endpoint(), &m_game->endpoint()};
    MonotonicTime entry_served = m_clock.monotonic_now();
    while (!stop.load(std::memory_order_relaxed)) {
        if (!m_drain_ends && drain && drain->load(std::memory_order_relaxed))
            begin_drain();
        if (drained())
            break;
        const int wakers[] = {m_store->wake_handle()};
        const std::vector<bool> input = platform::wait_for_input(endpoints, turn_wait(), wakers);
        const auto start = std::chrono::steady_clock::now();
        // What the store's thread finished goes out in this turn's pass over the peers.
        m_store->take_completions();
        // The entry server has no timers but the transport's: it is served when something came
        // for it, and at the longest wait otherwise, so that the busy game server's turns do not
        // pass over its peers too. Its answers leave at once: a busy game server would not let
        // the loop block, which is when what serve() leaves waiting goes out.
        const MonotonicTime now = m_clock.monotonic_now();
        if (input[0] || now - entry_served >= kLongestWait) {
            m_entry->poll_wait(std::chrono::milliseconds(0));
            entry_served = now;
        }
        m_game->serve();
        publish_status(std::chrono::steady_clock::now() - start);
    }
    shutdown();
}

void ServerApp::begin_drain()
{
    if (m_drain_ends)
        return;
    m_drain_ends = m_clock.monotonic_now() + m_settings.drain;
    m_game->begin_drain();
    platform::log("durak-server: draining for up to ", m_settings.drain.count(), " s");
}

bool ServerApp::drained()
{
    if (!m_drain_ends)
        return false;
    const int playing = m_game->tables_playing();
    if (playing > 0 && m_clock.monotonic_now() < *m_drain_ends)
        return false;
    platform::log("durak-server: drained; ", playing, " games still under way are broken off with their stakes returned");
    return true;
}

void ServerApp::publish_status(std::chrono::steady_clock::duration turn)
{
    Metrics& m = metrics();
    m.turn_seconds.observe(turn);
    const auto now = std::chrono::steady_clock::now();
    m_last_turn_ms.store(steady_ms(now), std::memory_order_relaxed);
    if (now < m_next_probe)
        return;
    // A few times a second is plenty for gauges, and the store is asked once in a while whether it
    // answers at all.
    m_next_probe = now + std::chrono::milliseconds(500);
    m.players_connected.store(static_cast<std::int64_t>(m_game->players_connected()), std::memory_order_relaxed);
    m.tables_playing.store(m_game->tables_playing(), std::memory_order_relaxed);
    m.rooms_waiting.store(m_game->rooms_waiting(), std::memory_order_relaxed);
    m.store_queue_depth.store(static_cast<std::int64_t>(m_store->queued()), std::memory_order_relaxed);
    static thread_local int probes = 0;
    if (++probes % 4 != 0 || m_probe_posted_ms.load(std::memory_order_relaxed) != 0)
        return;
    // Asked behind whatever the store has to do, as a player's call would be, and answered from
    // its thread; nothing comes back to the loop.
    m_probe_posted_ms.store(steady_ms(now), std::memory_order_relaxed);
    m_store->post([this](AccountStore& store) -> AccountStore::Completion {
        auto probe = store.find_account("health-probe");
        const bool answers = probe.ok() || !store.last_call_failed_in_database();
        {
            std::lock_guard lock(m_store_problem_lock);
            m_store_problem = answers ? std::string() : probe.error();
        }
        m_store_answers.store(answers, std::memory_order_relaxed);
        m_probe_posted_ms.store(0, std::memory_order_relaxed);
        return {};
    });
}

std::optional<std::string> ServerApp::health() const
{
    const std::int64_t now = steady_ms(std::chrono::steady_clock::now());
    const std::int64_t last = m_last_turn_ms.load(std::memory_order_relaxed);
    if (last == 0)
        return std::string("the game loop has not turned yet");
    if (now - last > 5'000)
        return "the game loop has not turned for " + std::to_string((now - last) / 1000) + " s";
    if (const std::int64_t asked = m_probe_posted_ms.load(std::memory_order_relaxed);
        asked != 0 && now - asked > 5'000)
        return "the account store has not answered for " + std::to_string((now - asked) / 1000) + " s";
    if (!m_store_answers.load(std::memory_order_relaxed)) {
        std::lock_guard lock(m_store_problem_lock);
        return "the account store does not answer: " + m_store_problem;
    }
    return std::nullopt;
}

std::chrono::milliseconds ServerApp::turn_wait() const
{
    const auto next = m_game->next_deadline();
    if (!next)
        return kLongestWait;
    return std::clamp(*next - m_clock.monotonic_now(), std::chrono::milliseconds(0), kLongestWait);
}

void ServerApp::shutdown()
{
    if (m_shut_down)
        return;
    m_shut_down = true;
    platform::log("durak-server: stopping: ", metrics().games_finished_total.load(), " games finished in this run, ",
                  m_game->tables_playing(), " still under way are broken off with their stakes returned");
    // Every settlement still out comes back first, so that the seats know what it paid; the tables
    // broken off then give their stakes back behind it, and whatever that posts is waited for too.
    m_store->finish();
    m_entry->stop();
    m_game->shutdown();
    m_store->finish();
}

// --- EmbeddedServer -------------------------------------------------------------------------------

EmbeddedServer::~EmbeddedServer()
{
    stop();
}

platform::Status EmbeddedServer::start(const ServerSettings& settings)
{
    if (running())
        return platform::Error{"the embedded server is already running"};
    // Opened here, so that a failure is this call's answer; the thread only runs it. The store and
    // the endpoints are used by one thread at a time: this one until the thread starts, then only
    // the thread.
    auto app = ServerApp::open(settings);
    if (!app)
        return platform::Error{app.error()};
    m_entry_port = (*app)->entry_port();
    m_game_port = (*app)->game_port();
    m_stop.store(false);
    m_thread = std::thread([this, server = std::move(*app)]() mutable {
        server->run(m_stop);
        server.reset(); // the database closes on this thread too
    });
    return platform::ok_status();
}

void EmbeddedServer::stop()
{
    if (!running())
        return;
    m_stop.store(true);
    m_thread.join();
    m_entry_port = 0;
    m_game_port = 0;
}

} // namespace durak::server
