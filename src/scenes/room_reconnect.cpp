// The table's panel for a lost connection (table/reconnect_overlay.h): a dimmed sheet over the
// whole canvas, which keeps the finger off the table while it shows, and a plain panel in the
// middle with the text, a turning card back and the countdown.

#include "scenes/room_reconnect.h"

#include "scenes/scene_widgets.h"
#include "table/reconnect_overlay.h"

namespace durak::scenes {

using platform::Node;

void make_reconnect_overlay(Node& canvas)
{
    // The controller stays active to notice the loss; what it shows is the sheet below it.
    Node& holder = group(canvas, "ReconnectOverlay", {0, 0}, canvas.size());
    Node& sheet = image(holder, "Sheet", {0, 0}, canvas.size(), "", {0, 0, 0, 0.55f});
    Node& panel = image(sheet, "Panel", {0, 0}, {2600, 1100}, "panel");
    Node& text = label(panel, "Text", {0, 260}, {2400, 300}, "", 76);
    Node& spinner = image(panel, "Spinner", {0, -60}, {170, 245}, "def");
    spinner.set_raycast_target(false);
    Node& countdown = label(panel, "Countdown", {0, -360}, {2400, 200}, "", 60);
    auto& overlay = holder.add_component<table::ReconnectOverlay>();
    overlay.Panel = &sheet;
    overlay.Text = &text;
    overlay.Spinner = &spinner;
    overlay.Countdown = &countdown;
    sheet.set_active(false);
}

} // namespace durak::scenes
