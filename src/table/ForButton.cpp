/*
 * Turns a press on an invite entry into an invitation that carries the entry's object name and the
 * room number; the lock does not depend on a connection being found.
 */
#include "table/ForButton.h"

#include <string>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "table/RoomPlay.h"

namespace durak::table {

void ForButton::Go()
{
    platform::Engine& e = engine();
    if (auto* connection = e.find_component<core::ClientSript>("Client"))
        connection->Invite(node().name(), std::to_string(core::GameManager::of(e).room));
    if (auto* room = e.find_component<RoomPlay>("Main Camera Room"))
        start_routine(room->Disable_Invite());
}

} // namespace durak::table
