#pragma once
// Textures the renderer draws with, made once and kept: sprites by name (painted on first use, at
// the texture level the graphics settings ask for) and rendered texts keyed by text, pixel size,
// weight, wrap width and alignment. Colour is not part of a text's key: texts are rendered white
// and tinted when drawn, so a text that only changes colour is not rendered again.
//
// Ownership: each cache owns its textures and destroys them in clear() and its destructor; the
// SDL renderer and the fonts belong to the caller and must outlive the cache.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "render/canvas.h"
#include "render/fonts.h"
#include "render/sprites.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace durak::render {

// A texture of a picture; nullptr when it could not be made (logged).
SDL_Texture* make_texture(SDL_Renderer* renderer, const Pixmap& picture);

class SpriteCache {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;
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
    SDL_Texture* shadow(bool soft, int resolution);

    void clear();
    int painted() const { return m_painted; }  // sprites painted since the cache was made

private:
    SDL_Renderer* m_renderer;
    const Fonts* m_fonts;
    int m_reduction = 0;
    bool m_anisotropic = false;
    int m_painted = 0;
    std::unordered_map<std::string, Entry> m_entries;
    SDL_Texture* m_shadows[2][4] = {};
};

class TextCache {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;     // nullptr for an empty text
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
    int rendered() const { return m_rendered; }  // texts rendered since the cache was made

private:
    SDL_Renderer* m_renderer;
    const Fonts* m_fonts;
    std::uint64_t m_frame = 0;
    int m_rendered = 0;
    std::string m_key;                          // reused, so a hit allocates nothing
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace durak::render
