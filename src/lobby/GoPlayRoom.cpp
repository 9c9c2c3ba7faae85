/*
 * Turns a touch on a room item's body into a request to the game connection. The room code is a
 * node name, read at start and again at the touch if still empty, and nothing is sent unless it
 * parses as a number. Joining then records the room, stake and coins in the session, while
 * watching leaves them untouched.
 */
#include "lobby/GoPlayRoom.h"

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/text_fields.h"
#include "lobby/ListOfRooms.h"
#include "lobby/MainScript.h"
#include "lobby/quick_game.h"
#include "platform/handlers.h"
#include "platform/log.h"

namespace durak::lobby {

using platform::Node;

void GoPlayRoom::awake()
{
    node().add_button().on_click.add(platform::call_on(*this, [](GoPlayRoom& join) { join.GoPlay(); }));
}

void GoPlayRoom::start()
{
    clientObject = engine().find("Client");
    read_code();
}

void GoPlayRoom::read_code()
{
    // The button sits on the body, so the code node is a sibling, reached through the item.
    Node* item = node().parent();
    if (Node* code_child = item ? item->child(room_item::kCode) : nullptr)
        code = code_child->name();
}

void GoPlayRoom::GoPlay()
{
    if (code.empty())
        read_code();
    auto room = core::parse_decimal(code);
    if (!room) {
        platform::log("room browser: join refused: the item's code \"", code, "\" is not a number");
        return;
    }
    if (!clientObject)
        clientObject = engine().find("Client");
    Node* client_node = clientObject.get();
    auto* client = client_node ? client_node->get_component<core::ClientSript>() : nullptr;
    if (!client) {
        platform::log("room browser: join refused: no game connection");
        return;
    }
    auto& session = core::GameManager::of(engine());
    // Watching takes no seat, so it returns before the quick choice, stake, room and coins are
    // changed.
    if (watch) {
        client->WatchRoom(*room);
        return;
    }
    client->GoPlayRoom(code);
    // The room's seats, deck and rules become the quick game's next choice.
    if (auto* browser = engine().find_component<ListOfRooms>("SrollRooms"))
        for (const core::modelroom& line : browser->rooms)
            if (line.code == *room)
                if (auto choice = choice_of(line))
                    remember_quick_choice(engine(), *choice);
    Node* stake = node().child(room_item::kStake);
    // A missing or non-numeric stake text leaves MineHowInRoom at its former value.
    if (auto value = stake && stake->text() ? core::parse_decimal(stake->text()->text) : std::nullopt)
        session.MineHowInRoom = *value;
    session.room = *room;
    if (auto* script = engine().find_component<MainScript>("Main Camera"))
        session.Monets = script->Monets;
}

} // namespace durak::lobby
