// Table designs (the felt under the cards) and their rails. The felt is mostly quiet colour, so that
// cards stand out: a vignette, a fine grain, and a faint emblem in the middle.

#include <algorithm>
#include <cmath>

#include "core/cards.h"
#include "render/painters.h"

namespace durak::render::paint {

namespace {

constexpr float kW = 1024, kH = 576;

struct Felt {
    std::uint32_t centre, edge, line;
};

constexpr Felt kFelts[6] = {
    {0x2E8B4E, 0x0F4A26, 0xCDE8C4}, // green
    {0x2F6DB5, 0x102C55, 0xC6DAF2}, // blue
    {0xB02A3A, 0x4E0C16, 0xF2C6CC}, // red
    {0x6B3FA0, 0x26123F, 0xDCC8F2}, // purple
    {0x1C7C7A, 0x083332, 0xBFE6E2}, // teal
    {0x2B2B30, 0x0B0B0D, 0xD4AF37}, // black with gold
};

} // namespace

void table(Canvas& c, int id)
{
    const Felt& felt = kFelts[(id - 1 + 6) % 6];
    Color centre = rgb(felt.centre), edge = rgb(felt.edge);
    c.fill({0, 0, kW, kH}, [](Vec2 p) { return sdf::box(p, {kW / 2, kH / 2}, {kW / 2 + 4, kH / 2 + 4}); },
           [&](Vec2 p) {
               Vec2 q{(p.x - kW / 2) / (kW * 0.62f), (p.y - kH / 2) / (kH * 0.62f)};
               float v = std::min(1.0f, q.length());
               Color base = mix(centre, edge, v * v);
               // Grain: a pixel-fine hash over a soft mottling, both a few percent.
               float grain = (hash01(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2), id) - 0.5f) * 0.05f;
               float mottle = (value_noise({p.x / 40, p.y / 40}, id * 13) - 0.5f) * 0.06f;
               float weave = std::sin(p.x * 1.3f) * std::sin(p.y * 1.3f) * 0.012f;
               float k = grain + mottle + weave;
               return k > 0 ? lighter(base, k) : darker(base, -k);
           });
    Color line = rgb(felt.line, 0.22f);
    Vec2 mid{kW / 2, kH / 2};
    c.fill({0, 0, kW, kH}, [mid](Vec2 p) { return sdf::ring(sdf::ellipse(p, mid, {360, 190}), 1.6f); }, line);
    c.fill({0, 0, kW, kH}, [mid](Vec2 p) { return sdf::ring(sdf::ellipse(p, mid, {370, 199}), 0.8f); }, line);
    for (int i = 0; i < 4; ++i)
        suit(c, core::kSuitLetters[static_cast<std::size_t>(i)], {kW / 2 - 96 + static_cast<float>(i) * 64, kH / 2}, 44, rgb(felt.line, 0.14f));
}

void table_frame(Canvas& c, int id)
{
    Vec2 mid{kW / 2, kH / 2};
    auto rail = [mid](Vec2 p) {
        return sdf::subtract(sdf::box(p, mid, {kW / 2 - 2, kH / 2 - 2}, 70), sdf::box(p, mid, {kW / 2 - 40, kH / 2 - 40}, 44));
    };
    // Depth across the rail: 0 at the outer edge, 1 at the inner edge.
    auto across = [mid](Vec2 p) {
        float outer = -sdf::box(p, mid, {kW / 2 - 2, kH / 2 - 2}, 70);
        return std::clamp(outer / 38.0f, 0.0f, 1.0f);
    };
    Bounds all{0, 0, kW, kH};
    int design = (id - 1 + 6) % 6;
    c.fill(all, rail, [&](Vec2 p) {
        float t = across(p);
        float round = std::sin(t * 3.14159f);  // a rounded rail catches the light along its middle
        switch (design) {
        case 0:
        case 1: {
            Color dark = design == 0 ? rgb(0x4A2A14) : rgb(0x8A5A2E);
            Color light = design == 0 ? rgb(0x8C5A2E) : rgb(0xD9A56A);
            float grain = 0.5f + 0.5f * std::sin((p.x + p.y * 0.3f) * 0.05f + value_noise({p.x / 60, p.y / 8}, 5) * 5);
            return mix(dark, light, round * 0.6f + grain * 0.3f);
        }
        case 2: return mix(rgb(0x111111), rgb(0x4A4A4A), round);                              // black leather
        case 3: return mix(rgb(0x4A0A12), rgb(0xA3243A), round);                              // red leather
        case 4: return mix(rgb(0x8A6210), rgb(0xFFE08A), round * round);                      // gold
        default: {
            float vein = std::fabs(std::sin(p.x * 0.02f + value_noise({p.x / 90, p.y / 90}, 11) * 7));
            return mix(rgb(0xBDBDBD), rgb(0xF4F4F4), round * 0.7f + vein * 0.3f);            // marble
        }
        }
    });
    if (design == 2 || design == 3) {
        // Stitching along the middle of the leather.
        Color thread = design == 2 ? rgb(0xB0B0B0, 0.8f) : rgb(0xF2C94C, 0.8f);
        c.fill(all, [&](Vec2 p) {
            float d = sdf::ring(sdf::box(p, mid, {kW / 2 - 21, kH / 2 - 21}, 57), 1.3f);
            float dash = std::fmod(p.x + p.y + 4096.0f, 14.0f) < 8.0f ? 0.0f : 3.0f;
            return d + dash;
        }, thread);
    }
    c.fill(all, [mid](Vec2 p) { return sdf::ring(sdf::box(p, mid, {kW / 2 - 40, kH / 2 - 40}, 44), 1.4f); },
           rgb(0x000000, 0.45f));
}

} // namespace durak::render::paint
