/*
 * Hands each log line to one destination: the sink if set, else the writer, else standard error.
 * One mutex guards both callables and stays locked while they run, so lines from different threads
 * do not mix. It is not recursive, so a sink or writer must not log or replace either callable
 * itself.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace durak::platform {

namespace {

// The server logs from its own thread when it runs inside the client, so the sink is guarded.
std::mutex g_mutex;
LogSink g_sink;
LogWriter g_writer;

} // namespace

LogSink set_log_sink(LogSink sink)
{
    std::lock_guard lock(g_mutex);
    LogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

std::string_view to_string(LogLevel level)
{
    switch (level) {
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Info: break;
    }
    return "info";
}

void set_log_writer(LogWriter writer)
{
    std::lock_guard lock(g_mutex);
    g_writer = std::move(writer);
}

void log_line(std::string_view line) { log_line(LogLevel::Info, line); }

void log_line(LogLevel level, std::string_view line)
{
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    if (g_writer) {
        g_writer(level, line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

LogCapture::LogCapture()
{
    m_previous = set_log_sink([this](std::string_view line) {
        m_text.append(line);
        m_text.push_back('\n');
    });
}

// Nested captures must end in reverse order, or the inner one would reinstall a sink whose object
// is gone.
LogCapture::~LogCapture() { set_log_sink(std::move(m_previous)); }

} // namespace durak::platform
