#pragma once
// PNG files of pictures and screenshots. SDL only writes BMP, so this is a small encoder of our own:
// 8-bit RGBA, no filtering, the image data in zlib "stored" blocks. The files are larger than a
// compressing encoder's but every viewer reads them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "render/canvas.h"

namespace durak::render {

// The PNG bytes of a picture; an empty picture is refused.
platform::Result<std::string> encode_png(const Pixmap& picture);

// Writes the picture to `path` in one step (the old file, if any, stays whole until the new one is
// complete). Refused for an empty picture or when the file cannot be written.
platform::Status save_png(const std::filesystem::path& path, const Pixmap& picture);

// The CRC-32 that PNG chunks carry (ISO 3309), and zlib's Adler-32.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::string_view bytes, std::uint32_t adler = 1);

} // namespace durak::render
