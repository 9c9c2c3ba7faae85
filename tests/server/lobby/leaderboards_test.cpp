// The leaderboards and figures as the game server serves them: after a game the winner leads the
// week's board and every player gets its own line; another player's figures by nickname; an
// unknown board or nickname answered with nothing; and the cache that reads a board at most once
// every few seconds however often it is asked for.

#include "server/support/table_driver.h"

#include "core/leaderboards.h"
#include "platform/log.h"
#include "server/lobby/leaderboards.h"
#include "server/store/sqlite_store.h"

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

class LeaderboardsTest : public TableTest {
protected:
    void SetUp() override
    {
        start_game_of_two();
        // The deal is the server's own random one, and about one game in fifteen is drawn, which
        // names no winner to lead the board: the two then play another.
        for (int game = 0; game < 5; ++game) {
            ASSERT_TRUE(play_to_the_end(5 + static_cast<std::uint64_t>(game)));
            winner = last_snapshot(*seated[0])->Who_Win;
            ++games;
            if (winner != -2)
                return;
            ready_all();
        }
        FAIL() << "five drawn games in a row";
    }

    template <typename T, typename Parse>
    std::optional<T> ask(ProtocolClient& client, const std::string& command, std::string_view prefix, Parse parse)
    {
        const std::size_t before = notices_starting(client, prefix).size();
        client.send_command(command);
        settle(client);
        const auto answers = notices_starting(client, prefix);
        if (answers.size() == before)
            return std::nullopt;
        return parse(answers.back());
    }
    std::optional<core::LeadersBoard> leaders(int seat, int board)
    {
        return ask<core::LeadersBoard>(*seated[static_cast<std::size_t>(seat)],
                                       "Leaders:" + std::to_string(board) + ":" + names[static_cast<std::size_t>(seat)],
                                       core::kLeadersNotice, core::parse_leaders_notice);
    }
    std::optional<core::PlayerFigures> figures(int seat, const std::string& of)
    {
        return ask<core::PlayerFigures>(*seated[static_cast<std::size_t>(seat)], "PlayerStats:" + of,
                                        core::kPlayerStatsNotice, core::parse_player_stats_notice);
    }

    int winner = 0;
    int games = 0;  // played, the drawn ones before the won one included
};

TEST_F(LeaderboardsTest, TheWinnerLeadsTheWeekAndEachPlayerSeesItsOwnLine)
{
    const int loser = 1 - winner;
    auto week = leaders(loser, core::kBoardWeekWins);
    ASSERT_TRUE(week);
    ASSERT_EQ(week->top.size(), 1u);
    EXPECT_EQ(week->top[0].rank, 1);
    EXPECT_EQ(week->top[0].Name, names[static_cast<std::size_t>(winner)]);
    EXPECT_EQ(week->top[0].week_wins, 1);
    EXPECT_EQ(week->own.rank, 0) << "no win this week: not on the board";
    EXPECT_EQ(week->own.Name, names[static_cast<std::size_t>(loser)]);

    auto level = leaders(winner, core::kBoardLevel);
    ASSERT_TRUE(level);
    ASSERT_EQ(level->top.size(), 2u);
    EXPECT_EQ(level->own.rank, level->top[0].Name == names[static_cast<std::size_t>(winner)] ? 1 : 2);
    EXPECT_EQ(level->own.Llv, level->top[static_cast<std::size_t>(level->own.rank - 1)].Llv);
}

TEST_F(LeaderboardsTest, AnotherPlayersFiguresComeByNickname)
{
    auto theirs = figures(1 - winner, names[static_cast<std::size_t>(winner)]);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->Name, names[static_cast<std::size_t>(winner)]);
    EXPECT_EQ(theirs->games, games);
    EXPECT_EQ(theirs->wins, 1);
    EXPECT_EQ(theirs->best_streak, 1);
    EXPECT_GE(theirs->Llv, 1);
    if (games == 1)
        EXPECT_EQ(core::win_rate_percent(*theirs), 100);
    else
        EXPECT_LT(core::win_rate_percent(*theirs), 100) << "a drawn game is one played and not won";
}

TEST_F(LeaderboardsTest, AnUnknownBoardOrNicknameIsAnsweredWithNothing)
{
    platform::LogCapture log;
    EXPECT_FALSE(leaders(0, 2));
    EXPECT_FALSE(figures(0, "nobody_here"));
    EXPECT_TRUE(log.contains("which does not exist")) << log.text();
    EXPECT_TRUE(log.contains("who has no account")) << log.text();
}

TEST(LeaderboardCache, ABoardIsReadAtMostOnceEveryFewSeconds)
{
    TempDir dir;
    auto store = SqliteStore::open(dir.path() / "accounts.sqlite3");
    ASSERT_TRUE(store) << store.error();
    auto anna = store->register_account("anna", "1");
    ASSERT_TRUE(anna);
    const CalendarTime calendar(std::chrono::seconds(1'704'100'000));
    LeaderboardCache cache;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(cache.top(*store, Leaderboard::Level, MonotonicTime(i), calendar));
        ASSERT_TRUE(cache.own(*store, Leaderboard::Level, *anna, MonotonicTime(i), calendar));
    }
    EXPECT_EQ(cache.reads(), 2u);
    EXPECT_TRUE(cache.top(*store, Leaderboard::WeekWins, MonotonicTime(0), calendar)->empty());

    // A win shows once the board is read again.
    const SeatSettlement win[] = {{*anna, GameSettlement{0, 10, true, 0, GameResult::Win, calendar}}};
    ASSERT_TRUE(store->settle_table(win).front());
    EXPECT_TRUE(cache.top(*store, Leaderboard::WeekWins, LeaderboardCache::kFresh - 1ms, calendar)->empty());
    const auto* fresh = cache.top(*store, Leaderboard::WeekWins, LeaderboardCache::kFresh, calendar);
    ASSERT_TRUE(fresh && fresh->size() == 1u);
    EXPECT_EQ(fresh->front().week_wins, 1);
}

} // namespace
} // namespace durak::server::testing
