#pragma once
// The rooms of the game server and who sits where. The lobby makes rooms from the clients'
// `modelroom` records, seats players (holding each room's stake in the account store), frees seats
// when players leave, closes rooms nobody sits in, and builds the two room lists. It knows nothing
// of connections beyond the peer id each seat carries; the game server sends what it decides.
//
// Who owns what: the lobby owns its rooms (and through them their games); it uses the account
// store it is given, which must outlive it. One thread.

#include "core/records.h"
#include "platform/peer_id.h"
#include "server/store/account_store.h"
#include "server/game/room.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <unordered_map>
#include <variant>

namespace durak::server {

class Lobby {
public:
    explicit Lobby(AccountStore& store);
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // Rooms
    // Makes a room from a client's record and seats its creator at seat 0, holding the stake.
    // Gives the room's code.
    std::variant<int, RoomRefusal> create_room(const Seat& creator, const core::modelroom& record);
    // Seats a player at the lowest free seat of a waiting room, holding the stake; a player who
    // already sits in that room keeps its seat. Gives the seat number.
    std::variant<int, RoomRefusal> take_seat(int code, const Seat& person);
    // The same two for a player who may sit at another room (a client goes home from a table's
    // results screen without a word): the old seat is left only once the new room is sure to take
    // the player (its settings or its free seat, and coins for its stake counting the old stake
    // that leaving gives back), so a refused request leaves the seat, its stake and its game as
    // they were.
    std::variant<int, RoomRefusal> move_to_new_room(const Seat& creator, const core::modelroom& record);
    std::variant<int, RoomRefusal> move_to_room(int code, const Seat& person);
    // The player of that connection leaves its table, if it sits at one: the game hears of it, a
    // stake still held goes back, and a room left with nobody but bots closes.
    void leave(platform::PeerId peer);
    // The connection of a person at a running game is lost: the seat is kept for its account
    // until `until`, and the table plays for it meanwhile as on a time-out. Anywhere else, or
    // with `until` not after `now`, this is leave().
    void drop(platform::PeerId peer, MonotonicTime now, MonotonicTime until);
    // The account of a seat kept by drop() signs in again on `peer`: it sits there again, hand
    // and stake as the game left them. Gives the room's code and the seat, or nothing when no
    // seat is kept for the account.
    std::optional<std::pair<int, int>> rejoin(AccountId account, platform::PeerId peer);
    // Whether a seat is kept for that account.
    bool keeps_seat_for(AccountId account) const { return m_kept.contains(account); }
    // Lets time pass: gives up kept seats whose time is over and ticks the tables whose next_tick
    // is due, in the order of their codes. A game must not close its room from here; it asks the
    // server to take people away, which happens after the call.
    void tick(MonotonicTime now);
    // Asks the room's game for its next tick again, after a call into it from outside the lobby
    // (a table command, a game just set).
    void reschedule(int code);
    // The nearest time tick() has work to do: a table's next tick or the end of a kept seat.
    std::optional<MonotonicTime> next_deadline() const;
    // Ends every table for a stopping server: each game breaks off, every held stake goes back,
    // and all rooms close.
    void shutdown();

    // Looking up
    Room* find_room(int code);
    Room* room_of(platform::PeerId peer); // the room that connection sits in, or null
    const std::map<int, Room>& rooms() const { return m_rooms; }

    // Room lists
    core::roomlist room_list() const; // long lines of the rooms waiting for players
    core::allrooms all_rooms() const; // short lines of every room
    // True once after any room appeared, changed its seats or state, or closed.
    bool take_changed();
    void mark_changed() { m_changed = true; } // for a game that changed its room's state

private:
    // A seat whose person's connection was lost during a game, kept for its account.
    struct KeptSeat {
        int code = 0;
        int seat = 0;
        MonotonicTime until{0};
    };

    void release_stake(Seat& seat);
    // Why a person cannot sit down in a room now (kept elsewhere, a game running, no free seat).
    std::optional<RoomRefusal> seat_refusal(const Room& room, const Seat& person) const;
    // The coins a player in room `from` would have after leaving it: a waiting room gives its
    // stake back, a running game keeps it. Nothing when the store cannot say.
    std::optional<std::int64_t> coins_after_leaving(Room& from, const Seat& person);
    // Frees a seat as its person leaves: the game hears of it first.
    void leave_seat(int code, int seat);
    // Gives up kept seats whose time is over or whose game has ended.
    void expire_kept(MonotonicTime now);
    int next_code();

    AccountStore& m_store;
    std::map<int, Room> m_rooms;                              // by code, so lists keep creation order
    std::unordered_map<platform::PeerId, int> m_room_of_peer; // who sits where
    std::unordered_map<AccountId, KeptSeat> m_kept;           // who may come back, and where
    // Each table's next tick, nearest first, and the entry of each room in it: the server's loop
    // touches only the tables that are due instead of every room on every turn.
    std::set<std::pair<MonotonicTime, int>> m_deadlines;
    std::unordered_map<int, MonotonicTime> m_deadline_of_room;
    int m_last_code = 0;
    bool m_changed = false;
};

} // namespace durak::server
