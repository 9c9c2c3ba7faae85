#pragma once
// The two faces of the game's text, DejaVu Sans and DejaVu Sans Bold (Cyrillic and the suit signs
// included), opened once and rendered into coverage masks. The window's text cache and the sprite
// painters share one Fonts object; it keeps the font library initialised while it lives.

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/ui.h"
#include "render/canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace durak::render {

inline constexpr std::string_view kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::string_view kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Horizontal placement of wrapped lines inside their block.
enum class LineAlign : std::uint8_t { Left, Center, Right };

LineAlign line_align(platform::TextAlign align);

class Fonts {
public:
    // Opens both faces; refused when either file cannot be read as a font.
    static platform::Result<std::unique_ptr<Fonts>> open(std::string_view regular_path = kRegularFontPath,
                                                         std::string_view bold_path = kBoldFontPath);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // UTF-8 text at pixel_size (clamped to 1..512), broken at newlines and, when wrap_width > 0, at
    // that many pixels. Empty text (or text the font library refuses, logged) gives an empty mask.
    Mask render(std::string_view utf8, int pixel_size, bool bold, int wrap_width = 0,
                LineAlign align = LineAlign::Center) const;

private:
    Fonts(TTF_Font* regular, TTF_Font* bold) : m_regular(regular), m_bold(bold) {}
    TTF_Font* m_regular;
    TTF_Font* m_bold;
    mutable std::string m_scratch;            // NUL-terminated copy handed to the library
};

} // namespace durak::render
