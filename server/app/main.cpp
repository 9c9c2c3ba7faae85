// durak-server: the reference entry and game servers in one process. It prints one line on standard
// output once both listen, serves until SIGINT or SIGTERM, then ends every table with the stakes
// returned, closes the database and exits with status 0. Diagnostics go to standard error.
//
// The operator's tasks run instead of serving: --check-config reads the settings and the store and
// exits 0 or 2; --backup and --copy-store copy a store (server/store/store_tools.h).

#include "platform/data_dir.h"
#include "platform/log.h"
#include "server/app/server_app.h"
#include "server/app/server_settings.h"
#include "server/app/status_listener.h"
#include "server/store/store_tools.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_drain{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

// SIGINT stops at once (a person at a terminal); SIGTERM and SIGHUP drain first, so a service
// manager's stop or reload lets the games under way finish.
extern "C" void request_stop(int)
{
    g_stop.store(true);
}

extern "C" void request_drain(int)
{
    g_drain.store(true);
}

bool install_signal_handlers()
{
    struct sigaction stop{};
    stop.sa_handler = request_stop;
    sigemptyset(&stop.sa_mask);
    struct sigaction drain{};
    drain.sa_handler = request_drain;
    sigemptyset(&drain.sa_mask);
    return sigaction(SIGINT, &stop, nullptr) == 0 && sigaction(SIGTERM, &drain, nullptr) == 0 &&
           sigaction(SIGHUP, &drain, nullptr) == 0;
}

} // namespace

// Under systemd (stderr connected to the journal, which sets JOURNAL_STREAM) each line starts with
// the journal's priority, so `journalctl -p err` finds the errors; elsewhere with the time (UTC) and
// the level.
void install_log_writer()
{
    using durak::platform::LogLevel;
    const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
    durak::platform::set_log_writer([journal](LogLevel level, std::string_view line) {
        std::string out;
        if (journal) {
            out = level == LogLevel::Error ? "<3>" : level == LogLevel::Warning ? "<4>" : "<6>";
        } else {
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            char stamp[32] = "";
            if (gmtime_r(&now, &utc))
                std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
            out = std::string(stamp) + std::string(durak::platform::to_string(level)) + ": ";
        }
        out.append(line);
        out.push_back('\n');
        std::fwrite(out.data(), 1, out.size(), stderr);
    });
}

int main(int argc, char** argv)
{
    using namespace durak;
    install_log_writer();

    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto line = server::read_command_line(args, server::process_environment());
    if (!line) {
        platform::log_error("durak-server: ", line.error());
        std::fputs(server::usage_text().data(), stderr);
        return 2;
    }
    if (line->help) {
        std::fputs(server::usage_text().data(), stdout);
        return 0;
    }
    const server::ServerSettings& settings = line->settings;
    std::filesystem::path sqlite_file = settings.database;
    if (line->action != server::CommandLine::Action::Serve && sqlite_file.empty() && settings.store_uri.empty()) {
        auto data = platform::open_data_dir();
        if (!data) {
            platform::log("durak-server: no data directory for the database: ", data.error());
            return 2;
        }
        sqlite_file = server::AccountStore::default_path(*data);
    }
    switch (line->action) {
    case server::CommandLine::Action::CheckConfig: {
        auto store = server::check_store(settings.store_uri, sqlite_file);
        if (!store) {
            platform::log_error("durak-server: the settings are sound, but the store is not: ", store.error());
            return 2;
        }
        std::printf("settings: sound; game %s:%u, entry %s:%u; store: %s\n", settings.game.host.c_str(),
                    settings.game.port, settings.entry.host.c_str(), settings.entry.port, store->c_str());
        return 0;
    }
    case server::CommandLine::Action::Backup: {
        if (!settings.store_uri.empty()) {
            platform::log("durak-server: --backup copies a SQLite store; for PostgreSQL use pg_dump");
            return 2;
        }
        if (auto copied = server::backup_sqlite(sqlite_file, line->backup_file); !copied) {
            platform::log_error("durak-server: ", copied.error());
            return 1;
        }
        std::printf("backup: %s copied to %s\n", sqlite_file.c_str(), line->backup_file.c_str());
        return 0;
    }
    case server::CommandLine::Action::CopyStore: {
        auto copied = server::copy_sqlite_to_postgres(line->copy_from, line->copy_to, settings.store,
                                                      server::effective_server_name(settings));
        if (!copied) {
            platform::log_error("durak-server: --copy-store: ", copied.error());
            return 1;
        }
        std::printf("copied: %lld accounts, %lld items, %lld friendship rows, %lld achievements, %lld device keys, "
                    "%lld held stakes\n",
                    static_cast<long long>(copied->accounts), static_cast<long long>(copied->items),
                    static_cast<long long>(copied->friendships), static_cast<long long>(copied->achievements),
                    static_cast<long long>(copied->device_keys), static_cast<long long>(copied->held_stakes));
        return 0;
    }
    case server::CommandLine::Action::Serve: break;
    }

    // Installed before anything listens, so a stop that comes early is never lost.
    if (!install_signal_handlers()) {
        platform::log_error("durak-server: cannot install the signal handlers");
        return 1;
    }

    auto app = server::ServerApp::open(line->settings);
    if (!app) {
        platform::log_error("durak-server: ", app.error());
        return 1;
    }
    std::unique_ptr<server::StatusListener> status;
    if (settings.status) {
        auto started = server::StatusListener::start(*settings.status, [served = app->get()] { return served->health(); });
        if (!started) {
            platform::log_error("durak-server: ", started.error());
            return 1;
        }
        status = std::move(*started);
        platform::log("durak-server: status on ", settings.status->host, ":", status->port(), " (/healthz, /metrics)");
    }
    std::printf("%s\n", (*app)->listening_line().c_str());
    std::fflush(stdout);

    (*app)->run(g_stop, &g_drain);
    status.reset();
    platform::log("durak-server: stopped");
    return 0;
}
