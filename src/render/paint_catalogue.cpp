// The deck cosmetics' catalogue pictures: each set's card back with a medallion that shows what its
// throw and take animations are about: a plain throw, the yard's bat, the cowboy's hat and
// revolver, the joker's cap, the pocket ball, the crossbow of the thrones.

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
    const Color parts[3] = {rgb(0x7B1FA2), rgb(0x2E7D32), rgb(0xC62828)};
    const Vec2 tips[3] = {at(-44, -30), at(0, -48), at(44, -30)};
    for (int i = 0; i < 3; ++i) {
        Vec2 tri[3] = {at(-30.0f + 20.0f * static_cast<float>(i), 20), tips[i], at(-10.0f + 20.0f * static_cast<float>(i), 20)};
        c.fill(medal_bounds(), [tri](Vec2 p) { return sdf::polygon(p, tri, 3); }, parts[i]);
        Vec2 bell = tips[i];
        c.fill(medal_bounds(), [bell](Vec2 p) { return sdf::circle(p, bell, 7); }, rgb(0xFFC107));
    }
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::box(p, at(0, 26), {36, 8}, 4); }, rgb(0xFFC107));
}

void pocket_ball(Canvas& c)
{
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::circle(p, at(0, 0), 44); }, [](Vec2 p) {
        return p.y < kMedal.y ? rgb(0xE53935) : rgb(0xFAFAFA);
    });
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::intersect(sdf::box(p, at(0, 0), {44, 4}), sdf::circle(p, at(0, 0), 44)); },
           rgb(0x212121));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::ring(sdf::circle(p, at(0, 0), 44), 2); }, rgb(0x212121));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::circle(p, at(0, 0), 12); }, rgb(0x212121));
    c.fill(medal_bounds(), [](Vec2 p) { return sdf::circle(p, at(0, 0), 7); }, rgb(0xFAFAFA));
}

void crossbow(Canvas& c)
{
    Color wood = rgb(0x5D4037);
    Color steel = rgb(0x90A4AE);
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
    case 4: pocket_ball(c); break;
    case 5: crossbow(c); break;
    default: break;
    }
}

} // namespace durak::render::paint
