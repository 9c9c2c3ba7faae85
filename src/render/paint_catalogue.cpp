// The deck cosmetics' catalogue pictures: each set's card back with a medallion that shows what its
// throw and take animations are about: a plain throw, the yard's bat, the cowboy's hat and
// revolver, the joker's cap, the storm's ball of lightning, the crossbow over the dragon's fire.

#include <algorithm>
#include <cmath>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

constexpr Vec2 kMedal{125, 258};
constexpr float kMedalRadius = 66;

float medal(Vec2 p) { return sdf::circle(p, kMedal, kMedalRadius); }

Bounds medal_bounds() { return {kMedal.x - 72, kMedal.y - 72, kMedal.x + 72, kMedal.y + 72}; }

Vec2 at(float dx, float dy) { return {kMedal.x + dx, kMedal.y + dy}; }

void plain_throw(Canvas& c)
{
    // Three cards fanning out along an arc: a card thrown, nothing more.
    for (int i = 0; i < 3; ++i) {
        float angle = (-25.0f + 25.0f * static_cast<float>(i)) * 3.14159f / 180;
        Vec2 centre = at(-30.0f + 30.0f * static_cast<float>(i), 8.0f - 10.0f * static_cast<float>(i == 1));
        c.fill(medal_bounds(), [=](Vec2 p) {
            Vec2 d{p.x - centre.x, p.y - centre.y};
            Vec2 r{d.x * std::cos(angle) + d.y * std::sin(angle), -d.x * std::sin(angle) + d.y * std::cos(angle)};
            return sdf::box(r, {0, 0}, {17, 25}, 4);
        }, i == 1 ? rgb(0xC62828) : rgb(0x37474F));
    }
}

void yard(Canvas& c)
{
    // A bat laid across, and a cigarette with its ember.
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(-40, 38), at(34, -36), 9); }, rgb(0x8D6E63));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(8, -10), at(38, -40), 14); }, rgb(0xA1887F));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(-36, -18), at(8, 20), 5); }, rgb(0xFAFAFA));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::circle(p, at(10, 22), 6); }, rgb(0xFF7043));
}

void cowboy(Canvas& c)
{
    Color felt = rgb(0x6D4C41);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::ellipse(p, at(0, 4), {54, 13}); }, felt);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::box(p, at(0, -16), {26, 20}, 10); }, felt);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::box(p, at(0, -4), {27, 4}); }, rgb(0x212121));
    // The revolver under the brim: barrel, drum, grip.
    Color steel = rgb(0x546E7A);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::box(p, at(-6, 30), {30, 5}, 2); }, steel);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::circle(p, at(14, 32), 9); }, steel);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(24, 34), at(34, 50), 6); }, rgb(0x795548));
}

void joker(Canvas& c)
{
    const Color parts[3] = {rgb(0xC62828), rgb(0x1565C0), rgb(0xC62828)};
    const Vec2 tips[3] = {at(-44, -30), at(0, -48), at(44, -30)};
    for (int i = 0; i < 3; ++i) {
        Vec2 tri[3] = {at(-30.0f + 20.0f * static_cast<float>(i), 20), tips[i], at(-10.0f + 20.0f * static_cast<float>(i), 20)};
        c.fill(medal_bounds(), [tri](Vec2 p) { return sdf::polygon(p, tri, 3); }, parts[i]);
        Vec2 bell = tips[i];
        c.fill(medal_bounds(), [bell](Vec2 p) { return sdf::circle(p, bell, 7); }, rgb(0xFFC107));
    }
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::box(p, at(0, 26), {36, 8}, 4); }, rgb(0xFFC107));
}

void storm(Canvas& c)
{
    // A ball of lightning between two bolts striking down: the throw and the take of the storm.
    constexpr Vec2 kBolt[7] = {{0.62f, 0}, {0.18f, 0.52f}, {0.46f, 0.52f}, {0.28f, 1},
                               {0.86f, 0.40f}, {0.56f, 0.40f}, {0.82f, 0.02f}};
    for (float side : {-1.0f, 1.0f}) {
        Vec2 bolt[7];
        for (int i = 0; i < 7; ++i)  // 24 × 40, its top at the ball's side, mirrored on the right
            bolt[i] = at(side * (28 + (kBolt[i].x - 0.5f) * 24), 2 + kBolt[i].y * 40);
        c.fill(medal_bounds(), [bolt](Vec2 p) { return sdf::polygon(p, bolt, 7) - 2.2f; }, rgb(0x4527A0));
        c.fill(medal_bounds(), [bolt](Vec2 p) { return sdf::polygon(p, bolt, 7); }, rgb(0xB3E5FC));
    }
    Vec2 heart = at(0, -14);
    c.fill(medal_bounds(), [heart](Vec2 p) { return sdf::circle(p, heart, 35); }, rgb(0xB388FF, 0.45f));
    c.fill(medal_bounds(), [heart](Vec2 p) { return sdf::circle(p, heart, 29); }, [heart](Vec2 p) {
        float t = std::clamp((p - heart).length() / 29, 0.0f, 1.0f);
        return t < 0.5f ? mix(rgb(0xFFFFFF), rgb(0x4FC3F7), t / 0.5f) : mix(rgb(0x4FC3F7), rgb(0x311B92), (t - 0.5f) / 0.5f);
    });
    // Three arcs from the heart to the skin.
    const Vec2 arcs[3][3] = {{at(0, -14), at(-10, -24), at(-16, -38)},
                             {at(0, -14), at(14, -18), at(26, -8)},
                             {at(0, -14), at(-6, -2), at(-20, 4)}};
    for (const auto& arc : arcs)
        c.fill(medal_bounds(), [&arc](Vec2 p) { return zigzag(p, arc, 3, 1.4f); }, rgb(0xFFFFFF));
}

void crossbow(Canvas& c)
{
    Color wood = rgb(0x5D4037);
    Color steel = rgb(0x90A4AE);
    // The dragon's fire rising behind it, kept inside the medallion: three tongues of flame, each
    // with a yellow heart.
    struct Tongue {
        float x, half_width, height;
    };
    for (Tongue t : {Tongue{-30, 18, 40}, Tongue{0, 24, 62}, Tongue{30, 18, 40}}) {
        for (float k : {1.0f, 0.55f}) {
            Vec2 base = at(t.x, 50);
            const Vec2 flame[3] = {base + Vec2{-t.half_width * k, 0}, base + Vec2{0, -t.height * k},
                                   base + Vec2{t.half_width * k, 0}};
            c.fill(medal_bounds(), [flame, base, r = t.half_width * k](Vec2 p) {
                return sdf::intersect(sdf::unite(sdf::polygon(p, flame, 3), sdf::circle(p, base, r)), medal(p));
            }, k == 1.0f ? rgb(0xEF6C00) : rgb(0xFFCA28));
        }
    }
    // The bow: the upper half of a ring; the string; the stock; the bolt.
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::intersect(sdf::ring(sdf::circle(p, at(0, 8), 42), 4), p.y - (kMedal.y + 8)); },
           steel);
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(-42, 8), at(42, 8), 1.5f); }, rgb(0xECEFF1));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::segment(p, at(0, -42), at(0, 48), 6); }, wood);
    Vec2 head[3] = {at(-8, -38), at(0, -54), at(8, -38)};
    c.fill(medal_bounds(), [head](Vec2 p) { return sdf::polygon(p, head, 3); }, steel);
}

} // namespace

void deck_cosmetic(Canvas& c, int design)
{
    card_back(c, design);
    c.fill(medal_bounds(), medal, rgb(0xFFF8E1));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::ring(medal(p), 2.5f); }, rgb(0xC9A227));
    switch (design) {
    case 0: plain_throw(c); break;
    case 1: yard(c); break;
    case 2: cowboy(c); break;
    case 3: joker(c); break;
    case 4: storm(c); break;
    case 5: crossbow(c); break;
    default: break;
    }
}

} // namespace durak::render::paint
