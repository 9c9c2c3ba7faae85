/*
 * Runs the server binary as a child process with its standard output on a pipe, and holds waiting
 * helpers for the tests around it. The constructor spawns the child and keeps its pid and the
 * pipe's read end. first_line reads the announcement from that pipe, listening_ports turns it into
 * numbers, and stop or the destructor ends the child and collects its exit. pump polls clients
 * until a condition holds or ten seconds pass.
 */
#include "server/support/server_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace durak::server::testing {

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                             const std::string& error_log)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on standard
    // output loses the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!error_log.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);

    std::vector<std::string> argv_text = {DURAK_SERVER_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers go into the strings of argv_text, so that vector must be complete before the
    // first one is taken.
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("DURAK_"))
            env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int spawned = posix_spawn(&m_pid, DURAK_SERVER_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Kept even when the spawn failed: the destructor closes it, and first_line then meets end of
    // file and returns empty.
    m_out = out[0];
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << DURAK_SERVER_BINARY;
        m_pid = -1;
    }
}

ServerProcess::~ServerProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        ::close(m_out);
}

std::string ServerProcess::first_line()
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{m_out, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[256];
        const ssize_t got = ::read(m_out, buffer, sizeof buffer);
        // Zero means the child closed its output before finishing a line.
        if (got <= 0)
            return {};
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

int ServerProcess::stop(int signal)
{
    ::kill(m_pid, signal);
    // A pidfd turns readable when the process exits, which gives poll a time limit that waitpid
    // lacks.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd >= 0) {
        pollfd wait{pidfd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 10'000);
        ::close(pidfd);
        // m_pid stays set here, so the destructor still kills and collects the child.
        if (ready <= 0)
            return -1;
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // The system may reuse a collected pid, so the destructor must not signal it.
    m_pid = -1;
    // An exit code passes through; death by SIGTERM (15) gives 128 + 15 = 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}


Ports listening_ports(const std::string& line)
{
    static const std::regex form(R"(listening entry=127\.0\.0\.1:(\d+) game=127\.0\.0\.1:(\d+))");
    std::smatch match;
    if (!std::regex_match(line, match, form)) {
        ADD_FAILURE() << "not the listening line: '" << line << "'";
        return {};
    }
    return {static_cast<std::uint16_t>(std::stoi(match[1])), static_cast<std::uint16_t>(std::stoi(match[2]))};
}

bool pump(std::initializer_list<ProtocolClient*> clients, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so success on the last poll still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        for (ProtocolClient* client : clients)
            client->poll(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace durak::server::testing
