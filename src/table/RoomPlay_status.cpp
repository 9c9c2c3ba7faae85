// RoomPlay: what the table tells the player beyond the game's own texts. Who must act now (the
// move bar and the turn message), the take that stands until its bout ends, the table's bot that
// plays the own seat after two time-outs with the button that takes the seat back, and the time
// left to press ready after a game.

#include <algorithm>
#include <cmath>

#include "core/ClientSript.h"
#include "core/snapshot_formats.h"
#include "table/RoomPlay.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

namespace {

constexpr std::string_view kTakeMark = "БЕРУ";
constexpr platform::Color kDoneCaption{1, 0.601f, 0.322f, 1};  // the done button's own orange

bool flag(const std::vector<bool>& flags, int index)
{
    return index >= 0 && index < static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(index)];
}

struct TableCount {
    int attacking = 0;
    int covered = 0;
};

TableCount count_cards(const core::Tables& at)
{
    TableCount count;
    if (!core::is_empty_table(at.carts_onStol))
        count.attacking = static_cast<int>(core::table_entries(at.carts_onStol).size());
    count.covered = static_cast<int>(core::cover_indices(at.bito).size());
    return count;
}

} // namespace

// ---- Who must act --------------------------------------------------------------------------------

bool RoomPlay::take_stands() const { return take_by >= 0 && take_by == table.Who_Deffense; }

int RoomPlay::acting_seat() const
{
    const TableCount count = count_cards(table);
    const int defender = table.Who_Deffense;
    if (count.attacking == 0)
        return table.cheyxos >= 0 ? table.cheyxos : defender;
    if (!take_stands() && count.covered < count.attacking)
        return defender;
    // Every card beaten, or a take standing: the table waits for whoever may still add a card, from
    // the attacker round the table (a seat without that right counts as done), then for the taker.
    const int seats = std::max(table.MaxPlayersOnTable, static_cast<int>(table.bito_pl.size()));
    const int first = std::max(table.cheyxos, 0);
    for (int step = 0; step < seats; ++step) {
        const int seat = (first + step) % seats;
        if (seat != defender && !flag(table.bito_pl, seat) && !seat_out(seat))
            return seat;
    }
    return defender;
}

std::string_view RoomPlay::turn_message() const
{
    if (table.timerXoda <= 1)
        return "Ожидание игроков";
    if (spectating()) {
        // Nobody's turn is the spectator's own: the message names whose it is.
        const int acting = acting_seat();
        const std::string who = seat_name(acting);
        if (who.empty())
            return "Идёт игра";
        m_turn_text = acting == table.Who_Deffense ? (take_stands() ? who + " берёт карты" : "Отбивается " + who)
                                                   : "Ходит " + who;
        return m_turn_text;
    }
    const int self = me();
    if (self == table.Who_Deffense)
        return take_stands() ? kOwnTakeText : "Ты защищаешься!";
    const bool may_add = !flag(table.bito_pl, self) && !seat_out(self);
    if (take_stands())
        return may_add ? kThrowInOrDoneText : "Ход соперника";
    const TableCount count = count_cards(table);
    // While a card lies unbeaten the move is the defender's.
    if (table.cheyxos == self && count.covered >= count.attacking)
        return "Ваш ход!";
    return "Ход соперника";
}

// ---- A take that stands --------------------------------------------------------------------------

void RoomPlay::take_announced(int seat)
{
    take_by = seat;
    view::set_text(cheyxod.get(), turn_message());
}

void RoomPlay::sync_take(const core::Tables& at)
{
    if (take_by < 0)
        return;
    // The bout of the take is over once its table is gone or another seat defends.
    if (at.nachalo && !at.GameOver && at.Who_Deffense == take_by && !core::is_empty_table(at.carts_onStol))
        return;
    if (Node* label = take_by == me() ? nullptr : place_child(take_by, 2); label && view::text_of(label) == kTakeMark)
        view::show(label, false);
    // Nor does the done button invite anybody any more: a press on the next bout's empty table
    // would send a done the server refuses.
    if (heTakee) {
        heTakee = false;
        view::set_color(view::caption_of(ButBit.get()), kDoneCaption);
    }
    take_by = -1;
}

// ---- The table's bot plays the own seat ----------------------------------------------------------

void RoomPlay::bot_plays(bool on)
{
    bot_plays_me = on;
    if (!on)
        m_return_sent = false;
}

void RoomPlay::ReturnToGame()
{
    // The notice stays until the server says the seat is the player's again.
    if (!bot_plays_me || m_return_sent)
        return;
    if (auto* client = connection()) {
        client->IAmBack();
        m_return_sent = true;
    }
}

// ---- The time left to press ready ------------------------------------------------------------------

void RoomPlay::ready_deadline(int seconds)
{
    ready_until = engine().time() + seconds;
}

int RoomPlay::ready_seconds_left() const
{
    if (ready_until < 0)
        return -1;
    return static_cast<int>(std::max(0.0, std::ceil(ready_until - engine().time())));
}

// ---- Once a step -----------------------------------------------------------------------------------

void RoomPlay::loop_status()
{
    const bool running = table.nachalo && !table.GameOver && !GameOverStop;

    // The taker's place keeps its mark while the take stands; the own one is on the own avatar.
    const int self = me();
    if (running && take_stands() && take_by != self)
        if (Node* label = place_child(take_by, 2)) {
            view::set_text(label, kTakeMark);
            label->set_active(true);
        }
    view::show(own_take_mark.get(), running && take_stands() && take_by == self);

    if (Node* panel = takeover_panel.get()) {
        panel->set_active(running && bot_plays_me);
        if (Node* back = takeover_button.get())
            back->add_button().interactable = !m_return_sent;
    }

    Node* countdown = ready_countdown.get();
    const int left = ready_seconds_left();
    const bool counting = left >= 0 && !PressedRead && !table.nachalo && !GameOverStop;
    view::show(countdown, counting);
    if (counting) {
        view::set_text(countdown, "Нажмите «ГОТОВ»: через " + std::to_string(left) + " с место за столом освободится");
        view::set_text(timer.get(), std::to_string(left));
    }
}

} // namespace durak::table
