// The cache of baked pictures over an offscreen software renderer: when it bakes, what counts as the
// same picture, how it keeps to its bound, and which parts of a picture show.

#include "render/texture_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/window.h"

namespace durak::render {
namespace {

// The window size, the list's view and the default clip are the same rectangle, so a quad placed
// inside it stays uncut unless a case passes a clip of its own.
constexpr PixelRect kView{0, 0, 320, 240};

// An untextured upright quad; `shade` tells pictures apart.
DrawList quad_list(float x, float y, float w, float h, std::uint8_t shade = 200, PixelRect clip = kView)
{
    // Screen y grows downwards, so y + h is the bottom edge. The corners run bottom left, bottom
    // right, top right, top left.
    Vertex v[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    for (Vertex& p : v)
        p.r = shade;
    DrawList list;
    list.clear(kView);
    list.add(Shape::Quad, {}, v, 4, clip, false, false);
    return list;
}

// Opens an offscreen window so that each cache has an SDL renderer to bake with. The caches are
// locals of the test bodies and so go before the window whose renderer they use, and the window
// goes before the engine declared above it.
struct Baking : ::testing::Test {
    void SetUp() override
    {
        WindowOptions options;
        options.offscreen = true;
        options.install_devices = false;
        options.width = kView.w;
        options.height = kView.h;
        auto opened = window.open(engine, options);
        ASSERT_TRUE(opened) << opened.error();
    }
    // Asks for the list's only command; counts the bakes.
    const BakedCache::Entry* ask(BakedCache& cache, const DrawList& list)
    {
        // The paint callback draws nothing, so `paints` tells a new bake from a reused one but
        // says nothing about what a texture holds. front() needs a list with at least one recorded
        // command.
        return cache.get(list, list.commands().front(), [this](const PixelRect&) { ++paints; });
    }

    platform::Engine engine;
    Window window;
    int paints = 0;
};

TEST_F(Baking, APictureIsBakedTheSecondTimeItIsAskedForInALaterFrame)
{
    BakedCache cache(window.sdl_renderer());
    DrawList card = quad_list(10, 10, 40, 56);
    EXPECT_EQ(ask(cache, card), nullptr);
    EXPECT_EQ(ask(cache, card), nullptr);  // the same frame: still once
    cache.end_frame();
    // The end_frame() above makes this the second frame to ask. The two earlier requests fell in
    // one frame and counted once.
    const BakedCache::Entry* baked = ask(cache, card);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(baked->texture.width, 40);
    EXPECT_EQ(baked->texture.height, 56);
    cache.end_frame();
    EXPECT_EQ(ask(cache, card), baked);
    EXPECT_EQ(paints, 1);
    // Four bytes a pixel: 40 × 56 × 4 = 8960.
    EXPECT_EQ(cache.bytes(), 40u * 56u * 4u);
}

TEST_F(Baking, ThePictureNotItsClipOrWholePixelPlaceIsTheKey)
{
    struct Case {
        const char* what;
        DrawList other;
        bool same;
    };
    const Case cases[] = {
        {"another clip", quad_list(10, 10, 40, 56, 200, {0, 0, 30, 240}), true},
        {"moved by whole pixels", quad_list(110, 70, 40, 56), true},
        {"moved by a fraction", quad_list(10.5f, 10, 40, 56), false},
        {"another colour", quad_list(10, 10, 40, 56, 100), false},
        {"another size", quad_list(10, 10, 41, 56), false},
    };
    for (const Case& c : cases) {
        // A new cache for each case, so a picture baked for an earlier row cannot answer.
        BakedCache cache(window.sdl_renderer());
        DrawList card = quad_list(10, 10, 40, 56);
        ask(cache, card);
        cache.end_frame();
        const BakedCache::Entry* baked = ask(cache, card);
        ASSERT_NE(baked, nullptr) << c.what;
        cache.end_frame();
        const BakedCache::Entry* other = ask(cache, c.other);
        // A match returns the baked entry at once. A different picture is here requested for the
        // first time, gets null and so differs from `baked`. In the clip row the card spans x 10
        // to 50 and the clip ends at 30, yet the entry is shared.
        EXPECT_EQ(other == baked, c.same) << c.what;
    }
}

TEST_F(Baking, TheBoundDropsTheLeastRecentlyUsedButNeverWhatThisFrameUses)
{
    // One picture takes 4096 bytes and the bound is 8192, so two fit and a third needs an
    // eviction.
    const std::size_t one = 32u * 32u * 4u;
    BakedCache cache(window.sdl_renderer(), 2 * one);
    DrawList a = quad_list(0, 0, 32, 32, 10), b = quad_list(40, 0, 32, 32, 20), c = quad_list(80, 0, 32, 32, 30);
    // Gets the first request of all three over in one frame, so that each one's next request can
    // bake.
    for (const DrawList* list : {&a, &b, &c})
        ask(cache, *list);
    cache.end_frame();
    ASSERT_NE(ask(cache, a), nullptr);
    cache.end_frame();
    ASSERT_NE(ask(cache, b), nullptr);
    cache.end_frame();
    ASSERT_NE(ask(cache, a), nullptr);  // a is now the more recently used
    cache.end_frame();
    ASSERT_NE(ask(cache, c), nullptr);  // makes room by dropping b
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_LE(cache.bytes(), cache.bound());
    int before = paints;
    EXPECT_NE(ask(cache, a), nullptr);
    EXPECT_EQ(paints, before) << "a was kept";

    // Both kept pictures are in use in this frame: a third one is drawn directly instead.
    ask(cache, b);
    cache.end_frame();
    ask(cache, a);
    ask(cache, c);
    // Both a and c were requested since the last end_frame(), so neither may go. Adding b would
    // make 12288 bytes, over the bound of 8192.
    EXPECT_EQ(ask(cache, b), nullptr);
    EXPECT_LE(cache.bytes(), cache.bound());

    // A picture larger than the whole bound is never baked.
    DrawList huge = quad_list(0, 0, 200, 200);
    // 200 × 200 × 4 is 160000 bytes, so even an emptied cache would have no room.
    ask(cache, huge);
    cache.end_frame();
    EXPECT_EQ(ask(cache, huge), nullptr);
}

TEST_F(Baking, TinyPicturesAreNotBakedAndUnusedOnesAgeOut)
{
    BakedCache cache(window.sdl_renderer());
    DrawList tiny = quad_list(0, 0, 10, 10);
    ask(cache, tiny);
    cache.end_frame();
    EXPECT_EQ(ask(cache, tiny), nullptr);

    DrawList kept = quad_list(0, 0, 40, 40, 1), forgotten = quad_list(50, 0, 40, 40, 2);
    // Round 0 is the first request and round 1 bakes, which leaves two entries.
    for (int round = 0; round < 2; ++round) {
        ask(cache, kept);
        ask(cache, forgotten);
        cache.end_frame();
    }
    ASSERT_EQ(cache.size(), 2u);
    // Touching counts as use, without a paint callback. The other picture goes unused for
    // kBakedLifetime + 61 frames and is dropped.
    for (std::uint64_t i = 0; i <= kBakedLifetime + 60; ++i) {
        cache.touch(kept, kept.commands().front());
        cache.end_frame();
    }
    EXPECT_EQ(cache.size(), 1u);
    int before = paints;
    EXPECT_NE(ask(cache, kept), nullptr);
    EXPECT_EQ(paints, before);
}

TEST(BakedEntry, OnlyThePartOfARegionWithSomethingInItIsCopiedAndOpaqueTilesNeedNoBlending)
{
    // 4 × 2 tiles: the left column empty (a rail's open middle), then opaque, then mixed edges.
    using Cover = BakedCache::Entry::Cover;
    constexpr int t = BakedCache::kTile;
    // Filled in by hand: visible() needs no renderer, just the size and the table of tiles.
    BakedCache::Entry entry;
    entry.texture.width = 4 * t;
    entry.texture.height = 2 * t;
    entry.tiles_across = 4;
    entry.tiles = {Cover::Empty, Cover::Opaque, Cover::Opaque, Cover::Mixed,
                   Cover::Empty, Cover::Opaque, Cover::Opaque, Cover::Mixed};
    struct Case {
        const char* what;
        PixelRect region;
        PixelRect part;
        bool opaque;
    };
    // "empty then opaque" covers tiles 0 and 1 of the top row; the empty one is trimmed off, so
    // the part starts at x = t and is opaque. The last row asks for 5 × 5 tiles from the bottom
    // right tile and is cut to that single mixed tile.
    const Case cases[] = {
        {"all empty", {2, 2, t - 4, 2 * t - 4}, {}, false},
        {"opaque middle", {t + 3, 1, 2 * t - 6, 2 * t - 2}, {t + 3, 1, 2 * t - 6, 2 * t - 2}, true},
        {"empty then opaque", {0, 0, 2 * t, t}, {t, 0, t, t}, true},
        {"opaque and mixed", {2 * t, 0, 2 * t, t}, {2 * t, 0, 2 * t, t}, false},
        {"beyond the picture", {3 * t, t, 5 * t, 5 * t}, {3 * t, t, t, t}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails.
        bool opaque = !c.opaque;
        PixelRect part = entry.visible(c.region, opaque);
        EXPECT_EQ(part.empty(), c.part.empty()) << c.what;
        if (!c.part.empty()) {
            EXPECT_EQ(part, c.part) << c.what;
            EXPECT_EQ(opaque, c.opaque) << c.what;
        }
    }
}

} // namespace
} // namespace durak::render
