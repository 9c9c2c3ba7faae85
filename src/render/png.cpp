#include "render/png.h"

#include <algorithm>
#include <array>

#include "platform/atomic_file.h"

namespace durak::render {

namespace {

const std::array<std::uint32_t, 256>& crc_table()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void put_u32(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void put_chunk(std::string& out, std::string_view type, std::string_view data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.append(type);
    out.append(data);
    put_u32(out, crc32(std::string_view(out).substr(start)));
}

} // namespace

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc)
{
    const auto& table = crc_table();
    crc = ~crc;
    for (char ch : bytes)
        crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(std::string_view bytes, std::uint32_t adler)
{
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (char ch : bytes) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

platform::Result<std::string> encode_png(const Pixmap& picture)
{
    if (picture.empty() || picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return platform::Error{"png: the picture is empty or its pixels do not match its size"};

    // Every row starts with filter type 0 (none).
    std::string raw;
    std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 4;
    raw.reserve((row_bytes + 1) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(picture.rgba.data()) + y * row_bytes, row_bytes);
    }

    // zlib stream: header (deflate, 32K window, no dictionary), stored blocks of at most 65535
    // bytes, then the Adler-32 of the raw data.
    std::string z;
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    z.push_back(static_cast<char>(0x78));
    z.push_back(static_cast<char>(0x01));
    std::size_t offset = 0;
    do {
        std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        bool last = offset + length == raw.size();
        z.push_back(static_cast<char>(last ? 1 : 0));
        z.push_back(static_cast<char>(length & 0xFF));
        z.push_back(static_cast<char>(length >> 8));
        z.push_back(static_cast<char>(~length & 0xFF));
        z.push_back(static_cast<char>((~length >> 8) & 0xFF));
        z.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    put_u32(z, adler32(raw));

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(picture.width));
    put_u32(header, static_cast<std::uint32_t>(picture.height));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // colour type: RGBA
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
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
