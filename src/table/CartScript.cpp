/*
 * Drags a hand card by pointer events and lays the hand out again afterwards. Entering the card
 * lifts it and pushes its neighbours; the update turns the press into a drag once the pointer has
 * risen; pointer-over events then move the card and publish it on RoomPlay. Leaving it either
 * returns it to the hand or, over a drop target, keeps its current parent. The press flag in
 * GameManager is shared by all cards and holds back new layouts while it is set.
 */
#include "table/CartScript.h"

#include "core/GameManager.h"
#include "table/BitScript.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"
#include "table/teststipt.h"

namespace durak::table {

using platform::Node;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr Vec2 kHeldShrink{120, 150};
constexpr float kLift = 100;
constexpr float kDragStart = 0.01f;  // world units the pointer rises before the card follows it

void set_trigger(Node& card, Vec2 offset, Vec2 size)
{
    auto& area = card.add_trigger();
    area.offset = offset;
    area.size = size;
}

} // namespace

RoomPlay* CartScript::room() const
{
    Node* controller = camrea.get();
    if (!controller)
        controller = engine().find("Main Camera Room");
    return controller ? controller->get_component<RoomPlay>() : nullptr;
}

// Looked up by name at each call and null when the scene has no such node, so callers test it.
Node* CartScript::hand() const { return engine().find("OurKoloda"); }

void CartScript::start()
{
    normSize = node().size();
    sizeWhenTake = normSize - kHeldShrink;
    oldpos = node().local_position();
    camrea = engine().find("Main Camera Room");
    cam = &engine().camera();
    start_routine(NormilizeCarts());
}

void CartScript::update(float)
{
    Vec3 at = node().local_position();
    // Keeps a card from sinking below the fan line, unless it lies on the table, where other
    // positions apply.
    if (at.y < kFanY && !(node().parent() && node().parent()->name() == "STOL"))
        node().set_local_position({at.x, kFanY, at.z});
    if (podnyal && wait < 1) {
        Vec2 pointer = cam ? cam->screen_to_world(engine().pointer_position(-1)) : Vec2{};
        // Starts from pointer -1, then lets pressed fingers override it; with several down, the
        // highest index wins.
        for (int finger = 0; finger < 10; ++finger)
            if (engine().pointer_pressed(finger) && cam)
                pointer = cam->screen_to_world(engine().pointer_position(finger));
        // Moves wait from below 1 straight to 2, the state that on_pointer_over needs before it
        // lets the card follow.
        if (pointer.y > StartMousePos.y + kDragStart)
            wait = 2;
    } else if (wait > 1) {
        set_trigger(node(), teststipt::kHeldTriggerOffset, teststipt::kHeldTriggerSize);
    }
    if (RoomPlay* table = room()) {
        // The handlers judge the drop by these copies, which are as old as the last update, not by
        // RoomPlay's present values.
        def = table->DefCart;
        atac = table->AtacCart;
        onstol = table->OnStol_Bool;
    }
}

void CartScript::on_pointer_enter(const platform::PointerEvent& event)
{
    // Saved before the lift, so that restoring it also undoes the kLift offset.
    oldpos = node().local_position();
    core::GameManager::of(engine()).podnyal = true;
    StartMousePos = event.world_position;
    podnyal = true;
    node().set_local_position(oldpos + Vec3{0, kLift, 0});
    RoomPlay* table = room();
    if (!table)
        return;
    push_neighbours(table->mineKoloda, node(), oldPos_Husb);
}

void CartScript::on_pointer_over(const platform::PointerEvent& event)
{
    if (wait <= 1)
        return;
    RoomPlay* table = room();
    if (table) {
        table->CartaInHand = &node();
        table->InHand = &node();
    }
    node().set_size(sizeWhenTake);
    node().set_world_position({event.world_position.x, event.world_position.y - 1, 0});
}

void CartScript::on_pointer_exit(const platform::PointerEvent&)
{
    // Over the table or a beaten card, the parent and held size are kept; the position is reset in
    // either case.
    if (!((atac && def) || onstol))
        back_to_hand(true);
    node().set_local_position(oldpos);
    core::GameManager::of(engine()).podnyal = false;
}

void CartScript::on_pointer_up(const platform::PointerEvent&) { start_routine(NormilizeCarts()); }

void CartScript::back_to_hand(bool restore_neighbours)
{
    // The parent comes first, because oldpos is a position local to the hand.
    if (Node* home = hand())
        node().set_parent(home);
    node().set_size(normSize);
    podnyal = false;
    wait = 0;
    node().set_local_position(oldpos);
    RoomPlay* table = room();
    // The parameter hides the free function of the same name, hence the qualified call; before ::
    // the compiler ignores the local variable table.
    if (restore_neighbours && table)
        table::restore_neighbours(table->mineKoloda, node(), oldPos_Husb);
    if (table)
        table->InHand.reset();
    set_trigger(node(), kNormalTriggerOffset, kNormalTriggerSize);
    start_routine(NormilizeCarts());
}

void CartScript::normalSize()
{
    node().set_size(normSize);
    set_trigger(node(), kNormalTriggerOffset, kNormalTriggerSize);
}

void CartScript::NaMesto()
{
    node().set_size(normSize);
    if (Node* home = hand())
        node().set_parent(home);
    set_trigger(node(), kRestingTriggerOffset, kRestingTriggerSize);
}

// The neighbours can stay pushed aside, since the layout that back_to_hand starts places every
// hand card anew.
void CartScript::AnimationNONO() { back_to_hand(false); }

void CartScript::OtorvalPalec()
{
    if ((atac && def) || onstol)
        return;
    AnimationNONO();
}

void CartScript::DestroyScript()
{
    // The zone is added first, while this component still exists to reach its node.
    node().add_component<BitScript>();
    node().remove_component(*this);
}

void CartScript::DestroyScriptForBit() { node().remove_component(*this); }

platform::Routine CartScript::NormilizeCarts()
{
    auto& session = core::GameManager::of(engine());
    // Tested once, before the wait: a layout asked for during a press is dropped, not postponed.
    if (session.podnyal)
        co_return;
    co_await platform::wait_seconds(0.2);
    Node* home = hand();
    RoomPlay* table = room();
    if (!home || !table)
        co_return;
    // Rejoins the hand before the children are gathered, so this card is among those counted.
    node().set_parent(home);
    // The hand as "OurKoloda" holds it now; its first child is not a card.
    std::vector<platform::Ref<Node>> cards;
    // The old list's size is the upper limit, so a layout can shorten the hand but not lengthen
    // it: with six cards listed and seven present, the first six are taken. Nodes about to be
    // destroyed are passed over.
    for (std::size_t i = 1; i < home->child_count() && cards.size() < table->mineKoloda.size(); ++i)
        if (!home->child(i)->destroy_requested())
            cards.emplace_back(home->child(i));
    Fan fan = fan_layout(static_cast<int>(cards.size()));
    float x = fan.start;
    for (auto& ref : cards) {
        Node* card = ref.get();
        card->set_local_position({x, kFanY, 0});
        card->set_rotation(0);
        // With a start of -200 and a step of 80, three cards stand at -200, -120 and -40.
        x += fan.step;
        if (auto* form = card->get_component<CartScript>()) {
            // The new place becomes the card's home, or the next return would send it to its old
            // slot.
            form->oldpos = card->local_position();
            form->podnyal = false;
        }
    }
    table->mineKoloda = std::move(cards);
}

} // namespace durak::table
