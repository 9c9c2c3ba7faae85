// Achievements: which report each number makes, the step boundaries of wins and coins, the friends
// count, the command the game server hears only when the platform accepts, and the game
// connection's "Achivment" notifications reaching the platform through the installed reporter.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/connection_targets.h"
#include "core/deployment_config.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "startup/AchivmentsManager.h"
#include "support/scripted_endpoint.h"

using namespace durak;
using platform::HeadlessGameServices;
using startup::AchivmentsManager;
using test_support::ScriptedEndpoint;
using test_support::command_text;

namespace {

// A signed-in player, the game connection online on "Client", and the object "GPS.MANEGER".
class Achievements : public ::testing::Test {
protected:
    // Services go in before the components that look them up. The first step has to come before
    // connect_peer, because endpoint stays null until the client's connection has asked the
    // factory for one.
    Achievements()
    {
        core::DeploymentConfig config;
        // The index is one less than the achievement number: achievement 5 sits at index 4 and
        // gets "CgkI_5", the id the expectations below are built from.
        for (int i = 0; i < 7; ++i)
            config.achievement_ids[i] = "CgkI_" + std::to_string(i + 1);
        engine.set_service<core::DeploymentConfig>(std::make_shared<core::DeploymentConfig>(config));
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
            [this](platform::EndpointListener& listener) {
                auto made = std::make_unique<ScriptedEndpoint>(listener, stops);
                // Ownership goes to the caller with the return value; the fixture keeps only a
                // plain pointer for scripting the connection and reading what was sent.
                endpoint = made.get();
                return made;
            }}));
        platform::install_game_services(engine, services);
        services->initialise({});
        services->set_signed_in(true);
        core::GameManager::of(engine).Name = "vasya";
        client = &engine.create_node("Client").add_component<core::ClientSript>();
        manager = &engine.create_node("GPS.MANEGER").add_component<AchivmentsManager>();
        engine.step(0.016);
        endpoint->connect_peer(7);
        engine.step(0.016);
        // The menu has asked for the profile, as it does before any report reaches the server.
        client->start_routine(client->GetInfoAboutName("Main"));
        engine.step(0.016);
        // Set-up itself signs in, connects and asks for the profile, so its traffic is dropped
        // here and each test starts from empty records.
        endpoint->sent.clear();
        services->calls.clear();
        services->reports.clear();
    }

    // Runs the report and lets the platform answer; what was reported and what the server heard.
    struct Outcome {
        // One entry per report, as "id percent", for example "CgkI_2 25".
        std::vector<std::string> reports;
        std::vector<std::string> sent;
    };
    template <typename Report>
    Outcome run(Report report)
    {
        // Both records are emptied first, so several runs in one test do not see each other's
        // output. Both frames pass before anything is read, which gives the platform's answer and
        // the command that follows it time to arrive.
        services->reports.clear();
        endpoint->sent.clear();
        report();
        engine.step(0.016);
        engine.step(0.016);
        Outcome out;
        // The cast drops any fraction of the percentage, so the expected strings hold whole
        // numbers.
        for (auto& r : services->reports)
            out.reports.push_back(r.id + " " + std::to_string(static_cast<int>(r.percent)));
        for (auto& payload : endpoint->sent)
            out.sent.push_back(command_text(payload));
        return out;
    }

    // Declared before engine and therefore destroyed after it: the endpoint counts its stops here
    // and is owned from within the engine's nodes.
    int stops = 0;
    platform::Engine engine;
    // Its initialiser uses engine, so engine must stay declared above it.
    std::shared_ptr<HeadlessGameServices> services = std::make_shared<HeadlessGameServices>(engine);
    ScriptedEndpoint* endpoint = nullptr;
    core::ClientSript* client = nullptr;
    AchivmentsManager* manager = nullptr;
};

using Strings = std::vector<std::string>;

} // namespace

// The command carries the step, then the achievement number, then the player's name, and the step
// is the percentage divided by 25. With 50 wins the report is 75 percent and the command
// "IncrementAchivmentSuccses:3:2:vasya". The pairs 19/20, 49/50 and 99/100 pin the wins limits
// from both sides; below the first limit, or with a negative value, neither a report nor a command
// is made.
TEST_F(Achievements, WinsAndCoinsReportTheirStepAndSendItOnceAccepted)
{
    struct Case {
        int number;
        int value;
        Strings reports;
        Strings sent;
    };
    const Case cases[] = {
        {2, 9, {}, {}},
        {2, 10, {"CgkI_2 25"}, {"IncrementAchivmentSuccses:1:2:vasya"}},
        {2, 19, {"CgkI_2 25"}, {"IncrementAchivmentSuccses:1:2:vasya"}},
        {2, 20, {"CgkI_2 50"}, {"IncrementAchivmentSuccses:2:2:vasya"}},
        {2, 49, {"CgkI_2 50"}, {"IncrementAchivmentSuccses:2:2:vasya"}},
        {2, 50, {"CgkI_2 75"}, {"IncrementAchivmentSuccses:3:2:vasya"}},
        {2, 99, {"CgkI_2 75"}, {"IncrementAchivmentSuccses:3:2:vasya"}},
        {2, 100, {"CgkI_2 100"}, {"IncrementAchivmentSuccses:4:2:vasya"}},
        {3, 999, {}, {}},
        {3, 1000, {"CgkI_3 25"}, {"IncrementAchivmentSuccses:1:3:vasya"}},
        {3, 9999, {"CgkI_3 25"}, {"IncrementAchivmentSuccses:1:3:vasya"}},
        {3, 10000, {"CgkI_3 50"}, {"IncrementAchivmentSuccses:2:3:vasya"}},
        {3, 100000, {"CgkI_3 75"}, {"IncrementAchivmentSuccses:3:3:vasya"}},
        {3, 999999, {"CgkI_3 75"}, {"IncrementAchivmentSuccses:3:3:vasya"}},
        {3, 1000000, {"CgkI_3 100"}, {"IncrementAchivmentSuccses:4:3:vasya"}},
        {3, -5, {}, {}},
    };
    // All cases share one fixture, and 19 wins report 25 percent again right after 10 wins did. A
    // step already reported is therefore not held back, and a change that remembers earlier steps
    // would fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "achievement " << c.number << " at " << c.value);
        Outcome out = run([&] {
            if (c.number == 2)
                AchivmentsManager::Get2Achv(engine, c.value);
            else
                AchivmentsManager::Get3Achv(engine, c.value);
        });
        EXPECT_EQ(out.reports, c.reports);
        EXPECT_EQ(out.sent, c.sent);
    }
}

// These achievements take no value, so their command has another name and no step: number 4 sends
// "AchivmentSuccses:4:vasya". Numbers 2 and 3 are left to the test of the steps.
TEST_F(Achievements, WholeAchievementsReportOneHundredAndSendTheirNumber)
{
    struct Case {
        int number;
        void (*report)(platform::Engine&);
    };
    const Case cases[] = {{1, &AchivmentsManager::Get1Achv}, {4, &AchivmentsManager::Get4Achv},
                          {5, &AchivmentsManager::Get5Achv}, {6, &AchivmentsManager::Get6Achv},
                          {7, &AchivmentsManager::Get7Achv}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Outcome out = run([&] { c.report(engine); });
        const std::string n = std::to_string(c.number);
        EXPECT_EQ(out.reports, Strings{"CgkI_" + n + " 100"});
        EXPECT_EQ(out.sent, Strings{"AchivmentSuccses:" + n + ":vasya"});
    }
}

// The report is recorded even when it is refused, so a filled reports list proves only that the
// platform was asked. The empty sent list is what shows that the command waits for acceptance.
TEST_F(Achievements, NothingIsSentUnlessThePlatformAccepts)
{
    services->reports_accepted = false;
    Outcome rejected = run([&] { AchivmentsManager::Get2Achv(engine, 100); });
    EXPECT_EQ(rejected.reports, Strings{"CgkI_2 100"});
    EXPECT_TRUE(rejected.sent.empty());

    // Signed out, the platform is still asked (and refuses).
    services->reports_accepted = true;
    services->set_signed_in(false);
    Outcome signed_out = run([&] { AchivmentsManager::Get5Achv(engine); });
    EXPECT_EQ(signed_out.reports, Strings{"CgkI_5 100"});
    EXPECT_TRUE(signed_out.sent.empty());
}

// The notification carries just a number. 5 and 7 are whole achievements and need no more, while 3
// depends on a coin count the text does not bring, so it makes no report and no command.
TEST_F(Achievements, TheServersNotificationsReachThePlatformThroughTheReporter)
{
    // The fixture never sets this service itself, so the check shows that set-up installed it; an
    // ASSERT stops the test here because the cases below depend on it.
    ASSERT_NE(engine.find_service<core::AchievementReporter>(), nullptr);
    struct Case {
        const char* notification;
        Strings reports;
        Strings sent;
    };
    const Case cases[] = {
        {"Achivment:5", {"CgkI_5 100"}, {"AchivmentSuccses:5:vasya"}},
        {"Achivment:7", {"CgkI_7 100"}, {"AchivmentSuccses:7:vasya"}},
        {"Achivment:3", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        Outcome out = run([&] { client->dispatch_notification(c.notification); });
        EXPECT_EQ(out.reports, c.reports);
        EXPECT_EQ(out.sent, c.sent);
    }
}

TEST_F(Achievements, TheManagerSignsInWhenItStartsAndStaysAcrossScenes)
{
    platform::Engine e;
    auto platform = std::make_shared<HeadlessGameServices>(e);
    platform::install_game_services(e, platform);
    platform->initialise({});
    // A Ref can still be asked whether its node exists after the scene load, where a plain pointer
    // to a destroyed node would dangle.
    platform::Ref<platform::Node> object(&e.create_node("GPS.MANEGER"));
    object->add_component<AchivmentsManager>();
    // The scene builds nothing, so an object found after the load can only be the one that
    // survived it.
    e.register_scene(1, [](platform::Engine&) {});
    e.step(0.016);
    EXPECT_EQ(platform->count("sign_in"), 1u);
    e.load_scene(1);
    e.step(0.016);
    EXPECT_TRUE(object) << "the object survives the scene load";
    EXPECT_TRUE(platform->signed_in()) << "the answer arrived, and nobody needed it";
}

// The count is one more than the colons left after trimming both ends. "::petya::masha::" becomes
// "petya::masha", whose two colons give 3; an empty text or a lone colon has none left and gives
// 1.
TEST(AchievementTables, FriendsAreCountedAfterTrimmingTheColons)
{
    struct Case {
        const char* friends;
        int count;
    };
    const Case cases[] = {
        {"", 1},           {":", 1},           {"petya", 1},          {"petya:masha", 2},
        {":petya:masha:", 2}, {"::petya::masha::", 3},               // an empty name in the middle counts
        {"a:b:c:d:e:f:g:h:i", 9}, {"a:b:c:d:e:f:g:h:i:j", 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AchivmentsManager::friend_count(c.friends), c.count) << c.friends;
        // The achievement is due from ten on: nine names are not enough, ten are.
        EXPECT_EQ(AchivmentsManager::friends_achievement_due(c.friends), c.count > 9) << c.friends;
    }
}
