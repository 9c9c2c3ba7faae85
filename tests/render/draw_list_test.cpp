// Recorded frames and what changed between two of them: the damage must cover every pixel whose
// commands differ, and leave alone what is drawn the same.

#include "render/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace durak::render {
namespace {

constexpr PixelRect kView{0, 0, 400, 300};

// A rectangle as the renderer records an upright quad: bottom left, bottom right, top right, top
// left on the screen.
struct Rect {
    // `shade` goes into the red channel alone, which is enough to make two otherwise equal
    // rectangles differ.
    float x, y, w, h;
    std::uint8_t shade = 200;
    PixelRect clip = kView;
    std::uintptr_t texture = 0;  // a stand-in address: the list never looks behind it
};

void add(DrawList& list, const Rect& r)
{
    Vertex v[4] = {{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, {r.x, r.y}};
    for (Vertex& p : v)
        p.r = r.shade;
    // The same number serves as the pointer and as the reference's second field. Zero gives a null
    // texture, so rectangles are untextured unless a case sets one.
    TextureRef t{reinterpret_cast<SDL_Texture*>(r.texture), r.texture};
    list.add(Shape::Quad, t, v, 4, r.clip, false, false);
}

// The rectangles keep their own clips whatever view is passed, so two recordings can differ in the
// view alone.
DrawList record(const std::vector<Rect>& rects, PixelRect view = kView)
{
    DrawList list;
    list.clear(view);
    for (const Rect& r : rects)
        add(list, r);
    return list;
}

// The whole-pixel box of a rectangle that may lie on fractions, computed with the renderer's own
// bounding_rect() so that expectations round the same way.
PixelRect pixels(const Rect& r) { return bounding_rect({{{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}}); }

// Cutting a contained rectangle by the larger one leaves it unchanged.
bool inside(const PixelRect& small, const PixelRect& big) { return intersection(small, big) == small; }

// Stricter than asking whether the damage as a whole covers r: a rectangle split between two
// damage rectangles does not count. Full damage covers everything.
bool covered_by_one(const PixelRect& r, const Damage& d)
{
    if (d.full)
        return true;
    for (const PixelRect& rect : d.rects)
        if (inside(r, rect))
            return true;
    return false;
}

// True as soon as one damage rectangle shares a pixel with r, which suits checks that something
// was left alone.
bool touched(const PixelRect& r, const Damage& d)
{
    if (d.full)
        return true;
    for (const PixelRect& rect : d.rects)
        if (!intersection(r, rect).empty())
            return true;
    return false;
}

// A table of cards, one far corner left alone by every edit below.
const std::vector<Rect> kScene = {
    {0, 0, 400, 300, 40},        // the felt
    {50, 50, 60, 84},            // three cards
    {90, 60, 60, 84, 180},
    {200, 100, 60, 84, 160},
    {330, 220, 60, 70, 120},     // far away: the corner no edit reaches
};
// Index into kScene itself, not into an edited copy, where removing or inserting at 2 shifts the
// later entries. Change it if the table above is reordered.
constexpr std::size_t kFar = 4;

TEST(DamageFinder, AnUnchangedFrameDamagesNothingAndMatchesEveryCommandInOrder)
{
    DrawList before = record(kScene), now = record(kScene);
    DamageFinder finder;
    Damage damage;
    finder.find(before, now, damage);
    EXPECT_FALSE(damage.full);
    EXPECT_TRUE(damage.rects.empty());
    ASSERT_EQ(finder.matches().size(), kScene.size());
    // A match is an index into the other frame's commands. Here both frames are alike, so command
    // i pairs with command i.
    for (std::size_t i = 0; i < kScene.size(); ++i)
        EXPECT_EQ(finder.matches()[i], static_cast<std::int32_t>(i));
}

TEST(DamageFinder, EveryEditDamagesWhereItWasAndIsAndNotTheFarCorner)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<Rect>&)> edit;
        std::vector<PixelRect> must;  // each inside one damage rectangle
    };
    // A move must damage both the old and the new place, a removal just the old and an insertion
    // just the new. In the reordered row the cards span x 50 to 110 and 90 to 150, y 50 to 134 and
    // 60 to 144, so they overlap in 20 × 74 pixels at (90, 60). Only there can the order show.
    const Case cases[] = {
        {"moved by a fraction", [](auto& s) { s[3].x += 0.4f; }, {pixels(kScene[3]), pixels({200.4f, 100, 60, 84})}},
        {"moved far", [](auto& s) { s[1].x = 250; s[1].y = 10; }, {pixels(kScene[1]), pixels({250, 10, 60, 84})}},
        {"recoloured", [](auto& s) { s[2].shade = 90; }, {pixels(kScene[2])}},
        {"another texture", [](auto& s) { s[2].texture = 0x40; }, {pixels(kScene[2])}},
        {"clipped", [](auto& s) { s[3].clip = {0, 0, 230, 300}; }, {pixels(kScene[3])}},
        {"removed", [](auto& s) { s.erase(s.begin() + 2); }, {pixels(kScene[2])}},
        {"inserted", [](auto& s) { s.insert(s.begin() + 2, Rect{120, 150, 30, 30}); }, {pixels({120, 150, 30, 30})}},
        // The two overlapping cards change places in the order: where they overlap changes.
        {"reordered", [](auto& s) { std::swap(s[1], s[2]); },
         {intersection(pixels(kScene[1]), pixels(kScene[2]))}},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so edits do not pile up from row to row.
        std::vector<Rect> edited = kScene;
        c.edit(edited);
        DrawList before = record(kScene), now = record(edited);
        DamageFinder finder;
        Damage damage;
        finder.find(before, now, damage);
        // Full damage would satisfy every coverage check below, so it has to be ruled out
        // separately.
        EXPECT_FALSE(damage.full) << c.what;
        for (const PixelRect& r : c.must)
            EXPECT_TRUE(covered_by_one(r, damage)) << c.what;
        EXPECT_FALSE(touched(pixels(kScene[kFar]), damage)) << c.what;
    }
}

TEST(DamageFinder, ManyScatteredChangesBecomeAFewRectanglesThatStillCoverEachOne)
{
    std::vector<Rect> before_rects{{0, 0, 400, 300, 40}}, now_rects{{0, 0, 400, 300, 40}};
    std::vector<PixelRect> changed;
    // Twenty marks in five columns and four rows. The last, i = 19, lands at x = 10 + 4 × 78 = 322
    // and y = 10 + 3 × 70 = 220, still inside the 400 × 300 view.
    for (int i = 0; i < 20; ++i) {
        Rect r{static_cast<float>(10 + (i % 5) * 78), static_cast<float>(10 + (i / 5) * 70), 8, 8};
        before_rects.push_back(r);
        // Changed after the old frame took its copy: the mark keeps its place and only its colour
        // differs between the frames.
        r.shade = 10;
        now_rects.push_back(r);
        changed.push_back(pixels(r));
    }
    DamageFinder finder;
    Damage damage;
    finder.find(record(before_rects), record(now_rects), damage);
    ASSERT_FALSE(damage.full);
    EXPECT_LE(damage.rects.size(), static_cast<std::size_t>(kMaxDamageRects));
    for (const PixelRect& r : changed)
        EXPECT_TRUE(covered_by_one(r, damage));
    // Compares each pair once. Disjoint rectangles mean that no pixel is redrawn twice.
    for (std::size_t i = 0; i < damage.rects.size(); ++i)
        for (std::size_t j = i + 1; j < damage.rects.size(); ++j)
            EXPECT_TRUE(intersection(damage.rects[i], damage.rects[j]).empty()) << "overlapping damage rectangles";
}

TEST(DamageFinder, ALargeChangeOrAnotherViewRedrawsEverything)
{
    std::vector<Rect> moved = kScene;
    // One step of shade is enough: the rectangle spans the whole 400 × 300 view, so every pixel is
    // affected.
    moved[0].shade = 41;  // the felt under everything
    DamageFinder finder;
    Damage damage;
    finder.find(record(kScene), record(moved), damage);
    EXPECT_TRUE(damage.full);

    // The commands and their clips are the same and only the view is a pixel wider, yet nothing
    // may be matched: -1 marks a command without a partner.
    finder.find(record(kScene), record(kScene, {0, 0, 401, 300}), damage);
    EXPECT_TRUE(damage.full);
    for (std::int32_t m : finder.matches())
        EXPECT_EQ(m, -1);
}

TEST(DrawList, APictureInsideTheViewIsTheSameWhereverWholePixelsMoveIt)
{
    struct Case {
        const char* what;
        Rect other;
        bool same_picture;
    };
    // The fractions .25 and .5 decide. Going from 20.25 to 120.25 is exactly 100 pixels and from
    // 30.5 to 10.5 exactly 20, so the picture is the same; 120.5 is 100.25 away. The last row
    // moves by exactly 350 pixels but ends at 430.25, past the view's edge at 400, so part of it
    // is cut off.
    const Rect card{20.25f, 30.5f, 60, 84};
    const Case cases[] = {
        {"whole pixels away", {120.25f, 10.5f, 60, 84}, true},
        {"a fraction away", {120.5f, 10.5f, 60, 84}, false},
        {"another size", {120.25f, 10.5f, 61, 84}, false},
        {"across the view's edge", {370.25f, 30.5f, 60, 84}, false},
    };
    for (const Case& c : cases) {
        DrawList a = record({card}), b = record({c.other});
        ASSERT_EQ(b.commands().size(), 1u) << c.what;
        EXPECT_EQ(a.same_picture(a.commands()[0], b, b.commands()[0]), c.same_picture) << c.what;
        // same() also compares the place, so it must be false even where the picture matches.
        EXPECT_FALSE(a.same(a.commands()[0], b, b.commands()[0])) << c.what;
    }
}

TEST(DrawList, CommandsThatCannotChangeAPixelAreNotRecorded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first quad starts at x = 500, right of the 400 wide view. The second ends at 30 while
    // its clip begins at 100. The third has no usable position because its x is not a number.
    DrawList list = record({{500, 10, 20, 20}, {10, 10, 20, 20, 200, PixelRect{100, 100, 50, 50}}, {nan, 0, 10, 10}});
    EXPECT_TRUE(list.commands().empty());
}

// ---- What SDL's software renderer is handed ----------------------------------------------------------

// Corners of an upright rectangle as the renderer records them: bottom left, bottom right, top
// right, top left on the screen, with the texture the right way up.
std::vector<Vertex> upright(float x0, float y0, float x1, float y1)
{
    // Each vertex lists position, four colour channels, then texture coordinates. v is 1 on the
    // bottom edge and 0 on the top one.
    return {{x0, y1, 255, 255, 255, 255, 0, 1}, {x1, y1, 255, 255, 255, 255, 1, 1},
            {x1, y0, 255, 255, 255, 255, 1, 0}, {x0, y0, 255, 255, 255, 255, 0, 0}};
}

float doubled_area(const Vertex& a, const Vertex& b, const Vertex& c)
{
    // The cross product of two edges. Its sign depends on the winding, hence fabs. For (0, 0),
    // (10, 0), (0, 10) it gives 100, twice the area of 50.
    return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

TEST(SoftwareTriangles, AnUprightQuadStartsAtItsTopLeftCornerSoSdlCopiesItAsARectangle)
{
    TriangleList out;
    std::vector<Vertex> quad = upright(10, 20, 1210, 700);  // far beyond what SDL's triangles survive
    software_triangles(Shape::Quad, quad.data(), 4, {0, 0, 1280, 720}, out);
    ASSERT_EQ(out.vertices.size(), 4u);
    // Both triangles share the diagonal from vertex 0 to vertex 2. The input starts at the bottom
    // left, so the corners must have been reordered for vertex 0 to be the top left and vertex 2
    // the bottom right, as checked next.
    EXPECT_EQ(out.indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(out.vertices[0].x, 10);
    EXPECT_EQ(out.vertices[0].y, 20);
    EXPECT_EQ(out.vertices[2].x, 1210);
    EXPECT_EQ(out.vertices[2].y, 700);
}

TEST(SoftwareTriangles, AnythingElseComesAsSmallTrianglesThatNoTwoMakeARectangle)
{
    struct Case {
        const char* what;
        std::vector<Vertex> quad;
    };
    std::vector<Vertex> turned = upright(0, 0, 600, 400);
    for (Vertex& v : turned) {  // by a few degrees about the middle of the view
        // Both offsets are taken before either coordinate is overwritten, since each new one needs
        // both old ones. The factors are the cosine and sine of 0.1 radians, about 5.7 degrees.
        float x = v.x - 200, y = v.y - 150;
        v.x = 200 + x * 0.995f - y * 0.0998f;
        v.y = 150 + x * 0.0998f + y * 0.995f;
    }
    std::vector<Vertex> quarter = upright(50, 50, 150, 250);  // upright, its texture a quarter turned
    for (Vertex& v : quarter)
        std::swap(v.u, v.v);
    std::vector<Vertex> giant = upright(-20000, -20000, 20000, 20000);  // would be scaled whole first
    const Case cases[] = {{"turned and large", turned}, {"texture turned", quarter}, {"many views large", giant}};
    for (const Case& c : cases) {
        TriangleList out;
        software_triangles(Shape::Quad, c.quad.data(), 4, kView, out);
        ASSERT_FALSE(out.indices.empty()) << c.what;
        // As many vertices as indices means that none is shared, so two neighbouring triangles
        // cannot be taken for the halves of one rectangle.
        ASSERT_EQ(out.indices.size(), out.vertices.size()) << c.what << ": every triangle its own vertices";
        for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) {
            const Vertex& a = out.vertices[static_cast<std::size_t>(out.indices[i])];
            const Vertex& b = out.vertices[static_cast<std::size_t>(out.indices[i + 1])];
            const Vertex& d = out.vertices[static_cast<std::size_t>(out.indices[i + 2])];
            EXPECT_LE(doubled_area(a, b, d) / 2, kMaxTriangleArea) << c.what;
        }
    }
    // Cut, the turned quad still covers all of itself inside the view.
    TriangleList out;
    // The areas of the pieces must add up to the area of the quad, here about 600 × 400 = 240000.
    // A gap would make the sum smaller, an overlap larger. The one pixel of tolerance absorbs
    // float rounding over many pieces.
    software_triangles(Shape::Quad, turned.data(), 4, {0, 0, 4000, 4000}, out);
    float sum = 0;
    for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3)
        sum += doubled_area(out.vertices[static_cast<std::size_t>(out.indices[i])],
                            out.vertices[static_cast<std::size_t>(out.indices[i + 1])],
                            out.vertices[static_cast<std::size_t>(out.indices[i + 2])]) / 2;
    // The quad's own area, as two triangles on either side of the diagonal from corner 0 to corner
    // 2.
    float whole = (doubled_area(turned[0], turned[1], turned[2]) + doubled_area(turned[0], turned[2], turned[3])) / 2;
    EXPECT_NEAR(sum, whole, 1.0f);
}

TEST(SoftwareTriangles, ANineSlicedPanelIsNineRectanglesAndAFeatheredShapeAllTriangles)
{
    std::vector<Vertex> grid;
    // Four by four grid points bound three by three cells. With x in the inner loop, the point in
    // a given row and column is at row × 4 + column.
    const float xs[4] = {10, 30, 170, 190}, ys[4] = {100, 80, 20, 0};  // rows bottom up, as recorded
    for (float y : ys)
        for (float x : xs)
            grid.push_back({x, y});
    TriangleList out;
    software_triangles(Shape::NineSlice, grid.data(), 16, kView, out);
    // Each cell has four vertices of its own, 36 in all, although the grid has just 16 points.
    ASSERT_EQ(out.vertices.size(), 9u * 4u);
    for (std::size_t cell = 0; cell < 9; ++cell) {
        // Vertices 0 and 2 are opposite corners. With the first at the top left, neither of its
        // coordinates may exceed the other's.
        const Vertex* v = &out.vertices[cell * 4];
        EXPECT_LE(v[0].x, v[2].x);
        EXPECT_LE(v[0].y, v[2].y) << "each cell from its top left";
    }

    std::vector<Vertex> feathered = upright(100, 100, 140, 130);
    // The outer ring lies one pixel beyond the inner quad and is fully transparent, so opacity
    // fades out across that pixel. The inner four corners have to come first, then the outer four.
    for (const Vertex& v : upright(99, 99, 141, 131)) {
        feathered.push_back(v);
        feathered.back().a = 0;
    }
    software_triangles(Shape::FeatheredQuad, feathered.data(), 8, kView, out);
    // Ten triangles: two for the middle and two for each of the four sides. The list still held
    // the panel's 36 vertices, so the count of 30 also shows that a call replaces the old content.
    EXPECT_EQ(out.indices.size(), 30u);
    EXPECT_EQ(out.vertices.size(), 30u) << "no rectangle beside the fringe's triangles";
}

} // namespace
} // namespace durak::render
