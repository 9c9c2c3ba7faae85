/*
 * Holds the graphics settings and passes on to SDL those that it can act on: resolution, full
 * screen and vertical sync. The other values are only stored for the getters. Window and renderer
 * are reached through the shared DisplayLink, whose pointers may be null, so the methods check
 * them on each call and fall back to stored values. A quality level runs through the same setters
 * as single changes, so the range checks and the renderer update apply to both.
 */
#include "platform/desktop/sdl_graphics.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log.h"

namespace durak::platform {

namespace {

// Limits the width; the height may go down to half of it, so 320x160 is the smallest size
// accepted.
constexpr int kMinSide = 320;
constexpr int kMaxSide = 16384;

} // namespace

SdlGraphics::SdlGraphics(std::shared_ptr<DisplayLink> link) : m_link(std::move(link))
{
    // With an empty link in place of a null one, the other methods can read m_link without
    // checking it.
    if (!m_link)
        m_link = std::make_shared<DisplayLink>();
}

const std::array<SdlGraphics::Preset, 6>& SdlGraphics::presets()
{
    // The same ladder as the settings panel's own presets: sync and multi-sampling only at the top,
    // full textures from "Good" up.
    static const std::array<Preset, 6> table{{
        {0, 0, 3, 0, 0, 0},
        {0, 0, 2, 1, 0, 0},
        {0, 0, 1, 2, 1, 2},
        {0, 0, 0, 2, 1, 4},
        {1, 2, 0, 2, 2, 8},
        {1, 4, 0, 2, 3, 16},
    }};
    return table;
}

// ---- Resolution ------------------------------------------------------------------------------------

std::vector<Resolution> SdlGraphics::resolutions() const
{
    std::vector<Resolution> out;
    // SDL returns a negative index on failure; display 0 is used then.
    int display = m_link->window ? std::max(0, SDL_GetWindowDisplayIndex(m_link->window)) : 0;
    // With no video subsystem the count stays 0, and the list falls back to the current resolution
    // below.
    int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumDisplayModes(display) : 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        Resolution r{mode.w, mode.h};
        // SDL lists one size several times when it comes with several refresh rates, so only the
        // first is kept.
        if (r.width >= kMinSide && r.height >= kMinSide / 2 && std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    }
    // Keeps the list from ever being empty; this entry is not held to the minimum size.
    if (out.empty())
        out.push_back(current_resolution());
    std::sort(out.begin(), out.end(), [](Resolution a, Resolution b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return out;
}

Resolution SdlGraphics::current_resolution() const
{
    SDL_Window* window = m_link->window;
    if (!window)
        return m_resolution;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(window, &mode) == 0)
            return {mode.w, mode.h};
    }
    Resolution r;
    SDL_GetWindowSize(window, &r.width, &r.height);
    return r;
}

bool SdlGraphics::full_screen() const
{
    if (SDL_Window* window = m_link->window)
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    return m_full_screen;
}

void SdlGraphics::set_resolution(Resolution resolution, bool full_screen)
{
    if (resolution.width < kMinSide || resolution.height < kMinSide / 2 || resolution.width > kMaxSide ||
        resolution.height > kMaxSide) {
        log("graphics: refused resolution ", resolution.width, "x", resolution.height);
        return;
    }
    // Stored before the window is looked at, so a choice made without a window still shows in the
    // getters.
    m_resolution = resolution;
    m_full_screen = full_screen;
    SDL_Window* window = m_link->window;
    if (!window)
        return;
    if (full_screen) {
        // Zero for format and refresh rate leaves both to SDL. If no mode is large enough,
        // SDL_GetClosestDisplayMode returns null and the window keeps the mode it had.
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, resolution.width, resolution.height, 0, nullptr};
        SDL_DisplayMode closest;
        int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetClosestDisplayMode(display, &want, &closest))
            SDL_SetWindowDisplayMode(window, &closest);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            log("graphics: full screen refused by SDL: ", SDL_GetError());
    } else {
        // Full screen is left first, so that the size and the centring apply to an ordinary
        // window.
        if (SDL_SetWindowFullscreen(window, 0) != 0)
            log("graphics: leaving full screen refused by SDL: ", SDL_GetError());
        SDL_SetWindowSize(window, resolution.width, resolution.height);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

// ---- Quality ---------------------------------------------------------------------------------------

void SdlGraphics::set_quality_level(int level, bool apply_expensive_changes)
{
    if (level < 0 || level >= static_cast<int>(presets().size())) {
        log("graphics: refused quality level ", level);
        return;
    }
    // Later single changes do not touch m_quality, so it names the last level chosen, not
    // necessarily the settings in force.
    m_quality = level;
    const Preset& p = presets()[static_cast<std::size_t>(level)];
    set_vsync_count(p.vsync);
    set_texture_reduction(p.texture_reduction);
    set_shadows(p.shadows);
    set_shadow_resolution(p.shadow_resolution);
    set_anisotropic(p.anisotropic, 16);
    // Without the flag the old sample count stays: level 5 then sets texture, shadows and
    // filtering as in its preset but leaves anti-aliasing alone.
    if (apply_expensive_changes)
        set_anti_aliasing(p.anti_aliasing);
}

void SdlGraphics::set_shadows(int level)
{
    if (level < 0 || level > 2) {
        log("graphics: refused shadow level ", level);
        return;
    }
    m_shadows = level;
}

void SdlGraphics::set_shadow_resolution(int level)
{
    if (level < 0 || level > 3) {
        log("graphics: refused shadow resolution ", level);
        return;
    }
    m_shadow_resolution = level;
}

void SdlGraphics::set_anti_aliasing(int samples)
{
    if (samples != 0 && samples != 2 && samples != 4 && samples != 8) {
        log("graphics: refused anti-aliasing of ", samples, " samples (0, 2, 4 or 8)");
        return;
    }
    m_anti_aliasing = samples;
}

void SdlGraphics::set_texture_reduction(int level)
{
    if (level < 0 || level > 3) {
        log("graphics: refused texture level ", level);
        return;
    }
    m_texture_reduction = level;
}

void SdlGraphics::set_vsync_count(int count)
{
    if (count < 0 || count > 4) {
        log("graphics: refused vertical sync count ", count);
        return;
    }
    // Only a switch between off and on concerns the renderer: 0 to 2 calls SDL, 1 to 2 just stores
    // the count.
    bool was_on = m_vsync > 0;
    m_vsync = count;
    SDL_Renderer* renderer = m_link->renderer;
    if (!renderer || was_on == (count > 0))
        return;
    // SDL syncs to every refresh or to none; a count above 1 syncs to every one.
    if (SDL_RenderSetVSync(renderer, count > 0 ? 1 : 0) != 0)
        m_link->rebuild_renderer = true;
}

void SdlGraphics::set_anisotropic(int min_level, int max_level)
{
    if (min_level <= 0) {
        m_anisotropic = {0, 0};
        return;
    }
    // The maximum is clamped from lo upward, so the pair stays ordered: (3, 16) is kept, while
    // (20, 8) becomes {16, 16}.
    int lo = std::clamp(min_level, 1, 16);
    m_anisotropic = {lo, std::clamp(max_level, lo, 16)};
}

} // namespace durak::platform
