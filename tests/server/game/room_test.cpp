// Rooms and the lobby without a network: what a modelroom may ask for, the room lines as the
// client reads them, and the stakes a seat holds from taking it to leaving it.

#include "server/lobby/lobby.h"
#include "server/game/room.h"
#include "server/store/sqlite_store.h"

#include "core/room_lines.h"
#include "server/support/server_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace durak::server {
namespace {

// Builds a request that passes all checks by default, so a test changes only the field it is
// about. Deck, rules and stake are text in this record, while the seat count is a number.
core::modelroom request(int seats, std::string deck, std::string type = "1:0:1", std::string stake = "100")
{
    core::modelroom room;
    room.NameRoom = "Комната";
    room.NameGlavnogo = "alice";
    room.Type = std::move(type);
    room.MaxPLayers = seats;
    room.Stol = std::move(stake);
    room.max_in_koloda = std::move(deck);
    return room;
}

TEST(RoomSettings, TakesWhatTheCreatePanelSends)
{
    core::modelroom wanted = request(4, "24", "1:0:1", "2500");
    wanted.GoSpeed = true;
    auto settings = room_settings_from(wanted);
    ASSERT_TRUE(std::holds_alternative<RoomSettings>(settings));
    // The text fields arrive converted: "1:0:1" becomes true, false, true, "24" becomes 24 and
    // "2500" becomes 2500. Four seats are still accepted with 24 cards; the next test shows five
    // refused.
    const RoomSettings expected{"Комната", 4, 24, RoomRules{true, false, true}, 2500, true};
    EXPECT_EQ(std::get<RoomSettings>(settings), expected);

    core::modelroom unnamed = request(2, "36", "0:0:0", "0");
    unnamed.NameRoom.clear();
    // An empty name is replaced by the default, not refused. The helper fills in that same text,
    // so clearing the field first is what makes this check mean something.
    EXPECT_EQ(std::get<RoomSettings>(room_settings_from(unnamed)).name, "Комната");
}

TEST(RoomSettings, RefusesWhatIsOutOfBounds)
{
    core::modelroom colon_name = request(2, "36");
    colon_name.NameRoom = "a:b";
    // Each row breaks one rule, so the expected refusal does not depend on the order of the
    // checks. "036" is refused although it would read as 36, and 99999999999 is more than a 32-bit
    // integer holds. Five seats and 24 cards are each fine alone; only the pair is refused.
    const struct {
        core::modelroom record;
        RoomRefusal refusal;
    } cases[] = {
        {request(1, "36"), RoomRefusal::BadSeats},
        {request(7, "36"), RoomRefusal::BadSeats},
        {request(2, "30"), RoomRefusal::BadDeck},
        {request(2, ""), RoomRefusal::BadDeck},
        {request(2, "036"), RoomRefusal::BadDeck},
        {request(5, "24"), RoomRefusal::DeckTooSmall},
        {request(2, "36", "1:0"), RoomRefusal::BadRules},
        {request(2, "36", "2:0:0"), RoomRefusal::BadRules},
        {request(2, "36", "1:0:0:1"), RoomRefusal::BadRules},
        {request(2, "36", "0:0:0", "-100"), RoomRefusal::BadStake},
        {request(2, "36", "0:0:0", "1K"), RoomRefusal::BadStake},
        {request(2, "36", "0:0:0", "99999999999"), RoomRefusal::BadStake},
        {colon_name, RoomRefusal::BadName},
    };
    for (const auto& c : cases) {
        auto settings = room_settings_from(c.record);
        // std::get on the other alternative throws, so the kind of answer is asserted first, with
        // the request printed on failure.
        ASSERT_TRUE(std::holds_alternative<RoomRefusal>(settings))
            << c.record.MaxPLayers << " " << c.record.max_in_koloda << " " << c.record.Type << " " << c.record.Stol;
        EXPECT_EQ(std::get<RoomRefusal>(settings), c.refusal) << refusal_reason(c.refusal);
    }
}

TEST(RoomLines, ReadBackAsTheClientReadsThem)
{
    Room room(17, RoomSettings{"Комната", 3, 52, RoomRules{true, false, true}, 1000, false}, "alice");
    room.sit(Seat{1, 1, "alice", false});

    auto long_form = core::parse_room_line(room.long_line(), core::RoomLineForm::Long);
    ASSERT_TRUE(long_form) << long_form.error();
    EXPECT_EQ(long_form->code, 17);
    EXPECT_EQ(long_form->NameRoom, "Комната");
    EXPECT_EQ(long_form->NameGlavnogo, "alice");
    EXPECT_EQ(long_form->Type, "1:0:1");
    EXPECT_EQ(long_form->MaxPLayers, 3);
    EXPECT_EQ(long_form->kolvoPlayers, 1);
    EXPECT_EQ(long_form->max_in_koloda, "52");
    EXPECT_EQ(long_form->Stol, "1000");

    auto short_form = core::parse_room_line(room.short_line(), core::RoomLineForm::Short);
    ASSERT_TRUE(short_form) << short_form.error();
    EXPECT_EQ(short_form->code, 17);
    EXPECT_EQ(short_form->MaxPLayers, 3);
    EXPECT_EQ(short_form->kolvoPlayers, 1);
    EXPECT_EQ(short_form->Stol, "1000");
    // The short line carries the same three flags as the long one but without the colons: "1:0:1"
    // there, "101" here.
    EXPECT_EQ(short_form->Type, "101");

    // Our two fields after the eight: whether the game runs, and the people seated (no bot).
    auto status = [&room] { return core::parse_room_statuses({room.short_line()}).at(0); };
    // The lambda builds the line anew at each call, so the later check sees the seats and the
    // state changed in between.
    EXPECT_EQ(status(), (core::RoomStatus{17, false, {"alice"}, "52"}));
    // The last true marks a bot. It takes a seat and counts as a player, but its name must stay
    // out of the list of people.
    room.sit(Seat{0, 0, "Бот Миша", false, true});
    room.sit(Seat{2, 2, "Вася_2", false});
    room.set_state(RoomState::Running);
    EXPECT_EQ(status(), (core::RoomStatus{17, true, {"alice", "Вася_2"}, "52"}));
    // Three are counted here, bot included, while the status above names only two.
    EXPECT_EQ(core::parse_room_line(room.short_line(), core::RoomLineForm::Short)->kolvoPlayers, 3)
        << "the fields every client reads stay where they were";
}

// A lobby over a real store in a temporary folder.
class LobbyTest : public ::testing::Test {
protected:
    // The store is opened in the initialiser list, so the folder must exist by then. Members are
    // built in the order they are declared, not the order written here.
    LobbyTest() : m_store(open_store()), lobby(m_store)
    {
        for (const char* name : {"alice", "bob", "carol"})
            accounts.push_back(*m_store.register_account(name, "1"));
    }

    // Reads the profile from the store at each call, so it shows what the lobby has written. A new
    // account reads 1000, the figure the sums in these tests start from.
    int coins(AccountId account) { return m_store.load_profile(account)->Monets; }
    // The same index gives the same peer and account each time, so seat_for(1).peer names the
    // connection that sat down earlier. Index 0 is peer 1, and peer 0 is not used.
    Seat seat_for(std::size_t i) { return Seat{static_cast<platform::PeerId>(i + 1), accounts[i], "p", false}; }

    // Keep this order: the store lives in the folder and the lobby works on the store. They are
    // built from top to bottom and destroyed in reverse, so the folder goes after both.
    testing::TempDir m_dir;
    SqliteStore m_store;
    Lobby lobby;
    std::vector<AccountId> accounts;

private:
    SqliteStore open_store()
    {
        auto store = SqliteStore::open(m_dir.path() / "lobby.sqlite3");
        // An ASSERT returns without a value, which does not compile in a function that returns a
        // store, so this is an EXPECT.
        EXPECT_TRUE(store) << store.error();
        return std::move(*store);
    }
};

TEST_F(LobbyTest, SeatsHoldTheStakeUntilTheyAreLeft)
{
    auto created = lobby.create_room(seat_for(0), request(3, "36", "0:0:0", "300"));
    ASSERT_TRUE(std::holds_alternative<int>(created));
    const int code = std::get<int>(created);
    // The creator pays on creating the room: 1000 less the stake of 300.
    EXPECT_EQ(coins(accounts[0]), 700);
    EXPECT_TRUE(lobby.take_changed());
    // Asking clears the mark, so one change is reported once.
    EXPECT_FALSE(lobby.take_changed());

    // The answer is the seat's index. The creator sits at 0, so the next to come gets 1.
    EXPECT_EQ(std::get<int>(lobby.take_seat(code, seat_for(1))), 1);
    EXPECT_EQ(coins(accounts[1]), 700);
    // Taking the same room again keeps the seat and takes no second stake.
    EXPECT_EQ(std::get<int>(lobby.take_seat(code, seat_for(1))), 1);
    EXPECT_EQ(coins(accounts[1]), 700);

    lobby.leave(seat_for(1).peer);
    EXPECT_EQ(coins(accounts[1]), 1000);
    EXPECT_EQ(lobby.find_room(code)->seated(), 1);
    lobby.leave(seat_for(0).peer);
    EXPECT_EQ(coins(accounts[0]), 1000);
    EXPECT_EQ(lobby.find_room(code), nullptr) << "a room nobody sits in closes";
    EXPECT_TRUE(lobby.room_list().arrrooms.empty());
}

TEST_F(LobbyTest, RefusesSeatsItCannotGive)
{
    const int two_seats = std::get<int>(lobby.create_room(seat_for(0), request(2, "36", "0:0:0", "500")));
    // alice still has 500 coins and the default stake is 100, so only the seat she already holds
    // can be the reason.
    EXPECT_EQ(std::get<RoomRefusal>(lobby.create_room(seat_for(0), request(2, "36"))), RoomRefusal::AlreadySeated);
    EXPECT_EQ(std::get<RoomRefusal>(lobby.take_seat(99, seat_for(1))), RoomRefusal::NoSuchRoom);

    ASSERT_TRUE(std::holds_alternative<int>(lobby.take_seat(two_seats, seat_for(1))));
    // carol has a full purse and no seat yet, which leaves the two taken seats as the only ground
    // for refusal.
    EXPECT_EQ(std::get<RoomRefusal>(lobby.take_seat(two_seats, seat_for(2))), RoomRefusal::RoomFull);

    // A stake equal to all the coins is accepted and leaves 0; bob's 1001 against 1000 further
    // down is refused.
    const int rich = std::get<int>(lobby.create_room(seat_for(2), request(2, "36", "0:0:0", "1000")));
    EXPECT_EQ(coins(accounts[2]), 0);
    lobby.leave(seat_for(1).peer); // bob back to 1000 coins, free to sit again
    ASSERT_TRUE(std::holds_alternative<int>(lobby.take_seat(rich, seat_for(1))));
    lobby.leave(seat_for(1).peer);

    // The second seat is free again and bob can pay for it, so the refusal that follows comes from
    // the state alone.
    lobby.find_room(rich)->set_state(RoomState::Running);
    EXPECT_EQ(std::get<RoomRefusal>(lobby.take_seat(rich, seat_for(1))), RoomRefusal::RoomRunning);
    EXPECT_EQ(lobby.room_list().arrrooms.size(), 1U) << "a running room is in allrooms only";
    EXPECT_EQ(lobby.all_rooms().alrom.size(), 2U);

    EXPECT_EQ(std::get<RoomRefusal>(lobby.create_room(seat_for(1), request(2, "36", "0:0:0", "1001"))),
              RoomRefusal::StakeAboveCoins);
    // bob has been refused twice since he last got his stake back, and neither refusal cost him
    // anything.
    EXPECT_EQ(coins(accounts[1]), 1000);
}

TEST_F(LobbyTest, FreeTablesHoldNoStake)
{
    const int code = std::get<int>(lobby.create_room(seat_for(0), request(2, "36", "0:0:0", "0")));
    EXPECT_EQ(coins(accounts[0]), 1000);
    // With a stake of 0 the seat is not marked as holding one, so leaving has nothing to pay back.
    EXPECT_FALSE(lobby.find_room(code)->seat_at(0)->stake_held);
    lobby.leave(seat_for(0).peer);
    EXPECT_EQ(coins(accounts[0]), 1000);
}

// Records what the lobby tells a game, and keeps one stake as a game that settled it would.
class RecordingGame final : public TableGame {
public:
    // The room owns the game, so the test reads what happened through this log. It is held by
    // reference and must outlive the calls made on the game.
    explicit RecordingGame(std::vector<std::string>& log) : m_log(log) {}
    void on_command(Room&, int seat, const ParsedCommand& command) override
    {
        m_log.push_back("command " + std::to_string(seat) + " " + std::string(command.form->word));
    }
    // The seat is looked up and changed here, so the lobby has to call this while the seat is
    // still filled, and look at stake_held only afterwards.
    void on_leave(Room& room, int seat) override
    {
        m_log.push_back("leave " + std::to_string(seat));
        room.seat_at(seat)->stake_held = false; // settled by the game: the lobby must not return it
    }
    void on_shutdown(Room&) override { m_log.push_back("shutdown"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(LobbyTest, TheGameHearsOfLeavesAndOfTheShutdown)
{
    std::vector<std::string> heard;
    const int code = std::get<int>(lobby.create_room(seat_for(0), request(3, "36", "0:0:0", "200")));
    lobby.find_room(code)->set_game(std::make_unique<RecordingGame>(heard));
    ASSERT_TRUE(std::holds_alternative<int>(lobby.take_seat(code, seat_for(1))));
    ASSERT_TRUE(std::holds_alternative<int>(lobby.take_seat(code, seat_for(2))));

    lobby.leave(seat_for(1).peer);
    // 1000 less 200, with nothing returned, because on_leave cleared stake_held. Had the flag
    // stayed set, this would read 1000.
    EXPECT_EQ(coins(accounts[1]), 800) << "the game settled this stake, so the lobby keeps out of it";

    lobby.shutdown();
    // Closing down is told to the game once for the whole table: seats 0 and 2 were still taken,
    // yet no "leave" is logged for them.
    EXPECT_EQ(heard, (std::vector<std::string>{"leave 1", "shutdown"}));
    // on_shutdown left the flags of these two seats alone, so the lobby returns both stakes: 800
    // and 200 make 1000 again.
    EXPECT_EQ(coins(accounts[0]), 1000);
    EXPECT_EQ(coins(accounts[2]), 1000);
    EXPECT_TRUE(lobby.rooms().empty());
}

// A game whose next tick the test sets; each tick it hears clears it, as a timer that fired.
class TimedGame final : public TableGame {
public:
    // The timer is a reference to the test's own variable, so the test can set it again after the
    // room has taken over the game.
    TimedGame(std::vector<std::string>& log, std::optional<MonotonicTime>& next) : m_log(log), m_next(next) {}
    void on_command(Room&, int, const ParsedCommand&) override {}
    void on_leave(Room&, int) override {}
    void on_shutdown(Room&) override {}
    void on_tick(Room& room, MonotonicTime now) override
    {
        // Logs the time the lobby passed in, not the time the timer was set for: a timer at 50
        // ticked at 60 gives "@60".
        m_log.push_back(std::to_string(room.code()) + "@" + std::to_string(now.count()));
        // The timer must be cleared before the lobby asks next_tick again, or it would still look
        // due.
        m_next.reset();
    }
    std::optional<MonotonicTime> next_tick() const override { return m_next; }

private:
    std::vector<std::string>& m_log;
    std::optional<MonotonicTime>& m_next;
};

TEST_F(LobbyTest, TablesAreTickedWhenTheirTimersAreDueAndTheNearestTimerIsKnown)
{
    std::vector<std::string> heard;
    std::optional<MonotonicTime> first_next{100}, second_next{50};
    const int first = std::get<int>(lobby.create_room(seat_for(0), request(2, "36", "0:0:0", "0")));
    const int second = std::get<int>(lobby.create_room(seat_for(1), request(2, "36", "0:0:0", "0")));
    lobby.find_room(first)->set_game(std::make_unique<TimedGame>(heard, first_next));
    lobby.find_room(second)->set_game(std::make_unique<TimedGame>(heard, second_next));
    // set_game goes straight to the room, so the lobby does not yet know of either timer.
    EXPECT_EQ(lobby.next_deadline(), std::nullopt) << "a game set from outside is asked once rescheduled";
    lobby.reschedule(first);
    lobby.reschedule(second);
    EXPECT_EQ(lobby.next_deadline(), MonotonicTime{50});

    lobby.tick(MonotonicTime{49});
    EXPECT_TRUE(heard.empty()) << "nobody is due yet";
    lobby.tick(MonotonicTime{60});
    // Of the timers at 50 and 100 only the first has passed at 60, so the other table hears
    // nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{std::to_string(second) + "@60"}));
    EXPECT_EQ(lobby.next_deadline(), MonotonicTime{100}) << "asked again after its tick, the second waits for nothing";

    // A timer set by a command moves the table's place in the queue, later or earlier.
    first_next = MonotonicTime{300};
    // Changing the variable is not enough: the lobby learns of the new time when reschedule asks
    // the game. Here the first table moves from 100 to 300.
    lobby.reschedule(first);
    second_next = MonotonicTime{200};
    lobby.reschedule(second);
    EXPECT_EQ(lobby.next_deadline(), MonotonicTime{200});
    heard.clear();
    lobby.tick(MonotonicTime{300});
    // A timer set for exactly the current time counts as due. The second table's was due earlier,
    // at 200, but still comes after the first: codes decide the order within one tick.
    EXPECT_EQ(heard, (std::vector<std::string>{std::to_string(first) + "@300", std::to_string(second) + "@300"}))
        << "both due: in the order of their codes";
    EXPECT_EQ(lobby.next_deadline(), std::nullopt);

    // A seat kept for a lost connection ends at its own time.
    Room& running = *lobby.find_room(first);
    running.set_state(RoomState::Running);
    // The two times are the present one and the one until which the seat is kept. Both games have
    // no timer left, so the 900 below can only come from the seat.
    lobby.drop(seat_for(0).peer, MonotonicTime{300}, MonotonicTime{900});
    EXPECT_EQ(lobby.next_deadline(), MonotonicTime{900});

    lobby.leave(seat_for(1).peer);
    heard.clear();
    // By 1000 the time of the seat kept until 900 is over, and neither game has set a timer again,
    // so the log must stay empty.
    lobby.tick(MonotonicTime{1000});
    EXPECT_TRUE(heard.empty()) << "a closed room is never ticked";
}

} // namespace
} // namespace durak::server
