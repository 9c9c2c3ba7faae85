#pragma once
// A frame's drawing as data. The renderer's walk of the scene graph records what it would draw into
// a DrawList and draws only afterwards, so that two frames' lists side by side tell which pixels
// changed (DamageFinder): a target that keeps its pixels from one frame to the next (SDL's software
// renderer does) is then redrawn only there. A command that comes back frame after frame is the
// same picture every time, which is what lets the renderer bake it into a texture of its own.
//
// Coordinates are viewport pixels. Nothing here calls SDL; textures are only carried along.
// Ownership: a list owns its commands and vertices; the textures it names belong to the caches.

#include <cstdint>
#include <utility>
#include <vector>

#include "render/layout.h"

struct SDL_Texture;

namespace durak::render {

// Laid out as SDL_Vertex: position, colour, texture coordinate.
struct Vertex {
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

enum class Shape : std::uint8_t {
    Quad,           // 4 vertices, corners in order: two triangles 0 1 2 and 0 2 3
    FeatheredQuad,  // 8: the quad, then each corner moved out, for a fringe that fades to nothing
    NineSlice,      // 16: a 4 × 4 grid, row by row, nine quads
    Lines,          // a line strip through its vertices, in the first vertex's colour
};

// The texture a command draws with: what the caches hand out.
struct TextureRef {
    SDL_Texture* texture = nullptr;
    std::uint64_t id = 0;       // unique among every texture the process makes; 0 for none
    int width = 0;
    int height = 0;
    bool opaque = false;        // every pixel fully opaque
};

struct DrawCommand {
    Shape shape = Shape::Quad;
    // Drawn by SDL as a 1:1 copy without tint, or a plain rectangle: already as cheap as drawing
    // gets, and pixel for pixel the same however it is clipped.
    bool plain = false;
    bool opaque = false;         // covers every pixel of its box fully
    SDL_Texture* texture = nullptr;
    std::uint64_t texture_id = 0;
    PixelRect clip;              // where it may draw
    PixelRect box;               // the pixels its vertices touch, unclipped
    PixelRect bounds;            // box ∩ clip: the pixels it may change
    std::uint32_t first = 0;     // its vertices in the list
    std::uint32_t count = 0;
    // Inside the view, its picture is the same wherever it is moved by whole pixels: vertices are
    // then compared relative to the box's corner (a card in flight is one picture all the way).
    bool movable = false;
    std::uint64_t picture = 0;   // hash of what decides its picture: shape, texture, vertices
    std::uint64_t hash = 0;      // of the picture in its place, with its clip
};

class DrawList {
public:
    // ---- Recording -------------------------------------------------------------------------------------
    // Empties the list for a frame of a view of that size (its rectangle at the origin).
    void clear(PixelRect view);
    // Records a command; one that cannot change a pixel (its box outside the clip, coordinates not
    // finite) is left out. True when recorded.
    bool add(Shape shape, const TextureRef& texture, const Vertex* vertices, int count, const PixelRect& clip,
             bool plain, bool opaque);

    // ---- Reading ---------------------------------------------------------------------------------------
    const PixelRect& view() const { return m_view; }
    const std::vector<DrawCommand>& commands() const { return m_commands; }
    const Vertex* vertices(const DrawCommand& command) const { return m_vertices.data() + command.first; }
    // The same picture (anywhere, for movable ones), and the same picture in the same place and clip.
    bool same_picture(const DrawCommand& mine, const DrawList& other, const DrawCommand& theirs) const;
    bool same(const DrawCommand& mine, const DrawList& other, const DrawCommand& theirs) const;

private:
    PixelRect m_view;
    std::vector<DrawCommand> m_commands;
    std::vector<Vertex> m_vertices;
};

// ---- What SDL's software renderer is handed ----------------------------------------------------------

// The software renderer copies a quad as a rectangle (fast, and exact) only when its two triangles
// share the diagonal from the top left or the bottom right corner, its colour is uniform and its
// texture is not turned; every other triangle goes through its triangle filler, whose fixed-point
// arithmetic overflows on large triangles (it draws them wrongly, or reads outside the texture).
// So upright quads are handed over starting at their top left corner, and any other triangle above
// kMaxTriangleArea is cut into smaller ones, each with vertices of its own so that no two of them
// can be taken for a rectangle. An upright quad many times the view's size goes as triangles too:
// SDL would scale all of it into a picture of its own first.
// Triangles larger than this (in pixels) are cut; the filler fails from about four times as large.
inline constexpr float kMaxTriangleArea = 65536;

// Corners in order around the quad: an axis-aligned rectangle with one colour whose texture runs
// along the screen's axes (or no texture).
bool upright_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);

struct TriangleList {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};
// The command's geometry as it is safe to hand to SDL's software renderer; triangles are cut
// only inside `view` (what lies outside it is left out).
void software_triangles(Shape shape, const Vertex* vertices, int count, const PixelRect& view, TriangleList& out);

// ---- What changed between two frames -----------------------------------------------------------------

// Beyond this many rectangles the closest ones are merged; beyond this share of the view, all of it
// is redrawn: one pass over everything is cheaper than many over most of it.
inline constexpr int kMaxDamageRects = 8;
inline constexpr double kFullDamageShare = 0.5;

struct Damage {
    bool full = false;                // all of the view
    std::vector<PixelRect> rects;     // otherwise these, inside the view; none when nothing changed
    std::int64_t area(const PixelRect& view) const;
};

// Rectangles inside the view made into a Damage: overlapping ones joined (so no rectangle given
// is split between two), the closest joined beyond kMaxDamageRects, all of the view beyond
// kFullDamageShare or kMaxRawRects. `raw` is used up.
inline constexpr std::size_t kMaxRawRects = 64;
void merge_damage(std::vector<PixelRect>& raw, const PixelRect& view, Damage& out);

// Keeps its scratch between frames, so that a steady frame allocates nothing.
class DamageFinder {
public:
    // Where `now` may draw differently from `before`. Commands are matched in order (a common
    // subsequence); everything unmatched on either side is damaged, so a pixel outside the damage
    // is covered by the same commands in the same order in both frames. Every damaged command's
    // bounds lie inside one of the rectangles, never across two. Views of different sizes damage
    // everything and match nothing.
    void find(const DrawList& before, const DrawList& now, Damage& out);
    // For each of `now`'s commands, the index of the command of `before` it matched, or −1.
    const std::vector<std::int32_t>& matches() const { return m_matches; }

private:
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_index;  // before's commands by hash
    std::vector<std::int32_t> m_matches;
    std::vector<PixelRect> m_raw;
};

} // namespace durak::render
