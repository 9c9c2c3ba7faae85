/*
 * Shows the player's friends as a column of items, searches for and adds friends by nickname, and
 * asks the game connection to watch or remove one. Friends() replaces the stored list and
 * rebuild() turns it into items, each named after its friend, and FreidDelete later reads the
 * nickname back from that name. The room browser decides which items offer watching.
 * SearchFrinds() handles the panel's buttons, with whatWant() as the timed follow-up that switches
 * buttons and texts. FriendScroll uses the panel's item references to keep the column within its
 * limits.
 */
#include "lobby/FriendsList.h"

#include <algorithm>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/unicode_text.h"
#include "lobby/ListOfRooms.h"
#include "platform/log.h"
#include "platform/view.h"

namespace durak::lobby {

using platform::Node;

using platform::view::set_available;
using platform::view::set_text;

namespace {

// Looked up anew on each call and null when there is no such component, so callers test the result
// before sending.
core::ClientSript* connection(platform::Engine& engine)
{
    return engine.find_component<core::ClientSript>("Client");
}

} // namespace

// ---- The list ------------------------------------------------------------------------------------

void FriendsList::start() { rebuild(); }

void FriendsList::Friends(std::vector<core::Friend> frd)
{
    Frinds = std::move(frd);
    rebuild();
}

// Destroys the old items and builds new ones from Frinds; nothing kept on an item outlives this
// call.
void FriendsList::rebuild()
{
    for (const auto& ref : list)
        if (Node* item = ref.get())
            engine().destroy(*item);
    // list[i] belongs to Frinds[i], and show_tables() relies on that pairing. Emptying the
    // references before the early return below also leaves none pointing at a destroyed item.
    list.assign(Frinds.size(), {});
    Node* content = Content.get();
    Node* original = item_template.get();
    if (!content || !original) {
        if (!Frinds.empty())
            platform::log("friends: no list or no item template; the friends are not shown");
        return;
    }
    Node* previous = nullptr;
    for (std::size_t i = 0; i < Frinds.size(); ++i) {
        const core::Friend& f = Frinds[i];
        Node& item = engine().instantiate(*original, content);
        item.set_scale({1, 1});
        float y = kFirstY;
        // Each item hangs below the one before it by that item's height plus the gap: with the
        // previous at -100, height 80 and offset 20, this one goes to -200.
        if (previous)
            y = previous->local_position().y - previous->size().y - offset;
        item.set_local_position({0, y, 0});
        item.set_active(true);
        // The node name is data, not just a label: FreidDelete sends it as the nickname to remove.
        item.set_name(f.Name);
        set_text(item.child(1), std::to_string(i + 1));
        set_text(item.child(2), f.Name);
        if (Node* level = item.child(4))
            set_text(level->child(0), std::to_string(f.Llv));
        // The handler holds its own copy of the nickname, because Frinds may be replaced while the
        // item exists, and a Ref that it checks before using the panel.
        if (Node* watch = item.child(kWatchChild))
            watch->add_button().on_click.add([self = platform::Ref<FriendsList>(this), name = f.Name] {
                if (FriendsList* friends = self.get())
                    friends->WatchFriend(name);
            });
        list[i] = &item;
        previous = &item;
    }
    show_tables();
}

// Offers the watch button only for friends the room browser finds at a running table (a code above
// 0); without a browser every button is hidden.
void FriendsList::show_tables()
{
    auto* browser = engine().find_component<ListOfRooms>("SrollRooms");
    for (std::size_t i = 0; i < list.size() && i < Frinds.size(); ++i)
        if (Node* item = list[i].get())
            platform::view::show(item->child(kWatchChild), browser && browser->running_table_of(Frinds[i].Name) > 0);
}

// Asks for the table's code again at the click, since the game may have ended after the button was
// shown. In that case the buttons are refreshed instead of a request being sent.
void FriendsList::WatchFriend(const std::string& nickname)
{
    auto* browser = engine().find_component<ListOfRooms>("SrollRooms");
    const int code = browser ? browser->running_table_of(nickname) : 0;
    if (code <= 0) {
        platform::log("friends: ", nickname, " plays at no running table now; nothing to watch");
        show_tables();
        return;
    }
    if (auto* client = connection(engine()))
        client->WatchRoom(code);
    else
        platform::log("friends: no game connection; watching is not asked for");
}

// ---- Search and add ------------------------------------------------------------------------------

void FriendsList::SearchFrinds(int i)
{
    // 0 opens the search panel and 1 closes it, 2 sends the search, 3 sends the add request; other
    // values do nothing.
    switch (i) {
    case 0:
    case 1:
        if (Node* panel = PanelSerch.get())
            panel->set_active(i == 0);
        return;
    case 2: {
        Node* input = Saame.get();
        std::string typed = input && input->text_input() ? input->text_input()->text() : std::string();
        // Typed text never goes into a command with ':' in it: it would split the command.
        if (typed.find(':') != std::string::npos)
            return;
        // Kept for a later add request (case 3), which uses this lower-cased name even if the
        // input field has changed since. The search itself sends the text as typed.
        Ipname = core::lower_case(typed);
        if (auto* client = connection(engine()))
            client->SearchFriend(typed);
        else
            platform::log("friends: no game connection; the search is not sent");
        set_text(InfoAb.get(), kSearching);
        start_routine(whatWant(0, {}));
        return;
    }
    case 3:
        if (auto* client = connection(engine()))
            client->AddToFriend(Ipname);
        else
            platform::log("friends: no game connection; the add request is not sent");
        start_routine(whatWant(1, {}));
        set_text(InfoAb.get(), kAdded);
        return;
    default:
        return;
    }
}

// Timed steps after a search (0), after an add request (1) and for a search result (2). txt is
// taken by value so that the routine owns it across its waits.
platform::Routine FriendsList::whatWant(int si, std::string txt)
{
    switch (si) {
    case 0:
        set_available(SercBut, false);
        co_await platform::wait_seconds(2);
        // The button would otherwise stay dead for the rest of the visit: one search every 2 s.
        set_available(SercBut, true);
        co_return;
    case 1:
        // Stays off after this routine ends; a "yes" result in case 2 turns it on again, so an add
        // follows a successful search.
        set_available(addTo, false);
        co_await platform::wait_seconds(1);
        if (Node* input = Saame.get(); input && input->text_input())
            input->text_input()->set_text("");
        set_text(InfoAb.get(), kIntro);
        co_return;
    case 2:
        if (txt == "yes") {
            set_text(InfoAb.get(), kFound);
            set_available(addTo, true);
            co_await platform::wait_seconds(3);
            co_return;
        }
        set_text(InfoAb.get(), kNotFound);
        co_return;
    default:
        co_return;
    }
}

// ---- Removing ------------------------------------------------------------------------------------

void FreidDelete::awake()
{
    client = engine().find("Client");
    // Wired here rather than in the template: a copy carries the template's handlers, which would
    // reach the template's own component.
    if (Node* control = node().child(3); control && !node().is_prefab())
        control->add_button().on_click.add([self = platform::Ref<FreidDelete>(this)] {
            if (FreidDelete* d = self.get())
                d->DeleteFriend();
        });
}

// Sends the removal request but leaves the item on screen; it goes once Friends() receives a list
// without that name.
void FreidDelete::DeleteFriend()
{
    const std::string& name = node().name();
    // Compared in lower case, so "Admin" and "ADMIN" are refused as well; the control is hidden at
    // the first press.
    if (core::lower_case(name) == "admin") {
        // The game's own account stays on every list.
        if (Node* control = node().child(3))
            control->set_active(false);
        return;
    }
    // The reference from awake() may be empty, if the node did not exist yet or has gone since, so
    // it is looked up once more.
    if (!client)
        client = engine().find("Client");
    Node* client_node = client.get();
    auto* connection = client_node ? client_node->get_component<core::ClientSript>() : nullptr;
    if (!connection) {
        platform::log("friends: no game connection; the friend is not removed");
        return;
    }
    // Own name first, then the friend's: "Ann:Bob" when Ann removes Bob.
    connection->DeleteFriend(core::GameManager::of(engine()).Name + ":" + name);
}

// ---- Scroll limits -------------------------------------------------------------------------------

void FriendScroll::update(float)
{
    Node* content = _ins.get();
    // While isScroll is set neither limit acts, so the content may go past both ends until it is
    // cleared.
    if (!content || isScroll)
        return;
    platform::Vec3 at = content->local_position();
    if (at.y < 0) {
        content->set_local_position({0, 0, at.z});
        return;
    }
    FriendsList* panel = FriendPanel.get();
    Node* last = panel && !panel->list.empty() ? panel->list.back().get() : nullptr;
    if (!last)
        return;
    // Scrolled so far that the last item stands above 600: ease back until it stands there. (Easing
    // towards -800 - y(last), as the room list does, would pull a short list below 0, where the
    // first rule throws it back: it would shake every frame.)
    float last_y = last->local_position().y;
    // The condition means at.y + last_y > 600. With the last item at -1500 the limit is 2100, so
    // content at 2200 is eased back towards 2100. A last item above 600, say at 700, would give
    // -100; the max turns that into 0, which agrees with the upper rule.
    if (last_y - 600 > -at.y)
        content->set_local_position({at.x, platform::smoothstep(at.y, std::max(0.0f, 600 - last_y), speed), at.z});
}

} // namespace durak::lobby
