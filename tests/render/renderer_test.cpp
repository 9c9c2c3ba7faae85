// The renderer drawing into an offscreen window: a software renderer on a surface, no display.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
        ASSERT_TRUE(opened) << opened.error();
        engine.camera().half_height = 100;
        // Plain shapes keep hard edges, and no card shadows, unless a test asks for them.
        engine.graphics().set_anti_aliasing(0);
        engine.graphics().set_shadows(0);
    }
    Node& rect(const char* name, Vec2 at, Vec2 size, Color color, Node* parent = nullptr)
    {
        Node& n = engine.create_node(name, parent);
        n.set_anchored_position(at);
        n.set_size(size);
        n.add_image();
        n.set_color(color);
        return n;
    }
    Color pixel(float x, float y)
    {
        if (frame.empty())
            frame = draw();
        return frame.pixel(static_cast<int>(100 + x), static_cast<int>(100 - y));
    }
    Pixmap draw()
    {
        window.draw(engine);
        return window.read_frame();
    }
    static bool near(Color a, Color b) { return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f; }

    Engine engine;
    Window window;
    Pixmap frame;
};

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

TEST_F(Drawn, APlainImageFillsItsRectangleInItsColour)
{
    rect("Square", {-50, 50}, {40, 40}, kRed);
    EXPECT_TRUE(near(pixel(-50, 50), kRed));
    EXPECT_TRUE(near(pixel(-32, 32), kRed));
    EXPECT_TRUE(near(pixel(-25, 50), kBlack));  // just right of it
    EXPECT_TRUE(near(pixel(50, -50), kBlack));
}

TEST_F(Drawn, LaterSiblingsAndChildrenDrawOnTop)
{
    Node& under = rect("Under", {0, 0}, {60, 60}, kRed);
    rect("Child", {0, 0}, {20, 20}, kGreen, &under);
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
    EXPECT_NEAR(half.r, 0.5f, 0.03f);
    EXPECT_TRUE(near(pixel(50, 0), kBlack));
}

TEST_F(Drawn, FillAmountFillsFromTheLeft)
{
    rect("Bar", {0, 0}, {100, 20}, kGreen).image()->fill_amount = 0.5f;
    EXPECT_TRUE(near(pixel(-40, 0), kGreen));
    EXPECT_TRUE(near(pixel(-5, 0), kGreen));
    EXPECT_TRUE(near(pixel(5, 0), kBlack));
    EXPECT_TRUE(near(pixel(40, 0), kBlack));
}

TEST_F(Drawn, RotationTurnsTheDrawnQuad)
{
    rect("Upright", {0, 0}, {80, 10}, kRed).set_rotation(90);
    EXPECT_TRUE(near(pixel(0, 30), kRed));
    EXPECT_TRUE(near(pixel(30, 0), kBlack));
}

TEST_F(Drawn, AScrollAreaClipsItsContentToTheViewport)
{
    Node& view = rect("View", {50, -50}, {40, 40}, {0, 0, 0, 0});
    Node& content = rect("Content", {0, 0}, {40, 200}, kGreen, &view);
    view.add_scroll_area().content = platform::Ref<Node>(&content);
    // Inside the viewport the content shows; just outside it, where the content goes on, not.
    EXPECT_TRUE(near(pixel(50, -50), kGreen));
    EXPECT_TRUE(near(pixel(50, -75), kBlack));
    EXPECT_TRUE(near(pixel(50, -25 + 5), kBlack));
    // Nothing after the area is clipped.
    rect("After", {50, -80}, {20, 10}, kRed);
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
    EXPECT_GT(pixel(-50, 10).r, 0.95f);
    EXPECT_LT(pixel(50, 10).r, 0.7f);
    EXPECT_LT(pixel(50, 0).r, 0.7f);  // the caption on it too
}

TEST_F(Drawn, AnUnknownSpriteIsAMagentaPlaceholderLoggedOnce)
{
    platform::LogCapture log;
    rect("Missing", {0, 0}, {60, 60}, {1, 1, 1, 1}).image()->sprite = "no_such_picture";
    Color c = pixel(10, 5);
    EXPECT_GT(c.r, 0.3f);
    EXPECT_GT(c.b, 0.3f);
    EXPECT_LT(c.g, 0.05f);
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
            bool lit = c.g > 0.5f && c.r < 0.2f;
            bool inside = x >= 20 && x < 180 && y >= 70 && y < 130;
            green += lit && inside;
            outside += lit && !inside;
        }
    EXPECT_GT(green, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(Drawn, ANodeWithNoFinitePlaceDrawsNothingAndNeitherDoItsChildren)
{
    Node& lost = rect("Lost", {std::numeric_limits<float>::quiet_NaN(), 0}, {40, 40}, kRed);
    Node& label = engine.create_node("Label", &lost);
    label.add_text().text = "Ж";
    Node& huge = rect("Huge", {0, 0}, {40, 40}, kGreen);
    huge.set_scale({std::numeric_limits<float>::infinity(), 1});
    Pixmap p = draw();
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        ASSERT_EQ(p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2], 0) << "pixel " << i / 4;
}

TEST_F(Drawn, CardsCastAShadowOnlyWhenShadowsAreOn)
{
    // A white floor, then a card on it: the shadow falls just below the card's bottom edge.
    rect("Floor", {0, 0}, {200, 200}, {1, 1, 1, 1});
    rect("Card", {0, 0}, {60, 84}, {1, 1, 1, 1}).image()->sprite = "def";
    Color without = pixel(20, -44);
    engine.graphics().set_shadows(2);
    frame = {};
    Color with = pixel(20, -44);
    EXPECT_GT(without.r, 0.95f);
    EXPECT_LT(with.r, without.r - 0.05f);
}

} // namespace
} // namespace durak::render
