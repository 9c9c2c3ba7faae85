#pragma once
// The table's quick phrases on the server's side: who may say something now (one phrase a seat
// every kPhraseGap, the rest dropped without an answer), the refusals' log lines under a limiter,
// and how often a bot speaks. The relay itself is TableSession's (server/game/table_chat.cpp),
// because only the session knows who listens. Only numbers of the fixed set travel
// (core/quick_phrases.h), so nothing said needs moderation.

#include "platform/log_limiter.h"
#include "server/app/server_clock.h"
#include "server/game/cards.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace durak::server {

class TableChat {
public:
    static constexpr std::chrono::milliseconds kPhraseGap{3'000};

    TableChat(std::uint64_t seed, int seats) : m_random(seed), m_last(static_cast<std::size_t>(seats)) {}

    // Whether the seat may say something at `now`; an admitted phrase starts the seat's gap.
    bool admit(int seat, MonotonicTime now);
    // A new person in the seat starts with no gap.
    void forget(int seat);
    // One line for a refused phrase, unless lines of its kind from this table are left out now.
    void log_refusal(int room_code, std::string_view who, int seat, std::string_view why, MonotonicTime now);

    // A bot's phrase after its take or its win, now and then: the number, or nothing this time.
    std::optional<int> bot_after_take();
    std::optional<int> bot_after_win();

private:
    SeededRandom m_random;
    std::vector<std::optional<MonotonicTime>> m_last; // by seat: the last admitted phrase
    platform::LogLimiter m_log;
};

} // namespace durak::server
