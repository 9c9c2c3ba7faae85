// The pictures of the special throws and takes: a figure per set, drawn like the other sprites
// (flat shapes with a darker rim and a light shine) so that they sit well over the cards. "pk" a
// ball of lightning and the storm's bolts; "pr" a crossbow with its bolt, a dragon and its fire; "jk" a jester;
// "kv" a knife, a revolver and its flash; "ay" a cigarette with its smoke, a bat and its hit.

#include <algorithm>
#include <cmath>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

constexpr float kPi = 3.14159265f;

// The bounds are in design units, the space every painter's coordinates use, whereas width() and
// height() below serve to size layers and blurs. Passing the whole canvas means no shape needs its
// own bounding box.
Bounds all_of(const Canvas& c) { return {0, 0, c.design_width(), c.design_height()}; }

// A filled shape with a rim of `rim` design units in the rim colour.
template <typename Distance, typename Shade>
void rimmed(Canvas& c, const Distance& d, float rim, Color rim_colour, const Shade& shade)
{
    // The grown shape goes down first and the shape itself covers its middle, leaving a band `rim`
    // wide outside the edge. In the other order the rim colour would hide the shading. Distances
    // are negative inside, so subtracting grows a shape and adding shrinks it.
    Bounds b = all_of(c);
    c.fill(b, [&](Vec2 p) { return d(p) - rim; }, rim_colour);
    c.fill(b, d, shade);
}

// Ball lightning: a glowing sphere of violet plasma with a white-hot heart, crackling arcs running
// from the heart to its skin and sparks jumping off it. The arcs are uneven on purpose, so that the
// throw's spin reads as a spin.
void ball(Canvas& c)
{
    // One side length serves both axes, so this painter needs a square canvas; flash, smoke and
    // hit work the same way, and all four are listed as 256 by 256 in special_sprites.
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    float r = s * 0.36f;
    Canvas halo(c.width(), c.height(), s);
    halo.fill(all_of(halo), [=](Vec2 p) { return sdf::circle(p, mid, r * 1.22f); }, rgb(0x7C4DFF, 0.75f));
    // The blur follows the canvas's width, so the glow keeps its proportion at any raster size.
    // Integer division would give 0 on a canvas narrower than 12, hence the floor of 1. The halo
    // has its own layer because blurring `c` would smear whatever is already there.
    halo.blur(std::max(1, c.width() / 12));
    c.composite(halo);
    c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, mid, r); }, [=](Vec2 p) {
        // t runs from 0 at the centre to 1 at the skin. Both colour ramps give `inner` at t =
        // 0.55, so they meet without a seam: t = 0.275 is halfway from white to inner, t = 0.775
        // halfway from inner to dark violet.
        float t = std::clamp((p - mid).length() / r, 0.0f, 1.0f);
        float swirl = value_noise({p.x / (s * 0.08f), p.y / (s * 0.08f)}, 11);
        Color inner = mix(rgb(0xB3E5FC), rgb(0x4FC3F7), swirl);
        return t < 0.55f ? mix(rgb(0xFFFFFF), inner, t / 0.55f) : mix(inner, rgb(0x311B92), (t - 0.55f) / 0.45f);
    });
    c.fill(all_of(c), [=](Vec2 p) { return sdf::ring(sdf::circle(p, mid, r), s * 0.012f); }, rgb(0xB388FF));
    // Five arcs from the heart outwards, each bending at three points.
    constexpr int kArcs = 5;
    Canvas arcs(c.width(), c.height(), s);
    for (int i = 0; i < kArcs; ++i) {
        // The arcs start from even steps of 72 degrees. The hash adds a turn scaled by 0.4
        // radians, about 23 degrees, which makes the gaps uneven while neighbours keep their
        // order.
        float a = static_cast<float>(i) * 2 * kPi / kArcs + 0.4f * hash01(i, 1, 5);
        // `side` is `dir` turned by a quarter, so each point below is a distance out along the arc
        // plus a sideways kick.
        Vec2 dir{std::cos(a), std::sin(a)}, side{-dir.y, dir.x};
        Vec2 points[5];
        for (int k = 0; k < 5; ++k) {
            // The five points lie at 0.12, 0.34, 0.56, 0.78 and 1.08 of the radius. The extra
            // factor on the last one carries the arc just through the skin, still within the
            // halo's 1.22.
            float along = r * (0.12f + 0.22f * static_cast<float>(k)) * (k == 4 ? 1.08f : 1.0f);
            // The two ends get no kick, so an arc starts and finishes on its own ray; the hash is
            // centred on zero so that the middle points can bend to either side.
            float jag = (k == 0 || k == 4) ? 0.0f : (hash01(i, k, 7) - 0.5f) * r * 0.42f;
            points[k] = mid + dir * along + side * jag;
        }
        arcs.fill(all_of(arcs), [&](Vec2 p) { return zigzag(p, points, 5, s * 0.011f); }, rgb(0xFFFFFF));
    }
    // The copy has to be taken before the blur, because the sharp arcs are still needed to go on
    // top of their own glow.
    Canvas arc_glow = arcs;
    arc_glow.blur(std::max(1, c.width() / 48));
    c.composite(arc_glow);
    c.composite(arcs);
    // The white-hot heart and a shine on the skin.
    Canvas heart(c.width(), c.height(), s);
    // The heart comes after the arcs and reaches 0.2 of the radius, so it covers their inner ends
    // at 0.12.
    heart.fill(all_of(heart), [=](Vec2 p) { return sdf::circle(p, mid, r * 0.2f); }, rgb(0xFFFFFF));
    heart.blur(std::max(1, c.width() / 40));
    c.composite(heart);
    c.fill(all_of(c), [=](Vec2 p) { return sdf::ellipse(p, mid + Vec2{-r * 0.42f, -r * 0.55f}, {r * 0.22f, r * 0.1f}); },
           rgb(0xFFFFFF, 0.55f));
    // Sparks just off the skin.
    for (int i = 0; i < 4; ++i) {
        // Steps of 1.7 radians, about 97 degrees, keep the four sparks from sitting in a regular
        // cross. Each centre is 1.18 * 0.36 = 0.425 of the side from the middle, and with the
        // star's 0.045 that makes 0.47, just inside the canvas edge at 0.5.
        float a = 0.9f + static_cast<float>(i) * 1.7f;
        Vec2 at = mid + Vec2{std::cos(a), std::sin(a)} * (r * 1.18f);
        c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, at, s * 0.045f, s * 0.012f, 4, 15.0f * static_cast<float>(i)); },
               rgb(0xE1F5FE));
    }
}

void lightning(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    // The last entry repeats the first, and the count given to polygon leaves it out: 8 entries,
    // count 7. The other outlines in these painters are laid out the same way, so moving a first
    // corner means moving the last entry too.
    const Vec2 bolt[8] = {{w * 0.62f, 0},          {w * 0.18f, h * 0.52f}, {w * 0.46f, h * 0.52f},
                          {w * 0.28f, h},          {w * 0.86f, h * 0.40f}, {w * 0.56f, h * 0.40f},
                          {w * 0.82f, h * 0.02f},  {w * 0.62f, 0}};
    auto shape = [&](Vec2 p) { return sdf::polygon(p, bolt, 7); };
    // The storm's bolt: white-hot inside, pale blue towards its violet rim, in a blue glow.
    Canvas glow(c.width(), c.height(), w);
    glow.fill(all_of(glow), [&](Vec2 p) { return shape(p) - w * 0.06f; }, rgb(0x80D8FF, 0.7f));
    glow.blur(std::max(1, c.width() / 16));
    c.composite(glow);
    rimmed(c, shape, w * 0.025f, rgb(0x4527A0), [&](Vec2 p) { return mix(rgb(0xE1F5FE), rgb(0x4FC3F7), p.y / h); });
    // Adding to the distance pulls the edge inwards by 5% of the width, so the white core appears
    // only where the bolt is more than twice that thick and fades out towards the points.
    c.fill(all_of(c), [&](Vec2 p) { return shape(p) + w * 0.05f; }, rgb(0xFFFFFF, 0.85f));
}

void crossbow(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Color wood = rgb(0x7A4A22), wood_dark = rgb(0x3E2410), steel = rgb(0x9AA3AD), steel_dark = rgb(0x3A4048);
    // The stock, from the butt at the bottom to the nose at the top.
    auto stock = [=](Vec2 p) { return sdf::box(p, {w / 2, h * 0.58f}, {w * 0.055f, h * 0.4f}, w * 0.03f); };
    rimmed(c, stock, w * 0.012f, wood_dark, [=](Vec2 p) {
        // The sine is moved from -1..1 to 0..1, and the noise shifts its phase so that the stripes
        // waver. These constants are plain design units, not fractions of w: one stripe is 2 * pi
        // / 0.2, about 31 units, whatever the design size.
        float grain = 0.5f + 0.5f * std::sin(p.y * 0.2f + value_noise({p.x / 10, p.y / 40}, 3) * 4);
        return mix(wood, lighter(wood, 0.2f), grain * 0.5f);
    });
    // The prod: a bow bent towards the shooter, across the nose.
    Vec2 centre{w / 2, h * 0.62f};
    float radius = w * 0.52f;
    auto prod = [=](Vec2 p) {
        float ring = sdf::ring(sdf::circle(p, centre, radius), h * 0.028f);
        // y grows downwards, so p.y minus a limit is negative above that limit. Intersecting with
        // it keeps only the part of the ring above 0.36 of the height.
        return sdf::intersect(ring, p.y - h * 0.36f);
    };
    rimmed(c, prod, w * 0.01f, steel_dark, [=](Vec2 p) { return mix(lighter(steel, 0.3f), steel, (p.y - h * 0.1f) / (h * 0.3f)); });
    // The string from the prod's tips to the nut, drawn back.
    float tip_dy = std::sqrt(std::max(0.0f, radius * radius - (h * 0.36f - centre.y) * (h * 0.36f - centre.y)));
    // The nut is also where the bolt's tail starts below, at 0.55 of the height, so the two have
    // to move together.
    Vec2 left{centre.x - tip_dy, h * 0.36f}, right{centre.x + tip_dy, h * 0.36f}, nut{w / 2, h * 0.55f};
    c.fill(all_of(c), [=](Vec2 p) { return sdf::unite(sdf::segment(p, left, nut, w * 0.005f), sdf::segment(p, right, nut, w * 0.005f)); },
           rgb(0xF1E3C8));
    // The bolt in its groove, and the trigger.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::segment(p, {w / 2, h * 0.55f}, {w / 2, h * 0.12f}, w * 0.012f); }, rgb(0xD9C39A));
    const Vec2 head[4] = {{w / 2, h * 0.03f}, {w * 0.53f, h * 0.13f}, {w * 0.47f, h * 0.13f}, {w / 2, h * 0.03f}};
    c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, head, 3); }, steel);
    c.fill(all_of(c), [=](Vec2 p) { return sdf::ring(sdf::circle(p, {w * 0.5f, h * 0.78f}, w * 0.04f), w * 0.008f); }, steel_dark);
}

void crossbow_bolt(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    // The shaft starts at 0.15 of the height, above the head's base at 0.18, so the head painted
    // afterwards covers the joint.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::segment(p, {w / 2, h * 0.15f}, {w / 2, h * 0.92f}, w * 0.07f); }, rgb(0xC8A36A));
    const Vec2 head[4] = {{w / 2, 0}, {w * 0.8f, h * 0.18f}, {w * 0.2f, h * 0.18f}, {w / 2, 0}};
    c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, head, 3) - w * 0.02f; }, rgb(0x37474F));
    c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, head, 3); }, rgb(0xCFD8DC));
    for (float side : {-1.0f, 1.0f}) {
        // `side` mirrors only the outer corner, to 0.08 or 0.92 of the width; the corners on the
        // shaft are shared by both vanes.
        const Vec2 vane[4] = {{w / 2, h * 0.74f}, {w / 2 + side * w * 0.42f, h * 0.96f}, {w / 2, h * 0.9f}, {w / 2, h * 0.74f}};
        c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, vane, 3); }, rgb(0xC62828));
    }
}

void dragon(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Color scale = rgb(0x2E7D32), belly = rgb(0xC0CA33), rim = rgb(0x0B2E12), wing = rgb(0x1B5E20, 0.92f);
    // Wings: two bat-like fans spread above the body.
    for (float side : {-1.0f, 1.0f}) {
        // The wings are painted before the body so that the torso comes in front of them. Their
        // colours are slightly translucent, so a little of the dark rim fill shows through the
        // membrane.
        Vec2 root{w * 0.45f + side * w * 0.05f, h * 0.5f};
        const Vec2 fan[6] = {root, {root.x + side * w * 0.42f, h * 0.04f}, {root.x + side * w * 0.36f, h * 0.3f},
                             {root.x + side * w * 0.3f, h * 0.22f}, {root.x + side * w * 0.2f, h * 0.44f}, root};
        auto shape = [&](Vec2 p) { return sdf::polygon(p, fan, 5); };
        rimmed(c, shape, w * 0.006f, rim, [&](Vec2 p) { return mix(wing, rgb(0x66BB6A, 0.92f), p.y / h); });
        for (int rib = 1; rib <= 3; ++rib)
            c.fill(all_of(c), [&](Vec2 p) { return sdf::segment(p, root, fan[rib], w * 0.004f); }, rim);
    }
    // Tail, body, neck and head.
    auto tail = [=](Vec2 p) {
        float d = 1e9f;
        for (int i = 0; i < 8; ++i) {
            float t0 = static_cast<float>(i) / 8, t1 = static_cast<float>(i + 1) / 8;
            // The tail is a chain of eight straight pieces along a sine curve. It sags to 0.80 of
            // the height a third of the way along, and then rises to 0.44 at the tip.
            Vec2 a{w * 0.35f - t0 * w * 0.3f, h * 0.62f + std::sin(t0 * kPi * 1.5f) * h * 0.18f};
            Vec2 b{w * 0.35f - t1 * w * 0.3f, h * 0.62f + std::sin(t1 * kPi * 1.5f) * h * 0.18f};
            // The half width falls piece by piece from 0.0625 to 0.01 of the height. Using t1
            // makes the last piece the thinnest while keeping it above zero.
            d = std::min(d, sdf::segment(p, a, b, h * (0.07f - 0.06f * t1)));
        }
        return d;
    };
    auto body = [=](Vec2 p) {
        float torso = sdf::ellipse(p, {w * 0.48f, h * 0.62f}, {w * 0.17f, h * 0.13f});
        float neck = sdf::segment(p, {w * 0.6f, h * 0.58f}, {w * 0.76f, h * 0.38f}, h * 0.055f);
        float head = sdf::ellipse(p, {w * 0.82f, h * 0.36f}, {w * 0.085f, h * 0.06f});
        // Joining all the parts into one distance before rimming gives a single outline round the
        // whole animal; rimming them one by one would draw dark lines across the joints.
        return sdf::unite(sdf::unite(torso, neck), sdf::unite(head, tail(p)));
    };
    rimmed(c, body, w * 0.007f, rim, [=](Vec2 p) {
        float scales = 0.5f + 0.5f * std::sin(p.x * 0.35f) * std::sin(p.y * 0.35f);
        // The belly colour is chosen by height alone, so the low bend of the tail takes it as
        // well.
        Color base = p.y > h * 0.66f ? belly : scale;
        return mix(base, lighter(base, 0.25f), scales * 0.35f);
    });
    // Horns, an eye and the open jaw where the fire comes from.
    for (float dx : {0.0f, 0.035f}) {
        const Vec2 horn[4] = {{w * (0.79f + dx), h * 0.31f}, {w * (0.76f + dx), h * 0.18f}, {w * (0.81f + dx), h * 0.3f}, {w * (0.79f + dx), h * 0.31f}};
        c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, horn, 3) - w * 0.004f; }, rgb(0xEEE6C8));
    }
    c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, {w * 0.84f, h * 0.34f}, w * 0.013f); }, rgb(0xFFEB3B));
    // Both radii are fractions of the width, so the slit pupil keeps its form if the design's
    // proportions change.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::ellipse(p, {w * 0.842f, h * 0.34f}, {w * 0.004f, w * 0.011f}); }, rgb(0x000000));
    const Vec2 jaw[4] = {{w * 0.86f, h * 0.38f}, {w * 0.92f, h * 0.37f}, {w * 0.9f, h * 0.41f}, {w * 0.86f, h * 0.38f}};
    c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, jaw, 3); }, rgb(0xB71C1C));
}

void fire(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    // A stream that widens from the mouth on the left; its edge flickers with noise.
    auto stream = [=](Vec2 p) {
        float t = std::clamp(p.x / w, 0.0f, 1.0f);
        // The root makes the stream open quickly and then level off: the half height is 0.06h at
        // the mouth, already 0.26h a quarter of the way along, and 0.46h at the far end.
        float half = h * (0.06f + 0.4f * std::sqrt(t));
        // Multiplying by t holds the edge still at the mouth and lets it flicker more the further
        // the fire travels.
        float flicker = (value_noise({p.x / 30, p.y / 18}, 7) - 0.5f) * h * 0.18f * t;
        // This is a vertical distance, not the nearest one to the sloping edge, so the glow's
        // offset below thickens the stream up and down.
        return std::fabs(p.y - h / 2) - half + flicker;
    };
    auto inside = [=](Vec2 p) { return sdf::intersect(stream(p), sdf::intersect(-p.x, p.x - w * 0.98f)); };
    Canvas glow(c.width(), c.height(), w);
    glow.fill(all_of(glow), [&](Vec2 p) { return inside(p) - h * 0.05f; }, rgb(0xFF6F00, 0.6f));
    glow.blur(std::max(1, c.width() / 30));
    c.composite(glow);
    c.fill(all_of(c), inside, [=](Vec2 p) {
        // `core` is 0 on the centre line and 1 at the edge before flicker. It repeats the half
        // height from `stream`, so a change to one needs the same change in the other. The clamp
        // in the next line matters at the far edge, where 0.8 + 0.3 passes 1.
        float core = std::fabs(p.y - h / 2) / (h * (0.06f + 0.4f * std::sqrt(std::clamp(p.x / w, 0.0f, 1.0f))));
        return mix(rgb(0xFFF9C4), rgb(0xD84315, 0.9f), std::clamp(core * 0.8f + p.x / w * 0.3f, 0.0f, 1.0f));
    });
}

void jester(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Vec2 face{w / 2, h * 0.56f};
    // The three-pointed hat, red and blue as a court jester's motley, with gold bells.
    const Vec2 points[3][4] = {
        {{w * 0.28f, h * 0.42f}, {w * 0.02f, h * 0.1f}, {w * 0.42f, h * 0.32f}, {w * 0.28f, h * 0.42f}},
        {{w * 0.38f, h * 0.36f}, {w * 0.5f, h * 0.02f}, {w * 0.62f, h * 0.36f}, {w * 0.38f, h * 0.36f}},
        {{w * 0.72f, h * 0.42f}, {w * 0.98f, h * 0.1f}, {w * 0.58f, h * 0.32f}, {w * 0.72f, h * 0.42f}},
    };
    Color cloth[3] = {rgb(0xC62828), rgb(0x1565C0), rgb(0xC62828)};
    for (int i = 0; i < 3; ++i) {
        auto shape = [&](Vec2 p) { return sdf::polygon(p, points[i], 3); };
        rimmed(c, shape, w * 0.012f, rgb(0x1A1A2E), [&](Vec2 p) { return mix(lighter(cloth[i], 0.2f), cloth[i], p.y / (h * 0.4f)); });
        // Entry 1 of each outline is the tip of its point, which is where the bell hangs;
        // reordering the corners would move the bells.
        c.fill(all_of(c), [&](Vec2 p) { return sdf::circle(p, points[i][1], w * 0.05f); }, rgb(0x8D6E00));
        c.fill(all_of(c), [&](Vec2 p) { return sdf::circle(p, points[i][1], w * 0.04f); }, rgb(0xFFD54F));
    }
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w / 2, h * 0.38f}, {w * 0.27f, h * 0.035f}, h * 0.02f); }, rgb(0xFFD54F));
    // The ruff, then the white face with its grin and diamond marks.
    for (int i = 0; i < 9; ++i) {
        // The nine discs run from 0.14 to 0.86 of the width. Their spacing of 0.09 is less than
        // their diameter of 0.14, so they overlap into a frill, and it begins and ends in white.
        float x = w * (0.14f + 0.09f * static_cast<float>(i));
        c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, {x, h * 0.84f}, w * 0.07f); }, i % 2 ? rgb(0xE53935) : rgb(0xFFFFFF));
    }
    auto head = [=](Vec2 p) { return sdf::ellipse(p, face, {w * 0.27f, h * 0.22f}); };
    // The face reaches 0.22h either way from its centre, so the blend runs from 0.28 to 0.72 and
    // needs no clamp.
    rimmed(c, head, w * 0.012f, rgb(0x3E2723), [=](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xECEFF1), (p.y - face.y) / h + 0.5f); });
    for (float side : {-1.0f, 1.0f}) {
        Vec2 eye{face.x + side * w * 0.1f, face.y - h * 0.05f};
        const Vec2 mark[5] = {{eye.x, eye.y - h * 0.06f}, {eye.x + w * 0.035f, eye.y}, {eye.x, eye.y + h * 0.06f}, {eye.x - w * 0.035f, eye.y}, {eye.x, eye.y - h * 0.06f}};
        c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, mark, 4); }, side < 0 ? rgb(0x1565C0) : rgb(0xC62828));
        c.fill(all_of(c), [&](Vec2 p) { return sdf::circle(p, eye, w * 0.022f); }, rgb(0x111111));
    }
    c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, {face.x, face.y + h * 0.03f}, w * 0.035f); }, rgb(0xE53935));
    // A wide grin: the lower half of a ring.
    c.fill(all_of(c), [=](Vec2 p) {
        // The limit minus p.y is negative below the limit, the reverse of the crossbow's cut. The
        // cut lies 0.05h under the ring's centre, so a little less than half the ring is left.
        return sdf::intersect(sdf::ring(sdf::circle(p, {face.x, face.y + h * 0.02f}, w * 0.16f), w * 0.018f), face.y + h * 0.07f - p.y);
    }, rgb(0xB71C1C));
}

void knife(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    // Handle on the left, blade to the right with its point.
    auto handle = [=](Vec2 p) { return sdf::box(p, {w * 0.2f, h / 2}, {w * 0.17f, h * 0.2f}, h * 0.12f); };
    rimmed(c, handle, w * 0.008f, rgb(0x2B1608), [=](Vec2 p) { return mix(rgb(0x8D5524), rgb(0x5D3412), std::fabs(p.y - h / 2) / (h * 0.2f)); });
    for (float x : {0.12f, 0.22f, 0.3f})
        c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, {w * x, h / 2}, h * 0.045f); }, rgb(0xD7CCC8));
    // The guard bridges the gap between the handle's end at 0.37 of the width and the blade's
    // start at 0.4.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w * 0.385f, h / 2}, {w * 0.018f, h * 0.34f}, h * 0.04f); }, rgb(0x795548));
    const Vec2 blade[5] = {{w * 0.4f, h * 0.34f}, {w * 0.86f, h * 0.32f}, {w * 0.99f, h * 0.5f}, {w * 0.4f, h * 0.68f}, {w * 0.4f, h * 0.34f}};
    auto shape = [&](Vec2 p) { return sdf::polygon(p, blade, 4); };
    rimmed(c, shape, w * 0.005f, rgb(0x37474F), [&](Vec2 p) { return mix(rgb(0xF5F7F8), rgb(0x90A4AE), (p.y - h * 0.3f) / (h * 0.4f)); });
    c.fill(all_of(c), [=](Vec2 p) { return sdf::segment(p, {w * 0.42f, h * 0.42f}, {w * 0.84f, h * 0.4f}, h * 0.012f); }, rgb(0xFFFFFF, 0.8f));
}

void revolver(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Color steel = rgb(0x455A64), dark = rgb(0x1C262B), shine = rgb(0xB0BEC5);
    // The barrel points right; the grip hangs down to the left.
    const Vec2 grip[5] = {{w * 0.2f, h * 0.42f}, {w * 0.34f, h * 0.44f}, {w * 0.3f, h * 0.95f}, {w * 0.1f, h * 0.9f}, {w * 0.2f, h * 0.42f}};
    auto grip_shape = [&](Vec2 p) { return sdf::polygon(p, grip, 4); };
    // The grip goes first so that the frame, which reaches down to 0.48 of the height, covers its
    // top edge.
    rimmed(c, grip_shape, w * 0.008f, rgb(0x2B1608), [&](Vec2 p) {
        float grain = 0.5f + 0.5f * std::sin(p.y * 0.3f + p.x * 0.1f);
        return mix(rgb(0x6D3B17), rgb(0x9C5A2B), grain);
    });
    auto frame = [=](Vec2 p) { return sdf::box(p, {w * 0.3f, h * 0.36f}, {w * 0.13f, h * 0.12f}, h * 0.04f); };
    auto barrel = [=](Vec2 p) { return sdf::box(p, {w * 0.66f, h * 0.3f}, {w * 0.3f, h * 0.055f}, h * 0.02f); };
    auto cylinder = [=](Vec2 p) { return sdf::box(p, {w * 0.42f, h * 0.34f}, {w * 0.08f, h * 0.11f}, h * 0.05f); };
    // One joined distance gives the frame, barrel and cylinder a common outline, as with the
    // dragon's body.
    auto body = [=](Vec2 p) { return sdf::unite(sdf::unite(frame(p), barrel(p)), cylinder(p)); };
    rimmed(c, body, w * 0.008f, dark, [=](Vec2 p) { return mix(shine, steel, std::clamp((p.y - h * 0.2f) / (h * 0.25f), 0.0f, 1.0f)); });
    for (float x : {0.38f, 0.42f, 0.46f})
        c.fill(all_of(c), [=](Vec2 p) { return sdf::segment(p, {w * x, h * 0.26f}, {w * x, h * 0.42f}, w * 0.005f); }, dark);
    // Hammer, front sight and the trigger in its guard.
    const Vec2 hammer[4] = {{w * 0.18f, h * 0.26f}, {w * 0.1f, h * 0.14f}, {w * 0.22f, h * 0.24f}, {w * 0.18f, h * 0.26f}};
    c.fill(all_of(c), [&](Vec2 p) { return sdf::polygon(p, hammer, 3) - w * 0.006f; }, dark);
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w * 0.93f, h * 0.23f}, {w * 0.012f, h * 0.03f}); }, dark);
    // The guard is painted after the frame, so its upper arc would show across the steel. The cut
    // at 0.47h removes that arc, yet leaves the ends just inside the frame's lower edge at 0.48h.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::intersect(sdf::ring(sdf::circle(p, {w * 0.4f, h * 0.5f}, h * 0.08f), h * 0.014f), h * 0.47f - p.y); }, dark);
}

void flash(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Canvas glow(c.width(), c.height(), s);
    glow.fill(all_of(glow), [=](Vec2 p) { return sdf::circle(p, mid, s * 0.34f); }, rgb(0xFFB300, 0.8f));
    glow.blur(std::max(1, c.width() / 10));
    c.composite(glow);
    c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, mid, s * 0.48f, s * 0.17f, 9, 10); }, rgb(0xFF6F00));
    // Nine points stand 40 degrees apart, so turning this star 20 degrees further than the orange
    // one puts its points midway between the others.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, mid, s * 0.36f, s * 0.14f, 9, 30); }, rgb(0xFFEB3B));
    c.fill(all_of(c), [=](Vec2 p) { return sdf::circle(p, mid, s * 0.12f); }, rgb(0xFFFFFF));
}

void cigarette(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Vec2 mid{w * 0.5f, h * 0.5f};
    auto paper = [=](Vec2 p) { return sdf::box(p, {w * 0.5f, mid.y}, {w * 0.42f, h * 0.16f}, h * 0.05f); };
    rimmed(c, paper, w * 0.005f, rgb(0x9E9E9E), [=](Vec2 p) {
        // Truncating the coordinates gives every speckle the size of one design unit. The limit of
        // 0.3 must agree with the gold band below, which hides the seam between filter and paper.
        if (p.x < w * 0.3f)  // the filter, cork with speckles
            return hash01(static_cast<int>(p.x), static_cast<int>(p.y), 9) > 0.85f ? rgb(0xA1582A) : rgb(0xE08E45);
        return mix(rgb(0xFFFFFF), rgb(0xE0E0E0), std::fabs(p.y - mid.y) / (h * 0.16f));
    });
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w * 0.3f, mid.y}, {w * 0.006f, h * 0.16f}); }, rgb(0xC9A227));
    // Grey ash and the glowing tip on the right.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w * 0.885f, mid.y}, {w * 0.035f, h * 0.16f}, h * 0.05f); }, rgb(0x757575));
    Canvas glow(c.width(), c.height(), w);
    glow.fill(all_of(glow), [=](Vec2 p) { return sdf::circle(p, {w * 0.93f, mid.y}, h * 0.2f); }, rgb(0xFF3D00, 0.8f));
    glow.blur(std::max(1, c.width() / 40));
    c.composite(glow);
    // The tip is painted after the glow has been laid down, so it keeps a crisp edge over the
    // blur.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::box(p, {w * 0.93f, mid.y}, {w * 0.02f, h * 0.15f}, h * 0.05f); }, rgb(0xFFAB40));
}

void smoke(Canvas& c)
{
    float s = c.design_width();
    c.fill(all_of(c), [=](Vec2 p) {
        // The four puffs are merged into one distance and filled once. Separate translucent fills
        // would build up where they overlap and show the circles.
        float d = sdf::circle(p, {s * 0.5f, s * 0.55f}, s * 0.22f);
        d = sdf::unite(d, sdf::circle(p, {s * 0.34f, s * 0.45f}, s * 0.16f));
        d = sdf::unite(d, sdf::circle(p, {s * 0.66f, s * 0.42f}, s * 0.17f));
        d = sdf::unite(d, sdf::circle(p, {s * 0.5f, s * 0.3f}, s * 0.14f));
        return d + (value_noise({p.x / 14, p.y / 14}, 4) - 0.5f) * s * 0.06f;
    }, rgb(0xCFD8DC, 0.55f));
    // This blurs the canvas itself rather than a layer, so anything already on it is softened too;
    // the painter expects to start from an empty canvas.
    c.blur(std::max(1, c.width() / 24));
}

void bat(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    // The thick barrel on the left narrows to the handle and its knob on the right.
    auto shape = [=](Vec2 p) {
        float t = std::clamp(p.x / w, 0.0f, 1.0f);
        // The two slopes meet at t = 0.55, where 0.3 - 0.55 * 0.12 = 0.234, so the outline has no
        // step there. Changing one of these numbers means working out the others again. At the
        // handle's end, t = 0.93, the half height is 0.12h.
        float half = h * (t < 0.55f ? 0.3f - t * 0.12f : 0.234f - (t - 0.55f) * 0.3f);
        float body = sdf::intersect(std::fabs(p.y - h / 2) - half, sdf::intersect(w * 0.02f - p.x, p.x - w * 0.93f));
        float tip = sdf::circle(p, {w * 0.1f, h / 2}, h * 0.3f);
        float knob = sdf::ellipse(p, {w * 0.95f, h / 2}, {w * 0.03f, h * 0.2f});
        return sdf::unite(sdf::unite(body, tip), knob);
    };
    rimmed(c, shape, w * 0.006f, rgb(0x4E2A0E), [=](Vec2 p) {
        float grain = 0.5f + 0.5f * std::sin(p.y * 0.5f + value_noise({p.x / 40, p.y / 6}, 8) * 6);
        // The bat is at most 0.3h from its centre line, so grain and edge darkening add up to no
        // more than 0.7 + 0.3 = 1.
        return mix(rgb(0xD7A86E), rgb(0xB07A3E), grain * 0.7f + std::fabs(p.y - h / 2) / h);
    });
    // Tape round the handle.
    c.fill(all_of(c), [=](Vec2 p) {
        // Cutting the strip out of the bat's own shape makes the tape follow the tapering handle.
        // The stripes repeat every 14 units along a slant, with 3 of them black: at (370, 64) the
        // sum is 408.4, the remainder 2.4, so black.
        return sdf::intersect(shape(p), sdf::intersect(w * 0.72f - p.x, p.x - w * 0.92f));
    }, [=](Vec2 p) { return std::fmod(p.x + p.y * 0.6f, 14.0f) < 3 ? rgb(0x111111) : rgb(0x263238); });
}

void hit(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, mid, s * 0.49f, s * 0.26f, 11, 7); }, rgb(0xC62828));
    // The same point count and turn as the red star leave an even red border; the white star
    // differs in both so that its points do not line up.
    c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, mid, s * 0.43f, s * 0.22f, 11, 7); }, rgb(0xFFEB3B));
    c.fill(all_of(c), [=](Vec2 p) { return sdf::star(p, mid, s * 0.26f, s * 0.13f, 7, 20); }, rgb(0xFFFFFF));
    for (int i = 0; i < 6; ++i) {
        // Six strokes 60 degrees apart, turned by 0.3 radians. They start at 0.3 of the side, just
        // clear of the white star's 0.26.
        float a = static_cast<float>(i) * kPi / 3 + 0.3f;
        Vec2 from = mid + Vec2{std::cos(a), std::sin(a)} * (s * 0.3f);
        Vec2 to = mid + Vec2{std::cos(a), std::sin(a)} * (s * 0.46f);
        c.fill(all_of(c), [=](Vec2 p) { return sdf::segment(p, from, to, s * 0.012f); }, rgb(0xB71C1C));
    }
}

} // namespace

// The distance to a polyline is the smallest distance to any of its pieces; `count` points make
// count - 1 pieces. With fewer than two points the loop does not run and the huge start value
// remains, so nothing gets filled.
float zigzag(Vec2 p, const Vec2* points, int count, float half_width)
{
    float d = 1e9f;
    for (int i = 0; i + 1 < count; ++i)
        d = std::min(d, sdf::segment(p, points[i], points[i + 1], half_width));
    return d;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Each name here must have a branch in special(), or that sprite will not be painted.
const std::vector<SpecialSprite>& special_sprites()
{
    static const std::vector<SpecialSprite> sprites{
        {"pk_ball", 256, 256},     {"pk_bolt", 256, 512},      {"pr_crossbow", 512, 384}, {"pr_bolt", 128, 512},
        {"pr_dragon", 768, 512},   {"pr_fire", 512, 256},      {"jk_jester", 384, 512},   {"kv_knife", 512, 128},
        {"kv_revolver", 512, 320}, {"kv_flash", 256, 256},     {"ay_cigarette", 512, 128}, {"ay_smoke", 256, 256},
        {"ay_bat", 512, 128},      {"ay_hit", 256, 256},
    };
    return sprites;
}

// Matches the exact name and hands the canvas to its painter. An unknown name returns false and
// leaves the canvas untouched. The canvas is not checked against the listed size, so the caller
// has to create it with fitting proportions.
bool special(Canvas& canvas, std::string_view name)
{
    if (name == "pk_ball") ball(canvas);
    else if (name == "pk_bolt") lightning(canvas);
    else if (name == "pr_crossbow") crossbow(canvas);
    else if (name == "pr_bolt") crossbow_bolt(canvas);
    else if (name == "pr_dragon") dragon(canvas);
    else if (name == "pr_fire") fire(canvas);
    else if (name == "jk_jester") jester(canvas);
    else if (name == "kv_knife") knife(canvas);
    else if (name == "kv_revolver") revolver(canvas);
    else if (name == "kv_flash") flash(canvas);
    else if (name == "ay_cigarette") cigarette(canvas);
    else if (name == "ay_smoke") smoke(canvas);
    else if (name == "ay_bat") bat(canvas);
    else if (name == "ay_hit") hit(canvas);
    else return false;
    return true;
}

} // namespace durak::render::paint
