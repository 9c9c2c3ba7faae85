/*
 * Seats people, takes and returns their stakes, and keeps the lookups that tie this together:
 * rooms by code, the room of each connected peer, the seats kept after a lost connection, and the
 * next tick of each table. While its person is connected a seat is found through m_room_of_peer;
 * drop() moves it to m_kept and rejoin() moves it back. Players who leave, by request or because
 * their time ran out, end in leave_seat(), which returns a stake still held and closes a room
 * without people. Calls into a game that may move its next tick are followed by reschedule(),
 * since tick() and next_deadline() see only the recorded deadlines.
 */
#include "server/lobby/lobby.h"

#include "platform/log.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace durak::server {

Lobby::Lobby(AccountStore& store) : m_store(store) {}

std::variant<int, RoomRefusal> Lobby::create_room(const Seat& creator, const core::modelroom& record)
{
    // The peer map alone would miss an account whose seat is being kept, because drop() removes
    // the peer's entry.
    if (m_room_of_peer.contains(creator.peer) || m_kept.contains(creator.account))
        return RoomRefusal::AlreadySeated;
    auto settings = room_settings_from(record);
    if (auto* refusal = std::get_if<RoomRefusal>(&settings))
        return *refusal;
    const RoomSettings& wanted = std::get<RoomSettings>(settings);

    auto profile = m_store.load_profile(creator.account);
    if (!profile)
        return RoomRefusal::StoreFailed;
    // The balance is compared first so that a shortage gets its own answer; a refusal by
    // take_stake() after this is reported as a store failure.
    if (profile->Monets < wanted.stake)
        return RoomRefusal::StakeAboveCoins;
    if (wanted.stake > 0 && !m_store.take_stake(creator.account, wanted.stake))
        return RoomRefusal::StoreFailed;

    // The stake is already taken, so nothing from here on refuses. next_code() gives a code no
    // room here uses, so try_emplace inserts a new room.
    const int code = next_code();
    Room& room = m_rooms.try_emplace(code, code, wanted, creator.name).first->second;
    Seat seated = creator;
    seated.stake_held = wanted.stake > 0;
    room.sit(std::move(seated));
    m_room_of_peer[creator.peer] = code;
    m_changed = true;
    return code;
}

std::variant<int, RoomRefusal> Lobby::take_seat(int code, const Seat& person)
{
    Room* room = find_room(code);
    if (!room)
        return RoomRefusal::NoSuchRoom;
    // Asking again for the room the player already sits in gives the same seat number and takes no
    // second stake.
    if (auto held = m_room_of_peer.find(person.peer); held != m_room_of_peer.end()) {
        if (held->second != code)
            return RoomRefusal::AlreadySeated;
        return *room->seat_of(person.peer);
    }
    if (const auto refusal = seat_refusal(*room, person))
        return *refusal;

    const int stake = room->settings().stake;
    auto profile = m_store.load_profile(person.account);
    if (!profile)
        return RoomRefusal::StoreFailed;
    if (profile->Monets < stake)
        return RoomRefusal::NotEnoughCoins;
    if (stake > 0 && !m_store.take_stake(person.account, stake))
        return RoomRefusal::StoreFailed;

    // The flag tells release_stake() that there are coins to give back. Dereferencing sit() relies
    // on seat_refusal() having found a free seat above, with nobody seated in between.
    Seat seated = person;
    seated.stake_held = stake > 0;
    const int seat = *room->sit(std::move(seated));
    m_room_of_peer[person.peer] = code;
    m_changed = true;
    if (TableGame* game = room->game())
        game->on_sit(*room, seat);
    reschedule(code);
    return seat;
}

std::variant<int, RoomRefusal> Lobby::move_to_new_room(const Seat& creator, const core::modelroom& record)
{
    Room* from = room_of(creator.peer);
    if (!from)
        return create_room(creator, record);
    const auto settings = room_settings_from(record);
    if (const auto* refusal = std::get_if<RoomRefusal>(&settings))
        return *refusal;
    // create_room() would refuse this too, but only after leave() had already given up the old
    // seat.
    if (m_kept.contains(creator.account))
        return RoomRefusal::AlreadySeated;
    const auto coins = coins_after_leaving(*from, creator);
    if (!coins)
        return RoomRefusal::StoreFailed;
    if (*coins < std::get<RoomSettings>(settings).stake)
        return RoomRefusal::StakeAboveCoins;
    // Leaving comes first because create_room() refuses a peer that still has a room, and because
    // the returned stake may be needed to pay the new one.
    leave(creator.peer);
    return create_room(creator, record);
}

std::variant<int, RoomRefusal> Lobby::move_to_room(int code, const Seat& person)
{
    Room* from = room_of(person.peer);
    // With no old room, or with the same room asked for again, there is nothing to leave, and
    // take_seat() handles both.
    if (!from || from->code() == code)
        return take_seat(code, person);
    const Room* to = find_room(code);
    if (!to)
        return RoomRefusal::NoSuchRoom;
    if (const auto refusal = seat_refusal(*to, person))
        return *refusal;
    const auto coins = coins_after_leaving(*from, person);
    if (!coins)
        return RoomRefusal::StoreFailed;
    if (*coins < to->settings().stake)
        return RoomRefusal::NotEnoughCoins;
    leave(person.peer);
    return take_seat(code, person);
}

std::optional<RoomRefusal> Lobby::seat_refusal(const Room& room, const Seat& person) const
{
    // A seat kept for the account is its own; one account never sits twice.
    if (m_kept.contains(person.account))
        return RoomRefusal::AlreadySeated;
    // Tested before the free seats, so a full table in play answers RoomRunning and not RoomFull.
    if (room.state() == RoomState::Running)
        return RoomRefusal::RoomRunning;
    if (room.full())
        return RoomRefusal::RoomFull;
    return std::nullopt;
}

// Works out the balance in advance and changes nothing, so a move can still be refused. With 50
// coins and a held stake of 100, a waiting room gives 150 and a new stake of 120 is affordable; a
// running game gives 50 and it is not. The balance is widened to 64 bits before the stake is
// added, so the sum cannot overflow an int.
std::optional<std::int64_t> Lobby::coins_after_leaving(Room& from, const Seat& person)
{
    auto profile = m_store.load_profile(person.account);
    if (!profile)
        return std::nullopt;
    const auto seat = from.seat_of(person.peer);
    const Seat* sitting = seat ? from.seat_at(*seat) : nullptr;
    const bool returned = sitting && sitting->stake_held && from.state() != RoomState::Running;
    return std::int64_t{profile->Monets} + (returned ? from.settings().stake : 0);
}

void Lobby::leave(platform::PeerId peer)
{
    auto held = m_room_of_peer.find(peer);
    if (held == m_room_of_peer.end())
        return;
    // The code is copied before the erase invalidates the iterator. The entry has to go here,
    // since leave_seat() does not touch m_room_of_peer.
    const int code = held->second;
    m_room_of_peer.erase(held);
    Room* room = find_room(code);
    if (!room)
        return;
    if (const auto seat = room->seat_of(peer))
        leave_seat(code, *seat);
}

void Lobby::drop(platform::PeerId peer, MonotonicTime now, MonotonicTime until)
{
    Room* room = room_of(peer);
    const auto seat = room ? room->seat_of(peer) : std::nullopt;
    Seat* person = seat ? room->seat_at(*seat) : nullptr;
    if (!person || person->bot || room->state() != RoomState::Running || until <= now) {
        leave(peer);
        return;
    }
    m_room_of_peer.erase(peer);
    // The person stays in the seat without a connection; rejoin() accepts the seat only while it
    // carries kNoPeer.
    person->peer = platform::kNoPeer;
    m_kept[person->account] = KeptSeat{room->code(), *seat, until};
    if (TableGame* game = room->game())
        game->on_drop(*room, *seat);
    reschedule(room->code());
}

std::optional<std::pair<int, int>> Lobby::rejoin(AccountId account, platform::PeerId peer)
{
    auto kept = m_kept.find(account);
    if (kept == m_kept.end() || m_room_of_peer.contains(peer))
        return std::nullopt;
    // Copied because the entry is erased next. It goes even when the check below fails, so an
    // entry that no longer matches its seat is not tried twice; a peer that already sits somewhere
    // returned earlier and leaves the entry in place.
    const KeptSeat where = kept->second;
    m_kept.erase(kept);
    Room* room = find_room(where.code);
    Seat* person = room ? room->seat_at(where.seat) : nullptr;
    if (!person || person->account != account || person->peer != platform::kNoPeer)
        return std::nullopt;
    person->peer = peer;
    m_room_of_peer[peer] = where.code;
    if (TableGame* game = room->game())
        game->on_rejoin(*room, where.seat);
    reschedule(where.code);
    return std::pair{where.code, where.seat};
}

// The order matters: the game hears of it while the person is still seated, then a stake still
// held goes back, and only then is the seat emptied. Any kept entry of the account goes first, so
// the account is free to sit elsewhere.
void Lobby::leave_seat(int code, int seat)
{
    Room* room = find_room(code);
    if (!room)
        return;
    if (const Seat* leaving = room->seat_at(seat))
        m_kept.erase(leaving->account);
    if (TableGame* game = room->game())
        game->on_leave(*room, seat);
    // A game settles the stakes it plays for and clears their flags; whatever it left held goes
    // back, so no coins stay locked in a seat nobody occupies.
    if (Seat* leaving = room->seat_at(seat))
        release_stake(*leaving);
    room->stand_up(seat);
    // Bots play only for the people at the table.
    if (room->people() == 0)
        m_rooms.erase(code);
    // This also runs when the room was just erased: reschedule() then finds no room and only
    // removes the old deadline.
    reschedule(code);
    m_changed = true;
}

void Lobby::expire_kept(MonotonicTime now)
{
    // Collected first, because leave_seat() erases from m_kept and would invalidate the iterator
    // of a loop over it.
    std::vector<KeptSeat> over;
    for (const auto& [account, kept] : m_kept) {
        const Room* room = find_room(kept.code);
        // A game that ended meanwhile settled the seat already; a room that waits for ready again
        // has no use for a person who is not there.
        if (!room || now >= kept.until || room->state() != RoomState::Running)
            over.push_back(kept);
    }
    for (const KeptSeat& kept : over) {
        // Only a seat whose time ran out in a running game is logged; one given up because its
        // game ended goes without a line.
        if (const Room* room = find_room(kept.code); room && now >= kept.until && room->state() == RoomState::Running)
            platform::log("lobby: the seat ", kept.seat, " kept at table ", kept.code,
                          " was not taken back in time; its player counts as having left");
        leave_seat(kept.code, kept.seat);
    }
}

// Expired seats are given up first, so a game learns that a player has left before it is ticked.
void Lobby::tick(MonotonicTime now)
{
    if (!m_kept.empty())
        expire_kept(now);
    // Due entries are taken out before any game runs. reschedule() edits m_deadlines, and a game
    // whose next tick is still not after `now` would otherwise be picked up again in the same
    // loop; this way each table is ticked at most once per call.
    std::vector<int> due;
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
        due.push_back(m_deadlines.begin()->second);
        m_deadline_of_room.erase(m_deadlines.begin()->second);
        m_deadlines.erase(m_deadlines.begin());
    }
    // Deadlines come out by time, so tables 7 (due at 5) and 2 (due at 8) arrive as 7, 2 and are
    // ticked as 2, 7.
    std::sort(due.begin(), due.end());
    for (int code : due) {
        if (Room* room = find_room(code))
            if (TableGame* game = room->game())
                game->on_tick(*room, now);
        reschedule(code);
    }
    // A game that ended in this tick has no use for the seats it kept.
    if (!m_kept.empty() && !due.empty())
        expire_kept(now);
}

// Keeps the two deadline containers in step: the map remembers the time under which a room stands
// in the set, which is needed to find its pair. If table 3 moves from 500 to 800, {500, 3} is
// removed and {800, 3} added. Without a room, a game or a next tick, no entry remains.
void Lobby::reschedule(int code)
{
    if (auto held = m_deadline_of_room.find(code); held != m_deadline_of_room.end()) {
        m_deadlines.erase({held->second, code});
        m_deadline_of_room.erase(held);
    }
    const Room* room = find_room(code);
    const TableGame* game = room ? room->game() : nullptr;
    if (const auto at = game ? game->next_tick() : std::nullopt) {
        m_deadlines.emplace(*at, code);
        m_deadline_of_room.emplace(code, *at);
    }
}

std::optional<MonotonicTime> Lobby::next_deadline() const
{
    std::optional<MonotonicTime> nearest;
    if (!m_deadlines.empty())
        nearest = m_deadlines.begin()->first;
    // Kept seats are not sorted by time, so all of them are looked through.
    for (const auto& [account, kept] : m_kept)
        if (!nearest || kept.until < *nearest)
            nearest = kept.until;
    return nearest;
}

void Lobby::shutdown()
{
    // The game breaks off first and may settle stakes itself; release_stake() then returns only
    // those still flagged as held.
    for (auto& [code, room] : m_rooms) {
        if (TableGame* game = room.game())
            game->on_shutdown(room);
        for (int seat = 0; seat < room.settings().seats; ++seat)
            if (Seat* person = room.seat_at(seat))
                release_stake(*person);
    }
    if (!m_rooms.empty())
        m_changed = true;
    m_rooms.clear();
    m_room_of_peer.clear();
    m_kept.clear();
    m_deadlines.clear();
    m_deadline_of_room.clear();
}

// The pointer stays valid while other rooms are added or closed, as std::map does not move its
// elements, but not past the closing of this room.
Room* Lobby::find_room(int code)
{
    auto it = m_rooms.find(code);
    return it == m_rooms.end() ? nullptr : &it->second;
}

Room* Lobby::room_of(platform::PeerId peer)
{
    auto held = m_room_of_peer.find(peer);
    return held == m_room_of_peer.end() ? nullptr : find_room(held->second);
}

core::roomlist Lobby::room_list() const
{
    core::roomlist list;
    for (const auto& [code, room] : m_rooms)
        if (room.state() == RoomState::Waiting)
            list.arrrooms.push_back(room.long_line());
    return list;
}

core::allrooms Lobby::all_rooms() const
{
    core::allrooms list;
    for (const auto& [code, room] : m_rooms)
        list.alrom.push_back(room.short_line());
    return list;
}

bool Lobby::take_changed()
{
    // Reads and clears in one step, so several changes between two calls are reported once.
    return std::exchange(m_changed, false);
}

// The flag makes a second call do nothing, so callers need not know what the game has already
// settled.
void Lobby::release_stake(Seat& seat)
{
    if (!seat.stake_held)
        return;
    // The store logs a refusal itself; the flag is cleared either way, since a stake the store
    // cannot return now is returned at the next start (refund_held_stakes).
    (void)m_store.return_stake(seat.account);
    seat.stake_held = false;
}

// A shared code that is in use here is passed over, and after eight tries without a usable one the
// lobby counts by itself. With m_last_code at 0 and rooms 1 and 2 open, that gives 3; after the
// largest int it starts again at 1 instead of overflowing.
int Lobby::next_code()
{
    // Servers sharing one database count room codes together.
    for (int tries = 0; tries < 8; ++tries)
        if (const auto shared = m_store.next_room_code(); shared && !m_rooms.contains(*shared))
            return *shared;
    do {
        m_last_code = m_last_code == std::numeric_limits<int>::max() ? 1 : m_last_code + 1;
    } while (m_rooms.contains(m_last_code));
    return m_last_code;
}

} // namespace durak::server
