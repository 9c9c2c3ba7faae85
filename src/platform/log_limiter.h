#pragma once
// Repeated log lines, limited per source and per kind. Whatever arrives from outside (a datagram, a
// message, a command) may be bad thousands of times a second; each kind of refusal from each source
// gets a few lines per window, each kind from all sources together a few more (a flood spread over
// many addresses stays as short as one from a single address), and what was left out is counted
// and said in one line per kind afterwards, so the log stays readable under a flood and still
// tells how big it was.
//
//   LogLimiter limits;
//   if (auto line = limits.admit(address, "bad datagram", now))
//       log("transport: ignored a datagram from ", address, line->suffix());
//   ...
//   limits.report(now, [](std::string_view text) { log(text); });   // now and then
//
// One thread. Times are milliseconds of whatever monotonic clock the owner uses.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace durak::platform {

class LogLimiter {
public:
    struct Limits {
        std::size_t lines_per_window = 5;            // lines of one kind from one source
        std::chrono::milliseconds window{10'000};
        std::size_t sources = 1024;                  // tracked at once; beyond, all count as one
        std::size_t lines_per_kind = 20;             // lines of one kind from all sources together
    };

    // An admitted line: `suppressed` lines of its kind from its source were left out before it.
    struct Admitted {
        std::size_t suppressed = 0;
        // " (12 more like it left out in the last 10 s)", or nothing.
        std::string suffix() const;
        std::chrono::milliseconds window{0};
    };

    LogLimiter() : LogLimiter(Limits{}) {}
    explicit LogLimiter(Limits limits) : m_limits(limits) {}

    // Whether a line of `kind` from `source` may be written now; nothing when it is left out (and
    // counted).
    std::optional<Admitted> admit(std::string_view source, std::string_view kind, std::chrono::milliseconds now);
    // Says, one line per kind, how many lines were left out in windows that have ended (and from
    // which source, or from how many), and forgets those windows.
    void report(std::chrono::milliseconds now, const std::function<void(std::string_view line)>& emit);

    std::size_t tracked() const { return m_entries.size(); }

private:
    struct Entry {
        std::chrono::milliseconds started{0};
        std::size_t written = 0;
        std::size_t suppressed = 0;
    };

    Limits m_limits;
    std::unordered_map<std::string, Entry> m_entries; // key: kind, '\n', source
    std::unordered_map<std::string, Entry> m_kinds;   // key: kind; all sources together
};

} // namespace durak::platform
