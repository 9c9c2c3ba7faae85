// RoomPlay while the client watches a table (GameManager.spectating): the server sends nobody's
// snapshots, so every seat shows its backs and counts at a place (seat 0 at the spectator's
// place), and the spectator can do nothing but look, open the move log and leave. After a game it
// sees the results as anybody at the table would learn them, then the next game.

#include <algorithm>

#include "core/GameManager.h"
#include "platform/log.h"
#include "platform/view.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/table_chat.h"

namespace durak::table {

namespace view = platform::view;

bool RoomPlay::spectating() const { return core::GameManager::of(engine()).spectating; }

std::string RoomPlay::seat_name(int seat) const
{
    if (seat < 0 || seat >= static_cast<int>(ListPlayersOStol.size()))
        return {};
    return ListPlayersOStol[static_cast<std::size_t>(seat)].Name;
}

std::string RoomPlay::watched_outcome() const
{
    if (table.Who_Win == -2)
        return "Ничья: карт не осталось ни у кого";
    const auto& finishers = table.Table_Win;
    const int seats = table.MaxPlayersOnTable;
    // The seat that did not come out is the one left holding cards.
    for (int seat = 0; seat < seats; ++seat)
        if (std::find(finishers.begin(), finishers.end(), seat) == finishers.end()) {
            std::string name = seat_name(seat);
            if (!name.empty())
                return "В дураках: " + name;
        }
    std::string first = finishers.empty() ? std::string() : seat_name(finishers.front());
    return first.empty() ? std::string("Игра окончена") : "Первым вышел: " + first;
}

std::string RoomPlay::watched_places() const
{
    // The seats in the order they came out; the one left holding cards last (a draw has none).
    std::vector<int> order(table.Table_Win.begin(), table.Table_Win.end());
    for (int seat = 0; seat < table.MaxPlayersOnTable; ++seat)
        if (std::find(order.begin(), order.end(), seat) == order.end())
            order.push_back(seat);
    std::string lines;
    int place = 0;
    for (int seat : order) {
        const std::string name = seat_name(seat);
        if (name.empty())
            continue;
        lines += (lines.empty() ? "" : "\n") + std::to_string(++place) + ". " + name;
    }
    return lines;
}

void RoomPlay::open_watched_results()
{
    Winer* screen = results_screen();
    if (!screen) {
        platform::log("table: the watched game is over but there is no results screen");
        return;
    }
    m_results_started = screen->start_routine(screen->Watched(watched_outcome(), watched_places())) != platform::kNoRoutine ||
                        (screen->panel && screen->panel->active_self());
    // Nobody seats a spectator again after a game: the table scene starts afresh by itself once the
    // results are over, and watches the next game.
    start_routine(SomeWrong(1));
}

void RoomPlay::loop_spectator()
{
    if (!spectating())
        return;
    for (Node* acting : {MineStol.get(), MyAvatar.get(), own_turn_bar.get(), ReadyBut.get(), ButtonInvioteFriend.get(),
                         take_button.get(), ButBit.get(), SkillGive.get(), SkillTake.get(), PerevodCart.get(),
                         takeover_panel.get(), ready_countdown.get(), own_take_mark.get()})
        if (acting && acting->active_self())
            acting->set_active(false);
    if (auto* chat = node().get_component<TableChat>())
        if (Node* opener = chat->opener.get(); opener && opener->active_self())
            opener->set_active(false);
    // Leaving is the one thing a spectator does, whenever it likes (LiveRoom).
    view::show(CloseRoom.get(), true);
}

} // namespace durak::table
