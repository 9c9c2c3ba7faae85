/*
 * Turns painted pictures, rendered texts and recorded draw commands into SDL textures and keeps
 * them for reuse. Sprites stay until they are cleared or their texture level changes; texts and
 * baked pictures carry the number of the frame they were last used in and are dropped when it is
 * too old, or, for baked pictures, when room is needed. Every texture gets an id from one shared
 * counter, by which caches tell pictures apart. The end-of-frame calls advance the frame numbers
 * that all of this ageing relies on. The clear functions must run while the SDL renderer still
 * exists.
 */
#include "render/texture_cache.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "platform/log.h"

namespace durak::render {

namespace {

// Texts not drawn for this many frames are dropped; beyond kCrowded entries, sooner.
constexpr std::uint64_t kTextLifetime = 600;
// The shorter lifetime applies once there are more than kCrowded texts.
constexpr std::uint64_t kCrowdedLifetime = 60;
constexpr std::size_t kCrowded = 1024;

// Picture widths in pixels, indexed by shadow resolution like the blur table that follows.
constexpr int kShadowWidths[4] = {48, 96, 160, 256};
// The soft shadow's blur radius by shadow resolution, in card design units: the finer the
// resolution, the crisper the edge.
constexpr float kShadowBlur[4] = {16, 11, 7, 4};

// A freed texture's address can be handed out again by SDL, so a pointer alone cannot identify a
// picture; a number from this counter can. Relaxed ordering is enough because the values need only
// be distinct.
std::atomic<std::uint64_t> g_next_texture_id{1};

// Mean brightness from 0 to 1 with each pixel weighted by its alpha, so clear pixels do not darken
// the result: one opaque white pixel beside a fully transparent one gives 1. A picture with no
// visible pixel also gives 1, which avoids a division by zero.
float mean_luminance(const Pixmap& p)
{
    double sum = 0, weight = 0;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        double a = p.rgba[i + 3] / 255.0;
        sum += a * (0.2126 * p.rgba[i] + 0.7152 * p.rgba[i + 1] + 0.0722 * p.rgba[i + 2]) / 255.0;
        weight += a;
    }
    return weight > 0 ? static_cast<float>(sum / weight) : 1.0f;
}

bool all_opaque(const Pixmap& p)
{
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        if (p.rgba[i] != 255)
            return false;
    return true;
}

// Resetting the reference makes a second call harmless and makes the entry count as having no
// texture. It also zeroes the size, so byte counts must be adjusted before this call.
void destroy(TextureRef& t)
{
    if (t.texture)
        SDL_DestroyTexture(t.texture);
    t = {};
}

} // namespace

// Returns an empty reference when there is no renderer or picture, or when SDL fails; callers test
// its texture pointer. The caller owns the returned texture.
TextureRef make_texture(SDL_Renderer* renderer, const Pixmap& picture)
{
    if (!renderer || picture.empty())
        return {};
    // ARGB is the window surface's own order on the desktop: SDL's software blits then take their
    // fast path instead of converting every pixel.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture.width,
                                             picture.height);
    if (!texture) {
        platform::log("render: no texture for a ", picture.width, "x", picture.height, " picture: ", SDL_GetError());
        return {};
    }
    // RGBA32 names a byte order, while ARGB8888 names a packed 32-bit value, so the conversion is
    // left to SDL. Both layouts use 4 bytes per pixel, hence the same row length on both sides.
    std::vector<std::uint8_t> argb(picture.rgba.size());
    if (SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), picture.width * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), picture.width * 4) != 0 ||
        SDL_UpdateTexture(texture, nullptr, argb.data(), picture.width * 4) != 0) {
        platform::log("render: cannot fill a ", picture.width, "x", picture.height, " texture: ", SDL_GetError());
        SDL_DestroyTexture(texture);
        return {};
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return {texture, g_next_texture_id.fetch_add(1, std::memory_order_relaxed), picture.width, picture.height,
            all_opaque(picture)};
}

std::size_t texture_bytes(const TextureRef& t)
{
    return t.texture ? static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4 : 0;
}

// ---- Sprites ---------------------------------------------------------------------------------------

const SpriteCache::Entry& SpriteCache::get(const std::string& name)
{
    auto it = m_entries.find(name);
    // Two kinds of entry are returned at once: one that has its texture, and an unknown name,
    // which was logged when first met and is not looked up again. A known sprite without a texture
    // falls through and is painted, which is how pictures come back after configure() and how a
    // failed texture creation is tried again.
    if (it != m_entries.end() && (it->second.texture.texture || !it->second.info))
        return it->second;
    if (it == m_entries.end()) {
        Entry entry;
        entry.info = find_sprite(name);
        if (!entry.info)
            platform::log("render: unknown sprite \"", name, "\" (drawn as a placeholder)");
        it = m_entries.emplace(name, entry).first;
        if (!entry.info)
            return it->second;
    }
    Entry& entry = it->second;
    // The texture level saves memory on the big pictures; icons and interface pieces are small
    // and must stay legible, so they are always painted at full size.
    bool small = entry.info->kind == SpriteKind::Icon || entry.info->kind == SpriteKind::Ui;
    Pixmap picture = paint_sprite(*entry.info, small ? 0 : m_reduction, m_fonts);
    // The brightness is measured here because the pixels are gone once the pixmap goes out of
    // scope.
    entry.luminance = mean_luminance(picture);
    entry.texture = make_texture(m_renderer, picture);
    // make_texture() sets linear filtering, so the finer mode has to be applied again to every
    // newly painted texture.
    if (entry.texture.texture && m_anisotropic)
        SDL_SetTextureScaleMode(entry.texture.texture, SDL_ScaleModeBest);
    ++m_painted;
    return entry;
}

// A new texture level only frees the affected textures; the entries stay, and get() repaints each
// one when it is next asked for. Icons and interface pieces are skipped because they are painted
// at full size at every level. A new filter setting is applied to the existing textures without
// repainting.
void SpriteCache::configure(int reduction, bool anisotropic)
{
    reduction = std::clamp(reduction, 0, 3);
    if (reduction != m_reduction) {
        m_reduction = reduction;
        for (auto& [name, entry] : m_entries) {
            bool small = entry.info && (entry.info->kind == SpriteKind::Icon || entry.info->kind == SpriteKind::Ui);
            if (!small)
                destroy(entry.texture);
        }
    }
    if (anisotropic != m_anisotropic) {
        m_anisotropic = anisotropic;
        for (auto& [name, entry] : m_entries)
            if (entry.texture.texture) {
                SDL_SetTextureScaleMode(entry.texture.texture, anisotropic ? SDL_ScaleModeBest : SDL_ScaleModeLinear);
                // The same texture samples differently now: to every cache it is a new one.
                entry.texture.id = g_next_texture_id.fetch_add(1, std::memory_order_relaxed);
            }
    }
}

// Shadows are painted on first use, one slot for each pair of softness and resolution. The blur
// value is passed for hard shadows too, but the painter ignores it there.
const TextureRef& SpriteCache::shadow(bool soft, int resolution)
{
    resolution = std::clamp(resolution, 0, 3);
    TextureRef& slot = m_shadows[soft ? 1 : 0][resolution];
    if (!slot.texture)
        slot = make_texture(m_renderer, paint_card_shadow(kShadowWidths[resolution], soft, kShadowBlur[resolution]));
    return slot;
}

void SpriteCache::clear()
{
    for (auto& [name, entry] : m_entries)
        destroy(entry.texture);
    m_entries.clear();
    for (auto& row : m_shadows)
        for (TextureRef& t : row)
            destroy(t);
}

std::size_t SpriteCache::textures() const
{
    std::size_t n = 0;
    // The comparison adds 1 for an entry with a texture and 0 for one without, such as an unknown
    // name.
    for (const auto& [name, entry] : m_entries)
        n += entry.texture.texture != nullptr;
    for (const auto& row : m_shadows)
        for (const TextureRef& t : row)
            n += t.texture != nullptr;
    return n;
}

std::size_t SpriteCache::bytes() const
{
    std::size_t n = 0;
    for (const auto& [name, entry] : m_entries)
        n += texture_bytes(entry.texture);
    for (const auto& row : m_shadows)
        for (const TextureRef& t : row)
            n += texture_bytes(t);
    return n;
}

// ---- Texts -----------------------------------------------------------------------------------------

const TextCache::Entry& TextCache::get(std::string_view text, int pixel_size, bool bold, int wrap_width, LineAlign align)
{
    // The key joins everything that changes the pixels: the text, a zero byte, the size, a letter
    // for the weight, the wrap width and one character for the alignment. "Hi" at size 24, bold,
    // with wrap width 300 and alignment 0, ends in "24b3000" after the zero byte. The letter
    // separates the two numbers, and the alignment is one character long, so the last 0 cannot be
    // taken for part of the width. Colour is not in the key.
    m_key.clear();
    m_key.append(text);
    m_key.push_back('\0');
    // Sixteen characters hold any 32-bit int; the longest, -2147483648, takes 11.
    char number[16];
    auto put = [&](int v) {
        auto [end, ec] = std::to_chars(number, number + sizeof number, v);
        m_key.append(number, ec == std::errc() ? end : number);
    };
    put(pixel_size);
    m_key.push_back(bold ? 'b' : 'r');
    put(wrap_width);
    m_key.push_back(static_cast<char>('0' + static_cast<int>(align)));
    auto it = m_entries.find(m_key);
    if (it == m_entries.end()) {
        Entry entry;
        // Empty texts, missing fonts and empty masks still get an entry without a texture, so the
        // same request is answered from the cache next time instead of being rendered again.
        if (m_fonts && !text.empty()) {
            Mask mask = m_fonts->render(text, pixel_size, bold, wrap_width, align);
            if (!mask.empty()) {
                Pixmap white;
                white.width = mask.width;
                white.height = mask.height;
                // The glyphs are stored as white with the mask as alpha. White multiplied by a
                // colour gives that colour, so one texture serves a text in every colour.
                white.rgba.assign(mask.alpha.size() * 4, 255);
                for (std::size_t i = 0; i < mask.alpha.size(); ++i)
                    white.rgba[i * 4 + 3] = mask.alpha[i];
                entry.texture = make_texture(m_renderer, white);
                entry.width = mask.width;
                entry.height = mask.height;
                m_bytes += texture_bytes(entry.texture);
            }
        }
        ++m_rendered;
        it = m_entries.emplace(m_key, entry).first;
    }
    // Hits and new entries are both stamped, which is what keeps a text in use from being dropped
    // in end_frame().
    it->second.last_frame = m_frame;
    return it->second;
}

// Sweeps every 60th frame, or every frame while crowded. A text last drawn in frame 100 is too old
// after frame 700 and goes at the sweep of frame 720. A text drawn in the frame just ended has an
// age of 1, so it survives even the short lifetime.
void TextCache::end_frame()
{
    ++m_frame;
    if (m_frame % 60 != 0 && m_entries.size() <= kCrowded)
        return;
    std::uint64_t lifetime = m_entries.size() > kCrowded ? kCrowdedLifetime : kTextLifetime;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (m_frame - it->second.last_frame > lifetime) {
            // The size is read before destroy() resets it; in the other order m_bytes would never
            // shrink.
            m_bytes -= texture_bytes(it->second.texture);
            destroy(it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TextCache::clear()
{
    for (auto& [key, entry] : m_entries)
        destroy(entry.texture);
    m_entries.clear();
    m_bytes = 0;
}

// ---- Baked pictures --------------------------------------------------------------------------------

namespace {

using Cover = BakedCache::Entry::Cover;

// Reads the picture just baked (the current target) back and sorts its tiles. Without the pixels
// (logged) every tile counts as mixed, which only costs speed.
void classify_tiles(SDL_Renderer* renderer, int w, int h, BakedCache::Entry& entry)
{
    constexpr int t = BakedCache::kTile;
    // Rounded up, so a last column or row that is only partly filled still gets a tile.
    entry.tiles_across = (w + t - 1) / t;
    int down = (h + t - 1) / t;
    // Filled with Mixed in advance, so the early return after a failed read leaves a usable table.
    entry.tiles.assign(static_cast<std::size_t>(entry.tiles_across) * static_cast<std::size_t>(down), Cover::Mixed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) {
        platform::log("render: cannot read a baked picture back: ", SDL_GetError());
        return;
    }
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < entry.tiles_across; ++tx) {
            bool any = false, all = true;
            for (int y = ty * t; y < std::min(h, ty * t + t); ++y)
                for (int x = tx * t; x < std::min(w, tx * t + t); ++x) {
                    // In ARGB8888 the alpha is the top byte of the 32-bit value.
                    std::uint32_t alpha = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                 static_cast<std::size_t>(x)] >> 24;
                    any = any || alpha != 0;
                    all = all && alpha == 255;
                }
            entry.tiles[static_cast<std::size_t>(ty * entry.tiles_across + tx)] =
                all ? Cover::Opaque : any ? Cover::Mixed : Cover::Empty;
        }
}

} // namespace

// Shrinks a region, given in the baked picture's own pixels, to the part worth copying: the
// bounding box of the tiles in it that are not empty. An empty result means there is nothing to
// copy.
PixelRect BakedCache::Entry::visible(const PixelRect& region, bool& all_opaque) const
{
    all_opaque = false;
    PixelRect r = intersection(region, {0, 0, texture.width, texture.height});
    if (r.empty())
        return {};
    // Without a tile table the whole region is returned, and the picture's own flag says whether
    // it is opaque.
    if (tiles.empty() || tiles_across <= 0) {
        all_opaque = opaque;
        return r;
    }
    int tx0 = r.x / kTile, ty0 = r.y / kTile;
    int tx1 = (r.x + r.w - 1) / kTile, ty1 = (r.y + r.h - 1) / kTile;
    // The box starts inside out, so the first tile that is not empty sets all four sides. If x1 is
    // still -1 after the loop, no such tile was found.
    int x0 = tx1 + 1, y0 = ty1 + 1, x1 = -1, y1 = -1;
    bool all = true;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            Cover tile = tiles[static_cast<std::size_t>(ty * tiles_across + tx)];
            if (tile == Cover::Empty)
                continue;
            all = all && tile == Cover::Opaque;
            x0 = std::min(x0, tx);
            y0 = std::min(y0, ty);
            x1 = std::max(x1, tx);
            y1 = std::max(y1, ty);
        }
    if (x1 < 0)
        return {};
    all_opaque = all;
    // The box is in whole tiles and may reach past the region, so it is cut back: tiles 2 to 3
    // span 2 * kTile pixels from x = 2 * kTile, less whatever lies outside r.
    return intersection(r, {x0 * kTile, y0 * kTile, (x1 - x0 + 1) * kTile, (y1 - y0 + 1) * kTile});
}

// The picture value is only a hash, and different pictures may share it. Each candidate is
// therefore compared in full with the command stored as its key. Finding an entry does not mark it
// as used; touch() does that.
BakedCache::Slot* BakedCache::find(const DrawList& list, const DrawCommand& command)
{
    auto [from, to] = m_entries.equal_range(command.picture);
    for (auto it = from; it != to; ++it) {
        const DrawList& key = it->second.key;
        if (!key.commands().empty() && key.same_picture(key.commands().front(), list, command))
            return &it->second;
    }
    return nullptr;
}

void BakedCache::touch(const DrawList& list, const DrawCommand& command)
{
    if (Slot* slot = find(list, command))
        slot->entry.last_used = m_frame;
}

// Says whether baking pays off and, if so, makes room for it, so a true result may already have
// evicted older pictures. Commands covering fewer than kMinPixels inside the view are refused.
// Unless at_once is set, a picture must come back in a later frame: first met in frame 10 it is
// only noted, a second copy in frame 10 is refused too, and from frame 11 on it passes.
bool BakedCache::worth_baking(const DrawList& list, const DrawCommand& command, bool at_once)
{
    PixelRect rect = intersection(command.box, list.view());
    std::int64_t pixels = rect.empty() ? 0 : static_cast<std::int64_t>(rect.w) * rect.h;
    if (!m_renderer || pixels < kMinPixels)
        return false;
    // A fixed-size table indexed by the hash: two pictures that share a slot overwrite each
    // other's note, which only delays baking.
    Seen& seen = m_seen[command.picture % m_seen.size()];
    if (!at_once) {
        if (seen.picture != command.picture) {
            seen = {command.picture, m_frame};
            return false;
        }
        if (seen.frame == m_frame)
            return false;
    }
    return make_room(static_cast<std::size_t>(pixels) * 4);
}

// Expects worth_baking() to have just returned true for the command: the rectangle is then not
// empty and the bytes fit, and neither is checked again here. Returns null if SDL provides no
// texture or target. Of the renderer's state only the render target is put back here, not the
// clip, draw colour or blend mode.
const BakedCache::Entry* BakedCache::bake(const DrawList& list, const DrawCommand& command, const Paint& paint)
{
    PixelRect rect = intersection(command.box, list.view());
    std::size_t bytes = static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h) * 4;
    Seen& seen = m_seen[command.picture % m_seen.size()];
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, rect.w, rect.h);
    if (!texture) {
        platform::log("render: no texture to bake a ", rect.w, "x", rect.h, " picture into: ", SDL_GetError());
        // Forgetting the picture means it must be noted and come back again before the next
        // attempt, unless the caller asks for baking at once.
        seen = {};
        return nullptr;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    if (SDL_SetRenderTarget(m_renderer, texture) != 0) {
        platform::log("render: cannot bake into a texture: ", SDL_GetError());
        SDL_DestroyTexture(texture);
        seen = {};
        return nullptr;
    }
    // Transparent to start with, and the command's pixels replace what is there: the baked
    // picture holds exactly what the command would blend over the screen.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    // The target is only as large as the rectangle, so the callback is given it to move the
    // picture's corner to the texture's origin.
    paint(rect);
    Slot slot;
    // Must come before the target is switched back, because it reads from the current target.
    classify_tiles(m_renderer, rect.w, rect.h, slot.entry);
    SDL_SetRenderTarget(m_renderer, previous);
    // An opaque picture can overwrite what is under it, which saves the blending.
    SDL_SetTextureBlendMode(texture, command.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

    slot.entry.texture = {texture, g_next_texture_id.fetch_add(1, std::memory_order_relaxed), rect.w, rect.h,
                          command.opaque};
    slot.entry.rect = rect;
    slot.entry.opaque = command.opaque;
    slot.entry.last_used = m_frame;
    // The key is a list of its own holding just this command, with the same view, for find() to
    // compare against commands of later frames.
    slot.key.clear(list.view());
    slot.key.add(command.shape, TextureRef{command.texture, command.texture_id}, list.vertices(command),
                 static_cast<int>(command.count), list.view(), command.plain, command.opaque);
    // The same width × height × 4 that drop() later subtracts through texture_bytes(), so the
    // total stays exact.
    m_bytes += bytes;
    ++m_baked;
    seen = {};
    // Elements of an unordered_multimap do not move when it grows, so the returned pointer stays
    // valid until this entry is dropped or the cache is cleared.
    auto it = m_entries.emplace(command.picture, std::move(slot));
    return &it->second.entry;
}

// Evicts the least recently used pictures until the new bytes fit under m_bound. With a bound of
// 100, 90 in use and 20 wanted, it drops pictures until at most 80 remain. A request above the
// bound by itself is refused before anything is evicted. A false result later on may still have
// dropped some pictures.
bool BakedCache::make_room(std::size_t bytes)
{
    if (bytes > m_bound)
        return false;
    while (m_bytes + bytes > m_bound) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (oldest == m_entries.end() || it->second.entry.last_used < oldest->second.entry.last_used)
                oldest = it;
        // The oldest entry stands for all the others: if even it was used in this frame, so was
        // every other one.
        if (oldest == m_entries.end() || oldest->second.entry.last_used >= m_frame)
            return false;  // everything left is on the screen now
        drop(oldest);
    }
    return true;
}

// Subtracts the size before destroy() clears it. The iterator is invalid afterwards.
void BakedCache::drop(std::unordered_multimap<std::uint64_t, Slot>::iterator it)
{
    m_bytes -= texture_bytes(it->second.entry.texture);
    destroy(it->second.entry.texture);
    m_entries.erase(it);
}

// Must run after the frame's drawing, since make_room() protects pictures stamped with the current
// frame number. Old pictures are looked for every 60th frame only, so one can outlive
// kBakedLifetime by up to a sweep interval.
void BakedCache::end_frame()
{
    ++m_frame;
    if (m_frame % 60 != 0)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The successor is taken first because drop() erases the element `it` points to; erasing
        // leaves iterators to other elements valid.
        auto next = std::next(it);
        if (m_frame - it->second.entry.last_used > kBakedLifetime)
            drop(it);
        it = next;
    }
}

void BakedCache::clear()
{
    for (auto& [hash, slot] : m_entries)
        destroy(slot.entry.texture);
    m_entries.clear();
    m_bytes = 0;
    // Without this, a picture noted before the clearing could be baked the first time it is seen
    // again.
    std::fill(m_seen.begin(), m_seen.end(), Seen{});
}

} // namespace durak::render
