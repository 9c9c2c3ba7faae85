/*
 * Opens a regular and a bold font through SDL_ttf and turns UTF-8 text into masks of one alpha
 * byte per pixel. A successful open() passes both fonts and one library initialisation to the
 * Fonts object, whose destructor gives them back. Each render() call sets size and alignment on
 * the shared font and reuses a scratch string, so despite being const it changes state, and calls
 * on one object must not run at the same time.
 */
#include "render/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/log.h"

namespace durak::render {

// Only the horizontal part of the alignment matters here; any value not listed centres its lines.
LineAlign line_align(platform::TextAlign align)
{
    using platform::TextAlign;
    switch (align) {
    case TextAlign::UpperLeft:
    case TextAlign::MiddleLeft:
    case TextAlign::LowerLeft:
        return LineAlign::Left;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight:
        return LineAlign::Right;
    default:
        return LineAlign::Center;
    }
}

platform::Result<std::unique_ptr<Fonts>> Fonts::open(std::string_view regular_path, std::string_view bold_path)
{
    // The library counts its initialisations, so every Fonts object pairs one with its TTF_Quit.
    if (TTF_Init() != 0)
        return platform::Error{std::string("fonts: the font library did not start: ") + TTF_GetError()};
    // Copied because a string_view need not end in a zero byte, which the C calls require.
    std::string regular_name(regular_path), bold_name(bold_path);
    // The size is only a start value; render() sets its own before drawing.
    TTF_Font* regular = TTF_OpenFont(regular_name.c_str(), 32);
    if (!regular) {
        // The message is copied before the cleanup calls, which could replace it.
        std::string why = TTF_GetError();
        TTF_Quit();
        return platform::Error{"fonts: cannot open " + regular_name + ": " + why};
    }
    TTF_Font* bold = TTF_OpenFont(bold_name.c_str(), 32);
    if (!bold) {
        std::string why = TTF_GetError();
        TTF_CloseFont(regular);
        TTF_Quit();
        return platform::Error{"fonts: cannot open " + bold_name + ": " + why};
    }
    TTF_SetFontHinting(regular, TTF_HINTING_LIGHT);
    TTF_SetFontHinting(bold, TTF_HINTING_LIGHT);
    return std::unique_ptr<Fonts>(new Fonts(regular, bold));
}

Fonts::~Fonts()
{
    // Fonts must be closed while the library is still running, so TTF_Quit comes last.
    TTF_CloseFont(m_regular);
    TTF_CloseFont(m_bold);
    TTF_Quit();
}

Mask Fonts::render(std::string_view utf8, int pixel_size, bool bold, int wrap_width, LineAlign align) const
{
    Mask mask;
    if (utf8.empty())
        return mask;
    TTF_Font* font = bold ? m_bold : m_regular;
    // Sizes outside 1 to 512 are drawn at the nearest limit, not refused.
    TTF_SetFontSize(font, std::clamp(pixel_size, 1, 512));
    TTF_SetFontWrappedAlign(font, align == LineAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == LineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    m_scratch.assign(utf8);
    // The wrapping call also breaks at newlines; with a width of 0 it breaks only there.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, m_scratch.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(std::max(0, wrap_width)));
    if (!rendered) {
        platform::log("fonts: text not rendered: ", TTF_GetError());
        return mask;
    }
    // A fixed format puts alpha in the top byte of each pixel, which the shift below relies on.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    // Freed before the check, so a failed conversion does not leak it.
    SDL_FreeSurface(rendered);
    if (!argb) {
        platform::log("fonts: text not converted: ", SDL_GetError());
        return mask;
    }
    mask.width = argb->w;
    mask.height = argb->h;
    mask.alpha.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    SDL_LockSurface(argb);
    for (int y = 0; y < mask.height; ++y) {
        // Rows are pitch bytes apart, which may be more than width × 4, so the offset is taken in
        // bytes before the cast.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        // The text is drawn in white, so only alpha carries the glyph's shape: 0x80FFFFFF is
        // stored as 0x80.
        for (int x = 0; x < mask.width; ++x)
            mask.alpha[static_cast<std::size_t>(y * mask.width + x)] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return mask;
}

} // namespace durak::render
