/*
 * Tours the menu's panels through touches: buys a deck cosmetic, chooses it and another avatar,
 * looks up a friend, and applies a quality preset. The tour is a coroutine that awaits its parts
 * in order, and each part awaits small steps: until() repeats an action, tap_until() retries one
 * touch, and answer() waits for the profile or a list to change. Those steps go through turn(),
 * which holds them back until the menu can be touched. Success is read from what the menu shows
 * afterwards, and the first failure ends the tour. touch(), the pointer press itself, is shared
 * with the lobby pilot.
 */
#include "app/pilot/lobby_tour.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics.h"
#include "lobby/FriendsList.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby/menu_texts.h"
#include "platform/log.h"
#include "platform/widgets.h"
#include "scenes/menu_panels.h"
#include "scenes/menu_scene.h"
#include "core/unicode_text.h"

namespace durak::app {

using platform::Node;

namespace {

constexpr double kAfterTap = 0.3;
constexpr float kSettled = 5;

lobby::MainScript* menu_of(platform::Engine& engine)
{
    return engine.find_component<lobby::MainScript>("Main Camera");
}

bool holds(const std::vector<std::string>& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The strip stands on page `index`.
bool on_page(platform::Engine& engine, int index)
{
    auto* paging = engine.find_component<lobby::ScrollMainMenu>("Content");
    // The difference has to be below 5 on either side: for a page at x = 100, 104 counts as there
    // and 105 does not.
    return paging && std::fabs(paging->node().local_position().x - paging->MenuPos[static_cast<std::size_t>(index)].x) < kSettled;
}

// Looks at the whole chain of parents, so a panel switched on inside a hidden one does not count
// as shown.
bool shown(const platform::Ref<Node>& node) { return node && node->active_in_hierarchy(); }

} // namespace

// Presses and lifts the pointer on the control's position, provided the control is what lies on
// top there. True means that the touch was delivered, not that the control did anything with it,
// so callers check the outcome for themselves.
bool touch(platform::Engine& engine, const Node& control)
{
    if (!control.active_in_hierarchy() || control.destroy_requested())
        return false;
    platform::Vec2 world = control.world_position().xy();
    // The node hit may be a part of the control, such as its label, so belonging to the control is
    // enough.
    Node* hit = engine.hit_test(world);
    if (!hit || !hit->is_descendant_of(control))
        return false;  // something lies over it: a panel, an overlay
    const platform::Camera& camera = engine.camera();
    platform::Vec2 screen = camera.world_to_screen(world);
    if (screen.x < 0 || screen.y < 0 || screen.x > camera.screen_size.x || screen.y > camera.screen_size.y)
        return false;
    // Through the widgets, as the window's taps go: a drop-down opens, an input takes the focus.
    platform::Widgets& widgets = platform::Widgets::of(engine);
    // Press and lift at the same point with the same pointer make a tap and not a drag.
    widgets.pointer_down(engine, 0, screen);
    widgets.pointer_up(engine, 0, screen);
    return true;
}

// `may_act` is called on the turns without a check for an empty function, so a callable has to be
// given.
LobbyTour::LobbyTour(LobbyTourOptions options, std::function<bool()> may_act)
    : m_options(std::move(options)), m_may_act(std::move(may_act))
{
}

std::string LobbyTour::summary() const
{
    return "bought=" + m_bought + " chosen=" + m_chosen + " friends=" + std::to_string(m_friends) +
           " preset=" + std::to_string(m_preset);
}

void LobbyTour::start()
{
    start_routine(tour());
}

// Keeps the first reason. It does not stop the coroutine that calls it: that one has to return by
// itself, and those awaiting it test failed().
void LobbyTour::fail(std::string why)
{
    if (!m_failure.empty())
        return;
    platform::log("lobby tour: ", why);
    m_failure = std::move(why);
}

void LobbyTour::next_step(Picture picture)
{
    // Restarts the clock that waited_too_long() reads, so the waiting time is counted for each
    // step and not for the whole tour.
    m_step_started = engine().time();
    if (picture == Picture::Take) {
        m_picture = true;
        pause(1.0);  // the picture is taken before the next touch changes the panel
    }
}

bool LobbyTour::waited_too_long() const { return engine().time() - m_step_started > m_options.answer_seconds; }

void LobbyTour::pause(double seconds) { m_next_action = engine().time() + seconds; }

// Takes null so that the result of a node search can be passed straight in; a control not there
// yet is the same as one that is covered.
bool LobbyTour::tap(Node* control)
{
    if (!control || !touch(engine(), *control))
        return false;
    pause(kAfterTap);
    return true;
}

// Follows the pointer without a check, so it is for use after turn() has found the menu in the
// current frame. The reference should not be kept across an await, as the scene may change
// meanwhile.
lobby::MainScript& LobbyTour::menu() { return *menu_of(engine()); }

// --- Steps ----------------------------------------------------------------------------------------

platform::Routine LobbyTour::turn()
{
    // Lets at least one frame pass, then returns in the first one where the menu is showing, the
    // pause is over, may_act() agrees and neither a notice nor a hint is in the way. The caller
    // may use menu() until its next await.
    for (;;) {
        co_await platform::next_frame();
        platform::Engine& e = engine();
        if (e.scene_index() != 1 || e.time() < m_next_action || !menu_of(e) || !m_may_act())
            continue;
        // A notice (a refused purchase, an invitation) lies over everything: read, then closed.
        if (Node* notice = e.find("ALERT_PANEL"); notice && m_profile_seen) {
            // The text is logged first because closing may take it away. Until tour() has seen the
            // profile, a notice is passed over and left open.
            platform::log("lobby tour: notice: ", menu().MineInfo.Alert);
            tap(notice->find_child(scenes::kAlertClose));
            continue;
        }
        if (Node* hint = e.find("InfoPanel")) {
            tap(hint->find_child(scenes::kHintClose));
            continue;
        }
        co_return;
    }
}

// Tests before acting, so a step that is already done touches nothing. The action is repeated on
// later turns until the test holds, and there is no time limit.
platform::Routine LobbyTour::until(std::function<bool()> done, std::function<void()> act, Picture picture)
{
    for (;;) {
        co_await turn();
        if (done()) {
            next_step(picture);
            co_return;
        }
        act();
    }
}

// Takes a function and not a node, because the control is looked up afresh on each turn and may
// not exist on the first ones. Landing the touch restarts the step clock, so an answer() that
// follows gets its full time.
platform::Routine LobbyTour::tap_until(std::function<Node*()> control)
{
    for (;;) {
        co_await turn();
        if (tap(control())) {
            next_step();
            co_return;
        }
    }
}

// Only waits and touches nothing. Arrival is tested before the time, so an answer seen on the very
// turn the limit passes still counts. After a timeout it returns normally, and the caller has to
// test failed().
platform::Routine LobbyTour::answer(std::function<bool()> arrived, std::string failure, Picture picture)
{
    for (;;) {
        co_await turn();
        if (arrived()) {
            next_step(picture);
            co_return;
        }
        if (waited_too_long()) {
            fail(failure);
            co_return;
        }
    }
}

// --- The tour -------------------------------------------------------------------------------------
// Each step is built before it is awaited: g++ 12 destroys what a co_await expression's lambdas
// capture twice (docs/engine.md).

platform::Routine LobbyTour::tour()
{
    // Nothing can be touched to bring the profile, so the action is empty and the step just waits
    // for a name.
    auto profile = until([this] { return !menu().MineInfo.Name.empty(); }, [] {});
    co_await profile;
    m_profile_seen = true;
    // The order matters: inventory() puts on what shop() bought. A part that fails keeps the later
    // ones from running, and m_done stays unset.
    for (auto part : {&LobbyTour::shop, &LobbyTour::inventory, &LobbyTour::friends, &LobbyTour::settings}) {
        co_await (this->*part)();
        if (failed())
            co_return;
    }
    m_done = true;
}

platform::Routine LobbyTour::shop()
{
    // Waits for the panel and for the strip to come to rest on its page; a touch during the slide
    // could miss its control.
    auto shop_open = until([this] { return shown(menu().Shop) && on_page(engine(), 1); },
                           [this] { tap(engine().find("ShopButton")); });
    co_await shop_open;
    for (;;) {
        co_await turn();
        // Read anew on each turn, because the balance and the owned items change when a new
        // profile arrives.
        const core::Player& me = menu().MineInfo;
        const lobby::OwnedItems owned = lobby::owned_items_of(me);
        // The cheapest deck cosmetic, other than "def", that the balance covers and is not owned.
        const core::CatalogueItem* pick = nullptr;
        for (const core::CatalogueItem& item : core::catalogue_items()) {
            if (item.kind != core::ItemKind::Koloda || item.id == "def" || holds(owned.kolods, item.id))
                continue;
            // Each item is held against the balance of its own currency. With 250 Monets, an item
            // of 300 coins is dropped and one of 200 is kept; a later one at 200 does not replace
            // it, as only a lower price does.
            int balance = item.currency == core::Currency::Coins ? me.Monets : me.DonMonets;
            if (item.price > balance)
                continue;
            if (!pick || item.price < pick->price)
                pick = &item;
        }
        if (!pick) {
            // Having nothing to buy is no failure: the picture is taken, m_bought stays as it was,
            // and the tour goes on.
            next_step(Picture::Take);
            break;
        }
        Node* entry = menu().Shop->find_descendant(pick->id);
        Node* buy = entry ? entry->find_child(scenes::kBuyButton) : nullptr;
        if (!buy) {
            fail("the shop has no buy button for \"" + std::string(pick->id) + "\"");
            co_return;
        }
        if (!buy->button() || !buy->button()->interactable)
            continue;  // a purchase on its way, or the profile not in yet
        if (tap(buy)) {
            // Copied before the wait because the test and the message below both read m_bought.
            // next_step() then starts the clock for the answer.
            m_bought = pick->id;
            next_step();
            // The purchase counts once a profile lists the item as owned; the touch alone proves
            // nothing.
            auto purchase = answer([this] { return holds(lobby::owned_items_of(menu().MineInfo).kolods, m_bought); },
                                   "no profile owning \"" + m_bought + "\" arrived", Picture::Take);
            co_await purchase;
            if (failed())
                co_return;
            break;
        }
    }
    auto shop_closed = until([this] { return !shown(menu().Shop); }, [this] { tap(menu().back2.get()); });
    co_await shop_closed;
}

platform::Routine LobbyTour::inventory()
{
    auto inventory_open = until([this] { return shown(menu().Inventory) && on_page(engine(), 1); },
                                [this] { tap(engine().find("InventoryButton")); });
    co_await inventory_open;
    // With "none" there is no new deck to put on, so only the avatar part runs.
    if (m_bought != "none") {
        auto deck_tapped = tap_until([this] { return menu().Inventory->find_descendant(m_bought); });
        co_await deck_tapped;
        auto deck_chosen = answer([this] { return menu().MineInfo.Koloda == m_bought; },
                                  "no profile choosing \"" + m_bought + "\" arrived", Picture::None);
        co_await deck_chosen;
        if (failed())
            co_return;
        // Set only after the profile has confirmed the choice, so the summary reports what took
        // effect.
        m_chosen = m_bought;
    }
    auto avatars_tab = tap_until([this] { return menu().Inventory->find_descendant(scenes::kInventoryTabs[1]); });
    co_await avatars_tab;
    for (;;) {
        co_await turn();
        const core::Player& me = menu().MineInfo;
        const lobby::OwnedItems owned = lobby::owned_items_of(me);
        // The first owned avatar that is not worn now: owning a and b while wearing a gives b.
        // With no second one the step ends with a picture and without a failure.
        auto other = std::find_if(owned.avatars.begin(), owned.avatars.end(),
                                  [&](const std::string& id) { return id != me.Avatar; });
        if (other == owned.avatars.end()) {
            next_step(Picture::Take);
            break;
        }
        // A copy, because the profile read through `me` is the very thing expected to change; the
        // test below compares the new one with this.
        m_avatar_before = me.Avatar;
        if (tap(menu().Inventory->find_descendant(*other + "avatarka"))) {
            next_step();
            auto avatar_chosen = answer([this] { return menu().MineInfo.Avatar != m_avatar_before; },
                                        "no profile with another avatar arrived", Picture::Take);
            co_await avatar_chosen;
            if (failed())
                co_return;
            break;
        }
    }
    auto inventory_closed = until([this] { return !shown(menu().Inventory); }, [this] { tap(menu().back.get()); });
    co_await inventory_closed;
}

platform::Routine LobbyTour::friends()
{
    // Without a friend's name the search is skipped: the panel is opened, photographed, counted
    // and closed.
    const bool looking = !m_options.friend_name.empty();
    auto friends_open = until([this] { return shown(menu().Friend_Panel) && on_page(engine(), 1); },
                              [this] { tap(engine().find("FriendsButton")); }, looking ? Picture::None : Picture::Take);
    co_await friends_open;
    // Looks the component up on each call and may give null. The lambdas below hold this one by
    // reference, which works because they are awaited while this coroutine's frame is alive.
    const auto panel = [this] { return menu().Friend_Panel->get_component<lobby::FriendsList>(); };
    if (looking) {
        auto search_open = until([&panel] { return panel() && shown(panel()->PanelSerch); },
                                 [this] { tap(menu().Friend_Panel->find_child(scenes::kOpenSearch)); });
        co_await search_open;
        for (;;) {
            co_await turn();
            Node* input = panel() ? panel()->Saame.get() : nullptr;
            if (!input || !input->text_input()) {
                fail("the friends panel has no search field");
                co_return;
            }
            // Typing ends the turn. The next turn finds the field holding the name and goes on to
            // the search button; if it holds something else, the name is typed again.
            if (input->text_input()->text() != m_options.friend_name) {
                input->text_input()->set_text(m_options.friend_name);
                pause(kAfterTap);
                continue;
            }
            if (tap(panel()->SercBut.get())) {
                next_step();
                break;
            }
        }
        for (;;) {
            co_await turn();
            // A missing label reads as empty text, which matches neither answer, so the wait
            // simply goes on until the time limit.
            const std::string info =
                panel() && panel()->InfoAb && panel()->InfoAb->text() ? panel()->InfoAb->text()->text : "";
            if (info == lobby::FriendsList::kFound) {
                next_step();
                break;
            }
            // answer() knows one outcome only; here a clear "not found" ends the wait at once,
            // without using up the time limit.
            if (info == lobby::FriendsList::kNotFound)
                fail("the player \"" + m_options.friend_name + "\" was not found");
            else if (waited_too_long())
                fail("no answer to the search");
            if (failed())
                co_return;
        }
        auto add_tapped = tap_until([&panel] { return panel()->addTo.get(); });
        co_await add_tapped;
        // Both names are lowered before comparing, so a friend listed as "Anna" is recognised when
        // the option says "anna".
        const std::string wanted = core::lower_case(m_options.friend_name);
        auto friend_listed = answer(
                        [&panel, &wanted] {
                            const auto* list = panel();
                            return list && std::any_of(list->Frinds.begin(), list->Frinds.end(),
                                                       [&](const core::Friend& f) { return core::lower_case(f.Name) == wanted; });
                        },
                        "\"" + m_options.friend_name + "\" did not appear in the friends list", Picture::Take);
        co_await friend_listed;
        if (failed())
            co_return;
    }
    auto friends_closed = until(
                     [this, &panel] {
                         // The test runs on each turn, also before the touch that closes the
                         // panel, so the friends are counted while the list can still be read. The
                         // last count stands if the component is gone later.
                         if (const auto* list = panel())
                             m_friends = static_cast<int>(list->Frinds.size());
                         return !shown(menu().Friend_Panel);
                     },
                     [this] { tap(menu().Friend_Panel->find_child("Close")); });
    co_await friends_closed;
}

platform::Routine LobbyTour::settings()
{
    auto settings_open = until([this] { return shown(menu().Settings); }, [this] { tap(engine().find("SettingsButton")); });
    co_await settings_open;
    co_await turn();
    Node* preset = menu().Settings->find_child(scenes::kQualityPreset);
    if (!preset || !preset->dropdown()) {
        fail("the settings have no quality preset");
        co_return;
    }
    preset->dropdown()->set_value(4);  // as a choice in the open list leaves it
    pause(kAfterTap);
    next_step();
    // Written out instead of using tap_until() because the level is to be read straight after the
    // touch, in the same turn.
    for (;;) {
        co_await turn();
        if (tap(menu().Settings->find_child(scenes::kSettingsApply))) {
            // Taken from the engine and not from the value set above, so the summary shows the
            // level in force after the touch.
            m_preset = engine().graphics().quality_level();
            next_step(Picture::Take);
            break;
        }
    }
    // The tour ends only when the strip is back on page 0, so whatever follows finds the menu at
    // rest there.
    auto settings_closed = until([this] { return !shown(menu().Settings) && on_page(engine(), 0); },
                                 [this] { tap(menu().Settings->find_child(scenes::kSettingsClose)); });
    co_await settings_closed;
}

} // namespace durak::app
