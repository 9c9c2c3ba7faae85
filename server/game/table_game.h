#pragma once
// The game of Durak at one table, as the game server plays it: the people and bots seated, who is
// ready, the start with every stake held, each move a seated player sends (the rules judge it),
// the notifications and `Tables` snapshots that show it, the move timer and the move the table
// makes for a player whose time ran out, bots, skill throws and takes, leaving, and the end with
// the settlement, after which the room waits for ready again with the same players.
// docs/server-protocol.md describes every message.
//
// Time: the session has no clock of its own. The server ticks it with its monotonic time when
// the nearest of its timers is due (TableGame::on_tick, next_tick: every timer of the session is
// listed there), and the host tells it the time when a command arrives; tests step both.
//
// Who owns what: the room owns its session; the host (the game server) outlives every room. A
// session never takes a person off its room itself: it asks the host, which does it after the
// session's call has returned, so a room that closes never destroys a session in the middle of a
// call. One thread.

#include "platform/peer_id.h"
#include "server/store/account_store.h"
#include "server/game/cards.h"
#include "server/game/game_rules.h"
#include "server/game/room.h"
#include "server/game/table_chat.h"
#include "server/app/server_clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- Settings -------------------------------------------------------------------------------------

struct TableSettings {
    std::chrono::milliseconds move_time{30'000};      // one move
    std::chrono::milliseconds fast_move_time{15'000}; // one move at a table created as fast
    bool bots = false;                                // bots fill empty seats
    std::chrono::milliseconds bot_wait{5'000};        // since the last person sat down or left
    std::chrono::milliseconds bot_think{1'000};       // a bot's moment before each move, about
    std::chrono::milliseconds ready_wait{60'000};     // after a game: ready by then or lose the seat
    std::uint64_t seed = 1;                           // deals come from it, the room code and the game
};

// --- The host -------------------------------------------------------------------------------------

// Whether a person sent away from a table is told so.
enum class Farewell { Silent, GoAwayNotice };

// What a table needs from the server that hosts it.
class TableHost {
public:
    virtual ~TableHost() = default;
    virtual AccountStore& table_store() = 0;
    virtual MonotonicTime table_now() = 0;
    // The calendar time a game ends at, which the statistics count its week by.
    virtual CalendarTime table_calendar() { return CalendarTime{}; }
    // One message to a connected person.
    virtual void send_to(platform::PeerId peer, const std::vector<std::uint8_t>& payload) = 0;
    // Takes a person off the table after the current call, exactly as if they had left; with
    // GoAwayNotice, "GoAwatPls!!" first, which sends their client back to the menu.
    virtual void send_away(platform::PeerId peer, Farewell farewell) = 0;
    // The room's seats or state changed: the room lists go out.
    virtual void room_changed() = 0;
    // A person's game was settled: what the results screen may offer to pay once more (0 for
    // nothing).
    virtual void game_offer(AccountId account, std::int32_t sum) = 0;
    // A table's result the store could not take (the database failed): the host keeps it and
    // tries it again until the store takes it (`PendingResults`), whether or not the room lives on.
    virtual void settle_later(int table, std::vector<SeatSettlement> seats) = 0;
};

// --- The table ------------------------------------------------------------------------------------

class TableSession final : public TableGame {
public:
    TableSession(Room& room, TableHost& host, TableSettings settings);

    // TableGame (server/game/room.h): the lobby's calls
    void on_command(Room& room, int seat, const ParsedCommand& command) override;
    void on_leave(Room& room, int seat) override;
    void on_shutdown(Room& room) override;
    void on_sit(Room& room, int seat) override;
    void on_drop(Room& room, int seat) override;
    void on_rejoin(Room& room, int seat) override;
    bool on_watch(Room& room, platform::PeerId peer) override;
    void on_unwatch(Room& room, platform::PeerId peer) override;
    static constexpr std::size_t kMaxSpectators = 20;  // core::kMaxSpectators
    std::size_t spectators() const { return m_spectators.size(); }
    void on_tick(Room& room, MonotonicTime now) override;
    std::optional<MonotonicTime> next_tick() const override;

    // Reading, for tools and tests
    const GameRules* rules() const { return m_game ? &*m_game : nullptr; } // null while the table waits
    int games_played() const { return m_games_played; }                   // games ended normally
    bool ready(int seat) const;
    // A bot, or a person whose time ran out twice in a row in this game and who has not taken the
    // seat back ("IAmBack:", or a move of their own).
    bool played_by_server(int seat) const;

private:
    struct SeatState {
        bool ready = false;
        bool listening = false;          // has opened the table: gets its snapshots and notices
        int timeouts_in_row = 0;
        bool played_by_server = false;
        bool skill_throw_used = false;   // one skill throw and one skill take per game
        bool skill_take_used = false;
        std::optional<Card> skill_card;  // thrown with an animation, put down on landing
        std::optional<MonotonicTime> ready_by;
        std::optional<bool> ready_asked; // "IAmReady" while the store had the last game or the stake
        bool taking_stake = false;       // the next game's stake is being taken for the ready
        // Which sitting of the seat this is: a store answer for an earlier one (its person left and
        // sat down again meanwhile) is not this one's.
        std::uint64_t sitting = 0;
    };

    // A finished game on its way through the store: who is settled, for what, and what came back.
    struct SettledSeat {
        int seat = 0;
        AccountId account = 0;
        std::string name;
        std::uint64_t sitting = 0;
        bool held = false;          // the seat held its stake when the game ended
        bool first_win = false;     // the store's answer: paid the first-win bonus
    };
    struct FinishedTable {
        int code = 0;
        int seats = 0;
        int stake = 0;
        std::vector<SettledSeat> seated;
        std::vector<GameSettlement> offered;        // without the bonus: the offer pays the game's sum once more
        std::vector<SeatSettlement> settlements;    // what the store is asked to pay
        std::vector<platform::Result<std::int32_t>> results;
        std::vector<platform::Result<PlayerProfile>> profiles; // after the settlement
        bool failed = false;                        // the database failed: the result waits at the host
    };

    // Who made a move, which decides what is told and counted.
    enum class MoveOrigin {
        Player,      // the person's own command
        SkillLanding, // the card of a skill throw put down: the others saw it thrown already
        SkillTake,   // the take announced with an animation
        Server,      // a bot, or the table completing a take it announced
        Timeout,     // the table playing for a person whose time ran out
    };

    // One notification, to every listener or to every listener but one seat.
    struct Notice {
        std::string text;
        int except = -1;
    };

    // Commands
    void ready_command(Room& room, int seat, std::string_view value);
    // The next game's stake, taken off the game thread; the ready counts once it is held.
    void take_next_stake(Room& room, int seat, int stake);
    void stake_taken(Room& room, int seat, bool taken);
    // Whether the person of that sitting is still in the seat.
    bool still_seated(const Room& room, int seat, AccountId account, std::uint64_t sitting) const;
    void move_command(Room& room, int seat, const ParsedCommand& command);
    void skill_throw(Room& room, int seat, const ParsedCommand& command);
    void skill_take(Room& room, int seat, const ParsedCommand& command);
    void back_command(Room& room, int seat);
    void refuse(const Room& room, int seat, std::string_view word, std::string_view why) const;
    // The seat back in its person's hands, and the person told.
    void hand_back(Room& room, int seat);
    // "GoAwatPls!!" after a profile whose alert says why, for the menu to show.
    void send_away_saying(Room& room, int seat, std::string_view why);

    // Quick phrases (server/game/table_chat.cpp): a person's, refused or relayed; one said to
    // everybody who listens; a bot's, when it has one to say.
    void quick_phrase(Room& room, int seat, int number);
    void say(const Room& room, int seat, int number);
    void bot_phrase(const Room& room, int seat, std::optional<int> number);
    // Spectators (server/game/table_watch.cpp): the count to everybody who watches or plays, and
    // a message to every spectator.
    void tell_spectator_count(const Room& room);
    void send_to_spectators(const std::vector<std::uint8_t>& payload);
    std::vector<std::uint8_t> spectator_payload(const Room& room, const std::vector<Notice>& notices) const;

    // Moves
    platform::Status make_move(Room& room, int seat, const Move& move, MoveOrigin origin,
                               std::string_view skill_code = {});
    void force_timeouts(Room& room);
    bool bot_turn(Room& room);
    void complete_owed_take(Room& room);

    // The course of the table
    void maybe_start(Room& room);
    void start_game(Room& room);
    void finish_game(Room& room);
    // The settlement as a store job runs it (any thread; only the store and the table's copy are
    // touched), and its answer back on the game thread: at the table, or with the room closed.
    static void settle_in_store(AccountStore& store, FinishedTable& table);
    void settled(Room& room, const FinishedTable& table);
    static void settled_after_close(TableHost& host, const FinishedTable& table);
    static void log_settlement(const FinishedTable& table);
    static std::int32_t offer_of(TableHost& host, const FinishedTable& table, std::size_t seat);
    void break_off(Room& room, int leaver, std::string_view text);
    void fill_with_bots(Room& room);
    void restart_clocks(const Room& room);

    // Telling the table
    core::Tables snapshot(const Room& room, int viewer) const;
    void publish(const Room& room, const std::vector<Notice>& notices, int except_snapshot = -1);
    // The views read the seated people's profiles off the game thread and go out when they come
    // back, built then; `use` runs only while the session lives, and sees no profile of a person
    // who left the seat meanwhile.
    using ProfilesUse = std::function<void(Room&, const std::vector<std::optional<PlayerProfile>>&)>;
    void with_seat_profiles(Room& room, ProfilesUse use);
    void send_views(Room& room);
    void send_view(Room& room, int seat);
    // The profiles of the people seated, indexed by seat; nothing for an empty seat, a bot or a
    // profile the store could not read.
    std::vector<std::optional<PlayerProfile>> seat_profiles(Room& room);
    std::vector<std::uint8_t> view_payload(Room& room, int seat, const std::string& people,
                                           const std::optional<PlayerProfile>& profile);
    std::string people_text(Room& room, const std::vector<std::optional<PlayerProfile>>& profiles);
    bool listening(const Room& room, int seat) const;
    bool owns_animation(const Seat& person, std::string_view code);

    TableHost& m_host;
    TableSettings m_settings;
    TableConfig m_config;
    SeededRandom m_random;
    TableChat m_chat;
    std::vector<platform::PeerId> m_spectators;   // watching, in the order they came
    std::vector<SeatState> m_seats;
    std::optional<GameRules> m_game;
    int m_games_played = 0;
    int m_games_started = 0;
    MonotonicTime m_now{0};                       // the latest time the host told
    std::optional<MonotonicTime> m_move_deadline; // while a move runs
    std::optional<MonotonicTime> m_bot_due;       // the next bot move, while one may be made
    std::optional<MonotonicTime> m_fill_due;      // bots take the empty seats
    std::int64_t m_shown_second = -1;             // the whole second the last snapshot showed
    bool m_take_owed = false;                     // a take the table announced, so completes too
    bool m_views_due = false;                     // seats changed: views go out at the next tick
    bool m_broken_off = false;
    std::string m_broken_notice;
    bool m_closing = false;                       // broken off: everybody is being taken away
    int m_settling = 0;                           // finished games whose settlement has not come back
    std::uint64_t m_sittings = 0;                 // people sat down so far, for SeatState::sitting
    // Lives as long as the session: a store job's answer that comes back after the room closed finds it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace durak::server
