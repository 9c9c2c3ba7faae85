#pragma once
// `durak-server` as a child process for tests: started with arguments and extra environment, its
// listening line read from standard output, stopped with a signal (SIGKILL when the object goes).

#include "server/support/protocol_client.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/types.h>

namespace durak::server::testing {

class ServerProcess {
public:
    // The environment is the test's own without its DURAK_ variables, plus `extra_env`. With
    // `error_log`, the program's standard error (its log) goes to that file.
    ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                  const std::string& error_log = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The first line on standard output, or empty after 10 s.
    std::string first_line();
    // Sends a signal and waits up to 10 s for the exit; the exit status (128 + signal when killed),
    // or -1.
    int stop(int signal);

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

struct Ports {
    std::uint16_t entry = 0;
    std::uint16_t game = 0;
};

// The ports of a listening line "listening entry=127.0.0.1:P game=127.0.0.1:Q"; a test failure and
// zeros for any other line.
Ports listening_ports(const std::string& line);

// Polls the clients until `done` holds; false after 10 s.
bool pump(std::initializer_list<ProtocolClient*> clients, const std::function<bool()>& done);

} // namespace durak::server::testing
