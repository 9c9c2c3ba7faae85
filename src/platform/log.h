#pragma once
// Diagnostic log lines. They carry no level and are never shown to the player; by default they go to
// standard error. Tests swap the sink to read what was logged.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace durak::platform {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the process-wide sink and returns the previous one; an empty sink restores standard error.
LogSink set_log_sink(LogSink sink);

void log_line(std::string_view line);

// log("decoded ", n, " records") writes the pieces as one line.
template <typename... Parts>
void log(const Parts&... parts)
{
    std::ostringstream out;
    (out << ... << parts);
    log_line(out.str());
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
