#include "render/texture_cache.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/log.h"

namespace durak::render {

namespace {

// Texts not drawn for this many frames are dropped; beyond kCrowded entries, sooner.
constexpr std::uint64_t kTextLifetime = 600;
constexpr std::uint64_t kCrowdedLifetime = 60;
constexpr std::size_t kCrowded = 1024;

constexpr int kShadowWidths[4] = {48, 96, 160, 256};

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

} // namespace

SDL_Texture* make_texture(SDL_Renderer* renderer, const Pixmap& picture)
{
    if (!renderer || picture.empty())
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32, picture.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        platform::log("render: no surface for a ", picture.width, "x", picture.height, " picture: ", SDL_GetError());
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        platform::log("render: no texture for a ", picture.width, "x", picture.height, " picture: ", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// ---- Sprites ---------------------------------------------------------------------------------------

const SpriteCache::Entry& SpriteCache::get(const std::string& name)
{
    auto it = m_entries.find(name);
    if (it != m_entries.end() && (it->second.texture || !it->second.info))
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
    entry.luminance = mean_luminance(picture);
    entry.texture = make_texture(m_renderer, picture);
    if (entry.texture && m_anisotropic)
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeBest);
    ++m_painted;
    return entry;
}

void SpriteCache::configure(int reduction, bool anisotropic)
{
    reduction = std::clamp(reduction, 0, 3);
    if (reduction != m_reduction) {
        m_reduction = reduction;
        for (auto& [name, entry] : m_entries) {
            bool small = entry.info && (entry.info->kind == SpriteKind::Icon || entry.info->kind == SpriteKind::Ui);
            if (entry.texture && !small) {
                SDL_DestroyTexture(entry.texture);
                entry.texture = nullptr;
            }
        }
    }
    if (anisotropic != m_anisotropic) {
        m_anisotropic = anisotropic;
        for (auto& [name, entry] : m_entries)
            if (entry.texture)
                SDL_SetTextureScaleMode(entry.texture, anisotropic ? SDL_ScaleModeBest : SDL_ScaleModeLinear);
    }
}

SDL_Texture* SpriteCache::shadow(bool soft, int resolution)
{
    resolution = std::clamp(resolution, 0, 3);
    SDL_Texture*& slot = m_shadows[soft ? 1 : 0][resolution];
    if (!slot)
        slot = make_texture(m_renderer, paint_card_shadow(kShadowWidths[resolution], soft));
    return slot;
}

void SpriteCache::clear()
{
    for (auto& [name, entry] : m_entries)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    m_entries.clear();
    for (auto& row : m_shadows)
        for (SDL_Texture*& t : row) {
            if (t)
                SDL_DestroyTexture(t);
            t = nullptr;
        }
}

// ---- Texts -----------------------------------------------------------------------------------------

const TextCache::Entry& TextCache::get(std::string_view text, int pixel_size, bool bold, int wrap_width, LineAlign align)
{
    m_key.clear();
    m_key.append(text);
    m_key.push_back('\0');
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
        if (m_fonts && !text.empty()) {
            Mask mask = m_fonts->render(text, pixel_size, bold, wrap_width, align);
            if (!mask.empty()) {
                Pixmap white;
                white.width = mask.width;
                white.height = mask.height;
                white.rgba.assign(mask.alpha.size() * 4, 255);
                for (std::size_t i = 0; i < mask.alpha.size(); ++i)
                    white.rgba[i * 4 + 3] = mask.alpha[i];
                entry.texture = make_texture(m_renderer, white);
                entry.width = mask.width;
                entry.height = mask.height;
            }
        }
        ++m_rendered;
        it = m_entries.emplace(m_key, entry).first;
    }
    it->second.last_frame = m_frame;
    return it->second;
}

void TextCache::end_frame()
{
    ++m_frame;
    if (m_frame % 60 != 0 && m_entries.size() <= kCrowded)
        return;
    std::uint64_t lifetime = m_entries.size() > kCrowded ? kCrowdedLifetime : kTextLifetime;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (m_frame - it->second.last_frame > lifetime) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TextCache::clear()
{
    for (auto& [key, entry] : m_entries)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    m_entries.clear();
}

} // namespace durak::render
