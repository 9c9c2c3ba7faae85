#pragma once
// How often a rewarded coin video ("mon") pays. The server hears of a watched video only from the
// client's own "ILookedReklama:", so nothing proves that a video ran: a coin video pays at most once
// per video length and up to a number per calendar day (UTC), and the rest is refused. A real
// deployment would pay on the video provider's server-side callback instead, which no client can
// forge. The premium video's two-hour window is the store's (it outlives a restart); these counts
// are kept for the run only, so a restart of the server starts them afresh.
//
// One thread, as the game server that owns it.

#include "server/store/account_store.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace durak::server {

class CoinVideoLimits {
public:
    struct Refusal {
        std::string reason; // for the log
        std::string alert;  // for the player
    };

    explicit CoinVideoLimits(CoinVideoSettings settings) : m_settings(settings) {}

    // Why a coin video watched now may not be paid; nothing when it may.
    std::optional<Refusal> check(AccountId account, CalendarTime now) const;
    // Counts a coin video that was paid.
    void paid(AccountId account, CalendarTime now);

private:
    struct Watched {
        CalendarTime last{};
        std::int64_t day = 0; // days since 1970 of the count below
        int count = 0;
    };

    CoinVideoSettings m_settings;
    std::unordered_map<AccountId, Watched> m_watched;
};

} // namespace durak::server
