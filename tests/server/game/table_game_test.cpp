// The game at the table over real ENet: whole games between protocol clients at 2 and 6 seats in
// every rule variant and deck size with the settlement in the database, a lone client against
// bots, the table's views as people sit and leave, leaving mid-game, time-outs, skill throws and
// takes, and the wait for the next game. The server's clock moves only when a test advances it.

#include "server/support/table_driver.h"

#include "core/json_records.h"
#include "core/opening_deal.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "server/game/move_advisor.h"
#include "server/game/settlement.h"
#include "server/game/table_texts.h"
#include "server/game/snapshot_text.h"

#include <algorithm>
#include <cmath>

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> players(int count)
{
    static const char* const kNames[] = {"anna", "boris", "vera", "gleb", "dasha", "egor"};
    return std::vector<std::string>(kNames, kNames + count);
}

core::Info_About_People_OnTable people_of(const ProtocolClient& client)
{
    const auto lists = notices_starting(client, "INFO_ABOUTSTOLPLAYRES|");
    EXPECT_FALSE(lists.empty());
    auto people = core::parse_people_on_table(lists.empty() ? "{}" : core::split_fields(lists.back(), '|')[1]);
    EXPECT_TRUE(people);
    return people ? *people : core::Info_About_People_OnTable{};
}

int shown_seconds(const core::Tables& snapshot)
{
    return static_cast<int>(std::floor(snapshot.timerXoda));
}

// --- Whole games ----------------------------------------------------------------------------------

struct WholeGame {
    int seats;
    int deck;
    const char* flags; // transfer, throw-in by all, two trumps
};

class WholeGameTest : public TableTest, public ::testing::WithParamInterface<WholeGame> {
protected:
    void SetUp() override
    {
        settings.bots = false;
        start_server();
    }
};

TEST_P(WholeGameTest, PlaysToGameOverAndSettlesInTheDatabase)
{
    const WholeGame& c = GetParam();
    open_table(players(c.seats), TableSpec{c.seats, c.deck, c.flags, 100});
    ready_all();
    for (ProtocolClient* client : seated)
        EXPECT_TRUE(last_snapshot(*client)->Can_Play);
    EXPECT_EQ(stored_profile("anna").Monets, 900) << "the stake is held while the game runs";

    ASSERT_TRUE(play_to_the_end(static_cast<std::uint64_t>(c.seats * 1000 + c.deck)));
    EXPECT_EQ(table().games_played(), 1);

    // The last snapshot everybody saw is the end, the same for all.
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(seated.begin(), seated.end(), [](ProtocolClient* c) { return last_snapshot(*c)->GameOver; });
    }));
    // A copy: the records that arrive later (the answers to the offers below) may move the client's.
    const core::Tables end = *last_snapshot(*seated[0]);
    for (ProtocolClient* client : seated) {
        EXPECT_EQ(last_snapshot(*client)->Table_Win, end.Table_Win);
        EXPECT_EQ(last_snapshot(*client)->Who_Win, end.Who_Win);
    }
    const bool draw = end.Who_Win == -2;
    EXPECT_EQ(end.Table_Win.size(), static_cast<std::size_t>(draw ? c.seats : c.seats - 1));

    // Prizes by place, the stake included: 2 seats pay the winner 2 stakes; 6 seats pay 3, 2, 1.
    const std::vector<int> prizes = c.seats == 2 ? std::vector<int>{200} : std::vector<int>{300, 200, 100, 0, 0, 0};
    const int points = c.seats == 2 ? 100 : 30;
    // On a draw only the seats that ran out together in the last bout share it (their stakes back,
    // no win): a tail of the finishing order, at least two long. The earlier finishers keep their
    // places. The deal is random, so which tail it is shows only in what was settled.
    std::size_t drawn_from = end.Table_Win.size();
    if (draw) {
        while (drawn_from > 0) {
            const PlayerProfile p = stored_profile(names[static_cast<std::size_t>(end.Table_Win[drawn_from - 1])]);
            if (p.Monets != 1000 || p.Pobed != 0)
                break;
            --drawn_from;
        }
        EXPECT_LE(drawn_from + 2, end.Table_Win.size()) << "a draw is shared by two seats at least";
    }
    for (int seat = 0; seat < c.seats; ++seat) {
        const auto found = std::find(end.Table_Win.begin(), end.Table_Win.end(), seat);
        const bool listed = found != end.Table_Win.end();
        const auto place = static_cast<std::size_t>(found - end.Table_Win.begin());
        const bool shares_draw = draw && place >= drawn_from;
        const bool won = listed && !shares_draw;
        // Every winner here wins a first game, which pays the bonus on top of the prize.
        const int coins = shares_draw ? 1000 : 900 + (listed ? prizes[place] : 0) + (won ? kFirstWinBonus : 0);
        const PlayerProfile stored = stored_profile(names[static_cast<std::size_t>(seat)]);
        EXPECT_EQ(stored.Monets, coins) << "seat " << seat;
        EXPECT_EQ(stored.Pobed, won ? 1 : 0) << "seat " << seat;
        // 100 points reach the first threshold: level 2, nothing carried, next 250.
        EXPECT_EQ(stored.Llv, c.seats == 2 ? 2 : 1);
        EXPECT_EQ(stored.NowPoints, c.seats == 2 ? 0 : points);
        EXPECT_EQ(stored.To_Next_Llv, c.seats == 2 ? 250 : 100);

        // Then the fresh profile, and the room again, which reloads the table after the results.
        ProtocolClient& client = *seated[static_cast<std::size_t>(seat)];
        ASSERT_TRUE(pump_until([&] { return client.has_notice("YourNumberInRoom:" + std::to_string(seat)) &&
                                            notices_starting(client, "TakeRoomRespon:OK").size() == 2; }));
        EXPECT_EQ(client.last_player()->Monets, coins);
        EXPECT_EQ(client.has_notice("Achivment:5"), won);

        // The results' offer after a video: a winner's winnings once more (not the bonus), a
        // loser's stake back, a shared draw nothing; once.
        const int offered = won ? std::max(0, prizes[place] - 100) : shares_draw ? 0 : 100;
        const std::string name = names[static_cast<std::size_t>(seat)];
        command(client, "ILookedReklama:" + name + ":game");
        EXPECT_EQ(client.last_player()->Monets, coins + offered) << "seat " << seat;
        EXPECT_EQ(client.last_player()->Alert.empty(), offered > 0) << "seat " << seat;
        command(client, "ILookedReklama:" + name + ":game");
        EXPECT_EQ(stored_profile(name).Monets, coins + offered) << "seat " << seat << ": paid once";
        EXPECT_FALSE(client.last_player()->Alert.empty());
    }
    EXPECT_EQ(server().game().lobby().find_room(m_code)->state(), RoomState::Waiting);
}

INSTANTIATE_TEST_SUITE_P(EveryVariantAndDeck, WholeGameTest,
                         ::testing::Values(WholeGame{2, 24, "0:0:0"}, WholeGame{2, 36, "1:0:0"},
                                           WholeGame{2, 52, "0:1:0"}, WholeGame{2, 36, "0:0:1"},
                                           WholeGame{2, 52, "1:1:1"}, WholeGame{6, 36, "0:0:0"},
                                           WholeGame{6, 52, "1:0:0"}, WholeGame{6, 36, "0:1:0"},
                                           WholeGame{6, 52, "0:0:1"}, WholeGame{6, 36, "1:1:1"}),
                         [](const auto& info) {
                             std::string flags = info.param.flags;
                             flags.erase(std::remove(flags.begin(), flags.end(), ':'), flags.end());
                             return std::to_string(info.param.seats) + "Seats" + std::to_string(info.param.deck) +
                                    "Cards" + flags;
                         });

// --- The table's views, readiness and what players see of each other ------------------------------

class TableProtocolTest : public TableTest {
protected:
    void SetUp() override
    {
        settings.bots = false;
        settings.store.start_coins = 100'000;
        start_server();
    }

    // A two-seat game just dealt: who attacks, who defends, and their clients.
    struct Duel {
        int a;
        int d;
        ProtocolClient& attacker;
        ProtocolClient& defender;
    };
    Duel start_duel()
    {
        open_table(players(2), TableSpec{2, 36, "0:0:0", 100});
        ready_all();
        const int a = rules().attacker();
        const int d = rules().defender();
        return {a, d, *seated[static_cast<std::size_t>(a)], *seated[static_cast<std::size_t>(d)]};
    }
};

TEST_F(TableProtocolTest, TheTableShowsWhoSitsToThoseWhoOpenedIt)
{
    open_table({"anna"}, TableSpec{3, 36, "1:0:1", 500});
    ProtocolClient& anna = *seated[0];
    // The answer to "AboutMyroomPLs:": the snapshot, the people, the design and the count.
    auto texts = anna.notices();
    ASSERT_GE(texts.size(), 3U);
    EXPECT_TRUE(texts[texts.size() - 3].starts_with("INFO_ABOUTSTOLPLAYRES|"));
    EXPECT_EQ(texts[texts.size() - 2], R"(AboutYourStolLst!{"KolodaAndStol":"def:1"})");
    EXPECT_EQ(texts.back(), "InfoAboutStolik:1:3");
    const core::Tables& waiting = *last_snapshot(anna);
    EXPECT_FALSE(waiting.nachalo);
    EXPECT_LE(waiting.timerXoda, 1.0F);
    EXPECT_EQ(waiting.Type, "1:0:1");
    EXPECT_EQ(waiting.max_in_koloda, "36");
    EXPECT_EQ(waiting.PlayersNow, 1);

    // Somebody sits down: those who opened the table hear it; the newcomer has not opened it yet.
    register_player("boris");
    ProtocolClient& boris = sign_in("Boris");
    command(boris, "TakeRoom:" + room_text() + ":boris", 2);
    ASSERT_TRUE(pump_until([&] { return anna.has_notice("InfoAboutStolik:2:3"); }));
    const auto people = people_of(anna);
    ASSERT_EQ(people.ListOnStol.size(), 3U);
    EXPECT_EQ(people.ListOnStol[0].Name, "anna");
    EXPECT_EQ(people.ListOnStol[1].Name, "Boris") << "shown as typed";
    EXPECT_EQ(people.ListOnStol[1].Avatar, "1");
    EXPECT_EQ(people.ListOnStol[2].Name, "") << "an empty seat keeps its place";
    EXPECT_TRUE(notices_starting(boris, "InfoAboutStolik").empty());

    // Ready is shown in the snapshot; somebody leaving makes everybody ready again once it is full.
    command(anna, "IAmReady:true:" + room_text() + ":0");
    EXPECT_TRUE(last_snapshot(anna)->ready_pla.at(0));
    boris.disconnect();
    ASSERT_TRUE(pump_until([&] { return notices_starting(anna, "InfoAboutStolik:1:3").size() == 2; }));
    EXPECT_FALSE(table().ready(0));
}

TEST_F(TableProtocolTest, RefusedMovesAreLoggedAndChangeNothing)
{
    open_table(players(2), TableSpec{2, 36, "0:0:0", 100});
    ready_all();
    const int attacker = rules().attacker();
    const int defender = rules().defender();
    const std::string tail = ":" + room_text() + ":";
    const Card foreign = rules().hand(defender).front();
    const std::vector<std::string> before = {hand_text(rules().hand(0), DeckSize::Cards36),
                                             hand_text(rules().hand(1), DeckSize::Cards36)};

    platform::LogCapture log;
    const struct {
        int seat;
        std::string text;
        std::string_view reason;
    } cases[] = {
        {attacker, "AddKartInRoom:" + std::to_string(*card_index(DeckSize::Cards36, foreign)) + tail +
                       std::to_string(attacker) + ":1", "is not in the hand"},
        {attacker, "AddKartInRoom:99" + tail + std::to_string(attacker) + ":1", "99"},
        {attacker, "AddKartInRoom:0" + tail + std::to_string(attacker) + ":7", "neither \"1\" nor \"0\""},
        {attacker, "AddKartInRoom:0" + tail + std::to_string(attacker) + ":0", "was not thrown with an animation"},
        {defender, "BitoCarts:14k" + tail + std::to_string(defender), "is not name!index"},
        {defender, "BitoCarts:15k!3" + tail + std::to_string(defender), "15k"},
        {defender, "TakeMB" + tail + std::to_string(defender), "nothing unbeaten"},
        {attacker, "IAmReady:true" + tail + std::to_string(attacker), "a game is under way"},
        {defender, "AnimKinut:0" + tail + std::to_string(defender) + ":ay", "not an owned deck cosmetic"},
    };
    for (const auto& c : cases)
        seated[static_cast<std::size_t>(c.seat)]->send_command(c.text);
    settle(*seated[0]);
    settle(*seated[1]);
    for (const auto& c : cases)
        EXPECT_TRUE(log.contains(c.reason)) << c.text << "\n" << log.text();
    EXPECT_TRUE(rules().table().empty());
    EXPECT_EQ(hand_text(rules().hand(0), DeckSize::Cards36), before[0]);
    EXPECT_EQ(hand_text(rules().hand(1), DeckSize::Cards36), before[1]);
}

TEST_F(TableProtocolTest, EveryPlayerSeesItsOwnHandAndTheOthersMoves)
{
    open_table(players(3), TableSpec{3, 36, "0:1:0", 100});
    ready_all();
    const int attacker = rules().attacker();
    const int defender = rules().defender();
    const Card opening = suggest_move(rules(), attacker)->card;
    const int index = *card_index(DeckSize::Cards36, opening);
    play(attacker, Move{MoveKind::Play, opening, {}});

    for (int seat = 0; seat < 3; ++seat) {
        ProtocolClient& client = *seated[static_cast<std::size_t>(seat)];
        ASSERT_TRUE(pump_until([&] { return last_snapshot(client)->carts_onStol == std::to_string(index); }));
        const core::Tables& seen = *last_snapshot(client);
        EXPECT_EQ(seen.playerKarts[static_cast<std::size_t>(seat)], hand_text(rules().hand(seat), DeckSize::Cards36));
        for (int other = 0; other < 3; ++other) {
            if (other != seat) {
                EXPECT_EQ(seen.playerKarts[static_cast<std::size_t>(other)], hidden_hand_text(rules().hand(other).size()));
            }
        }
        // The card's flight is shown to the others, not to the one who threw it.
        const std::string flight = "KinulCarts:" + std::to_string(attacker) + ":" + std::to_string(index) + ":no";
        EXPECT_EQ(client.has_notice(flight), seat != attacker) << seat;
        EXPECT_GT(seen.timerXoda, 1.0F);
    }

    // The defender takes: announced to everybody, and the refill is announced in drawing order.
    play(defender, Move{MoveKind::AnnounceTake, {}, {}});
    for (ProtocolClient* client : seated)
        ASSERT_TRUE(pump_until([&] { return client->has_notice("SomeTakeCarts:" + std::to_string(defender)); }));
    for (int seat = 0; seat < 3; ++seat)
        if (seat != defender && !rules().counts_as_done(seat))
            play(seat, Move{MoveKind::DeclareDone, {}, {}});
    play(defender, Move{MoveKind::CompleteTake, {}, {}});
    EXPECT_EQ(rules().hand(defender).size(), 7U);
    for (ProtocolClient* client : seated)
        ASSERT_TRUE(pump_until([&] { return client->has_notice("GiveCartsFor:" + std::to_string(attacker) + "!1"); }));
}

// --- Skill throws and takes -----------------------------------------------------------------------

TEST_F(TableProtocolTest, SkillThrowsAndTakesAreShownToEverybodyOncePerGame)
{
    open_table(players(2), TableSpec{2, 36, "0:0:0", 100});
    for (std::size_t seat = 0; seat < 2; ++seat)
        command(*seated[seat], "IBuyWhat:ay:" + names[seat]);
    ready_all();
    const int attacker = rules().attacker();
    const int defender = rules().defender();
    const std::string tail = ":" + room_text() + ":";
    const Card card = suggest_move(rules(), attacker)->card;
    const std::string index = std::to_string(*card_index(DeckSize::Cards36, card));

    platform::LogCapture log;
    ProtocolClient& thrower = *seated[static_cast<std::size_t>(attacker)];
    ProtocolClient& taker = *seated[static_cast<std::size_t>(defender)];
    thrower.send_command("AnimKinut:" + index + tail + std::to_string(attacker) + ":ay");
    const std::string thrown = "AnimKinut:" + std::to_string(attacker) + ":" + index + ":ay";
    ASSERT_TRUE(pump_until([&] { return thrower.has_notice(thrown) && taker.has_notice(thrown); }));
    EXPECT_TRUE(rules().table().empty()) << "the card goes down when its flight lands";

    thrower.send_command("AnimKinut:" + index + tail + std::to_string(attacker) + ":ay");
    const std::size_t before = snapshots(taker);
    thrower.send_command("AddKartInRoom:" + index + tail + std::to_string(attacker) + ":0");
    ASSERT_TRUE(pump_until([&] { return snapshots(taker) > before; }));
    ASSERT_EQ(rules().table().size(), 1U);
    EXPECT_EQ(rules().table()[0].attack, card);
    EXPECT_TRUE(notices_starting(taker, "KinulCarts:").empty()) << "the others saw the card thrown already";
    EXPECT_TRUE(log.contains("one skill throw per game")) << log.text();

    taker.send_command("AnimationVzyat" + tail + std::to_string(defender) + ":pk"); // not owned
    taker.send_command("AnimationVzyat" + tail + std::to_string(defender) + ":ay");
    const std::string taken = "AnimationVzyat:" + std::to_string(defender) + ":ay";
    ASSERT_TRUE(pump_until([&] { return thrower.has_notice(taken) && taker.has_notice(taken); }));
    EXPECT_TRUE(rules().take_announced());
    EXPECT_TRUE(log.contains("\"pk\" is not an owned deck cosmetic")) << log.text();
    EXPECT_TRUE(notices_starting(thrower, "SomeTakeCarts:").empty());

    // The taker's client announces the take again when its animation ends; that changes nothing.
    const std::size_t refusals = std::count(log.text().begin(), log.text().end(), '\n');
    play(attacker, Move{MoveKind::DeclareDone, {}, {}});
    taker.send_command("TakeMB" + tail + std::to_string(defender));
    play(defender, Move{MoveKind::CompleteTake, {}, {}});
    EXPECT_EQ(std::count(log.text().begin(), log.text().end(), '\n'), static_cast<std::ptrdiff_t>(refusals));
    EXPECT_FALSE(rules().take_announced());
}

// --- Leaving --------------------------------------------------------------------------------------

class LeavingTest : public TableTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        settings.bots = false;
        start_server();
    }
};

TEST_P(LeavingTest, ALeaverBreaksTheGameOffAndLosesTheStake)
{
    const bool by_command = GetParam();
    open_table(players(3), TableSpec{3, 36, "0:0:0", 100});
    ready_all();
    play(rules().attacker(), *suggest_move(rules(), rules().attacker()));

    const auto lists = [](const ProtocolClient& client) {
        return std::count_if(client.received().begin(), client.received().end(),
                             [](const Received& r) { return std::holds_alternative<core::roomlist>(r); });
    };
    const auto lists_before = lists(*seated[0]);
    if (by_command) {
        command(*seated[1], "ILivedFormStol", 0);
    } else {
        // The seat waits for boris; he does not come back in time.
        seated[1]->disconnect();
        ASSERT_TRUE(pump_until([&] { return table_seat(1).peer == platform::kNoPeer; }));
        clock.advance(settings.rejoin_grace);
    }
    for (int seat : {0, 2}) {
        ProtocolClient& client = *seated[static_cast<std::size_t>(seat)];
        ASSERT_TRUE(pump_until([&] { return last_snapshot(client)->SomeWrong && client.players() >= 2; }));
        const core::Tables& broken = *last_snapshot(client);
        EXPECT_TRUE(broken.nachalo) << "the game had started: the coins fly from the leaver's seat";
        EXPECT_FALSE(broken.GameOver);
        EXPECT_EQ(broken.InfoAboutWinner,
                  "Нас покинул игрок. игрок теряет свою ставку, ставки остальных игроков возвращены.:yes:1");
        EXPECT_EQ(client.last_player()->Monets, 1000);
    }
    EXPECT_EQ(stored_profile("boris").Monets, 900);
    EXPECT_EQ(stored_profile("anna").Monets, 1000);
    EXPECT_EQ(stored_profile("vera").Monets, 1000);
    // Everybody else is taken away with the room, and hears of the rooms again in the menu.
    ASSERT_TRUE(pump_until([&] { return server().game().lobby().rooms().empty(); }));
    ASSERT_TRUE(pump_until([&] { return lists(*seated[0]) > lists_before; }));
    EXPECT_FALSE(seated[0]->has_notice("GoAwatPls!!")) << "the client goes back by itself after the notice";
}

INSTANTIATE_TEST_SUITE_P(ByCommandOrLostConnection, LeavingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ILivedFormStol" : "DisconnectNoReturn"; });

// --- Coming back after a lost connection ----------------------------------------------------------

class RejoinTest : public TableTest {
protected:
    void SetUp() override
    {
        settings.bots = false;
        settings.rejoin_grace = 60s;
        start_server();
        open_table(players(2), TableSpec{2, 36, "0:0:0", 100});
        ready_all();
        play(rules().attacker(), *suggest_move(rules(), rules().attacker()));
    }

    // boris (seat 1) loses the connection; the server notices and keeps his seat.
    void drop_boris()
    {
        seated[1]->disconnect();
        ASSERT_TRUE(pump_until([&] { return table_seat(1).peer == platform::kNoPeer; }));
    }

    // boris signs in again on a new connection and opens the table as his client does.
    ProtocolClient& boris_comes_back()
    {
        ProtocolClient& back = sign_in("boris");
        EXPECT_TRUE(pump_until([&] { return back.has_notice("GoToCreatedRoom:" + room_text()); }));
        command(back, "TakeRoom:" + room_text() + ":boris", 2);
        EXPECT_TRUE(back.has_notice("TakeRoomRespon:OK"));
        EXPECT_TRUE(back.has_notice("YourNumberInRoom:1"));
        const std::size_t before = snapshots(back);
        back.send_command("AboutMyroomPLs:" + room_text());
        EXPECT_TRUE(pump_until([&] { return snapshots(back) > before; }));
        seated[1] = &back;
        return back;
    }
};

TEST_F(RejoinTest, ADroppedPlayerSignsInAgainAndFinishesItsGame)
{
    const std::string hand = last_snapshot(*seated[1])->playerKarts[1];
    drop_boris();
    EXPECT_EQ(stored_profile("boris").Monets, 900) << "the stake stays in the game";
    ASSERT_NE(table().rules(), nullptr) << "the game goes on";

    ProtocolClient& back = boris_comes_back();
    const core::Tables& view = *last_snapshot(back);
    EXPECT_TRUE(view.nachalo);
    EXPECT_EQ(view.playerKarts[1], hand) << "the same hand";
    EXPECT_FALSE(table().played_by_server(1));

    ASSERT_TRUE(play_to_the_end(17));
    EXPECT_EQ(table().games_played(), 1);
    const int anna = stored_profile("anna").Monets;
    const int boris = stored_profile("boris").Monets;
    const bool drawn = anna == 1000 && boris == 1000;
    EXPECT_EQ(anna + boris, drawn ? 2000 : 2000 + kFirstWinBonus)
        << "settled as a game played to its end, nobody a leaver (a first win pays the bonus)";
    EXPECT_TRUE(anna == 1100 + kFirstWinBonus || boris == 1100 + kFirstWinBonus || drawn);
}

TEST_F(RejoinTest, WhileAwayTheTablePlaysOnTimeOutsAndAfterTheGraceTheSeatIsALeaver)
{
    platform::LogCapture log;
    drop_boris();
    const std::size_t before = snapshots(*seated[0]);
    const std::size_t moves = rules().table().size() + rules().hand(0).size() + rules().hand(1).size();
    clock.advance(30s);
    ASSERT_TRUE(pump_until([&] {
        return rules().table().size() + rules().hand(0).size() + rules().hand(1).size() != moves ||
               rules().take_announced();
    })) << log.text();
    EXPECT_GT(snapshots(*seated[0]), before);
    ASSERT_NE(table().rules(), nullptr) << "the game has gone on without him";

    clock.advance(31s);
    ASSERT_TRUE(pump_until([&] { return last_snapshot(*seated[0])->SomeWrong; })) << log.text();
    EXPECT_EQ(stored_profile("boris").Monets, 900) << "a leaver loses the stake";
    EXPECT_EQ(stored_profile("anna").Monets, 1000);
    EXPECT_TRUE(log.contains("was not taken back in time")) << log.text();

    // Too late: he signs in to the menu, no table.
    ProtocolClient& late = sign_in("boris");
    settle(late);
    EXPECT_TRUE(notices_starting(late, "GoToCreatedRoom:").empty());
}

TEST_F(RejoinTest, OneAccountNeverSitsTwice)
{
    drop_boris();
    ProtocolClient& back = boris_comes_back();
    // A second sign-in of the same account is refused while the first is live.
    ProtocolClient& twin = connect_game();
    ASSERT_EQ(prove(twin, "boris"), "DeviceProof:ok");
    twin.send_command("MyNameInfo:boris");
    settle(back);
    for (int i = 0; i < 3; ++i)
        twin.poll(std::chrono::milliseconds(10));
    EXPECT_TRUE(notices_starting(twin, "GoToCreatedRoom:").empty());
    EXPECT_EQ(twin.last_player(), nullptr);
    const Room& room = *server().game().lobby().find_room(m_code);
    EXPECT_EQ(std::count_if(room.seats().begin(), room.seats().end(),
                            [](const auto& seat) { return seat && seat->name == "boris"; }),
              1);

    // Signed in again on the seat's own connection, nothing changes either.
    command(back, "MyNameInfo:boris", 1);
    EXPECT_EQ(notices_starting(back, "GoToCreatedRoom:").size(), 1U);
    EXPECT_EQ(room.seated(), 2);
}

TEST_F(TableProtocolTest, LeavingBeforeTheStartFreesTheSeat)
{
    open_table(players(2), TableSpec{2, 36, "0:0:0", 500});
    command(*seated[1], "ILivedFormStol", 0);
    ASSERT_TRUE(pump_until([&] { return notices_starting(*seated[0], "InfoAboutStolik:1:2").size() == 2; }));
    EXPECT_EQ(stored_profile("boris").Monets, 100'000) << "the stake went back";
    EXPECT_EQ(server().game().lobby().find_room(m_code)->seated(), 1);
}

// --- Time-outs ------------------------------------------------------------------------------------

TEST_F(TableProtocolTest, TheTimerCountsDownAndTheTablePlaysForWhoeverRunsOutOfTime)
{
    platform::LogCapture log;
    const Duel duel = start_duel();
    const int a = duel.a;
    const int d = duel.d;
    ProtocolClient& attacker = duel.attacker;
    ProtocolClient& defender = duel.defender;
    // The first move's time starts once the opening deal has shown the hands (4.4 s at 2 seats).
    const auto deal = core::opening_deal_time(2);
    EXPECT_EQ(shown_seconds(*last_snapshot(attacker)), 35) << "34.4 s, shown in whole seconds up";

    // Once a second a snapshot, so the whole seconds count down.
    clock.advance(deal - 4s);
    for (int second : {33, 32, 31, 30, 29, 28, 27}) {
        clock.advance(1s);
        ASSERT_TRUE(pump_until([&] { return shown_seconds(*last_snapshot(defender)) == second; })) << second;
    }
    // The attacker's time runs out on an empty table: the lowest card is played for them.
    const Card lowest = *std::min_element(rules().hand(a).begin(), rules().hand(a).end(), [&](Card x, Card y) {
        const bool xt = card_suit(x) == rules().trump_suit();
        const bool yt = card_suit(y) == rules().trump_suit();
        return xt != yt ? !xt : card_rank(x) < card_rank(y);
    });
    clock.advance(27s);
    const std::string flight =
        "KinulCarts:" + std::to_string(a) + ":" + std::to_string(*card_index(DeckSize::Cards36, lowest)) + ":no";
    ASSERT_TRUE(pump_until([&] { return defender.has_notice(flight); })) << log.text();
    EXPECT_EQ(shown_seconds(*last_snapshot(defender)), 30) << "a new move, a new timer";

    // The defender's time runs out: the table takes for them.
    clock.advance(30s);
    ASSERT_TRUE(pump_until([&] { return attacker.has_notice("SomeTakeCarts:" + std::to_string(d)); }));
    // The attacker's second time-out in a row declares done; the table then completes the take it
    // announced, and from now on a bot plays for the attacker.
    clock.advance(30s);
    ASSERT_TRUE(pump_until([&] { return rules().hand(d).size() == 7U; })) << log.text();
    EXPECT_TRUE(table().played_by_server(a));
    EXPECT_FALSE(table().played_by_server(d));
    EXPECT_TRUE(log.contains("ran out of time twice in a row")) << log.text();

    // The next bout is the attacker's again; the bot opens it after about a second.
    ASSERT_EQ(rules().attacker(), a);
    clock.advance(1500ms);
    ASSERT_TRUE(pump_until([&] { return !rules().table().empty(); }));
}

TEST_F(TableProtocolTest, ABotPlaysASeatAfterTwoTimeOutsUntilItsPlayerTakesItBack)
{
    platform::LogCapture log;
    const Duel duel = start_duel();
    const int a = duel.a;
    ProtocolClient& attacker = duel.attacker;
    const std::string taken_over = "BotPlaysFor:" + std::to_string(a) + ":on";
    const std::string given_back = "BotPlaysFor:" + std::to_string(a) + ":off";
    const std::string back = "IAmBack:" + room_text() + ":" + std::to_string(a);

    // The attacker's first time-out plays a card, the defender's takes, the attacker's second
    // declares done: from now on the table's bot plays the attacker, who is told so.
    attacker.send_command(back);
    settle(attacker);
    EXPECT_TRUE(log.contains("refused \"IAmBack\": the table does not play for this seat")) << log.text();
    clock.advance(core::opening_deal_time(2)); // the first move's time starts after the deal
    for (int timeout = 0; timeout < 3; ++timeout)
        clock.advance(30s), settle(attacker);
    ASSERT_TRUE(pump_until([&] { return attacker.has_notice(taken_over); })) << log.text();
    EXPECT_TRUE(table().played_by_server(a));
    EXPECT_TRUE(notices_starting(duel.defender, "BotPlaysFor").empty()) << "told to the player it concerns";
    // A client that opens the table again (its room scene reloaded) is told again.
    command(attacker, "AboutMyroomPLs:" + room_text());
    EXPECT_EQ(notices_starting(attacker, taken_over).size(), 2U);

    // "Вернуться в игру": the seat is the player's at once, and the bot makes no move for it.
    ASSERT_TRUE(pump_until([&] { return rules().table().empty() && rules().attacker() == a; }));
    command(attacker, back);
    ASSERT_TRUE(attacker.has_notice(given_back));
    EXPECT_FALSE(table().played_by_server(a));
    EXPECT_TRUE(last_snapshot(attacker)->nachalo) << "the snapshot comes with the notice";
    clock.advance(3s);
    settle(attacker);
    EXPECT_TRUE(rules().table().empty()) << "the move waits for the player";
    EXPECT_TRUE(log.contains("plays again; the bot leaves the seat")) << log.text();

    // Two more time-outs in a row and the bot is back; a move of the player's own also takes the
    // seat back.
    clock.advance(30s), settle(attacker);
    ASSERT_FALSE(rules().table().empty());
    clock.advance(30s), settle(attacker);  // the defender's take
    clock.advance(30s), settle(attacker);  // the attacker's done
    ASSERT_TRUE(pump_until([&] { return notices_starting(attacker, taken_over).size() == 3; })) << log.text();
    ASSERT_TRUE(pump_until([&] { return rules().table().empty() && rules().attacker() == a; }));
    const Card card = rules().hand(a).front();
    play(a, Move{MoveKind::Play, card, {}});
    EXPECT_EQ(notices_starting(attacker, given_back).size(), 2U);
    EXPECT_FALSE(table().played_by_server(a));
}

TEST_F(TableProtocolTest, AGameTheBotFinishedPaysThePlaceButCountsNoWin)
{
    open_table(players(2), TableSpec{2, 24, "0:0:0", 100});
    ready_all();
    // Nobody plays: after two time-outs each the bots play both seats to the end.
    for (int step = 0; step < 2000 && table().games_played() == 0; ++step) {
        clock.advance(1s);
        settle(*seated[0]);
    }
    ASSERT_EQ(table().games_played(), 1);
    const PlayerProfile anna = stored_profile("anna");
    const PlayerProfile boris = stored_profile("boris");
    EXPECT_EQ(anna.Pobed + boris.Pobed, 0) << "the bot's win is nobody's";
    EXPECT_EQ(anna.Monets + boris.Monets, 200'000) << "the place is paid, no first-win bonus";
    for (ProtocolClient* client : seated) {
        // The seat's own answer, then the results': they come once the store has settled the table.
        ASSERT_TRUE(pump_until([&] { return notices_starting(*client, "TakeRoomRespon:OK").size() == 2; }));
        EXPECT_FALSE(client->has_notice("Achivment:5")) << "no achievement for the bot's win";
    }
}

// --- After a game ---------------------------------------------------------------------------------

TEST_F(TableProtocolTest, TheReadyDeadlineIsToldAndItsPassingSaysWhyTheSeatIsGone)
{
    open_table(players(2), TableSpec{2, 24, "0:0:0", 100});
    ready_all();
    ASSERT_TRUE(play_to_the_end(3));
    ProtocolClient& anna = *seated[0];
    ASSERT_TRUE(pump_until([&] { return notices_starting(anna, "TakeRoomRespon:OK").size() == 2; }));

    // The reloaded room asks for its table: the answer tells the seconds left to press ready.
    command(anna, "AboutMyroomPLs:" + room_text());
    EXPECT_TRUE(anna.has_notice("ReadyWait:60")) << ::testing::PrintToString(anna.notices());
    clock.advance(25s);
    command(anna, "AboutMyroomPLs:" + room_text());
    EXPECT_TRUE(anna.has_notice("ReadyWait:35"));
    // boris is ready: nothing to count for him.
    command(*seated[1], "IAmReady:true:" + room_text() + ":1");
    command(*seated[1], "AboutMyroomPLs:" + room_text());
    EXPECT_TRUE(notices_starting(*seated[1], "ReadyWait").empty());

    // The time passes: the profile that comes first says why, then the menu.
    const std::size_t players_before = anna.players();
    clock.advance(35s);
    ASSERT_TRUE(pump_until([&] { return anna.has_notice("GoAwatPls!!"); }));
    ASSERT_GT(anna.players(), players_before);
    EXPECT_EQ(anna.last_player()->Alert, kNotReadyText);
    EXPECT_FALSE(seated[1]->has_notice("GoAwatPls!!"));
}

TEST_F(TableProtocolTest, AfterAGameThoseNotReadyInTimeLoseTheirSeat)
{
    open_table(players(3), TableSpec{3, 24, "0:0:0", 1000});
    ready_all();
    ASSERT_TRUE(play_to_the_end(7));
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(seated.begin(), seated.end(),
                           [](ProtocolClient* c) { return notices_starting(*c, "TakeRoomRespon:OK").size() == 2; });
    }));

    // anna comes back to the table and is ready: the stake of the next game is held again.
    const int anna_before = stored_profile("anna").Monets;
    command(*seated[0], "IAmReady:true:" + room_text() + ":0");
    EXPECT_EQ(stored_profile("anna").Monets, anna_before - 1000);
    // boris goes to another room from the menu, and leaves this one for it.
    core::modelroom other;
    other.NameGlavnogo = "boris";
    other.Type = "0:0:0";
    other.MaxPLayers = 2;
    other.Stol = "0";
    other.max_in_koloda = "36";
    seated[1]->send_room(other);
    ASSERT_TRUE(pump_until([&] { return notices_starting(*seated[0], "InfoAboutStolik:2:3").size() == 2; }));
    EXPECT_FALSE(table().ready(0)) << "the table is not full any more";

    // vera never comes back: a minute later the seat is hers no more.
    clock.advance(60s);
    ASSERT_TRUE(pump_until([&] { return seated[2]->has_notice("GoAwatPls!!"); }));
    ASSERT_TRUE(pump_until([&] { return seated[0]->has_notice("InfoAboutStolik:1:3"); }));
    EXPECT_FALSE(seated[0]->has_notice("GoAwatPls!!")) << "anna was ready in time";
}

// --- Bots -----------------------------------------------------------------------------------------

class BotTableTest : public TableTest {
protected:
    void SetUp() override
    {
        settings.bots = true;
        settings.bot_wait = 2s;
        start_server();
    }
};

TEST_F(BotTableTest, ALoneClientPlaysAWholeGameAgainstBots)
{
    open_table({"anna"}, TableSpec{4, 36, "1:0:0", 100});
    ProtocolClient& anna = *seated[0];
    clock.advance(1s);
    settle(anna);
    EXPECT_EQ(server().game().lobby().find_room(m_code)->seated(), 1) << "bots wait for people first";
    clock.advance(1s);
    ASSERT_TRUE(pump_until([&] { return anna.has_notice("InfoAboutStolik:4:4"); }));
    const auto people = people_of(anna);
    ASSERT_EQ(people.ListOnStol.size(), 4U);
    for (int seat = 1; seat < 4; ++seat) {
        const std::string& bot = people.ListOnStol[static_cast<std::size_t>(seat)].Name;
        EXPECT_TRUE(bot.starts_with("Бот ")) << bot;
        EXPECT_FALSE(validate_nickname(bot)) << "no person can be called " << bot;
        EXPECT_FALSE(has_account(bot)) << "bots are never stored";
    }

    command(anna, "IAmReady:true:" + room_text() + ":0");
    ASSERT_TRUE(pump_until([&] { return table().rules() != nullptr; }));
    for (int turn = 0; turn < 20'000 && table().rules(); ++turn) {
        if (auto move = suggest_move(rules(), 0)) {
            play(0, *move);
            continue;
        }
        // The bots think about a second before each move; the probe's answer shows the server
        // has let the time pass.
        clock.advance(250ms);
        settle(anna);
    }
    ASSERT_EQ(table().rules(), nullptr) << "the game did not end";
    ASSERT_TRUE(last_snapshot(anna)->GameOver);
    ASSERT_TRUE(pump_until([&] { return anna.has_notice("YourNumberInRoom:0") && anna.players() >= 2; }));
    EXPECT_EQ(anna.last_player()->NowPoints, 60);
    EXPECT_TRUE(table().ready(1) && table().ready(2) && table().ready(3)) << "bots are ready for the next game";
}

} // namespace
} // namespace durak::server::testing
