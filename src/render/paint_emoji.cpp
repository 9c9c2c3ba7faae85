// The table's eight emoji (core/quick_phrases.h): one round yellow face each, with its own eyes
// and mouth, drawn like the other icons (an outline so they read on the felt and on a bubble).

#include <algorithm>
#include <cmath>
#include <string_view>

#include "render/painters.h"

namespace durak::render::paint {

namespace {

// Shared by the eyes, pupils, brows and line mouths, so a change here shows on all eight faces;
// open mouths, the tear, the glasses and the hand carry their own colours.
constexpr Color kInk = rgb(0x5B3A12);

// Must run before the features, because later fills cover earlier ones. The 0.47 disc shows only
// as a rim 0.03 of the size wide around the 0.44 disc laid over it.
void face(Canvas& c, Bounds all, Vec2 mid, float s, Color top, Color bottom)
{
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.47f); }, rgb(0x8A5A0B));
    c.fill(all, [=](Vec2 p) { return sdf::circle(p, mid, s * 0.44f); },
           [=](Vec2 p) { return mix(top, bottom, p.y / s); });
    // A shine at the upper left.
    c.fill(all, [=](Vec2 p) { return sdf::ellipse(p, {s * 0.36f, s * 0.24f}, {s * 0.14f, s * 0.07f}); },
           rgb(0xFFFFFF, 0.35f));
}

// Takes y and radius as fractions of s and scales them here, unlike arc, whose callers pass
// lengths already multiplied by s.
void dot_eyes(Canvas& c, Bounds all, float s, float y, float radius)
{
    for (float x : {0.36f, 0.64f})
        c.fill(all, [=](Vec2 p) { return sdf::circle(p, {s * x, s * y}, s * radius); }, kInk);
}

// An arc of the circle through `centre` with that radius, between two angles (degrees, 0 to the
// right, y down), `half` thick.
float arc(Vec2 p, Vec2 centre, float radius, float from, float to, float half)
{
    constexpr float kDeg = 3.14159265f / 180;
    float best = 1e9f;
    // The stroke is 25 overlapping discs, and the nearest one gives the distance. The smile spans
    // 140 degrees, so its steps are 5.8 degrees, or about 0.022 s at radius 0.22 s, well under the
    // disc radius of 0.03 s. A much longer or thinner arc would break up into beads.
    for (int i = 0; i <= 24; ++i) {
        // With y down, 90 degrees is the lowest point and 270 the highest, so 20 to 160 curves
        // like a smile and 200 to 340 like an arch.
        const float a = (from + (to - from) * static_cast<float>(i) / 24) * kDeg;
        const Vec2 q{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
        best = std::min(best, sdf::circle(p, q, half));
    }
    return best;
}

} // namespace

// The face is painted before the name is matched, so a false result still leaves a plain yellow
// face on the canvas.
bool emoji(Canvas& c, std::string_view name)
{
    // Positions and sizes are fractions of the design width; the height is not read, so the
    // picture is laid out as a square.
    const float s = c.design_width();
    const Vec2 mid{s / 2, s / 2};
    const Bounds all{0, 0, s, s};
    const bool angry = name == "emoji_angry";
    face(c, all, mid, s, angry ? rgb(0xFFB37A) : rgb(0xFFE36E), angry ? rgb(0xE5533D) : rgb(0xF5A524));
    if (name == "emoji_smile") {
        dot_eyes(c, all, s, 0.4f, 0.05f);
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.5f, s * 0.5f}, s * 0.22f, 20, 160, s * 0.03f); }, kInk);
    } else if (name == "emoji_laugh") {
        for (float x : {0.36f, 0.64f})  // eyes shut with laughter
            c.fill(all, [=](Vec2 p) { return arc(p, {s * x, s * 0.42f}, s * 0.07f, 200, 340, s * 0.025f); }, kInk);
        // The half-plane keeps only the part of the disc below 0.56 s, giving an open mouth with a
        // flat top edge.
        c.fill(all, [=](Vec2 p) {
            return sdf::intersect(sdf::circle(p, {s * 0.5f, s * 0.54f}, s * 0.24f), s * 0.56f - p.y);
        }, rgb(0x7A2E12));
        // Teeth: the same disc cut to the band from 0.56 s to 0.64 s. They go on after the dark
        // mouth, which would otherwise hide them.
        c.fill(all, [=](Vec2 p) {
            return sdf::intersect(sdf::circle(p, {s * 0.5f, s * 0.54f}, s * 0.24f), sdf::intersect(s * 0.56f - p.y, p.y - s * 0.64f));
        }, rgb(0xFFFFFF));
    } else if (name == "emoji_wink") {
        c.fill(all, [=](Vec2 p) { return sdf::circle(p, {s * 0.36f, s * 0.4f}, s * 0.05f); }, kInk);
        c.fill(all, [=](Vec2 p) { return sdf::segment(p, {s * 0.57f, s * 0.41f}, {s * 0.71f, s * 0.41f}, s * 0.025f); }, kInk);
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.52f, s * 0.5f}, s * 0.2f, 30, 150, s * 0.03f); }, kInk);
    } else if (name == "emoji_sad") {
        dot_eyes(c, all, s, 0.42f, 0.045f);
        // The circle's centre lies below the mouth, so the arc runs over its top: the middle is at
        // 0.66 s and the corners droop to about 0.71 s.
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.5f, s * 0.86f}, s * 0.2f, 230, 310, s * 0.03f); }, kInk);
        c.fill(all, [=](Vec2 p) { return sdf::ellipse(p, {s * 0.33f, s * 0.54f}, {s * 0.035f, s * 0.06f}); }, rgb(0x4FA3F7));
    } else if (name == "emoji_angry") {
        dot_eyes(c, all, s, 0.44f, 0.045f);
        c.fill(all, [=](Vec2 p) {
            return sdf::unite(sdf::segment(p, {s * 0.27f, s * 0.3f}, {s * 0.43f, s * 0.37f}, s * 0.028f),
                              sdf::segment(p, {s * 0.57f, s * 0.37f}, {s * 0.73f, s * 0.3f}, s * 0.028f));
        }, kInk);
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.5f, s * 0.84f}, s * 0.16f, 235, 305, s * 0.03f); }, kInk);
    } else if (name == "emoji_wow") {
        for (float x : {0.36f, 0.64f}) {
            c.fill(all, [=](Vec2 p) { return sdf::circle(p, {s * x, s * 0.38f}, s * 0.075f); }, rgb(0xFFFFFF));
            c.fill(all, [=](Vec2 p) { return sdf::circle(p, {s * x, s * 0.39f}, s * 0.04f); }, kInk);
        }
        c.fill(all, [=](Vec2 p) { return sdf::ellipse(p, {s * 0.5f, s * 0.66f}, {s * 0.07f, s * 0.095f}); }, rgb(0x7A2E12));
    } else if (name == "emoji_cool") {
        for (float x : {0.35f, 0.65f})
            c.fill(all, [=](Vec2 p) { return sdf::box(p, {s * x, s * 0.41f}, {s * 0.12f, s * 0.07f}, s * 0.04f); }, rgb(0x1F2430));
        c.fill(all, [=](Vec2 p) { return sdf::segment(p, {s * 0.2f, s * 0.38f}, {s * 0.8f, s * 0.38f}, s * 0.018f); }, rgb(0x1F2430));
        c.fill(all, [=](Vec2 p) { return sdf::ellipse(p, {s * 0.3f, s * 0.38f}, {s * 0.04f, s * 0.02f}); }, rgb(0xFFFFFF, 0.5f));
        // The uneven angles make a lopsided grin: the right end climbs to about 0.63 s, the left
        // only to 0.69 s.
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.52f, s * 0.52f}, s * 0.19f, 35, 120, s * 0.028f); }, kInk);
    } else if (name == "emoji_thumb") {
        dot_eyes(c, all, s, 0.36f, 0.04f);
        c.fill(all, [=](Vec2 p) { return arc(p, {s * 0.5f, s * 0.42f}, s * 0.16f, 30, 150, s * 0.025f); }, kInk);
        // A hand with its thumb up over the chin.
        const Color hand = rgb(0xFFD089);
        // Both enlarged dark shapes come before both skin-coloured ones. Finishing the palm first
        // and then the thumb would draw the thumb's outline across the palm.
        c.fill(all, [=](Vec2 p) { return sdf::box(p, {s * 0.66f, s * 0.8f}, {s * 0.15f, s * 0.12f}, s * 0.05f) - s * 0.015f; }, rgb(0x8A5A0B));
        c.fill(all, [=](Vec2 p) { return sdf::segment(p, {s * 0.58f, s * 0.68f}, {s * 0.62f, s * 0.5f}, s * 0.05f) - s * 0.015f; }, rgb(0x8A5A0B));
        c.fill(all, [=](Vec2 p) { return sdf::box(p, {s * 0.66f, s * 0.8f}, {s * 0.15f, s * 0.12f}, s * 0.05f); }, hand);
        c.fill(all, [=](Vec2 p) { return sdf::segment(p, {s * 0.58f, s * 0.68f}, {s * 0.62f, s * 0.5f}, s * 0.05f); }, hand);
    } else {
        return false;
    }
    return true;
}

} // namespace durak::render::paint
