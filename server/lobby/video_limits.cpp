/*
 * Decides per account whether a coin video may pay; check() only looks and paid() records, so the
 * limits advance only when the caller reports each payment.
 */
#include "server/lobby/video_limits.h"

namespace durak::server {

namespace {

std::int64_t day_of(CalendarTime time)
{
    return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

} // namespace

std::optional<CoinVideoLimits::Refusal> CoinVideoLimits::check(AccountId account, CalendarTime now) const
{
    auto found = m_watched.find(account);
    if (found == m_watched.end())
        return m_settings.per_day > 0 ? std::nullopt
                                      : std::optional(Refusal{"coin videos pay nothing on this server",
                                                              "Награды за ролики на сегодня закончились"});
    const Watched& watched = found->second;
    // A count from another day is read as 0 here and reset only in paid(), as check() changes
    // nothing.
    const int today = watched.day == day_of(now) ? watched.count : 0;
    if (today >= m_settings.per_day)
        return Refusal{"coin video: " + std::to_string(m_settings.per_day) + " paid today already",
                       "Награды за ролики на сегодня закончились"};
    // With a length of 30 s and the last payment at second 100, second 110 is refused with 20 s to
    // wait, and second 130 passes.
    if (now < watched.last + m_settings.length) {
        const auto wait = (watched.last + m_settings.length - now).count();
        return Refusal{"coin video: the last one was paid less than " + std::to_string(m_settings.length.count()) +
                           " s ago",
                       "Следующий ролик можно посмотреть через " + std::to_string(wait) + " с"};
    }
    return std::nullopt;
}

void CoinVideoLimits::paid(AccountId account, CalendarTime now)
{
    Watched& watched = m_watched[account];
    const std::int64_t today = day_of(now);
    // The first payment of a new day starts the count again, so it ends at 1.
    if (watched.day != today) {
        watched.day = today;
        watched.count = 0;
    }
    ++watched.count;
    watched.last = now;
}

} // namespace durak::server
