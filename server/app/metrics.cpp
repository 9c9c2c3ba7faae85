/*
 * Turns durations and counts into the plain text a Prometheus scrape reads. Recording is kept
 * cheap: a duration costs three relaxed atomic additions, a refusal one map lookup under a lock.
 * The work is left to prometheus_text(), which loads the current values, adds up the buckets and
 * builds a new string on each call. Callers reach the shared set through metrics().
 */
#include "server/app/metrics.h"

#include <cstdio>

namespace durak::server {

namespace {

std::string number(double value)
{
    char text[64];
    // Nine significant digits without trailing zeros keep the bounds short and exact as labels:
    // 0.00025 stays "0.00025" and 1.0 becomes "1".
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A label value as the text format wants it: backslash, quote and line feed escaped.
std::string label_value(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        // A raw line feed would end the sample in the middle of its label, so it is replaced whole
        // and skips the append below.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

void DurationHistogram::observe(std::chrono::nanoseconds duration)
{
    const double seconds = std::chrono::duration<double>(duration).count();
    std::size_t bucket = 0;
    // A duration equal to a bound stays in that bucket, as "le" demands. 0.0003 s passes 0.0001
    // and 0.00025 and lands at index 2; anything above 1.0 s ends at index 12, the extra slot.
    while (bucket < kBounds.size() && seconds > kBounds[bucket])
        ++bucket;
    m_buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // A negative duration adds 0, since the cast to unsigned would wrap it into a huge sum.
    m_sum_ns.fetch_add(static_cast<std::uint64_t>(duration.count() > 0 ? duration.count() : 0), std::memory_order_relaxed);
    m_count.fetch_add(1, std::memory_order_relaxed);
}

void DurationHistogram::write(std::string& out, std::string_view name) const
{
    const std::string base(name);
    out += "# TYPE " + base + " histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBounds.size(); ++i) {
        // Each slot holds only its own range, so the running total is made here: slots 2, 0, 3 are
        // written as 2, 2, 5.
        cumulative += m_buckets[i].load(std::memory_order_relaxed);
        out += base + "_bucket{le=\"" + number(kBounds[i]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    cumulative += m_buckets[kBounds.size()].load(std::memory_order_relaxed);
    out += base + "_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
    out += base + "_sum " + number(static_cast<double>(m_sum_ns.load(std::memory_order_relaxed)) / 1e9) + "\n";
    out += base + "_count " + std::to_string(m_count.load(std::memory_order_relaxed)) + "\n";
}

void Metrics::count_refusal(std::string_view kind)
{
    std::lock_guard lock(m_refusals_lock);
    // The map's transparent comparison looks up the view directly; a string is built only for a
    // kind not seen before.
    auto found = m_refusals.find(kind);
    if (found == m_refusals.end())
        found = m_refusals.emplace(std::string(kind), 0).first;
    ++found->second;
}

std::string Metrics::prometheus_text() const
{
    std::string out;
    auto gauge = [&](const char* name, const char* help, std::int64_t value) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + " " +
               std::to_string(value) + "\n";
    };
    auto counter = [&](const char* name, const char* help, std::uint64_t value) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n" + name + " " +
               std::to_string(value) + "\n";
    };
    gauge("durak_players_connected", "Game connections bound to a player.", players_connected.load());
    gauge("durak_tables_playing", "Rooms whose game is running.", tables_playing.load());
    gauge("durak_rooms_waiting", "Rooms waiting for players or for ready.", rooms_waiting.load());
    gauge("durak_store_queue_depth", "Store calls handed to the store's thread and not yet finished.",
          store_queue_depth.load());
    counter("durak_moves_total", "Moves the tables accepted, people's and bots'.", moves_total.load());
    counter("durak_games_finished_total", "Games played to their end.", games_finished_total.load());
    out += "# HELP durak_refusals_total Commands and messages refused, by reason.\n"
           "# TYPE durak_refusals_total counter\n";
    {
        // Held for the loop only, because count_refusal() may insert a kind meanwhile.
        std::lock_guard lock(m_refusals_lock);
        for (const auto& [kind, count] : m_refusals)
            out += "durak_refusals_total{reason=\"" + label_value(kind) + "\"} " + std::to_string(count) + "\n";
    }
    out += "# HELP durak_turn_seconds One turn of the run loop: the network served, the tables' time passed.\n";
    turn_seconds.write(out, "durak_turn_seconds");
    out += "# HELP durak_store_call_seconds One account-store transaction, retries included.\n";
    store_call_seconds.write(out, "durak_store_call_seconds");
    return out;
}

Metrics& metrics()
{
    static Metrics process_metrics;
    return process_metrics;
}

} // namespace durak::server
