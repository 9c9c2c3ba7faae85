// Quick phrases at the table over real ENet: the relay to everybody who opened the table, the
// sender included; one phrase a seat every three seconds, the rest dropped unanswered and logged
// under the limiter; numbers outside the fixed set refused; and the bots' phrases now and then.

#include "server/support/table_driver.h"

#include "core/quick_phrases.h"
#include "platform/log.h"
#include "server/game/table_chat.h"

#include <set>

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

class TableChatTest : public TableTest {
protected:
    void SetUp() override
    {
        settings.bots = false;
        start_server();
        open_table({"anna", "boris", "vera"}, TableSpec{3, 36, "0:0:0", 100});
    }

    void say(int seat, int number)
    {
        seated[static_cast<std::size_t>(seat)]->send_command("QuickPhrase:" + std::to_string(number) + ":" +
                                                             room_text() + ":" + std::to_string(seat));
    }
    void settle_all()
    {
        for (ProtocolClient* client : seated)
            settle(*client);
    }
    std::vector<std::string> heard(int seat) const
    {
        return notices_starting(*seated[static_cast<std::size_t>(seat)], core::kQuickPhraseNotice);
    }
};

TEST_F(TableChatTest, APhraseReachesEveryoneAtTheTableTheSenderIncluded)
{
    say(1, 2);
    ASSERT_TRUE(pump_until([&] { return heard(0).size() == 1 && heard(1).size() == 1 && heard(2).size() == 1; }));
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_EQ(heard(seat).front(), "QuickPhrase:1:2");
    // An emoji travels the same way, by its number.
    clock.advance(3s);
    say(0, core::kPhraseCount + 7);
    ASSERT_TRUE(pump_until([&] { return heard(2).size() == 2; }));
    EXPECT_EQ(heard(2).back(), "QuickPhrase:0:17");
}

TEST_F(TableChatTest, OnePhraseASeatEveryThreeSecondsTheRestDroppedAndLoggedUnderTheLimiter)
{
    platform::LogCapture log;
    say(0, 0);
    for (int i = 0; i < 30; ++i)
        say(0, 1);
    say(1, 4); // another seat has a gap of its own
    settle_all();
    EXPECT_EQ(heard(2), (std::vector<std::string>{"QuickPhrase:0:0", "QuickPhrase:1:4"}));
    EXPECT_TRUE(heard(0).size() == 2 && heard(1).size() == 2);
    EXPECT_TRUE(log.contains("another phrase within 3 s"));
    // Thirty refusals in a row cost a few lines, not thirty.
    std::size_t lines = 0;
    for (std::size_t at = log.text().find("refused \"QuickPhrase\""); at != std::string::npos;
         at = log.text().find("refused \"QuickPhrase\"", at + 1))
        ++lines;
    EXPECT_LE(lines, 5u) << log.text();

    clock.advance(2'999ms);
    say(0, 3);
    settle_all();
    EXPECT_EQ(heard(2).size(), 2u);
    clock.advance(1ms);
    say(0, 3);
    settle_all();
    EXPECT_EQ(heard(2).back(), "QuickPhrase:0:3");
}

TEST_F(TableChatTest, NumbersOutsideTheSetAndOtherSeatsAreRefusedUnanswered)
{
    platform::LogCapture log;
    say(0, core::kQuickPhraseCount);
    seated[0]->send_command("QuickPhrase:-1:" + room_text() + ":0");
    seated[0]->send_command("QuickPhrase:1:" + room_text() + ":2"); // not the sender's seat
    seated[0]->send_command("QuickPhrase:пока:" + room_text() + ":0");
    settle_all();
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_TRUE(heard(seat).empty());
    EXPECT_TRUE(log.contains("a number outside the phrase set")) << log.text();
    // The refused numbers started no gap.
    say(0, 5);
    ASSERT_TRUE(pump_until([&] { return heard(1).size() == 1; }));
    EXPECT_EQ(heard(1).front(), "QuickPhrase:0:5");
}

TEST(TableChat, BotsSpeakNowAndThenWithPhrasesOfTheSet)
{
    TableChat chat(7, 2);
    std::set<int> said;
    int silent = 0;
    for (int i = 0; i < 200; ++i)
        for (auto number : {chat.bot_after_take(), chat.bot_after_win()}) {
            if (!number) {
                ++silent;
                continue;
            }
            EXPECT_TRUE(core::valid_quick_phrase(*number));
            said.insert(*number);
        }
    EXPECT_GT(silent, 100);
    EXPECT_GE(said.size(), 3u);
}

} // namespace
} // namespace durak::server::testing
