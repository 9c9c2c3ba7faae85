// What a game at the table counts in the players' statistics, over real ENet: a game played to its
// end counts the finishers' wins and the loser's loss (or the draw); a game the table finished for
// a player after its time-outs is that player's game but not its win; a game broken off by a
// leaver counts for nobody.

#include "server/support/table_driver.h"

#include "server/store/sqlite_store.h"

#include <algorithm>

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

class TableStatsTest : public TableTest {
protected:
    void SetUp() override
    {
        start_game_of_two();
    }

    PlayerStats stats_of(std::string_view name)
    {
        finish_store_calls();
        auto store = SqliteStore::open(database());
        if (!store)
            throw std::runtime_error(store.error());
        auto account = store->find_account(name);
        if (!account || !*account)
            throw std::runtime_error("no account " + std::string(name));
        auto stats = store->load_stats(**account, clock.calendar_now());
        if (!stats)
            throw std::runtime_error(stats.error());
        return *stats;
    }
};

TEST_F(TableStatsTest, AGamePlayedToItsEndCountsTheWinAndTheLoss)
{
    ASSERT_TRUE(play_to_the_end(11));
    const core::Tables& end = *last_snapshot(*seated[0]);
    const PlayerStats a = stats_of("anna");
    const PlayerStats b = stats_of("boris");
    EXPECT_EQ(a.games, 1);
    EXPECT_EQ(b.games, 1);
    if (end.Who_Win == -2) {
        EXPECT_EQ(a.draws + b.draws, 2);
    } else {
        const PlayerStats& winner = end.Who_Win == 0 ? a : b;
        const PlayerStats& loser = end.Who_Win == 0 ? b : a;
        EXPECT_EQ(winner, (PlayerStats{1, 1, 0, 0, 1, 1, 1}));
        EXPECT_EQ(loser, (PlayerStats{1, 0, 1, 0, 0, 0, 0}));
    }
}

TEST_F(TableStatsTest, AGameTheTableFinishedAfterTimeOutsIsAGameButNoWin)
{
    // Nobody moves: the table plays for both after their time-outs, and then to the end.
    for (int step = 0; step < 4000 && table().games_played() == 0; ++step) {
        clock.advance(1s);
        int turns = 0;
        (void)pump_until([&] { return turns++ == 2; });
    }
    ASSERT_EQ(table().games_played(), 1);
    for (const char* name : {"anna", "boris"}) {
        const PlayerStats s = stats_of(name);
        EXPECT_EQ(s.games, 1) << name;
        EXPECT_EQ(s.wins, 0) << name;
        EXPECT_EQ(stored_profile(name).Pobed, 0) << name;
    }
}

TEST_F(TableStatsTest, AGameBrokenOffCountsForNobody)
{
    seated[1]->send_command("ILivedFormStol");
    settle(*seated[1]);
    settle(*seated[0]);
    for (const char* name : {"anna", "boris"})
        EXPECT_EQ(stats_of(name), PlayerStats{}) << name;
}

} // namespace
} // namespace durak::server::testing
