#pragma once
// ScrollSkillCarts: the strip of the skill panel "SkillKInyt", a vertical list of copies of those
// hand cards whose rank lies on the table or among the beaten cards. A tap on a copy (its
// ScriptForSkillCart) sends that card as a skill throw. The strip rebuilds itself when the table's
// attacking or covering cards change, not when only the hand does.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace durak::table {

class RoomPlay;

class ScrollSkillCarts final : public platform::ComponentOf<ScrollSkillCarts> {
public:
    // ---- Fields ----------------------------------------------------------------------------------
    platform::Ref<platform::Node> Camera;                    // holds RoomPlay ("Main Camera Room")
    std::vector<platform::Ref<platform::Node>> Koloda52;     // the active deck, taken at start
    std::vector<platform::Ref<platform::Node>> mineKoloda;   // the hand, taken at each rebuild
    std::vector<platform::Ref<platform::Node>> BitiCart;     // RoomPlay.BitoCarts at the last rebuild
    std::vector<platform::Ref<platform::Node>> CartOnStol;   // RoomPlay.CartsOnStol at the last rebuild
    std::vector<std::string> BitoNames;                      // rank texts of BitiCart
    std::vector<std::string> namesOnStol;                    // rank texts of the table's cards
    std::vector<platform::Ref<platform::Node>> can;          // the hand cards in the strip
    // What a throw from the strip shows again: the control that opened the panel (a scene setting).
    platform::Ref<platform::Node> ShowAfterThrow;

    // ---- Operations ------------------------------------------------------------------------------
    void Initilize();                                        // rebuilds the strip
    // What opening the panel does: takes the deck if the strip has not started yet, reads the
    // table's names and rebuilds, so the strip is current the moment it shows.
    void rebuild_from_table();

    // The hand cards the strip would list now, from the room's table: its rank texts on the table
    // (from `deck`, by the table's card indices) and among the covering cards.
    static std::vector<platform::Node*> candidates(const RoomPlay& room,
                                                   const std::vector<platform::Ref<platform::Node>>& deck);

    // ---- Component -------------------------------------------------------------------------------
    void start() override;
    void update(float dt) override;                          // the change watch

private:
    RoomPlay* room() const;
    void read_names(const RoomPlay& room);
};

} // namespace durak::table
