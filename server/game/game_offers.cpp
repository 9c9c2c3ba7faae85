/*
 * Works out what a settled game offers a player and keeps that sum with its time until it is
 * claimed, replaced or withdrawn.
 */
#include "server/game/game_offers.h"

#include <limits>

namespace durak::server {

std::int32_t game_offer_sum(const GameSettlement& settlement, std::int32_t stake)
{
    if (stake <= 0)
        return 0;
    if (!settlement.won)
        return settlement.coins_delta == 0 ? stake : 0;
    // The stake is not part of the winnings: a delta of 250 at stake 100 offers 150.
    const std::int64_t net = settlement.coins_delta - stake;
    if (net <= 0)
        return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(net, std::numeric_limits<std::int32_t>::max()));
}

void GameOffers::offer(AccountId account, std::int32_t sum, MonotonicTime now)
{
    if (sum <= 0) {
        m_offers.erase(account);
        return;
    }
    m_offers[account] = Offer{sum, now};
}

std::optional<std::int32_t> GameOffers::claim(AccountId account, MonotonicTime now)
{
    auto found = m_offers.find(account);
    if (found == m_offers.end())
        return std::nullopt;
    const Offer offer = found->second;
    // Erased before the age test, so an expired offer is used up too.
    m_offers.erase(found);
    if (now - offer.at > kValidFor)
        return std::nullopt;
    return offer.sum;
}

} // namespace durak::server
