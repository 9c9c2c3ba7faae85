// Icons (suits, stars, coins, locks, the level badge, marks) and the pieces of the user interface
// (panels, buttons, fields, tabs, slider and check box parts). Icons are drawn in light colours
// where the game tints them (the lock turns green once connected), and with an outline so they
// read on any background.

#include <algorithm>
#include <cmath>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

// The flag changes colours and the strength of the shine only; the geometry is shared, so lit and
// unlit stars line up when one replaces the other.
void star_icon(Canvas& c, bool lit)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2 + s * 0.03f};
    float outer = s * 0.47f, inner = s * 0.2f;
    Bounds all{0, 0, s, s};
    auto shape = [=](Vec2 p) { return sdf::star(p, mid, outer, inner, 5) + s * 0.02f; };
    auto rounded = [=](Vec2 p) { return shape(p) - s * 0.02f; };
    Color top = lit ? rgb(0xFFE98A) : rgb(0x6A7082);
    Color bottom = lit ? rgb(0xF59E0B) : rgb(0x3A3F4E);
    Color rim = lit ? rgb(0xB45309) : rgb(0x9AA1B5);
    c.fill(all, rounded, rim);
    // Distances are negative inside a shape, so adding to one shrinks it: this fill is 0.035 s
    // smaller and leaves the rim colour showing around it.
    c.fill(all, [=](Vec2 p) { return rounded(p) + s * 0.035f; },
           [=](Vec2 p) { return mix(top, bottom, (p.y - s * 0.05f) / (s * 0.9f)); });
    // A shine over the upper left arms.
    c.fill(all, [=](Vec2 p) { return sdf::intersect(rounded(p) + s * 0.06f, (p.y - s * 0.45f) + (p.x - s * 0.5f) * 0.6f); },
           rgb(0xFFFFFF, lit ? 0.3f : 0.08f));
}

// Built from the largest disc to the smallest, each covering the middle of the one before, so the
// order of the fills matters.
void coin_icon(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Bounds all{0, 0, s, s};
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.48f); }, rgb(0xA86B00));
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.45f); },
           [=](Vec2 p) { return mix(rgb(0xFFE680), rgb(0xE9A000), (p.y + p.x) / (2 * s)); });
    // A dark groove between the raised edge and the inner disc, whose gradient runs the opposite
    // way, dark at the upper left, so that it looks sunken.
    c.fill(all, [=](Vec2 p) { return sdf::ring(sdf::circle(p, mid, s * 0.35f), s * 0.012f); }, rgb(0xB77A00));
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.33f); },
           [=](Vec2 p) { return mix(rgb(0xF5B800), rgb(0xFFE066), (p.y + p.x) / (2 * s)); });
    // An embossed star: a light copy offset up-left under a dark one.
    c.fill(all, [=](Vec2 p) { return sdf::star(p, mid + Vec2{s * 0.01f, s * 0.015f}, s * 0.22f, s * 0.095f, 5); }, rgb(0xA86B00, 0.8f));
    // The light star covers the dark one, which lies 0.01 s to the right and 0.015 s down, so the
    // dark shows only as an edge at the lower right.
    c.fill(all, [=](Vec2 p) { return sdf::star(p, mid, s * 0.22f, s * 0.095f, 5); }, rgb(0xFFF3B0));
    // A glint on the edge: x + y is s at the centre, so the limit of 0.75 s keeps only the upper
    // left stretch of the ring.
    c.fill(all, [=](Vec2 p) { return sdf::intersect(sdf::ring(sdf::circle(p, mid, s * 0.41f), s * 0.02f), p.x + p.y - s * 0.75f); },
           rgb(0xFFFFFF, 0.6f));
}

void gem_icon(Canvas& c)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    // A brilliant cut seen from the side: a crown of facets over a pointed pavilion.
    const Vec2 outline[6] = {{s * 0.28f, s * 0.16f}, {s * 0.72f, s * 0.16f}, {s * 0.94f, s * 0.38f},
                             {s * 0.5f, s * 0.92f}, {s * 0.06f, s * 0.38f}, {s * 0.28f, s * 0.16f}};
    // This and the lambdas below hold references to local variables, so they may be used only
    // while this function is running.
    auto body = [&](Vec2 p) { return sdf::polygon(p, outline, 5); };
    c.fill(all, [&](Vec2 p) { return body(p) - s * 0.02f; }, rgb(0x1E3A8A));
    c.fill(all, body, [&](Vec2 p) {
        // Facets: the crown band and three pavilion wedges, each its own shade.
        if (p.y < s * 0.38f) {
            // Maps the stone's width, 0.06 s to 0.94 s, to 0..1 and splits it into four facets of
            // alternating shade. For example, x = 0.3 s gives 0.27, times 4 is 1.09, so facet 1,
            // the darker blue.
            float x = (p.x - s * 0.06f) / (s * 0.88f);
            int facet = static_cast<int>(x * 4);
            return facet % 2 ? rgb(0x7DD3FC) : rgb(0xBAE6FD);
        }
        // Sideways offset divided by the height above the tip is constant along any line through
        // the tip, so the wedges meet there. At the widest level, 0.54 s above the tip, the limit
        // of 0.35 falls about 0.19 s from the centre. The small term keeps the divisor from being
        // zero at the tip itself.
        float x = (p.x - s * 0.5f) / ((s * 0.92f - p.y) + 1e-3f);
        if (x < -0.35f) return rgb(0x0EA5E9);
        if (x > 0.35f) return rgb(0x0369A1);
        return rgb(0x38BDF8);
    });
    c.fill(all, [&](Vec2 p) { return sdf::ring(body(p), s * 0.008f); }, rgb(0xE0F2FE));
    // Lies at the height where the colouring switches from crown to pavilion, and joins the two
    // widest corners; the three must move together.
    c.fill(all, [&](Vec2 p) { return sdf::segment(p, {s * 0.06f, s * 0.38f}, {s * 0.94f, s * 0.38f}, s * 0.008f); }, rgb(0xE0F2FE));
    // A sparkle.
    c.fill(all, [&](Vec2 p) { return sdf::star(p, {s * 0.34f, s * 0.27f}, s * 0.09f, s * 0.018f, 4); }, rgb(0xFFFFFF));
}

// The shackle is painted first and the body over it, which hides the ends of the legs. Opening
// only raises the arc and shortens the right leg; the body and keyhole stay put.
void lock_icon(Canvas& c, bool open)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    Vec2 body_centre{s * 0.5f, s * 0.66f};
    Vec2 half{s * 0.32f, s * 0.25f};
    float lift = open ? s * 0.14f : 0;
    Vec2 arc_centre{s * 0.5f, s * 0.42f - lift};
    float radius = s * 0.2f, thick = s * 0.055f;
    auto shackle = [=](Vec2 p) {
        // The second term is negative above the arc's centre, so only the upper half of the ring
        // remains and the straight legs continue from its ends.
        float arc = sdf::intersect(sdf::ring(sdf::circle(p, arc_centre, radius), thick), p.y - arc_centre.y);
        // Boxes take a centre and half sizes, so a leg between two heights is centred on their
        // mean. Closed, it runs from 0.42 s to 0.66 s; the body's top edge is at 0.41 s, so the
        // joint is covered.
        float left = sdf::box(p, {arc_centre.x - radius, (arc_centre.y + body_centre.y) / 2},
                              {thick, (body_centre.y - arc_centre.y) / 2});
        // The open shackle's right leg stops short of the body.
        float right_bottom = open ? arc_centre.y + s * 0.05f : body_centre.y;
        float right = sdf::box(p, {arc_centre.x + radius, (arc_centre.y + right_bottom) / 2},
                               {thick, (right_bottom - arc_centre.y) / 2});
        return sdf::unite(arc, sdf::unite(left, right));
    };
    // An outline is the same shape grown by a small amount and filled first. The body below
    // repeats this, and its outline also separates it from the shackle.
    c.fill(all, [&](Vec2 p) { return shackle(p) - s * 0.015f; }, rgb(0x3A3F4A));
    c.fill(all, shackle, [=](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xB8BEC9), (p.x - s * 0.3f) / (s * 0.4f)); });
    auto body = [=](Vec2 p) { return sdf::box(p, body_centre, half, s * 0.07f); };
    c.fill(all, [&](Vec2 p) { return body(p) - s * 0.018f; }, rgb(0x3A3F4A));
    c.fill(all, body, [=](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xC9CED8), (p.y - s * 0.41f) / (s * 0.5f)); });
    c.fill(all, [=](Vec2 p) { return sdf::intersect(body(p) + s * 0.03f, s * 0.5f - p.y); }, rgb(0xFFFFFF, 0.5f));
    // The keyhole.
    c.fill(all, [=](Vec2 p) {
        float hole = sdf::circle(p, body_centre - Vec2{0, s * 0.04f}, s * 0.05f);
        // The triangle's apex is the centre of the round hole, so the two shapes always overlap
        // and the slot widens downwards from inside the hole.
        const Vec2 slot[3] = {body_centre + Vec2{0, -s * 0.04f}, body_centre + Vec2{s * 0.04f, s * 0.11f},
                              body_centre + Vec2{-s * 0.04f, s * 0.11f}};
        return sdf::unite(hole, sdf::polygon(p, slot, 3));
    }, rgb(0x2B2F38));
}

void level_badge(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Bounds all{0, 0, s, s};
    Vec2 hex[6];
    for (int i = 0; i < 6; ++i) {
        // Starting at -90 degrees puts the first corner straight up, at (0.5 s, 0.03 s), so the
        // badge stands on a point with upright left and right sides.
        float a = (static_cast<float>(i) * 60.0f - 90.0f) * 3.14159265f / 180.0f;
        hex[i] = {mid.x + std::cos(a) * s * 0.47f, mid.y + std::sin(a) * s * 0.47f};
    }
    auto shape = [&](Vec2 p) { return sdf::polygon(p, hex, 6) + s * 0.03f - s * 0.03f; };
    c.fill(all, shape, [&](Vec2 p) { return mix(rgb(0xFFE27A), rgb(0xB7791F), p.y / s); });
    // The blue field is the hexagon shrunk by 0.055 s, which leaves a gold frame; the thin pale
    // line is set further in, at 0.09 s.
    c.fill(all, [&](Vec2 p) { return shape(p) + s * 0.055f; }, [&](Vec2 p) { return mix(rgb(0x3B82F6), rgb(0x1E3A8A), p.y / s); });
    c.fill(all, [&](Vec2 p) { return sdf::ring(shape(p) + s * 0.09f, s * 0.006f); }, rgb(0xBFDBFE, 0.7f));
    // A shine across the upper half and two small stars at the bottom; the number goes in the middle.
    c.fill(all, [&](Vec2 p) { return sdf::intersect(shape(p) + s * 0.055f, p.y - s * 0.42f + (p.x - mid.x) * 0.2f); },
           rgb(0xFFFFFF, 0.12f));
    for (float dx : {-0.12f, 0.12f})
        c.fill(all, [&, dx](Vec2 p) { return sdf::star(p, {mid.x + dx * s, s * 0.8f}, s * 0.05f, s * 0.022f, 5); }, rgb(0xFFE27A));
}

void check_icon(Canvas& c)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    Vec2 mid{s / 2, s / 2};
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.47f); }, rgb(0x166534));
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.43f); }, [=](Vec2 p) { return mix(rgb(0x4ADE80), rgb(0x16A34A), p.y / s); });
    // The two strokes share the point (0.44 s, 0.68 s) and are united into one shape, so the
    // corner has no gap or seam.
    c.fill(all, [=](Vec2 p) {
        return sdf::unite(sdf::segment(p, {s * 0.28f, s * 0.52f}, {s * 0.44f, s * 0.68f}, s * 0.06f),
                          sdf::segment(p, {s * 0.44f, s * 0.68f}, {s * 0.74f, s * 0.34f}, s * 0.06f));
    }, rgb(0xFFFFFF));
}

void burst_icon(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Bounds all{0, 0, s, s};
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.5f); }, [=](Vec2 p) {
        Vec2 q = p - mid;
        float r = q.length() / (s * 0.5f);
        // Sixteen rays: the cosine peaks sixteen times round the circle, and cubing narrows the
        // peaks, since half brightness drops from 0.5 to 0.125. The multiplier must stay a whole
        // number, or a seam would show on the left where the angle jumps from pi to -pi.
        float rays = std::pow(0.5f + 0.5f * std::cos(std::atan2(q.y, q.x) * 16), 3.0f);
        float fade = std::max(0.0f, 1 - r);
        // The colour is constant and only the opacity varies. At r = 0.8 a ray's middle has 0.2 *
        // 1.15 = 0.23 and the gap between rays 0.05. The last term adds a glowing core that ends
        // at r = 0.6, and the cap at 1 is needed because the sum at the centre exceeds it.
        return Color{1.0f, 0.85f, 0.35f, std::min(1.0f, fade * (rays * 0.9f + 0.25f) + std::max(0.0f, 0.6f - r) * 0.8f)};
    });
}

// Both states share one outline and differ only in colour, so switching them does not move the
// picture.
void bolt_icon(Canvas& c, bool on)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    const Vec2 bolt[7] = {{s * 0.58f, s * 0.04f}, {s * 0.2f, s * 0.56f}, {s * 0.46f, s * 0.56f}, {s * 0.38f, s * 0.96f},
                          {s * 0.8f, s * 0.4f}, {s * 0.53f, s * 0.4f}, {s * 0.66f, s * 0.04f}};
    auto shape = [&](Vec2 p) { return sdf::polygon(p, bolt, 7); };
    c.fill(all, [&](Vec2 p) { return shape(p) - s * 0.03f; }, on ? rgb(0xB45309) : rgb(0x4B5060));
    c.fill(all, shape, [&](Vec2 p) { return on ? mix(rgb(0xFFF3A0), rgb(0xF59E0B), p.y / s) : mix(rgb(0xB8BDC8), rgb(0x7A8090), p.y / s); });
}

// The white halo is prepared on a canvas of its own with the same size and design width, so its
// coordinates match and the blur cannot touch what is already on c. The coloured suit goes on last
// and smaller, 0.86 s against 0.94 s, so that white is left around it.
void suit_icon(Canvas& c, char s_letter)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    // A white outline first, so a black suit shows on dark felt too.
    Canvas outline(c.width(), c.height(), s);
    suit(outline, s_letter, mid, s * 0.94f, rgb(0xFFFFFF));
    // The blur is given in whole pixels, so the design length is multiplied by the scale: s = 100
    // at scale 2 gives 4. The lower limit of 1 keeps small icons from rounding down to no blur.
    outline.blur(std::max(1, static_cast<int>(s * 0.02f * c.scale())));
    outline.silhouette(rgb(0xFFFFFF));
    // Repeating the layer firms up its soft edge: under ordinary blending, a pixel of opacity 0.5
    // reaches 0.75 and then 0.875, while clear pixels stay clear.
    for (int i = 0; i < 3; ++i)
        c.composite(outline);
    suit(c, s_letter, mid, s * 0.86f, suit_color(s_letter));
}

} // namespace

// Returns whether the name was recognised. Names outside the suit and emoji groups are matched
// whole, and an unknown one leaves the canvas as it was.
bool icon(Canvas& c, std::string_view name, const Fonts*)
{
    // The length test makes name[5] valid and rejects longer names. The sixth character is passed
    // on unchecked, so "suit_h" draws with the letter h.
    if (name.size() == 6 && name.substr(0, 5) == "suit_") {
        suit_icon(c, name[5]);
        return true;
    }
    if (name.starts_with("emoji_"))
        return emoji(c, name);
    if (name == "star_on" || name == "star_off")
        star_icon(c, name == "star_on");
    else if (name == "coin")
        coin_icon(c);
    else if (name == "coin_premium")
        gem_icon(c);
    else if (name == "lock_open" || name == "lock_closed")
        lock_icon(c, name == "lock_open");
    else if (name == "level_badge")
        level_badge(c);
    else if (name == "check")
        check_icon(c);
    else if (name == "burst")
        burst_icon(c);
    else if (name == "speed_off" || name == "speed_on")
        bolt_icon(c, name == "speed_on");
    else
        return false;
    return true;
}

// ---- User-interface pieces -----------------------------------------------------------------------

namespace {

// The callers fill this by position, so reordering the fields would swap colours without a compile
// error. Values are 0xRRGGBB without opacity.
struct ButtonColors {
    std::uint32_t top, bottom, lip, rim;
};

// Insets and the corner radius are fixed design units rather than fractions of the size, so
// borders and corners keep their thickness whatever the button's proportions.
void button_piece(Canvas& c, ButtonColors colors)
{
    float w = c.design_width(), h = c.design_height();
    Vec2 mid{w / 2, h / 2};
    Bounds all{0, 0, w, h};
    float radius = 30;
    auto outer = [=](Vec2 p) { return sdf::box(p, mid, {w / 2 - 3, h / 2 - 3}, radius); };
    // The face is moved up 3 units and made shorter: it spans 6 to h - 12, while the outer shape
    // spans 3 to h - 3. The wider strip left at the bottom shows the lip colour and gives the
    // button its depth.
    auto face = [=](Vec2 p) { return sdf::box(p, mid - Vec2{0, 3}, {w / 2 - 6, h / 2 - 9}, radius - 4); };
    c.fill(all, outer, rgb(colors.rim));
    c.fill(all, [=](Vec2 p) { return outer(p) + 2.5f; }, rgb(colors.lip));
    // Covers 8 to h - 12, so the bottom colour is reached exactly at the face's lower edge.
    c.fill(all, face, [=](Vec2 p) { return mix(rgb(colors.top), rgb(colors.bottom), (p.y - 8) / (h - 20)); });
    // Gloss on the upper part: set 4 units inside the face and cut off 6 units above the middle.
    c.fill(all, [=](Vec2 p) { return sdf::intersect(face(p) + 4, p.y - mid.y + 6); }, rgb(0xFFFFFF, 0.22f));
}

// The light panel is opaque with a double border line; the dark one lets 5 percent of the
// background through. Both share the same outline, so they are interchangeable in a layout.
void panel_piece(Canvas& c, bool light)
{
    float w = c.design_width(), h = c.design_height();
    Vec2 mid{w / 2, h / 2};
    Bounds all{0, 0, w, h};
    auto shape = [=](Vec2 p) { return sdf::box(p, mid, {w / 2 - 2, h / 2 - 2}, 26); };
    if (light) {
        c.fill(all, shape, [=](Vec2 p) { return mix(rgb(0xFFFBF0), rgb(0xF1E6CC), p.y / h); });
        c.fill(all, [=](Vec2 p) { return sdf::ring(shape(p) + 1.5f, 1.5f); }, rgb(0xB89B5E));
        c.fill(all, [=](Vec2 p) { return sdf::ring(shape(p) + 7, 0.8f); }, rgb(0xB89B5E, 0.5f));
    } else {
        c.fill(all, shape, [=](Vec2 p) { return mix(rgb(0x27315A, 0.95f), rgb(0x141A33, 0.95f), p.y / h); });
        c.fill(all, [=](Vec2 p) { return sdf::ring(shape(p) + 1.5f, 1.5f); }, rgb(0x7C8CC4, 0.9f));
        // A highlight along the top edge only: the middle of the picture is stretched when drawn.
        c.fill(all, [=](Vec2 p) { return sdf::intersect(sdf::ring(shape(p) + 5, 0.8f), p.y - 30); }, rgb(0xFFFFFF, 0.18f));
    }
}

void field_piece(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Vec2 mid{w / 2, h / 2};
    Bounds all{0, 0, w, h};
    auto shape = [=](Vec2 p) { return sdf::box(p, mid, {w / 2 - 2, h / 2 - 2}, 14); };
    c.fill(all, shape, rgb(0x8A93A8));
    // The gradient reaches white at 0.4 h, so the grey lies along the top like an inner shadow and
    // the field looks recessed.
    c.fill(all, [=](Vec2 p) { return shape(p) + 2; }, [=](Vec2 p) { return mix(rgb(0xE9ECF2), rgb(0xFFFFFF), p.y / (h * 0.4f)); });
}

void tab_piece(Canvas& c, bool current)
{
    float w = c.design_width(), h = c.design_height();
    Bounds all{0, 0, w, h};
    auto shape = [=](Vec2 p) {
        // A square-cornered box over the lower half fills in the rounded box's bottom corners,
        // leaving only the top ones round. It starts at h / 2 + 2, so a tab needs a height of at
        // least 40 for it to cover the 16-unit corners completely.
        return sdf::unite(sdf::box(p, {w / 2, h / 2}, {w / 2 - 2, h / 2 - 2}, 16), sdf::box(p, {w / 2, h * 0.75f}, {w / 2 - 2, h / 4 - 2}));
    };
    Color top = current ? rgb(0xFFD166) : rgb(0x3C4770);
    Color bottom = current ? rgb(0xF08C1A) : rgb(0x252C4A);
    c.fill(all, shape, current ? rgb(0x9A4D00) : rgb(0x12172B));
    c.fill(all, [=](Vec2 p) { return shape(p) + 2; }, [=](Vec2 p) { return mix(top, bottom, p.y / h); });
}

void bar_piece(Canvas& c)
{
    float w = c.design_width(), h = c.design_height();
    Bounds all{0, 0, w, h};
    // The corner radius equals the half height, so the ends are full half circles; this presumes a
    // bar at least as wide as it is high.
    c.fill(all, [=](Vec2 p) { return sdf::box(p, {w / 2, h / 2}, {w / 2 - 1, h / 2 - 1}, h / 2 - 1); },
           [=](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xD5D9E2), p.y / h); });
}

void knob_piece(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Bounds all{0, 0, s, s};
    // The shadow has its own canvas because a blur applied to c would soften everything there. It
    // must be composited before the knob is filled, so that the knob covers its middle.
    Canvas shadow(c.width(), c.height(), s);
    // Shifted down by 0.05 s, the disc ends at 0.93 s, which leaves a little room for the blur to
    // spread before the picture's edge.
    shadow.fill(all, [=](Vec2 p) { return sdf::circle(p, mid + Vec2{0, s * 0.05f}, s * 0.38f); }, rgb(0x000000, 0.5f));
    shadow.blur(std::max(1, static_cast<int>(s * 0.05f * c.scale())));
    c.composite(shadow);
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.38f); }, rgb(0x9AA3B5));
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.35f); }, [=](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xDDE2EA), p.y / s); });
}

// Only the empty box; the tick is a separate picture from checkmark_piece. The inner square spans
// 0.08 s to 0.92 s, and the tick's strokes fit inside that when both are drawn at the same size.
void checkbox_piece(Canvas& c)
{
    float s = c.design_width();
    Vec2 mid{s / 2, s / 2};
    Bounds all{0, 0, s, s};
    c.fill(all, [=](Vec2 p) { return sdf::box(p, mid, {s * 0.46f, s * 0.46f}, s * 0.16f); }, rgb(0x8A93A8));
    c.fill(all, [=](Vec2 p) { return sdf::box(p, mid, {s * 0.42f, s * 0.42f}, s * 0.13f); },
           [=](Vec2 p) { return mix(rgb(0xE9ECF2), rgb(0xFFFFFF), p.y / s); });
}

void checkmark_piece(Canvas& c)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    c.fill(all, [=](Vec2 p) {
        return sdf::unite(sdf::segment(p, {s * 0.22f, s * 0.52f}, {s * 0.42f, s * 0.72f}, s * 0.085f),
                          sdf::segment(p, {s * 0.42f, s * 0.72f}, {s * 0.8f, s * 0.28f}, s * 0.085f));
    }, rgb(0xFFFFFF));
}

void arrow_piece(Canvas& c)
{
    float s = c.design_width();
    Bounds all{0, 0, s, s};
    const Vec2 v[3] = {{s * 0.15f, s * 0.32f}, {s * 0.85f, s * 0.32f}, {s * 0.5f, s * 0.72f}};
    // Subtracting grows the triangle by 0.03 s on each side, which softens its corners; they need
    // that margin, so keep them at least this far from the edge.
    c.fill(all, [&](Vec2 p) { return sdf::polygon(p, v, 3) - s * 0.03f; }, rgb(0xFFFFFF));
}

} // namespace

// Returns false for a name it does not know, without having drawn anything. The button variants
// differ only in their four colours, given in the order top, bottom, lip, rim.
bool ui_piece(Canvas& c, std::string_view name)
{
    if (name == "button")
        button_piece(c, {0xFFC15A, 0xF07A1A, 0xB4500A, 0x6B2E00});
    else if (name == "button_green")
        button_piece(c, {0x7EE081, 0x2E9E45, 0x1D6B2E, 0x0D3B18});
    else if (name == "button_blue")
        button_piece(c, {0x7CC3FF, 0x2D6FD6, 0x1B4A99, 0x0B2550});
    else if (name == "button_red")
        button_piece(c, {0xFF8A80, 0xD32F2F, 0x8E1B1B, 0x4A0B0B});
    else if (name == "button_grey")
        button_piece(c, {0xD5D9E2, 0x8A93A8, 0x5B6275, 0x2B2F3A});
    // For coloured captions: the table colours its buttons' captions orange, green and grey,
    // which read on a dark face only. The gold rim keeps the button apart from the felt.
    else if (name == "button_dark")
        button_piece(c, {0x3E465C, 0x1B2030, 0x0C0F17, 0xC9A04E});
    else if (name == "panel" || name == "panel_light")
        panel_piece(c, name == "panel_light");
    else if (name == "field")
        field_piece(c);
    else if (name == "tab" || name == "tab_current")
        tab_piece(c, name == "tab_current");
    else if (name == "bar")
        bar_piece(c);
    else if (name == "knob")
        knob_piece(c);
    else if (name == "checkbox")
        checkbox_piece(c);
    else if (name == "checkmark")
        checkmark_piece(c);
    else if (name == "arrow_down")
        arrow_piece(c);
    else
        return false;
    return true;
}

} // namespace durak::render::paint
