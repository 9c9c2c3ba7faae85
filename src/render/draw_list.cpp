/*
 * Records a frame's draw commands with hashes, turns shapes into triangles for the software
 * renderer, and finds the rectangles that differ between two recorded frames. A list is cleared
 * with the frame's view before commands are added, because the view limits each clip and decides
 * which commands count as movable. The hashes stored while recording let DamageFinder look up
 * equal commands quickly; the vertex bytes then confirm the match. Bounds of unmatched commands go
 * on to merge_damage(), which reduces them to a few disjoint rectangles or the whole view. The
 * triangle code keeps no state and works only from the vertices passed to it.
 */
#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace durak::render {

namespace {

// Vertices are also hashed and compared as raw bytes. Four floats and four colour bytes make
// exactly 20, so there is no padding that could differ between equal vertices.
static_assert(sizeof(Vertex) == 20, "Vertex must stay laid out as SDL_Vertex");

// The shifted copies of h make the result depend on the order of the values, not only on which
// values went in.
std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t mix_bytes(std::uint64_t h, const void* data, std::size_t size)
{
    // Eight bytes at a time, through memcpy because the data need not be aligned for a 64-bit
    // read. One 20-byte vertex gives two words and a tail of 4 bytes.
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = mix(h, word * 0xFF51AFD7ED558CCDull);
    }
    // The zero start pads the unused tail bytes. Mixing in the size tells apart inputs that differ
    // only in how many zero bytes end them.
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    return mix(h, tail ^ size);
}

std::uint64_t mix_rect(std::uint64_t h, const PixelRect& r)
{
    // Each coordinate goes through uint32 first: a negative y widened directly would fill the
    // upper half with ones and wipe out x.
    h = mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x)) << 32) | static_cast<std::uint32_t>(r.y));
    return mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.w)) << 32) | static_cast<std::uint32_t>(r.h));
}

// The pixels a shape's vertices may touch. A line is a pixel wide on either side of its points.
PixelRect box_of(Shape shape, const Vertex* v, int count)
{
    // Reads v[0] unconditionally, so count must be at least 1; add() has turned away smaller
    // counts by then.
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int i = 0; i < count; ++i) {
        // Checked for each vertex because min and max would silently skip a NaN. The empty box
        // makes add() drop the command.
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y))
            return {};
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    if (shape == Shape::Lines) {
        x0 -= 1;
        y0 -= 1;
        x1 += 1;
        y1 += 1;
    }
    Quad q{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    return bounding_rect(q);
}

// Widened before multiplying, so large sides do not overflow int.
std::int64_t area_of(const PixelRect& r) { return r.empty() ? 0 : static_cast<std::int64_t>(r.w) * r.h; }

// Both rectangles must be non-empty: an empty one would still stretch the result to its corner.
PixelRect unite(const PixelRect& a, const PixelRect& b)
{
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const PixelRect& a, const PixelRect& b) { return !intersection(a, b).empty(); }

} // namespace

// ---- Recording ---------------------------------------------------------------------------------------

void DrawList::clear(PixelRect view)
{
    // Only the size is taken over; a negative one becomes 0, and then nothing can be recorded.
    m_view = {0, 0, std::max(0, view.w), std::max(0, view.h)};
    m_commands.clear();
    m_vertices.clear();
}

bool DrawList::add(Shape shape, const TextureRef& texture, const Vertex* vertices, int count, const PixelRect& clip,
                   bool plain, bool opaque)
{
    if (count <= 0)
        return false;
    DrawCommand c;
    c.shape = shape;
    c.plain = plain;
    c.opaque = opaque;
    c.texture = texture.texture;
    // Without a texture the id is forced to 0, so all untextured commands compare equal here
    // whatever the reference held.
    c.texture_id = texture.texture ? texture.id : 0;
    c.clip = intersection(clip, m_view);
    c.box = box_of(shape, vertices, count);
    // Tested before any vertex is appended, so a rejected command leaves the list as it was.
    c.bounds = intersection(c.box, c.clip);
    if (c.bounds.empty())
        return false;
    // An offset rather than a pointer, since m_vertices may reallocate as later commands are
    // added.
    c.first = static_cast<std::uint32_t>(m_vertices.size());
    c.count = static_cast<std::uint32_t>(count);
    m_vertices.insert(m_vertices.end(), vertices, vertices + count);
    // The unclipped box decides, not the bounds. In a view 800 wide, a box at x 790 with width 20
    // ends at 810 and is not movable.
    c.movable = c.box.x >= 0 && c.box.y >= 0 && c.box.x + c.box.w <= m_view.w && c.box.y + c.box.h <= m_view.h;

    // Each flag has a bit of its own above the shape's eight: plain 8, opaque 9, movable 10.
    std::uint64_t h = mix(static_cast<std::uint64_t>(shape) | (static_cast<std::uint64_t>(plain) << 8) |
                              (static_cast<std::uint64_t>(opaque) << 9) | (static_cast<std::uint64_t>(c.movable) << 10),
                          c.texture_id);
    if (c.movable) {
        // Whole-pixel offsets subtract exactly from coordinates this small.
        float ox = static_cast<float>(c.box.x), oy = static_cast<float>(c.box.y);
        // With the box corner at (100, 50), a vertex at (100.5, 50.25) is hashed as (0.5, 0.25);
        // after a move of the whole to (130, 50) it still is.
        for (int i = 0; i < count; ++i) {
            Vertex v = vertices[i];
            v.x -= ox;
            v.y -= oy;
            h = mix_bytes(h, &v, sizeof v);
        }
    } else {
        // Absolute coordinates and the view go in here, so such a picture equals another only in
        // the same place and in a view of the same size.
        h = mix_rect(h, m_view);
        h = mix_bytes(h, vertices, sizeof(Vertex) * static_cast<std::size_t>(count));
    }
    c.picture = h;
    // The picture hash ignores where a movable command stands; this one adds box and clip, so a
    // moved card keeps its picture but gets a new hash.
    c.hash = mix_rect(mix_rect(c.picture, c.box), c.clip);
    m_commands.push_back(c);
    return true;
}

bool DrawList::same_picture(const DrawCommand& a, const DrawList& other, const DrawCommand& b) const
{
    // Cheap fields first. The equal counts are also what keeps the vertex comparison below within
    // both lists.
    if (a.picture != b.picture || a.shape != b.shape || a.plain != b.plain || a.opaque != b.opaque ||
        a.movable != b.movable || a.texture_id != b.texture_id || a.count != b.count)
        return false;
    const Vertex* va = vertices(a);
    const Vertex* vb = other.vertices(b);
    if (!a.movable)
        return m_view == other.m_view && std::memcmp(va, vb, sizeof(Vertex) * a.count) == 0;
    float ax = static_cast<float>(a.box.x), ay = static_cast<float>(a.box.y);
    float bx = static_cast<float>(b.box.x), by = static_cast<float>(b.box.y);
    for (std::uint32_t i = 0; i < a.count; ++i) {
        Vertex p = va[i], q = vb[i];
        p.x -= ax;
        p.y -= ay;
        q.x -= bx;
        q.y -= by;
        // Bytes, not float values, to agree with the hash: 0.0 and -0.0 differ in both.
        if (std::memcmp(&p, &q, sizeof p) != 0)
            return false;
    }
    return true;
}

bool DrawList::same(const DrawCommand& a, const DrawList& other, const DrawCommand& b) const
{
    // The hash only rejects quickly. Clip and box are compared as well because same_picture()
    // disregards the place of movable commands.
    return a.hash == b.hash && a.clip == b.clip && a.box == b.box && same_picture(a, other, b);
}

// ---- What SDL's software renderer is handed ----------------------------------------------------------

namespace {

constexpr int kMaxCuts = 8;  // levels of halving; what is still too large after them is left out

// Twice the signed area of the triangle; the sign depends on the winding.
float cross(const Vertex& a, const Vertex& b, const Vertex& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The sum is an int, so it cannot wrap: 255 and 255 give 255, while 0 and 255 round up to 128.
std::uint8_t halfway(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a + b + 1) / 2); }

// Swapping the ends gives the same vertex, so two triangles that are both cut along a shared edge
// split it at the same point.
Vertex midpoint(const Vertex& a, const Vertex& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, halfway(a.r, b.r), halfway(a.g, b.g), halfway(a.b, b.b), halfway(a.a, b.a),
            (a.u + b.u) / 2, (a.v + b.v) / 2};
}

bool same_colour(const Vertex& a, const Vertex& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Cuts recursively until each piece is small enough. A right triangle with legs of 1024 has area
// 524288; one cut gives 131072, a second 32768, which is at most 65536, so up to 16 pieces come
// out.
void push_triangle(TriangleList& out, const Vertex& a, const Vertex& b, const Vertex& c, const PixelRect& view, int cuts)
{
    float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    // Negated as a whole, so that a NaN extent, which fails every comparison, is rejected too.
    // Pieces are tested again at each level, so cutting continues only near the view.
    if (!(x1 >= static_cast<float>(view.x) - 1 && x0 <= static_cast<float>(view.x + view.w) + 1 &&
          y1 >= static_cast<float>(view.y) - 1 && y0 <= static_cast<float>(view.y + view.h) + 1))
        return;  // outside, or not finite
    float area = std::fabs(cross(a, b, c)) / 2;
    if (area <= kMaxTriangleArea) {
        int first = static_cast<int>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), {a, b, c});
        out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
        return;
    }
    // Each level quarters the area, so eight of them bring at most 65536 × 65536 pixels down to
    // the limit. This also ends the recursion when the area is not finite.
    if (cuts >= kMaxCuts)
        return;
    // Three corner pieces and the middle one, each a quarter of the area and wound like the
    // original.
    Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    push_triangle(out, a, ab, ca, view, cuts + 1);
    push_triangle(out, ab, b, bc, view, cuts + 1);
    push_triangle(out, ca, bc, c, view, cuts + 1);
    push_triangle(out, ab, bc, ca, view, cuts + 1);
}

// SDL scales an upright picture that reaches past the target's edge in a picture of its own,
// whole: a card grown to many times the screen in an animation would cost hundreds of megabytes.
// Such a one is drawn as triangles, and only where the view is.
bool far_too_large(const Vertex& a, const Vertex& c, const PixelRect& view)
{
    // Opposite corners give both sides, which holds only for upright quads; push_cell() checks
    // that first.
    double w = std::fabs(static_cast<double>(c.x) - a.x), h = std::fabs(static_cast<double>(c.y) - a.y);
    // For a view of 800 × 600 the limit is 1920000 pixels, so 1600 × 1200 still passes as a
    // rectangle. The maximum keeps the limit above zero for an empty view.
    return w * h > 4.0 * std::max(1.0, static_cast<double>(view.w) * view.h);
}

void push_cell(TriangleList& out, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const PixelRect& view)
{
    if (upright_quad(a, b, c, d) && !far_too_large(a, c, view)) {
        if (a.x == c.x || a.y == c.y)
            return;  // no area
        const Vertex* corners[4] = {&a, &b, &c, &d};
        // Picks the smallest y, then the smallest x. Exact comparison is enough because the
        // corners of an upright quad share their coordinates exactly.
        int top_left = 0;
        for (int i = 1; i < 4; ++i)
            if (corners[i]->y < corners[top_left]->y ||
                (corners[i]->y == corners[top_left]->y && corners[i]->x < corners[top_left]->x))
                top_left = i;
        int first = static_cast<int>(out.vertices.size());
        // Rotating the order keeps the winding and puts the shared diagonal at the top left
        // corner: corners given from the bottom right round to the top right have top_left 2 and
        // go out as 2, 3, 0, 1.
        for (int i = 0; i < 4; ++i)
            out.vertices.push_back(*corners[(top_left + i) % 4]);
        out.indices.insert(out.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        return;
    }
    push_triangle(out, a, b, c, view, 0);
    push_triangle(out, a, c, d, view, 0);
}

} // namespace

bool upright_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d)
{
    // A colour gradient disqualifies the quad, alpha included.
    if (!same_colour(a, b) || !same_colour(a, c) || !same_colour(a, d))
        return false;
    // The first edge along x or along y; along an edge that runs in x only u may change, and the
    // other way round.
    bool across = a.y == b.y && c.y == d.y && a.x == d.x && b.x == c.x && a.v == b.v && c.v == d.v && a.u == d.u &&
                  b.u == c.u;
    // The same rectangle with its corners listed starting down a vertical side. All comparisons
    // are exact, so even a slight rotation sends the quad to the triangle path.
    bool down = a.x == b.x && c.x == d.x && a.y == d.y && b.y == c.y && a.u == b.u && c.u == d.u && a.v == d.v &&
                b.v == c.v;
    return across || down;
}

void software_triangles(Shape shape, const Vertex* v, int count, const PixelRect& view, TriangleList& out)
{
    // Cleared before the shape is looked at, so too few vertices yield an empty list and not the
    // previous command's triangles.
    out.vertices.clear();
    out.indices.clear();
    switch (shape) {
    case Shape::Quad:
        if (count >= 4)
            push_cell(out, v[0], v[1], v[2], v[3], view);
        break;
    case Shape::NineSlice:
        if (count >= 16)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // Top left corner of the cell in the 4-wide grid. Column 2 of row 1 gives 6,
                    // and the corners in order are 6, 7, 11, 10.
                    int a = j * 4 + i;
                    push_cell(out, v[a], v[a + 1], v[a + 5], v[a + 4], view);
                }
        break;
    case Shape::FeatheredQuad:
        // Triangles throughout, the middle too: a rectangle copied beside the fringe's triangles
        // would not meet them pixel for pixel.
        if (count >= 8) {
            push_triangle(out, v[0], v[1], v[2], view, 0);
            push_triangle(out, v[0], v[2], v[3], view, 0);
            // Each side is a strip between inner corners i, j and outer corners i + 4, j + 4. The
            // last side wraps: i = 3 gives j = 0 and the triangles 3 7 4 and 3 4 0.
            for (int i = 0; i < 4; ++i) {
                int j = (i + 1) % 4;
                push_triangle(out, v[i], v[i + 4], v[j + 4], view, 0);
                push_triangle(out, v[i], v[j + 4], v[j], view, 0);
            }
        }
        break;
    case Shape::Lines:
        break;
    }
}

// ---- Damage ------------------------------------------------------------------------------------------

std::int64_t Damage::area(const PixelRect& view) const
{
    if (full)
        return area_of(view);
    std::int64_t sum = 0;
    // A plain sum is the true area only while the rectangles are disjoint, as merge_damage()
    // leaves them.
    for (const PixelRect& r : rects)
        sum += area_of(r);
    return sum;
}

void DamageFinder::find(const DrawList& before, const DrawList& now, Damage& out)
{
    out.full = false;
    out.rects.clear();
    m_raw.clear();
    const auto& old_commands = before.commands();
    const auto& new_commands = now.commands();
    // Filled before the views are compared, so the early return leaves every command unmatched.
    m_matches.assign(new_commands.size(), -1);
    const PixelRect& view = now.view();
    if (!(before.view() == view)) {
        out.full = true;
        return;
    }

    m_index.clear();
    for (std::uint32_t i = 0; i < old_commands.size(); ++i)
        m_index.emplace_back(old_commands[i].hash, i);
    // Pairs sort by hash, then by position, so equal commands are found in drawing order.
    std::sort(m_index.begin(), m_index.end());

    // Greedy in order: each new command takes the first equal old one after the last match.
    std::int64_t next = 0;  // old commands before this one are matched or damaged
    auto damage_old_up_to = [&](std::int64_t end) {
        for (; next < end; ++next)
            m_raw.push_back(old_commands[static_cast<std::size_t>(next)].bounds);
    };
    for (std::size_t i = 0; i < new_commands.size(); ++i) {
        const DrawCommand& c = new_commands[i];
        // Starting the search at `next` skips old commands already passed, which keeps matches in
        // rising order. With old A B and new B A, B matches index 1 and old A is damaged; new A
        // then finds nothing left and is damaged too.
        auto it = std::lower_bound(m_index.begin(), m_index.end(), std::pair{c.hash, static_cast<std::uint32_t>(next)});
        std::int64_t found = -1;
        for (; it != m_index.end() && it->first == c.hash; ++it)
            if (now.same(c, before, old_commands[it->second])) {
                found = it->second;
                break;
            }
        if (found < 0) {
            m_raw.push_back(c.bounds);
            continue;
        }
        // Old commands skipped by this match are gone or drawn in another order now, so their
        // pixels need redrawing.
        damage_old_up_to(found);
        next = found + 1;
        m_matches[i] = static_cast<std::int32_t>(found);
    }
    // Whatever follows the last match in the old frame has no counterpart either.
    damage_old_up_to(static_cast<std::int64_t>(old_commands.size()));
    merge_damage(m_raw, view, out);
}

void merge_damage(std::vector<PixelRect>& raw, const PixelRect& view, Damage& out)
{
    out.full = false;
    out.rects.clear();
    // The joining below compares pairs and starts over after each join, so the input is bounded
    // first.
    if (raw.size() > kMaxRawRects) {
        out.full = true;
        return;
    }
    std::vector<PixelRect>& rects = out.rects;
    for (const PixelRect& r : raw) {
        // Dropping empty rectangles here is what lets unite() be used on the rest.
        PixelRect inside = intersection(r, view);
        if (!inside.empty())
            rects.push_back(inside);
    }
    raw.clear();
    // Overlapping rectangles become one, until none overlap: so no command's bounds are split.
    for (bool merged = true; merged;) {
        // A grown rectangle may now reach ones already checked, so the search restarts. Each join
        // removes one rectangle, so it ends.
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (overlap(rects[i], rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    // Too many: join the pair whose union adds the fewest pixels, and again (which may make new
    // overlaps, joined the same way).
    while (rects.size() > static_cast<std::size_t>(kMaxDamageRects)) {
        std::size_t best_i = 0, best_j = 1;
        std::int64_t best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The rectangles are disjoint here, so this is never negative and -1 can mark that
                // no pair was tried yet. Two 10 × 10 squares 10 pixels apart in x unite to 30 ×
                // 10, adding 100.
                std::int64_t grow = area_of(unite(rects[i], rects[j])) - area_of(rects[i]) - area_of(rects[j]);
                if (best < 0 || grow < best) {
                    best = grow;
                    best_i = i;
                    best_j = j;
                }
            }
        rects[best_i] = unite(rects[best_i], rects[best_j]);
        // best_j is the larger index, so erasing it does not shift best_i.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_j));
        // Only the rectangle just enlarged can overlap others, so it alone is checked, again after
        // each growth.
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = 0; j < rects.size(); ++j)
                if (j != best_i && overlap(rects[best_i], rects[j])) {
                    rects[best_i] = unite(rects[best_i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    // Erasing an earlier element moves the enlarged rectangle down by one.
                    if (j < best_i)
                        --best_i;
                    grew = true;
                    break;
                }
        }
    }
    // Exactly half the view still goes out as rectangles; only more than that becomes full.
    if (static_cast<double>(out.area(view)) > kFullDamageShare * static_cast<double>(area_of(view))) {
        out.full = true;
        rects.clear();
    }
}

} // namespace durak::render
