/*
 * Turns a tap on a strip card into a skill throw: the card's node name is read as the index to
 * send, the room's throw count goes up by one, and the panel gives way to the control found
 * through the parent strip. A name that is not a number stops the tap before anything changes, so
 * the panel stays open.
 */
#include "table/ScriptForSkillCart.h"

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "table/RoomPlay.h"
#include "table/ScrollSkillCarts.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

void ScriptForSkillCart::on_tap(const platform::PointerEvent&)
{
    platform::Engine& e = engine();
    platform::Node* panel = e.find("SkillKInyt");
    auto index = core::parse_decimal(node().name());
    if (!index) {
        platform::log("skill strip: a card named \"", node().name(), "\" is no card index");
        return;
    }
    if (auto* connection = e.find_component<core::ClientSript>("Client"))
        connection->AnimKinut(core::GameManager::of(e).anim, *index);
    // One skill throw per game, however it is made: the skill mode of the table sees this one too.
    if (auto* room = e.find_component<RoomPlay>("Main Camera Room"))
        ++room->kolvoKin;
    // The opener is read from the ScrollSkillCarts on the parent, so a card placed under another
    // node closes the panel without a control to bring back.
    platform::Node* strip = node().parent();
    auto* list = strip ? strip->get_component<ScrollSkillCarts>() : nullptr;
    platform::Ref<platform::Node> opener = list ? list->ShowAfterThrow : platform::Ref<platform::Node>();
    view::show(panel, false);
    view::show(opener.get(), true);
}

} // namespace durak::table
