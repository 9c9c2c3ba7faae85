#include "platform/log_limiter.h"

#include <map>

namespace durak::platform {

namespace {

constexpr std::string_view kOtherSources = "other sources";
constexpr std::string_view kOtherKinds = "other kinds";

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
            key = key_of(kind, kOtherSources);
            found = m_entries.find(key);
        }
        if (found == m_entries.end())
            found = m_entries.emplace(std::move(key), Entry{now, 0, 0}).first;
    }
    Entry& entry = found->second;
    Admitted admitted;
    admitted.window = m_limits.window;
    if (now - entry.started >= m_limits.window) {
        admitted.suppressed = entry.suppressed;
        entry = Entry{now, 0, 0};
    }
    if (entry.written >= m_limits.lines_per_window) {
        ++entry.suppressed;
        return std::nullopt;
    }

    // The kind across all sources: kinds are few, but bounded all the same.
    auto kind_entry = m_kinds.find(std::string(kind));
    if (kind_entry == m_kinds.end()) {
        std::string kind_key(m_kinds.size() >= m_limits.sources ? kOtherKinds : kind);
        kind_entry = m_kinds.try_emplace(std::move(kind_key), Entry{now, 0, 0}).first;
    }
    Entry& all = kind_entry->second;
    if (now - all.started >= m_limits.window)
        all = Entry{now, 0, 0};
    if (all.written >= m_limits.lines_per_kind) {
        // Counted against the source, so that its next line and the report say it.
        ++entry.suppressed;
        return std::nullopt;
    }
    ++all.written;
    ++entry.written;
    return admitted;
}

void LogLimiter::report(std::chrono::milliseconds now, const std::function<void(std::string_view line)>& emit)
{
    // One line a kind, however many sources it came from: a report of a flood is not a flood.
    struct LeftOut {
        std::size_t lines = 0;
        std::size_t sources = 0;
        std::string source; // the one source, while there is one
    };
    std::map<std::string, LeftOut> by_kind;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry& entry = it->second;
        if (now - entry.started < m_limits.window) {
            ++it;
            continue;
        }
        if (entry.suppressed > 0) {
            const std::size_t split = it->first.find('\n');
            LeftOut& left = by_kind[it->first.substr(0, split)];
            left.lines += entry.suppressed;
            ++left.sources;
            left.source = it->first.substr(split + 1);
        }
        it = m_entries.erase(it);
    }
    std::erase_if(m_kinds, [&](const auto& kind) { return now - kind.second.started >= m_limits.window; });
    for (const auto& [kind, left] : by_kind) {
        const std::string from = left.sources == 1 ? left.source : std::to_string(left.sources) + " sources";
        emit("left out " + std::to_string(left.lines) + " more lines of \"" + kind + "\" from " + from + " in " +
             seconds_text(m_limits.window));
    }
}

} // namespace durak::platform
