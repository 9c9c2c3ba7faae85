#pragma once
// What the server counts for its operators, served as Prometheus text by the status listener
// (status_listener.h): the players connected, the tables playing and the rooms waiting, the moves
// and finished games, the refusals by reason, and how long a turn of the run loop and a store call
// take. One process-wide set, written by the game thread and read by the listener's thread, so
// every figure is an atomic (the refusals' table under its own lock).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace durak::server {

// A Prometheus histogram of durations with fixed bucket bounds, in seconds.
class DurationHistogram {
public:
    static constexpr std::array<double, 12> kBounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                     0.01,   0.025,   0.05,   0.1,   0.25,   1.0};
    void observe(std::chrono::nanoseconds duration);
    // The histogram's lines: the cumulative buckets, +Inf, the sum and the count.
    void write(std::string& out, std::string_view name) const;

private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> m_buckets{};  // the last: above every bound
    std::atomic<std::uint64_t> m_sum_ns{0};
    std::atomic<std::uint64_t> m_count{0};
};

struct Metrics {
    std::atomic<std::int64_t> players_connected{0};
    std::atomic<std::int64_t> tables_playing{0};
    std::atomic<std::int64_t> rooms_waiting{0};
    std::atomic<std::int64_t> store_queue_depth{0};   // store calls posted and not yet finished
    std::atomic<std::uint64_t> moves_total{0};
    std::atomic<std::uint64_t> games_finished_total{0};
    DurationHistogram turn_seconds;
    DurationHistogram store_call_seconds;

    // Counted by the reason's kind (the refusal without the names and numbers it quotes).
    void count_refusal(std::string_view kind);

    // The whole set in the Prometheus text format (version 0.0.4).
    std::string prometheus_text() const;

private:
    mutable std::mutex m_refusals_lock;
    std::map<std::string, std::uint64_t, std::less<>> m_refusals;
};

// The process's metrics.
Metrics& metrics();

} // namespace durak::server
