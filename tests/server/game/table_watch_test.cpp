// Spectators at a running table over real ENet: a spectator gets the table as nobody's view, and
// no snapshot it is ever sent holds a card of any hand (each seat only placeholders, as many as
// it holds); it hears the players' notices and phrases; its table commands are refused and change
// nothing; the players hear how many watch; and a table takes at most 20 spectators.

#include "server/support/table_driver.h"

#include "core/snapshot_formats.h"
#include "core/spectators.h"
#include "core/text_fields.h"
#include "platform/log.h"

namespace durak::server::testing {
namespace {

class TableWatchTest : public TableTest {
protected:
    void SetUp() override { start_game_of_two(); }

    ProtocolClient& spectator(const std::string& name)
    {
        register_player(name);
        ProtocolClient& client = sign_in(name);
        client.send_command("WatchRoom:" + room_text() + ":" + name);
        return client;
    }
    // Every seat of every snapshot the client got shows placeholders only.
    static void expect_no_hand(const ProtocolClient& client)
    {
        std::size_t snapshots = 0;
        for (const auto& received : client.received())
            if (const auto* t = std::get_if<core::Tables>(&received)) {
                ++snapshots;
                for (const std::string& hand : t->playerKarts) {
                    const auto cards = hand.empty() ? 0 : core::split_fields(hand, ':').size();
                    EXPECT_EQ(hand, core::hidden_hand_text(cards)) << "a card of a hand: " << hand;
                }
            }
        EXPECT_GT(snapshots, 0u);
    }
};

TEST_F(TableWatchTest, ASpectatorSeesTheGameButNoHandAndHearsWhatThePlayersHear)
{
    ProtocolClient& vera = spectator("vera");
    ASSERT_TRUE(pump_until([&] { return last_snapshot(vera) != nullptr; }));
    EXPECT_EQ(notices_starting(vera, core::kWatchingNotice), (std::vector<std::string>{"Watching:" + room_text()}));
    EXPECT_TRUE(last_snapshot(vera)->nachalo) << "the running game, as it stands";
    ASSERT_TRUE(pump_until([&] { return !notices_starting(*seated[0], core::kSpectatorsNotice).empty(); }));
    EXPECT_EQ(notices_starting(*seated[0], core::kSpectatorsNotice).back(), "Spectators:1");

    // A few moves, a phrase: the spectator follows them all.
    (void)play_to_the_end(3, 8);
    seated[0]->send_command("QuickPhrase:1:" + room_text() + ":0");
    ASSERT_TRUE(pump_until([&] { return !notices_starting(vera, "QuickPhrase:").empty(); }));
    settle(vera);
    EXPECT_EQ(last_snapshot(vera)->carts_onStol, last_snapshot(*seated[0])->carts_onStol);
    EXPECT_EQ(last_snapshot(vera)->kolvoVKolode, last_snapshot(*seated[0])->kolvoVKolode);
    expect_no_hand(vera);

    vera.send_command("StopWatching");
    ASSERT_TRUE(pump_until([&] { return notices_starting(*seated[1], core::kSpectatorsNotice).back() == "Spectators:0"; }));
}

TEST_F(TableWatchTest, ASpectatorsTableCommandsAreRefusedAndChangeNothing)
{
    ProtocolClient& vera = spectator("vera");
    ASSERT_TRUE(pump_until([&] { return last_snapshot(vera) != nullptr; }));
    const std::string before = last_snapshot(*seated[0])->carts_onStol;
    platform::LogCapture log;
    const std::string tail = ":" + room_text() + ":" + std::to_string(rules().attacker());
    for (const std::string& command : {"AddKartInRoom:0" + tail + ":1", "TakeMB" + tail, "IAmBito" + tail,
                                       "QuickPhrase:0" + tail, "AboutMyroomPLs:" + room_text()})
        vera.send_command(command);
    settle(vera);
    settle(*seated[0]);
    EXPECT_TRUE(log.contains("refused")) << log.text();
    EXPECT_EQ(last_snapshot(*seated[0])->carts_onStol, before);
    EXPECT_TRUE(notices_starting(*seated[0], "QuickPhrase:").empty());
}

TEST_F(TableWatchTest, ATableTakesAtMostTwentySpectators)
{
    std::vector<ProtocolClient*> watching;
    for (int i = 0; i < core::kMaxSpectators + 1; ++i)
        watching.push_back(&spectator("watcher" + std::to_string(i)));
    for (ProtocolClient* client : watching)
        settle(*client);
    for (int i = 0; i < core::kMaxSpectators; ++i)
        EXPECT_NE(last_snapshot(*watching[static_cast<std::size_t>(i)]), nullptr) << i;
    ProtocolClient& late = *watching.back();
    EXPECT_EQ(last_snapshot(late), nullptr) << "the twenty-first sees nothing of the table";
    EXPECT_TRUE(notices_starting(late, core::kWatchingNotice).empty());
    EXPECT_EQ(table().spectators(), static_cast<std::size_t>(core::kMaxSpectators));
    EXPECT_EQ(notices_starting(*seated[0], core::kSpectatorsNotice).back(), "Spectators:20");

    // One leaves (its connection ends): a place is free again.
    watching.front()->send_command("StopWatching");
    settle(*watching.front());
    late.send_command("WatchRoom:" + room_text() + ":watcher20");
    ASSERT_TRUE(pump_until([&] { return last_snapshot(late) != nullptr; }));
}

TEST_F(TableWatchTest, WatchingTheSameTableAgainBringsItsViewAgainAndCountsNobodyTwice)
{
    ProtocolClient& vera = spectator("vera");
    ASSERT_TRUE(pump_until([&] { return last_snapshot(vera) != nullptr; }));
    settle(*seated[0]);
    const auto counts_heard = notices_starting(*seated[0], core::kSpectatorsNotice).size();
    const auto snapshots_before = snapshots(vera);

    // The spectator's table scene starts afresh after every game and asks again.
    vera.send_command("WatchRoom:" + room_text() + ":vera");
    ASSERT_TRUE(pump_until([&] { return notices_starting(vera, core::kWatchingNotice).size() == 2; }));
    settle(vera);
    settle(*seated[0]);
    EXPECT_GT(snapshots(vera), snapshots_before) << "the table's view came again";
    EXPECT_EQ(notices_starting(vera, core::kSpectatorsNotice).back(), "Spectators:1") << "and the count with it";
    EXPECT_EQ(notices_starting(*seated[0], core::kSpectatorsNotice).size(), counts_heard) << "nobody's count changed";
    EXPECT_EQ(table().spectators(), 1u);
}

TEST_F(TableWatchTest, ATableThatClosesSendsItsSpectatorsBackToTheMenu)
{
    ProtocolClient& vera = spectator("vera");
    ASSERT_TRUE(pump_until([&] { return last_snapshot(vera) != nullptr; }));
    // Both players go: the room has nobody left and closes.
    seated[0]->send_command("ILivedFormStol");
    seated[1]->send_command("ILivedFormStol");
    ASSERT_TRUE(pump_until([&] { return !notices_starting(vera, "GoAwatPls!!").empty(); }));
    const core::Player* why = nullptr;
    for (const auto& received : vera.received())
        if (const auto* profile = std::get_if<core::Player>(&received))
            why = profile;
    ASSERT_TRUE(why);
    EXPECT_EQ(why->Alert, "Стол закрылся: за ним больше никто не играет") << "said before it is sent away";
    // Watching ended with it: asking for that table again finds no room.
    vera.send_command("WatchRoom:" + room_text() + ":vera");
    settle(vera);
    EXPECT_EQ(notices_starting(vera, core::kWatchingNotice).size(), 1u);
}

} // namespace
} // namespace durak::server::testing
