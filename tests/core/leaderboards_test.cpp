// The leaderboards' and figures' notices as both sides write and read them, the board lines'
// figures in Russian with the plural of "победа", and the win rate.

#include "core/leaderboards.h"

#include <gtest/gtest.h>

namespace durak::core {
namespace {

// Writes both kinds of notice and parses them back, so writer and parser must change together.
// Names outside ASCII are included to show they survive the trip.
TEST(Leaderboards, NoticesAreReadBackAsWrittenAndOthersAreRefused)
{
    LeadersBoard board;
    board.board = kBoardLevel;
    board.top = {{1, "Анна", "3", "2", 7, 120, 0}, {2, "bob", "1", "1", 6, 0, 0}};
    board.own = {55, "vera", "12", "1", 2, 40, 0};
    const auto text = leaders_notice(board);
    ASSERT_TRUE(text);
    EXPECT_EQ(parse_leaders_notice(*text), board);

    const PlayerFigures figures{"Анна", 7, 30, 12, 15, 3, 2, 6, 4};
    EXPECT_EQ(parse_player_stats_notice(*player_stats_notice(figures)), figures);
    EXPECT_EQ(win_rate_percent(figures), 40);
    // Default-built figures must give 0 rather than divide by zero.
    EXPECT_EQ(win_rate_percent(PlayerFigures{}), 0);

    // Both parsers get each text, and one acceptance is enough to make the condition true and fail
    // the case.
    for (std::string_view bad : {"Leaders:2|{}", "Leaders:x|{}", "Leaders:0{}", "Leaders:0|not json",
                                 "PlayerStats|[", "QuickPhrase:1:2"})
        EXPECT_FALSE(parse_leaders_notice(bad) || parse_player_stats_notice(bad)) << bad;
}

TEST(Leaderboards, TheWeeksFigureTakesThePluralOfItsNumber)
{
    // The last digit picks the form, except that 11 to 14 take the third: 22 gives "победы" but 12
    // gives "побед". The case 111 shows that the last two digits decide, not the whole number.
    const struct {
        int wins;
        std::string_view shown;
    } cases[] = {{1, "1 победа"}, {2, "2 победы"}, {4, "4 победы"}, {5, "5 побед"}, {11, "11 побед"},
                 {12, "12 побед"}, {21, "21 победа"}, {22, "22 победы"}, {111, "111 побед"}, {0, "0 побед"}};
    for (const auto& c : cases)
        EXPECT_EQ(leader_figure(kBoardWeekWins, LeaderLine{1, "a", "", "", 1, 0, c.wins}), c.shown);
    // The level board reads the fifth and sixth values of the line, 5 and 120, and ignores the
    // wins.
    EXPECT_EQ(leader_figure(kBoardLevel, LeaderLine{1, "a", "", "", 5, 120, 0}), "Ур. 5 · 120 оп.");
}

} // namespace
} // namespace durak::core
