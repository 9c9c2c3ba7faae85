#pragma once
// Where things land on the screen: the camera as an affine map from the world to viewport pixels,
// a node's rectangle as a screen quad, the letterboxed viewport inside the window and the mapping
// of window coordinates into it. The renderer and the input code use these and nothing else, so a
// test of these is a test of what the player sees and where a tap lands.

#include "platform/engine.h"
#include "platform/math.h"

namespace durak::render {

using platform::Affine2;
using platform::Camera;
using platform::Node;
using platform::Vec2;

// ---- World to screen -------------------------------------------------------------------------------

// The camera's world_to_screen as a matrix (zero when the camera sees nothing).
Affine2 camera_matrix(const Camera& camera);

// Corners of a local rectangle [lo, hi] under a local-to-screen transform, in the order
// (lo.x, lo.y), (hi.x, lo.y), (hi.x, hi.y), (lo.x, hi.y): bottom left, bottom right, top right,
// top left as the node sees them.
struct Quad {
    Vec2 corner[4];
};
Quad screen_quad(const Affine2& local_to_screen, Vec2 lo, Vec2 hi);
// A node's own rectangle (rect_min .. rect_max under world_matrix) seen through the camera.
Quad node_screen_quad(const Node& node, const Camera& camera);

// Screen pixels per local unit along the node's x and y axes.
Vec2 pixels_per_unit(const Affine2& local_to_screen);

// ---- Axis-aligned pixel rectangles -----------------------------------------------------------------

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect bounding_rect(const Quad& quad);                    // the pixels it touches; empty if not finite
PixelRect intersection(const PixelRect& a, const PixelRect& b);

// ---- The letterboxed viewport --------------------------------------------------------------------

// The largest rectangle of the given aspect (width / height) centred in an output of w × h pixels.
PixelRect letterbox(int output_width, int output_height, float aspect);

// A point in window coordinates (SDL's mouse) to viewport pixels: scaled by the drawable size
// over the window size (high-density screens), then moved to the viewport's origin.
Vec2 window_to_viewport(Vec2 window_point, Vec2 window_size, Vec2 drawable_size, const PixelRect& viewport);

} // namespace durak::render
