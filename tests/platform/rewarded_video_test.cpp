// Rewarded videos on the stepped clock: the local provider becomes ready a moment after it is
// initialised, shows its overlay for the length of a video and reports watched, skipped (its skip
// button, also by a real tap) or failed; listeners that come later or go away; the headless double.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/local_rewarded_video.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"

using namespace durak::platform;

namespace {

// Something with a life, standing in for a controller that listens.
struct Owner : Tracked {};

// Shared setup for the tests of the local provider: one engine, one provider with the single
// placement "rewardedVideo", and one listener that turns each callback into a line of text. Tests
// move time by hand and compare the whole journal, so a repeated, missing or misordered callback
// fails them.
class Videos : public ::testing::Test {
protected:
    // The body runs after every member is built, so video, owner and heard can be used here
    // although they are declared further down.
    Videos()
    {
        install_rewarded_video(engine, video);
        video->add_listener(owner.life_token(), listener_into(heard));
    }

    // The journal is captured by reference and must outlive any callback. Placements are copied
    // into strings, giving entries such as "ready rewardedVideo" or "skipped rewardedVideo".
    static VideoListener listener_into(std::vector<std::string>& journal)
    {
        return {[&journal](std::string_view placement) { journal.push_back("ready " + std::string(placement)); },
                [&journal](std::string_view placement, VideoResult result) {
                    journal.push_back(std::string(to_string(result)) + " " + std::string(placement));
                }};
    }
    void frames(double seconds) { engine.advance(seconds, 0.1); }
    Node* overlay() const { return engine.find(LocalRewardedVideo::kOverlayName); }

    // A ready placement, and the journal emptied.
    void until_ready()
    {
        video->initialise("durak-local-ads", true);
        frames(1.5);
        // ASSERT_TRUE returns from this helper only, which is why it must be void; the calling
        // test carries on after a failure here.
        ASSERT_TRUE(video->is_ready("rewardedVideo"));
        heard.clear();
    }

    // Declared before video, whose initialiser takes the engine; members are built in declaration
    // order.
    Engine engine;
    std::shared_ptr<LocalRewardedVideo> video =
        std::make_shared<LocalRewardedVideo>(engine, LocalRewardedVideoSettings{{"rewardedVideo"}, 1.5, 5});
    Owner owner;
    std::vector<std::string> heard;
};

using Journal = std::vector<std::string>;

} // namespace

TEST_F(Videos, ReadyAMomentAfterInitialisation)
{
    EXPECT_FALSE(video->is_ready("rewardedVideo"));
    video->initialise("durak-local-ads", true);
    // The delay is 1.5 s: 1.4 s stops just short of it, and the 0.1 s below reaches it.
    frames(1.4);
    EXPECT_FALSE(video->is_ready("rewardedVideo"));
    EXPECT_TRUE(heard.empty());
    frames(0.1);
    EXPECT_TRUE(video->is_ready("rewardedVideo"));
    EXPECT_FALSE(video->is_ready("otherPlacement"));
    EXPECT_EQ(heard, Journal{"ready rewardedVideo"});

    video->initialise("durak-local-ads", true);  // again: changes nothing
    // Twice the delay, so a timer started again by the second call would have added another entry.
    frames(3);
    EXPECT_EQ(heard, Journal{"ready rewardedVideo"});
}

TEST_F(Videos, AVideoRunsOutWatchedAndItsOverlayGoes)
{
    until_ready();
    video->show("rewardedVideo");
    Node* panel = overlay();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(engine.is_persistent(*panel));
    EXPECT_EQ(panel->find_child("Title")->text()->text, "Тестовая реклама");
    EXPECT_EQ(panel->find_child("Countdown")->text()->text, "Награда через 5 с");
    EXPECT_FALSE(video->is_ready("rewardedVideo")) << "while it plays";

    // 3 of the 5 seconds have gone, so the countdown reads 2.
    frames(3.0);
    EXPECT_EQ(panel->find_child("Countdown")->text()->text, "Награда через 2 с");
    EXPECT_TRUE(heard.empty());
    frames(2.0);
    EXPECT_EQ(heard, Journal{"watched rewardedVideo"});
    // The result is already in the journal; the overlay is looked for only after one further step.
    // The panel pointer must not be used from here on.
    engine.step(0.016);
    EXPECT_EQ(overlay(), nullptr);

    // The next video is ready a moment later.
    frames(1.4);
    // 1.416 s since the result, still under the 1.5 s delay; the next 0.2 s carries it past.
    EXPECT_FALSE(video->is_ready("rewardedVideo"));
    frames(0.2);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(heard, (Journal{"watched rewardedVideo", "ready rewardedVideo"}));
}

TEST_F(Videos, TheSkipButtonEndsItSkipped)
{
    until_ready();
    video->show("rewardedVideo");
    frames(1);
    ASSERT_TRUE(overlay()->find_child("Skip")->click());
    engine.step(0.016);
    EXPECT_EQ(heard, Journal{"skipped rewardedVideo"});
    engine.step(0.016);
    EXPECT_EQ(overlay(), nullptr);
}

TEST_F(Videos, ATapOnTheSkipButtonReachesItOverTheScene)
{
    // A button of the scene under the overlay must not get the tap.
    Node& under = engine.create_node("Menu button");
    // Large enough to lie beneath the skip button, so a tap that passed through the overlay would
    // land here.
    under.set_size({1000, 1000});
    under.add_image();
    bool scene_clicked = false;
    under.add_button().on_click.add([&] { scene_clicked = true; });
    until_ready();
    video->show("rewardedVideo");
    Node* skip = overlay()->find_child("Skip");
    // Pointer calls take screen coordinates, while the node knows its place in the world.
    Vec2 screen = engine.camera().world_to_screen(skip->world_position().xy());
    engine.pointer_down(-1, screen);
    engine.pointer_up(-1, screen);
    engine.step(0.016);
    engine.step(0.016);
    EXPECT_EQ(heard, Journal{"skipped rewardedVideo"});
    EXPECT_FALSE(scene_clicked);
}

TEST_F(Videos, FailuresNotReadyAndAVanishedOverlay)
{
    video->show("rewardedVideo");  // not initialised
    EXPECT_TRUE(heard.empty()) << "never from inside the request";
    engine.step(0.016);
    engine.step(0.016);
    EXPECT_EQ(heard, Journal{"failed rewardedVideo"});
    EXPECT_EQ(overlay(), nullptr);

    // The provider is initialised here for the first time in this test; the helper also clears the
    // earlier failure from the journal.
    until_ready();
    video->show("otherPlacement");
    engine.step(0.016);
    engine.step(0.016);
    EXPECT_EQ(heard, Journal{"failed otherPlacement"});

    heard.clear();
    // Works without another wait: the failed request for the other placement did not use up this
    // one's readiness. The overlay exists as soon as show returns, as the next line relies on.
    video->show("rewardedVideo");
    engine.destroy(*overlay());  // a scene change or anything else takes it away
    engine.step(0.016);
    engine.step(0.016);
    EXPECT_EQ(heard, Journal{"failed rewardedVideo"});
}

TEST_F(Videos, LateListenersLearnOfReadinessAndGoneOnesHearNothing)
{
    until_ready();
    // A controller made again (the menu shown a second time) starts listening after the event.
    Journal late;
    video->add_listener(owner.life_token(), listener_into(late));
    engine.step(0.016);
    EXPECT_EQ(late, Journal{"ready rewardedVideo"});
    EXPECT_TRUE(heard.empty()) << "the old listener is not told twice";

    Journal gone;
    {
        // Its life ends with this block, and nobody calls remove_listener for it; the expired
        // token alone must silence the listener.
        Owner short_lived;
        video->add_listener(short_lived.life_token(), listener_into(gone));
    }
    // The opposite case: the owner lives on and the listener is removed by id. Both write to the
    // same journal, so one emptiness check covers them.
    ListenerId removed = video->add_listener(owner.life_token(), listener_into(gone));
    video->remove_listener(removed);
    video->show("rewardedVideo");
    // Just past the 5 s video but well before the next 1.5 s delay is over, so no second "ready"
    // entry joins the result.
    frames(5.1);
    EXPECT_EQ(heard, Journal{"watched rewardedVideo"});
    EXPECT_TRUE(gone.empty());
}

TEST(HeadlessVideos, ScriptedReadinessAndResults)
{
    Engine engine;
    auto video = std::make_shared<HeadlessRewardedVideo>(engine);
    install_rewarded_video(engine, video);
    Owner owner;
    Journal heard;
    video->add_listener(owner.life_token(),
                        {[&](std::string_view p) { heard.push_back("ready " + std::string(p)); },
                         [&](std::string_view p, VideoResult r) { heard.push_back(std::string(to_string(r)) + " " + std::string(p)); }});
    video->initialise("game", false);
    video->make_ready("rewardedVideo");
    engine.step(0.016);
    EXPECT_TRUE(video->is_ready("rewardedVideo"));
    // No result was scripted, so the double's default applies and the next step reports "watched".
    video->show("rewardedVideo");
    EXPECT_FALSE(video->is_ready("rewardedVideo")) << "used up";
    engine.step(0.016);
    EXPECT_EQ(heard, (Journal{"ready rewardedVideo", "watched rewardedVideo"}));

    heard.clear();
    // With no result set, a shown video stays on until finish is called.
    video->result_on_show = std::nullopt;
    video->make_ready("rewardedVideo");
    engine.step(0.016);
    video->show("rewardedVideo");
    engine.step(0.016);
    EXPECT_EQ(video->showing(), "rewardedVideo") << "stays on until the test ends it";
    video->finish(VideoResult::Skipped);
    // The previous show used up the readiness and make_ready has not been called since, so this
    // request fails. The single step below delivers both reports in order, skipped and then
    // failed.
    video->show("rewardedVideo");  // not ready while one is on
    engine.step(0.016);
    EXPECT_EQ(heard, (Journal{"ready rewardedVideo", "skipped rewardedVideo", "failed rewardedVideo"}));
    // The refused request is logged too, hence three shows; make_ready and finish leave no entry.
    // The false passed to initialise appears as "live".
    EXPECT_EQ(video->calls, (std::vector<std::string>{"initialise game live", "show rewardedVideo", "show rewardedVideo",
                                                      "show rewardedVideo"}));
}
