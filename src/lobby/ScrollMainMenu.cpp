/*
 * Keeps a strip of three pages aligned and handles the controls that lie on them. awake turns page
 * positions into strip positions, and each fixed step picks a page from the strip's place and last
 * direction, then eases toward it unless a drag is in progress. ButtonsKek moves the strip at once
 * and leaves ID to the next fixed step. The one-time hint is governed by InfoPanelRead in the
 * session, which awake restores from the key-value store.
 */
#include "lobby/ScrollMainMenu.h"

#include <cmath>

#include "core/GameManager.h"
#include "lobby/MainScript.h"
#include "lobby/menu_texts.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/view.h"
#include "startup/Savee.h"

namespace durak::lobby {

using core::GameManager;
using platform::Node;

using platform::view::set_available;
using platform::view::set_text;

namespace {

constexpr float kBias = 500;
constexpr double kHintSeconds = 5;

platform::Slider* slider_of(const platform::Ref<Node>& node)
{
    Node* n = node.get();
    return n ? n->slider() : nullptr;
}

} // namespace

Node* ScrollMainMenu::strip() const { return ContebtRect ? ContebtRect.get() : &node(); }

void ScrollMainMenu::awake()
{
    if (!ContebtRect)
        ContebtRect = &node();
    if (auto* store = engine().find_service<platform::KeyValueStore>(); store && store->has_key(startup::Savee::kInfoPanel))
        GameManager::of(engine()).InfoPanelRead = 1;
    // Showing a page means moving the strip the opposite way: a page at x 1000 needs the strip at
    // -1000. Entries without a page keep their zero position.
    for (std::size_t i = 0; i < MenuPos.size() && i < MainMenuKom.size(); ++i)
        if (Node* page = MainMenuKom[i].get())
            MenuPos[i] = platform::Vec2{0, 0} - page->local_position().xy();
    if (Node* s = strip())
        ContentVecrot = s->local_position().xy();
}

// ---- Paging --------------------------------------------------------------------------------------

void ScrollMainMenu::ButtonsKek(int index)
{
    if (index >= 0 && index <= 2) {
        Node* s = strip();
        Node* page = static_cast<std::size_t>(index) < MainMenuKom.size() ? MainMenuKom[static_cast<std::size_t>(index)].get() : nullptr;
        if (s && page) {
            platform::Vec3 at = s->local_position();
            // Only x changes. The next fixed step sees the jump as a movement and sets its bias
            // from it.
            at.x = -page->local_position().x;
            s->set_local_position(at);
        }
        auto& session = GameManager::of(engine());
        // The flag is set as soon as the routine starts, so pressing the button again during the
        // five seconds does not start a second hint.
        if (index == 2 && session.InfoPanelRead == 0) {
            start_routine(hint_routine());
            session.InfoPanelRead = 1;
        }
    }
    ChponkVoid();
}

void ScrollMainMenu::Scrrooll(bool scrol) { isScroll = scrol; }

void ScrollMainMenu::fixed_update(float)
{
    Node* s = strip();
    if (!s)
        return;
    float x = s->local_position().x;
    // A falling x means the strip moves left, toward later pages. Without movement the bias keeps
    // its last value, so the choice holds after the finger lifts.
    if (begin > x) {
        prib = kBias;
        begin = x;
    } else if (begin < x) {
        prib = -kBias;
        begin = x;
    }
    int nearest = 0;
    // With pages 1000 apart, a strip dragged left to -100 has bias 500: page 0 is 600 away and
    // page 1 only 400, so a short drag turns the page. Dragged back right to -900, the bias is
    // -500 and page 0 wins by 400 to 600.
    float best = std::fabs(x - (MenuPos[0].x + prib));
    for (int i = 1; i < 3; ++i) {
        float d = std::fabs(x - (MenuPos[static_cast<std::size_t>(i)].x + prib));
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // Written during a drag too, so the header follows the page being reached before the strip
    // settles.
    ID = nearest;
    if (isScroll)
        return;
    ContentVecrot.x = platform::smoothstep(x, MenuPos[static_cast<std::size_t>(ID)].x, speed);
    // Only x is eased; y stays as awake read it and z is kept from the node.
    s->set_local_position({ContentVecrot, s->local_position().z});
}

// ---- Page 2's hint -------------------------------------------------------------------------------

platform::Routine ScrollMainMenu::hint_routine()
{
    if (Node* hint = InfoPanel.get())
        hint->set_active(true);
    co_await platform::wait_seconds(kHintSeconds);
    // CloseInfo can also be called from the view before the wait ends; this call then hides and
    // saves once more.
    CloseInfo();
}

void ScrollMainMenu::CloseInfo()
{
    if (Node* hint = InfoPanel.get())
        hint->set_active(false);
    if (auto* storage = engine().find_component<startup::Savee>("Save"))
        storage->SaveInfoPanel();
    else
        platform::log("main menu: no \"Save\"; the hint will show again next time");
}

// ---- Sound ---------------------------------------------------------------------------------------

void ScrollMainMenu::ChponkVoid()
{
    if (platform::AudioSource* source = Audio.get())
        source->play_one_shot(Chponk);
    else
        engine().audio().play(Chponk, 1);
}

// ---- Create-room panel ---------------------------------------------------------------------------

void ScrollMainMenu::SetType(int who)
{
    if (who >= 1 && who <= 3) {
        // Each rule owns two neighbouring buttons: rule 2 gives k = 1, so button 3 is available
        // when the slider is at 1 and button 2 otherwise. A missing slider counts as off.
        std::size_t k = static_cast<std::size_t>(who - 1);
        platform::Slider* rule = slider_of(types[k]);
        bool on = rule && rule->value() == 1;
        set_available(Buttypes[2 * k + 1], on);
        set_available(Buttypes[2 * k], !on);
    } else if (who == 21) {
        if (platform::Slider* stake = slider_of(CostPlayers[0])) {
            auto* script = engine().find_component<MainScript>("Main Camera");
            // Limits the stake to what the player's coins allow, counting a missing MainScript as
            // 0 coins. Position 0 puts the slider back without notifying, so the reset does not
            // call this handler again.
            int position = affordable_position(stake->value(), script ? script->Monets : 0);
            if (position == 0)
                stake->set_value_without_notify(0);
            else
                set_text(InfoAbt[0], create_stake_text(position));
        }
    } else if (who == 22) {
        if (platform::Slider* seats = slider_of(CostPlayers[1]))
            set_text(InfoAbt[1], players_text(seats->value()));
    }
    ChponkVoid();
}

} // namespace durak::lobby
