#pragma once
// Diagnostic log lines, never shown to the player. Each has a level (most are Info); by default they
// go to standard error as they are, and a program may install a writer that marks the level its own
// way (the server: the journal's priority prefix under systemd, else a timestamp and the level).
// Tests swap the sink to read what was logged; a sink takes the text without the level.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace durak::platform {

using LogSink = std::function<void(std::string_view line)>;

enum class LogLevel { Info, Warning, Error };
std::string_view to_string(LogLevel level);  // "info", "warning", "error"

// What writes a line when no sink takes it; empty restores plain standard error.
using LogWriter = std::function<void(LogLevel level, std::string_view line)>;
void set_log_writer(LogWriter writer);

// Replaces the process-wide sink and returns the previous one; an empty sink restores standard error.
LogSink set_log_sink(LogSink sink);

void log_line(std::string_view line);  // at Info
void log_line(LogLevel level, std::string_view line);

// log("decoded ", n, " records") writes the pieces as one line, at Info; log_warning and log_error
// at their levels: a refusal of what a peer sent is a warning, a failure of the server's own (the
// database, a socket) an error.
template <typename... Parts>
void log_at(LogLevel level, const Parts&... parts)
{
    std::ostringstream out;
    (out << ... << parts);
    log_line(level, out.str());
}
template <typename... Parts>
void log(const Parts&... parts)
{
    log_at(LogLevel::Info, parts...);
}
template <typename... Parts>
void log_warning(const Parts&... parts)
{
    log_at(LogLevel::Warning, parts...);
}
template <typename... Parts>
void log_error(const Parts&... parts)
{
    log_at(LogLevel::Error, parts...);
}

// Collects lines for the lifetime of the object and restores the previous sink afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text() const { return m_text; }
    bool contains(std::string_view needle) const { return m_text.find(needle) != std::string::npos; }

private:
    std::string m_text;
    LogSink m_previous;
};

} // namespace durak::platform
