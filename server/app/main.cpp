// durak-server: the reference entry and game servers in one process. It prints one line on standard
// output once both listen, serves until SIGINT or SIGTERM, then ends every table with the stakes
// returned, closes the database and exits with status 0. Diagnostics go to standard error.

#include "platform/log.h"
#include "server/app/server_app.h"
#include "server/app/server_settings.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

extern "C" void request_stop(int)
{
    g_stop.store(true);
}

bool install_signal_handlers()
{
    struct sigaction action{};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace durak;

    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto line = server::read_command_line(args, server::process_environment());
    if (!line) {
        platform::log("durak-server: ", line.error());
        std::fputs(server::usage_text().data(), stderr);
        return 2;
    }
    if (line->help) {
        std::fputs(server::usage_text().data(), stdout);
        return 0;
    }
    // Installed before anything listens, so a stop that comes early is never lost.
    if (!install_signal_handlers()) {
        platform::log("durak-server: cannot install the signal handlers");
        return 1;
    }

    auto app = server::ServerApp::open(line->settings);
    if (!app) {
        platform::log("durak-server: ", app.error());
        return 1;
    }
    std::printf("%s\n", (*app)->listening_line().c_str());
    std::fflush(stdout);

    (*app)->run(g_stop);
    platform::log("durak-server: stopped");
    return 0;
}
