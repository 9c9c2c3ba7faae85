/*
 * Turns shapes, text masks and whole layers into premultiplied float pixels, then into
 * straight-alpha bytes for a texture. Painters call fill() with one of the sdf functions, or
 * draw_text(), which rasterises a string and passes it to draw_mask(); both routes end in blend(),
 * which puts one covered colour over the pixel below. blur(), multiply_alpha(), silhouette() and
 * composite() then work on the finished grid and keep it premultiplied. to_pixmap() comes last: it
 * divides the alpha back out and leaves the canvas itself unchanged.
 */
#include "render/canvas.h"

#include <algorithm>
#include <cmath>

#include "render/fonts.h"

namespace durak::render {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

} // namespace

// ---- Pixel results -------------------------------------------------------------------------------

Color Pixmap::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

float Mask::sample(float x, float y) const
{
    // Pixel centres lie at +0.5, so x = 1.5 gives fx = 1, tx = 0 and reads column 1 alone. floor()
    // rather than a plain cast matters left of the first centre: x = 0.25 gives ix = -1, tx =
    // 0.75, and at(-1) counts as 0, so the mask fades out at its border.
    float fx = x - 0.5f, fy = y - 0.5f;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    float top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
    float bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// ---- Colour helpers ------------------------------------------------------------------------------

Color mix(Color a, Color b, float t)
{
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The target white carries c's own alpha, so mix() moves the colour channels and leaves the alpha
// as it was.
Color lighter(Color c, float amount) { return mix(c, Color{1, 1, 1, c.a}, amount); }
Color darker(Color c, float amount) { return mix(c, Color{0, 0, 0, c.a}, amount); }
Color with_alpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// ---- Signed distances ----------------------------------------------------------------------------

namespace sdf {

float circle(Vec2 p, Vec2 centre, float radius) { return distance(p, centre) - radius; }

float ellipse(Vec2 p, Vec2 centre, Vec2 radii)
{
    // Scaled distance corrected by the gradient length: exact on the edge, good enough near it.
    Vec2 q{(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
    // k0 is 1 on the edge, below 1 inside and above 1 outside. With radii (4, 2) and a point 6 to
    // the right, k0 = 1.5 and k1 = 0.375, so the result is 1.5 * 0.5 / 0.375 = 2, which is 6 - 4.
    float k0 = q.length();
    Vec2 g{q.x / radii.x, q.y / radii.y};
    float k1 = g.length();
    // At the centre both lengths are zero and the division below would be 0 / 0; the nearest edge
    // is one smaller radius away.
    if (k1 < 1e-6f)
        return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1.0f) / k1;
}

float box(Vec2 p, Vec2 centre, Vec2 half, float corner_radius)
{
    // The box is shrunk by the corner radius, measured as a sharp box, and grown back by the final
    // subtraction, which rounds the corners. With half (10, 5) and radius 2, a point 13 to the
    // right gives d = (5, -3) and a distance of 5 - 2 = 3.
    Vec2 d{std::fabs(p.x - centre.x) - half.x + corner_radius, std::fabs(p.y - centre.y) - half.y + corner_radius};
    Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return outside.length() + std::min(std::max(d.x, d.y), 0.0f) - corner_radius;
}

float segment(Vec2 p, Vec2 a, Vec2 b, float half_width)
{
    Vec2 pa = p - a, ba = b - a;
    float len2 = dot(ba, ba);
    // h is the position of the nearest point along the segment, held to 0..1 so the ends become
    // round caps. When a equals b it stays 0 and the shape is a circle around a.
    float h = len2 > 0 ? clamp01(dot(pa, ba) / len2) : 0;
    return (pa - ba * h).length() - half_width;
}

float polygon(Vec2 p, const Vec2* v, int n)
{
    // d holds the smallest squared distance so far, which leaves one square root for the end.
    // Reading v[0] here means that n must be at least 1.
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        Vec2 e = v[j] - v[i];
        Vec2 w = p - v[i];
        float len2 = dot(e, e);
        Vec2 b = w - e * (len2 > 0 ? clamp01(dot(w, e) / len2) : 0.0f);
        d = std::min(d, dot(b, b));
        // An edge flips the sign when it spans p's height and passes on one side of p; an odd
        // number of flips means inside. The pairing of >= with < counts a vertex at exactly p's
        // height for one of two edges continuing through it, and the two mirrored tests make the
        // winding direction irrelevant.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

float star(Vec2 p, Vec2 centre, float outer, float inner, int points, float degrees)
{
    // Room for 12 points with two vertices each, the upper limit that the clamp below enforces.
    Vec2 v[24];
    int n = std::clamp(points, 3, 12) * 2;
    // Rows run downwards, so -90 degrees puts the first outer vertex at the top. Five points give
    // n = 10 vertices, 36 degrees apart, alternating between the outer and the inner radius.
    float start = (degrees - 90.0f) * kPi / 180.0f;
    for (int i = 0; i < n; ++i) {
        float a = start + static_cast<float>(i) * kPi / static_cast<float>(n / 2);
        float r = (i % 2 == 0) ? outer : inner;
        v[i] = {centre.x + std::cos(a) * r, centre.y + std::sin(a) * r};
    }
    return polygon(p, v, n);
}

} // namespace sdf

// ---- Noise ---------------------------------------------------------------------------------------

float hash01(int x, int y, int seed)
{
    // Unsigned arithmetic wraps on overflow, so negative coordinates and seeds are valid and give
    // the same value on each call.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result covers 0 to 1 with both ends included.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float value_noise(Vec2 p, int seed)
{
    int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y));
    float fx = p.x - static_cast<float>(ix), fy = p.y - static_cast<float>(iy);
    // The smoothstep weight has zero slope at both ends, so neighbouring cells join without a
    // visible crease: 0.25 becomes 0.15625, while 0.5 stays 0.5.
    float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * ux) * (1 - uy) + (c + (d - c) * ux) * uy;
}

// ---- The canvas ------------------------------------------------------------------------------------

Canvas::Canvas(int width, int height, float design_width)
    : m_width(std::max(1, width)), m_height(std::max(1, height)),
      m_scale(design_width > 0 ? static_cast<float>(std::max(1, width)) / design_width : 1.0f),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), Color{0, 0, 0, 0})
{
}

// Takes a straight colour and stores a premultiplied one. x and y are not checked here, so callers
// must clamp their loops to the canvas first. Alpha 0.5 at coverage 0.5 gives a = 0.25: white over
// opaque black becomes 0.25 grey, and the alpha stays 0.25 + 0.75 = 1.
void Canvas::blend(int x, int y, Color c, float coverage)
{
    float a = clamp01(c.a * coverage);
    if (a <= 0)
        return;
    Color& d = m_pixels[static_cast<std::size_t>(y * m_width + x)];
    float keep = 1 - a;
    d.r = c.r * a + d.r * keep;
    d.g = c.g * a + d.g * keep;
    d.b = c.b * a + d.b * keep;
    d.a = a + d.a * keep;
}

void Canvas::draw_mask(const Mask& mask, Vec2 centre, Vec2 scale, float degrees, Color color)
{
    if (mask.empty() || scale.x <= 0 || scale.y <= 0)
        return;
    float rad = degrees * kPi / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    // The mask's half extent in design units, rotated: its bounding box on the canvas.
    float hx = static_cast<float>(mask.width) * scale.x / 2, hy = static_cast<float>(mask.height) * scale.y / 2;
    float ex = std::fabs(cs) * hx + std::fabs(sn) * hy, ey = std::fabs(sn) * hx + std::fabs(cs) * hy;
    // The margins of 1 and 2 pixels make up for the truncating casts and the soft border of
    // sample(); the clamps keep blend() inside the grid.
    int x0 = std::max(0, static_cast<int>((centre.x - ex) * m_scale) - 1);
    int y0 = std::max(0, static_cast<int>((centre.y - ey) * m_scale) - 1);
    int x1 = std::min(m_width, static_cast<int>((centre.x + ex) * m_scale) + 2);
    int y1 = std::min(m_height, static_cast<int>((centre.y + ey) * m_scale) + 2);
    float inv = 1.0f / m_scale;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Canvas pixels are walked and mapped back into the mask, not the other way round, so
            // a scaled or turned mask leaves no holes.
            Vec2 p{(static_cast<float>(x) + 0.5f) * inv - centre.x, (static_cast<float>(y) + 0.5f) * inv - centre.y};
            // Back into the mask: undo the rotation, then the scale.
            float lx = (cs * p.x + sn * p.y) / scale.x + static_cast<float>(mask.width) / 2;
            float ly = (-sn * p.x + cs * p.y) / scale.y + static_cast<float>(mask.height) / 2;
            float coverage = mask.sample(lx, ly);
            if (coverage > 0)
                blend(x, y, color, coverage);
        }
    }
}

void Canvas::draw_text(const Fonts* fonts, std::string_view utf8, float size, bool bold, Vec2 centre, Color color,
                       float degrees, float max_width)
{
    if (!fonts || utf8.empty() || size <= 0)
        return;
    // The text is rasterised at its final pixel size, so size 40 at scale 0.5 asks for 20 pixels
    // and the mask is drawn about one to one.
    int pixels = std::max(1, static_cast<int>(std::lround(size * m_scale)));
    Mask mask = fonts->render(utf8, pixels, bold);
    if (mask.empty())
        return;
    // Glyph boxes carry the font's ascent and descent; trim the empty rows so `centre` is the
    // centre of the ink, which is what a picture wants.
    int top = 0, bottom = mask.height - 1;
    auto row_empty = [&](int y) {
        for (int x = 0; x < mask.width; ++x)
            if (mask.alpha[static_cast<std::size_t>(y * mask.width + x)])
                return false;
        return true;
    };
    // Stopping at top == bottom keeps one row even when the mask holds no ink, so the trimmed
    // height is never zero.
    while (top < bottom && row_empty(top))
        ++top;
    while (bottom > top && row_empty(bottom))
        --bottom;
    if (top > 0 || bottom < mask.height - 1) {
        Mask trimmed;
        trimmed.width = mask.width;
        trimmed.height = bottom - top + 1;
        trimmed.alpha.assign(mask.alpha.begin() + static_cast<std::ptrdiff_t>(top * mask.width),
                             mask.alpha.begin() + static_cast<std::ptrdiff_t>((bottom + 1) * mask.width));
        mask = std::move(trimmed);
    }
    float sx = 1.0f / m_scale, sy = 1.0f / m_scale;
    float width = static_cast<float>(mask.width) * sx;
    // The horizontal scale alone shrinks: a text 300 wide with a limit of 200 is squeezed to two
    // thirds and keeps its height.
    if (max_width > 0 && width > max_width)
        sx *= max_width / width;
    draw_mask(mask, centre, {sx, sy}, degrees, color);
}

void Canvas::blur(int radius)
{
    if (radius <= 0)
        return;
    // Results go into a separate line because the sliding window still has to subtract the old
    // values of pixels it has passed. Sized for the longer side, it serves both directions.
    std::vector<Color> line(static_cast<std::size_t>(std::max(m_width, m_height)));
    auto pass = [&](bool horizontal) {
        int count = horizontal ? m_height : m_width;
        int length = horizontal ? m_width : m_height;
        for (int k = 0; k < count; ++k) {
            auto at = [&](int i) -> Color& {
                int x = horizontal ? i : k, y = horizontal ? k : i;
                return m_pixels[static_cast<std::size_t>(y * m_width + x)];
            };
            Color sum{0, 0, 0, 0};
            float window = static_cast<float>(2 * radius + 1);
            // The first window is centred on pixel 0. Positions beyond the border count as
            // transparent, so a shape touching the border fades there.
            for (int i = -radius; i <= radius; ++i) {
                Color c = (i >= 0 && i < length) ? at(i) : Color{0, 0, 0, 0};
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
            }
            for (int i = 0; i < length; ++i) {
                line[static_cast<std::size_t>(i)] = {sum.r / window, sum.g / window, sum.b / window, sum.a / window};
                // Moving on by one pixel drops one value and adds one, so the cost of this step
                // does not grow with the radius.
                int out = i - radius, in = i + radius + 1;
                Color co = (out >= 0) ? at(out) : Color{0, 0, 0, 0};
                Color ci = (in < length) ? at(in) : Color{0, 0, 0, 0};
                sum = {sum.r - co.r + ci.r, sum.g - co.g + ci.g, sum.b - co.b + ci.b, sum.a - co.a + ci.a};
            }
            for (int i = 0; i < length; ++i)
                at(i) = line[static_cast<std::size_t>(i)];
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

void Canvas::multiply_alpha(float factor)
{
    // Colours are premultiplied, so fading must scale them together with the alpha.
    for (Color& c : m_pixels)
        c = {c.r * factor, c.g * factor, c.b * factor, c.a * factor};
}

void Canvas::silhouette(Color color)
{
    // The alpha of the given colour is not used; a weaker shadow needs multiply_alpha().
    for (Color& c : m_pixels)
        c = {color.r * c.a, color.g * c.a, color.b * c.a, c.a};
}

void Canvas::composite(const Canvas& over)
{
    if (over.m_width != m_width || over.m_height != m_height)
        return;
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const Color& s = over.m_pixels[i];
        Color& d = m_pixels[i];
        float keep = 1 - s.a;
        d = {s.r + d.r * keep, s.g + d.g * keep, s.b + d.b * keep, s.a + d.a * keep};
    }
}

Canvas Canvas::half_turned() const
{
    Canvas out(*this);
    // Reversing the whole array sends (x, y) to (width - 1 - x, height - 1 - y): in a 3 by 2
    // picture, index 0 at (0, 0) moves to index 5 at (2, 1).
    std::reverse(out.m_pixels.begin(), out.m_pixels.end());
    return out;
}

Pixmap Canvas::to_pixmap() const
{
    Pixmap out;
    out.width = m_width;
    out.height = m_height;
    out.rgba.resize(m_pixels.size() * 4);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    std::vector<std::uint8_t> known(m_pixels.size());
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const Color& c = m_pixels[i];
        // Nearly empty pixels get black instead of a division by almost zero; the passes below can
        // still give them a colour.
        float inv = c.a > 1e-6f ? 1.0f / c.a : 0.0f;
        out.rgba[i * 4 + 0] = byte(c.r * inv);
        out.rgba[i * 4 + 1] = byte(c.g * inv);
        out.rgba[i * 4 + 2] = byte(c.b * inv);
        out.rgba[i * 4 + 3] = byte(c.a);
        known[i] = out.rgba[i * 4 + 3] > 0;
    }
    // Transparent pixels take the colour of their neighbours: filtered between an edge pixel and a
    // transparent one, the texture then fades out instead of darkening towards black.
    for (int pass = 0; pass < 2; ++pass) {
        // Pixels filled in this pass are marked in a copy, so they become sources in the next pass
        // at the earliest. The colour thus spreads one pixel per pass, two in total, whatever the
        // scan direction.
        std::vector<std::uint8_t> next = known;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                std::size_t i = static_cast<std::size_t>(y * m_width + x);
                if (known[i])
                    continue;
                int sum[3] = {0, 0, 0}, n = 0;
                const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
                for (int k = 0; k < 4; ++k) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                        continue;
                    std::size_t j = static_cast<std::size_t>(ny * m_width + nx);
                    if (!known[j])
                        continue;
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += out.rgba[j * 4 + static_cast<std::size_t>(ch)];
                    ++n;
                }
                if (n == 0)
                    continue;
                // The average goes into the colour bytes alone; the alpha stays 0, so the pixel
                // remains invisible by itself.
                for (int ch = 0; ch < 3; ++ch)
                    out.rgba[i * 4 + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(sum[ch] / n);
                next[i] = 1;
            }
        }
        known.swap(next);
    }
    return out;
}

} // namespace durak::render
