// Spectators on the game server's side (ours): who watches which room, the checks before a
// connection may watch, and the end of watching (asked for, or the connection gone).

#include "core/spectators.h"
#include "server/game/room.h"
#include "server/lobby/game_server.h"

#include <string>

namespace durak::server {

namespace {

constexpr std::string_view kAlertSpectatorsFull = "За этим столом уже 20 зрителей";

} // namespace

void GameServer::watch_room(platform::PeerId peer, const Identity& me, int code)
{
    if (m_lobby.room_of(peer)) {
        refuse(peer, "\"WatchRoom\" from a player who sits at a table");
        send_profile(peer, me.account, refusal_alert(RoomRefusal::AlreadySeated));
        return;
    }
    stop_watching(peer);  // one table at a time
    Room* room = m_lobby.find_room(code);
    TableGame* game = room ? room->game() : nullptr;
    if (!game) {
        send_profile(peer, me.account, refusal_alert(RoomRefusal::NoSuchRoom));
        return;
    }
    if (!game->on_watch(*room, peer)) {
        platform::log("game server: ", who(peer), ": table ", code, " takes no more spectators");
        send_profile(peer, me.account, kAlertSpectatorsFull);
        return;
    }
    m_watching[peer] = code;
    platform::log("game server: ", who(peer), " watches table ", code);
}

void GameServer::stop_watching(platform::PeerId peer)
{
    const auto watching = m_watching.find(peer);
    if (watching == m_watching.end())
        return;
    const int code = watching->second;
    m_watching.erase(watching);
    if (Room* room = m_lobby.find_room(code); room && room->game())
        room->game()->on_unwatch(*room, peer);
}

} // namespace durak::server
