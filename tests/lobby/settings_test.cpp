// The graphics settings panel over the headless graphics platform: what the choices show, loading
// the stored options when the panel is first shown, the presets, apply and what it stores, the
// sign-in status, and the two per-device switches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_prefs.h"
#include "lobby/Setttings.h"
#include "menu_fixture.h"

namespace durak::lobby_test {

// A value outside its table is shown as "Error" instead of failing, as with texture level 4, the
// shadow name "Soft" or an empty shadow resolution.
TEST(SettingsNames, EveryOptionIsShownByItsTable)
{
    EXPECT_EQ(lobby::anti_aliasing_name(0), "Выключено");
    EXPECT_EQ(lobby::anti_aliasing_name(4), "4x Multi Sampling");
    EXPECT_EQ(lobby::anisotropic_name(0), "Выключено");
    EXPECT_EQ(lobby::anisotropic_name(16), "16x");
    EXPECT_EQ(lobby::resolution_name({1920, 1080}), "1920 x 1080");
    struct Case {
        std::string shown;
        std::string want;
    };
    const Case cases[] = {
        {lobby::texture_name(0), "Высокое"},          {lobby::texture_name(3), "Минимальное"},
        {lobby::texture_name(4), "Error"},            {lobby::shadow_name("Disable"), "Выключено"},
        {lobby::shadow_name("HardOnly"), "Низкое"},   {lobby::shadow_name("All"), "Высокое"},
        {lobby::shadow_name("Soft"), "Error"},        {lobby::shadow_resolution_name("VeryHigh"), "Максимальное"},
        {lobby::shadow_resolution_name("Medium"), "Среднее"}, {lobby::shadow_resolution_name(""), "Error"},
        {lobby::quality_name("Fastest"), "Минимум"},  {lobby::quality_name("Beautiful"), "Очень высоко"},
        {lobby::quality_name("Fantastic"), "Максимально"}, {lobby::quality_name("Ultra"), "Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.want);
}

// Adds the graphics and the panel's controller to the built menu. The panel is left closed, so a
// test can prepare the store or the graphics before calling open().
class Settings : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the next lines would use a menu that may be null.
        if (HasFatalFailure())
            return;
        graphics = &static_cast<platform::HeadlessGraphics&>(engine.graphics());
        // The controller can be fetched while the panel is still hidden; its options are loaded
        // only when the panel is shown.
        settings = menu->Settings->get_component<lobby::Setttings>();
        ASSERT_NE(settings, nullptr);
    }

    // The panel is created when it is first shown.
    void open()
    {
        // The step after opening lets the engine run the panel's first frame before a test looks
        // at it.
        menu->OpenSettings();
        engine.step(0.02);
    }

    // The dropdown is chosen by a pointer to the controller's field, so one helper serves all the
    // lists.
    platform::Dropdown& list(platform::Ref<Node> lobby::Setttings::*field) { return *(settings->*field)->dropdown(); }
    // Gives the caption a player would read, not the index. A selection outside the options makes
    // at() throw, which fails the test.
    std::string shown(platform::Ref<Node> lobby::Setttings::*field)
    {
        platform::Dropdown& d = list(field);
        return d.options.at(static_cast<std::size_t>(d.value()));
    }
    bool stored(std::string_view key) const { return store->has_key(key); }

    platform::HeadlessGraphics* graphics = nullptr;
    lobby::Setttings* settings = nullptr;
};

// The platform's values are set before the panel opens, since opening is what reads or replaces
// them. Anti-aliasing of 4 survives, while the anisotropic pair of 2 and 16 becomes 0 and 0.
TEST_F(Settings, ANewDeviceKeepsThePlatformsValuesButAnisotropicFilteringIsOff)
{
    graphics->set_anti_aliasing(4);
    graphics->set_anisotropic(2, 16);
    open();
    EXPECT_EQ(graphics->anti_aliasing(), 4);
    EXPECT_EQ(graphics->vsync_count(), 1);
    EXPECT_EQ(graphics->anisotropic(), (std::pair<int, int>{0, 0})) << "switched off on creation";
    EXPECT_EQ(shown(&lobby::Setttings::anisotropic), "16x") << "while the choice shows the stored default";
    EXPECT_EQ(shown(&lobby::Setttings::antiAliasing), "4x Multi Sampling");
    EXPECT_EQ(shown(&lobby::Setttings::resolutions), "1280 x 720");
    EXPECT_EQ(shown(&lobby::Setttings::qualityPreset), "Высоко") << "the platform's level 3, Good";
    EXPECT_EQ(shown(&lobby::Setttings::shadowQuality), "Высокое");
    EXPECT_EQ(shown(&lobby::Setttings::shadowRes), "Среднее");
    EXPECT_TRUE(settings->vSyncToggle->toggle()->is_on());
    EXPECT_EQ(settings->PlText->text()->text, "Не подключено");
}

// The keys are written while the panel is still closed, and the step before opening shows that
// running the menu alone applies none of them. Names are turned into the platform's levels,
// HardOnly into 1 and VeryHigh into 3, while anti-aliasing and anisotropic filtering are stored as
// the factor itself, 8 and 4, not as a place in the list.
TEST_F(Settings, StoredOptionsAreLoadedWhenThePanelIsFirstShown)
{
    store->set_string("shadowQuality", "HardOnly");
    store->set_int("vSync", 0);
    store->set_int("aliasing", 8);
    store->set_int("texRes", 2);
    store->set_string("shadowRes", "VeryHigh");
    store->set_int("aniso", 4);
    engine.step(0.02);
    EXPECT_EQ(graphics->texture_reduction(), 0) << "nothing before the panel is shown";
    open();
    EXPECT_EQ(graphics->shadows(), 1);
    EXPECT_EQ(graphics->vsync_count(), 0);
    EXPECT_EQ(graphics->anti_aliasing(), 8);
    EXPECT_EQ(graphics->texture_reduction(), 2);
    EXPECT_EQ(graphics->shadow_resolution(), 3);
    EXPECT_FALSE(settings->vSyncToggle->toggle()->is_on());
    EXPECT_EQ(shown(&lobby::Setttings::anisotropic), "4x");
    EXPECT_EQ(shown(&lobby::Setttings::textureRes), "Низкое");
}

// A preset takes effect as soon as it is chosen, without apply, and moves the other lists along
// with the graphics. Of the anisotropic pair 8 and 16 the list shows the first number.
TEST_F(Settings, PresetFourSetsItsOptionsAndStoresNothing)
{
    open();
    // Drops what opening the panel did to the store, so the check for no calls covers the preset
    // alone.
    store->clear_calls();
    list(&lobby::Setttings::qualityPreset).set_value(4);
    EXPECT_EQ(graphics->quality_level(), 4);
    EXPECT_EQ(graphics->vsync_count(), 1);
    EXPECT_EQ(graphics->anti_aliasing(), 2);
    EXPECT_EQ(graphics->texture_reduction(), 0);
    EXPECT_EQ(graphics->shadows(), 2);
    EXPECT_EQ(graphics->shadow_resolution(), 2);
    EXPECT_EQ(graphics->anisotropic(), (std::pair<int, int>{8, 16}));
    EXPECT_EQ(shown(&lobby::Setttings::antiAliasing), "2x Multi Sampling");
    EXPECT_EQ(shown(&lobby::Setttings::textureRes), "Высокое");
    EXPECT_EQ(shown(&lobby::Setttings::shadowQuality), "Высокое");
    EXPECT_EQ(shown(&lobby::Setttings::shadowRes), "Высокое");
    EXPECT_EQ(shown(&lobby::Setttings::anisotropic), "8x");
    EXPECT_TRUE(settings->vSyncToggle->toggle()->is_on());
    EXPECT_TRUE(store->calls().empty()) << "only apply stores";

    // Going from the second highest tested state to the lowest shows that a preset also switches
    // options off: shadows and anisotropic filtering return to 0.
    list(&lobby::Setttings::qualityPreset).set_value(0);
    EXPECT_EQ(graphics->texture_reduction(), 3);
    EXPECT_EQ(graphics->shadows(), 0);
    EXPECT_EQ(graphics->anisotropic(), (std::pair<int, int>{0, 0}));
}

// The lists are set by index, while the graphics and the store receive the value behind it: index
// 3 of anti-aliasing is 8 samples, index 4 of anisotropic filtering is 16, and index 2 of the
// resolutions is 1920 x 1080.
TEST_F(Settings, ApplyTakesTheChoicesAndStoresThem)
{
    open();
    list(&lobby::Setttings::antiAliasing).set_value(3);
    list(&lobby::Setttings::anisotropic).set_value(4);
    list(&lobby::Setttings::textureRes).set_value(1);
    list(&lobby::Setttings::shadowQuality).set_value(0);
    list(&lobby::Setttings::shadowRes).set_value(3);
    list(&lobby::Setttings::resolutions).set_value(2);
    settings->vSyncToggle->toggle()->set_is_on(false);
    settings->fullscreenToggle->toggle()->set_is_on(true);
    settings->applyButton->click();

    EXPECT_EQ(graphics->anti_aliasing(), 8);
    EXPECT_EQ(graphics->anisotropic(), (std::pair<int, int>{16, 16}));
    EXPECT_EQ(graphics->texture_reduction(), 1);
    EXPECT_EQ(graphics->shadows(), 0);
    EXPECT_EQ(graphics->shadow_resolution(), 3);
    EXPECT_EQ(graphics->vsync_count(), 0);
    EXPECT_EQ(graphics->current_resolution(), (platform::Resolution{1920, 1080}));
    EXPECT_TRUE(graphics->full_screen());

    EXPECT_EQ(store->get_int("aliasing"), 8);
    EXPECT_EQ(store->get_int("aniso"), 16);
    EXPECT_EQ(store->get_int("texRes"), 1);
    EXPECT_EQ(store->get_int("vSync"), 0);
    // Shadow options are stored under their platform names, not the translated captions, which is
    // the form the panel reads back when it opens.
    EXPECT_EQ(store->get_string("shadowQuality"), "Disable");
    EXPECT_EQ(store->get_string("shadowRes"), "VeryHigh");

    // Revert gives back the preset's options, and stores nothing.
    store->clear_calls();
    // Apply left the preset choice at level 3, so revert has a preset to return to: texture
    // reduction goes from the applied 1 back to 0.
    settings->revertButton->click();
    EXPECT_EQ(graphics->texture_reduction(), 0) << "preset 3";
    EXPECT_TRUE(store->calls().empty());
}

// Signing in answers later, not within the call, so time must pass before the status is read.
// After the failure the status text is unchanged and the message object is shown.
TEST_F(Settings, SigningInFromThePanel)
{
    open();
    settings->Auth();  // the services were never initialised: the sign-in fails
    engine.advance(0.2, 0.02);
    EXPECT_EQ(settings->PlText->text()->text, "Не подключено");
    EXPECT_TRUE(settings->Textt->active_self());

    sign_in();
    // Counted after the fixture has signed in, so only a request made by the second Auth() could
    // raise it.
    std::size_t calls = services->count("sign_in");
    settings->Auth();
    EXPECT_EQ(services->count("sign_in"), calls) << "already signed in: nothing";
}

// Neither switch waits for the apply button. Reading the keys with a default of 1 makes the 0
// proof that something was written, since a missing key would give 1.
TEST_F(Settings, SoundAndHandOrderAreStoredAtOnce)
{
    open();
    EXPECT_TRUE(settings->soundToggle->toggle()->is_on()) << "on by default";
    EXPECT_TRUE(settings->sortHandToggle->toggle()->is_on());
    settings->soundToggle->toggle()->set_is_on(false);
    EXPECT_TRUE(engine.audio().muted());
    EXPECT_EQ(store->get_int(core::kSoundOnKey, 1), 0);
    settings->sortHandToggle->toggle()->set_is_on(false);
    EXPECT_EQ(store->get_int(core::kSortHandKey, 1), 0);
    // Switching back on must lift the mute at once too, not only store the choice.
    settings->soundToggle->toggle()->set_is_on(true);
    EXPECT_FALSE(engine.audio().muted());
}

} // namespace durak::lobby_test
