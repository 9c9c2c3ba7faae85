/*
 * Forks a child that appends its output to a log file and executes the program, while the parent
 * blocks until it ends and returns the raw wait status.
 */
#include "server/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace durak::server::testing {

int run_program(std::vector<std::string> argv, const std::string& log)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // execvp needs a null-terminated array of writable pointers; these lead into argv's own
        // strings.
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

} // namespace durak::server::testing
