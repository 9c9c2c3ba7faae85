// The connection monitor and the scene loader, on the stepped clock.

#include <gtest/gtest.h>

#include "core/ClientSript.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/latency_probe.h"
#include "startup/LoadingScreen.h"
#include "startup/PingText.h"
#include "support/scripted_endpoint.h"

using namespace durak;
using platform::Color;
using platform::Engine;
using platform::Node;
using startup::LoadingScreen;
using startup::PingText;
using test_support::ScriptedEndpoint;

// The values next to a limit show where the colour changes: 99 ms is still bright green, 399 ms
// still dark green, and 400 ms is red.
TEST(ConnectionMonitor, LatencyColours)
{
    const struct {
        int ms;
        Color colour;
    } cases[] = {
        {0, {0, 1, 0, 1}},    {99, {0, 1, 0, 1}},    {100, {1, 0, 0, 1}}, {101, {0, 0.5f, 0, 1}},
        {250, {0, 0.5f, 0, 1}}, {399, {0, 0.5f, 0, 1}}, {400, {1, 0, 0, 1}}, {2000, {1, 0, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PingText::latency_colour(c.ms), c.colour) << c.ms << " ms";
}

class Monitor : public ::testing::Test {
protected:
    // The services are set before the nodes are made, and the first step runs before connect_peer
    // because the factory fills endpoint only when the client's connection asks for it.
    void SetUp() override
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(platform::EndpointFactory{
            [this](platform::EndpointListener& listener) {
                auto endpoint = std::make_unique<ScriptedEndpoint>(listener, stops);
                // The local variable hides the member of the same name, so this-> is needed to
                // keep the pointer for the tests.
                this->endpoint = endpoint.get();
                return endpoint;
            }}));
        engine.set_service<platform::LatencyProbe>(probe);
        engine.register_scene(0, [](Engine&) {});
        engine.create_node("Client").add_component<core::ClientSript>();
        ping = &engine.create_node("Ping");
        ping->add_text();
        // This node and the next carry no component; they are there so that the lost connection
        // test can see them removed.
        engine.create_node("Save");
        engine.create_node("GPS.MANEGER");
        monitor = &engine.create_node("Monitor").add_component<PingText>();
        // Quarter seconds add up exactly, so wat reaches 1.5 on a known frame.
        engine.step(0.25);
        endpoint->connect_peer(7);
        engine.step(0.25);  // wat = 0.5
    }

    // Declared ahead of engine so that it is still alive when the engine's nodes, and the endpoint
    // with them, are destroyed.
    int stops = 0;
    Engine engine;
    ScriptedEndpoint* endpoint = nullptr;
    std::shared_ptr<platform::HeadlessLatencyProbe> probe = std::make_shared<platform::HeadlessLatencyProbe>();
    Node* ping = nullptr;
    PingText* monitor = nullptr;
};

TEST_F(Monitor, ProbesTheEntryHostAfterAGraceAndColoursTheText)
{
    // Four frames bring wat from 0.5 to exactly 1.5, which is not enough; the probe needs the next
    // frame, at 1.75. The limit itself therefore still belongs to the grace.
    engine.advance(1.0, 0.25);  // wat = 1.5
    EXPECT_TRUE(probe->hosts.empty());
    engine.step(0.25);
    ASSERT_EQ(probe->hosts, (std::vector<std::string>{"127.0.0.1"}));
    engine.advance(1.0, 0.25);
    EXPECT_EQ(probe->hosts.size(), 1u) << "one probe at a time, until it answers";

    // 250 ms lies in the dark green band. The answer is picked up in the next frame, which also
    // sets wat back to 0, so the wait before another probe starts afresh.
    probe->finish(250);
    engine.step(0.25);
    EXPECT_EQ(ping->color(), (Color{0, 0.5f, 0, 1}));
    EXPECT_EQ(ping->text()->text, "");
    EXPECT_FLOAT_EQ(monitor->wat, 0);
    EXPECT_FALSE(engine.quit_requested());
}

TEST_F(Monitor, ALostConnectionIsShownAndTheClientEnds2SecondsLater)
{
    // The loss is not shown at once: the same grace has to pass, and the text appears in the frame
    // where wat goes from 1.5 to 1.75.
    endpoint->drop_peer(7);
    engine.advance(1.0, 0.25);  // wat = 1.5
    EXPECT_EQ(ping->text()->text, "");
    engine.step(0.25);
    EXPECT_EQ(ping->text()->text, "Соединение потеряно");
    EXPECT_EQ(ping->color(), (Color{1, 0, 0, 1}));

    // Seven quarter seconds make 1.75 and the client is still running; the eighth completes the 2
    // seconds.
    engine.advance(1.75, 0.25);
    EXPECT_FALSE(engine.quit_requested());
    engine.step(0.25);
    EXPECT_TRUE(engine.quit_requested());
    EXPECT_EQ(engine.find("Client"), nullptr);
    EXPECT_EQ(engine.find("Save"), nullptr);
    EXPECT_EQ(engine.find("GPS.MANEGER"), nullptr);
    EXPECT_EQ(engine.find("Monitor"), nullptr);
    EXPECT_EQ(stops, 1) << "the game connection stopped its transport";
}

TEST(SceneLoader, TheBarAndTextFollowTheLoad)
{
    EXPECT_EQ(LoadingScreen::percent_text(0.5f), "50%");
    // 0.005 is half a percent and is rounded up, where cutting off the fraction would show "0%".
    EXPECT_EQ(LoadingScreen::percent_text(0.005f), "1%");
    EXPECT_EQ(LoadingScreen::percent_text(1.0f), "100%");

    Engine engine;
    engine.register_scene(1, [](Engine& e) { e.create_node("Main Camera"); });
    engine.register_scene(2, [](Engine& e) {
        Node& overlay = e.create_node("LoadScreen");
        Node& bar = overlay.create_child("Slider");
        bar.add_slider();
        Node& text = overlay.create_child("Text");
        text.add_text();
        auto& loader = overlay.add_component<LoadingScreen>();
        loader.slider = &bar;
        loader.textLoad = &text;
    });
    engine.load_scene(2);
    // Spreads the load over four frames so that there is progress in between to look at; it has to
    // be set before the routine starts the load.
    engine.set_async_load_frames(4);
    auto& loader = *engine.find("LoadScreen")->get_component<LoadingScreen>();
    Node& bar = *engine.find("Slider");
    Node& text = *engine.find("Text");
    engine.step(0.016);
    loader.start_routine(loader.LoadScreen(1));
    // The text is set before any further step, so the routine runs up to its first wait as soon as
    // it is started.
    EXPECT_EQ(text.text()->text, "0%");
    // The routine reads the progress the load reached by the end of the frame before.
    engine.step(0.016);
    engine.step(0.016);
    engine.step(0.016);  // progress 0.45: the bar is at one half
    // A progress of 0.45 fills half the bar, as 0.45 / 0.9 = 0.5: the scale treats 0.9 as full.
    EXPECT_FLOAT_EQ(bar.slider()->value(), 0.5f);
    EXPECT_EQ(text.text()->text, "50%");
    // These frames finish the load and scene 1 replaces scene 2. bar, text and loader belonged to
    // the old scene, so from here only the engine is asked.
    engine.advance(0.05, 0.016);
    EXPECT_NE(engine.find("Main Camera"), nullptr);
}
