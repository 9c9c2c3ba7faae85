/*
 * Maps node rectangles to the screen and fits the viewport into the window. node_screen_quad
 * chains the camera and world matrices into one and hands it to screen_quad; bounding_rect turns
 * such a quad into whole pixels, which intersection can then clip. letterbox supplies the viewport
 * whose origin window_to_viewport subtracts. Nothing here keeps state, so calls may come in any
 * order.
 */
#include "render/layout.h"

#include <algorithm>
#include <cmath>

namespace durak::render {

Affine2 camera_matrix(const Camera& camera)
{
    return camera.world_to_screen_matrix();
}

Quad screen_quad(const Affine2& m, Vec2 lo, Vec2 hi)
{
    return {{m.apply(lo), m.apply({hi.x, lo.y}), m.apply(hi), m.apply({lo.x, hi.y})}};
}

Quad node_screen_quad(const Node& node, const Camera& camera)
{
    return screen_quad(camera_matrix(camera) * node.world_matrix(), node.rect_min(), node.rect_max());
}

Vec2 pixels_per_unit(const Affine2& m)
{
    return {m.apply_vector({1, 0}).length(), m.apply_vector({0, 1}).length()};
}

PixelRect bounding_rect(const Quad& q)
{
    float x0 = q.corner[0].x, x1 = x0, y0 = q.corner[0].y, y1 = y0;
    for (const Vec2& c : q.corner)
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return {};                       // a node the logic put nowhere covers nothing
    for (const Vec2& c : q.corner) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    // Far outside the screen the numbers only need to stay within int.
    auto clampf = [](float v) { return std::clamp(v, -1.0e8f, 1.0e8f); };
    // Clamping comes before the cast because converting a float outside int's range is undefined.
    // floor and ceil round outwards, so corners at 1.2 and 3.1 give x 1 and width 3.
    int ix0 = static_cast<int>(std::floor(clampf(x0))), iy0 = static_cast<int>(std::floor(clampf(y0)));
    int ix1 = static_cast<int>(std::ceil(clampf(x1))), iy1 = static_cast<int>(std::ceil(clampf(y1)));
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

PixelRect intersection(const PixelRect& a, const PixelRect& b)
{
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0)
        return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect letterbox(int output_width, int output_height, float aspect)
{
    if (output_width <= 0 || output_height <= 0)
        return {};
    // Written as a negation so that a NaN aspect also takes this branch and fills the output.
    if (!(aspect > 0))
        return {0, 0, output_width, output_height};
    int w = output_width;
    int h = static_cast<int>(std::lround(static_cast<float>(w) / aspect));
    // Full width is tried first: 1000 × 500 at aspect 1 wants height 1000, so the height becomes
    // 500, the width 500 and x 250.
    if (h > output_height) {
        h = output_height;
        w = static_cast<int>(std::lround(static_cast<float>(h) * aspect));
    }
    w = std::clamp(w, 1, output_width);
    h = std::clamp(h, 1, output_height);
    return {(output_width - w) / 2, (output_height - h) / 2, w, h};
}

Vec2 window_to_viewport(Vec2 p, Vec2 window_size, Vec2 drawable_size, const PixelRect& viewport)
{
    float kx = window_size.x > 0 ? drawable_size.x / window_size.x : 1.0f;
    float ky = window_size.y > 0 ? drawable_size.y / window_size.y : 1.0f;
    return {p.x * kx - static_cast<float>(viewport.x), p.y * ky - static_cast<float>(viewport.y)};
}

} // namespace durak::render
