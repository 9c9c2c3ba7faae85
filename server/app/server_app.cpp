#include "server/app/server_app.h"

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

    std::unique_ptr<ServerApp> app(new ServerApp(settings, std::move(*store), clock));
    if (auto started = app->m_game->start(settings.game); !started)
        return platform::Error{"the game server cannot listen on " + settings.game.host + ":" +
                               std::to_string(settings.game.port) + ": " + started.error()};
    if (auto started = app->m_entry->start(settings.entry); !started)
        return platform::Error{"the entry server cannot listen on " + settings.entry.host + ":" +
                               std::to_string(settings.entry.port) + ": " + started.error()};
    return app;
}

ServerApp::ServerApp(ServerSettings settings, std::unique_ptr<AccountStore> store, Clock& clock)
    : m_settings(std::move(settings)), m_store(std::move(store)), m_clock(clock)
{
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
    m_game = std::make_unique<GameServer>(*m_store, clock, options);
    m_entry = std::make_unique<EntryServer>(
        *m_store, [game = m_game.get()](std::string_view nickname) { return game->session_state(nickname); },
        clock, m_settings.max_commands_per_second, m_settings.transport);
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

std::string ServerApp::listening_line() const
{
    return "listening entry=" + m_settings.entry.host + ":" + std::to_string(entry_port()) +
           " game=" + m_settings.game.host + ":" + std::to_string(game_port());
}

void ServerApp::run_once(std::chrono::milliseconds wait)
{
    m_entry->poll_wait(std::chrono::milliseconds(0));
    m_game->poll_wait(wait);
}

void ServerApp::run(const std::atomic<bool>& stop)
{
    platform::Endpoint* const endpoints[] = {&m_entry->endpoint(), &m_game->endpoint()};
    MonotonicTime entry_served = m_clock.monotonic_now();
    while (!stop.load(std::memory_order_relaxed)) {
        const std::vector<bool> input = platform::wait_for_input(endpoints, turn_wait());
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
    }
    shutdown();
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
    m_entry->stop();
    m_game->shutdown();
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
