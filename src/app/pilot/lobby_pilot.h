#pragma once
// The pilot's lobby part: it drives the start-up scene (0) and the main menu (1) exactly as a
// finger would. It presses and lifts the pointer on the screen position of a control (what the
// engine's camera shows there must be that control), types with TextInput::set_text, and moves a
// slider with Slider::set_value, the value a drag would leave. It never calls a controller.
//
//   scene 0: the name panel shows → type the nickname, touch "Отправить" (a taken name gets a
//            digit appended and is sent again); the services alert shows → "Продолжить".
//   scene 1: a notice shows → "Закрыть"; page 2's hint shows → "Понятно". Creating: "СОЗДАТЬ КОМНАТУ", the rule switches, the seats
//            (and stake) sliders, "Создать", the deck. Joining: "ИГРАТЬ", then the first room item
//            that fits (its creator, when one is asked for). No table within a while: again.
//            With accept_invite it does neither: it waits for an invitation and touches "Принять".
//            With watch it takes no seat: "ИГРАТЬ", then the first room item marked "Идёт игра".
//
// The program owns the engine and the pilot; call tick() after every Engine::step. The pilot holds
// no reference into a scene between ticks, so scene loads never leave it dangling.

#include <optional>
#include <string>

#include "platform/engine.h"

namespace durak::app {

struct LobbyPilotOptions {
    std::string nickname = "pilot";  // typed into the name panel; 3 characters or more, no ':'
    int create_seats = 0;            // 2 to 6: create a room of this many seats; 0: join one
    std::string deck = "36";         // the deck of a created room: "52", "36" or "24"
    std::string rules = "0:0:0";     // of a created room: transfer : throw-in by all : two trumps
    int stake_position = 0;          // of a created room: 0 to 13
    int join_seats = 2;              // the browser's seat filter when joining
    std::string join_creator;        // join only a room this nickname created; empty: any room
    double retry_seconds = 20;       // no table this long after asking for one: ask again
    bool accept_invite = false;      // neither create nor join: wait for an invitation and accept it
    bool quick = false;              // tap "БЫСТРАЯ ИГРА" instead of creating or joining
    bool watch = false;              // take no seat: tap "СМОТРЕТЬ" on the first running room listed
};

enum class LobbyStage {
    StartUp,   // scene 0
    Menu,      // scene 1, looking for a table (or idle, see seek_table)
    Table,     // scene 2 entered; the table pilot's turn
    Failed,    // the start-up stopped with a failure text, or an option cannot be played
};

class LobbyPilot {
public:
    LobbyPilot(platform::Engine& engine, LobbyPilotOptions options);

    // ---- Driving -------------------------------------------------------------------------------
    // Looks at the scene showing and touches at most one control.
    void tick();
    // Whether the pilot, back in the menu, looks for a table; on at the start, off once a table
    // has been entered. The program turns it on again for each further game.
    enum class Seeking { Table, Nothing };
    void seek_table(Seeking seeking = Seeking::Table) { m_seeking = seeking == Seeking::Table; }

    // ---- What happened -------------------------------------------------------------------------
    LobbyStage stage() const { return m_stage; }
    bool registered() const { return m_registered; }            // the name panel was used
    bool asked_for_table() const { return m_ever_asked; }       // created or joined a room once
    const std::string& nickname() const { return m_nickname; }  // typed last; the option before that
    std::optional<double> menu_reached_at() const { return m_menu_at; }    // engine seconds, first menu
    std::optional<double> table_entered_at() const { return m_table_at; }  // engine seconds, last table
    const std::string& failure() const { return m_failure; }   // why, when Failed
    // "registered=yes" or "registered=no", for the program's summary line.
    std::string summary() const;

private:
    void tick_startup();
    void tick_menu();
    void create_room();
    void join_room();
    void watch_room();
    // On the rooms page with the seat filter set, the room list; null (after a tap that goes
    // there, or a failure) otherwise.
    platform::Node* room_list();
    void asked(); // a room was asked for now
    bool on_rooms_page() const;
    // Touches the control if nothing else lies over it; false when it is covered or off screen.
    bool tap(const platform::Node& control);
    void fail(std::string why);
    void pause(double seconds);

    platform::Engine& m_engine;
    LobbyPilotOptions m_options;
    LobbyStage m_stage = LobbyStage::StartUp;
    bool m_seeking = true;
    bool m_registered = false;
    bool m_typed = false;             // the name panel holds what the pilot typed
    bool m_sent = false;              // and it has been sent; the answer is awaited
    int m_name_attempts = 0;
    std::string m_nickname;
    std::optional<double> m_menu_at;
    std::optional<double> m_table_at;
    std::string m_failure;
    double m_next_action = 0;         // engine time before which the pilot only looks
    bool m_ever_asked = false;
    double m_asked_at = -1;           // when it last asked for a table; -1: not yet
    const void* m_menu_identity = nullptr;  // the menu controller last seen, to notice a new menu
};

} // namespace durak::app
