/*
 * Decides whether a repeated log line may be written and counts the ones held back. admit() keeps
 * one entry per kind and source, with a window that starts at the entry's first line. A held-back
 * count comes out once: either through the next line admitted after the window ends, or through
 * report(), which also removes ended entries and so makes room in the table.
 */
#include "platform/log_limiter.h"

namespace durak::platform {

namespace {

constexpr std::string_view kOtherSources = "other sources";

// The newline lets report() split the key again at the first one, so a kind must not contain a
// newline; a source may.
std::string key_of(std::string_view kind, std::string_view source)
{
    std::string key;
    key.reserve(kind.size() + 1 + source.size());
    key.append(kind).append(1, '\n').append(source);
    return key;
}

// Rounds up to whole seconds: 1500 ms gives "2 s", 10000 ms gives "10 s".
std::string seconds_text(std::chrono::milliseconds window)
{
    return std::to_string((window.count() + 999) / 1000) + " s";
}

} // namespace

std::string LogLimiter::Admitted::suffix() const
{
    if (suppressed == 0)
        return {};
    return " (" + std::to_string(suppressed) + " more like it left out in the last " + seconds_text(window) + ")";
}

std::optional<LogLimiter::Admitted> LogLimiter::admit(std::string_view source, std::string_view kind,
                                                      std::chrono::milliseconds now)
{
    std::string key = key_of(kind, source);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        // A flood from many sources must not grow the table without end: past the limit the new
        // sources share one entry.
        if (m_entries.size() >= m_limits.sources) {
            // The shared entry is kept per kind and may itself be added past the limit.
            key = key_of(kind, kOtherSources);
            found = m_entries.find(key);
        }
        if (found == m_entries.end())
            found = m_entries.emplace(std::move(key), Entry{now, 0, 0}).first;
    }
    Entry& entry = found->second;
    Admitted admitted;
    admitted.window = m_limits.window;
    // With the default limits, 12 lines at time 0 give 5 admitted and 7 suppressed. A line at
    // 10000 ms then carries the 7 away, opens a new window and is the first line in it.
    if (now - entry.started >= m_limits.window) {
        admitted.suppressed = entry.suppressed;
        entry = Entry{now, 0, 0};
    }
    if (entry.written >= m_limits.lines_per_window) {
        ++entry.suppressed;
        return std::nullopt;
    }
    ++entry.written;
    return admitted;
}

// emit must not call back into this limiter, since the loop holds an iterator and a reference into
// the table.
void LogLimiter::report(std::chrono::milliseconds now, const std::function<void(std::string_view line)>& emit)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry& entry = it->second;
        if (now - entry.started < m_limits.window) {
            ++it;
            continue;
        }
        if (entry.suppressed > 0) {
            const std::size_t split = it->first.find('\n');
            emit("left out " + std::to_string(entry.suppressed) + " more lines of \"" + it->first.substr(0, split) +
                 "\" from " + it->first.substr(split + 1) + " in " + seconds_text(m_limits.window));
        }
        it = m_entries.erase(it);
    }
}

} // namespace durak::platform
