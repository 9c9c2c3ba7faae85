// Spectators on the game server's side (ours): who watches which room, the checks before a
// connection may watch, and the end of watching (asked for, or the connection gone).

#include "core/spectators.h"
#include "platform/log.h"
#include "server/game/room.h"
#include "server/game/table_texts.h"
#include "server/lobby/game_server.h"

#include <string>

namespace durak::server {

namespace {

constexpr std::string_view kAlertSpectatorsFull = "За этим столом уже 20 зрителей";
constexpr std::string_view kAlertTableClosed = "Стол закрылся: за ним больше никто не играет";

} // namespace

void GameServer::watch_room(platform::PeerId peer, const Identity& me, int code)
{
    if (m_lobby.room_of(peer)) {
        refuse(peer, "\"WatchRoom\" from a player who sits at a table");
        send_profile(peer, me.account, refusal_alert(RoomRefusal::AlreadySeated));
        return;
    }
    // One table at a time; the same table asked for again (the spectator's table scene starts
    // afresh after every game) sends its view again and changes nobody's count.
    if (const auto watching = m_watching.find(peer); watching != m_watching.end() && watching->second != code)
        stop_watching(peer);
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

void GameServer::end_watching_closed_tables()
{
    // A room closes when its last person leaves; whoever watched it would otherwise look at a
    // table that no longer changes.
    for (auto watching = m_watching.begin(); watching != m_watching.end();) {
        const auto [peer, code] = *watching;
        if (const Room* room = m_lobby.find_room(code); room && room->game()) {
            ++watching;
            continue;
        }
        platform::log("game server: ", who(peer), ": table ", code, " closed; watching ends");
        watching = m_watching.erase(watching);
        // Why, in the profile just before, as a table says it to a player it sends away.
        if (const auto connection = m_connections.find(peer);
            connection != m_connections.end() && connection->second.identity)
            send_profile(peer, connection->second.identity->account, kAlertTableClosed);
        send_notice(peer, kGoAwayNotice);
    }
}

} // namespace durak::server
