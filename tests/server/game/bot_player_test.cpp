/*
 * Fills a six-seat room with one person and bots from a seeded generator, checking each bot before
 * it sits down, then samples the thinking pause for its range and variety.
 */
#include "server/game/bot_player.h"

#include <gtest/gtest.h>

#include <set>

namespace durak::server {
namespace {

TEST(BotPlayer, BotsAtATableHaveDistinctNamesNoPersonCanRegister)
{
    RoomSettings settings;
    settings.seats = 6;
    Room room(1, settings, "anna");
    room.sit(Seat{7, 1, "anna", false, false});
    SeededRandom random(3);
    // Starting with the person's name makes a bot called anna fail the insert below.
    std::set<std::string> names{"anna"};
    while (!room.full()) {
        Seat bot = make_bot(room, random);
        EXPECT_TRUE(bot.bot);
        EXPECT_EQ(bot.peer, platform::kNoPeer);
        EXPECT_EQ(bot.account, 0);
        EXPECT_FALSE(validate_nickname(bot.name)) << bot.name;
        EXPECT_TRUE(names.insert(bot.name).second) << "two bots called " << bot.name;
        const FriendSummary shown = bot_summary(bot);
        EXPECT_EQ(shown.Name, bot.name);
        EXPECT_EQ(shown.Koloda, "def") << "a bot has no skill animations";
        EXPECT_FALSE(shown.Avatar.empty());
        // Comes last because the checks above still read the bot; each seat taken brings the loop
        // nearer its end.
        room.sit(std::move(bot));
    }
}

TEST(BotPlayer, ABotThinksAboutASecondLikeAPerson)
{
    SeededRandom random(11);
    std::set<long long> seen;
    for (int i = 0; i < 200; ++i) {
        const auto think = bot_think_time(std::chrono::milliseconds(1000), random).count();
        EXPECT_GE(think, 800);
        EXPECT_LE(think, 1200);
        seen.insert(think);
    }
    // 800 to 1200 holds 401 whole values, so repeats among 200 draws are expected.
    EXPECT_GT(seen.size(), 50U) << "not the same pause every time";
    EXPECT_EQ(bot_think_time(std::chrono::milliseconds(0), random).count(), 0);
}

} // namespace
} // namespace durak::server
