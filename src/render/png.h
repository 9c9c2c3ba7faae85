#pragma once
// PNG files of pictures and screenshots, compressed by libpng (SDL only writes BMP). A screenshot of
// the 1280 × 720 window is a few hundred kilobytes instead of the 3.6 MB of raw pixels.

#include <filesystem>
#include <string>

#include "platform/result.h"
#include "render/canvas.h"

namespace durak::render {

// The PNG bytes of a picture (8-bit RGBA); an empty picture, or one whose pixels do not match its
// size, is refused.
platform::Result<std::string> encode_png(const Pixmap& picture);

// Writes the picture to `path` in one step (the old file, if any, stays whole until the new one is
// complete). Refused for an empty picture or when the file cannot be written.
platform::Status save_png(const std::filesystem::path& path, const Pixmap& picture);

} // namespace durak::render
