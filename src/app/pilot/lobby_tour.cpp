#include "app/pilot/lobby_tour.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics.h"
#include "core/connection_targets.h"
#include "lobby/FriendsList.h"
#include "lobby/Leaderboard.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby/menu_texts.h"
#include "platform/log.h"
#include "platform/view.h"
#include "platform/widgets.h"
#include "scenes/menu_leaders.h"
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
    return paging && std::fabs(paging->node().local_position().x - paging->MenuPos[static_cast<std::size_t>(index)].x) < kSettled;
}

bool shown(const platform::Ref<Node>& node) { return node && node->active_in_hierarchy(); }

} // namespace

bool touch(platform::Engine& engine, const Node& control)
{
    if (!control.active_in_hierarchy() || control.destroy_requested())
        return false;
    platform::Vec2 world = control.world_position().xy();
    Node* hit = engine.hit_test(world);
    if (!hit || !hit->is_descendant_of(control))
        return false;  // something lies over it: a panel, an overlay
    const platform::Camera& camera = engine.camera();
    platform::Vec2 screen = camera.world_to_screen(world);
    if (screen.x < 0 || screen.y < 0 || screen.x > camera.screen_size.x || screen.y > camera.screen_size.y)
        return false;
    // Through the widgets, as the window's taps go: a drop-down opens, an input takes the focus.
    platform::Widgets& widgets = platform::Widgets::of(engine);
    widgets.pointer_down(engine, 0, screen);
    widgets.pointer_up(engine, 0, screen);
    return true;
}

LobbyTour::LobbyTour(platform::Engine& engine, LobbyTourOptions options) : m_engine(engine), m_options(std::move(options))
{
}

std::string LobbyTour::summary() const
{
    return "bought=" + m_bought + " chosen=" + m_chosen + " friends=" + std::to_string(m_friends) +
           " preset=" + std::to_string(m_preset) + " leaders=" + std::to_string(m_leaders);
}

void LobbyTour::fail(std::string why)
{
    if (!m_failure.empty())
        return;
    platform::log("lobby tour: ", why);
    m_failure = std::move(why);
}

void LobbyTour::advance(Step next, bool picture)
{
    m_step = next;
    m_step_started = m_engine.time();
    m_picture = m_picture || picture;
    if (picture)
        pause(1.0);  // the picture is taken before the next touch changes the panel
}

bool LobbyTour::waited_too_long() const { return m_engine.time() - m_step_started > m_options.answer_seconds; }

void LobbyTour::pause(double seconds) { m_next_action = m_engine.time() + seconds; }

void LobbyTour::tick()
{
    if (failed() || finished() || m_engine.scene_index() != 1 || m_engine.time() < m_next_action)
        return;
    lobby::MainScript* menu = menu_of(m_engine);
    if (!menu)
        return;
    const core::Player& me = menu->MineInfo;
    auto tap = [this](Node* control) {
        if (!control || !touch(m_engine, *control))
            return false;
        pause(kAfterTap);
        return true;
    };
    auto tap_named = [&](const char* name) { return tap(m_engine.find(name)); };
    // A notice (a refused purchase, an invitation) lies over everything: read, then closed.
    if (Node* notice = m_engine.find("ALERT_PANEL"); notice && m_step != Step::Profile) {
        platform::log("lobby tour: notice: ", me.Alert);
        tap(notice->find_child(scenes::kAlertClose));
        return;
    }
    if (Node* hint = m_engine.find("InfoPanel")) {
        tap(hint->find_child(scenes::kHintClose));
        return;
    }
    lobby::OwnedItems owned = lobby::owned_items_of(me);

    switch (m_step) {
    case Step::Profile:
        if (!me.Name.empty())
            advance(Step::OpenShop);
        return;
    case Step::OpenShop:
        if (shown(menu->Shop) && on_page(m_engine, 1))
            return advance(Step::Buy);
        tap_named("ShopButton");
        return;
    case Step::Buy: {
        // The cheapest deck cosmetic, other than "def", that the balance covers and is not owned.
        const core::CatalogueItem* pick = nullptr;
        for (const core::CatalogueItem& item : core::catalogue_items()) {
            if (item.kind != core::ItemKind::Koloda || item.id == "def" || holds(owned.kolods, item.id))
                continue;
            int balance = item.currency == core::Currency::Coins ? me.Monets : me.DonMonets;
            if (item.price > balance)
                continue;
            if (!pick || item.price < pick->price)
                pick = &item;
        }
        if (!pick)
            return advance(Step::CloseShop, true);
        Node* entry = menu->Shop->find_descendant(pick->id);
        Node* buy = entry ? entry->find_child(scenes::kBuyButton) : nullptr;
        if (!buy)
            return fail("the shop has no buy button for \"" + std::string(pick->id) + "\"");
        if (!buy->button() || !buy->button()->interactable)
            return;  // a purchase on its way, or the profile not in yet
        if (tap(buy)) {
            m_bought = pick->id;
            advance(Step::AwaitPurchase);
        }
        return;
    }
    case Step::AwaitPurchase:
        if (holds(owned.kolods, m_bought))
            return advance(Step::CloseShop, true);
        if (waited_too_long())
            fail("no profile owning \"" + m_bought + "\" arrived");
        return;
    case Step::CloseShop:
        if (!shown(menu->Shop))
            return advance(Step::OpenInventory);
        tap(menu->back2.get());
        return;
    case Step::OpenInventory:
        if (shown(menu->Inventory) && on_page(m_engine, 1))
            return advance(m_bought == "none" ? Step::AvatarsTab : Step::ChooseDeck);
        tap_named("InventoryButton");
        return;
    case Step::ChooseDeck:
        if (tap(menu->Inventory->find_descendant(m_bought)))
            advance(Step::AwaitDeck);
        return;
    case Step::AwaitDeck:
        if (me.Koloda == m_bought) {
            m_chosen = m_bought;
            return advance(Step::AvatarsTab);
        }
        if (waited_too_long())
            fail("no profile choosing \"" + m_bought + "\" arrived");
        return;
    case Step::AvatarsTab:
        if (tap(menu->Inventory->find_descendant(scenes::kInventoryTabs[1])))
            advance(Step::ChooseAvatar);
        return;
    case Step::ChooseAvatar: {
        auto other = std::find_if(owned.avatars.begin(), owned.avatars.end(),
                                  [&](const std::string& id) { return id != me.Avatar; });
        if (other == owned.avatars.end())
            return advance(Step::CloseInventory, true);
        m_avatar_before = me.Avatar;
        Node* e = menu->Inventory->find_descendant(*other + "avatarka");
        if (tap(e))
            advance(Step::AwaitAvatar);
        return;
    }
    case Step::AwaitAvatar:
        if (me.Avatar != m_avatar_before)
            return advance(Step::CloseInventory, true);
        if (waited_too_long())
            fail("no profile with another avatar arrived");
        return;
    case Step::CloseInventory:
        // A moment for the picture of the inventory before it closes.
        if (!shown(menu->Inventory))
            return advance(Step::OpenFriends);
        tap(menu->back.get());
        return;
    case Step::OpenFriends:
        if (shown(menu->Friend_Panel) && on_page(m_engine, 1))
            return advance(m_options.friend_name.empty() ? Step::CloseFriends : Step::OpenSearch, m_options.friend_name.empty());
        tap_named("FriendsButton");
        return;
    case Step::OpenSearch: {
        auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>();
        if (friends && shown(friends->PanelSerch))
            return advance(Step::Search);
        tap(menu->Friend_Panel->find_child(scenes::kOpenSearch));
        return;
    }
    case Step::Search: {
        auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>();
        Node* input = friends ? friends->Saame.get() : nullptr;
        if (!input || !input->text_input())
            return fail("the friends panel has no search field");
        if (input->text_input()->text() != m_options.friend_name) {
            input->text_input()->set_text(m_options.friend_name);
            pause(kAfterTap);
            return;
        }
        if (tap(friends->SercBut.get()))
            advance(Step::AwaitSearch);
        return;
    }
    case Step::AwaitSearch: {
        auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>();
        std::string info = friends && friends->InfoAb && friends->InfoAb->text() ? friends->InfoAb->text()->text : "";
        if (info == lobby::FriendsList::kFound)
            return advance(Step::Add);
        if (info == lobby::FriendsList::kNotFound)
            return fail("the player \"" + m_options.friend_name + "\" was not found");
        if (waited_too_long())
            fail("no answer to the search");
        return;
    }
    case Step::Add: {
        auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>();
        if (tap(friends->addTo.get()))
            advance(Step::AwaitFriend);
        return;
    }
    case Step::AwaitFriend: {
        auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>();
        std::string wanted = core::lower_case(m_options.friend_name);
        bool listed = friends && std::any_of(friends->Frinds.begin(), friends->Frinds.end(), [&](const core::Friend& f) {
                          return core::lower_case(f.Name) == wanted;
                      });
        if (listed) {
            pause(1.0);  // the item shows before the picture is taken
            return advance(Step::CloseFriends, true);
        }
        if (waited_too_long())
            fail("\"" + m_options.friend_name + "\" did not appear in the friends list");
        return;
    }
    case Step::CloseFriends: {
        if (auto* friends = menu->Friend_Panel->get_component<lobby::FriendsList>())
            m_friends = static_cast<int>(friends->Frinds.size());
        if (!shown(menu->Friend_Panel))
            return advance(Step::OpenSettings);
        tap(menu->Friend_Panel->find_child("Close"));
        return;
    }
    case Step::OpenSettings:
        if (shown(menu->Settings))
            return advance(Step::Preset);
        tap_named("SettingsButton");
        return;
    case Step::Preset: {
        Node* preset = menu->Settings->find_child(scenes::kQualityPreset);
        if (!preset || !preset->dropdown())
            return fail("the settings have no quality preset");
        preset->dropdown()->set_value(4);  // as a choice in the open list leaves it
        pause(kAfterTap);
        return advance(Step::Apply);
    }
    case Step::Apply:
        if (tap(menu->Settings->find_child(scenes::kSettingsApply))) {
            m_preset = m_engine.graphics().quality_level();
            pause(1.0);
            advance(Step::CloseSettings, true);
        }
        return;
    case Step::CloseSettings:
        if (!shown(menu->Settings) && on_page(m_engine, 0))
            return advance(Step::OpenLeaders);
        tap(menu->Settings->find_child(scenes::kSettingsClose));
        return;
    case Step::OpenLeaders:
        if (m_engine.find(scenes::kLeadersPanel))
            return advance(Step::WeekBoard);
        tap_named(scenes::kLeadersOpenButton);
        return;
    case Step::WeekBoard:
    case Step::LevelBoard: {
        auto* board = m_engine.find_component<lobby::LeaderboardPanel>(core::kLeadersHost);
        Node* waiting = board ? board->waiting.get() : nullptr;
        // The answer has come once rows show or the waiting line says the board is empty.
        const bool answered = board && (board->rows_shown() > 0 || platform::view::text_of(waiting) != "Загрузка…");
        if (!answered) {
            if (waited_too_long())
                fail("the leaderboard did not come");
            return;
        }
        m_leaders += board->rows_shown();
        return advance(m_step == Step::WeekBoard ? Step::LevelTab : Step::CloseLeaders, m_step == Step::LevelBoard);
    }
    case Step::LevelTab:
        if (Node* panel = m_engine.find(scenes::kLeadersPanel); panel && tap(panel->find_child("Tab1")))
            advance(Step::LevelBoard);
        return;
    case Step::CloseLeaders:
        if (Node* panel = m_engine.find(scenes::kLeadersPanel))
            tap(panel->find_child("Close"));
        else
            advance(Step::Done);
        return;
    case Step::Done:
        return;
    }
}

} // namespace durak::app
