#pragma once
// The pilot's tour of the menu's panels (--lobby-tour), once the lobby pilot has brought it into
// the menu: through taps only it opens the shop and buys the cheapest deck cosmetic other than
// "def" that the balance covers, waits for the next profile, chooses it in the inventory and
// chooses another owned avatar, opens the friends panel, looks up and adds a friend (when one is
// named), opens the settings, picks quality preset 4 and applies, and ends at the menu. Drop-down
// choices are left as a choice in the open list leaves them (Dropdown::set_value), typing with
// TextInput::set_text, as the lobby pilot does.

#include <functional>
#include <string>
#include <utility>

#include "platform/engine.h"

namespace durak::lobby {
class MainScript;
}

namespace durak::app {

struct LobbyTourOptions {
    std::string friend_name;      // looked up and added; empty: the friends panel is only opened
    double answer_seconds = 20;   // the longest wait for a server's answer before the tour fails
};

// A component on a persistent object: the tour is one routine, a step after another, that
// touches at most one control a frame and only while `may_act` says the menu is the tour's (the
// lobby pilot has signed in and closed what it knows to close).
class LobbyTour final : public platform::ComponentOf<LobbyTour> {
public:
    LobbyTour(LobbyTourOptions options, std::function<bool()> may_act);

    bool finished() const { return m_done; }
    bool failed() const { return !m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    // "bought=ID chosen=ID friends=N preset=P", ID "none" when nothing was bought or chosen.
    std::string summary() const;
    // A panel worth a picture is showing now (the shop after the purchase, the inventory, the
    // friends, the settings); true once per panel.
    bool take_picture_moment() { return std::exchange(m_picture, false); }

    void start() override;

private:
    // Whether the end of a step shows a panel worth a picture.
    enum class Picture { None, Take };

    // The tour, and its parts in the order it takes them
    platform::Routine tour();
    platform::Routine shop();
    platform::Routine inventory();
    platform::Routine friends();
    platform::Routine settings();

    // Steps
    // Resumes in the next frame in which the tour may touch a control, a notice or a hint over
    // the menu closed first.
    platform::Routine turn();
    // Each turn, `act` until `done` holds; then the next step begins.
    platform::Routine until(std::function<bool()> done, std::function<void()> act, Picture picture = Picture::None);
    // Each turn, a tap on `control` until one lands; then the next step begins.
    platform::Routine tap_until(std::function<platform::Node*()> control);
    // Turns until the server's answer shows (`arrived`); the tour fails with `failure` when it
    // takes longer than the options allow.
    platform::Routine answer(std::function<bool()> arrived, std::string failure, Picture picture);
    void next_step(Picture picture = Picture::None);
    void fail(std::string why);
    bool waited_too_long() const;
    void pause(double seconds);
    bool tap(platform::Node* control);
    lobby::MainScript& menu();

    LobbyTourOptions m_options;
    std::function<bool()> m_may_act;
    bool m_done = false;
    bool m_profile_seen = false; // notices before the first profile are the lobby pilot's
    std::string m_failure;
    std::string m_bought = "none";
    std::string m_chosen = "none";
    std::string m_avatar_before;
    int m_friends = 0;
    int m_preset = -1;
    double m_step_started = 0;
    double m_next_action = 0;
    bool m_picture = false;
};

// Presses and lifts the pointer on the control if nothing else lies over it and it is on the
// screen; false otherwise. What the lobby pilots touch with.
bool touch(platform::Engine& engine, const platform::Node& control);

} // namespace durak::app
