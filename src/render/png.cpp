#include "render/png.h"

#include <png.h>

#include "platform/atomic_file.h"

namespace durak::render {

platform::Result<std::string> encode_png(const Pixmap& picture)
{
    if (picture.empty() || picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return platform::Error{"png: the picture is empty or its pixels do not match its size"};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // Screenshots are taken mid-game: the fast setting keeps a frame's encoding short at little cost
    // in size.
    image.flags = PNG_IMAGE_FLAG_FAST;

    // The first call only measures, the second writes into a buffer of that size.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
        return platform::Error{std::string("png: cannot encode: ") + image.message};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr))
        return platform::Error{std::string("png: cannot encode: ") + image.message};
    out.resize(size);
    png_image_free(&image);
    return out;
}

platform::Status save_png(const std::filesystem::path& path, const Pixmap& picture)
{
    auto bytes = encode_png(picture);
    if (!bytes)
        return platform::Error{bytes.error()};
    auto written = platform::write_file_atomic(path, *bytes);
    if (!written)
        return platform::Error{"png: cannot write " + path.string() + ": " + written.error()};
    return platform::ok_status();
}

} // namespace durak::render
