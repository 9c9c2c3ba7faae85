/*
 * Paints the game's pictures into pixel buffers and measures them, and checks the names by which
 * they are found. The tests that paint share one set of fonts, opened before the first of them and
 * deleted after the last, and pass it to the painter along with a reduction level. Each result is
 * judged by its size, its count of visible pixels and colours, the mean colour of a region or a
 * hash of its bytes. The name tests paint nothing and need no fonts.
 */
#include "render/sprites.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "render/fonts.h"

namespace durak::render {
namespace {

struct Painted : ::testing::Test {
    static void SetUpTestSuite()
    {
        auto opened = Fonts::open();
        ASSERT_TRUE(opened) << opened.error();
        // Ownership passes from the opened result to the static pointer, so TearDownTestSuite has
        // to delete it.
        fonts = std::move(*opened).release();
    }
    static void TearDownTestSuite()
    {
        delete fonts;
        fonts = nullptr;
    }
    static Fonts* fonts;
};
Fonts* Painted::fonts = nullptr;

// Mixes in one byte at a time, so the order of the bytes counts; the multiplication wraps at 64
// bits by design. Width and height are not mixed in, so it suits pictures of equal size.
std::uint64_t fingerprint(const Pixmap& p)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : p.rgba)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Mean colour of the visible pixels inside a box given as fractions of the picture.
Color mean_visible(const Pixmap& p, float x0, float y0, float x1, float y1, bool skip_white)
{
    double r = 0, g = 0, b = 0, n = 0;
    // The far edge is exclusive: 0.4 to 0.6 of a width of 100 reads columns 40 to 59.
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
        for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
            Color c = p.pixel(x, y);
            // Half-transparent edge pixels would blur the mean. With `skip_white` the card's paper
            // is left out too, so a small sign's colour is not diluted by the white around it.
            if (c.a < 0.9f || (skip_white && c.r > 0.85f && c.g > 0.85f && c.b > 0.85f))
                continue;
            r += c.r;
            g += c.g;
            b += c.b;
            n += 1;
        }
    // Avoids dividing by zero. The alpha of 0 tells the caller that no pixel counted, which the
    // suit test asserts against before it trusts the colour.
    if (n == 0)
        return {0, 0, 0, 0};
    return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
}

TEST_F(Painted, EverySpriteOfTheCatalogueHasItsSizeAndVisiblePixels)
{
    for (int reduction : {2, 1}) {
        for (const SpriteInfo& sprite : sprite_catalogue()) {
            SCOPED_TRACE(sprite.name + " at level " + std::to_string(reduction));
            Pixmap p = paint_sprite(sprite, reduction, fonts);
            ASSERT_EQ(p.width, reduced_size(sprite.width, reduction));
            ASSERT_EQ(p.height, reduced_size(sprite.height, reduction));
            // Four bytes per pixel with no padding between rows, which the loop below depends on.
            ASSERT_EQ(p.rgba.size(), static_cast<std::size_t>(p.width) * p.height * 4);
            int visible = 0;
            std::set<std::uint32_t> colours;
            for (std::size_t i = 0; i < p.rgba.size(); i += 4)
                if (p.rgba[i + 3] > 8) {
                    ++visible;
                    // Packs the four channels into one number so that a set can count distinct
                    // colours. The cast comes before the shift because a byte of 128 or more,
                    // shifted by 24 as a signed int, would not fit.
                    colours.insert(static_cast<std::uint32_t>(p.rgba[i]) << 24 | p.rgba[i + 1] << 16 |
                                   p.rgba[i + 2] << 8 | p.rgba[i + 3]);
                }
            // Not blank and not a flat block: a picture has shapes (and anti-aliased edges) in it.
            EXPECT_GT(visible, p.width * p.height / 50);
            EXPECT_GT(colours.size(), 3u);
        }
    }
}

TEST_F(Painted, FullSizePicturesKeepTheirDesignSize)
{
    // A sample from different kinds of picture at level 0, where no reduction applies; the test
    // above covers the whole catalogue at the smaller levels.
    for (const char* name : {"14k", "def", "1avatarka", "1ramka", "stol1", "coin", "button"}) {
        const SpriteInfo* sprite = find_sprite(name);
        ASSERT_NE(sprite, nullptr) << name;
        Pixmap p = paint_sprite(*sprite, 0, fonts);
        EXPECT_EQ(p.width, sprite->width) << name;
        EXPECT_EQ(p.height, sprite->height) << name;
    }
}

TEST_F(Painted, RedSuitsArePaintedRedAndBlackSuitsDark)
{
    struct Case {
        char suit;
        bool red;
    };
    for (Case c : {Case{'h', true}, Case{'b', true}, Case{'p', false}, Case{'k', false}}) {
        SCOPED_TRACE(std::string(1, c.suit));
        // The ace's big centre sign, and the suit icon.
        Pixmap ace = paint_sprite(*find_sprite("14" + std::string(1, c.suit)), 1, fonts);
        Pixmap icon = paint_sprite(*find_sprite("suit_" + std::string(1, c.suit)), 1, fonts);
        for (const Pixmap* p : {&ace, &icon}) {
            // The middle fifth each way, where the sign is. White is skipped, so the mean is that
            // of the sign alone.
            Color m = mean_visible(*p, 0.4f, 0.4f, 0.6f, 0.6f, true);
            ASSERT_GT(m.a, 0);
            if (c.red) {
                EXPECT_GT(m.r, 0.6f);
                EXPECT_LT(m.g, 0.3f);
                EXPECT_LT(m.b, 0.35f);
            } else {
                EXPECT_LT(m.r, 0.3f);
                EXPECT_LT(m.g, 0.3f);
            }
        }
        // The corner index takes the suit's colour too.
        Color corner = mean_visible(ace, 0.05f, 0.05f, 0.18f, 0.25f, true);
        ASSERT_GT(corner.a, 0);
        // Comparing two truth values tests both directions: a red suit must show clearly more red
        // than green, and a dark suit must not.
        EXPECT_EQ(corner.r > corner.g + 0.3f, c.red);
        EXPECT_EQ(corner.r < 0.35f, !c.red);
    }
}

// The courts of the two suits of one colour share a figure; their dress and ground differ, so a
// queen of spades is not read as a queen of clubs at a glance (nor a king of hearts as one of
// diamonds).
TEST_F(Painted, CourtsOfTheSameColourAreDressedApart)
{
    // Three ranks by two pairs of suits make six comparisons, each at two places on the card.
    for (const char* rank : {"11", "12", "13"})
        for (auto [a, b] : {std::pair{'p', 'k'}, std::pair{'h', 'b'}}) {
            SCOPED_TRACE(std::string(rank) + a + " and " + rank + b);
            Pixmap one = paint_sprite(*find_sprite(std::string(rank) + a), 1, fonts);
            Pixmap two = paint_sprite(*find_sprite(std::string(rank) + b), 1, fonts);
            // The robe above the middle line, and the ground beside the figure.
            for (auto [x0, y0, x1, y1] : {std::array{0.36f, 0.38f, 0.64f, 0.49f}, std::array{0.18f, 0.2f, 0.3f, 0.3f}}) {
                // White counts here, unlike in the suit test, because the ground beside the figure
                // may itself be pale.
                Color m1 = mean_visible(one, x0, y0, x1, y1, false);
                Color m2 = mean_visible(two, x0, y0, x1, y1, false);
                // Adds up the differences of the three channels: 0.03 in each gives 0.09, which
                // just passes.
                float apart = std::fabs(m1.r - m2.r) + std::fabs(m1.g - m2.g) + std::fabs(m1.b - m2.b);
                EXPECT_GT(apart, 0.08f) << x0 << ", " << y0;
            }
        }
}

TEST_F(Painted, EveryCardFaceDiffersFromEveryOther)
{
    std::set<std::uint64_t> seen;
    int faces = 0;
    for (const SpriteInfo& sprite : sprite_catalogue()) {
        if (sprite.kind != SpriteKind::CardFace)
            continue;
        ++faces;
        // insert() reports false when the same fingerprint is already in the set, so a repeated
        // face is caught and named.
        EXPECT_TRUE(seen.insert(fingerprint(paint_sprite(sprite, 2, fonts))).second) << sprite.name;
    }
    // Thirteen ranks in four suits. Without the count, a catalogue short of faces would pass the
    // loop unnoticed.
    EXPECT_EQ(faces, 52);
}

TEST_F(Painted, IndicesNeedFontsButTheCardStillPaintsWithout)
{
    const SpriteInfo& ten = *find_sprite("10h");
    Pixmap with = paint_sprite(ten, 2, fonts);
    Pixmap without = paint_sprite(ten, 2, nullptr);
    EXPECT_EQ(without.width, with.width);
    // The sizes agree but the bytes must not, which shows that the fonts do contribute to the
    // picture.
    EXPECT_NE(fingerprint(with), fingerprint(without));
}

TEST_F(Painted, CardShadowIsADarkSilhouetteSoftOrHard)
{
    Pixmap soft = paint_card_shadow(96, true);
    Pixmap hard = paint_card_shadow(96, false);
    ASSERT_EQ(soft.width, 96);
    EXPECT_EQ(soft.height, 128);
    // Both are black and opaque in the middle; only the soft one fades across its edge.
    EXPECT_GT(soft.pixel(48, 64).a, 0.95f);
    EXPECT_LT(soft.pixel(48, 64).r, 0.05f);
    int soft_partial = 0, hard_partial = 0;
    for (int x = 0; x < 96; ++x) {
        float s = soft.pixel(x, 64).a, h = hard.pixel(x, 64).a;
        // Counts the partly transparent pixels along the middle row, which crosses both side edges
        // of the shadow. The hard one may have a few from smoothing, so the soft one must beat it
        // by at least three.
        soft_partial += s > 0.05f && s < 0.95f;
        hard_partial += h > 0.05f && h < 0.95f;
    }
    EXPECT_GT(soft_partial, hard_partial + 2);
}

// ---- Names ---------------------------------------------------------------------------------------

TEST(SpriteNames, TheGameKeysNameTheirPictures)
{
    for (const char* name : {"2p", "10h", "14k", "11b", "def", "ay", "kv", "jk", "pk", "pr", "1avatarka", "20avatarka",
                             "1ramka", "8ramka", "stol1", "stol6", "ramkastol1", "ramkastol6", "suit_p", "suit_h",
                             "suit_b", "suit_k", "star_on", "star_off", "coin", "coin_premium", "lock_open",
                             "lock_closed", "level_badge", "panel", "button"})
        EXPECT_NE(find_sprite(name), nullptr) << name;
    // Just past each range (rank 1 and 15, avatar 21, frame 0, table 7), then a wrong letter case
    // and a trailing suffix: the match has to be exact.
    for (const char* name : {"", "1p", "15k", "21avatarka", "0ramka", "stol7", "14K", "14k(Clone)", "avatar_1"})
        EXPECT_EQ(find_sprite(name), nullptr) << name;
}

TEST(SpriteNames, CardNamesParseStrictly)
{
    struct Case {
        const char* name;
        bool ok;
        int rank;
        char suit;
    };
    // "02h" is refused although its number would be in range, so each card has a single spelling.
    // The zeros in the refused rows are not compared with anything.
    const Case cases[] = {
        {"2p", true, 2, 'p'},  {"10h", true, 10, 'h'}, {"14k", true, 14, 'k'}, {"11b", true, 11, 'b'},
        {"1p", false, 0, 0},   {"15k", false, 0, 0},   {"02h", false, 0, 0},   {"10x", false, 0, 0},
        {"h", false, 0, 0},    {"", false, 0, 0},      {"10hh", false, 0, 0},  {"-2p", false, 0, 0},
    };
    for (const Case& c : cases) {
        CardName card;
        EXPECT_EQ(parse_card_name(c.name, card), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(card.rank, c.rank) << c.name;
            EXPECT_EQ(card.suit, c.suit) << c.name;
        }
    }
    EXPECT_EQ(rank_label(10), "10");
    EXPECT_EQ(rank_label(11), "J");
    EXPECT_EQ(rank_label(14), "A");
    EXPECT_EQ(suit_sign('b'), "\u2666");
}

TEST(SpriteNames, TextureLevelsHalveTheSizeDownToAFloor)
{
    EXPECT_EQ(reduced_size(256, 0), 256);
    EXPECT_EQ(reduced_size(256, 1), 128);
    EXPECT_EQ(reduced_size(256, 3), 32);
    EXPECT_EQ(reduced_size(256, 9), 32);   // levels beyond 3 are level 3
    // Three halvings give 24 / 8 = 3, which is raised to the floor of 4. The next line shows that
    // a negative level counts as no reduction.
    EXPECT_EQ(reduced_size(24, 3), 4);
    EXPECT_EQ(reduced_size(256, -1), 256);
}

} // namespace
} // namespace durak::render
