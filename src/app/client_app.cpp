#include "app/client_app.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <variant>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/client_config.h"
#include "app/screenshot_series.h"
#include "app/pilot/lobby_pilot.h"
#include "app/pilot/lobby_tour.h"
#include "app/pilot/table_pilot.h"
#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/deployment_config.h"
#include "core/device_prefs.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "platform/key_value_store.h"
#include "platform/local_game_services.h"
#include "platform/local_rewarded_video.h"
#include "platform/log.h"
#include "platform/network_clock.h"
#include "platform/websocket_endpoint.h"
#include "render/window.h"
#include "scenes/scenes.h"
#ifndef __EMSCRIPTEN__
#include "server/app/server_app.h"
#endif
#include "startup/AchivmentsManager.h"
#include "startup/app_lifecycle.h"

namespace durak::app {

using platform::log;

namespace {

#ifdef __EMSCRIPTEN__
// A page hosts no server: it plays on the servers its address names.
struct NoLocalServer {};
platform::Result<std::unique_ptr<NoLocalServer>> start_local_server(core::DeploymentConfig&, const std::filesystem::path&)
{
    return platform::Error{"a page plays on a server of the network: name one with ?server=ws://HOST:PORT"};
}
using LocalServer = NoLocalServer;
#else
using LocalServer = server::EmbeddedServer;

constexpr std::size_t kLocalServerPeers = 8;

// The game's own server, inside this process on loopback, on ports the system picks.
platform::Result<std::unique_ptr<server::EmbeddedServer>> start_local_server(core::DeploymentConfig& config,
                                                                             const std::filesystem::path& data_dir)
{
    server::ServerSettings settings;
    settings.game = {"127.0.0.1", 0, config.game.key};
    settings.entry = {"127.0.0.1", 0, config.entry.key};
    settings.database = data_dir / "local-server" / "accounts.sqlite3";
    settings.bots = true;
    settings.transport.link = config.link;
    // It serves this process alone: the game connection, the start-up's entry connection and one
    // more of each while a lost one is replaced. ENet walks every slot of a host each service, so
    // the 4 000 slots of a public server would cost an idle menu most of its CPU.
    settings.transport.game_max_peers = kLocalServerPeers;
    settings.transport.entry_max_peers = kLocalServerPeers;
    std::error_code ec;
    std::filesystem::create_directories(settings.database.parent_path(), ec);
    auto embedded = std::make_unique<server::EmbeddedServer>();
    if (auto status = embedded->start(settings); !status)
        return platform::Error{"the local server did not start: " + status.error()};
    config.game.host = "127.0.0.1";
    config.game.port = embedded->game_port();
    config.entry.host = "127.0.0.1";
    config.entry.port = embedded->entry_port();
    return embedded;
}
#endif

std::string default_nickname()
{
    std::random_device device;
    return "pilot" + std::to_string(std::uniform_int_distribution<int>(1000, 9999)(device));
}

// The pilot and its bookkeeping across scenes and games.
class Autoplay {
public:
    Autoplay(platform::Engine& engine, const Options& options)
        : m_engine(engine), m_games_wanted(options.games), m_watch(options.watch),
          m_lobby(engine, lobby_options(options)), m_table(engine, table_options(options))
    {
        if (options.lobby_tour) {
            platform::Node& holder = engine.create_node("LobbyTour");
            engine.keep_on_load(holder);
            m_tour = &holder.add_component<LobbyTour>(LobbyTourOptions{options.friend_name},
                                                      [this] { return m_lobby.stage() == LobbyStage::Menu; });
        }
        m_table.on_game_end([this](TableOutcome, const TablePilotStats&) { m_game_ended = true; });
    }

    void tick()
    {
        if (m_tour) {
            // The lobby pilot signs in and closes what it knows to close; the tour, a routine of
            // its own, does the rest once the menu is reached.
            m_lobby.seek_table(LobbyPilot::Seeking::Nothing);
            m_lobby.tick();
            return;
        }
        m_lobby.tick();
        m_table.tick();
        // At a table before any game and without having asked for one: the server seated it back
        // at the game its last run lost the connection to.
        const bool at_table = m_table.at_table();
        if (at_table && !m_was_at_table && m_table.stats().games == 0 && !m_lobby.asked_for_table())
            ++m_rejoined;
        m_was_at_table = at_table;
        if (m_table.at_table())
            m_lobby.seek_table(LobbyPilot::Seeking::Nothing);
        else if (m_engine.scene_index() == scenes::kMenuScene && games_done() < m_games_wanted)
            m_lobby.seek_table(LobbyPilot::Seeking::Table);
    }

    int games() const { return m_table.stats().games; }

    // A game ended since the last call.
    bool take_game_end() { return std::exchange(m_game_ended, false); }

    // The tour shows a panel worth a picture, or the table its move log.
    bool take_picture_moment()
    {
        return m_tour ? m_tour->take_picture_moment() : m_table.take_picture_moment();
    }
    // What such a picture shows, for its file's name.
    std::string_view picture_moment_name() const { return m_tour ? "panel" : "log"; }

    bool finished() const
    {
        if (m_tour)
            return m_tour->finished();
        if (m_games_wanted == 0)
            return m_lobby.menu_reached_at().has_value();
        return games_done() >= m_games_wanted && !m_table.busy_with_offer() && !m_table.busy_with_chat();
    }
    bool failed() const { return m_lobby.stage() == LobbyStage::Failed || (m_tour && m_tour->failed()); }
    std::string failure() const { return m_tour && m_tour->failed() ? m_tour->failure() : m_lobby.failure(); }
    std::string summary() const
    {
        std::string line = "autoplay: " + m_table.summary() + " " + m_lobby.summary() +
                           " rejoined=" + std::to_string(m_rejoined) + " " + m_table.retook_summary() +
                           " reconnected=" + std::to_string(reconnected());
        if (m_tour)
            line += " " + m_tour->summary();
        return line + " " + m_table.watched_summary();
    }

private:
    // Games played, or with --watch games watched to their end.
    int games_done() const { return m_watch ? m_table.stats().watched : m_table.stats().games; }

    int reconnected() const
    {
        platform::Node* client = core::GameManager::of(m_engine).Client.get();
        auto* connection = client ? client->get_component<core::ClientSript>() : nullptr;
        return connection ? connection->reconnected : 0;
    }

    static LobbyPilotOptions lobby_options(const Options& options)
    {
        LobbyPilotOptions lobby;
        lobby.nickname = options.name.empty() ? default_nickname() : options.name;
        lobby.create_seats = options.create_seats;
        lobby.deck = options.deck;
        lobby.rules = options.rules;
        lobby.stake_position = options.stake_position;
        lobby.accept_invite = options.accept_invite;
        lobby.quick = options.quick;
        lobby.watch = options.watch;
        return lobby;
    }
    static TablePilotOptions table_options(const Options& options)
    {
        TablePilotOptions table;
        table.skill = options.skill;
        table.offer = options.offer;
        table.chat = options.chat;
        table.invite = options.invite;
        table.idle_after_first_move = options.idle_after_first_move;
        return table;
    }

    platform::Engine& m_engine;
    int m_games_wanted;
    bool m_watch;
    LobbyPilot m_lobby;
    TablePilot m_table;
    LobbyTour* m_tour = nullptr; // the engine owns it
    bool m_game_ended = false;
    bool m_was_at_table = false;
    int m_rejoined = 0;
};

void install_devices(platform::Engine& engine, const core::DeploymentConfig& config,
                     const std::filesystem::path& data_dir, std::unique_ptr<platform::KeyValueStore> store,
                     bool secure_websocket)
{
    engine.set_service<core::DeploymentConfig>(std::make_shared<core::DeploymentConfig>(config));
    engine.set_service<platform::LinkTimeouts>(std::make_shared<platform::LinkTimeouts>(config.link));
    platform::WebSocketOptions websocket;
    websocket.secure = secure_websocket;
    engine.set_service<platform::WebSocketOptions>(std::make_shared<platform::WebSocketOptions>(websocket));
    // Pauses between connection attempts and a kept seat's countdown are real seconds, whatever
    // --time-scale does to the engine's clock.
    engine.set_service<platform::NetworkClock>(std::make_shared<platform::NetworkClock>(platform::NetworkClock{[] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }}));
    engine.set_service<platform::KeyValueStore>(std::shared_ptr<platform::KeyValueStore>(std::move(store)));
    auto services = std::make_shared<platform::LocalGameServices>(engine, data_dir);
    std::vector<platform::LocalGameServices::AchievementTitle> titles;
    for (std::size_t i = 0; i < config.achievement_ids.size(); ++i)
        titles.push_back({config.achievement_ids[i],
                          std::string(startup::AchivmentsManager::title(static_cast<int>(i) + 1))});
    services->set_achievement_titles(std::move(titles));
    platform::install_game_services(engine, services);
    platform::install_rewarded_video(engine, std::make_shared<platform::LocalRewardedVideo>(engine));
    engine.set_random(std::make_unique<platform::SeededRandom>(std::random_device{}()));
    scenes::register_scenes(engine);
}

// The exit status of a pilot that ended itself with --drop-after.
constexpr int kDroppedStatus = 3;

// The frame loop without a window: the wall-clock time since the last frame, fed to the engine
// (which runs it time_scale times faster); the short sleep keeps the loop from spinning while the
// network is quiet.
class HeadlessRunner {
public:
    bool run_frame(platform::Engine& engine)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        engine.run_frame(std::chrono::duration<double>(now - m_last).count());
        m_last = now;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_last = Clock::now();
};

} // namespace

void apply_device_choices(platform::Engine& engine)
{
    const auto* store = engine.find_service<platform::KeyValueStore>();
    bool sound_on = !store || store->get_int(core::kSoundOnKey, 1) != 0;
    engine.audio().set_muted(!sound_on);
}

namespace {

// A started client, one frame at a time: the engine runs each frame (main's frame loop); the
// desktop calls frame() in a loop of its own, a page once per animation frame of the browser.
class ClientRun {
public:
    // Prepares the storage, the configuration, the local server, the engine and the window; an
    // exit status when any of them fails.
    static std::variant<std::unique_ptr<ClientRun>, int> start(const Options& options)
    {
        auto data_dir = platform::open_data_dir(options.data_dir);
        if (!data_dir) {
            log("durak: no data directory: ", data_dir.error());
            return 1;
        }
        auto config = resolve_config(options, *data_dir, process_environment());
        if (!config) {
            log("durak: ", config.error());
            return 1;
        }
        std::unique_ptr<LocalServer> local_server;
        if (config->local_game) {
            auto started = start_local_server(*config, *data_dir);
            if (!started) {
                log("durak: ", started.error());
                return 1;
            }
            local_server = std::move(*started);
        }
        auto store = platform::FileKeyValueStore::open(*data_dir);
        if (!store) {
            log("durak: ", store.error());
            return 1;
        }
        std::unique_ptr<ClientRun> run(new ClientRun(options, std::move(local_server)));
        install_devices(run->m_engine, *config, *data_dir, std::move(*store), options.secure_websocket);
        if (!options.headless) {
            run->m_window.emplace();
            // The GPU's renderer where there is one; else SDL's software renderer, which is fast for
            // this game's mostly still pictures and keeps the program small (a software OpenGL alone
            // costs some 150 MB, more than the whole game).
            render::WindowOptions window_options;
            window_options.software = !render::hardware_graphics_present();
            if (auto status = run->m_window->open(run->m_engine, window_options); !status) {
                log("durak: no window (", status.error(), "); try --headless");
                return 1;
            }
        }
        run->begin();
        return run;
    }

    // One frame; false once the client is done (the player quit, the connection was lost, the
    // pilot finished or failed).
    bool frame()
    {
        if (!m_running || m_engine.quit_requested())
            return false;
        m_running = m_window ? m_window->run_frame(m_engine) : m_headless.run_frame(m_engine);
        if (m_pilot)
            pilot_frame();
        return m_running && !m_engine.quit_requested();
    }

    // The end: the last picture, the lifecycle's goodbye and the pilot's summary; the exit status.
    int finish()
    {
        if (m_pictures) {
            m_pictures->shoot();            // how the run ended
            m_window->run_frame(m_engine);  // a requested picture is taken at the end of a frame
        }

        startup::AppLifecycle::of(m_engine).notify(startup::AppEvent::Quitting);
        int status = 0;
        if (m_pilot) {
            std::cout << m_pilot->summary() << std::endl;
            if (m_pilot->failed()) {
                log("durak: the pilot stopped: ", m_pilot->failure());
                status = 1;
            } else if (!m_pilot->finished()) {
                log("durak: the pilot stopped before it had played the games asked for");
                status = 1;
            }
        } else if (m_engine.quit_requested() && m_running) {
            status = 1;  // the connection was lost
        }
        return status;
    }

    int scene() const { return m_engine.scene_index(); }

private:
    ClientRun(const Options& options, std::unique_ptr<LocalServer> local_server)
        : m_options(options), m_local_server(std::move(local_server))
    {
    }

    void begin()
    {
        apply_device_choices(m_engine);
        m_engine.load_scene(scenes::kStartupScene);
        if (m_options.autoplay)
            m_pilot.emplace(m_engine, m_options);
        if (m_window && !m_options.screenshot.empty()) {
            ScreenshotSeries::Cues cues;
            if (m_pilot) {
                cues.picture_moment = [this] { return m_pilot->take_picture_moment(); };
                cues.moment_name = m_pilot->picture_moment_name();
                cues.game_ended = [this] { return m_pilot->take_game_end(); };
            }
            platform::Node& holder = m_engine.create_node("Screenshots");
            m_engine.keep_on_load(holder);
            m_pictures = &holder.add_component<ScreenshotSeries>(*m_window, m_options.screenshot, std::move(cues));
        }
        if (!m_window)
            m_engine.set_time_scale(m_options.time_scale);
    }

    void pilot_frame()
    {
        m_pilot->tick();
        if (!m_table_announced && table_in_play(m_engine)) {
            m_table_announced = true;
            // Said so that whoever watches the run (a page's test) knows when to look at the table.
            log("durak: the pilot's game is in play");
        }
        if (m_options.drop_after > 0 && !m_drop_at && m_pilot->games() == 0 && table_in_play(m_engine))
            m_drop_at = m_engine.time() + m_options.drop_after;
        if (m_drop_at && m_engine.time() >= *m_drop_at) {
            // No goodbye to the server, no saving, no destructors: the process just ends, as when
            // a phone loses its network or the program is killed.
            std::cout << m_pilot->summary() << " dropped=yes" << std::endl;
            log("durak: the pilot ends its process ", m_options.drop_after, " s into its first game");
            std::_Exit(kDroppedStatus);
        }
        if (m_pilot->failed() || m_pilot->finished())
            m_running = false;
    }

    Options m_options;
    std::unique_ptr<LocalServer> m_local_server;  // outlives the engine: its connections end first
    platform::Engine m_engine;
    std::optional<render::Window> m_window;
    HeadlessRunner m_headless;
    std::optional<Autoplay> m_pilot;
    ScreenshotSeries* m_pictures = nullptr;  // --screenshot with a window: a component of the engine's
    bool m_table_announced = false;
    std::optional<double> m_drop_at;  // --drop-after: when the process vanishes
    bool m_running = true;
};

} // namespace

int run_client(const Options& options)
{
    auto started = ClientRun::start(options);
    if (auto* status = std::get_if<int>(&started))
        return *status;
    ClientRun& run = *std::get<std::unique_ptr<ClientRun>>(started);
    while (run.frame()) {
    }
    return run.finish();
}

#ifdef __EMSCRIPTEN__
namespace {

ClientRun* g_page_run = nullptr;

// What the page's frames cost on this browser, for the frame budget (docs/web.md). A frame that
// loads a scene builds it whole and is counted apart: the budget is the played frames'.
struct FrameTimes {
    int frames = 0;
    double total_ms = 0;
    double slowest_ms = 0;       // of the frames that load no scene
    double slowest_load_ms = 0;  // of those that do
    double slowest_table_ms = 0; // of the table scene's frames that load no scene
};
FrameTimes g_frame_times;

void page_frame()
{
    const int scene_before = g_page_run->scene();
    const double started = emscripten_get_now();
    const bool going_on = g_page_run->frame();
    const double spent = emscripten_get_now() - started;
    FrameTimes& times = g_frame_times;
    ++times.frames;
    times.total_ms += spent;
    if (g_page_run->scene() != scene_before) {
        times.slowest_load_ms = std::max(times.slowest_load_ms, spent);
        // Said so that whoever watches the page (its test, touching it) knows where the player is.
        log("durak: scene ", g_page_run->scene());
    } else {
        times.slowest_ms = std::max(times.slowest_ms, spent);
        if (scene_before == scenes::kRoomScene)
            times.slowest_table_ms = std::max(times.slowest_table_ms, spent);
    }
    if (going_on)
        return;
    emscripten_cancel_main_loop();
    const int status = g_page_run->finish();
    log("durak: ", times.frames, " frames took ", times.total_ms / times.frames, " ms on average, the slowest ",
        times.slowest_ms, " ms (at the table ", times.slowest_table_ms, " ms), the slowest scene load ",
        times.slowest_load_ms, " ms");
    log("durak: the game ended (status ", status, ")");
}

} // namespace

void start_client_in_page(const Options& options)
{
    auto started = ClientRun::start(options);
    if (auto* status = std::get_if<int>(&started)) {
        log("durak: the game could not start (status ", *status, ")");
        return;
    }
    // The page keeps the client for as long as it is open.
    g_page_run = std::get<std::unique_ptr<ClientRun>>(started).release();
    emscripten_set_main_loop(page_frame, 0, false);
}
#endif

} // namespace durak::app
