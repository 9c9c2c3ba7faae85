#pragma once
// The pilot's tour of the menu's panels (--lobby-tour), once the lobby pilot has brought it into
// the menu: through taps only it opens the shop and buys the cheapest deck cosmetic other than
// "def" that the balance covers, waits for the next profile, chooses it in the inventory and
// chooses another owned avatar, opens the friends panel, looks up and adds a friend (when one is
// named), opens the settings, picks quality preset 4 and applies, opens "Рейтинг" and reads both
// tabs' rows, and ends at the menu. Drop-down
// choices are left as a choice in the open list leaves them (Dropdown::set_value), typing with
// TextInput::set_text, as the lobby pilot does.

#include <optional>
#include <string>

#include "platform/engine.h"

namespace durak::app {

struct LobbyTourOptions {
    std::string friend_name;      // looked up and added; empty: the friends panel is only opened
    double answer_seconds = 20;   // the longest wait for a server's answer before the tour fails
};

class LobbyTour {
public:
    LobbyTour(platform::Engine& engine, LobbyTourOptions options);

    // Touches at most one control; call after every Engine::step while the menu shows.
    void tick();

    bool finished() const { return m_step == Step::Done; }
    bool failed() const { return !m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    // "bought=ID chosen=ID friends=N preset=P leaders=R", ID "none" when nothing was bought or
    // chosen, R the leaderboard rows read.
    std::string summary() const;
    // A panel worth a picture is showing now (the shop after the purchase, the inventory, the
    // friends, the settings); true once per panel.
    bool take_picture_moment() { return std::exchange(m_picture, false); }

private:
    enum class Step {
        Profile, OpenShop, Buy, AwaitPurchase, CloseShop, OpenInventory, ChooseDeck, AwaitDeck, AvatarsTab,
        ChooseAvatar, AwaitAvatar, CloseInventory, OpenFriends, OpenSearch, Search, AwaitSearch, Add, AwaitFriend,
        CloseFriends, OpenSettings, Preset, Apply, CloseSettings, OpenLeaders, WeekBoard, LevelTab, LevelBoard,
        CloseLeaders, Done,
    };

    void advance(Step next, bool picture = false);
    void fail(std::string why);
    bool waited_too_long() const;
    void pause(double seconds);

    platform::Engine& m_engine;
    LobbyTourOptions m_options;
    Step m_step = Step::Profile;
    std::string m_failure;
    std::string m_bought = "none";
    std::string m_chosen = "none";
    std::string m_avatar_before;
    int m_friends = 0;
    int m_preset = -1;
    int m_leaders = 0;            // leaderboard rows read, both tabs
    double m_step_started = 0;
    double m_next_action = 0;
    bool m_picture = false;
};

// Presses and lifts the pointer on the control if nothing else lies over it and it is on the
// screen; false otherwise. What the lobby pilots touch with.
bool touch(platform::Engine& engine, const platform::Node& control);

} // namespace durak::app
