// The renderer drawing into an offscreen window: a software renderer on a surface, no display.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "platform/log.h"
#include "render/window.h"

namespace durak::render {
namespace {

using platform::Color;
using platform::Engine;

// A 200 × 200 picture at one pixel per unit: world (x, y) is pixel (100 + x, 100 − y).
struct Drawn : ::testing::Test {
    void SetUp() override
    {
        WindowOptions options;
        options.offscreen = true;
        options.install_devices = false;
        options.width = 200;
        options.height = 200;
        options.aspect = 1;
        auto opened = window.open(engine, options);
        // A fatal failure here also keeps the test body from running, so no test draws into a
        // window that failed to open.
        ASSERT_TRUE(opened) << opened.error();
        // 100 units above and below the centre fill the 200 pixel rows, which gives the one pixel
        // per unit that pixel() counts on.
        engine.camera().half_height = 100;
        // Plain shapes keep hard edges, and no card shadows, unless a test asks for them.
        engine.graphics().set_anti_aliasing(0);
        engine.graphics().set_shadows(0);
    }
    // The position is relative to the parent if one is given: "Caption" at (0, 0) under "Off" at
    // (50, 0) is looked for at pixel (50, 0). The engine keeps the node; the caller gets a
    // reference for further changes.
    Node& rect(const char* name, Vec2 at, Vec2 size, Color color, Node* parent = nullptr)
    {
        Node& n = engine.create_node(name, parent);
        n.set_anchored_position(at);
        n.set_size(size);
        n.add_image();
        n.set_color(color);
        return n;
    }
    // Takes world coordinates with y up and turns them into columns and rows counted from the top
    // left: (-50, 50) reads column 50, row 50.
    Color pixel(float x, float y)
    {
        // The first call draws and later ones read the same picture. A test that changes the scene
        // after sampling must empty `frame`, or it goes on reading the old one.
        if (frame.empty())
            frame = draw();
        return frame.pixel(static_cast<int>(100 + x), static_cast<int>(100 - y));
    }
    // Draws anew on each call and leaves `frame` alone, so a test can hold several pictures side
    // by side.
    Pixmap draw()
    {
        window.draw(engine);
        return window.read_frame();
    }
    // Allows about five steps of 255 per channel for rounding and blending. Alpha is not compared.
    static bool near(Color a, Color b) { return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f; }

    // Declared before the window, so it is destroyed after the window that draws it.
    Engine engine;
    Window window;
    Pixmap frame;
};

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

TEST_F(Drawn, APlainImageFillsItsRectangleInItsColour)
{
    // Covers x from -70 to -30 and y from 30 to 70. The sample at (-32, 32) lies two units inside
    // the bottom right corner, so the size is tested as well as the place.
    rect("Square", {-50, 50}, {40, 40}, kRed);
    EXPECT_TRUE(near(pixel(-50, 50), kRed));
    EXPECT_TRUE(near(pixel(-32, 32), kRed));
    EXPECT_TRUE(near(pixel(-25, 50), kBlack));  // just right of it
    // The square's place mirrored through the centre, which would be red if both axes were
    // flipped.
    EXPECT_TRUE(near(pixel(50, -50), kBlack));
}

TEST_F(Drawn, LaterSiblingsAndChildrenDrawOnTop)
{
    Node& under = rect("Under", {0, 0}, {60, 60}, kRed);
    rect("Child", {0, 0}, {20, 20}, kGreen, &under);
    // Covers x from 15 to 35, so it overlaps "Under" (-30 to 30) but not "Child" (-10 to 10). Each
    // sample below has a different node as its topmost.
    rect("Over", {25, 0}, {20, 20}, {0, 0, 1, 1});
    EXPECT_TRUE(near(pixel(0, 0), kGreen));
    EXPECT_TRUE(near(pixel(25, 5), {0, 0, 1, 1}));
    EXPECT_TRUE(near(pixel(-20, 20), kRed));
}

TEST_F(Drawn, OpacityBlendsAndInactiveNodesAreNotDrawn)
{
    rect("Half", {-50, 0}, {40, 40}, {1, 1, 1, 0.5f});
    rect("Hidden", {50, 0}, {40, 40}, kRed).set_active(false);
    Color half = pixel(-50, 0);
    // White at half opacity over the black background comes to 0 + 1 × 0.5 = 0.5.
    EXPECT_NEAR(half.r, 0.5f, 0.03f);
    EXPECT_TRUE(near(pixel(50, 0), kBlack));
}

TEST_F(Drawn, FillAmountFillsFromTheLeft)
{
    // The bar runs from -50 to 50, so half of it ends at x = 0. The samples at -5 and 5 pin that
    // edge from both sides.
    rect("Bar", {0, 0}, {100, 20}, kGreen).image()->fill_amount = 0.5f;
    EXPECT_TRUE(near(pixel(-40, 0), kGreen));
    EXPECT_TRUE(near(pixel(-5, 0), kGreen));
    EXPECT_TRUE(near(pixel(5, 0), kBlack));
    EXPECT_TRUE(near(pixel(40, 0), kBlack));
}

TEST_F(Drawn, RotationTurnsTheDrawnQuad)
{
    // Turned, the bar is 10 wide and 80 tall. (0, 30) is inside it only after the turn, and (30,
    // 0) only before it.
    rect("Upright", {0, 0}, {80, 10}, kRed).set_rotation(90);
    EXPECT_TRUE(near(pixel(0, 30), kRed));
    EXPECT_TRUE(near(pixel(30, 0), kBlack));
}

TEST_F(Drawn, AScrollAreaClipsItsContentToTheViewport)
{
    // Transparent, so whatever green or black is sampled comes from the content or the background.
    // The viewport covers x from 30 to 70 and y from -70 to -30.
    Node& view = rect("View", {50, -50}, {40, 40}, {0, 0, 0, 0});
    Node& content = rect("Content", {0, 0}, {40, 200}, kGreen, &view);
    view.add_scroll_area().content = platform::Ref<Node>(&content);
    // Inside the viewport the content shows; just outside it, where the content goes on, not.
    EXPECT_TRUE(near(pixel(50, -50), kGreen));
    // Five units below the viewport's bottom edge; the next sample is ten units above its top
    // edge. The content is 200 tall and would reach both without the clip.
    EXPECT_TRUE(near(pixel(50, -75), kBlack));
    EXPECT_TRUE(near(pixel(50, -25 + 5), kBlack));
    // Nothing after the area is clipped.
    rect("After", {50, -80}, {20, 10}, kRed);
    // pixel() has already kept a picture without "After"; emptying it forces a new draw.
    frame = {};
    EXPECT_TRUE(near(pixel(50, -80), kRed));
}

TEST_F(Drawn, AnUnavailableButtonIsDimmedWithWhatIsOnIt)
{
    Node& on = rect("On", {-50, 0}, {40, 40}, {1, 1, 1, 1});
    on.add_button();
    Node& off = rect("Off", {50, 0}, {40, 40}, {1, 1, 1, 1});
    off.add_button().interactable = false;
    rect("Caption", {0, 0}, {10, 10}, {1, 1, 1, 1}, &off);
    // Sampled at y = 10 because the caption on the other button only reaches y = 5: the same
    // height reads the bare button on both sides.
    EXPECT_GT(pixel(-50, 10).r, 0.95f);
    EXPECT_LT(pixel(50, 10).r, 0.7f);
    EXPECT_LT(pixel(50, 0).r, 0.7f);  // the caption on it too
}

TEST_F(Drawn, AnUnknownSpriteIsAMagentaPlaceholderLoggedOnce)
{
    // Must exist before the first draw, which is when the missing picture is looked up and
    // reported.
    platform::LogCapture log;
    rect("Missing", {0, 0}, {60, 60}, {1, 1, 1, 1}).image()->sprite = "no_such_picture";
    Color c = pixel(10, 5);
    // Loose bounds on red and blue with almost no green accept magenta of varied brightness, but
    // not the node's own white.
    EXPECT_GT(c.r, 0.3f);
    EXPECT_GT(c.b, 0.3f);
    EXPECT_LT(c.g, 0.05f);
    // A second frame meets the same missing name again; the search from `first + 1` then proves it
    // was not logged twice.
    draw();
    std::string text = log.text();
    std::size_t first = text.find("no_such_picture");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("no_such_picture", first + 1), std::string::npos);
}

TEST_F(Drawn, SpritesAreTintedByTheNodeColour)
{
    rect("Plain", {-50, 0}, {60, 84}, {1, 1, 1, 1}).image()->sprite = "2p";
    rect("Tinted", {50, 0}, {60, 84}, {1, 0, 0, 1}).image()->sprite = "2p";
    // The white of the card, in the middle between its pips.
    Color white = pixel(-50, 5);
    Color tinted = pixel(50, 5);
    // White paper shows the tint by itself: under pure red it keeps its red and loses its green.
    EXPECT_GT(white.g, 0.9f);
    EXPECT_GT(tinted.r, 0.9f);
    EXPECT_LT(tinted.g, 0.05f);
}

TEST_F(Drawn, TextIsDrawnInsideItsRectangleInItsColour)
{
    Node& n = engine.create_node("Label");
    n.set_size({160, 60});
    n.add_text().text = "ЖЖЖ";
    n.text()->font_size = 40;
    n.set_color(kGreen);
    int green = 0, outside = 0;
    Pixmap p = draw();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            Color c = p.pixel(x, y);
            // Counts only strongly green pixels, so the faint ones at glyph edges decide nothing.
            bool lit = c.g > 0.5f && c.r < 0.2f;
            // The 160 × 60 box centred in the picture: columns 20 to 179 and rows 70 to 129.
            bool inside = x >= 20 && x < 180 && y >= 70 && y < 130;
            green += lit && inside;
            outside += lit && !inside;
        }
    EXPECT_GT(green, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(Drawn, AWordWiderThanItsBoxIsDrawnSmallerOnOneLineNotCutInTwo)
{
    Node& n = engine.create_node("Name");
    n.set_size({160, 60});
    n.add_text().text = "ЖЖЖЖЖЖЖЖЖЖ";  // twice the box's width at this size
    n.text()->font_size = 40;
    n.set_color(kGreen);
    // Start values that the first lit pixel replaces. If nothing is lit, the height check passes
    // with -1 - 200 = -201, but the width check fails on the same figure, so an empty picture
    // cannot pass.
    int outside = 0, top = 200, bottom = -1, left = 200, right = -1;
    Pixmap p = draw();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            Color c = p.pixel(x, y);
            if (!(c.g > 0.5f && c.r < 0.2f))
                continue;
            // The same box as in the test above, negated: a lit pixel beyond it means the word ran
            // over.
            outside += !(x >= 20 && x < 180 && y >= 70 && y < 130);
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_LT(bottom - top, 30) << "one line, not two";
    EXPECT_GT(right - left, 120) << "as wide as the box allows";
}

TEST_F(Drawn, ANodeWithNoFinitePlaceDrawsNothingAndNeitherDoItsChildren)
{
    // The position itself is not a number here, while "Huge" below has a sound position and an
    // infinite scale. The label has no bad value of its own and must vanish because of its parent.
    Node& lost = rect("Lost", {std::numeric_limits<float>::quiet_NaN(), 0}, {40, 40}, kRed);
    Node& label = engine.create_node("Label", &lost);
    label.add_text().text = "Ж";
    Node& huge = rect("Huge", {0, 0}, {40, 40}, kGreen);
    huge.set_scale({std::numeric_limits<float>::infinity(), 1});
    Pixmap p = draw();
    // The bytes are added as ints, so the sum is zero only if all three colours are. Alpha is left
    // out, and the assertion stops at the first lit pixel instead of reporting up to 40000 of
    // them.
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        ASSERT_EQ(p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2], 0) << "pixel " << i / 4;
}

TEST_F(Drawn, CardsCastAShadowOnlyWhenShadowsAreOn)
{
    // A white floor, then a card on it: the shadow falls just below the card's bottom edge.
    rect("Floor", {0, 0}, {200, 200}, {1, 1, 1, 1});
    rect("Card", {0, 0}, {60, 84}, {1, 1, 1, 1}).image()->sprite = "def";
    // The card is 84 tall, so its bottom edge is at y = -42 and this point lies two units below
    // it, on bare floor.
    Color without = pixel(20, -44);
    engine.graphics().set_shadows(2);
    // Without this the second sample would come from the picture drawn before shadows were turned
    // on.
    frame = {};
    Color with = pixel(20, -44);
    EXPECT_GT(without.r, 0.95f);
    EXPECT_LT(with.r, without.r - 0.05f);
}

TEST_F(Drawn, ABarFilledFromASpriteStopsWhereItsFillDoes)
{
    Node& bar = rect("Bar", {0, 0}, {100, 20}, {1, 1, 1, 1});
    bar.image()->sprite = "bar";
    // The same edge at x = 0 as for the plain bar, but here the fill has to cut a sprite as well
    // as a rectangle.
    bar.image()->fill_amount = 0.5f;
    EXPECT_GT(pixel(-30, 0).r, 0.9f);
    EXPECT_GT(pixel(-5, 0).r, 0.9f);
    EXPECT_TRUE(near(pixel(5, 0), kBlack));
    EXPECT_TRUE(near(pixel(30, 0), kBlack));
}

TEST_F(Drawn, RootsAreDrawnByTheirDrawOrderThenByAge)
{
    // Created first, so by age alone the larger "Scene" would cover it; only the draw order of 10
    // puts it on top. (25, 0) is outside its 20 units but inside the 30 of "Scene".
    Node& overlay = rect("Overlay", {0, 0}, {40, 40}, kGreen);
    overlay.set_draw_order(10);
    rect("Scene", {0, 0}, {60, 60}, kRed);
    EXPECT_TRUE(near(pixel(0, 0), kGreen));
    EXPECT_TRUE(near(pixel(25, 0), kRed));
}

TEST_F(Drawn, ATurnedOrMirroredPictureIsTheUprightOneTurnedOrMirrored)
{
    // The arrow points down; every sampled point of the upright picture must show at its turned
    // or mirrored place. (A quarter turn that lands on the screen's axes is the case a software
    // renderer takes for a plain rectangle if it is not told otherwise.)
    struct Case {
        const char* what;
        float degrees;
        Vec2 scale;
        Vec2 (*move)(Vec2);
    };
    // Turns are counter-clockwise with y up. The arrow's lower part at (0, -30) goes to (30, 0)
    // after 90 degrees, to (-30, 0) after 270 and to (0, 30) after 180.
    const Case cases[] = {
        {"a quarter turn", 90, {1, 1}, [](Vec2 p) { return Vec2{-p.y, p.x}; }},
        {"three quarters", 270, {1, 1}, [](Vec2 p) { return Vec2{p.y, -p.x}; }},
        {"half a turn", 180, {1, 1}, [](Vec2 p) { return Vec2{-p.x, -p.y}; }},
        {"mirrored", 0, {-1, 1}, [](Vec2 p) { return Vec2{-p.x, p.y}; }},
    };
    Node& arrow = rect("Arrow", {0, 0}, {80, 80}, {1, 1, 1, 1});
    arrow.image()->sprite = "arrow_down";
    Pixmap upright = draw();
    auto lit = [](const Pixmap& p, Vec2 at) {
        return p.pixel(static_cast<int>(100 + at.x), static_cast<int>(100 - at.y)).r > 0.5f;
    };
    for (const Case& c : cases) {
        // Rotation and scale are both set on each pass, so no case inherits the turn or mirroring
        // of the one before.
        arrow.set_rotation(c.degrees);
        arrow.set_scale(c.scale);
        Pixmap turned = draw();
        int checked = 0, wrong = 0;
        // 18 × 18 = 324 points. The outermost is at 34 and its neighbours at 38, still within the
        // picture's 40 units from the centre.
        for (float y = -34; y <= 34; y += 4)
            for (float x = -34; x <= 34; x += 4) {
                bool before = lit(upright, {x, y});
                // Points near an edge may land either side of it once turned: a turned picture is
                // sampled differently from an upright one.
                bool edge = false;
                // Looks at the eight neighbours four units away; if one differs in brightness, the
                // point is too close to an edge to be compared.
                for (float dy = -4; dy <= 4; dy += 4)
                    for (float dx = -4; dx <= 4; dx += 4)
                        edge = edge || lit(upright, {x + dx, y + dy}) != before;
                if (edge)
                    continue;
                ++checked;
                Vec2 at = c.move({x, y});
                bool agrees = false;
                // A match within one pixel is enough, since the turned picture may land a pixel
                // off. Edge points are gone already, so this slack does not hide a wrong shape.
                for (float dy = -1; dy <= 1; ++dy)
                    for (float dx = -1; dx <= 1; ++dx)
                        agrees = agrees || lit(turned, {at.x + dx, at.y + dy}) == before;
                wrong += !agrees;
            }
        // Guards against a picture so blank or so finely detailed that nearly every point is
        // skipped and nothing is really compared.
        EXPECT_GT(checked, 100) << c.what;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// ---- Redrawing only what changed --------------------------------------------------------------------

// A table in small: every kind of picture the renderer draws, some turned, some overlapping, under
// and over the card that the edits below change. After each edit the kept picture, redrawn only
// where the frame changed, must be what a renderer that has never drawn before draws whole.
struct Redrawn : ::testing::Test {
    void SetUp() override
    {
        options.offscreen = true;
        options.install_devices = false;
        options.width = 240;
        options.height = 160;
        options.aspect = 1.5f;
        auto opened = window.open(engine, options);
        ASSERT_TRUE(opened) << opened.error();
        // 160 units over 160 rows, so one unit is one pixel here as well.
        engine.camera().half_height = 80;
        engine.graphics().set_shadows(2);
        engine.graphics().set_anti_aliasing(2);
        engine.graphics().set_texture_reduction(2);  // small pictures paint fast

        Node& felt = picture("Felt", "stol2", {0, 0}, {240, 160});
        (void)felt;
        picture("Rail", "ramkastol1", {0, 0}, {240, 160});
        Node& panel = picture("Panel", "panel", {-70, 55}, {90, 36});
        Node& caption = engine.create_node("Caption", &panel);
        caption.set_size({90, 36});
        caption.add_text().text = "Ход";
        caption.text()->font_size = 18;
        // This card, "Card" and "Over" overlap in a row, so a change to the middle one uncovers or
        // touches both neighbours.
        picture("Under", "7k", {-10, 0}, {40, 56}, -8);
        picture("Card", "12h", {8, -6}, {40, 56});
        picture("Over", "def", {30, -10}, {40, 56}, 14);
        Node& bar = picture("Timer", "bar", {60, 55}, {80, 12});
        bar.image()->fill_amount = 0.8f;
        Node& plain = engine.create_node("Plain");
        plain.set_anchored_position({-80, -50});
        plain.set_size({30, 20});
        plain.set_rotation(20);
        plain.add_image();
        // Partly transparent, so redrawing it properly needs the felt beneath it redrawn first.
        plain.set_color({0.2f, 0.4f, 0.9f, 0.8f});
    }
    Node& picture(const char* name, const char* sprite, Vec2 at, Vec2 size, float degrees = 0)
    {
        Node& n = engine.create_node(name);
        n.set_anchored_position(at);
        n.set_size(size);
        n.set_rotation(degrees);
        n.add_image().sprite = sprite;
        return n;
    }
    // Enough frames for everything to be baked and laid into the layer.
    void settle()
    {
        for (int i = 0; i < 40; ++i) {
            engine.step(1.0 / 60);
            window.draw(engine);
        }
    }
    // Opens a second window on the same engine without stepping it, so both windows show the same
    // moment. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    Pixmap fresh()
    {
        Window other;
        auto opened = other.open(engine, options);
        EXPECT_TRUE(opened) << opened.error();
        other.draw(engine);
        return other.read_frame();
    }
    static int largest_difference(const Pixmap& a, const Pixmap& b)
    {
        // 256 is more than two bytes can differ by, so pictures of different sizes fail whatever
        // the tolerance.
        if (a.width != b.width || a.height != b.height)
            return 256;
        int most = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i)
            most = std::max(most, std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i])));
        return most;
    }

    WindowOptions options;
    Engine engine;
    Window window;
};

TEST_F(Redrawn, AfterEveryKindOfChangeThePictureIsWhatAWholeRedrawDraws)
{
    struct Case {
        const char* what;
        std::function<void(Engine&)> edit;
    };
    // The edits add up, since the scene is not rebuilt between them. Their order matters: after
    // "hidden" the card stays hidden, and after "destroyed" there is no "Over" to find.
    const Case cases[] = {
        {"moved by a fraction", [](Engine& e) { e.find("Card")->set_anchored_position({11.4f, -4.3f}); }},
        {"turned", [](Engine& e) { e.find("Card")->set_rotation(9); }},
        {"faded", [](Engine& e) { e.find("Card")->set_color({1, 1, 1, 0.5f}); }},
        {"another picture", [](Engine& e) { e.find("Card")->image()->sprite = "14p"; }},
        {"hidden", [](Engine& e) { e.find("Card")->set_active(false); }},
        {"brought to the front", [](Engine& e) { e.find("Under")->set_as_last_sibling(); }},
        {"destroyed", [](Engine& e) { e.destroy(*e.find("Over")); }},
        {"a new text", [](Engine& e) { e.find("Caption")->text()->text = "Бито"; }},
        {"the bar emptied", [](Engine& e) { e.find("Timer")->image()->fill_amount = 0.35f; }},
        {"the felt turned a little", [](Engine& e) { e.find("Felt")->set_rotation(0.5f); }},
        {"a new card", [](Engine& e) {
             Node& n = e.create_node("New");
             n.set_anchored_position({-40, -30});
             n.set_size({40, 56});
             n.set_rotation(-20);
             n.add_image().sprite = "9b";
         }},
    };
    for (const Case& c : cases) {
        // Lets the previous edit be absorbed first, so the next one meets a kept picture at rest.
        settle();
        c.edit(engine);
        engine.step(1.0 / 60);
        // A single draw after the edit: the kept picture has to be right at once, not some frames
        // later.
        window.draw(engine);
        Pixmap kept = window.read_frame();
        // Four steps of 255 are left for rounding between the two ways of drawing.
        EXPECT_LE(largest_difference(kept, fresh()), 4) << c.what;
    }
}

TEST_F(Redrawn, AStillFrameRedrawsNothingAndASmallChangeOnlyItsPlace)
{
    settle();
    // Read after the last of the settling draws, when nothing had changed any more.
    EXPECT_EQ(window.renderer().stats().redrawn_pixels, 0);
    EXPECT_GT(window.renderer().stats().layered, 0);
    engine.find("Card")->set_anchored_position({9, -6});
    engine.step(1.0 / 60);
    window.draw(engine);
    std::int64_t redrawn = window.renderer().stats().redrawn_pixels;
    EXPECT_GT(redrawn, 0);
    // A quarter of the picture is 9600 pixels. The card is 40 × 56 = 2240 and moves by one unit,
    // so there is room for its shadow and margins but not for a full redraw.
    EXPECT_LT(redrawn, 240 * 160 / 4);
}

TEST_F(Redrawn, AnInvalidatedTargetIsDrawnWhole)
{
    settle();
    // The engine is not stepped and no node is edited, so the invalidation is the only reason left
    // to draw.
    window.renderer().invalidate();
    window.draw(engine);
    EXPECT_EQ(window.renderer().stats().redrawn_pixels, 240 * 160);
    EXPECT_LE(largest_difference(window.read_frame(), fresh()), 4);
}

} // namespace
} // namespace durak::render

namespace durak::render {
namespace {

TEST(WindowSize, AWindowLargerThanTheScreenShrinksToItKeepingItsShape)
{
    // The wanted size is 1280 × 720 throughout. A width of 1024 is 0.8 of it, giving 720 × 0.8 =
    // 576; a height of 600 gives 1066.67, cut to 1066. The minimum wins even over a screen smaller
    // than itself.
    const struct {
        int usable_w, usable_h;
        WindowSize expected;
    } cases[] = {
        {1920, 1080, {1280, 720}},  // fits: as asked
        {1280, 720, {1280, 720}},   // exactly
        {1024, 768, {1024, 576}},   // too wide
        {1366, 600, {1066, 600}},   // too tall
        {200, 100, {320, 180}},     // never below the window's minimum
        {0, 0, {1280, 720}},        // the screen unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_window(1280, 720, c.usable_w, c.usable_h), c.expected) << c.usable_w << "x" << c.usable_h;
}

} // namespace
} // namespace durak::render
