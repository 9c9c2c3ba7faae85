#pragma once
// The results screen's offer: after a game the player may watch a rewarded video to have the
// game's sum paid once more, what was won after a win ("УДВОИТЬ СУММУ") or the stake after a loss
// ("ВЕРНУТЬ СТАВКУ"). The table records the sum when it settles the game; the player's
// "ILookedReklama:game" claims it. One offer per account, the latest game's, claimed at most once
// and only for a while after the game; a draw, a free table and a game left early offer nothing.
//
// Like the coin videos' counts these live for the run only. One thread, as the game server that
// owns it.

#include "server/store/account_store.h"
#include "server/app/server_clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace durak::server {

// What one settled game offers a player: the net winnings after a win, the stake after a loss,
// nothing otherwise.
std::int32_t game_offer_sum(const GameSettlement& settlement, std::int32_t stake);

class GameOffers {
public:
    // How long after its game an offer may be claimed: the results screen and a video, with room.
    static constexpr std::chrono::minutes kValidFor{10};

    // The latest game's offer replaces an earlier one; a sum of 0 or less takes any offer away.
    void offer(AccountId account, std::int32_t sum, MonotonicTime now);
    // The sum to pay, once; nothing when there is no offer or it has run out.
    std::optional<std::int32_t> claim(AccountId account, MonotonicTime now);
    bool holds(AccountId account) const { return m_offers.contains(account); }

private:
    struct Offer {
        std::int32_t sum = 0;
        MonotonicTime at{};
    };
    std::unordered_map<AccountId, Offer> m_offers;
};

} // namespace durak::server
