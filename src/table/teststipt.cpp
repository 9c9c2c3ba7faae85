/*
 * Moves one hand card between resting, held and flying home. Selection lifts and resizes it and
 * makes it the table's InHand; release hands the move to SendKart. If that returns false, ok is
 * set at once, otherwise WhatHH sets it after its wait, and update then flies the card to pois.
 * start has to run first, since it fills the sizes, the home position and the gesture callbacks.
 * The two DestroyScript methods end this behaviour when the card leaves the hand.
 */
#include "table/teststipt.h"

#include <algorithm>

#include "core/GameManager.h"
#include "table/BitScript.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"

namespace durak::table {

using platform::Node;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr Vec2 kHeldShrink{120, 150};
constexpr float kLift = 100;

} // namespace

RoomPlay* teststipt::room() const
{
    // When camrea holds no node, as before start has run, the controller is looked up by name;
    // callers must still expect null.
    Node* controller = camrea.get();
    if (!controller)
        controller = engine().find("Main Camera Room");
    return controller ? controller->get_component<RoomPlay>() : nullptr;
}

// ---- Set-up ------------------------------------------------------------------------------------------

void teststipt::start()
{
    node().set_tag("Cart");
    cam = &engine().camera();
    normSize = node().size();
    sizeWhenTake = normSize - kHeldShrink;
    camrea = engine().find("Main Camera Room");
    Vec3 at = node().local_position();
    pois = {at.x, at.y, 0};
    if (auto* selectable = node().get_component<platform::Selectable>()) {
        // The callbacks hold a Ref and test it on each call, since the Selectable stays on the
        // node after this component is removed.
        platform::Ref<teststipt> self(this);
        selectable->on_select.add([self](const platform::Finger& finger) {
            if (teststipt* card = self.get())
                card->OnSelect(finger);
        });
        selectable->on_deselect.add([self] {
            if (teststipt* card = self.get())
                card->OnDeSelect();
        });
    }
}

// ---- Pick-up and release -------------------------------------------------------------------------------

void teststipt::OnSelect(const platform::Finger& finger)
{
    // A card caught on its way home stays in the finger.
    ok = false;
    // Ends a WhatHH still waiting from an earlier release, which would otherwise set ok and pull
    // the card out of the finger.
    stop_all_routines();

    Vec2 world = cam ? cam->screen_to_world(finger.screen_position) : finger.world_position;
    node().set_world_position({world.x, world.y - 1, 0});
    node().set_size(sizeWhenTake);
    RoomPlay* table = room();
    if (table)
        table->InHand = &node();
    // Read back after the world move, so the lift is added in the parent's units.
    Vec3 at = node().local_position();
    node().set_local_position({at.x, at.y + kLift, at.z});

    if (table)
        push_neighbours(table->mineKoloda, node(), oldPos_Husb);
    auto& area = node().add_trigger();
    area.offset = kHeldTriggerOffset * held_zone_scale;
    area.size = kHeldTriggerSize * held_zone_scale;
}

void teststipt::OnDeSelect()
{
    node().set_size(normSize);
    RoomPlay* table = room();
    bool played = table && table->SendKart(-1);
    if (played)
        start_routine(WhatHH());
    else
        ok = true;
}

platform::Routine teststipt::WhatHH()
{
    co_await platform::wait_seconds(2.5);
    // Still in the hand: the server did not take the move.
    if (RoomPlay* table = room())
        table->show_refusal("Ход не принят");
    ok = true;
}

// ---- The flight home ----------------------------------------------------------------------------------

void teststipt::update(float dt)
{
    if (!ok)
        return;
    Vec3 at = node().local_position();
    float left = platform::distance(pois, at);
    // With the default range of 90, a card 80 units away is put straight on pois. The layout runs
    // first, so pois is the position written last.
    if (left <= range) {
        NormalizeCarts();
        node().set_local_position(pois);
        ok = false;
        return;
    }
    at.z = 0;
    // Never past home: a long frame must not throw the card beyond it.
    float step = std::min(speed * dt, left);
    // At 4000 units per second a 0.02 s frame moves 80 units; a 0.1 s frame would move 400, so a
    // card 150 away is held to 150.
    node().set_local_position(at + (pois - at).normalized() * step);
}

// ---- The fan ------------------------------------------------------------------------------------------

void teststipt::NormalizeCarts()
{
    if (RoomPlay* table = room())
        table->lay_out_hand();
}

// ---- Leaving the hand -----------------------------------------------------------------------------------

void teststipt::DestroyScript()
{
    node().add_component<BitScript>();
    if (auto* selectable = node().get_component<platform::Selectable>())
        selectable->set_enabled(false);
    if (auto* drag = node().get_component<platform::DragTranslate>())
        drag->set_enabled(false);
    // Comes last because it removes the component whose method is still running.
    node().remove_component(*this);
}

void teststipt::DestroyScriptForBit()
{
    // A covering card is not picked up, and a finger on it must not drag it off its pair either.
    if (auto* selectable = node().get_component<platform::Selectable>())
        selectable->set_enabled(false);
    if (auto* drag = node().get_component<platform::DragTranslate>())
        drag->set_enabled(false);
    node().remove_component(*this);
}

} // namespace durak::table
