// GPSManager over the headless game services: sign-in and its failure paths, the cloud save
// written through one open per run, its description and played time, reads and the picker.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/log.h"
#include "startup/GPSManager.h"

using namespace durak;
using namespace std::chrono_literals;
using platform::Bytes;
using platform::HeadlessGameServices;
using platform::SavedGameStatus;
using startup::GPSManager;

namespace {

// Drives GPSManager against a headless game-services object and checks its answers, the calls that
// reach the services and what their commits and saves then hold. Requests are normally answered in
// a later engine step, so the tests step frames between asking and checking; reads and the picker
// answer inside the call while signed out. The engine, the adjustable clock and the services
// object are shared within one test and new for the next. Writes and reads reach the services only
// after Initial() and a successful Auth(), which sign_in() performs.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class CloudSave : public ::testing::Test {
protected:
    CloudSave()
    {
        // The lambda reads the member at each call, so a test moves time forward or back by
        // changing `now`, without sleeping.
        engine.set_wall_clock([this] { return now; });
        platform::install_game_services(engine, services);
        // GetData() is expected to yield {"nick":"Вася"} below, which rests on this name.
        core::GameManager::of(engine).Name = "Вася";
    }

    GPSManager& gps() { return GPSManager::of(engine); }
    // One step answers what is already pending. A first write needs two: one for the open, one for
    // the commit that follows it.
    void frame() { engine.step(0.016); }
    // Initialised and signed in, as the start-up leaves it.
    void sign_in()
    {
        gps().Initial(false);
        gps().Auth({});
        frame();
        // A failed ASSERT returns from this helper only; the calling test is marked failed but
        // still runs on.
        ASSERT_TRUE(gps().isAuth());
    }

    // Must stay above `services`, whose initialiser takes the engine: members are built in
    // declaration order.
    platform::Engine engine;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 1000h;
    std::shared_ptr<HeadlessGameServices> services = std::make_shared<HeadlessGameServices>(engine);
};

} // namespace

TEST_F(CloudSave, SignInAnswersLaterWithTheResult)
{
    struct Case {
        bool initialise;
        bool succeeds;
        bool signed_in;
    };
    // Each case has its own engine and services, so no sign-in carries over to the next. The third
    // never calls Initial(), and its sign-in fails although the services would have accepted it.
    for (Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "initialised " << c.initialise << ", succeeds " << c.succeeds);
        platform::Engine e;
        auto platform = std::make_shared<HeadlessGameServices>(e);
        platform->sign_in_succeeds = c.succeeds;
        platform::install_game_services(e, platform);
        GPSManager& manager = GPSManager::of(e);
        if (c.initialise)
            manager.Initial(false);
        std::optional<bool> heard;
        manager.Auth([&](bool success) { heard = success; });
        EXPECT_FALSE(heard) << "never from inside the request";
        e.step(0.016);
        ASSERT_TRUE(heard);
        EXPECT_EQ(*heard, c.signed_in);
        EXPECT_EQ(manager.isAuth(), c.signed_in);
        EXPECT_EQ(manager.saveGameClient, c.signed_in ? platform.get() : nullptr);
    }
    // The loop used its own services, so the fixture's are still untouched and the options seen
    // below come from this Initial(true) alone.
    EXPECT_FALSE(services->initialised());
    gps().Initial(true);
    EXPECT_TRUE(services->options.saved_games);
    EXPECT_TRUE(services->options.debug_log);
}

TEST_F(CloudSave, WithoutGameServicesNobodyIsSignedIn)
{
    platform::Engine bare;
    GPSManager& manager = GPSManager::of(bare);
    manager.Initial(false);
    std::optional<bool> heard;
    manager.Auth([&](bool success) { heard = success; });
    // An empty optional is not equal to false, so this also fails if the callback was never
    // called.
    EXPECT_EQ(heard, false) << "at once: there is nobody to answer later";
    EXPECT_FALSE(manager.isAuth());
    std::optional<SavedGameStatus> read;
    manager.ReadSave("Save", [&](SavedGameStatus status, Bytes) { read = status; });
    EXPECT_EQ(read, SavedGameStatus::AuthenticationError);
    manager.WriteSave(bytes("x"));  // nothing to write to, nothing breaks
}

TEST_F(CloudSave, WritingTwiceInARunOpensOnlyOnce)
{
    sign_in();
    gps().WriteSave(gps().GetData());
    frame();  // opened
    frame();  // committed
    // The handle from the first open is still held, so this write goes straight to its commit and
    // one frame is enough.
    gps().WriteSave(bytes(R"({"nick":"Петя"})"));
    frame();
    EXPECT_EQ(services->count("open"), 1u);
    ASSERT_EQ(services->commits.size(), 2u);
    EXPECT_EQ(services->commits[0].data, bytes(R"({"nick":"Вася"})"));
    EXPECT_EQ(services->commits[1].data, bytes(R"({"nick":"Петя"})"));
    EXPECT_EQ(services->saves.at("Save").data, bytes(R"({"nick":"Петя"})"));
}

TEST_F(CloudSave, WritesWhileTheOpenIsOnItsWayWaitForItAndTheLastWins)
{
    sign_in();
    gps().WriteSave(bytes("first"));
    // No frame has run since the first write, so its open is still pending. These bytes replace
    // the waiting ones, and "first" never reaches a commit.
    gps().WriteSave(bytes("second"));
    frame();
    frame();
    EXPECT_EQ(services->count("open"), 1u);
    ASSERT_EQ(services->commits.size(), 1u);
    EXPECT_EQ(services->commits[0].data, bytes("second"));
}

TEST_F(CloudSave, NothingIsWrittenWhenSignedOutEmptyOrTheOpenFails)
{
    gps().Initial(false);
    gps().WriteSave(bytes("x"));
    frame();
    // The whole call list is compared, so an open, a commit or anything else beyond the initialise
    // would fail here.
    EXPECT_TRUE(services->calls.size() == 1 && services->calls[0] == "initialise") << "not signed in";

    sign_in();
    gps().WriteSave({});
    frame();
    EXPECT_EQ(services->count("open"), 0u) << "empty bytes";

    services->open_status = SavedGameStatus::TimeoutError;
    platform::LogCapture log;
    gps().WriteSave(bytes("x"));
    frame();
    frame();
    EXPECT_TRUE(services->commits.empty());
    EXPECT_TRUE(log.contains("open failed"));
    EXPECT_FALSE(gps().currentMetadata);

    services->open_status = SavedGameStatus::Success;
    gps().WriteSave(bytes("x"));
    frame();
    frame();
    // One open failed and one succeeded. Had the failed one left a handle behind, the count would
    // have stayed at 1.
    EXPECT_EQ(services->count("open"), 2u) << "a failed open keeps no handle";
    EXPECT_EQ(services->commits.size(), 1u);
}

TEST_F(CloudSave, CommitCarriesTheDescriptionAndThePlayedTime)
{
    // The stored 60 s are the base: the first commit gives 60 + 90 = 150 s, the second 150 + 10 =
    // 160 s. Counting from Initial() again at the second commit would give 150 + 100 = 250 s.
    services->saves["Save"] = {{"Save", "Saved Profile - 1 Вася", 60s, false}, bytes("old")};
    gps().Initial(false);  // play time counts from here
    gps().Auth({});
    frame();
    now += 90s;
    gps().WriteSave(bytes("a"));
    frame();
    frame();
    now += 10s;
    gps().WriteSave(bytes("b"));
    frame();
    ASSERT_EQ(services->commits.size(), 2u);
    EXPECT_EQ(services->commits[0].update, (platform::SavedGameUpdate{"Saved Profile - 1 Вася", 150s}));
    EXPECT_EQ(services->commits[1].update, (platform::SavedGameUpdate{"Saved Profile - 1 Вася", 160s}))
        << "the total so far plus only the time since the last commit";
    ASSERT_TRUE(gps().currentMetadata);
    EXPECT_EQ(gps().currentMetadata->total_time_played, 160s);

    // The time since the last commit is now negative; it must count as nothing, not lower the
    // total.
    now -= 1h;  // the clock went back
    EXPECT_EQ(gps().played_time(*gps().currentMetadata), 160s);
}

TEST_F(CloudSave, AFailedCommitForgetsTheHandleSoTheNextWriteOpensAgain)
{
    sign_in();
    services->commit_status = SavedGameStatus::InternalError;
    gps().WriteSave(bytes("a"));
    frame();
    frame();
    EXPECT_FALSE(gps().currentMetadata);
    services->commit_status = SavedGameStatus::Success;
    gps().WriteSave(bytes("b"));
    frame();
    frame();
    // One open for each write, since the failed commit dropped the handle of the first.
    EXPECT_EQ(services->count("open"), 2u);
    EXPECT_EQ(services->saves.at("Save").data, bytes("b"));
}

TEST_F(CloudSave, ReadingOpensKeepsTheHandleAndHandsOverTheBytes)
{
    services->saves["Save"] = {{"Save", "d", 5s, false}, bytes(R"({"nick":"Вася"})")};
    sign_in();
    std::vector<std::pair<SavedGameStatus, Bytes>> heard;
    auto handler = [&](SavedGameStatus status, Bytes data) { heard.emplace_back(status, std::move(data)); };
    gps().ReadSave("Save", handler);
    // The first frame only answers the open; the bytes arrive with the second, so the handler must
    // still be silent in between.
    frame();
    EXPECT_TRUE(heard.empty());
    frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, SavedGameStatus::Success);
    EXPECT_EQ(heard[0].second, bytes(R"({"nick":"Вася"})"));

    gps().WriteSave(bytes("new"));
    frame();
    EXPECT_EQ(services->count("open"), 1u) << "the read's handle serves the write";

    services->open_status = SavedGameStatus::InternalError;
    gps().ReadSave("Other", handler);
    frame();
    frame();
    EXPECT_EQ(heard.size(), 1u) << "a failed open never calls the handler";
}

TEST_F(CloudSave, ReadingWhileSignedOutAnswersAtOnce)
{
    std::optional<SavedGameStatus> heard;
    gps().ReadSave("Save", [&](SavedGameStatus status, Bytes data) {
        heard = status;
        EXPECT_TRUE(data.empty());
    });
    EXPECT_EQ(heard, SavedGameStatus::AuthenticationError);
    EXPECT_EQ(services->count("open"), 0u);
}

TEST_F(CloudSave, ThePickerReadsTheChosenSaveOrAsksForANewOne)
{
    std::vector<std::string> heard;
    auto read = [&](SavedGameStatus status, Bytes data) {
        // Status and bytes are joined by a space, so an answer without bytes ends in one, as in
        // "authentication error ".
        heard.push_back(std::string(platform::to_string(status)) + " " + std::string(data.begin(), data.end()));
    };
    auto create = [&] { heard.push_back("create"); };

    gps().ShowSaveUi(read, create);
    EXPECT_EQ(heard, (std::vector<std::string>{"authentication error "})) << "signed out: at once";

    sign_in();
    heard.clear();
    services->saves["Save"] = {{"Save", "d", 0s, false}, bytes("bytes")};
    struct Case {
        platform::PickerStatus status;
        std::string file;
        std::vector<std::string> heard;
    };
    // A chosen name is opened and read, a selection with an empty name asks for a new save, and a
    // closed picker calls neither handler.
    const Case cases[] = {
        {platform::PickerStatus::Selected, "Save", {"success bytes"}},
        {platform::PickerStatus::Selected, "", {"create"}},
        {platform::PickerStatus::Closed, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        heard.clear();
        services->picker_status = c.status;
        services->picker_choice.filename = c.file;
        gps().ShowSaveUi(read, create);
        // The picker, the open and the read are answered one after another, so the longest case
        // gets three frames.
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(heard, c.heard);
    }
    // One for each case. The signed-out request at the top was answered without showing a picker,
    // or this would be 4.
    EXPECT_EQ(services->count("picker Saves"), 3u);
}
