/*
 * Encodes pictures with encode_png or save_png and checks the result from outside. Generated
 * pixels go through the encoder, are read back by libpng and compared byte for byte, so encoder
 * and checker share no code. Refused pictures must give an error and not a file, and the saving
 * tests work in a temporary directory that the fixture makes and removes around each test.
 */
#include "render/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace durak::render {
namespace {

// Decodes with libpng's reader, so a picture is checked the way a viewer would open it.
struct Decoded {
    bool ok = false;
    std::string why;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Returns ok only after both libpng steps succeed; otherwise why holds libpng's message. The
// simplified read API releases its own state on failure and after the finishing read, so no
// cleanup call is needed here.
Decoded decode(const std::string& png)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        d.why = image.message;
        return d;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it: a 3 × 2 picture
    // needs 3 * 2 * 4 = 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
        d.why = image.message;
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
    // The narrowing wraps at 256, so byte 40 is 280 + 3 = 283, stored as 27. Neighbouring bytes
    // differ, alpha included, so swapped channels or shifted rows show up.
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
    // Stops here on a size mismatch, which keeps the memcmp below within both buffers.
    ASSERT_EQ(d.rgba.size(), picture.rgba.size());
    EXPECT_EQ(0, std::memcmp(d.rgba.data(), picture.rgba.data(), picture.rgba.size()));
}

TEST(Png, PicturesDecodeToTheSamePixels)
{
    expect_round_trip(gradient(3, 2));
    expect_round_trip(gradient(1, 1));
    expect_round_trip(gradient(200, 100));  // more than one zlib block of rows
}

TEST(Png, AFlatScreenIsCompressed)
{
    // A window's worth of felt: what the stored blocks wrote as 3.6 MB must shrink to a fraction.
    Pixmap flat;
    flat.width = 1280;
    flat.height = 720;
    flat.rgba.assign(static_cast<std::size_t>(1280) * 720 * 4, 0);
    for (std::size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i + 1] = 90;
        flat.rgba[i + 3] = 255;
    }
    auto png = encode_png(flat);
    ASSERT_TRUE(png) << png.error();
    // 1280 * 720 * 4 is 3,686,400 bytes, so the limit is 73,728.
    EXPECT_LT(png->size(), flat.rgba.size() / 50);
    expect_round_trip(flat);
}

TEST(Png, EmptyOrMismatchedPicturesAreRefused)
{
    EXPECT_FALSE(encode_png(Pixmap{}));
    Pixmap short_pixels = gradient(4, 4);
    // A 4 × 4 picture needs 64 bytes; 10 contradict its stated size.
    short_pixels.rgba.resize(10);
    EXPECT_FALSE(encode_png(short_pixels));
}

struct PngFiles : ::testing::Test {
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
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
    // Encodes the picture a second time, so this also relies on equal pixels giving equal bytes.
    EXPECT_EQ(bytes.str(), *encode_png(p));
}

TEST_F(PngFiles, AFailedSaveLeavesTheOldFileWhole)
{
    auto path = dir / "shot.png";
    ASSERT_TRUE(save_png(path, gradient(2, 2)));
    auto before = std::filesystem::file_size(path);
    // Two ways to fail: a picture that cannot be encoded, aimed at the existing file, and a parent
    // directory that does not exist and must not be created.
    EXPECT_FALSE(save_png(path, Pixmap{}));
    EXPECT_FALSE(save_png(dir / "missing" / "shot.png", gradient(2, 2)));
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace durak::render
