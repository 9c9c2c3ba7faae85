// Trigger rectangles and pointer input, as the hand of cards and the buttons use them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

using namespace durak::platform;

namespace {

// Records engine callbacks as strings in the order they arrive, so a test can compare a whole
// history and not just whether something happened. Trigger tests place named rectangles with
// box(), move them and step the engine; pointer tests feed screen positions through a camera and
// step, while two tests query hit testing or the camera maths directly. The list grows until a
// test clears it, so later expectations repeat the earlier entries. Trigger entries carry the
// other node's name, which ties the expected strings to the names given at creation. Hovering is
// counted apart, because it repeats with every frame and would make the list depend on the number
// of steps.
struct Zone : ComponentOf<Zone> {
    std::vector<std::string> events;
    void on_trigger_enter(Node& other) override { events.push_back("enter " + other.name()); }
    void on_trigger_exit(Node& other) override { events.push_back("exit " + other.name()); }
    void on_pointer_enter(const PointerEvent&) override { events.push_back("pointer enter"); }
    void on_pointer_exit(const PointerEvent&) override { events.push_back("pointer exit"); }
    void on_pointer_down(const PointerEvent&) override { events.push_back("down"); }
    void on_pointer_up(const PointerEvent&) override { events.push_back("up"); }
    void on_pointer_drag(const PointerEvent&) override { events.push_back("drag"); }
    void on_tap(const PointerEvent&) override { events.push_back("tap"); }
    void on_pointer_over(const PointerEvent&) override { ++over; }
    int over = 0;
};

Node& box(Engine& engine, const char* name, Vec2 at, Vec2 size)
{
    Node& n = engine.create_node(name);
    n.set_local_position({at, 0});
    n.set_size(size);
    // The trigger keeps its own size, equal to the node's only at the start; a test may change one
    // without the other.
    n.add_trigger().size = size;
    return n;
}

} // namespace

TEST(Triggers, EnterAndExitReachBothObjectsAfterAFixedStep)
{
    Engine engine;
    Node& table = box(engine, "STOL", {0, 0}, {4, 4});
    Node& card = box(engine, "6h", {10, 0}, {1, 1});
    auto& zone = table.add_component<Zone>();
    auto& held = card.add_component<Zone>();
    engine.step(0.02);
    EXPECT_TRUE(zone.events.empty());

    card.set_local_position({2.4f, 0, 0});  // edges 1.9..2.9 against ..2: overlapping
    // Time carries over between calls: the first 0.01 completes no fixed step, the second does,
    // and only then is the overlap seen.
    engine.step(0.01);
    EXPECT_TRUE(zone.events.empty()) << "overlaps are looked at after fixed steps only";
    engine.step(0.01);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"enter 6h"}));
    EXPECT_EQ(held.events, (std::vector<std::string>{"enter STOL"}));

    engine.step(0.02);
    EXPECT_EQ(zone.events.size(), 1u) << "a lasting overlap is reported once";

    // The card now spans x = 4.5..5.5, clear of the table's right edge at 2.
    card.set_local_position({5, 0, 0});
    engine.step(0.02);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"enter 6h", "exit 6h"}));
}

TEST(Triggers, ExitsAreReportedBeforeEntersOfTheSameStep)
{
    Engine engine;
    box(engine, "STOL", {0, 0}, {2, 2});
    box(engine, "Perevod", {10, 0}, {2, 2});
    Node& card = box(engine, "6h", {0, 0}, {1, 1});
    auto& held = card.add_component<Zone>();
    engine.step(0.02);
    ASSERT_EQ(held.events, (std::vector<std::string>{"enter STOL"}));

    // In one step the card leaves the table and lands on the transfer area, and back again: a
    // hand that tracks one zone at a time must hear the old one go before the new one comes.
    card.set_local_position({10, 0, 0});
    // The trip runs both ways because the table was created before the transfer area: reporting in
    // creation order would pass on the way back but fail here.
    engine.step(0.02);
    card.set_local_position({0, 0, 0});
    engine.step(0.02);
    EXPECT_EQ(held.events, (std::vector<std::string>{"enter STOL", "exit STOL", "enter Perevod", "exit Perevod",
                                                     "enter STOL"}));
}

TEST(Triggers, FollowRotationOffsetAndDeactivation)
{
    Engine engine;
    Node& zone_node = box(engine, "Perevod", {0, 0}, {1, 1});
    Node& card = box(engine, "7k", {0, 3.1f}, {1, 1});
    card.trigger()->size = {1, 5};
    card.trigger()->offset = {0, 0};
    auto& zone = zone_node.add_component<Zone>();
    engine.step(0.02);
    EXPECT_TRUE(zone.events.empty()) << "upright, the tall rectangle reaches down to y = 0.6";

    // The offset shifts the rectangle from y = 0.6..5.6 to 0..5, which overlaps the zone's
    // -0.5..0.5 although the node has not moved.
    card.trigger()->offset = {0, -0.6f};
    engine.step(0.02);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"enter 7k"}));

    // Size and offset both turn with the node: the rectangle becomes 5 wide and 1 high, and the
    // offset points sideways, leaving y = 2.6..3.6, above the zone's top at 0.5.
    card.set_rotation(90);  // now lying flat around y = 3.1
    engine.step(0.02);
    EXPECT_EQ(zone.events.back(), "exit 7k");

    // Turning back restores the overlap, so the exit that follows can come only from the
    // deactivation.
    card.set_rotation(0);
    engine.step(0.02);
    card.set_active(false);
    engine.step(0.02);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"enter 7k", "exit 7k", "enter 7k", "exit 7k"}));
}

TEST(Pointer, EnterDownDragUpAndTapOnTheTopmostImage)
{
    Engine engine;
    engine.camera() = Camera{{0, 0}, 5, {1000, 1000}};  // 1 world unit = 100 pixels
    Node& back = engine.create_node("back");
    back.set_size({10, 10});
    back.add_image();
    auto& back_zone = back.add_component<Zone>();
    Node& card = engine.create_node("card");
    // Centred on the screen, the card covers pixels 400..600 on both axes, while the back fills
    // all 1000.
    card.set_size({2, 2});
    card.add_image();
    auto& zone = card.add_component<Zone>();
    engine.step(0.016);

    engine.pointer_move(-1, {500, 500});  // the centre: the card is drawn last, so on top
    engine.step(0.016);
    engine.pointer_down(-1, {500, 500});
    // A move of 20 pixels stays on the card, so it gives a drag and still allows the tap.
    engine.pointer_move(-1, {520, 500});
    engine.pointer_up(-1, {520, 500});
    engine.step(0.016);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"pointer enter", "down", "drag", "up", "tap"}));
    EXPECT_TRUE(back_zone.events.empty());
    EXPECT_EQ(zone.over, 2) << "over: once per frame while the mouse stays on it";

    zone.events.clear();
    // The pointer was left at 520, still on the card, so no second "pointer enter" comes before
    // "down".
    engine.pointer_down(-1, {500, 500});
    // Pixel 900 is 4 units right of the centre, past the card's edge at 1. The pressed card keeps
    // receiving the drag and the release, while the back only learns that the pointer entered.
    engine.pointer_move(-1, {900, 500});  // off the card, onto the back
    engine.pointer_up(-1, {900, 500});
    engine.step(0.016);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"down", "pointer exit", "drag", "up"})) << "no tap off the card";
    EXPECT_EQ(back_zone.events, (std::vector<std::string>{"pointer enter"}));
}

TEST(Pointer, AnOverlayRootIsHitAboveLaterRoots)
{
    Engine engine;
    engine.camera() = Camera{{0, 0}, 5, {1000, 1000}};
    Node& overlay = engine.create_node("RewardedVideoOverlay");
    overlay.set_size({10, 10});
    overlay.add_image();
    overlay.set_draw_order(1000);
    Node& scene = engine.create_node("Canvas");  // made later: without an order it would be on top
    scene.set_size({10, 10});
    scene.add_image();
    EXPECT_EQ(engine.hit_test({0, 0}), &overlay);
    // The list runs from back to front, so the root that is hit first stands last.
    EXPECT_EQ(engine.roots_in_draw_order(), (std::vector<Node*>{&scene, &overlay}));
}

TEST(Pointer, ACancelledPressIsNoTapAndClippedRowsAreNotHit)
{
    Engine engine;
    engine.camera() = Camera{{0, 0}, 5, {1000, 1000}};
    Node& list = engine.create_node("SrollRooms");
    list.set_size({4, 4});
    list.add_scroll_area();
    Node& row = list.create_child("row");
    row.set_size({4, 2});
    row.set_local_position({0, 3, 0});  // half of it below the list's top edge at y = 2
    row.add_image();
    int clicks = 0;
    row.add_button().on_click.add([&] { ++clicks; });
    auto& zone = row.add_component<Zone>();
    engine.step(0.016);
    // The row spans y = 2..4 and the list -2..2, so 3.5 and 2.5 lie on the row but outside the
    // list that clips it.
    EXPECT_EQ(engine.hit_test({0, 3.5f}), nullptr) << "clipped away";
    EXPECT_EQ(engine.hit_test({0, 2.5f}), nullptr);
    // This point is inside the list, so the null also shows that a scroll area without an image is
    // no target itself.
    EXPECT_EQ(engine.hit_test({0, 1.9f}), nullptr) << "the row does not reach this far down";
    row.set_local_position({0, 1, 0});
    // The row now spans y = 0..2. No step runs in between: hit testing reads the new position at
    // once.
    EXPECT_EQ(engine.hit_test({0, 1.5f}), &row);

    // Screen y grows downwards, so this is pixel (500, 350).
    Vec2 on_row = engine.camera().world_to_screen({0, 1.5f});
    engine.pointer_down(0, on_row);
    engine.pointer_cancel(0);
    // The cancel has already ended the press, so this release adds neither "up" nor "tap" to the
    // history.
    engine.pointer_up(0, on_row);
    engine.step(0.016);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(zone.events, (std::vector<std::string>{"pointer enter", "down", "pointer exit"}));
}

TEST(Pointer, ATapClicksTheNearestButtonUnlessUnavailable)
{
    Engine engine;
    engine.camera() = Camera{{0, 0}, 5, {1000, 1000}};
    Node& ready = engine.create_node("ReadyBut");
    ready.set_size({4, 2});
    int clicks = 0;
    ready.add_button().on_click.add([&] { ++clicks; });
    // The button's node has no image, so the hit falls on this child and the click has to travel
    // up to the parent.
    Node& label = ready.create_child("Text");
    label.set_size({4, 2});
    label.add_image();  // lands on the label, clicks its button

    auto tap = [&](int finger) {
        engine.pointer_down(finger, {500, 500});
        engine.pointer_up(finger, {500, 500});
        engine.step(0.016);
    };
    tap(0);
    EXPECT_EQ(clicks, 1);
    ready.button()->interactable = false;
    tap(0);
    EXPECT_EQ(clicks, 1);
    // Made usable again so that only the inactive node can stop the next tap.
    ready.button()->interactable = true;
    ready.set_active(false);
    tap(1);
    EXPECT_EQ(clicks, 1);
    // A direct click bypasses the pointer and its hit test, yet is refused on an inactive node as
    // well.
    EXPECT_FALSE(ready.click());
}

TEST(Pointer, ScreenToWorldThroughTheCamera)
{
    Camera camera{{1, 2}, 5, {1600, 900}};
    Vec2 world = camera.screen_to_world({0, 0});
    // The camera's 5 is half the visible height; half the width is 5 * 1600 / 900 = 8.89, so the
    // left edge lies at 1 - 8.89 = -7.89.
    EXPECT_NEAR(world.x, 1 - 5 * 16.0f / 9, 1e-4f);
    // Pixel row 0 is the top edge: 2 + 5 = 7.
    EXPECT_NEAR(world.y, 7, 1e-4f);
    Vec2 back = camera.world_to_screen(world);
    // The tolerance is wider than above because one world unit is 90 pixels here, which magnifies
    // rounding errors on the way back.
    EXPECT_NEAR(back.x, 0, 1e-3f);
    EXPECT_NEAR(back.y, 0, 1e-3f);
}
