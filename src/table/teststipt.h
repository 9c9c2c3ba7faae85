#pragma once
// teststipt: the behaviour of one card in the hand. A finger picks the card up (the gesture
// layer's select), drags it (drag-translate) and lets go (deselect); on release the move rules
// decide, and a card that was not played flies back to its place in the fan. It also lays out the
// whole fan. It finds the table controller on "Main Camera Room" and talks to it only through the
// controller's fields of the move in progress.

#include <array>

#include "platform/engine.h"
#include "table/hand_neighbours.h"
#include "platform/gestures.h"

namespace durak::table {

class RoomPlay;

class teststipt final : public platform::ComponentOf<teststipt> {
public:
    // ---- Fields ----------------------------------------------------------------------------------
    platform::Vec3 pois;                        // home position in the fan
    platform::Ref<platform::Node> camrea;       // "Main Camera Room"
    platform::Vec2 sizeWhenTake;                // size while held
    platform::Vec2 normSize;                    // normal size
    NeighbourPositions oldPos_Husb{};  // neighbours' positions before the push
    float range = 90;                           // a returning card closer than this snaps home
    float speed = 4000;                         // return flight, units per second
    bool ok = false;                            // flying home
    const platform::Camera* cam = nullptr;      // the scene's camera

    // The rectangle a held card keeps for the rest of its life.
    static constexpr platform::Vec2 kHeldTriggerOffset{-11.9272f, 265.1848f};
    static constexpr platform::Vec2 kHeldTriggerSize{366.9612f, 507.3038f};
    // The held rectangle against the card's own units. The table's drop zones are laid out for that
    // rectangle at the table's units; a hand drawn larger than them (its cards keep their size when
    // picked up) sets the inverse of its enlargement here.
    float held_zone_scale = 1;

    // ---- Operations ------------------------------------------------------------------------------
    void OnSelect(const platform::Finger& finger);  // picks the card up
    void OnDeSelect();                              // lets it go: play it, or fly home
    void NormalizeCarts();                          // lays out the whole hand
    platform::Routine WhatHH();                     // after 2.5 s, fly home
    void DestroyScript();                           // becomes an attacking card: a drop zone
    void DestroyScriptForBit();                     // becomes a covering card

    // ---- Component -------------------------------------------------------------------------------
    void start() override;                          // card set-up
    void update(float dt) override;                 // the flight home

private:
    RoomPlay* room() const;
};

} // namespace durak::table
