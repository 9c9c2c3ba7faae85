#pragma once
// The whole reference server: the account store, the entry server and the game server, served on
// one thread by a loop that serves both endpoints and sleeps until a datagram or a timer is due.
// `durak-server` runs one on its main thread; the client runs one on a thread of its own through
// EmbeddedServer.
//
// Who owns what: a ServerApp owns the store and both servers; the clock it is given must outlive
// it. All of it is used from one thread at a time (the one that runs it).

#include "platform/result.h"
#include "server/store/account_store.h"
#include "server/lobby/entry_server.h"
#include "server/lobby/game_server.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"

#include <atomic>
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
    std::string listening_line() const; // "listening entry=HOST:PORT game=HOST:PORT"

    // Running
    // Serves both endpoints once: the entry server without waiting, then the game server waiting
    // up to `wait` for input.
    void run_once(std::chrono::milliseconds wait);
    // Serves until `stop` becomes true, then shuts down. Between datagrams it sleeps until the
    // nearest timer of the tables, and never longer than 100 ms, which bounds how late `stop` is seen.
    void run(const std::atomic<bool>& stop);
    // Ends every table as broken off with the stakes returned, closes every connection and stops
    // listening. The database closes with the app. Safe to call twice.
    void shutdown();

    GameServer& game() { return *m_game; }

private:
    ServerApp(ServerSettings settings, std::unique_ptr<AccountStore> store, Clock& clock);
    std::chrono::milliseconds turn_wait() const; // until the nearest timer, at most the longest wait

    ServerSettings m_settings;
    std::unique_ptr<AccountStore> m_store;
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
