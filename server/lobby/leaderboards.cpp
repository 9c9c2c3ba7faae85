/*
 * Answers the two statistics commands, a leaderboard and one player's figures, and keeps recently
 * read leaderboard data so that repeated requests do not each reach the account store. A
 * leaderboard request takes the shared top lines and the asker's own line from the cache, which
 * reads the store when its copy has aged to kFresh, and sends one notice built from both. The two
 * parts age separately, so the asker's own line can briefly disagree with the top list. Player
 * figures bypass the cache and are read from the store on every request.
 */
#include "server/lobby/leaderboards.h"

#include "core/leaderboards.h"
#include "server/lobby/game_server.h"
#include "server/net/command.h"

namespace durak::server {

// --- The cache ------------------------------------------------------------------------------------

const std::vector<LeaderEntry>* LeaderboardCache::top(AccountStore& store, Leaderboard board, MonotonicTime now,
                                                      CalendarTime calendar)
{
    Top& top = m_tops[static_cast<std::size_t>(board)];
    // Age is measured on the monotonic clock; the calendar time is just passed on to the store's
    // query.
    if (!top.read_at || now - *top.read_at >= kFresh) {
        ++m_reads;
        auto read = store.load_leaders(board, calendar, static_cast<std::int64_t>(core::kLeadersShown));
        // read_at stays as it was, so the next call tries the store again at once. The result is
        // null when no read has succeeded yet.
        if (!read)
            return top.read_at ? &top.lines : nullptr; // the last good read stays, until the store answers
        top.lines = std::move(*read);
        top.read_at = now;
    }
    // Points into the cache: a later refresh of the same board replaces these lines, so use them
    // before calling again.
    return &top.lines;
}

std::optional<LeaderEntry> LeaderboardCache::own(AccountStore& store, Leaderboard board, AccountId account,
                                                 MonotonicTime now, CalendarTime calendar)
{
    auto& lines = m_own[static_cast<std::size_t>(board)];
    if (auto kept = lines.find(account); kept != lines.end() && now - kept->second.read_at < kFresh)
        return kept->second.line;
    ++m_reads;
    auto read = store.load_rank(board, account, calendar);
    // Unlike the top list, an expired own line is not handed out when the store fails.
    if (!read)
        return std::nullopt;
    // Bounds the memory by dropping the whole board's own lines at the limit; those players are
    // read again when they next ask.
    if (lines.size() >= kOwnLinesKept)
        lines.clear();
    lines[account] = Own{now, *read};
    return *read;
}

// --- The game server's commands -------------------------------------------------------------------

namespace {

core::LeaderLine line_of(const LeaderEntry& e)
{
    return core::LeaderLine{static_cast<int>(e.rank), e.name, e.avatar, e.ramka, static_cast<int>(e.level),
                            static_cast<int>(e.points), static_cast<int>(e.week_wins)};
}

} // namespace

void GameServer::leaders(platform::PeerId peer, const Identity& me, int board_number)
{
    // Must come before the choice below, which would treat any other number as WeekWins.
    if (board_number != core::kBoardWeekWins && board_number != core::kBoardLevel) {
        refuse(peer, "\"Leaders\" asks for board " + std::to_string(board_number) + ", which does not exist");
        return;
    }
    const auto board = board_number == core::kBoardLevel ? Leaderboard::Level : Leaderboard::WeekWins;
    const MonotonicTime now = m_clock.monotonic_now();
    const CalendarTime calendar = m_clock.calendar_now();
    const auto* top = m_leaders.top(m_store, board, now, calendar);
    const auto own = m_leaders.own(m_store, board, me.account, now, calendar);
    if (!top || !own)
        return; // the store logged why; the panel keeps what it showed
    core::LeadersBoard out;
    out.board = board_number;
    for (const LeaderEntry& entry : *top)
        out.top.push_back(line_of(entry));
    out.own = line_of(*own);
    if (auto text = core::leaders_notice(out))
        send_notice(peer, *text);
}

void GameServer::player_stats(platform::PeerId peer, std::string_view name)
{
    auto account = m_store.find_account(name);
    if (!account || !*account) {
        refuse(peer, "\"PlayerStats\" names \"" + log_text(name) + "\", who has no account");
        return;
    }
    auto profile = m_store.load_profile(**account);
    auto stats = m_store.load_stats(**account, m_clock.calendar_now());
    if (!profile || !stats)
        return;
    // Caps a 64-bit count at the largest int: 3,000,000,000 is sent as 2,147,483,647 instead of
    // wrapping.
    const auto whole = [](std::int64_t n) { return static_cast<int>(std::min<std::int64_t>(n, 2'147'483'647)); };
    const core::PlayerFigures figures{profile->Name,        profile->Llv,           whole(stats->games),
                                      whole(stats->wins),   whole(stats->losses),   whole(stats->draws),
                                      whole(stats->streak), whole(stats->best_streak), whole(stats->week_wins)};
    if (auto text = core::player_stats_notice(figures))
        send_notice(peer, *text);
}

} // namespace durak::server
