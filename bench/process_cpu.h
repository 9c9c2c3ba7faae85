#pragma once
// The CPU time of another process, for the load tools' per-message figures.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

namespace durak::bench {

// The CPU time a process has used so far (user and system), from /proc/PID/stat; nothing when it
// cannot be read.
inline std::optional<double> process_cpu_seconds(int pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    char buffer[1024];
    const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    // The command name in parentheses may hold spaces; the fields after its ')' are plain.
    const char* rest = std::strrchr(buffer, ')');
    if (!rest)
        return std::nullopt;
    unsigned long utime = 0;
    unsigned long stime = 0;
    // After ')': state, then fields 4 to 13, then utime (14) and stime (15).
    if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return std::nullopt;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace durak::bench
