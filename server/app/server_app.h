#pragma once
// The whole reference server: the account store, the entry server and the game server, served on
// one thread by a loop that serves both endpoints and sleeps until a datagram or a timer is due.
// `durak-server` runs one on its main thread; the client runs one on a thread of its own through
// EmbeddedServer.
//
// Who owns what: a ServerApp owns the store and both servers; the clock it is given must outlive
// it. All of it is used from one thread at a time (the one that runs it), but for the store's own
// thread (StoreWorker), which runs the calls that can wait for their answer; each turn of the loop
// takes back what came back, and a stop waits for every call still out.

#include "platform/result.h"
#include "server/store/account_store.h"
#include "server/store/store_worker.h"
#include "server/lobby/entry_server.h"
#include "server/lobby/game_server.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace durak::server {

// --- One server on the calling thread -------------------------------------------------------------

class ServerApp {
public:
    // Opens the database (creating the data directory when no file is named), returns the stakes
    // of the last run, and starts both endpoints listening. Errors say what failed; nothing is left
    // listening then.
    static platform::Result<std::unique_ptr<ServerApp>> open(const ServerSettings& settings,
                                                              Clock& clock = system_clock());
    ~ServerApp(); // shuts down if run() has not
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;

    // Where it listens: the configured addresses with the ports actually bound.
    std::uint16_t entry_port() const;
    std::uint16_t game_port() const;
    std::uint16_t websocket_port() const;  // 0: no WebSocket listener
    // "listening entry=HOST:PORT game=HOST:PORT", and " websocket=HOST:PORT" with that listener
    std::string listening_line() const;

    // Running
    // Takes what the store's thread answered, then serves both endpoints once: the entry server
    // without waiting, then the game server waiting up to `wait` for input.
    void run_once(std::chrono::milliseconds wait);
    // Serves until `stop` becomes true, then shuts down. Between datagrams it sleeps until the
    // nearest timer of the tables, and never longer than 100 ms, which bounds how late `stop` is seen.
    // When `drain` becomes true first, new rooms and seats are refused and the games under way play
    // on for up to the settings' drain time; then it shuts down as for `stop`.
    void run(const std::atomic<bool>& stop, const std::atomic<bool>* drain = nullptr);
    // Takes back every store call still out (its job runs to the end), then ends every table as
    // broken off with the stakes returned, closes every connection and stops listening. The
    // database closes with the app. Safe to call twice.
    void shutdown();

    GameServer& game() { return *m_game; }
    // Blocks until every store call handed to the store's thread has run and its answer has gone
    // out: what a reader of the database beside the server (a test, a tool) waits for.
    void finish_store_calls() { m_store->finish(); }

    // The drain, step by step (run() takes them when its `drain` turns true): new rooms and seats
    // refused from now on, and whether the time is up or no game is under way any more.
    void begin_drain();
    bool drained();

    // Nothing while the loop turns and the store answers; else why not. Safe from any thread: the
    // status listener asks.
    std::optional<std::string> health() const;

private:
    ServerApp(ServerSettings settings, std::unique_ptr<AccountStore> store,
              std::shared_ptr<platform::WebSocketPort> websocket, Clock& clock);
    std::chrono::milliseconds turn_wait() const; // until the nearest timer, at most the longest wait

    // The operators' figures and the health, published by the game thread after each turn.
    void publish_status(std::chrono::steady_clock::duration turn);

    ServerSettings m_settings;
    std::shared_ptr<platform::WebSocketPort> m_websocket; // both servers' paths on one port
    std::optional<MonotonicTime> m_drain_ends;
    std::atomic<std::int64_t> m_last_turn_ms{0};       // steady clock, when the last turn ended
    std::chrono::steady_clock::time_point m_next_probe{};  // the game thread's own
    std::atomic<bool> m_store_answers{true};
    mutable std::mutex m_store_problem_lock;
    std::string m_store_problem;
    // The health probe runs on the store's thread: when it was posted (steady clock, ms; 0 while
    // none is out), so that a store that stopped answering altogether shows too.
    std::atomic<std::int64_t> m_probe_posted_ms{0};
    // The store, behind its own thread; after what its jobs touch and before the servers that use it.
    std::unique_ptr<StoreWorker> m_store;
    std::unique_ptr<GameServer> m_game;
    std::unique_ptr<EntryServer> m_entry;
    Clock& m_clock;
    bool m_shut_down = false;
};

// --- One server on a thread of its own ------------------------------------------------------------

// For the client program: the reference server inside its process, usually on loopback.
class EmbeddedServer {
public:
    EmbeddedServer() = default;
    ~EmbeddedServer(); // stops
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Opens the server and returns once both endpoints listen, with the server running on its own
    // thread; an error when it could not start (nothing then runs). Refused while running.
    platform::Status start(const ServerSettings& settings);
    // Stops the thread after a clean shutdown and waits for it. Nothing happens when not running.
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The ports bound; 0 when not running.
    std::uint16_t entry_port() const { return m_entry_port; }
    std::uint16_t game_port() const { return m_game_port; }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::uint16_t m_entry_port = 0;
    std::uint16_t m_game_port = 0;
};

} // namespace durak::server
