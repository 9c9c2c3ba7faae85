#pragma once
// BitScript: a drop zone. It sits on "STOL" (the table), on "Perevod" (the transfer area) and on
// every attacking card on the table, and tells the table controller where the held card is: over
// the table, over the transfer area, or over an attacking card that it beats or does not beat.
// The engine reports the overlaps of trigger rectangles after each fixed step.

#include <string>

#include "platform/engine.h"

namespace durak::table {

class RoomPlay;

class BitScript final : public platform::ComponentOf<BitScript> {
public:
    // ---- Fields ----------------------------------------------------------------------------------
    platform::Ref<platform::Node> Camera;       // "Main Camera Room"
    std::string CartName;                       // the zone's name in rank-colon-suit form
    std::string mast;                           // trump suit, copied when the zone starts
    int whoDaf = 0;                             // defender's seat, copied every frame
    platform::Vec2 SizePerevod{326, 431.7f};    // the size forced on "Perevod"
    bool inme = false;                          // a card is over this zone
    bool onME = false;

    // Colours of an attacking card under the held card.
    static constexpr platform::Color kBeaten{0.6839622f, 1, 0.6881837f, 1};
    static constexpr platform::Color kNotBeaten{0.6698113f, 0.6698113f, 0.6698113f, 1};

    // ---- Operations ------------------------------------------------------------------------------
    // Removes the zone from its object (the game calls it `delete`, a word C++ keeps for itself).
    void delete_();

    // ---- Component -------------------------------------------------------------------------------
    void start() override;                      // zone set-up
    void update(float dt) override;             // every frame
    void on_trigger_enter(platform::Node& other) override;
    void on_trigger_exit(platform::Node& other) override;

private:
    RoomPlay* room() const;
    bool is_table() const { return node().name() == "STOL"; }
    bool is_transfer_area() const { return node().name() == "Perevod"; }
};

} // namespace durak::table
