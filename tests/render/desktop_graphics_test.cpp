// The desktop graphics settings (src/platform/desktop), without a window: what they hold, what they
// refuse, and the presets of the quality levels.

#include "platform/desktop/sdl_graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/log.h"

namespace durak::platform {
namespace {

// Each test gets fresh settings. The DisplayLink has no window behind it, so the setters can only
// change held values.
struct Graphics : ::testing::Test {
    SdlGraphics graphics{std::make_shared<DisplayLink>()};
};

TEST_F(Graphics, OutOfRangeValuesAreRefusedWithALogLineAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(SdlGraphics&)> set;
    };
    // Several values lie just past an accepted one: quality level 5, texture reduction 3 and
    // shadow resolution 3 are all reached in the next test, while 6, 4 and 4 are refused here.
    const Case cases[] = {
        {"anti-aliasing", [](SdlGraphics& g) { g.set_anti_aliasing(3); }},
        {"texture level", [](SdlGraphics& g) { g.set_texture_reduction(4); }},
        {"shadow level", [](SdlGraphics& g) { g.set_shadows(-1); }},
        {"shadow resolution", [](SdlGraphics& g) { g.set_shadow_resolution(4); }},
        {"vertical sync", [](SdlGraphics& g) { g.set_vsync_count(5); }},
        {"quality level", [](SdlGraphics& g) { g.set_quality_level(6, true); }},
        {"resolution", [](SdlGraphics& g) { g.set_resolution({100, 100}, false); }},
    };
    // The settings object is shared by all rows and the expected values are its starting ones, so
    // a refused value that stuck would fail its own row and the later ones. The log capture is new
    // per row, so an earlier refusal cannot stand in for this one.
    for (const Case& c : cases) {
        LogCapture log;
        c.set(graphics);
        EXPECT_TRUE(log.contains("graphics: refused")) << c.what;
        EXPECT_EQ(graphics.anti_aliasing(), 0) << c.what;
        EXPECT_EQ(graphics.texture_reduction(), 0) << c.what;
        EXPECT_EQ(graphics.shadows(), 2) << c.what;
        EXPECT_EQ(graphics.shadow_resolution(), 1) << c.what;
        EXPECT_EQ(graphics.vsync_count(), 1) << c.what;
        EXPECT_EQ(graphics.quality_level(), 3) << c.what;
        EXPECT_EQ(graphics.current_resolution(), (Resolution{1280, 720})) << c.what;
    }
}

TEST_F(Graphics, AQualityLevelAppliesItsPresetAndMultiSamplingOnlyWhenExpensiveChangesAreAllowed)
{
    graphics.set_quality_level(5, false);
    EXPECT_EQ(graphics.quality_level(), 5);
    EXPECT_EQ(graphics.vsync_count(), 1);
    EXPECT_EQ(graphics.shadow_resolution(), 3);
    EXPECT_EQ(graphics.anisotropic(), (std::pair{16, 16}));
    EXPECT_EQ(graphics.anti_aliasing(), 0);
    // The level is already 5, yet the call must still take effect: only now does multi-sampling go
    // from 0 to 4.
    graphics.set_quality_level(5, true);
    EXPECT_EQ(graphics.anti_aliasing(), 4);

    // Going down from level 5 shows that the preset also lowers what the higher level had raised.
    graphics.set_quality_level(0, true);
    EXPECT_EQ(graphics.vsync_count(), 0);
    EXPECT_EQ(graphics.anti_aliasing(), 0);
    EXPECT_EQ(graphics.texture_reduction(), 3);
    EXPECT_EQ(graphics.shadows(), 0);
    EXPECT_EQ(graphics.shadow_resolution(), 0);
    EXPECT_EQ(graphics.anisotropic(), (std::pair{0, 0}));
}

TEST_F(Graphics, AnisotropicFilteringIsOffAtZeroAndClampedOtherwise)
{
    graphics.set_anisotropic(4, 16);
    EXPECT_EQ(graphics.anisotropic(), (std::pair{4, 16}));
    graphics.set_anisotropic(0, 16);
    EXPECT_EQ(graphics.anisotropic(), (std::pair{0, 0}));
    // 32 comes down to the limit of 16, and the second value, 8, is lifted to 16 so that it is not
    // below the first.
    graphics.set_anisotropic(32, 8);
    EXPECT_EQ(graphics.anisotropic(), (std::pair{16, 16}));
}

TEST_F(Graphics, WithoutAWindowTheResolutionIsHeldAndListed)
{
    graphics.set_resolution({1600, 900}, true);
    EXPECT_EQ(graphics.current_resolution(), (Resolution{1600, 900}));
    EXPECT_TRUE(graphics.full_screen());
    auto list = graphics.resolutions();
    // front() on an empty list is undefined, so this check has to stop the test first.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), (Resolution{1600, 900}));
    EXPECT_EQ(graphics.shadow_names(), (std::vector<std::string>{"Disable", "HardOnly", "All"}));
    // One name for each of the levels 0 to 5.
    EXPECT_EQ(graphics.quality_names().size(), 6u);
}

} // namespace
} // namespace durak::platform
