#pragma once
// Software painting for the pictures the game draws by code. A Canvas is a grid of premultiplied
// colours; shapes are signed distance functions, so every edge gets its coverage (and so its
// anti-aliasing) from the distance of the pixel centre to the edge. Painters work in design units
// (the picture's size at full texture resolution); the canvas maps them to its pixels, so one
// painter serves every texture level.
//
// Ownership: a Canvas owns its pixels; to_pixmap() copies them out. Nothing here touches SDL except
// draw_text, which asks a Fonts object for a glyph mask.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace durak::render {

class Fonts;
using platform::Color;
using platform::Vec2;

// ---- Pixel results -------------------------------------------------------------------------------

// Straight-alpha RGBA bytes, rows from the top. What painters hand to the texture cache.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    Color pixel(int x, int y) const;          // transparent outside
};

// One byte of coverage per pixel: rendered text, before it is coloured.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    bool empty() const { return width <= 0 || height <= 0; }
    float at(int x, int y) const { return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : alpha[static_cast<std::size_t>(y * width + x)] / 255.0f; }
    float sample(float x, float y) const;     // bilinear, pixel centres at +0.5
};

// ---- Colour helpers ------------------------------------------------------------------------------

constexpr Color rgb(std::uint32_t hex, float alpha = 1)
{
    return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, alpha};
}
Color mix(Color a, Color b, float t);
Color lighter(Color c, float amount);         // towards white by amount (0..1)
Color darker(Color c, float amount);          // towards black by amount (0..1)
Color with_alpha(Color c, float alpha);
float luminance(Color c);

// ---- Signed distances (negative inside) ----------------------------------------------------------

namespace sdf {
float circle(Vec2 p, Vec2 centre, float radius);
float ellipse(Vec2 p, Vec2 centre, Vec2 radii);                     // close to exact near the edge
float box(Vec2 p, Vec2 centre, Vec2 half, float corner_radius = 0);
float segment(Vec2 p, Vec2 a, Vec2 b, float half_width);             // a capsule
float polygon(Vec2 p, const Vec2* points, int count);                // any simple polygon
float star(Vec2 p, Vec2 centre, float outer, float inner, int points, float degrees = 0);
inline float unite(float a, float b) { return a < b ? a : b; }
inline float intersect(float a, float b) { return a > b ? a : b; }
inline float subtract(float a, float b) { return intersect(a, -b); }
inline float ring(float d, float half_width) { return (d < 0 ? -d : d) - half_width; }
} // namespace sdf

// ---- Noise for textures (deterministic) ----------------------------------------------------------

float hash01(int x, int y, int seed);                              // 0..1
float value_noise(Vec2 p, int seed);                                // smooth, 0..1

// ---- The canvas ------------------------------------------------------------------------------------

struct Bounds {
    float x0, y0, x1, y1;                     // design units
};

class Canvas {
public:
    // A transparent picture of width × height pixels showing design_width design units across.
    Canvas(int width, int height, float design_width);

    int width() const { return m_width; }
    int height() const { return m_height; }
    float scale() const { return m_scale; }   // pixels per design unit
    float design_width() const { return static_cast<float>(m_width) / m_scale; }
    float design_height() const { return static_cast<float>(m_height) / m_scale; }

    // Paints shade(p) over the shape distance(p) < 0; both take design-unit points. Only pixels in
    // bounds are visited, so a shape must lie inside its bounds.
    template <typename Distance, typename Shade>
    void fill(Bounds bounds, const Distance& distance, const Shade& shade);
    template <typename Distance>
    void fill(Bounds bounds, const Distance& distance, Color color)
    {
        fill(bounds, distance, [color](Vec2) { return color; });
    }

    // Text centred on `centre`, `size` design units high (the font's pixel size), rotated by degrees
    // about its centre; squeezed horizontally when max_width (design units) is given and exceeded.
    // Nothing is drawn without fonts.
    void draw_text(const Fonts* fonts, std::string_view utf8, float size, bool bold, Vec2 centre, Color color,
                   float degrees = 0, float max_width = 0);
    // A coverage mask placed with its centre on `centre`, scaled by (sx, sy) mask pixels → design units.
    void draw_mask(const Mask& mask, Vec2 centre, Vec2 scale, float degrees, Color color);

    // Keeps only what lies inside distance(p) < 0 (with its anti-aliased edge).
    template <typename Distance>
    void clip(const Distance& distance);

    void blur(int radius_pixels);             // three box passes: close to a Gaussian
    void multiply_alpha(float factor);
    // Every pixel's colour becomes `color` with the pixel's alpha: a silhouette, for shadows.
    void silhouette(Color color);
    // Draws another canvas of the same size over this one.
    void composite(const Canvas& over);
    // The same picture turned by 180 degrees: court cards are painted as one half and its turn.
    Canvas half_turned() const;

    Pixmap to_pixmap() const;

private:
    void blend(int x, int y, Color straight, float coverage);

    int m_width;
    int m_height;
    float m_scale;
    std::vector<Color> m_pixels;              // premultiplied
};

template <typename Distance, typename Shade>
void Canvas::fill(Bounds bounds, const Distance& distance, const Shade& shade)
{
    int x0 = static_cast<int>(bounds.x0 * m_scale) - 1;
    int y0 = static_cast<int>(bounds.y0 * m_scale) - 1;
    int x1 = static_cast<int>(bounds.x1 * m_scale) + 2;
    int y1 = static_cast<int>(bounds.y1 * m_scale) + 2;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > m_width ? m_width : x1;
    y1 = y1 > m_height ? m_height : y1;
    float inv = 1.0f / m_scale;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 p{(static_cast<float>(x) + 0.5f) * inv, (static_cast<float>(y) + 0.5f) * inv};
            float d = distance(p) * m_scale;
            float coverage = 0.5f - d;
            if (coverage <= 0)
                continue;
            blend(x, y, shade(p), coverage > 1 ? 1.0f : coverage);
        }
    }
}

template <typename Distance>
void Canvas::clip(const Distance& distance)
{
    float inv = 1.0f / m_scale;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            Vec2 p{(static_cast<float>(x) + 0.5f) * inv, (static_cast<float>(y) + 0.5f) * inv};
            float coverage = 0.5f - distance(p) * m_scale;
            if (coverage >= 1)
                continue;
            Color& c = m_pixels[static_cast<std::size_t>(y * m_width + x)];
            float k = coverage <= 0 ? 0.0f : coverage;
            c = {c.r * k, c.g * k, c.b * k, c.a * k};
        }
    }
}

} // namespace durak::render
