#pragma once
// Textures the renderer draws with, made once and kept: sprites by name (painted on first use, at
// the texture level the graphics settings ask for), rendered texts keyed by text, pixel size,
// weight, wrap width and alignment, and baked pictures of draw commands that keep coming back.
// Colour is not part of a text's key: texts are rendered white and tinted when drawn, so a text
// that only changes colour is not rendered again.
//
// Every texture gets an identifier no other texture of the process shares, so a draw command names
// its texture by more than an address the allocator may hand out again.
//
// Ownership: each cache owns its textures and destroys them in clear() and its destructor; the
// SDL renderer and the fonts belong to the caller and must outlive the cache.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/canvas.h"
#include "render/draw_list.h"
#include "render/fonts.h"
#include "render/sprites.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace durak::render {

// A texture of a picture, in the pixel format SDL's software renderer blits fastest; an empty
// reference when it could not be made (logged).
TextureRef make_texture(SDL_Renderer* renderer, const Pixmap& picture);
// Pixels of memory a texture holds: 4 bytes each.
std::size_t texture_bytes(const TextureRef& texture);

class SpriteCache {
public:
    struct Entry {
        TextureRef texture;
        const SpriteInfo* info = nullptr;  // nullptr: not a sprite of the catalogue
        float luminance = 1;                // mean brightness of its visible pixels, 0..1
    };

    SpriteCache(SDL_Renderer* renderer, const Fonts* fonts) : m_renderer(renderer), m_fonts(fonts) {}
    ~SpriteCache() { clear(); }
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite's texture, painted now if it is not cached yet. An unknown name gives an entry
    // without info and is logged the first time it is asked for.
    const Entry& get(const std::string& name);
    // Texture level (0..3) and filtering; a new level repaints the big pictures (cards, tables,
    // avatars, frames) when next used. Icons and interface pieces always stay at full size.
    void configure(int reduction, bool anisotropic);
    // The card shadow at resolution level 0..3 (Low .. VeryHigh).
    const TextureRef& shadow(bool soft, int resolution);

    void clear();
    int painted() const { return m_painted; }  // sprites painted since the cache was made
    std::size_t textures() const;
    std::size_t bytes() const;

private:
    SDL_Renderer* m_renderer;
    const Fonts* m_fonts;
    int m_reduction = 0;
    bool m_anisotropic = false;
    int m_painted = 0;
    std::unordered_map<std::string, Entry> m_entries;
    TextureRef m_shadows[2][4] = {};
};

class TextCache {
public:
    struct Entry {
        TextureRef texture;                 // none for an empty text
        int width = 0;
        int height = 0;
        std::uint64_t last_frame = 0;
    };

    TextCache(SDL_Renderer* renderer, const Fonts* fonts) : m_renderer(renderer), m_fonts(fonts) {}
    ~TextCache() { clear(); }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The rendered text; valid until end_frame().
    const Entry& get(std::string_view text, int pixel_size, bool bold, int wrap_width, LineAlign align);
    // Drops the texts that have not been drawn for a while.
    void end_frame();
    void clear();

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }
    int rendered() const { return m_rendered; }  // texts rendered since the cache was made

private:
    SDL_Renderer* m_renderer;
    const Fonts* m_fonts;
    std::uint64_t m_frame = 0;
    int m_rendered = 0;
    std::size_t m_bytes = 0;
    std::string m_key;                          // reused, so a hit allocates nothing
    std::unordered_map<std::string, Entry> m_entries;
};

// ---- Baked pictures ------------------------------------------------------------------------------------

// Bytes of baked textures kept at most, unless the cache is made with another bound.
inline constexpr std::size_t kBakedBytes = 32u << 20;
// Pictures not on the screen for this many frames are dropped.
inline constexpr std::uint64_t kBakedLifetime = 600;

// Draw commands that are slow for SDL's software renderer (a rotated card, a scaled picture, a
// nine-sliced panel, a tinted text, a shadow), each drawn once into a texture of its own bounding
// pixels so that from then on it is a 1:1 copy. A picture is keyed by everything that decides it
// (shape, texture, vertices, the view), not by its clip, which applies when it is copied.
//
// A command is baked the second time it is drawn, in a later frame than the first: something seen
// once (a card in flight) costs no texture. One that is cut by a clip is baked at once: SDL scales
// a cut picture from a shifted start, so it would not meet its other parts pixel for pixel. The cache holds at most its bound in bytes and drops
// the least recently used to make room; what the current frame uses is never dropped, so a frame
// that needs more than the bound draws the rest directly. Pictures too small to gain from it are
// not baked.
class BakedCache {
public:
    struct Entry {
        TextureRef texture;
        PixelRect rect;                 // where it was baked (a movable one goes to its command's box)
        bool opaque = false;            // may be copied without blending
        std::uint64_t last_used = 0;
        // Each kTile × kTile square of the picture, row by row: what it holds.
        enum class Cover : std::uint8_t { Empty, Opaque, Mixed };
        std::vector<Cover> tiles;
        int tiles_across = 0;

        // The part of `region` (picture pixels) that has anything in it, and whether all of that
        // part is opaque; empty when the region shows nothing.
        PixelRect visible(const PixelRect& region, bool& all_opaque) const;
    };
    static constexpr int kTile = 16;
    // Draws the command into the current target, moved by (−rect.x, −rect.y).
    using Paint = std::function<void(const PixelRect& rect)>;

    explicit BakedCache(SDL_Renderer* renderer, std::size_t byte_bound = kBakedBytes)
        : m_renderer(renderer), m_bound(byte_bound) {}
    ~BakedCache() { clear(); }
    BakedCache(const BakedCache&) = delete;
    BakedCache& operator=(const BakedCache&) = delete;

    // The command's baked picture: found, or baked now with `paint` when the command was asked for
    // in an earlier frame (or `at_once`) and fits the bound; nullptr means draw it directly.
    template <typename PaintFn>
    const Entry* get(const DrawList& list, const DrawCommand& command, PaintFn&& paint, bool at_once = false)
    {
        if (Slot* slot = find(list, command)) {
            slot->entry.last_used = m_frame;
            return &slot->entry;
        }
        if (!worth_baking(list, command, at_once))
            return nullptr;
        return bake(list, command, Paint(std::forward<PaintFn>(paint)));
    }
    // Keeps the command's picture, if baked: it is still on the screen.
    void touch(const DrawList& list, const DrawCommand& command);
    void end_frame();
    void clear();

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }
    std::size_t bound() const { return m_bound; }
    std::uint64_t frame() const { return m_frame; }  // counted by end_frame()
    int baked() const { return m_baked; }      // pictures baked since the cache was made

    // Below this many pixels a picture is drawn directly.
    static constexpr std::int64_t kMinPixels = 256;

private:
    struct Slot {
        Entry entry;
        DrawList key;                   // the command alone, to tell pictures of equal hash apart
    };
    struct Seen {
        std::uint64_t picture = 0;
        std::uint64_t frame = 0;
    };

    Slot* find(const DrawList& list, const DrawCommand& command);
    bool worth_baking(const DrawList& list, const DrawCommand& command, bool at_once);
    const Entry* bake(const DrawList& list, const DrawCommand& command, const Paint& paint);
    bool make_room(std::size_t bytes);
    void drop(std::unordered_multimap<std::uint64_t, Slot>::iterator it);

    SDL_Renderer* m_renderer;
    std::size_t m_bound;
    std::size_t m_bytes = 0;
    std::uint64_t m_frame = 1;
    int m_baked = 0;
    std::unordered_multimap<std::uint64_t, Slot> m_entries;
    // Pictures asked for once, by hash; a collision forgets one, which only delays its baking.
    std::vector<Seen> m_seen = std::vector<Seen>(1024);
};

} // namespace durak::render
