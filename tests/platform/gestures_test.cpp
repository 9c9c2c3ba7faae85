// The gesture layer over the engine's pointer input: a finger selects what it presses and
// deselects it when it lifts, a drag moves the selected object with that finger, and the fingers
// that are down read back as touch records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/gestures.h"

using namespace durak::platform;

namespace {

// The tests script fingers against a 2 by 3 card at the origin and check what the card did. The
// fixture's handlers turn the selection callbacks into strings in events, so one comparison covers
// both which callbacks came and in what order. Pointer calls take screen pixels, so world
// positions go through screen() first. Results are read after engine.step(), which has to follow
// the pointer calls.
class Gestures : public ::testing::Test {
protected:
    void SetUp() override
    {
        card = &engine.create_node("card");
        card->set_size({2, 3});
        card->add_image();
        selectable = &card->add_component<Selectable>();
        card->add_component<DragTranslate>();
        // The finger id goes into the text, so a test can tell which finger made the selection.
        selectable->on_select.add([this](const Finger& f) { events.push_back("select " + std::to_string(f.id)); });
        selectable->on_deselect.add([this] { events.push_back("deselect"); });
        engine.step(0.01);
    }
    Vec2 screen(Vec2 world) { return engine.camera().world_to_screen(world); }

    Engine engine;
    Node* card = nullptr;
    Selectable* selectable = nullptr;
    std::vector<std::string> events;
};

} // namespace

TEST_F(Gestures, AFingerSelectsWhatItPressesAndDragsItUntilItLifts)
{
    engine.pointer_down(3, screen({0.5f, 0.5f}));
    engine.step(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"select 3"}));
    EXPECT_TRUE(selectable->is_selected());

    // The finger moves by (2, -2) from where it pressed, so the card goes from (0, 0) to (2, -2).
    // Centring it under the finger would give (2.5, -1.5).
    engine.pointer_move(3, screen({2.5f, -1.5f}));
    engine.step(0.01);
    EXPECT_NEAR(card->world_position().x, 2, 1e-4);
    EXPECT_NEAR(card->world_position().y, -2, 1e-4) << "moved by the finger's movement, not to the finger";

    // The card spans x 1 to 3 here, so the finger jumps off it and lifts before a single step. The
    // drag still adds 2 to x, and the deselect still comes.
    engine.pointer_move(3, screen({4.5f, -1.5f}));
    engine.pointer_up(3, screen({4.5f, -1.5f}));
    engine.step(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"select 3", "deselect"})) << "lifted away from the card";
    EXPECT_NEAR(card->world_position().x, 4, 1e-4);

    engine.pointer_move(3, screen({0, 0}));
    engine.step(0.01);
    EXPECT_NEAR(card->world_position().x, 4, 1e-4) << "not selected: no drag";
}

TEST_F(Gestures, AnotherFingerNeitherSelectsAgainNorDrops)
{
    engine.pointer_down(0, screen({0, 0}));
    engine.step(0.01);
    engine.pointer_down(1, screen({0.2f, 0.2f}));
    engine.pointer_move(1, screen({3, 3}));
    engine.pointer_up(1, screen({3, 3}));
    engine.step(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"select 0"}));
    EXPECT_NEAR(card->world_position().x, 0, 1e-4) << "only the selecting finger drags";
    engine.pointer_up(0, screen({0, 0}));
    engine.step(0.01);
    EXPECT_EQ(events.back(), "deselect");
}

TEST_F(Gestures, SwitchedOffSelectionIgnoresTheFinger)
{
    selectable->set_enabled(false);
    engine.pointer_down(0, screen({0, 0}));
    engine.pointer_move(0, screen({1, 1}));
    engine.step(0.01);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(card->world_position().x, 0, 1e-4);
}

TEST_F(Gestures, ACopyCarriesTheGesturesAndIsSelectedOnItsOwn)
{
    Node& copy = engine.instantiate(*card);
    copy.set_local_position({5, 0, 0});
    engine.step(0.01);
    // The copy spans x 4 to 6 and the original -1 to 1, so this press can land on the copy alone.
    engine.pointer_down(0, screen({5, 0}));
    engine.step(0.01);
    auto* copied = copy.get_component<Selectable>();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->is_selected());
    EXPECT_FALSE(selectable->is_selected());
    EXPECT_TRUE(copy.get_component<DragTranslate>());
}

TEST_F(Gestures, FingersThatAreDownReadBackAsTouches)
{
    EXPECT_TRUE(current_touches(engine).empty());
    engine.pointer_down(2, {100, 200});
    engine.step(0.01);
    auto touches = current_touches(engine);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, 2);
    EXPECT_EQ(touches[0].position, (Vec2{100, 200}));
    // A step has run since the press and the finger has not moved, so the phase is already
    // Stationary.
    EXPECT_EQ(touches[0].phase, TouchPhase::Stationary);
    engine.pointer_up(2, {100, 200});
    engine.step(0.01);
    EXPECT_TRUE(current_touches(engine).empty());
}
