#pragma once
// The pilot's table part: it plays at the room scene (2) only through what a finger can do. A card
// is pressed where it shows in the hand, dragged so that it lies over the table, an attacking card
// or the transfer area, and let go; the ready, take and done buttons are tapped where they show.
// Moves are chosen from what the table shows: RoomPlay's public fields and the scene's objects
// (the hand's and the table's cards, the transfer area, the buttons). It never calls a controller.
//
//   attacker:  an empty table gets the lowest card (trumps last); then a card of a rank on the table
//              while the defender can take more; else "done" once something is covered or taken.
//   defender:  pass the attack on with a card of the same rank when the transfer area shows; else
//              beat the first unbeaten card with the cheapest card that beats it; else "take".
//   others:    throw in a card of a rank on the table once throwing in is open and allowed; else
//              "done" once something is covered or taken.
//   skill:     (with TablePilotOptions::skill) one skill throw a game (the server allows no more),
//              by the first way the game offers: the skill button on an empty table, or the skill
//              panel's strip when it offers a card of a rank on the table the attacker may add.
//              Tied to one way per game, a game that never offered that way had none at all.
//   chat:      (with TablePilotOptions::chat) once a game, when it has started: the phrase button,
//              then one phrase or emoji of the panel; it counts the phrase once its own bubble
//              shows, which is when the server has sent it back.
//   invite:    (with TablePilotOptions::invite) once per table, while it waits for players: the
//              invite button, the friend's entry, the panel's close button.
//   takeover:  whenever the table says its bot plays the seat, the notice's "Вернуться в игру".
//   watching:  at a table the lobby pilot asked to watch, nothing: it counts each game whose results
//              show and leaves the table to go on to the next one.
//   idle:      (with TablePilotOptions::idle_after_first_move) after its first move of the run the
//              pilot does nothing, as a player who looked away, until the table's bot takes the
//              seat over; then it takes the seat back and plays on.
//
// The program owns the engine and the pilot; call tick() after every Engine::step. The pilot keeps
// only weak references into the scene, so scene loads never leave it dangling. Its waits are on the
// engine's clock, so a faster client clock makes it play faster.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/engine.h"

namespace durak::table {
class RoomPlay;
}

namespace durak::app {

enum class TableOutcome { Won, Lost, Draw, Broken, Watched };
std::string_view to_string(TableOutcome outcome);  // "won", "lost", "draw", "broken", "watched"

struct TablePilotStats {
    int games = 0;     // games that reached their end (won + lost + draw + broken)
    int won = 0;       // the own seat came out of the game (a prize place at 4 to 6 seats)
    int lost = 0;
    int draw = 0;
    int broken = 0;    // broken off: a player left
    int moves = 0;     // cards let go that the table sent to the server
    int refused = 0;   // cards sent that the server refused: no answer while the link stayed up
    int unanswered = 0; // cards sent whose answer did not come because the link went away meanwhile
    int skill = 0;     // skill throws sent (through the skill button or the skill panel)
    int invited = 0;   // invitations sent
    int offers = 0;    // results' offers taken: a video watched and the sum asked for
    int retook = 0;    // seats taken back from the table's bot ("Вернуться в игру")
    int chat = 0;      // own phrases seen back as bubbles
    int watched = 0;   // games watched to their results, at a table where the pilot has no seat
};

struct TablePilotOptions {
    double think_seconds = 0.25;   // engine seconds between two actions
    double answer_seconds = 3.5;   // a sent card whose hand does not change this long was refused
    bool skip_results = false;     // tap the results screen's skip button instead of waiting
    bool skill = false;            // make one skill throw a game
    bool offer = false;            // take the results' offer whenever there is one
    std::string invite;            // invite this friend while the table waits; empty: nobody
    bool idle_after_first_move = false;  // look away after the first move until the bot takes over
    bool chat = false;             // say one quick phrase a game
};

class TablePilot {
public:
    explicit TablePilot(platform::Engine& engine, TablePilotOptions options = {});

    // ---- Driving ---------------------------------------------------------------------------------
    // Looks at the table and does at most one thing a finger does (or goes on with a drag).
    void tick();
    // Called once per game when its end shows on the table (results screen or broken-off game).
    void on_game_end(std::function<void(TableOutcome, const TablePilotStats&)> handler)
    {
        m_on_game_end = std::move(handler);
    }

    // ---- What happened -----------------------------------------------------------------------------
    const TablePilotStats& stats() const { return m_stats; }
    bool at_table() const { return static_cast<bool>(m_room); }
    // With the offer option: the last game's results may still bring an offer to take.
    bool busy_with_offer() const;
    // With the chat option: a phrase is out and its bubble has not shown yet (for a few seconds).
    bool busy_with_chat() const;
    // "games=N won=W lost=L draw=D broken=B moves=M refused=R skill=S invited=I offers=O", for the program's
    // summary line (which adds " retook=N" at its end: retook_summary).
    std::string summary() const;
    // The move log is open mid-game for a picture (once a run, in its first game); true once.
    bool take_picture_moment() { return std::exchange(m_picture, false); }
    std::string retook_summary() const { return "retook=" + std::to_string(m_stats.retook); }
    std::string watched_summary() const { return "watched=" + std::to_string(m_stats.watched); }

private:
    enum class Kind : std::uint8_t { Play, Defend, Transfer };
    enum class Step : std::uint8_t { None, Pressing, Dragging, Releasing };

    struct Gesture {
        Step step = Step::None;
        Kind kind = Kind::Play;
        platform::Ref<platform::Node> card;
        platform::Ref<platform::Node> target;   // the node the held card is brought over
        std::string key;                        // card and position, to remember a refusal
        platform::Vec2 finger;                  // where the finger is, in the world
        int frames = 0;
        std::uint64_t fixed_mark = 0;
        bool skill = false;                     // sent as a skill throw (the skill button was armed)
    };

    void on_new_table(table::RoomPlay& room);
    void note_outcome(table::RoomPlay& room);
    bool ready_to_play(const table::RoomPlay& room) const;
    void act(table::RoomPlay& room);
    void attack(table::RoomPlay& room);
    void throw_in(table::RoomPlay& room);
    void defend(table::RoomPlay& room);
    bool play_matching(table::RoomPlay& room);
    bool declare_done(table::RoomPlay& room);
    bool skill_from_empty_table(table::RoomPlay& room);
    bool skill_from_strip(table::RoomPlay& room);
    bool invite_friend(table::RoomPlay& room);
    bool look_at_log(table::RoomPlay& room);
    bool say_phrase(table::RoomPlay& room);
    void watch_own_bubble(table::RoomPlay& room);
    bool take_offer();
    bool take_seat_back(table::RoomPlay& room);
    bool looking_away() const;

    void start_gesture(table::RoomPlay& room, platform::Node& card, Kind kind, platform::Node& target);
    void continue_gesture(table::RoomPlay& room);
    bool held_where_meant(const table::RoomPlay& room) const;
    void end_gesture(bool sent);
    bool tap(const platform::Node& control);
    bool tap_named(const char* name);

    std::string position_digest(const table::RoomPlay& room) const;
    // What an action sent: a card move the table may leave unanswered (then counted as refused),
    // or a button's command.
    enum class Sent { Command, CardMove };
    void wait_for_answer(const table::RoomPlay& room, Sent sent);
    bool waiting(const table::RoomPlay& room);
    platform::Vec2 screen(platform::Vec2 world) const;

    platform::Engine& m_engine;
    TablePilotOptions m_options;
    TablePilotStats m_stats;
    std::function<void(TableOutcome, const TablePilotStats&)> m_on_game_end;

    platform::Ref<table::RoomPlay> m_room;  // the table played now
    bool m_outcome_noted = false;
    Gesture m_gesture;
    std::set<std::string> m_refused_keys;   // card and position pairs the table refused
    double m_next_action = 0;
    bool m_waiting = false;                 // an action is out; the table has not answered yet
    Sent m_waiting_for = Sent::Command;
    std::string m_waiting_key;
    std::string m_digest_before;
    double m_waiting_since = 0;
    int m_reconnects_at_send = 0;   // the game connection's count of returns when the card went
    bool m_skill_done = false;              // this game's skill throw was sent
    bool m_invite_done = false;             // this table's friend was invited (or is not listed)
    // The phrase of game number m_chat_game: the panel opened, the phrase sent (the own bubbles
    // seen before it, and when), its bubble seen.
    enum class ChatStep : std::uint8_t { Due, PanelOpen, Sent, Done };
    ChatStep m_chat_step = ChatStep::Due;
    int m_chat_game = -1;
    int m_chat_seen_before = 0;
    double m_chat_sent_at = 0;
    enum class LogLook : std::uint8_t { Due, Open, Done };
    LogLook m_log_look = LogLook::Due;      // the move log's one look a run
    double m_log_close_at = 0;
    bool m_picture = false;
    // The results' offer, for game number m_offer_game: when its results were first seen, when the
    // offer was pressed (0: not yet), and whether the pilot is done with it.
    int m_offer_game = -1;
    double m_offer_seen_at = 0;
    double m_offer_pressed_at = 0;
    bool m_offer_done = false;
    enum class Idle : std::uint8_t { NotYet, Away, Back };
    Idle m_idle = Idle::NotYet;             // with idle_after_first_move: where the pilot's look is
};

} // namespace durak::app
