// Avatars and their frames. Twenty avatars are twenty characters: each row of the table below picks
// a background, a skin tone, hair, clothes and one accessory, chosen by hand so that no two look
// alike. The frames are rings of different materials that sit over an avatar of the same size.

#include <algorithm>
#include <cmath>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

// Draws avatars and frames in one shared space of 256 by 256 units, whatever the canvas's pixel
// size, so positions can be plain numbers that match from one function to the next. avatar picks a
// row of the table, fills the background, builds the figure from back to front on a second canvas,
// clips it to the background's shape and lays it on top. frame picks one of eight styles, most of
// them based on the band that frame_ring describes. Both take ids that start at 1 and wrap around.
// Features are placed by hand against the head, so moving the head means moving them too.
constexpr float kS = 256;
constexpr Vec2 kCentre{128, 128};

// A new style needs a case in paint_hair_front, and one in paint_hair_back as well if part of it
// lies behind the head.
enum class Hair : std::uint8_t { Short, Long, Bun, Spiky, Bald, Curly, Mohawk, SidePart };
// These are drawn last by paint_extra, but Shades also makes paint_face leave out the eyes. Beard
// and Moustache take the hair colour; the others bring their own.
enum class Extra : std::uint8_t { None, Glasses, Beard, Moustache, Cap, Crown, Beanie, Bow, Earrings, Shades };

// The table fills this by position, so reordering the fields would mix up colours that share a
// type, and the compiler would not notice.
struct Look {
    std::uint32_t bg_top, bg_bottom;
    std::uint32_t skin;
    std::uint32_t hair;
    Hair style;
    std::uint32_t shirt;
    Extra extra;
};

// The row number is the avatar's identity: id 1 is the first row. Moving a row changes what
// existing ids look like, and a change in the row count must also be made in avatar's index
// calculation.
constexpr Look kLooks[20] = {
    {0x4FA3E0, 0x1F5FA8, 0xF1C7A1, 0x5A3825, Hair::Short, 0xE8453C, Extra::None},
    {0xF6B26B, 0xD9731F, 0xE0AC80, 0x1E1A18, Hair::Long, 0x2F7D5B, Extra::Earrings},
    {0x8BC34A, 0x4E8A1E, 0xC68A5E, 0x2B1B10, Hair::Curly, 0xF2C94C, Extra::Glasses},
    {0xB39DDB, 0x6A4FB0, 0xF5D2B8, 0xD8A24A, Hair::Bun, 0x3F51B5, Extra::None},
    {0xEF9A9A, 0xC2474C, 0x8D5A3B, 0x151515, Hair::Bald, 0x263238, Extra::Beard},
    {0x80DEEA, 0x2A9DB0, 0xF3D0B0, 0xB5522B, Hair::Spiky, 0xFF7043, Extra::None},
    {0xFFE082, 0xE0A800, 0xEBC09B, 0x3B2A20, Hair::SidePart, 0x5D4037, Extra::Moustache},
    {0xA5D6A7, 0x43A047, 0xD9A178, 0x111111, Hair::Mohawk, 0x7B1FA2, Extra::Shades},
    {0xF48FB1, 0xC2185B, 0xF7D9C4, 0xE9C46A, Hair::Long, 0xFFFFFF, Extra::Bow},
    {0x90A4AE, 0x455A64, 0xE8B98F, 0x9E9E9E, Hair::Short, 0x1565C0, Extra::Cap},
    {0xFFCC80, 0xF57C00, 0x7A4B2E, 0x0E0E0E, Hair::Curly, 0xFDD835, Extra::Earrings},
    {0x9FA8DA, 0x3949AB, 0xF0C8A4, 0x6D4C41, Hair::Short, 0xD32F2F, Extra::Crown},
    {0xC5E1A5, 0x689F38, 0xE6B48C, 0xC0392B, Hair::Bun, 0x00897B, Extra::Glasses},
    {0xFFAB91, 0xE64A19, 0xF5CBA7, 0x3E2723, Hair::SidePart, 0x37474F, Extra::Beard},
    {0x81D4FA, 0x0277BD, 0xB07850, 0x1B1B1B, Hair::Short, 0xFFB300, Extra::Beanie},
    {0xE1BEE7, 0x8E24AA, 0xF8DCC8, 0x4A2C2A, Hair::Long, 0x26A69A, Extra::Glasses},
    {0xBCAAA4, 0x6D4C41, 0xEAC39E, 0xF0E0C0, Hair::Bald, 0x8D6E63, Extra::Moustache},
    {0x4DD0E1, 0x00838F, 0xE0A87E, 0x2E7D32, Hair::Spiky, 0x212121, Extra::Shades},
    {0xFFD54F, 0xFF8F00, 0xF3C9A5, 0x1A1A1A, Hair::Short, 0xC62828, Extra::Crown},
    {0xCE93D8, 0x6A1B9A, 0xD8A07A, 0xB71C1C, Hair::Curly, 0x1E88E5, Extra::Bow},
};

// Used three times by avatar: for the background fill, to clip the figure, and for the dark edge
// line. Sharing it keeps the three aligned.
float background(Vec2 p) { return sdf::box(p, kCentre, {124, 124}, 38); }

// Must run before the shirt and the face, which cover the middle of this hair. The other styles
// have nothing behind the head.
void paint_hair_back(Canvas& c, const Look& look)
{
    Color hair = rgb(look.hair);
    Bounds all{0, 0, kS, kS};
    if (look.style == Hair::Long)
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 140}, {70, 84}), p.y - 212); },
               [hair](Vec2 p) { return mix(lighter(hair, 0.12f), hair, p.y / 220); });
    // The bun spans y 36 to 80. Its lower part disappears behind the front hair, which starts at y
    // 60, so only the top shows.
    if (look.style == Hair::Bun)
        c.fill(all, [](Vec2 p) { return sdf::circle(p, {128, 58}, 22); }, hair);
}

// Runs after paint_face, since this hair has to lie over the forehead.
void paint_hair_front(Canvas& c, const Look& look)
{
    Color hair = rgb(look.hair);
    Color shine = lighter(hair, 0.25f);
    Bounds all{0, 0, kS, kS};
    // The shine is strongest at y 60, the crown of most styles, and has faded into the plain hair
    // colour by y 120.
    auto hair_shade = [hair, shine](Vec2 p) { return mix(shine, hair, (p.y - 60) / 60); };
    switch (look.style) {
    case Hair::Short:
    case Hair::Bun:
        c.fill(all, [](Vec2 p) {
            // The cap spans y 60 to 124. Cutting out an ellipse whose top is at y 100 opens the
            // face, so the hair stops at 100 in the middle and runs lower at the sides.
            float cap = sdf::intersect(sdf::ellipse(p, {128, 106}, {57, 46}), p.y - 124);
            return sdf::subtract(cap, sdf::ellipse(p, {128, 138}, {45, 38}));
        }, hair_shade);
        break;
    case Hair::Long:
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 104}, {58, 48}), p.y - 104); }, hair_shade);
        // A second patch, off centre and reaching down to y 112, makes the fringe sweep to one
        // side.
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {150, 96}, {40, 24}), p.y - 112); }, hair_shade);
        break;
    case Hair::Spiky: {
        // The points alternate between tips and notches from left to right. The array is static so
        // that the lambda can use it without a capture; the added cap fills the scalp under the
        // notches.
        static const Vec2 spikes[11] = {{72, 118}, {76, 72}, {94, 92}, {102, 50}, {120, 82}, {134, 44},
                                        {146, 82}, {164, 54}, {166, 94}, {186, 76}, {184, 118}};
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::polygon(p, spikes, 11),
                                                    sdf::intersect(sdf::ellipse(p, {128, 108}, {56, 40}), p.y - 104)); },
               hair_shade);
        break;
    }
    case Hair::Bald:
        // Hair remains only as two patches at the sides of the head. The pale ellipse after it is
        // a gleam on the bare scalp.
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::ellipse(p, {76, 118}, {8, 18}), sdf::ellipse(p, {180, 118}, {8, 18})); }, hair);
        c.fill(all, [](Vec2 p) { return sdf::ellipse(p, {112, 86}, {14, 7}); }, rgb(0xFFFFFF, 0.35f));
        break;
    case Hair::Curly:
        for (int i = 0; i < 9; ++i) {
            // The nine curls are spaced over half a turn, from pi to 2 pi, where the sine is
            // negative and so points up. Curl 0 lands at (76, 112), curl 4 at (128, 64) and curl 8
            // at (180, 112).
            float a = 3.14159f + static_cast<float>(i) * 3.14159f / 8;
            Vec2 at{128 + std::cos(a) * 52, 112 + std::sin(a) * 48};
            c.fill(all, [at](Vec2 p) { return sdf::circle(p, at, 19); }, hair_shade);
        }
        // The curls form only an arc, so this cap closes the space between them and the forehead.
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 104}, {50, 38}), p.y - 100); }, hair_shade);
        break;
    case Hair::Mohawk:
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 70}, {14, 44}), p.y - 100); }, hair_shade);
        // Partly transparent hair over the skin makes the sides look shaved.
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::ellipse(p, {80, 112}, {5, 14}), sdf::ellipse(p, {176, 112}, {5, 14})); },
               with_alpha(hair, 0.6f));
        break;
    case Hair::SidePart:
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 106}, {56, 44}), p.y - 106); }, hair_shade);
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {100, 98}, {36, 22}), p.y - 114); }, hair_shade);
        // The dark stroke comes after both patches, which would otherwise hide the parting.
        c.fill(all, [](Vec2 p) { return sdf::segment(p, {142, 66}, {150, 96}, 1.2f); }, darker(hair, 0.35f));
        break;
    }
}

void paint_face(Canvas& c, const Look& look)
{
    Bounds all{0, 0, kS, kS};
    Color skin = rgb(look.skin);
    Color skin_dark = darker(skin, 0.18f);
    // Ears, head, and a soft shade under the jaw.
    c.fill(all, [](Vec2 p) { return sdf::unite(sdf::circle(p, {76, 134}, 12), sdf::circle(p, {180, 134}, 12)); }, skin_dark);
    // The ears are centred on the left and right ends of this ellipse, x 76 and 180. Drawing the
    // head after them hides their inner halves.
    c.fill(all, [](Vec2 p) { return sdf::ellipse(p, {128, 130}, {52, 58}); },
           [skin](Vec2 p) { return mix(lighter(skin, 0.08f), skin, (p.y - 80) / 100); });
    // Eyes.
    bool shades = look.extra == Extra::Shades;
    // The lenses drawn later span y 117 to 139, just as the whites of the eyes do, so the eyes are
    // skipped instead of being covered.
    if (!shades) {
        for (float x : {108.0f, 148.0f}) {
            c.fill(all, [x](Vec2 p) { return sdf::ellipse(p, {x, 128}, {10, 11}); }, rgb(0xFFFFFF));
            // Both irises are moved to the same side, not mirrored, so the two eyes look in one
            // direction.
            c.fill(all, [x](Vec2 p) { return sdf::circle(p, {x + 1.5f, 130}, 6); }, rgb(0x3B2A20));
            c.fill(all, [x](Vec2 p) { return sdf::circle(p, {x + 3.5f, 127}, 2); }, rgb(0xFFFFFF));
        }
    }
    // Eyebrows.
    Color brow = darker(rgb(look.hair), 0.2f);
    c.fill(all, [](Vec2 p) { return sdf::segment(p, {96, 111}, {118, 108}, 2.6f); }, brow);
    c.fill(all, [](Vec2 p) { return sdf::segment(p, {138, 108}, {160, 111}, 2.6f); }, brow);
    // Nose and cheeks.
    c.fill(all, [](Vec2 p) { return sdf::ellipse(p, {128, 146}, {6, 5}); }, skin_dark);
    c.fill(all, [](Vec2 p) { return sdf::unite(sdf::circle(p, {98, 152}, 9), sdf::circle(p, {158, 152}, 9)); },
           rgb(0xFF6F6F, 0.22f));
    // A smile.
    c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 160}, {17, 13}), 160 - p.y); }, rgb(0x8E2B2B));
    // The reversed term, 160 - p.y, keeps the part below y 160. The mouth spans 160 to 173 and
    // this strip of teeth only 160 to 165, which leaves the dark colour under it.
    c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 160}, {14, 5}), 160 - p.y); }, rgb(0xFFFFFF));
}

// Runs last, so that hats cover the hair and glasses cover the eyes.
void paint_extra(Canvas& c, const Look& look)
{
    Bounds all{0, 0, kS, kS};
    Color hair = rgb(look.hair);
    switch (look.extra) {
    case Extra::Glasses:
        // The rims are centred on the same x positions as the eyes in paint_face. Their circles
        // come within 10 units of each other, and the bridge from 121 to 135 overlaps both.
        for (float x : {108.0f, 148.0f})
            c.fill(all, [x](Vec2 p) { return sdf::ring(sdf::circle(p, {x, 128}, 15), 2.4f); }, rgb(0x222222));
        c.fill(all, [](Vec2 p) { return sdf::segment(p, {121, 126}, {135, 126}, 2.0f); }, rgb(0x222222));
        break;
    case Extra::Shades:
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::box(p, {107, 128}, {17, 11}, 6), sdf::box(p, {149, 128}, {17, 11}, 6)); },
               [](Vec2 p) { return mix(rgb(0x3A3F58), rgb(0x0B0C12), (p.y - 117) / 22); });
        c.fill(all, [](Vec2 p) { return sdf::segment(p, {122, 124}, {134, 124}, 2.0f); }, rgb(0x111111));
        c.fill(all, [](Vec2 p) { return sdf::segment(p, {98, 124}, {106, 122}, 1.6f); }, rgb(0xFFFFFF, 0.6f));
        break;
    case Extra::Beard:
        c.fill(all, [](Vec2 p) {
            // The beard is the part of an ellipse below y 146. An opening around the mouth is then
            // cut out, because the beard is painted over the smile that paint_face has already
            // drawn.
            float jaw = sdf::intersect(sdf::ellipse(p, {128, 150}, {54, 44}), 146 - p.y);
            return sdf::subtract(jaw, sdf::ellipse(p, {128, 161}, {15, 8}));
        }, hair);
        break;
    case Extra::Moustache:
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::ellipse(p, {117, 153}, {13, 5}), sdf::ellipse(p, {139, 153}, {13, 5})); }, hair);
        break;
    case Extra::Cap: {
        Color cap = rgb(0xC62828);
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 100}, {58, 44}), p.y - 100); }, cap);
        // The brim covers the straight cut at y 100 and is shifted to the right, so the cap
        // appears turned that way.
        c.fill(all, [](Vec2 p) { return sdf::ellipse(p, {150, 100}, {46, 9}); }, darker(cap, 0.25f));
        c.fill(all, [](Vec2 p) { return sdf::circle(p, {128, 56}, 5); }, darker(cap, 0.3f));
        break;
    }
    case Extra::Crown: {
        // The outline starts and ends on the flat base at y 84, with three tips between. The
        // gradient below it uses the same span, from y 40 to 84.
        static const Vec2 crown[9] = {{92, 84}, {92, 50}, {108, 66}, {118, 40}, {128, 62},
                                      {138, 40}, {148, 66}, {164, 50}, {164, 84}};
        c.fill(all, [](Vec2 p) { return sdf::polygon(p, crown, 9); },
               [](Vec2 p) { return mix(rgb(0xFFE27A), rgb(0xE0A100), (p.y - 40) / 44); });
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::polygon(p, crown, 9), 1.2f); }, rgb(0x9C6B00));
        c.fill(all, [](Vec2 p) { return sdf::circle(p, {128, 74}, 5); }, rgb(0xD81B60));
        break;
    }
    case Extra::Beanie: {
        Color wool = rgb(0x1E88E5);
        // The dome is cut straight at y 102, and the band that follows, y 91 to 109, hides the
        // cut.
        c.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 102}, {58, 52}), p.y - 102); },
               [wool](Vec2 p) { return (static_cast<int>(p.x / 8) % 2) ? wool : lighter(wool, 0.12f); });
        c.fill(all, [](Vec2 p) { return sdf::box(p, {128, 100}, {60, 9}, 5); }, darker(wool, 0.2f));
        c.fill(all, [](Vec2 p) { return sdf::circle(p, {128, 46}, 12); }, rgb(0xFFFFFF));
        break;
    }
    case Extra::Bow: {
        Color bow = rgb(0xE91E63);
        // The two triangles meet at (160, 70), where the knot is drawn afterwards. Subtracting 3
        // from their union thickens the loops and rounds their corners.
        static const Vec2 left[3] = {{160, 70}, {186, 54}, {186, 86}};
        static const Vec2 right[3] = {{160, 70}, {134, 54}, {134, 86}};
        c.fill(all, [](Vec2 p) { return sdf::unite(sdf::polygon(p, left, 3), sdf::polygon(p, right, 3)) - 3; }, bow);
        c.fill(all, [](Vec2 p) { return sdf::circle(p, {160, 70}, 7); }, darker(bow, 0.2f));
        break;
    }
    case Extra::Earrings:
        // The x positions are those of the ears. An ear ends at y 146 and an earring spans 147 to
        // 157, so it hangs just below.
        for (float x : {76.0f, 180.0f})
            c.fill(all, [x](Vec2 p) { return sdf::circle(p, {x, 152}, 5); }, rgb(0xFFD54F));
        break;
    case Extra::None:
        break;
    }
}

} // namespace

void avatar(Canvas& c, int id)
{
    // Ids wrap: 1 gives row 0, 20 gives row 19, 21 gives row 0 again and 0 gives row 19. The added
    // 20 covers ids down to -19; below that the remainder would be negative, so callers must stay
    // above it.
    const Look& look = kLooks[(id - 1 + 20) % 20];
    Bounds all{0, 0, kS, kS};
    Color top = rgb(look.bg_top), bottom = rgb(look.bg_bottom);
    c.fill(all, background, [&](Vec2 p) {
        // A soft sunburst behind the character keeps the plain backgrounds from looking flat.
        Vec2 q = p - Vec2{128, 110};
        // Twelve rays, again a whole number so that no seam shows where the angle wraps.
        float rays = 0.5f + 0.5f * std::cos(std::atan2(q.y, q.x) * 12);
        Color base = mix(top, bottom, p.y / kS);
        // The rays fade with distance from (128, 110). The furthest point of the background is
        // less than 190 units away, so the last factor stays above zero.
        return mix(base, lighter(base, 0.18f), rays * 0.35f * (1 - q.length() / 200));
    });

    // The figure has its own canvas so that clipping cuts the shoulders and hair without touching
    // the background already painted.
    Canvas figure(c.width(), c.height(), kS);
    Color shirt = rgb(look.shirt);
    Color skin = rgb(look.skin);
    // From here the order is back to front: rear hair, shirt, neckline, neck, face, front hair,
    // accessory. Swapping two of these steps would put one on the wrong side of the other.
    paint_hair_back(figure, look);
    figure.fill(all, [](Vec2 p) { return sdf::ellipse(p, {128, 262}, {92, 74}); },
                [shirt](Vec2 p) { return mix(lighter(shirt, 0.15f), darker(shirt, 0.15f), (p.y - 190) / 70); });
    // A patch of skin over the top of the shirt forms an open neckline, cut straight at y 214.
    figure.fill(all, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {128, 196}, {26, 20}), p.y - 214); },
                darker(skin, 0.12f));
    // The neck spans y 170 to 202 and comes before the face, whose chin reaches y 188 and covers
    // its upper end.
    figure.fill(all, [](Vec2 p) { return sdf::box(p, {128, 186}, {16, 16}, 6); }, darker(skin, 0.1f));
    paint_face(figure, look);
    paint_hair_front(figure, look);
    paint_extra(figure, look);
    // The figure stays inside the rounded square.
    figure.clip(background);
    c.composite(figure);
    // Drawn on the final canvas after the figure, so the edge line also crosses the shoulders
    // where they were clipped.
    c.fill(all, [](Vec2 p) { return sdf::ring(background(p) + 1.5f, 1.5f); }, rgb(0x000000, 0.25f));
}

// ---- Frames --------------------------------------------------------------------------------------

namespace {

// A square band 20 units wide: its outer side lies 2 units from the picture's edge and its inner
// side 22. The result is negative within the band, and metal relies on that to measure depth.
float frame_ring(Vec2 p)
{
    float outer = sdf::box(p, kCentre, {126, 126}, 40);
    float inner = sdf::box(p, kCentre, {106, 106}, 26);
    return sdf::subtract(outer, inner);
}

// Light from the top left: metal brightens there and darkens opposite.
float lit(Vec2 p)
{
    Vec2 q = p - kCentre;
    float n = q.length();
    // At the exact centre there is no direction to measure and the division below would fail, so a
    // neutral value is returned.
    if (n < 1e-3f)
        return 0.5f;
    // The fraction is the cosine of the angle between the point and the lower right diagonal. It
    // gives 1 toward the top left, 0 toward the bottom right and 0.5 at the other two corners.
    return 0.5f - 0.5f * (q.x * 0.7071f + q.y * 0.7071f) / n;
}

Color metal(Color dark, Color light, Vec2 p)
{
    // A bevel: brighter along the outer and inner edges of the ring.
    float d = -frame_ring(p);
    // d is the depth inside the band. The bevel falls from 1 at either edge to 0 at a depth of 5:
    // at d = 2 it is 0.6, so the lighter tone gets a weight of 0.3.
    float bevel = std::max(0.0f, 1.0f - d / 5.0f);
    Color base = mix(dark, light, lit(p));
    return mix(base, lighter(light, 0.5f), bevel * 0.5f);
}

void gems(Canvas& c, Color gem, bool mids)
{
    Bounds all{0, 0, kS, kS};
    // The four corners come first and the middles of the sides after them, so the count alone
    // selects the set. The radius test in the loop depends on the same order.
    Vec2 spots[8] = {{22, 22}, {234, 22}, {22, 234}, {234, 234}, {128, 12}, {128, 244}, {12, 128}, {244, 128}};
    int n = mids ? 8 : 4;
    for (int i = 0; i < n; ++i) {
        Vec2 at = spots[i];
        float r = i < 4 ? 11.0f : 8.0f;
        // The gold setting is 2.5 units wider than the stone and must be drawn first, or it would
        // cover it.
        c.fill(all, [at, r](Vec2 p) { return sdf::circle(p, at, r + 2.5f); }, rgb(0xF2D16B));
        c.fill(all, [at, r](Vec2 p) { return sdf::circle(p, at, r); },
               [at, r, gem](Vec2 p) { return mix(lighter(gem, 0.45f), darker(gem, 0.3f), (p.y - at.y + r) / (2 * r)); });
        c.fill(all, [at, r](Vec2 p) { return sdf::circle(p, at - Vec2{r * 0.35f, r * 0.35f}, r * 0.28f); }, rgb(0xFFFFFF, 0.8f));
    }
}

} // namespace

void frame(Canvas& c, int id)
{
    Bounds all{0, 0, kS, kS};
    // Wraps like the avatar ids: 1 gives case 0, 8 gives case 7 and 9 starts again. Case 7 has no
    // label of its own and is handled by default.
    switch ((id - 1 + 8) % 8) {
    case 0: // Wood.
        c.fill(all, frame_ring, [](Vec2 p) {
            // The sine makes waves about 70 units wide across x, and the noise bends them so the
            // grain looks irregular. Grain and light are then weighted 0.7 and 0.3, which add up
            // to 1.
            float grain = 0.5f + 0.5f * std::sin(p.x * 0.09f + value_noise({p.x * 0.02f, p.y * 0.15f}, 7) * 6);
            return mix(rgb(0x7A4A24), rgb(0xB07840), grain * 0.7f + lit(p) * 0.3f);
        });
        break;
    case 1: c.fill(all, frame_ring, [](Vec2 p) { return metal(rgb(0x7D8590), rgb(0xEEF2F6), p); }); break;
    case 2: c.fill(all, frame_ring, [](Vec2 p) { return metal(rgb(0xA8740A), rgb(0xFFE58A), p); }); break;
    case 3:
        c.fill(all, frame_ring, [](Vec2 p) { return metal(rgb(0x6E3B1A), rgb(0xE0A070), p); });
        // Twelve rivets, four each along the top and bottom and two on each side, placed near the
        // middle of the band.
        for (Vec2 at : {Vec2{40, 12}, Vec2{88, 10}, Vec2{168, 10}, Vec2{216, 12}, Vec2{40, 244}, Vec2{88, 246},
                        Vec2{168, 246}, Vec2{216, 244}, Vec2{10, 88}, Vec2{10, 168}, Vec2{246, 88}, Vec2{246, 168}})
            c.fill(all, [at](Vec2 p) { return sdf::circle(p, at, 4); }, rgb(0x4A2710));
        break;
    case 4:
        c.fill(all, frame_ring, [](Vec2 p) { return metal(rgb(0x0F5E3A), rgb(0x59D69A), p); });
        gems(c, rgb(0x1DE9B6), false);
        break;
    case 5:
        // The same gold as case 2, here with stones at the middles of the sides as well as the
        // corners.
        c.fill(all, frame_ring, [](Vec2 p) { return metal(rgb(0xA8740A), rgb(0xFFE58A), p); });
        gems(c, rgb(0xE0102F), true);
        break;
    case 6: {
        // Neon: a glowing tube instead of a solid ring.
        Canvas glow(c.width(), c.height(), kS);
        // The tube follows the middle of the usual band: 116 lies halfway between 126 and 106, and
        // the corner radius 33 halfway between 40 and 26.
        glow.fill(all, [](Vec2 p) { return sdf::ring(sdf::box(p, kCentre, {116, 116}, 33), 5); }, rgb(0x00E5FF));
        glow.blur(std::max(1, static_cast<int>(6 * c.scale())));
        // The glow is laid down twice to strengthen the halo that the blur has thinned. The
        // sharper lines must come after it, each narrower and paler than the last, to form the
        // bright core.
        c.composite(glow);
        c.composite(glow);
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::box(p, kCentre, {116, 116}, 33), 3.2f); }, rgb(0xB8FAFF));
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::box(p, kCentre, {116, 116}, 33), 1.2f); }, rgb(0xFFFFFF));
        break;
    }
    default: {
        // Royal: purple velvet between gold lines, a crown on top.
        c.fill(all, frame_ring, [](Vec2 p) {
            return mix(rgb(0x3B0F5C), rgb(0x7B2FA8), lit(p) * 0.8f + value_noise({p.x * 0.2f, p.y * 0.2f}, 3) * 0.2f);
        });
        // The two gold lines run 2 units inside the outer and inner edges of the band, leaving
        // velvet between them.
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::box(p, kCentre, {124, 124}, 38), 2.2f); }, rgb(0xF2C94C));
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::box(p, kCentre, {108, 108}, 27), 2.2f); }, rgb(0xF2C94C));
        // The crown spans y 2 to 30 while the band ends at y 22, so its base hangs 8 units over
        // the avatar. It is drawn after the gold lines to cover them.
        static const Vec2 crown[9] = {{100, 30}, {100, 6}, {112, 18}, {120, 2}, {128, 16},
                                      {136, 2}, {144, 18}, {156, 6}, {156, 30}};
        c.fill(all, [](Vec2 p) { return sdf::polygon(p, crown, 9); },
               [](Vec2 p) { return mix(rgb(0xFFE27A), rgb(0xD49A00), p.y / 30); });
        c.fill(all, [](Vec2 p) { return sdf::ring(sdf::polygon(p, crown, 9), 1.0f); }, rgb(0x8C6200));
        break;
    }
    }
    // A thin dark line along both edges keeps every frame crisp over any avatar.
    c.fill(all, [](Vec2 p) { return sdf::ring(frame_ring(p) + 0.8f, 0.8f); }, rgb(0x000000, 0.35f));
}

} // namespace durak::render::paint
