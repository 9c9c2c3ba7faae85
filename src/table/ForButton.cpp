#include "table/ForButton.h"

#include <string>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "table/RoomPlay.h"

namespace durak::table {

void ForButton::Go()
{
    platform::Engine& e = engine();
    if (platform::Node* client = e.find("Client"))
        if (auto* connection = client->get_component<core::ClientSript>())
            connection->Invite(node().name(), std::to_string(core::GameManager::of(e).room));
    if (platform::Node* controller = e.find("Main Camera Room"))
        if (auto* room = controller->get_component<RoomPlay>())
            start_routine(room->Disable_Invite());
}

} // namespace durak::table
