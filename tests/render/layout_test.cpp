/*
 * Checks the geometry that takes a node from world units to window pixels. Camera matrices are
 * compared with the camera's own point mapping, then combined with pivot, anchors, rotation and
 * scale to place a node's four corners on the screen. The rest covers the pixel rectangles at the
 * end of that path: bounding boxes, intersections, the letterboxed viewport and the mapping of
 * window points into it. World y points up and screen y points down, so a node's bottom corners
 * have the larger screen y.
 */
#include "render/layout.h"

#include <gtest/gtest.h>

namespace durak::render {
namespace {

using platform::Engine;

// In pixels for the point checks, wide enough for float rounding and far below anything visible.
constexpr float kTolerance = 1e-3f;

void expect_near(Vec2 actual, Vec2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

TEST(CameraMatrix, AgreesWithTheCameraAtAnyPointAndSetting)
{
    struct Case {
        Vec2 center;
        float half_height;
        Vec2 screen;
    };
    // The scale is the screen height over twice half_height: 720 / (2 × 5) = 72 pixels per unit in
    // the first case, and well under or over that in the others.
    const Case cases[] = {{{0, 0}, 5, {1280, 720}}, {{3, -2}, 540, {1920, 1080}}, {{-10, 4}, 2.5f, {800, 800}}};
    for (const Case& c : cases) {
        platform::Camera camera;
        camera.center = c.center;
        camera.half_height = c.half_height;
        camera.screen_size = c.screen;
        Affine2 m = camera_matrix(camera);
        for (Vec2 p : {Vec2{0, 0}, Vec2{1, 2}, Vec2{-7.5f, 3.25f}, c.center})
            expect_near(m.apply(p), camera.world_to_screen(p), "point");
    }
}

TEST(CameraMatrix, ACameraThatSeesNothingMapsEverythingToTheOrigin)
{
    platform::Camera camera;
    // A screen without size leaves no usable scale. The result must be a plain (0, 0), not an
    // infinity or a NaN.
    camera.screen_size = {0, 0};
    expect_near(camera_matrix(camera).apply({3, 4}), {0, 0}, "no screen");
}

// A camera with 100 pixels per unit, world origin at the screen's centre (500, 500).
struct Quads : ::testing::Test {
    // 1000 pixels over 2 × 5 units gives the 100 pixels per unit that the expected corners below
    // are worked out with.
    void SetUp() override
    {
        engine.camera().center = {0, 0};
        engine.camera().half_height = 5;
        engine.camera().screen_size = {1000, 1000};
    }
    Quad quad_of(const Node& n) { return node_screen_quad(n, engine.camera()); }
    Engine engine;
};

TEST_F(Quads, PivotAnchorsRotationAndScalePlaceTheCorners)
{
    struct Case {
        const char* what;
        Vec2 pivot;
        Vec2 position;
        float degrees;
        Vec2 scale;
        // These are the node's own corners and keep their order when it turns or flips: the
        // mirrored node has its bottom left at x = 600, on the right of the screen.
        Vec2 corners[4];   // bottom left, bottom right, top right, top left of the node
    };
    // A 2 × 1 rectangle.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0, 0}, 0, {1, 1}, {{400, 550}, {600, 550}, {600, 450}, {400, 450}}},
        {"pivot at its bottom left", {0, 0}, {0, 0}, 0, {1, 1}, {{500, 500}, {700, 500}, {700, 400}, {500, 400}}},
        {"moved", {0.5f, 0.5f}, {1, -2}, 0, {1, 1}, {{500, 750}, {700, 750}, {700, 650}, {500, 650}}},
        {"turned a quarter left", {0.5f, 0.5f}, {0, 0}, 90, {1, 1}, {{550, 600}, {550, 400}, {450, 400}, {450, 600}}},
        {"scaled twice", {0.5f, 0.5f}, {0, 0}, 0, {2, 2}, {{300, 600}, {700, 600}, {700, 400}, {300, 400}}},
        {"mirrored", {0.5f, 0.5f}, {0, 0}, 0, {-1, 1}, {{600, 550}, {400, 550}, {400, 450}, {600, 450}}},
    };
    for (const Case& c : cases) {
        Node& n = engine.create_node(c.what);
        n.set_size({2, 1});
        n.set_pivot(c.pivot);
        // The position places the pivot, not the centre. Moved by (1, -2), the centred node sits
        // at (600, 700) and its bottom left corner at (500, 750). With the pivot at the bottom
        // left, that corner itself lands on (500, 500).
        n.set_anchored_position(c.position);
        n.set_rotation(c.degrees);
        n.set_scale(c.scale);
        Quad q = quad_of(n);
        for (int i = 0; i < 4; ++i)
            expect_near(q.corner[i], c.corners[i], c.what);
    }
}

TEST_F(Quads, AChildIsPlacedByItsAnchorsInsideItsTurnedParent)
{
    // A 4 × 2 parent turned a quarter left; its child is stretched over the right half.
    Node& parent = engine.create_node("Parent");
    parent.set_size({4, 2});
    parent.set_rotation(90);
    Node& child = parent.create_child("Child");
    // The anchors are fractions of the parent: x from 0.5 to 1 of 4 units and y from 0 to 1 of 2
    // units span 2 × 2. The size delta comes on top, so zero makes the child fill exactly that.
    child.set_anchors({0.5f, 0}, {1, 1});
    child.set_size_delta({0, 0});
    EXPECT_EQ(child.size(), (Vec2{2, 2}));
    Quad q = quad_of(child);
    // The right half of the parent points up the screen after the turn: from 0 to 2 units up.
    expect_near(q.corner[0], {600, 500}, "bottom left");
    // In the parent's unturned frame this corner is (2, -1). A quarter turn left makes it (1, 2),
    // which is 100 pixels right of the centre and 200 above it.
    expect_near(q.corner[1], {600, 300}, "bottom right");
    expect_near(q.corner[2], {400, 300}, "top right");
    expect_near(q.corner[3], {400, 500}, "top left");
    PixelRect box = bounding_rect(q);
    EXPECT_EQ(box, (PixelRect{400, 300, 200, 200}));
}

TEST_F(Quads, PixelsPerUnitFollowTheNodeScale)
{
    Node& n = engine.create_node("Scaled");
    n.set_scale({3, 0.5f});
    n.set_rotation(30);
    // The node's matrix applies first, then the camera's. The scales give 100 × 3 = 300 and 100 ×
    // 0.5 = 50; the 30 degree turn must not change either, as it keeps lengths.
    Vec2 ppu = pixels_per_unit(camera_matrix(engine.camera()) * n.world_matrix());
    EXPECT_NEAR(ppu.x, 300, kTolerance);
    EXPECT_NEAR(ppu.y, 50, kTolerance);
}

TEST(PixelRects, IntersectionIsEmptyWhenTheyDoNotOverlap)
{
    EXPECT_EQ(intersection({0, 0, 10, 10}, {5, 5, 10, 10}), (PixelRect{5, 5, 5, 5}));
    // The first rectangle covers x 0 to 9 and the second starts at 10, so they share an edge but
    // no pixel.
    EXPECT_TRUE(intersection({0, 0, 10, 10}, {10, 0, 5, 5}).empty());
    EXPECT_TRUE(intersection({0, 0, 10, 10}, {-20, -20, 5, 5}).empty());
}

TEST(Letterbox, KeepsTheAspectWithBarsOnTheLongSide)
{
    struct Case {
        int w, h;
        float aspect;
        PixelRect expected;
    };
    // 1000 wide at 16:9 needs a height of 562.5, rounded to 563; the 437 pixels left over are
    // halved and rounded down to 218. At 2000 × 900 the picture is 1600 wide, with 200 on either
    // side. At 1281 the one spare pixel halves to an offset of 0.
    const Case cases[] = {
        {1920, 1080, 16.0f / 9, {0, 0, 1920, 1080}},   // exact
        {1000, 1000, 16.0f / 9, {0, 218, 1000, 563}},  // bars above and below
        {2000, 900, 16.0f / 9, {200, 0, 1600, 900}},   // bars left and right
        {1281, 720, 16.0f / 9, {0, 0, 1280, 720}},     // a pixel too wide: centred, rounded down
        {800, 600, 0, {0, 0, 800, 600}},               // no aspect: the whole output
        {0, 600, 16.0f / 9, {0, 0, 0, 0}},             // nothing to draw into
    };
    for (const Case& c : cases)
        EXPECT_EQ(letterbox(c.w, c.h, c.aspect), c.expected) << c.w << "x" << c.h;
}

TEST(Letterbox, WindowPointsMapIntoTheViewport)
{
    // A high-density window: 640 × 400 points, 1280 × 800 pixels, picture letterboxed to 1280 × 720.
    PixelRect viewport = letterbox(1280, 800, 16.0f / 9);
    ASSERT_EQ(viewport, (PixelRect{0, 40, 1280, 720}));
    // Points are first scaled to pixels, here by 2, and then taken relative to the viewport: (320,
    // 200) becomes (640, 400) and, less the 40 pixel bar, (640, 360).
    expect_near(window_to_viewport({320, 200}, {640, 400}, {1280, 800}, viewport), {640, 360}, "centre");
    expect_near(window_to_viewport({0, 20}, {640, 400}, {1280, 800}, viewport), {0, 0}, "top left of the picture");
    // Points in a bar are not clamped: they come out negative, or beyond the viewport's size on
    // the far side.
    expect_near(window_to_viewport({0, 0}, {640, 400}, {1280, 800}, viewport), {0, -40}, "in the bar above");
}

} // namespace
} // namespace durak::render
