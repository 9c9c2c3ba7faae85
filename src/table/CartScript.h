#pragma once
// CartScript: the pointer-driven form of the card drag, carried by every card template beside
// teststipt. The "STOL" zone counts only cards that carry it. Whether it is active is a scene
// setting: the room scene carries it switched off, since moves are sent from teststipt alone and
// the two forms would both push the neighbours. It never sends a move itself.

#include <array>

#include "platform/engine.h"
#include "table/hand_neighbours.h"

namespace durak::table {

class RoomPlay;

class CartScript final : public platform::ComponentOf<CartScript> {
public:
    // ---- Fields ----------------------------------------------------------------------------------
    platform::Vec3 oldpos;                      // home position
    bool podnyal = false;                       // pressed
    bool onstol = false;
    NeighbourPositions oldPos_Husb{};
    platform::Ref<platform::Node> camrea;       // "Main Camera Room"
    float wait = 0;                             // below 1: pressed, not dragging; 2: dragging
    float distance = 10;                        // depth of the pointer's world point
    platform::Vec2 sizeWhenTake;
    platform::Vec2 normSize;
    platform::Ref<platform::Node> atac;         // copies of RoomPlay.AtacCart and DefCart
    platform::Ref<platform::Node> def;
    platform::Vec2 StartMousePos;               // world point where the press began
    const platform::Camera* cam = nullptr;

    static constexpr platform::Vec2 kNormalTriggerOffset{-127.1939f, 501.2181f};
    static constexpr platform::Vec2 kNormalTriggerSize{207.9671f, 353.25f};
    static constexpr platform::Vec2 kRestingTriggerOffset{-127.1939f, 466.8452f};
    static constexpr platform::Vec2 kRestingTriggerSize{207.9671f, 421.9958f};

    // ---- Operations ------------------------------------------------------------------------------
    platform::Routine NormilizeCarts();         // after 0.2 s, the hand from "OurKoloda"'s children
    void normalSize();
    void NaMesto();
    void AnimationNONO();                       // back to the hand, neighbours left where they are
    void OtorvalPalec();                        // the finger lifted off
    void DestroyScript();                       // becomes a drop zone
    void DestroyScriptForBit();                 // removes itself

    // ---- Component -------------------------------------------------------------------------------
    void start() override;
    void update(float dt) override;
    void on_pointer_enter(const platform::PointerEvent& event) override;
    void on_pointer_exit(const platform::PointerEvent& event) override;
    void on_pointer_up(const platform::PointerEvent& event) override;
    void on_pointer_over(const platform::PointerEvent& event) override;

private:
    RoomPlay* room() const;
    platform::Node* hand() const;               // "OurKoloda"
    void back_to_hand(bool restore_neighbours);
};

} // namespace durak::table
