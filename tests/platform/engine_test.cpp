// The engine's frame: lifecycle order, the clock, routines, deferred destruction and scenes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

using namespace durak::platform;

namespace {

// Writes every callback it gets into a shared journal.
struct Recorder : ComponentOf<Recorder> {
    // The journal is kept as a pointer, since several recorders write to the same one. It has to
    // outlive them, because on_destroy still writes to it.
    Recorder(std::vector<std::string>& journal_, std::string label_) : journal(&journal_), label(std::move(label_)) {}
    std::vector<std::string>* journal;
    std::string label;
    int updates = 0;
    int fixed_steps = 0;

    void note(const std::string& what) { journal->push_back(label + "." + what); }
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    // Only the first update is written down, so a journal shows where updates begin without
    // growing every frame. The counter keeps the full number.
    void update(float) override
    {
        ++updates;
        if (updates == 1)
            note("update");
    }
    void fixed_update(float) override { ++fixed_steps; }
    void on_destroy() override { note("destroy"); }
};

Recorder& add_recorder(Node& node, std::vector<std::string>& journal, std::string label)
{
    return node.add_component<Recorder>(journal, std::move(label));
}

struct Waiter : ComponentOf<Waiter> {
    std::vector<std::string> events;

    // Both entries carry engine time in microseconds, so a test can compare the moment of resuming
    // as exact text.
    Routine timed(double seconds)
    {
        events.push_back("begin@" + std::to_string(engine().time_us()));
        co_await wait_seconds(seconds);
        events.push_back("after@" + std::to_string(engine().time_us()));
    }
    Routine two_frames()
    {
        events.push_back("frame" + std::to_string(engine().frame_count()));
        co_await next_frame();
        events.push_back("frame" + std::to_string(engine().frame_count()));
        co_await next_frame();
        events.push_back("frame" + std::to_string(engine().frame_count()));
    }
    // The pointer is copied into the routine but the bool is not. The caller's flag has to live as
    // long as the routine waits on it.
    Routine until(const bool* flag)
    {
        co_await wait_until([flag] { return *flag; });
        events.push_back("condition@" + std::to_string(engine().time_us()));
    }
    Routine inner()
    {
        events.push_back("inner begins");
        co_await wait_seconds(0.5);
        events.push_back("inner ends");
    }
    // Awaiting another routine suspends this one until that one has ended, waits included. Only
    // outer is started by the test; inner is never started on its own.
    Routine outer()
    {
        co_await inner();
        events.push_back("outer goes on");
    }
    Routine throws()
    {
        co_await next_frame();
        throw std::runtime_error("boom");
    }
    // The exception from throws() surfaces at the co_await, so the entry behind it would appear
    // only if the chain went on.
    Routine throws_inside() { co_await throws(); events.push_back("must not run"); }
};

} // namespace

TEST(EngineLifecycle, AwakeAtOnceStartBeforeTheFirstUpdateDestroyAtTheEndOfTheFrame)
{
    std::vector<std::string> journal;  // outlives the engine, which unloads everything as it goes
    Engine engine;
    Node& node = engine.create_node("Client");
    add_recorder(node, journal, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake"}));

    // A single step brings start and then the first update, in that order.
    engine.step(0.016);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.start", "a.update"}));

    // A component added during a frame starts in the next one.
    struct Adder : ComponentOf<Adder> {
        std::vector<std::string>* journal;
        void update(float) override
        {
            // The check keeps the adder from adding a second recorder should it be updated again
            // before its node is gone.
            if (!node().get_component<Recorder>()) {
                node().add_component<Recorder>(*journal, "late");
                // Destruction is only asked for here. The node is still usable for the rest of
                // this callback, and the late recorder hears of it at the end of the frame without
                // ever having started.
                engine().destroy(node());
                journal->push_back("destroy asked");
            }
        }
    };
    Node& other = engine.create_node("other");
    other.add_component<Adder>().journal = &journal;
    journal.clear();
    Ref<Node> other_ref(other);
    // The first node's recorder is updated in this step too but writes nothing, because it notes
    // only its first update. The journal therefore holds the late one's entries alone.
    engine.step(0.016);
    EXPECT_EQ(journal, (std::vector<std::string>{"late.awake", "destroy asked", "late.destroy"}));
    EXPECT_FALSE(other_ref) << "gone at the end of the frame";
}

// Journals every per-frame callback of its object, and keeps a routine waiting frame after frame.
struct Watched : ComponentOf<Watched> {
    std::vector<std::string>* journal = nullptr;
    void update(float) override { journal->push_back(node().name() + ".update"); }
    void fixed_update(float) override { journal->push_back(node().name() + ".fixed"); }
    void on_destroy() override { journal->push_back(node().name() + ".destroy"); }
    // Never ends by itself; it goes when its component does. Each turn waits first, so starting it
    // writes nothing yet.
    Routine every_frame()
    {
        for (;;) {
            co_await next_frame();
            journal->push_back(node().name() + ".routine");
        }
    }
};

// Destroys its target in the named walk of the second frame; it comes first in every walk.
struct Destroyer : ComponentOf<Destroyer> {
    std::string walk;
    Ref<Node> target;
    int frames = 0;
    // Acts only if the walk now running is the one the test chose. The target is tested as well,
    // because the reference turns empty once the node is gone.
    void destroy_in(const char* now)
    {
        if (walk == now && target)
            engine().destroy(*target);
    }
    // The count goes up here, so it reads 2 during the second frame's update.
    void update(float) override
    {
        if (++frames == 2)
            destroy_in("update");
    }
    // Fixed steps run before the updates of their frame, so in the second frame the count is still
    // 1 at this point.
    void fixed_update(float) override
    {
        if (frames == 1)
            destroy_in("fixed");
    }
};

TEST(EngineLifecycle, AnObjectDestroyedDuringAWalkGetsNoMoreCallbacksAndItsChildrenHearFirst)
{
    struct Case {
        const char* walk;
        std::vector<std::string> second_frame;
    };
    // Destroyed in the update walk, both objects have already had their fixed step of that frame
    // but get no update and no routine turn. Destroyed in the fixed walk, they get nothing but the
    // destroy.
    const Case cases[] = {
        {"update", {"victim.fixed", "child.fixed", "child.destroy", "victim.destroy"}},
        {"fixed", {"child.destroy", "victim.destroy"}},
    };
    for (const auto& [walk, second_frame] : cases) {
        SCOPED_TRACE(walk);
        std::vector<std::string> journal;
        Engine engine;
        engine.set_fixed_rate(100); // one fixed step in each 0.01 s frame, before the updates
        // Created before the victim so that its callbacks come first in every walk. Otherwise the
        // victim would have had its turn before being destroyed.
        auto& destroyer = engine.create_node("first").add_component<Destroyer>();
        Node& victim = engine.create_node("victim");
        Node& child = victim.create_child("child");
        for (Node* node : {&victim, &child}) {
            auto& watched = node->add_component<Watched>();
            watched.journal = &journal;
            watched.start_routine(watched.every_frame());
        }
        destroyer.walk = walk;
        destroyer.target = Ref<Node>(victim);
        engine.step(0.01);
        // The undisturbed first frame gives the order to compare with: fixed steps, updates, then
        // routines, with the parent before its child in each.
        EXPECT_EQ(journal, (std::vector<std::string>{"victim.fixed", "child.fixed", "victim.update", "child.update",
                                                     "victim.routine", "child.routine"}));
        journal.clear();
        engine.step(0.01);
        EXPECT_EQ(journal, second_frame) << "nothing after the destroy in its frame, then the children before their parent";
    }
}

TEST(EngineLifecycle, InactiveObjectsWakeWhenFirstActivatedAndGetNoUpdates)
{
    std::vector<std::string> journal;  // outlives the engine, which unloads everything as it goes
    Engine engine;
    Node& panel = engine.create_node("SomeWrongPanel");
    // Switched off before the component is added, so that awake is held back; on an active node it
    // would run at once.
    panel.set_active(false);
    auto& r = add_recorder(panel, journal, "p");
    engine.step(0.016);
    EXPECT_TRUE(journal.empty());
    panel.set_active(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.awake"}));
    engine.step(0.016);
    // One and not two: the step taken while the panel was inactive gave no update and is not made
    // up for.
    EXPECT_EQ(r.updates, 1);
}

TEST(EngineClock, FramesAndFixedStepsRunAtTheirOwnRates)
{
    std::vector<std::string> journal;  // outlives the engine, which unloads everything as it goes
    Engine engine;
    auto& r = add_recorder(engine.create_node("RoomPlay"), journal, "r");

    // 1 s in frames of 0.025 s makes 40 updates, while the default step of 0.02 s makes 50 fixed
    // steps. Some frames thus run one step and others two.
    engine.advance(1.0, 0.025);  // 40 frames, 50 fixed steps
    EXPECT_EQ(r.updates, 40);
    EXPECT_EQ(r.fixed_steps, 50);
    EXPECT_EQ(engine.time_us(), 1'000'000);

    engine.advance(1.0, 0.008);  // frames shorter than a step: still 50 steps a second
    // 1 / 0.008 is 125 further frames, and 40 + 125 makes 165. The fixed steps grow by 50 as
    // before, so many of these frames run none.
    EXPECT_EQ(r.updates, 165);
    EXPECT_EQ(r.fixed_steps, 100);

    engine.set_fixed_rate(25);
    // At 25 steps a second one step is 0.04 s, and 0.2 / 0.04 gives five steps in this single
    // frame: 100 + 5 is 105.
    engine.advance(0.2, 0.2);  // one long frame catches up five steps
    EXPECT_EQ(r.fixed_steps, 105);
    EXPECT_FLOAT_EQ(engine.fixed_delta_time(), 0.04f);
}

TEST(EngineRoutines, ResumeAtExactSimulatedTimes)
{
    Engine engine;
    auto& w = engine.create_node("w").add_component<Waiter>();
    // Moves the clock to 0.1 s first, so the wait is measured from the moment the routine starts
    // and not from zero.
    engine.step(0.1);
    w.start_routine(w.timed(1.3));
    engine.advance(1.2, 0.1);  // 1.3 s of engine time: not yet past the wait's end
    EXPECT_EQ(w.events.size(), 1u);
    engine.step(0.1);  // time 1.4 = 0.1 + 1.3
    ASSERT_EQ(w.events.size(), 2u);
    // Fourteen frames of 0.1 s must add up to exactly 1,400,000 microseconds. An error gathered in
    // the sum would change the text or delay the wake by a frame.
    EXPECT_EQ(w.events[1], "after@1400000");
}

TEST(EngineRoutines, NextFrameAndConditions)
{
    Engine engine;
    auto& w = engine.create_node("w").add_component<Waiter>();
    bool flag = true;
    engine.step(0.01);
    w.start_routine(w.two_frames());
    w.start_routine(w.until(&flag));
    EXPECT_EQ(w.events, (std::vector<std::string>{"frame1"})) << "a routine runs at once up to its first wait";
    engine.step(0.01);
    engine.step(0.01);
    // The condition was first tested at 20,000 microseconds, in frame 2, although it held from the
    // start. It stands behind "frame2" because routines resume in the order they were started.
    EXPECT_EQ(w.events, (std::vector<std::string>{"frame1", "frame2", "condition@20000", "frame3"}))
        << "a condition that already holds is first tested in the next frame";

    flag = false;
    w.events.clear();
    w.start_routine(w.until(&flag));
    // Ten frames from 30,000 to 130,000 microseconds with the flag down. The flag then goes up,
    // and the next frame, at 140,000, is the first that can see it.
    engine.advance(0.1, 0.01);
    EXPECT_TRUE(w.events.empty());
    flag = true;
    engine.step(0.01);
    EXPECT_EQ(w.events, (std::vector<std::string>{"condition@140000"}));
}

TEST(EngineRoutines, ARoutineStartedInTheRoutinePassFirstResumesInTheNextFrame)
{
    struct Starter : ComponentOf<Starter> {
        std::vector<std::string> events;
        // Selects the kind of wait: 0 for the next frame, 1 for a wait of zero seconds, anything
        // else for a condition that already holds. All three could be fulfilled at once, yet must
        // last until the next frame.
        int wait = 0;
        Routine started_late()
        {
            events.push_back("begins in frame " + std::to_string(engine().frame_count()));
            switch (wait) {
            case 0: co_await next_frame(); break;
            case 1: co_await wait_seconds(0); break;
            default: co_await wait_until([] { return true; }); break;
            }
            events.push_back("resumes in frame " + std::to_string(engine().frame_count()));
        }
        // Waits a frame so that the second routine is started from within the routine pass, where
        // a newcomer could wrongly be reached by the same pass.
        Routine starter()
        {
            co_await next_frame();
            start_routine(started_late());
        }
    };
    for (int wait : {0, 1, 2}) {
        SCOPED_TRACE(wait);
        Engine engine;
        auto& s = engine.create_node("s").add_component<Starter>();
        s.wait = wait;
        engine.step(0.01);
        s.start_routine(s.starter());
        // In frame 2 the starter resumes and the new routine runs up to its wait. A "resumes in
        // frame 2" here would mean that the pass also visited what was added during it.
        engine.step(0.01);
        EXPECT_EQ(s.events, (std::vector<std::string>{"begins in frame 2"}));
        engine.step(0.01);
        EXPECT_EQ(s.events, (std::vector<std::string>{"begins in frame 2", "resumes in frame 3"}));
    }
}

TEST(EngineRoutines, AwaitedRoutinesRunInsideTheirCaller)
{
    Engine engine;
    auto& w = engine.create_node("w").add_component<Waiter>();
    engine.step(0.01);
    w.start_routine(w.outer());
    // The wait began at 0.01 s and ends at 0.51 s. These 49 frames reach 0.50 s, one frame short
    // of it.
    engine.advance(0.49, 0.01);
    EXPECT_EQ(w.events, (std::vector<std::string>{"inner begins"}));
    engine.step(0.01);
    // Both entries come from the same step: the caller goes on as soon as the inner routine ends,
    // without losing a frame.
    EXPECT_EQ(w.events, (std::vector<std::string>{"inner begins", "inner ends", "outer goes on"}));
}

TEST(EngineRoutines, DieWithTheirOwnerAndWhenItsObjectGoesInactive)
{
    Engine engine;
    Node& node = engine.create_node("w");
    auto& w = node.add_component<Waiter>();
    engine.step(0.01);
    w.start_routine(w.timed(0.05));
    // Switching the node off ends its routines for good. Switching it on again before any frame
    // has passed does not bring them back.
    node.set_active(false);
    node.set_active(true);
    engine.advance(0.1, 0.01);
    EXPECT_EQ(w.events.size(), 1u) << "deactivation stopped it";

    w.start_routine(w.timed(0.05));
    // A count of one shows that the stopped routine is really gone and not merely kept from
    // running.
    EXPECT_EQ(engine.routines().live_count(), 1u);
    engine.destroy(node);
    engine.advance(0.1, 0.01);  // in the first of these frames the component goes with its routine
    EXPECT_EQ(engine.routines().live_count(), 0u);

    Node& off = engine.create_node("off");
    off.set_active(false);
    auto& idle = off.add_component<Waiter>();
    LogCapture log;
    // A routine cannot be started on an inactive object: the caller gets kNoRoutine back and the
    // reason goes to the log.
    EXPECT_EQ(idle.start_routine(idle.timed(1)), kNoRoutine);
    EXPECT_TRUE(log.contains("not active"));
}

TEST(EngineRoutines, AnExceptionStopsTheWholeChainAndIsLogged)
{
    Engine engine;
    auto& w = engine.create_node("w").add_component<Waiter>();
    engine.step(0.01);
    LogCapture log;
    // The throw comes after a wait for the next frame, so it happens inside a later step and not
    // in this call. The engine has to catch it there, or advance() would pass it on to the test.
    w.start_routine(w.throws_inside());
    engine.advance(0.05, 0.01);
    EXPECT_TRUE(log.contains("boom"));
    EXPECT_TRUE(w.events.empty());
    // Neither the routine that threw nor the one awaiting it is left behind.
    EXPECT_EQ(engine.routines().live_count(), 0u);
}

TEST(EngineScenes, LoadingKeepsOnlyPersistentObjects)
{
    std::vector<std::string> journal;  // outlives the engine, which unloads everything as it goes
    Engine engine;
    engine.register_scene(0, [&](Engine& e) {
        Node& client = e.create_node("Client");
        add_recorder(client, journal, "client");
        // Keeps the client through later loads. The Canvas beside it is not marked and goes with
        // its child when scene 1 is loaded.
        e.keep_on_load(client);
        e.create_node("Canvas").create_child("LoadScreen");
    });
    engine.register_scene(1, [&](Engine& e) {
        add_recorder(e.create_node("Main Camera"), journal, "menu");
    });
    engine.load_scene(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"client.awake"})) << "components wake after the whole scene is built";
    // Taken while the node exists, so that the check after the second load can tell that it was
    // destroyed.
    Ref<Node> canvas(engine.find("Canvas"));
    engine.step(0.016);

    journal.clear();
    engine.load_scene(1);
    // No "client.destroy" and no second "client.awake": the kept object passes through the load
    // untouched.
    EXPECT_EQ(journal, (std::vector<std::string>{"menu.awake"}));
    EXPECT_FALSE(canvas);
    EXPECT_NE(engine.find("Client"), nullptr);
    EXPECT_NE(engine.find("Main Camera"), nullptr);
    EXPECT_EQ(engine.scene_index(), 1);

    // Asked for during a frame, the load happens at that frame's end.
    struct Loader : ComponentOf<Loader> {
        void update(float) override { engine().load_scene(0); }
    };
    engine.find("Main Camera")->add_component<Loader>();
    journal.clear();
    // The first frame of the menu's recorder: it starts and updates before the load replaces it.
    // The "client.awake" at the end is from the new Client that scene 0 builds; the kept one stays
    // silent.
    engine.step(0.016);
    EXPECT_EQ(engine.scene_index(), 0);
    EXPECT_EQ(engine.find("Main Camera"), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"menu.start", "menu.update", "menu.destroy", "client.awake"}))
        << "the scene is replaced after the frame's updates; the new scene's objects wake then";
}

TEST(EngineScenes, BackgroundLoadReportsProgressOverSeveralFrames)
{
    Engine engine;
    engine.register_scene(0, [](Engine& e) { e.create_node("Start"); });
    engine.register_scene(2, [](Engine& e) { e.create_node("Main Camera Room"); });
    engine.load_scene(0);
    engine.set_async_load_frames(4);
    auto load = engine.load_scene_async(2);
    std::vector<float> seen;
    // Every step moves the load on by one of the four frames set above, and the last one also
    // swaps the scenes.
    while (!load->done) {
        engine.step(0.016);
        seen.push_back(load->progress);
    }
    // The first three frames climb in steps of 0.9 / 4 = 0.225. The last jumps to 1.0, so 1.0 is
    // seen only when the load is done.
    std::vector<float> expected{0.225f, 0.45f, 0.675f, 1.0f};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-6f);
    EXPECT_NE(engine.find("Main Camera Room"), nullptr);
    EXPECT_EQ(engine.find("Start"), nullptr);

    LogCapture log;
    // An unknown index is logged and changes nothing: scene 2 stays loaded.
    engine.load_scene(7);
    EXPECT_TRUE(log.contains("no scene 7"));
    EXPECT_EQ(engine.scene_index(), 2);
}

TEST(EngineServices, GlobalsLiveAsLongAsTheEngine)
{
    struct Session {
        int room = 0;
    };
    Engine engine;
    // The first request creates the object, and later ones return the same object, which is why
    // the 17 is found again.
    engine.global<Session>().room = 17;
    EXPECT_EQ(engine.global<Session>().room, 17);
    Engine other;
    EXPECT_EQ(other.global<Session>().room, 0) << "each engine is one run of the client";
    // Looking up a type that was never provided gives null and does not create it.
    EXPECT_EQ(engine.find_service<int>(), nullptr);
}

// A controller reached through an interface it implements, as the connection reaches the scenes'.
struct Opens {
    virtual ~Opens() = default;
    virtual void open() = 0;
};
// The interface is a second base next to the component's, so a lookup by Opens has to convert the
// component it finds and not merely compare its own type.
struct Panel : ComponentOf<Panel>, Opens {
    int opened = 0;
    void open() override { ++opened; }
};

TEST(EngineObjects, FindComponentLooksUpByNameThenByType)
{
    Engine engine;
    Node& menu = engine.create_node("Menu");
    Panel& panel = menu.add_component<Panel>();
    Node& hidden = engine.create_node("Hidden");
    // Added while the node was still active, so the later miss is due to the node being inactive
    // and not to a missing component.
    hidden.add_component<Panel>();
    hidden.set_active(false);
    engine.create_node("Bare");

    EXPECT_EQ(engine.find_component<Panel>("Menu"), &panel);
    Opens* opens = engine.find_component<Opens>("Menu");
    ASSERT_EQ(opens, &panel);
    EXPECT_EQ(engine.find_component<Panel>("Bare"), nullptr) << "an object without one";
    EXPECT_EQ(engine.find_component<Panel>("Nowhere"), nullptr);
    EXPECT_EQ(engine.find_component<Panel>("Hidden"), nullptr) << "find sees active objects only";
    // No step follows before the lookup, so the component must be hidden from searches at once,
    // even if it is destroyed later.
    menu.remove_component(panel);
    EXPECT_EQ(engine.find_component<Opens>("Menu"), nullptr) << "one on its way out is gone already";
}
