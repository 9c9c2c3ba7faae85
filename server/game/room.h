#pragma once
// One room of the game server: its settings (seats, deck, rule flags, stake, fast game), its state
// (waiting for players or running a game), the people seated, and a place for the game played at
// its table. The lobby owns every room and decides who sits where; the game, when there is one,
// plays the table and is told when a player leaves and when the server stops.

#include "core/records.h"
#include "platform/peer_id.h"
#include "server/store/account_store.h"
#include "server/net/command.h"
#include "server/app/server_clock.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace durak::server {

class Room;

// --- Settings -------------------------------------------------------------------------------------

struct RoomRules {
    bool transfer = false;     // the defender may pass the attack on
    bool throw_in_all = false; // every player may throw in, not only the neighbours
    bool two_trumps = false;   // the two-trump variant

    // "1:0:1": the flags in that order, as rooms and snapshots carry them.
    std::string type_text() const;
    bool operator==(const RoomRules&) const = default;
};

struct RoomSettings {
    std::string name = "Комната"; // shown in the room lists
    int seats = 2;                // 2 to 6
    int deck = 36;                // 24 (up to 4 seats), 36 or 52 cards
    RoomRules rules;
    int stake = 0;                // coins each player puts in; 0 for a free table
    bool fast = false;            // short move times

    bool operator==(const RoomSettings&) const = default;
};

// Why a room was not made or a seat not given. Each has a log text and a text for the player.
enum class RoomRefusal {
    BadName,         // the room name holds ':' or is over 256 bytes
    BadSeats,        // not 2 to 6 seats
    BadDeck,         // not 24, 36 or 52 cards
    DeckTooSmall,    // 24 cards for more than 4 seats
    BadRules,        // not three flags of 0 or 1
    BadStake,        // not a decimal number of 0 or more
    StakeAboveCoins, // the creator cannot pay the stake
    AlreadySeated,   // the player sits at another table
    NoSuchRoom,
    RoomFull,
    RoomRunning,
    NotEnoughCoins,  // the player cannot pay the room's stake
    StoreFailed,     // the database refused; it logged why
};
std::string_view refusal_reason(RoomRefusal refusal); // for the log
std::string_view refusal_alert(RoomRefusal refusal);  // Russian, shown in the client's notice panel

// The settings a client's `modelroom` asks for (NameRoom, Type, GoSpeed, MaxPLayers, Stol,
// max_in_koloda; the other fields are ignored), or why they are out of bounds. The creator's coins
// are the lobby's check.
std::variant<RoomSettings, RoomRefusal> room_settings_from(const core::modelroom& record);

// --- The game at the table ------------------------------------------------------------------------

// What plays a room's table. The lobby routes a seated player's table commands here, after the
// nickname, room and seat in them have been checked against the sender.
class TableGame {
public:
    virtual ~TableGame() = default;
    // A table command from the player at `seat`.
    virtual void on_command(Room& room, int seat, const ParsedCommand& command) = 0;
    // The player at `seat` leaves (left the table or lost the connection); the seat is freed after.
    virtual void on_leave(Room& room, int seat) = 0;
    // The server stops: end the game as broken off. Stakes still held afterwards are returned.
    virtual void on_shutdown(Room& room) = 0;
    // A person has just sat down at `seat` (the lobby seated them and holds their stake).
    virtual void on_sit(Room& /*room*/, int /*seat*/) {}
    // The connection of the person at `seat` was lost during the game and the seat is kept for
    // them (its peer is none now); they may come back (on_rejoin) or leave when the time is over.
    virtual void on_drop(Room& /*room*/, int /*seat*/) {}
    // The person of a kept seat is back on a new connection (the seat carries its peer).
    virtual void on_rejoin(Room& /*room*/, int /*seat*/) {}
    // Spectators (ours): a bound connection that sits at no table starts watching, answered
    // "Watching:" code and the table's view (false, and nothing sent, when the table takes no
    // more), or stops (left, or its connection ended).
    virtual bool on_watch(Room& /*room*/, platform::PeerId /*peer*/) { return false; }
    virtual void on_unwatch(Room& /*room*/, platform::PeerId /*peer*/) {}
    // Time passes: move timers, bots and waits are the game's. Called with the server's monotonic
    // time once next_tick() is due, and now and then without anything due.
    virtual void on_tick(Room& /*room*/, MonotonicTime /*now*/) {}
    // The earliest time on_tick has something to do, or nothing. The lobby asks after every call
    // into the game, so the server sleeps until the nearest table needs it: a timer a game sets
    // counts only once it is part of this answer.
    virtual std::optional<MonotonicTime> next_tick() const { return std::nullopt; }
};

// --- The room -------------------------------------------------------------------------------------

enum class RoomState { Waiting, Running };

// One seated person, or a bot the game seated (no connection, no account, no stake).
struct Seat {
    platform::PeerId peer = platform::kNoPeer;
    AccountId account = 0;
    std::string name;        // display form of the nickname
    bool stake_held = false; // the room's stake is held for this seat in the account store
    bool bot = false;        // played by the server; never stored as an account
};

class Room {
public:
    Room(int code, RoomSettings settings, std::string creator);

    int code() const { return m_code; }
    const RoomSettings& settings() const { return m_settings; }
    const std::string& creator() const { return m_creator; } // NameGlavnogo
    RoomState state() const { return m_state; }
    void set_state(RoomState state) { m_state = state; }

    // Seats
    int seated() const;
    bool full() const { return seated() == m_settings.seats; }
    // Seated persons, bots left out: a room nobody but bots sits in closes.
    int people() const
    {
        int count = 0;
        for (const auto& seat : m_seats)
            count += seat && !seat->bot ? 1 : 0;
        return count;
    }
    const std::vector<std::optional<Seat>>& seats() const { return m_seats; } // one per seat number
    Seat* seat_at(int seat);                                                   // null when empty
    std::optional<int> seat_of(platform::PeerId peer) const;
    // Puts a person at the lowest free seat and gives its number; nothing when the room is full.
    std::optional<int> sit(Seat person);
    // Frees a seat and gives back who sat there.
    std::optional<Seat> stand_up(int seat);

    // Room lines
    std::string long_line() const;  // roomlist: name:creator:a:b:c:seats:seated:code:deck:stake
    std::string short_line() const; // allrooms: name:creator:abc:seats:seated:code:deck:stake:running:people

    // The game; null until one is set. The room owns it.
    TableGame* game() const { return m_game.get(); }
    void set_game(std::unique_ptr<TableGame> game) { m_game = std::move(game); }

private:
    int m_code;
    RoomSettings m_settings;
    std::string m_creator;
    RoomState m_state = RoomState::Waiting;
    std::vector<std::optional<Seat>> m_seats;
    std::unique_ptr<TableGame> m_game;
};

} // namespace durak::server
