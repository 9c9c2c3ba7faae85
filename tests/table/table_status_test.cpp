// What the table says beyond the game's own texts, as the server drives it: the take that stands
// with its mark, the move bar and the turn message under whoever must act, the table's bot that
// plays the own seat with the button that takes it back, and the time left to press ready.

#include "table_fixture.h"

#include "scenes/table_notices.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

class Status : public TableFixture {
protected:
    core::Tables start(int seats) { return start_game(seats); }
    void notify(const std::string& text) { client->dispatch_notification(text); }
    Node* mark(int seat) { return room->Posleds[static_cast<std::size_t>(seat)]->child(2); }
    Node* bar(int seat)
    {
        return seat == session().yourNumver ? room->own_turn_bar.get()
                                            : room->Posleds[static_cast<std::size_t>(seat)]->child(RoomPlay::kPlaceTurnBar);
    }
    // The seats whose move bar shows.
    std::vector<int> bars(int seats)
    {
        std::vector<int> shown;
        for (int s = 0; s < seats; ++s)
            if (bar(s)->active_self())
                shown.push_back(s);
        return shown;
    }
    std::string message() { return room->cheyxod->text()->text; }
    // A finger pressed and lifted where the control shows, as the window reports it.
    void tap(const Node& control)
    {
        platform::Vec2 at = engine.camera().world_to_screen(control.world_position().xy());
        engine.pointer_down(0, at);
        engine.pointer_up(0, at);
        engine.step(0.02);
    }
};

} // namespace

TEST_F(Status, ATakeKeepsItsMarkAndTheMoveGoesToWhoeverMayStillAddACard)
{
    // Seat 0 (local) attacks seat 1 at three seats; one card lies unbeaten.
    core::Tables t = start(3);
    t.carts_onStol = "9";
    sync(t);
    room->table_step();
    EXPECT_EQ(bars(3), (std::vector<int>{1})) << "an unbeaten card: the defender's move";
    EXPECT_EQ(message(), "Ход соперника") << "never \"Ваш ход!\" while the move is the defender's";

    // The server tells the take, then the snapshot, in one message.
    notify("SomeTakeCarts:1");
    sync(t);
    engine.advance(2, 0.02);
    EXPECT_TRUE(mark(1)->active_self()) << "the mark outlasts the banner's 1.2 s";
    EXPECT_EQ(mark(1)->text()->text, "БЕРУ");
    EXPECT_EQ(message(), "Подкиньте или «Бито»");
    EXPECT_EQ(bars(3), (std::vector<int>{0})) << "the attacker may throw in or say done";

    // The attacker is done: seat 2 may still throw in, so the move is its own.
    t.bito_pl = {true, false, false};
    sync(t);
    room->table_step();
    EXPECT_EQ(bars(3), (std::vector<int>{2}));
    EXPECT_EQ(message(), "Ход соперника");
    EXPECT_TRUE(mark(1)->active_self());

    // Everybody is done: the taker completes the take.
    t.bito_pl = {true, false, true};
    sync(t);
    room->table_step();
    EXPECT_EQ(bars(3), (std::vector<int>{1}));

    // The take is made: the next bout has another defender and the mark goes.
    t = running_table(3);
    t.playerKarts = {"0:1:2:3", "0:1:2:3:4", "0:1:2:3"};
    t.cheyxos = 2;
    t.Who_Deffense = 0;
    sync(t);
    room->table_step();
    EXPECT_FALSE(mark(1)->active_self());
    EXPECT_EQ(room->take_by, -1);
    EXPECT_EQ(message(), "Ты защищаешься!");
    EXPECT_FALSE(room->heTakee) << "the done button no longer asks for a done";
    EXPECT_EQ(room->ButBit->child(0)->color(), (platform::Color{1, 0.601f, 0.322f, 1}));
}

TEST_F(Status, TheTurnMessageNamesWhatTheLocalPlayerMayDo)
{
    const struct {
        const char* what;
        int cheyxos, defender;
        const char* table;
        const char* bito;
        int taker;  // -1: no take
        std::vector<bool> done;
        const char* message;
    } cases[] = {
        {"the own attack on an empty table", 0, 1, "", "", -1, {false, false}, "Ваш ход!"},
        {"the own attack waits for the defender", 0, 1, "9", "", -1, {false, false}, "Ход соперника"},
        {"every card beaten: the attacker's move again", 0, 1, "9", "9!10", -1, {false, false}, "Ваш ход!"},
        {"the defender takes: the attacker may add", 0, 1, "9", "", 1, {false, false},
         "Подкиньте или «Бито»"},
        {"the defender takes and the attacker is done", 0, 1, "9", "", 1, {true, false}, "Ход соперника"},
        {"the own defence", 1, 0, "9", "", -1, {false, false}, "Ты защищаешься!"},
        {"the own take", 1, 0, "9", "", 0, {false, false}, "Вы берёте карты"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_room();
        core::Tables t = start(2);
        t.cheyxos = c.cheyxos;
        t.Who_Deffense = c.defender;
        t.carts_onStol = c.table;
        // The covering card's entry names the attacking card it lies on.
        t.bito = std::string(c.bito).empty() ? std::string() : name36(9) + "!10";
        t.bito_pl = c.done;
        sync(t);
        if (c.taker >= 0) {
            notify("SomeTakeCarts:" + std::to_string(c.taker));
            sync(t);
        }
        room->table_step();
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(room->own_take_mark->active_self(), c.taker == 0) << "the own take is marked on the own avatar";
    }
}

TEST_F(Status, TheBotsTakeoverIsShownAndTheSeatComesBackWhenTheServerSaysSo)
{
    start(2);
    room->table_step();
    Node* panel = room->takeover_panel.get();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->active_self());

    notify("BotPlaysFor:1:on");
    room->table_step();
    EXPECT_FALSE(panel->active_self()) << "another seat's bot is not the local player's notice";

    notify("BotPlaysFor:0:on");
    room->table_step();
    ASSERT_TRUE(panel->active_in_hierarchy());
    EXPECT_EQ(panel->find_child("Text")->text()->text, "За вас играет бот");
    Node* back = room->takeover_button.get();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), scenes::kReturnButton) << "the name the pilot taps";
    EXPECT_EQ(back->child(0)->text()->text, "Вернуться в игру");

    forget_sent();
    tap(*back);
    tap(*back);
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmBack:17:0"})) << "one request until the server answers";
    room->table_step();
    EXPECT_TRUE(panel->active_self()) << "the notice stays until the server gives the seat back";

    notify("BotPlaysFor:0:off");
    room->table_step();
    EXPECT_FALSE(panel->active_self());

    // Taken over again later in the game: the button asks again.
    notify("BotPlaysFor:0:on");
    room->table_step();
    forget_sent();
    tap(*back);
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmBack:17:0"}));

    // The results cover the table; the notice does not show over them.
    core::Tables over = running_table(2);
    over.GameOver = true;
    over.Table_Win = {1};
    sync(over);
    room->table_step();
    EXPECT_FALSE(panel->active_self());
}

TEST_F(Status, TheReadyTableCountsTheTimeLeftToPressReady)
{
    core::Tables waiting = running_table(2);
    waiting.nachalo = false;
    waiting.timerXoda = 0;
    sync(waiting);
    room->table_step();
    Node* countdown = room->ready_countdown.get();
    ASSERT_TRUE(countdown);
    EXPECT_FALSE(countdown->active_self()) << "no deadline told: nothing to count";

    notify("ReadyWait:60");
    room->table_step();
    EXPECT_TRUE(countdown->active_self());
    EXPECT_EQ(countdown->text()->text, "Нажмите «ГОТОВ»: через 60 с место за столом освободится");
    EXPECT_EQ(room->timer->text()->text, "60") << "not the waiting table's 0";
    engine.advance(10.5, 0.02);
    EXPECT_EQ(countdown->text()->text, "Нажмите «ГОТОВ»: через 50 с место за столом освободится");
    EXPECT_EQ(room->timer->text()->text, "50");
    engine.advance(60, 0.5);
    EXPECT_EQ(countdown->text()->text, "Нажмите «ГОТОВ»: через 0 с место за столом освободится");

    fresh_room();
    sync(waiting);
    notify("ReadyWait:30");
    room->table_step();
    ASSERT_TRUE(room->ReadyBut->active_self());
    tap(*room->ReadyBut);
    ASSERT_TRUE(room->PressedRead) << "the tap reached the ready button";
    room->table_step();
    EXPECT_FALSE(room->ready_countdown->active_self()) << "ready pressed: nothing to count";
}
