#pragma once
// The friends panel: FriendsList is its controller, on "Firiends" (the menu's Friend_Panel). It
// shows the friends list the server sends (position, nickname, level), looks a player up by
// nickname and asks the server to add them. Each friend item carries FreidDelete, its remove
// control; FriendScroll keeps the list's content within its scroll limits.
//
// Add and remove requests get no answer here: the next friends list from the server shows them.

#include <string>
#include <vector>

#include "core/connection_targets.h"
#include "core/json_records.h"
#include "platform/engine.h"

namespace durak::lobby {

class FriendsList final : public platform::ComponentOf<FriendsList>, public core::FriendsListCalls {
public:
    using NodeRef = platform::Ref<platform::Node>;

    // ---- State -------------------------------------------------------------------------------------
    std::vector<core::Friend> Frinds;  // the friends last received
    std::vector<NodeRef> list;         // their items, in the same order
    std::string Ipname;                // the nickname last searched for, lower-cased
    float offset = 100;                // between items

    // ---- View ------------------------------------------------------------------------------------
    // The item: its name is the nickname; child 1 the position from 1, child 2 the nickname, child 3
    // the remove control, the first child of child 4 the level; child 5 (ours) "Смотреть", shown
    // while that friend plays at a running table, which it watches.
    NodeRef item_template;
    NodeRef Content;                   // holds the items
    NodeRef PanelSerch;                // the search panel
    NodeRef Saame;                     // the nickname typed for a search (a text input)
    NodeRef SercBut, addTo;            // search and add buttons
    NodeRef InfoAb;                    // the search panel's message line

    static constexpr std::string_view kSearching = "Ищем";
    static constexpr std::string_view kFound = "Такой игрок есть, вы можете его добавить в друзья";
    static constexpr std::string_view kNotFound = "Такого игрока нет =(";
    static constexpr std::string_view kAdded = "Готово!";
    static constexpr std::string_view kIntro = "Здесь вы можете найти людей и добавить в список друзей";
    static constexpr float kFirstY = 964;

    // ---- Operations ------------------------------------------------------------------------------
    void Friends(std::vector<core::Friend> frd);  // a friends list arrived: rebuild the items
    // 0 shows the search panel, 1 hides it, 2 searches, 3 adds the player found; others nothing.
    void SearchFrinds(int i);
    // The search panel's routine: 0 after a search, 1 after an add, 2 with the server's answer.
    platform::Routine whatWant(int si, std::string txt) override;
    // Shows "Смотреть" on the friends who play at a running table now (the room browser's last
    // room lines say who sits where); the browser calls it with every list.
    void show_tables();
    // "Смотреть" on a friend's item: watch the table that friend plays at.
    void WatchFriend(const std::string& nickname);
    static constexpr std::size_t kWatchChild = 5;

    // ---- Component -------------------------------------------------------------------------------
    void start() override;             // builds the items of what is already known

private:
    void rebuild();
};

// The remove control of a friend item (the item is its object; child 3 is the control).
class FreidDelete final : public platform::ComponentOf<FreidDelete> {
public:
    platform::Ref<platform::Node> client;  // the game connection, "Client"
    void DeleteFriend();
    void awake() override;
};

// Keeps the friends' content within its limits, every frame.
class FriendScroll final : public platform::ComponentOf<FriendScroll> {
public:
    platform::Ref<platform::Node> _ins;          // the content
    platform::Ref<FriendsList> FriendPanel;      // whose `list` it reads
    float speed = 0.2f;
    bool isScroll = false;                       // being dragged: the limits wait
    void update(float dt) override;
};

} // namespace durak::lobby
