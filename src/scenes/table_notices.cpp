#include "scenes/table_notices.h"

#include "platform/handlers.h"
#include "scenes/scene_widgets.h"
#include "table/RoomPlay.h"

namespace durak::scenes {

using platform::Color;
using platform::Node;
using platform::Vec2;
using table::RoomPlay;

namespace {

// The own avatar stands at (−2330, −1200), 300 × 300, under the stock; the hand starts right of
// x −1700, so the column above the avatar is free up to the stock's counter (y −580).
constexpr Vec2 kOwnAvatarAt{-2330, -1200};
constexpr Vec2 kTakeoverAt{-2200, -850};
constexpr Vec2 kTakeoverSize{880, 380};
constexpr Vec2 kReadyCountdownAt{-200, 380};
constexpr Color kMarkText{1, 0.85f, 0.2f, 1};
constexpr Color kPlate{0.08f, 0.08f, 0.12f, 0.92f};

} // namespace

void make_table_notices(RoomPlay& room, Node& all)
{
    // As the opponents' "БЕРУ", on a dark plate over the avatar.
    Node& mark = label(all, "OwnTakeMark", {kOwnAvatarAt.x, kOwnAvatarAt.y - 40}, {260, 84}, "БЕРУ", 64);
    mark.add_image().sprite = "panel";
    mark.set_raycast_target(false);
    mark.set_color(kMarkText);
    mark.set_active(false);
    room.own_take_mark = &mark;

    Node& panel = image(all, kTakeoverPanel, kTakeoverAt, kTakeoverSize, "panel", kPlate);
    panel.set_raycast_target(false);
    label(panel, "Text", {0, 95}, {840, 110}, "За вас играет бот", 62).set_color(kMarkText);
    Node& back = button(panel, kReturnButton, {0, -80}, {780, 170}, "Вернуться в игру", "button_green", 58);
    clicks(back).on_click.add(platform::call_on(room, [](RoomPlay& r) { r.ReturnToGame(); }));
    panel.set_active(false);
    room.takeover_panel = &panel;
    room.takeover_button = &back;

    Node& countdown = label(all, kReadyCountdown, kReadyCountdownAt, {2600, 110}, "", 64);
    countdown.set_color(kMarkText);
    countdown.set_active(false);
    room.ready_countdown = &countdown;
}

} // namespace durak::scenes
