// Card faces, card backs and suit signs. A face must be told at a glance, even half hidden in a
// fan: the rank and suit sit in both corners, the centre carries the classic pip layout, and the
// courts get a framed double-headed figure.

#include <algorithm>
#include <cmath>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

// Card units: x runs 0 to 250 rightwards and y 0 to 350 downwards, so the literal 125 and 175
// below are the card's centre and must change with these two.
constexpr float kW = 250, kH = 350;
constexpr Color kRed = rgb(0xC8102E);
constexpr Color kBlack = rgb(0x1B1B22);
constexpr Color kGold = rgb(0xC9A227);

// Suit shapes in unit space: about one unit high, centred on the origin, y downward.
float heart(Vec2 p)
{
    // The circles reach x ±0.5 and y -0.455, the triangle runs down to 0.5; suit sizes its bounds
    // on signs staying within half a unit of the origin.
    static const Vec2 tip[3] = {{-0.485f, -0.12f}, {0.485f, -0.12f}, {0.0f, 0.5f}};
    float d = sdf::unite(sdf::circle(p, {-0.245f, -0.2f}, 0.255f), sdf::circle(p, {0.245f, -0.2f}, 0.255f));
    return sdf::unite(d, sdf::polygon(p, tip, 3));
}

float diamond(Vec2 p)
{
    static const Vec2 v[4] = {{0.0f, -0.5f}, {0.37f, 0.0f}, {0.0f, 0.5f}, {-0.37f, 0.0f}};
    // Sides curve in a little, as printed diamonds do.
    float d = sdf::polygon(p, v, 4);
    // The pinch adds distance, which moves the edge inwards: halfway along a side (x 0.185, y
    // 0.25) it is 0.035 × 0.5 × 0.5 = 0.00875, at the corners zero. A negative product is dropped,
    // as it would push the shape outwards.
    float pinch = 0.035f * (1.0f - std::fabs(p.y) * 2.0f) * (1.0f - std::fabs(p.x) / 0.37f);
    return d + (pinch > 0 ? pinch : 0);
}

float spade(Vec2 p)
{
    static const Vec2 tip[3] = {{-0.47f, 0.02f}, {0.47f, 0.02f}, {0.0f, -0.5f}};
    static const Vec2 stem[4] = {{-0.035f, 0.12f}, {0.035f, 0.12f}, {0.16f, 0.5f}, {-0.16f, 0.5f}};
    float d = sdf::unite(sdf::circle(p, {-0.235f, 0.08f}, 0.24f), sdf::circle(p, {0.235f, 0.08f}, 0.24f));
    d = sdf::unite(d, sdf::polygon(p, tip, 3));
    return sdf::unite(d, sdf::polygon(p, stem, 4));
}

float club(Vec2 p)
{
    static const Vec2 stem[4] = {{-0.04f, 0.05f}, {0.04f, 0.05f}, {0.16f, 0.5f}, {-0.16f, 0.5f}};
    float d = sdf::circle(p, {0.0f, -0.255f}, 0.235f);
    d = sdf::unite(d, sdf::circle(p, {-0.25f, 0.07f}, 0.235f));
    d = sdf::unite(d, sdf::circle(p, {0.25f, 0.07f}, 0.235f));
    // The origin lies outside all three leaves (0.255 from the top one's centre, whose radius is
    // 0.235), so this small circle closes the hole between them.
    d = sdf::unite(d, sdf::circle(p, {0.0f, 0.0f}, 0.13f));
    return sdf::unite(d, sdf::polygon(p, stem, 4));
}

float suit_unit(char suit, Vec2 p)
{
    // Any letter other than 'p', 'h' and 'b' ends as a club; back_emblem's 'k' relies on that.
    switch (suit) {
    case 'p': return spade(p);
    case 'h': return heart(p);
    case 'b': return diamond(p);
    default: return club(p);
    }
}

Color ink(char suit) { return is_red_suit(suit) ? kRed : kBlack; }

float card_body(Vec2 p) { return sdf::box(p, {kW / 2, kH / 2}, {kW / 2 - 2, kH / 2 - 2}, 17); }

// The white card with its thin rim, shared by every face.
void paint_blank_face(Canvas& c)
{
    c.fill({0, 0, kW, kH}, card_body, [](Vec2 p) { return mix(rgb(0xFFFFFF), rgb(0xF1EEE6), p.y / kH); });
    c.fill({0, 0, kW, kH}, [](Vec2 p) { return sdf::ring(card_body(p) + 2.0f, 1.1f); }, rgb(0xA9A7A0));
}

// Pip positions of the number cards, in the pip area's unit square (0,0 top left).
struct Pip {
    float x, y;
};

// Fills out in order and returns the count. There is no bounds check, so the array needs room for
// at least ten. A rank outside 2 to 10 writes nothing and returns 0.
int pip_layout(int rank, Pip* out)
{
    constexpr float L = 0.0f, C = 0.5f, R = 1.0f;
    int n = 0;
    auto add = [&](float x, float y) { out[n++] = {x, y}; };
    switch (rank) {
    case 2: add(C, 0); add(C, 1); break;
    case 3: add(C, 0); add(C, 0.5f); add(C, 1); break;
    case 4: add(L, 0); add(R, 0); add(L, 1); add(R, 1); break;
    case 5: add(L, 0); add(R, 0); add(C, 0.5f); add(L, 1); add(R, 1); break;
    case 6: add(L, 0); add(R, 0); add(L, 0.5f); add(R, 0.5f); add(L, 1); add(R, 1); break;
    case 7: add(L, 0); add(R, 0); add(C, 0.25f); add(L, 0.5f); add(R, 0.5f); add(L, 1); add(R, 1); break;
    case 8:
        add(L, 0); add(R, 0); add(C, 0.25f); add(L, 0.5f); add(R, 0.5f); add(C, 0.75f); add(L, 1); add(R, 1);
        break;
    case 9:
        for (float y : {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}) {
            add(L, y);
            add(R, y);
        }
        add(C, 0.5f);
        break;
    case 10:
        for (float y : {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}) {
            add(L, y);
            add(R, y);
        }
        add(C, 1.0f / 6);
        add(C, 5.0f / 6);
        break;
    default: break;
    }
    return n;
}

void paint_pips(Canvas& c, CardName card)
{
    Pip pips[12];
    int n = pip_layout(card.rank, pips);
    float size = card.rank >= 9 ? 50 : 56;
    // The area is centred on the card (78 + 172 = 250, 72 + 278 = 350), so mirrored pips stay
    // mirrored. A pip at (0.5, 0.25) lands at x 125, y 72 + 206 × 0.25 = 123.5.
    float x0 = 78, x1 = 172, y0 = 72, y1 = 278;
    for (int i = 0; i < n; ++i) {
        Vec2 at{x0 + (x1 - x0) * pips[i].x, y0 + (y1 - y0) * pips[i].y};
        // Pips below the middle stand upside down, as on every printed deck.
        suit(c, card.suit, at, size, ink(card.suit), pips[i].y > 0.5f);
    }
}

void paint_ace(Canvas& c, CardName card)
{
    Color col = ink(card.suit);
    c.fill({20, 50, 230, 300}, [](Vec2 p) { return sdf::ring(sdf::circle(p, {kW / 2, kH / 2}, 86), 1.2f); },
           with_alpha(col, 0.35f));
    c.fill({20, 50, 230, 300}, [](Vec2 p) { return sdf::ring(sdf::circle(p, {kW / 2, kH / 2}, 80), 0.6f); },
           with_alpha(col, 0.25f));
    suit(c, card.suit, {kW / 2, kH / 2}, 118, col);
}

// Each suit dresses its courts in a colour of its own, and frames them on a ground of its own, so
// that the two black queens (or the two red kings) are told apart at a glance, not only by the
// small sign in the corner: spades in navy on blue, clubs in green on green, hearts in crimson on
// pink, diamonds in orange on straw.
Color court_dress(char suit)
{
    switch (suit) {
    case 'p': return rgb(0x23305E);
    case 'k': return rgb(0x1E5E38);
    case 'h': return rgb(0xB0172C);
    default: return rgb(0xC4561A);
    }
}

Color court_ground(char suit)
{
    switch (suit) {
    case 'p': return rgb(0xE3E8F7);
    case 'k': return rgb(0xE0F0E2);
    case 'h': return rgb(0xFBE7E4);
    default: return rgb(0xF8EBBE);
    }
}

// One half of a court figure (above the middle line); the other half is its half turn.
void paint_court_half(Canvas& c, CardName card, const Fonts* fonts)
{
    const float mid = kH / 2;
    Color dress = court_dress(card.suit);
    Color dress_light = lighter(dress, 0.25f);
    Color skin = rgb(0xF3CDA6);
    Color hair = card.rank == 11 ? rgb(0x6B3E1E) : (card.rank == 12 ? rgb(0xD9A441) : rgb(0xE8E4DA));
    auto upper = [mid](float d, Vec2 p) { return sdf::intersect(d, p.y - mid); };
    Bounds area{50, 56, 200, mid + 1};

    // Shoulders and robe, with a gold trim down the front and an ermine band at the hem line.
    static const Vec2 robe_outline[6] = {{70, mid}, {84, 140}, {104, 128}, {146, 128}, {166, 140}, {180, mid}};
    auto robe = [&](Vec2 p) {
        float body = sdf::polygon(p, robe_outline, 6);
        body = sdf::unite(body, sdf::unite(sdf::circle(p, {98, 146}, 16), sdf::circle(p, {152, 146}, 16)));
        return upper(body, p);
    };
    c.fill(area, robe, [&](Vec2 p) {
        // Vertical folds.
        float fold = 0.5f + 0.5f * std::sin((p.x - 125) * 0.28f);
        return mix(mix(dress_light, dress, (p.y - 126) / 50), darker(dress, 0.2f), fold * 0.35f);
    });
    c.fill(area, [&](Vec2 p) { return upper(sdf::ring(robe(p) + 1.5f, 1.5f), p); }, kGold);
    c.fill(area, [&](Vec2 p) { return upper(sdf::box(p, {125, 160}, {8, 34}), p); }, kGold);
    c.fill(area, [&](Vec2 p) { return upper(sdf::box(p, {125, 160}, {3.5f, 34}), p); }, lighter(kGold, 0.45f));
    for (float y : {142.0f, 154.0f, 166.0f})
        c.fill(area, [y](Vec2 p) { return sdf::circle(p, {125, y}, 2.4f); }, darker(kGold, 0.4f));
    // Collar.
    static const Vec2 collar[3] = {{102, 127}, {148, 127}, {125, 146}};
    c.fill(area, [&](Vec2 p) { return sdf::polygon(p, collar, 3); }, rgb(0xF7F1E0));
    c.fill(area, [&](Vec2 p) { return sdf::ring(sdf::polygon(p, collar, 3), 0.8f); }, darker(kGold, 0.3f));
    // Hair behind the head: long for the queen.
    if (card.rank == 12)
        c.fill(area, [&](Vec2 p) { return upper(sdf::ellipse(p, {125, 112}, {33, 38}), p); }, hair);
    // Head.
    c.fill(area, [](Vec2 p) { return sdf::circle(p, {125, 104}, 23); }, skin);
    c.fill(area, [](Vec2 p) { return sdf::ring(sdf::circle(p, {125, 104}, 23), 0.7f); }, rgb(0x9C6B4A));
    // Eyes and mouth.
    for (float x : {117.0f, 133.0f})
        c.fill(area, [x](Vec2 p) { return sdf::circle(p, {x, 102}, 2.3f); }, rgb(0x2A2A2A));
    c.fill(area, [](Vec2 p) { return sdf::intersect(sdf::ring(sdf::circle(p, {125, 106}, 8), 1.0f), 109 - p.y); },
           rgb(0xA03A3A));
    if (card.rank == 13) {
        // The king's beard and crown.
        c.fill(area, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {125, 118}, {18, 16}), 112 - p.y); }, hair);
        static const Vec2 crown[9] = {{101, 90}, {101, 68}, {110, 80}, {118, 62}, {125, 76},
                                      {132, 62}, {140, 80}, {149, 68}, {149, 90}};
        c.fill(area, [](Vec2 p) { return sdf::polygon(p, crown, 9); },
               [](Vec2 p) { return mix(lighter(kGold, 0.35f), darker(kGold, 0.15f), (p.y - 62) / 28); });
        c.fill(area, [](Vec2 p) { return sdf::ring(sdf::polygon(p, crown, 9), 0.7f); }, darker(kGold, 0.45f));
        for (float x : {112.0f, 125.0f, 138.0f})
            c.fill(area, [x](Vec2 p) { return sdf::circle(p, {x, 84}, 3); }, x == 125.0f ? rgb(0x2E6FD1) : kRed);
    } else if (card.rank == 12) {
        // The queen's tiara: an arc of gold with pearls.
        c.fill(area, [](Vec2 p) { return sdf::intersect(sdf::ring(sdf::circle(p, {125, 100}, 24), 3), p.y - 88); },
               kGold);
        for (int i = -2; i <= 2; ++i) {
            float a = static_cast<float>(i) * 0.42f - 1.5708f;
            Vec2 at{125 + std::cos(a) * 27, 100 + std::sin(a) * 27};
            c.fill(area, [at](Vec2 p) { return sdf::circle(p, at, 3.2f); }, rgb(0xFFF8E8));
        }
    } else {
        // The jack's cap with a feather.
        c.fill(area, [](Vec2 p) { return sdf::intersect(sdf::ellipse(p, {123, 86}, {27, 12}), p.y - 95); },
               dress);
        c.fill(area, [](Vec2 p) { return sdf::box(p, {125, 93}, {24, 3}, 2); }, kGold);
        c.fill(area, [](Vec2 p) { return sdf::segment(p, {140, 84}, {170, 62}, 3.5f); }, rgb(0x2F8F5B));
        c.fill(area, [](Vec2 p) { return sdf::segment(p, {142, 82}, {168, 64}, 1.0f); }, rgb(0xBFE8CF));
    }
    // The suit in a white medallion on the shoulder, where the dress cannot swallow it, large
    // enough to tell a spade's point from a club's leaves at the size of a hand card.
    c.fill(area, [](Vec2 p) { return sdf::circle(p, {90, 152}, 21); }, rgb(0xFFFDF6));
    c.fill(area, [](Vec2 p) { return sdf::ring(sdf::circle(p, {90, 152}, 21), 1.4f); }, kGold);
    suit(c, card.suit, {90, 152}, 30, ink(card.suit));
    (void)fonts;
}

void paint_court(Canvas& c, CardName card, const Fonts* fonts)
{
    Color pale = court_ground(card.suit);
    auto inner = [](Vec2 p) { return sdf::box(p, {kW / 2, kH / 2}, {74, 120}, 8); };
    c.fill({40, 40, 210, 310}, inner, [pale](Vec2 p) { return mix(pale, darker(pale, 0.06f), std::fabs(p.y - kH / 2) / 120); });

    Canvas half(c.width(), c.height(), kW);
    paint_court_half(half, card, fonts);
    c.composite(half);
    c.composite(half.half_turned());

    c.fill({40, 40, 210, 310}, [](Vec2 p) { return sdf::box(p, {kW / 2, kH / 2}, {72, 0.9f}); }, kGold);
    c.fill({40, 40, 210, 310}, [inner](Vec2 p) { return sdf::ring(inner(p), 1.6f); }, kGold);
    c.fill({40, 40, 210, 310}, [inner](Vec2 p) { return sdf::ring(inner(p) + 4.5f, 0.6f); }, ink(card.suit));
}

void paint_indices(Canvas& c, CardName card, const Fonts* fonts)
{
    Color col = ink(card.suit);
    std::string_view label = rank_label(card.rank);
    c.draw_text(fonts, label, 46, true, {26, 34}, col, 0, 40);
    suit(c, card.suit, {26, 74}, 32, col);
    c.draw_text(fonts, label, 46, true, {kW - 26, kH - 34}, col, 180, 40);
    suit(c, card.suit, {kW - 26, kH - 74}, 32, col, true);
}

} // namespace

Color suit_color(char s) { return ink(s); }

float card_outline(Vec2 p) { return card_body(p); }

void suit(Canvas& c, char s, Vec2 centre, float height, Color color, bool flipped)
{
    Bounds b{centre.x - height * 0.55f, centre.y - height * 0.55f, centre.x + height * 0.55f, centre.y + height * 0.55f};
    // Dividing by the height, which must not be zero, moves p into suit_unit's space, and a
    // negative factor turns the sign by 180 degrees. At height 56 a point 28 below the centre
    // becomes y 0.5, the heart's tip, or -0.5 when flipped.
    float k = flipped ? -1.0f / height : 1.0f / height;
    // Multiplying by the height turns the unit distance back into card units, the measure the
    // other shapes give to fill.
    auto shape = [&](Vec2 p) { return suit_unit(s, Vec2{(p.x - centre.x) * k, (p.y - centre.y) * k}) * height; };
    Color top = lighter(color, 0.18f);
    float y0 = centre.y - height / 2;
    c.fill(b, shape, [&](Vec2 p) {
        float t = (p.y - y0) / height;
        // Reversing t keeps the light end at the sign's own top when it stands upside down.
        return mix(top, color, flipped ? 1 - t : t);
    });
}

void card_face(Canvas& c, CardName card, const Fonts* fonts)
{
    paint_blank_face(c);
    // The ace has to be tested first, since 14 would also pass the test for courts. The blank face
    // must go down before all this, as it would cover the rest.
    if (card.rank == 14)
        paint_ace(c, card);
    else if (card.rank >= 11)
        paint_court(c, card, fonts);
    else
        paint_pips(c, card);
    paint_indices(c, card, fonts);
}

// ---- Backs ---------------------------------------------------------------------------------------

namespace {

// Inset 13 units on each side, against 2 for card_body, which leaves a plain border of 11 units.
float back_field(Vec2 p) { return sdf::box(p, {kW / 2, kH / 2}, {kW / 2 - 13, kH / 2 - 13}, 9); }

// Each design is a shade function over the inner field plus an emblem in the middle.
Color back_pattern(int design, Vec2 p)
{
    Vec2 q{p.x - kW / 2, p.y - kH / 2};
    switch (design) {
    case 0: {
        // Red with a fine diamond lattice.
        Color base = rgb(0xB3202A);
        // The 1000 keeps the argument positive, as fmod takes the sign of its dividend. u is 0 on
        // diagonals 22 apart and grows to 11 between them; at the centre 1000 mod 22 = 10 gives u
        // 1, within the 1.3 of a line.
        float u = std::fabs(std::fmod(q.x + q.y + 1000.0f, 22.0f) - 11.0f);
        float v = std::fabs(std::fmod(q.x - q.y + 1000.0f, 22.0f) - 11.0f);
        float line = std::min(u, v);
        return line < 1.3f ? lighter(base, 0.35f) : mix(base, darker(base, 0.25f), q.length() / 200);
    }
    case 1: {
        // Navy with a rosette of rays and rings.
        Color base = rgb(0x1F3A7A);
        float a = std::atan2(q.y, q.x);
        // A whole number of rays lets the pattern close where atan2 jumps from π to -π.
        float rays = 0.5f + 0.5f * std::cos(a * 24);
        float rings = std::fabs(std::fmod(q.length(), 18.0f) - 9.0f);
        Color c = mix(base, lighter(base, 0.22f), rays * 0.6f);
        return rings < 1.0f ? lighter(base, 0.45f) : c;
    }
    case 2: {
        // Green tartan: two sets of stripes crossing.
        Color base = rgb(0x1E6B3A);
        float sx = std::fmod(p.x + 1000.0f, 40.0f), sy = std::fmod(p.y + 1000.0f, 40.0f);
        Color c = base;
        // Where both wide stripes cross, the dark green is mixed in twice and gives deeper
        // squares. The thin yellow lines come last and lie on top.
        if (sx < 10) c = mix(c, rgb(0x0F3D20), 0.45f);
        if (sy < 10) c = mix(c, rgb(0x0F3D20), 0.45f);
        if (std::fabs(sx - 25) < 1.2f || std::fabs(sy - 25) < 1.2f) c = mix(c, rgb(0xE9D36A), 0.7f);
        return c;
    }
    case 3: {
        // Black and gold, art deco: fans rising from the bottom edge.
        Color base = rgb(0x15151A);
        float cell = 36;
        float cx = std::fmod(p.x + 1000.0f, cell) - cell / 2;
        float row = std::floor(p.y / (cell / 2));
        float cy = p.y - row * (cell / 2);
        // Odd rows shift by half a cell, 18 units, so that their fans stand between those of the
        // rows next to them.
        if (static_cast<int>(row) % 2 != 0)
            cx = std::fmod(p.x + cell / 2 + 1000.0f, cell) - cell / 2;
        // Measured from the middle of the row's lower edge, so half discs of radius 18 rise from
        // it, with gold arcs at radii 3, 9 and 15.
        float r = Vec2{cx, cy - cell / 2}.length();
        float arcs = std::fabs(std::fmod(r, 6.0f) - 3.0f);
        bool inside = r < cell / 2;
        return inside && arcs < 0.9f ? rgb(0xC9A227) : base;
    }
    case 4: {
        // Purple with dots in a staggered grid.
        Color base = rgb(0x5B2A86);
        float cell = 24;
        float row = std::floor(p.y / cell);
        float ox = (static_cast<int>(row) % 2 != 0) ? cell / 2 : 0;
        // The 1000 also sets the height of the dots: 1000 mod 24 is 16, which puts their centres
        // 20 units into each row. With radius 3.2 they span 16.8 to 23.2 and stay clear of the row
        // boundary, where ox changes and would split them.
        Vec2 f{std::fmod(p.x + ox + 1000.0f, cell) - cell / 2, std::fmod(p.y + 1000.0f, cell) - cell / 2};
        Color c = mix(lighter(base, 0.12f), darker(base, 0.2f), p.y / kH);
        return f.length() < 3.2f ? lighter(base, 0.5f) : c;
    }
    default: {
        // Maroon with gold scrolls along the edge.
        Color base = rgb(0x6E1423);
        // back_field is negative inside, so edge is the depth from the field's border: the scrolls
        // lie 8 to 20 units deep, the solid line at 24.
        float edge = -back_field(p);
        float wave = std::sin(edge * 0.5f) * std::sin((p.x + p.y) * 0.12f);
        Color c = mix(base, darker(base, 0.3f), q.length() / 220);
        if (edge > 8 && edge < 20 && wave > 0.55f)
            return mix(c, rgb(0xD4AF37), 0.85f);
        if (std::fabs(edge - 24) < 0.9f)
            return rgb(0xD4AF37);
        return c;
    }
    }
}

void back_emblem(Canvas& c, int design)
{
    Vec2 centre{kW / 2, kH / 2};
    Color light = design == 3 || design == 5 ? rgb(0xD4AF37) : rgb(0xFFFFFF, 0.92f);
    // Most plates are a darker shade of the pattern's colour at the exact centre. For design 0
    // that point falls on a lattice line, so the plate derives from the light line colour and
    // shifts if the lattice does.
    Color plate = design == 3 ? rgb(0x15151A) : (design == 5 ? rgb(0x4A0D18) : with_alpha(darker(back_pattern(design, centre), 0.35f), 1));
    switch (design) {
    case 0:
    case 4: {
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::box(p, centre, {40, 40}, 6); }, plate);
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::ring(sdf::box(p, centre, {40, 40}, 6), 1.5f); }, light);
        suit(c, design == 0 ? 'b' : 'p', centre, 44, light);
        break;
    }
    case 1:
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::circle(p, centre, 42); }, plate);
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::ring(sdf::circle(p, centre, 42), 1.5f); }, light);
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::star(p, centre, 32, 13, 8); }, light);
        break;
    case 2:
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::circle(p, centre, 40); }, rgb(0x0F3D20));
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::ring(sdf::circle(p, centre, 40), 1.8f); }, rgb(0xE9D36A));
        suit(c, 'k', centre, 46, rgb(0xE9D36A));
        break;
    case 3: {
        static const Vec2 v[4] = {{125, 120}, {170, 175}, {125, 230}, {80, 175}};
        c.fill({40, 90, 210, 260}, [](Vec2 p) { return sdf::polygon(p, v, 4); }, plate);
        c.fill({40, 90, 210, 260}, [](Vec2 p) { return sdf::ring(sdf::polygon(p, v, 4), 1.6f); }, light);
        c.fill({40, 90, 210, 260}, [](Vec2 p) { return sdf::ring(sdf::polygon(p, v, 4) + 8, 0.8f); }, light);
        suit(c, 'h', centre, 34, light);
        break;
    }
    default: {
        // A crown on an oval plate.
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::ellipse(p, centre, {44, 54}); }, plate);
        c.fill({40, 90, 210, 260}, [centre](Vec2 p) { return sdf::ring(sdf::ellipse(p, centre, {44, 54}), 1.6f); }, light);
        static const Vec2 crown[9] = {{97, 195}, {97, 160}, {111, 176}, {118, 150}, {125, 170},
                                      {132, 150}, {139, 176}, {153, 160}, {153, 195}};
        c.fill({40, 90, 210, 260}, [](Vec2 p) { return sdf::polygon(p, crown, 9); }, light);
        break;
    }
    }
}

} // namespace

void card_back(Canvas& c, int design)
{
    c.fill({0, 0, kW, kH}, card_body, rgb(0xFBFAF6));
    c.fill({0, 0, kW, kH}, [](Vec2 p) { return sdf::ring(card_body(p) + 2.0f, 1.1f); }, rgb(0xA9A7A0));
    c.fill({0, 0, kW, kH}, back_field, [design](Vec2 p) { return back_pattern(design, p); });
    c.fill({0, 0, kW, kH}, [](Vec2 p) { return sdf::ring(back_field(p) + 4.0f, 0.9f); }, rgb(0xFFFFFF, 0.55f));
    back_emblem(c, design);
}

} // namespace durak::render::paint
