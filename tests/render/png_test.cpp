#include "render/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace durak::render {
namespace {

// An independent reading of what a PNG decoder checks: chunk CRCs (bit by bit, not by table),
// the header, and the zlib stream of stored blocks with its Adler-32.
struct Decoded {
    bool ok = false;
    std::string why;
    int width = 0, height = 0;
    std::string raw;               // filter byte + row, per row
};

std::uint32_t be32(const std::string& s, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3]));
}

std::uint32_t slow_crc(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Decoded decode(const std::string& png)
{
    Decoded d;
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        d.why = "signature";
        return d;
    }
    std::string idat;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = be32(png, at);
        std::string type = png.substr(at + 4, 4);
        std::string body = png.substr(at + 8, length);
        if (slow_crc(type + body) != be32(png, at + 8 + length)) {
            d.why = "crc of " + type;
            return d;
        }
        if (type == "IHDR") {
            d.width = static_cast<int>(be32(body, 0));
            d.height = static_cast<int>(be32(body, 4));
            if (body[8] != 8 || body[9] != 6) {
                d.why = "not 8-bit RGBA";
                return d;
            }
        } else if (type == "IDAT") {
            idat += body;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended || idat.size() < 6 || (static_cast<std::uint8_t>(idat[0]) * 256 + static_cast<std::uint8_t>(idat[1])) % 31 != 0) {
        d.why = "zlib header or missing end";
        return d;
    }
    std::size_t at = 2;
    bool last = false;
    while (!last && at + 5 <= idat.size()) {
        std::uint8_t head = static_cast<std::uint8_t>(idat[at]);
        last = head & 1;
        if ((head >> 1) != 0) {
            d.why = "not a stored block";
            return d;
        }
        std::size_t len = static_cast<std::uint8_t>(idat[at + 1]) | static_cast<std::uint8_t>(idat[at + 2]) << 8;
        std::size_t nlen = static_cast<std::uint8_t>(idat[at + 3]) | static_cast<std::uint8_t>(idat[at + 4]) << 8;
        if ((len ^ 0xFFFF) != nlen) {
            d.why = "block length check";
            return d;
        }
        d.raw += idat.substr(at + 5, len);
        at += 5 + len;
    }
    std::uint32_t a = 1, b = 0;
    for (char ch : d.raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    if (!last || at + 4 != idat.size() || be32(idat, at) != ((b << 16) | a)) {
        d.why = "adler-32 or trailing bytes";
        return d;
    }
    d.ok = true;
    return d;
}

Pixmap gradient(int w, int h)
{
    Pixmap p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < p.rgba.size(); ++i)
        p.rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    return p;
}

void expect_round_trip(const Pixmap& picture)
{
    auto png = encode_png(picture);
    ASSERT_TRUE(png) << png.error();
    Decoded d = decode(*png);
    ASSERT_TRUE(d.ok) << d.why;
    EXPECT_EQ(d.width, picture.width);
    EXPECT_EQ(d.height, picture.height);
    std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    ASSERT_EQ(d.raw.size(), (row + 1) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        ASSERT_EQ(d.raw[y * (row + 1)], '\0') << "filter of row " << y;
        ASSERT_EQ(0, std::memcmp(d.raw.data() + y * (row + 1) + 1, picture.rgba.data() + y * row, row)) << "row " << y;
    }
}

TEST(Png, SmallPictureDecodesToTheSamePixels) { expect_round_trip(gradient(3, 2)); }

TEST(Png, PictureLargerThanOneStoredBlockSpansSeveral)
{
    // 200 × 100 RGBA is 80 100 bytes of rows: two stored blocks, the second not full.
    expect_round_trip(gradient(200, 100));
    // 64 × 255 is exactly 65 535 bytes of rows: one full block and nothing after it.
    Pixmap exact = gradient(64, 255);
    expect_round_trip(exact);
}

TEST(Png, ChecksumsMatchTheirStandardValues)
{
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(adler32("Wikipedia"), 0x11E60398u);
}

TEST(Png, EmptyOrMismatchedPicturesAreRefused)
{
    EXPECT_FALSE(encode_png(Pixmap{}));
    Pixmap short_pixels = gradient(4, 4);
    short_pixels.rgba.resize(10);
    EXPECT_FALSE(encode_png(short_pixels));
}

struct PngFiles : ::testing::Test {
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("durak-png-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(PngFiles, SavedFileHoldsTheEncodedBytes)
{
    Pixmap p = gradient(5, 7);
    auto path = dir / "shot.png";
    ASSERT_TRUE(save_png(path, p));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), *encode_png(p));
}

TEST_F(PngFiles, AFailedSaveLeavesTheOldFileWhole)
{
    auto path = dir / "shot.png";
    ASSERT_TRUE(save_png(path, gradient(2, 2)));
    auto before = std::filesystem::file_size(path);
    EXPECT_FALSE(save_png(path, Pixmap{}));
    EXPECT_FALSE(save_png(dir / "missing" / "shot.png", gradient(2, 2)));
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace durak::render
