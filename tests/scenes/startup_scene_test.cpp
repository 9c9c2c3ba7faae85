// The start-up scene: it builds with every element ClientLoad drives wired to it, puts up the
// persistent storage and services objects once, lays out on the reference canvas, and its controls
// answer a finger.

#include <gtest/gtest.h>

#include <memory>

#include "lobby_taps.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "scenes/startup_scene.h"
#include "scenes/scene_widgets.h"
#include "startup/AchivmentsManager.h"
#include "startup/ClientLoad.h"
#include "startup/Savee.h"

using namespace durak;
using platform::Engine;
using platform::Node;
using scenes_test::reachable;
using scenes_test::tap;

namespace {

// Loads scene 0 over an in-memory key-value store and headless services, both installed before the
// load because the scene is built against them. A fatal failure in SetUp skips the test body, so
// tests may use load without checking it.
class StartupScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.set_service<platform::KeyValueStore>(std::make_shared<platform::MemoryKeyValueStore>());
        platform::install_game_services(engine, services);
        engine.register_scene(0, scenes::build_startup_scene);
        // An empty builder, so that a switch to scene 1 has something to run.
        engine.register_scene(1, [](Engine&) {});
        engine.load_scene(0);
        engine.step(0.02);
        Node* node = engine.find("ClientLoad");
        ASSERT_NE(node, nullptr);
        load = node->get_component<startup::ClientLoad>();
        ASSERT_NE(load, nullptr);
    }

    Engine engine;
    // Built from engine, so it has to stay declared after it.
    std::shared_ptr<platform::HeadlessGameServices> services = std::make_shared<platform::HeadlessGameServices>(engine);
    startup::ClientLoad* load = nullptr;
};

} // namespace

TEST_F(StartupScene, EveryElementTheControllerDrivesIsWiredByName)
{
    Node* canvas = engine.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const struct {
        const char* name;
        platform::Ref<Node> wired;
    } elements[] = {
        {"info", load->info},           {"Fiil", load->Fiil},       {"zamok", load->zamok},
        {"PnaleWithName", load->PnaleWithName}, {"nameInp", load->nameInp}, {"AlertText", load->AlertText},
        {"ALERT", load->ALERT},         {"Mavatar", load->Mavatar}, {"Javatr", load->Javatr},
        {"DebugText", load->DebugText},
    };
    for (const auto& e : elements) {
        // Must come before the comparison: an unwired reference and a name not in the canvas are
        // both null and would otherwise pass as equal.
        ASSERT_TRUE(e.wired) << e.name;
        EXPECT_EQ(e.wired.get(), canvas->find_descendant(e.name)) << e.name;
    }
    EXPECT_TRUE(load->nameInp->text_input());
    // The name-panel test reaches the avatar's marker as child(1), and the alert's parts by index
    // too, so these orders matter beyond this test.
    EXPECT_EQ(load->Mavatar->child(1)->name(), "Marker");
    EXPECT_EQ(load->ALERT->child_count(), 3u);
    EXPECT_FALSE(load->PnaleWithName->active_self());
    EXPECT_FALSE(load->ALERT->active_self());
    EXPECT_EQ(load->OpZamok, "lock_open");
}

TEST_F(StartupScene, StorageAndServicesArePersistentAndMadeOnce)
{
    Node* save = engine.find("Save");
    Node* services_node = engine.find("GPS.MANEGER");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(services_node, nullptr);
    EXPECT_NE(save->get_component<startup::Savee>(), nullptr);
    EXPECT_NE(services_node->get_component<startup::AchivmentsManager>(), nullptr);
    EXPECT_EQ(load->Save.get(), save);

    // Loading the scene a second time runs its builder again. The same pointer afterwards shows
    // that the Save node outlived the reload.
    engine.load_scene(0);
    engine.step(0.02);
    EXPECT_EQ(engine.find("Save"), save);
    int saves = 0;
    // find returns a single node and would hide a duplicate, so the roots are counted by name.
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        saves += engine.root(i)->name() == "Save";
    EXPECT_EQ(saves, 1);
    // The controller is looked up afresh, since load was taken before the reload; the new one must
    // be wired to the old Save.
    EXPECT_EQ(engine.find("ClientLoad")->get_component<startup::ClientLoad>()->Save.get(), save);
}

TEST_F(StartupScene, TheCanvasFillsTheCamerasHeight)
{
    Node& canvas = *engine.find("Canvas");
    const platform::Camera& camera = engine.camera();
    // The canvas has its origin in the middle, so its 1080 units of height run from -540 to 540
    // and its 1920 of width from -960 to 960.
    platform::Vec2 top = canvas.local_to_world({0, 540});
    platform::Vec2 bottom = canvas.local_to_world({0, -540});
    EXPECT_NEAR(top.y - bottom.y, camera.half_height * 2, 1e-4);
    EXPECT_NEAR(canvas.local_to_world({960, 0}).x, camera.half_width(), 1e-4) << "1920 × 1080 fills a 16:9 screen";
}

TEST_F(StartupScene, TheNamePanelAndTheAlertAnswerAFinger)
{
    load->PnaleWithName->set_active(true);
    Node& female = *load->Javatr;
    ASSERT_TRUE(reachable(engine, female));
    // Choosing one avatar must also take the marker off the other, so both markers are checked.
    tap(engine, female);
    EXPECT_EQ(load->avatar, "12");
    EXPECT_TRUE(female.child(1)->active_self());
    EXPECT_FALSE(load->Mavatar->child(1)->active_self());

    // Two characters, one short of the minimum of three named in the message.
    load->nameInp->text_input()->set_text("ab");
    Node& send = *load->PnaleWithName->find_child("SendName");
    ASSERT_TRUE(reachable(engine, send));
    tap(engine, send);
    EXPECT_EQ(load->AlertText->text()->text, "Минимум 3 символа!");

    load->ALERT->set_active(true);
    ASSERT_FALSE(reachable(engine, *load->Mavatar)) << "the alert lies over the panel";
    // The alert closes in two taps: the first hides child(2) and brings child(1) to x = 0, and the
    // second, on child(1), closes it and sets Auth_Google.
    Node& dismiss = *load->ALERT->child(2);
    tap(engine, dismiss);
    EXPECT_FALSE(dismiss.active_self());
    EXPECT_FLOAT_EQ(load->ALERT->child(1)->local_position().x, 0);
    tap(engine, *load->ALERT->child(1));
    EXPECT_FALSE(load->ALERT->active_self());
    EXPECT_TRUE(load->Auth_Google);
}
