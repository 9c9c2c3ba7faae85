#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace durak::platform {
namespace {

// One pixel per unit, the world's origin at the centre of a 1000 × 1000 screen.
struct WidgetsTest : ::testing::Test {
    void SetUp() override
    {
        engine.camera().center = {0, 0};
        engine.camera().half_height = 500;
        engine.camera().screen_size = {1000, 1000};
    }
    static Vec2 at(float x, float y) { return {500 + x, 500 - y}; }
    void tap(Vec2 screen)
    {
        widgets.pointer_down(engine, -1, screen);
        widgets.pointer_up(engine, -1, screen);
        engine.step(1.0 / 60);
    }
    Node& node(const char* name, Vec2 position, Vec2 size, Node* parent = nullptr)
    {
        Node& n = engine.create_node(name, parent);
        n.set_anchored_position(position);
        n.set_size(size);
        return n;
    }
    Node& counted_button(const char* name, Vec2 position, Vec2 size, int& clicks, Node* parent = nullptr)
    {
        Node& b = node(name, position, size, parent);
        b.add_image();
        b.add_button().on_click.add([&clicks] { ++clicks; });
        return b;
    }

    Engine engine;
    Widgets& widgets = Widgets::of(engine);
};

// ---- Sliders -------------------------------------------------------------------------------------

TEST_F(WidgetsTest, SliderValueFollowsThePointerAlongTheHandlesTravel)
{
    // 400 × 40: the handle's centre runs from x = −180 to x = 180.
    Node& n = node("Slider", {0, 0}, {400, 40});
    Slider& slider = n.add_slider();
    slider.min = 10;
    slider.max = 20;
    struct Case {
        float x;
        float value;
    };
    for (Case c : {Case{-200, 10}, Case{-180, 10}, Case{0, 15}, Case{90, 17.5f}, Case{180, 20}, Case{350, 20}}) {
        widgets.pointer_down(engine, -1, at(c.x, 5));
        widgets.pointer_up(engine, -1, at(c.x, 5));
        EXPECT_FLOAT_EQ(slider.value(), c.value) << c.x;
    }
}

TEST_F(WidgetsTest, SliderIsDraggedOnlyWhilePressed)
{
    Node& n = node("Slider", {0, 0}, {400, 40});
    Slider& slider = n.add_slider();
    slider.whole_numbers = true;
    slider.max = 4;
    std::vector<float> changes;
    slider.on_value_changed.add([&](float v) { changes.push_back(v); });

    widgets.pointer_down(engine, -1, at(-180, 0));
    widgets.pointer_move(engine, -1, at(36, 300));   // off the slider vertically: still dragged; 2.4 rounds to 2
    widgets.pointer_up(engine, -1, at(36, 300));
    widgets.pointer_move(engine, -1, at(180, 0));    // released: no change
    EXPECT_EQ(changes, (std::vector<float>{2}));
}

TEST_F(WidgetsTest, ADragMovesTheSliderAndStopsAtItsEnds)
{
    Node& n = node("Slider", {0, 0}, {400, 40});
    Slider& slider = n.add_slider();
    slider.max = 100;
    slider.set_value_without_notify(50);
    std::vector<float> changes;
    slider.on_value_changed.add([&](float v) { changes.push_back(v); });

    widgets.pointer_down(engine, -1, at(0, 0));       // the handle's centre: no change
    widgets.pointer_move(engine, -1, at(90, 0));
    EXPECT_FLOAT_EQ(slider.value(), 75);
    widgets.pointer_move(engine, -1, at(300, 0));     // past the right end
    widgets.pointer_move(engine, -1, at(450, 0));     // further still: nothing more to change
    EXPECT_FLOAT_EQ(slider.value(), 100);
    widgets.pointer_move(engine, -1, at(-480, 0));    // across to past the left end
    EXPECT_FLOAT_EQ(slider.value(), 0);
    widgets.pointer_up(engine, -1, at(-480, 0));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FLOAT_EQ(changes[0], 75);
    EXPECT_FLOAT_EQ(changes[1], 100);
    EXPECT_FLOAT_EQ(changes[2], 0);
}

// ---- Drop-downs ----------------------------------------------------------------------------------

TEST_F(WidgetsTest, DropdownOpensOnATapAndARowSetsTheValueWithoutReachingWhatIsBeneath)
{
    Node& n = node("Dropdown", {0, 200}, {300, 50});
    Dropdown& dropdown = n.add_dropdown();
    dropdown.options = {"a", "b", "c", "d"};
    int changed = 0;
    dropdown.on_value_changed.add([&](int) { ++changed; });
    // Lies where the list's second row opens.
    int clicks = 0;
    counted_button("Beneath", {0, 100}, {300, 50}, clicks);

    tap(at(0, 200));
    ASSERT_EQ(widgets.open_dropdown(), &n);
    EXPECT_EQ(widgets.list().rows, 4);
    EXPECT_FALSE(widgets.list().upward);

    tap(at(0, 100));
    EXPECT_EQ(widgets.open_dropdown(), nullptr);
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetsTest, TapOutsideTheOpenListClosesItAndChangesNothing)
{
    Node& n = node("Dropdown", {0, 200}, {300, 50});
    n.add_dropdown().options = {"a", "b"};
    int clicks = 0;
    counted_button("Elsewhere", {300, -300}, {100, 100}, clicks);

    tap(at(0, 200));
    ASSERT_EQ(widgets.open_dropdown(), &n);
    tap(at(300, -300));
    EXPECT_EQ(widgets.open_dropdown(), nullptr);
    EXPECT_EQ(n.dropdown()->value(), 0);
    EXPECT_EQ(clicks, 0);
    // With the list closed the same tap reaches the button.
    tap(at(300, -300));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, EscapeClosesTheOpenListAndAClosedDropdownOpensAgain)
{
    Node& n = node("Dropdown", {0, 200}, {300, 50});
    Dropdown& dropdown = n.add_dropdown();
    dropdown.options = {"a", "b", "c"};
    tap(at(0, 200));
    ASSERT_EQ(widgets.open_dropdown(), &n);
    widgets.escape();
    EXPECT_EQ(widgets.open_dropdown(), nullptr);
    EXPECT_EQ(dropdown.value(), 0);
    tap(at(0, 200));
    ASSERT_EQ(widgets.open_dropdown(), &n);
    tap(at(0, 200 - 50 * 3));                // the third row
    EXPECT_EQ(widgets.open_dropdown(), nullptr);
    EXPECT_EQ(dropdown.value(), 2);
    // A hidden drop-down takes its open list with it.
    tap(at(0, 200));
    n.set_active(false);
    widgets.update(engine);
    EXPECT_EQ(widgets.open_dropdown(), nullptr);
}

TEST_F(WidgetsTest, ListOpensUpwardsNearTheBottomAndStillReadsTopDown)
{
    Node& n = node("Dropdown", {0, -450}, {300, 50});
    n.add_dropdown().options = {"a", "b", "c"};
    n.dropdown()->set_value_without_notify(2);
    tap(at(0, -450));
    ASSERT_EQ(widgets.open_dropdown(), &n);
    EXPECT_TRUE(widgets.list().upward);
    Vec2 lo0, hi0, lo2, hi2;
    dropdown_row_rect(n, widgets.list(), 0, lo0, hi0);
    dropdown_row_rect(n, widgets.list(), 2, lo2, hi2);
    EXPECT_GT(lo0.y, lo2.y);                 // the first option is the highest row
    EXPECT_FLOAT_EQ(lo2.y, 25);              // the last one sits right on top of the drop-down
    tap(at(0, -450 + 25 + 150 - 25));        // the top row
    EXPECT_EQ(n.dropdown()->value(), 0);
}

TEST_F(WidgetsTest, LongListsShowAWindowOfRowsThatTheWheelMoves)
{
    Node& n = node("Dropdown", {0, 400}, {300, 50});
    Dropdown& dropdown = n.add_dropdown();
    for (int i = 0; i < 20; ++i)
        dropdown.options.push_back(std::to_string(i));
    dropdown.set_value_without_notify(10);
    tap(at(0, 400));
    ASSERT_EQ(widgets.list().rows, kMaxDropdownRows);
    EXPECT_EQ(widgets.list().first, 6);    // the current value in the middle
    widgets.wheel(engine, at(0, 300), -1);
    EXPECT_EQ(widgets.list().first, 7);
    for (int i = 0; i < 30; ++i)
        widgets.wheel(engine, at(0, 300), -1);
    EXPECT_EQ(widgets.list().first, 12);   // the last option shows in the last row
    tap(at(0, 400 - 25 - 50 * 7 - 25));       // the last row shown
    EXPECT_EQ(dropdown.value(), 19);
}

// ---- Text inputs ---------------------------------------------------------------------------------

TEST_F(WidgetsTest, TypingGoesToTheTappedInputAndBackspaceRemovesOneCharacter)
{
    Node& n = node("Input", {0, 0}, {300, 50});
    TextInput& input = n.add_text_input();
    std::vector<std::string> ended;
    input.on_end_edit.add([&](std::string_view text) { ended.emplace_back(text); });

    widgets.type_text("x");                 // nothing has the focus yet
    EXPECT_EQ(input.text(), "");
    tap(at(100, 10));
    ASSERT_TRUE(widgets.typing());
    EXPECT_TRUE(input.focused);
    widgets.type_text("Дурак");
    widgets.type_text("!");
    widgets.backspace();
    widgets.backspace();                    // "к" is two bytes: both go
    EXPECT_EQ(input.text(), "Дура");
    widgets.enter();
    EXPECT_FALSE(widgets.typing());
    EXPECT_FALSE(input.focused);
    EXPECT_EQ(ended, (std::vector<std::string>{"Дура"}));
    widgets.type_text("x");
    EXPECT_EQ(input.text(), "Дура");
}

TEST_F(WidgetsTest, TheCharacterLimitCountsCharactersNotBytes)
{
    Node& n = node("Input", {0, 0}, {300, 50});
    TextInput& input = n.add_text_input();
    input.character_limit = 4;
    tap(at(0, 0));
    widgets.type_text("Привет");
    EXPECT_EQ(input.text(), "Прив");
    widgets.backspace();
    widgets.backspace();
    widgets.backspace();
    widgets.backspace();
    widgets.backspace();                    // nothing left to remove
    EXPECT_EQ(input.text(), "");
}

TEST_F(WidgetsTest, TappingElsewhereEndsTheEdit)
{
    Node& a = node("A", {0, 100}, {300, 50});
    Node& b = node("B", {0, -100}, {300, 50});
    int a_ended = 0;
    a.add_text_input().on_end_edit.add([&](std::string_view) { ++a_ended; });
    b.add_text_input();
    tap(at(0, 100));
    tap(at(0, -100));
    EXPECT_EQ(a_ended, 1);
    EXPECT_FALSE(a.text_input()->focused);
    EXPECT_EQ(widgets.focused_input(), &b);
    // A hidden input loses the focus without an edit ending.
    b.set_active(false);
    widgets.update(engine);
    EXPECT_FALSE(widgets.typing());
}

// ---- Scroll areas --------------------------------------------------------------------------------

// A 200 × 200 viewport onto a 200 × 600 column, top aligned: 400 units to scroll.
struct ScrollTest : WidgetsTest {
    void SetUp() override
    {
        WidgetsTest::SetUp();
        view = &node("View", {0, 0}, {200, 200});
        view->add_image();
        content = &node("Content", {0, 0}, {0, 600}, view);
        content->set_anchors({0, 1}, {1, 1});
        content->set_pivot({0.5f, 1});
        content->set_size_delta({0, 600});
        view->add_scroll_area().content = Ref<Node>(content);
        widgets.update(engine);
    }
    float normalized() const { return view->scroll_area()->normalized_position.y; }
    Node* view = nullptr;
    Node* content = nullptr;
};

TEST_F(ScrollTest, WheelMovesTheContentWithinItsLimits)
{
    ASSERT_FLOAT_EQ(normalized(), 1);
    widgets.wheel(engine, at(0, 0), -1);
    EXPECT_FLOAT_EQ(content->anchored_position().y, kWheelStep);
    EXPECT_FLOAT_EQ(normalized(), 1 - kWheelStep / 400);
    for (int i = 0; i < 20; ++i)
        widgets.wheel(engine, at(0, 0), -1);
    EXPECT_FLOAT_EQ(content->anchored_position().y, 400);
    EXPECT_FLOAT_EQ(normalized(), 0);
    widgets.wheel(engine, at(0, 0), 50);
    EXPECT_FLOAT_EQ(content->anchored_position().y, 0);
    // Outside the viewport the wheel scrolls nothing.
    widgets.wheel(engine, at(400, 0), -1);
    EXPECT_FLOAT_EQ(normalized(), 1);
}

TEST_F(ScrollTest, APositionSetByTheLogicMovesTheContentAndMovingTheContentUpdatesThePosition)
{
    view->scroll_area()->normalized_position = {0, 0.25f};
    widgets.update(engine);
    EXPECT_FLOAT_EQ(content->anchored_position().y, 300);
    content->set_anchored_position({0, 100});
    widgets.update(engine);
    EXPECT_FLOAT_EQ(normalized(), 0.75f);
}

TEST_F(ScrollTest, ADragScrollsAndIsNoTapWhileAStillPressIs)
{
    int clicks = 0;
    Node& row = counted_button("Row", {0, -50}, {200, 100}, clicks, content);
    row.set_anchors({0.5f, 1});

    // A press that moves up past the slop scrolls by the whole movement and clicks nothing.
    widgets.pointer_down(engine, -1, at(0, 50));
    widgets.pointer_move(engine, -1, at(0, 50 + kScrollSlop + 22));
    widgets.pointer_up(engine, -1, at(0, 50 + kScrollSlop + 22));
    engine.step(1.0 / 60);
    EXPECT_EQ(clicks, 0);
    EXPECT_FLOAT_EQ(content->anchored_position().y, kScrollSlop + 22);

    tap(at(0, 70));                          // the row has moved up under the finger
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, ADragStopsAtTheContentsLimits)
{
    // Dragged up by far more than the 400 there are to scroll, then back down by far more again.
    widgets.pointer_down(engine, -1, at(0, -90));
    widgets.pointer_move(engine, -1, at(0, 90));
    widgets.pointer_move(engine, -1, at(0, 900));
    EXPECT_FLOAT_EQ(content->anchored_position().y, 400);
    EXPECT_FLOAT_EQ(normalized(), 0);
    widgets.pointer_move(engine, -1, at(0, 850));    // back by 50 from the limit, not from 900
    EXPECT_FLOAT_EQ(content->anchored_position().y, 350);
    widgets.pointer_move(engine, -1, at(0, -900));
    EXPECT_FLOAT_EQ(content->anchored_position().y, 0);
    EXPECT_FLOAT_EQ(normalized(), 1);
    widgets.pointer_up(engine, -1, at(0, -900));
    engine.step(1.0 / 60);
    EXPECT_FLOAT_EQ(content->anchored_position().y, 0);
}

TEST_F(ScrollTest, APressOnClippedContentReachesNeitherItNorTheArea)
{
    // The row lies below the viewport (y = −400 .. −300), where the area clips it away.
    int clicks = 0;
    Node& row = counted_button("Hidden", {0, -450}, {200, 100}, clicks, content);
    row.set_anchors({0.5f, 1});
    tap(at(0, -350));
    EXPECT_EQ(clicks, 0);
    // Nor does a drag started there scroll the area it lies in.
    widgets.pointer_down(engine, -1, at(0, -350));
    widgets.pointer_move(engine, -1, at(0, -200));
    widgets.pointer_up(engine, -1, at(0, -200));
    engine.step(1.0 / 60);
    EXPECT_FLOAT_EQ(content->anchored_position().y, 0);
    EXPECT_EQ(clicks, 0);
    // Scrolled into view, the same row takes the tap.
    view->scroll_area()->normalized_position = {0, 0};
    widgets.update(engine);
    tap(at(0, 50));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, ContentClippedAwayIsNotHit)
{
    Node& hidden = node("Hidden", {0, -450}, {200, 100}, content);
    hidden.set_anchors({0.5f, 1});
    hidden.add_image();
    Node& shown = node("Shown", {0, -50}, {200, 100}, content);
    shown.set_anchors({0.5f, 1});
    shown.add_image();
    EXPECT_EQ(Widgets::control_at(engine, at(0, 50)), &shown);
    // The hidden row lies below the viewport, at y = −400 .. −300.
    EXPECT_EQ(Widgets::control_at(engine, at(0, -350)), nullptr);
}

// ---- Buttons ---------------------------------------------------------------------------------------

TEST_F(WidgetsTest, PressedAndHoveredButtonsAreTrackedForTheirLook)
{
    int clicks = 0;
    Node& ok = counted_button("Ok", {0, 0}, {100, 50}, clicks);
    Node& off = counted_button("Off", {0, 200}, {100, 50}, clicks);
    off.button()->interactable = false;
    widgets.pointer_move(engine, -1, at(0, 0));
    EXPECT_EQ(widgets.hovered_button(), &ok);
    widgets.pointer_down(engine, -1, at(0, 0));
    EXPECT_EQ(widgets.pressed_button(), &ok);
    widgets.pointer_up(engine, -1, at(0, 0));
    EXPECT_EQ(widgets.pressed_button(), nullptr);
    widgets.pointer_down(engine, -1, at(0, 200));
    EXPECT_EQ(widgets.pressed_button(), nullptr);   // an unavailable button does not go down
    widgets.pointer_up(engine, -1, at(0, 200));
    engine.step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace durak::platform
