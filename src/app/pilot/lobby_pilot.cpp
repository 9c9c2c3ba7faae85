/*
 * Plays the start-up scene and the main menu by looking at the nodes on the screen and touching
 * them, until a table is entered. tick() is the one entry: it updates the stage from the scene
 * index, respects the pause left by the last touch, then hands over to the start-up or the menu
 * part. Little is remembered between ticks; each tick works out from what is showing which step
 * comes next, so a touch that did not land is simply tried again. m_asked_at spaces out the
 * requests for a table, and fail() ends the pilot's work for good.
 */
#include "app/pilot/lobby_pilot.h"

#include "app/pilot/lobby_tour.h"

#include <cmath>

#include "core/text_fields.h"
#include "lobby/ListOfRooms.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "platform/log.h"
#include "scenes/menu_scene.h"
#include "startup/ClientLoad.h"

namespace durak::app {

using platform::Node;
using startup::ClientLoad;

namespace {

constexpr double kAfterTap = 0.3;   // lets a touch take effect before the next look
constexpr float kSettled = 5;       // the strip is on a page when this close to it
constexpr double kFirstMenuLook = 1.5;  // the first menu stays untouched this long after it opens

// A missing node or one without text reads as an empty string, so callers can compare the result
// without checking first.
std::string text_of(const Node* node)
{
    return node && node->text() ? node->text()->text : std::string();
}

} // namespace

LobbyPilot::LobbyPilot(platform::Engine& engine, LobbyPilotOptions options)
    : m_engine(engine), m_options(std::move(options)), m_nickname(m_options.nickname)
{
}

std::string LobbyPilot::summary() const { return m_registered ? "registered=yes" : "registered=no"; }

void LobbyPilot::fail(std::string why)
{
    // The first reason is kept; a later one would only hide the cause.
    if (m_stage == LobbyStage::Failed)
        return;
    platform::log("lobby pilot: ", why);
    m_failure = std::move(why);
    m_stage = LobbyStage::Failed;
}

void LobbyPilot::pause(double seconds) { m_next_action = m_engine.time() + seconds; }

// The pause starts only when the touch landed. A covered control costs nothing and is tried again
// on the next tick.
bool LobbyPilot::tap(const Node& control)
{
    if (!touch(m_engine, control))
        return false;
    pause(kAfterTap);
    return true;
}

// The stage and the times are updated before the pause is looked at, so stage() follows a scene
// change even while the pilot waits after a touch.
void LobbyPilot::tick()
{
    if (m_stage == LobbyStage::Failed)
        return;
    int scene = m_engine.scene_index();
    if (scene == 2) {
        // Stamped on the change into the table only; the ticks that follow at the same table leave
        // the time alone.
        if (m_stage != LobbyStage::Table)
            m_table_at = m_engine.time();
        m_stage = LobbyStage::Table;
        // Cleared on each tick at a table, so seek_table() has to be called once the scene has
        // been left; a call made earlier is undone by the next tick.
        m_seeking = false;
        return;
    }
    if (scene == 1) {
        // Set once and kept. The first look at the menu is counted from it, so later returns to
        // the menu do not wait again, and tick_menu can read it without a check.
        if (!m_menu_at)
            m_menu_at = m_engine.time();
        m_stage = LobbyStage::Menu;
    }
    if (m_engine.time() < m_next_action)
        return;
    if (scene == 0)
        tick_startup();
    else if (scene == 1)
        tick_menu();
}

// ---- Scene 0 -------------------------------------------------------------------------------------

void LobbyPilot::tick_startup()
{
    m_stage = LobbyStage::StartUp;
    std::string info = text_of(m_engine.find("info"));
    for (std::string_view failure : {ClientLoad::kNoInternet, ClientLoad::kRejected, ClientLoad::kSecondSession})
        if (info == failure)
            return fail("the start-up stopped: " + info);

    // Handled before the name panel, and the tick ends even if the button is not there, so nothing
    // under the alert is touched.
    if (Node* alert = m_engine.find("ALERT")) {
        if (Node* go_on = alert->child(1))
            tap(*go_on);
        return;
    }

    Node* panel = m_engine.find("PnaleWithName");
    if (!panel)
        return;
    Node* input = panel->find_child("nameInp");
    Node* send = panel->find_child("SendName");
    if (!input || !input->text_input() || !send)
        return fail("the name panel has no input or no send button");
    std::string answer = text_of(panel->find_child("AlertText"));
    // These refusals end the run; only a name already taken is tried again.
    if (answer == ClientLoad::kTooShort || answer == ClientLoad::kNoColon)
        return fail("the nickname \"" + m_nickname + "\" was refused: " + answer);

    // The empty field matters: just after a second sending the label may still show the old
    // refusal, but the field then holds the new name, so one refusal is not counted twice.
    if (m_sent && answer == ClientLoad::kNameTaken && input->text_input()->text().empty()) {
        // Someone has that name: try it with a number, as a person would.
        ++m_name_attempts;
        // Built from the option and not from the last try: "pilot", then "pilot1", then "pilot2",
        // not "pilot12".
        m_nickname = m_options.nickname + std::to_string(m_name_attempts);
        m_typed = false;
        m_sent = false;
    }
    // Typing and sending take separate ticks with a pause between them. m_registered is set by the
    // typing, before any answer is known.
    if (!m_typed) {
        input->text_input()->set_text(m_nickname);
        m_typed = true;
        m_registered = true;
        pause(kAfterTap);
        return;
    }
    if (!m_sent && tap(*send))
        m_sent = true;
}

// ---- Scene 1 -------------------------------------------------------------------------------------

void LobbyPilot::asked()
{
    // m_asked_at drives the retry wait and is cleared for a new menu; m_ever_asked stays set for
    // the rest of the run.
    m_asked_at = m_engine.time();
    m_ever_asked = true;
}

void LobbyPilot::tick_menu()
{
    auto* menu = m_engine.find_component<lobby::MainScript>("Main Camera");
    if (!menu)
        return;
    // The address is only compared, not followed, so it does no harm when the old menu is gone. A
    // new menu means the last request is over, so the next one need not wait out the retry time.
    if (menu != m_menu_identity) {
        m_menu_identity = menu;
        m_asked_at = -1;
    }
    if (!m_seeking || menu->MineInfo.Name.empty())
        return;  // idle, or the profile (and so the coins the browser filters by) is not here yet
    // Still, so that the picture a moment into the scene (--screenshot) shows the menu itself, its
    // profile filled in, rather than the first panel the pilot opens.
    if (m_engine.time() < *m_menu_at + kFirstMenuLook)
        return;
    if (m_engine.find("sl"))
        return;  // on the way into a table

    // A notice is dealt with before all else on the menu, even during the retry wait. An
    // invitation is accepted only when the options ask for it; otherwise it is closed like any
    // other notice.
    if (Node* notice = m_engine.find("ALERT_PANEL")) {
        Node* accept = notice->find_child(scenes::kAlertAccept);
        if (m_options.accept_invite && accept && accept->active_self()) {
            if (tap(*accept))
                m_asked_at = m_engine.time();
        } else if (Node* close = notice->find_child(scenes::kAlertClose)) {
            tap(*close);
        }
        return;
    }
    if (Node* hint = m_engine.find("InfoPanel")) {
        if (Node* got_it = hint->find_child(scenes::kHintClose))
            tap(*got_it);
        return;
    }
    // With retry_seconds at 20, a request made at second 100 holds back the next one until second
    // 120.
    if (m_asked_at >= 0 && m_engine.time() - m_asked_at < m_options.retry_seconds)
        return;
    if (m_options.accept_invite)
        return;  // the invitation comes as a notice
    if (m_options.watch) {
        watch_room();
        return;
    }
    if (m_options.quick) {
        if (Node* quick = m_engine.find("QuickGame"); !quick)
            fail("no quick game button on the menu");
        else if (tap(*quick))
            asked();
        return;
    }
    if (m_options.create_seats > 0)
        create_room();
    else
        join_room();
}

bool LobbyPilot::on_rooms_page() const
{
    auto* paging = m_engine.find_component<lobby::ScrollMainMenu>("Content");
    // The rooms are entry 2 of MenuPos. While the strip is still more than kSettled away the
    // answer is no, so nothing on the page is touched in mid-slide.
    return paging && std::fabs(paging->node().local_position().x - paging->MenuPos[2].x) < kSettled;
}

void LobbyPilot::create_room()
{
    // The steps are tested from the last to the first: the deck choice opens after the create
    // button, so when it shows, the earlier steps are done.
    if (Node* decks = m_engine.find("ChoseKolods")) {
        Node* deck = decks->find_child(m_options.deck);
        if (!deck || !deck->button())
            return fail("no deck \"" + m_options.deck + "\" in the deck choice");
        if (!deck->button()->interactable)
            return fail("the deck \"" + m_options.deck + "\" cannot serve " + std::to_string(m_options.create_seats) +
                        " players");
        // The deck is the last touch of creating a room, so the retry wait starts here and not at
        // the create button.
        if (tap(*deck))
            asked();
        return;
    }
    if (!on_rooms_page()) {
        if (Node* create = m_engine.find("Creat"))
            tap(*create);
        return;
    }
    Node* panel = m_engine.find("CreatePanel");
    if (!panel)
        return fail("the rooms page has no create-room panel");

    auto wanted = core::split_fields(m_options.rules, ':');
    for (std::size_t k = 0; k < 3; ++k) {
        // For "1:0:1" the switches 1 and 3 are wanted on and 2 off. A field that is missing counts
        // as off.
        bool on = k < wanted.size() && wanted[k] != "0";
        Node* rule = panel->find_child(std::to_string(k + 1) + "TYPESlid");
        if (!rule || !rule->slider())
            return fail("the create-room panel has no rule switch " + std::to_string(k + 1));
        // A switch already right is passed over. The first wrong one is touched and the tick ends;
        // the next tick reads all three again, so a flip that did not land is repeated.
        if ((rule->slider()->value() == 1) == on)
            continue;
        if (Node* flip = panel->find_child(scenes::kRuleToggle[k]))
            tap(*flip);
        return;
    }
    // A drag of a slider leaves it at a value; the pilot leaves it there directly.
    for (auto [name, value] : {std::pair{"SliderPlayers", m_options.create_seats},
                               std::pair{"SliderCost", m_options.stake_position}}) {
        Node* slider = panel->find_child(name);
        if (!slider || !slider->slider())
            return fail(std::string("the create-room panel has no ") + name);
        // Written only when it differs, so a tick repeated because the create button was covered
        // does not set the same value again.
        if (slider->slider()->value() != static_cast<float>(value))
            slider->slider()->set_value(static_cast<float>(value));
    }
    if (Node* make = panel->find_child(scenes::kCreateButton))
        tap(*make);
}

Node* LobbyPilot::room_list()
{
    if (!on_rooms_page()) {
        if (Node* play = m_engine.find("Play"))
            tap(*play);
        return nullptr;
    }
    if (Node* seats = m_engine.find("PlarSL"); seats && seats->slider() &&
                                              seats->slider()->value() != static_cast<float>(m_options.join_seats))
        seats->slider()->set_value(static_cast<float>(m_options.join_seats));  // counts from the next room list

    Node* list = m_engine.find("SrollRooms");
    if (!list)
        fail("the rooms page has no room list");
    return list;
}

namespace {

// The body of a listed room item, whose tap joins it or, on a running room, watches it.
Node* item_body(Node& item)
{
    // An item on its way out or hidden may still be in the list's children; touching it would ask
    // for a room no longer offered.
    if (item.destroy_requested() || !item.active_self())
        return nullptr;
    return item.child(lobby::room_item::kBody);
}

bool offers_watching(const Node& body)
{
    const Node* watch = body.child(lobby::room_item::kWatch);
    return watch && watch->active_self();
}

} // namespace

void LobbyPilot::watch_room()
{
    Node* list = room_list();
    if (!list)
        return;
    // Takes the first running room. With none listed nothing is recorded as asked, so the list is
    // looked at again on the next tick.
    for (std::size_t i = 0; i < list->child_count(); ++i)
        if (Node* body = item_body(*list->child(i)); body && offers_watching(*body)) {
            if (tap(*body))
                asked();
            return;
        }
}

void LobbyPilot::join_room()
{
    Node* list = room_list();
    if (!list)
        return;
    for (std::size_t i = 0; i < list->child_count(); ++i) {
        Node* body = item_body(*list->child(i));
        if (!body || offers_watching(*body))
            continue;  // a game runs there: a seat is not to be had
        // The creator's name must match exactly; an empty option lets every open room through.
        if (!m_options.join_creator.empty() &&
            text_of(body->child(lobby::room_item::kCreator)) != m_options.join_creator)
            continue;
        // The loop ends with the first fitting room even if the touch did not land; the next tick
        // starts again from the top of the list.
        if (tap(*body))
            asked();
        return;
    }
}

} // namespace durak::app
