// The ten special throw and take sequences against their timelines, on the stepped clock: what is
// shown and hidden, the table-wide motion "What", the clips and the stops, at every listed moment.

#include <cmath>
#include <functional>
#include <map>

#include "table_fixture.h"

namespace durak::table::test {
namespace {

// One checkpoint of a timeline: the whole observable state expected once the clock has reached
// `at`. The checks compare for equality, so an extra figure or clip fails a moment just as a
// missing one does.
struct Moment {
    double at;                              // seconds from the start of the sequence
    // Short names from the fixture's map, in any order, because the test sorts them before
    // comparing.
    std::vector<std::string> shown;         // every other tracked object is hidden
    // A return to -1 after a value, as in Arbalet between 1.215 and 1.22, means the sequence
    // itself has set "What" back to -1: the history is not cleared while a sequence runs.
    int what;                               // the last "What", -1 when never set
    bool sounding;
    std::vector<std::string> clips;         // every clip started so far, in order
    bool hand = true;                       // "MineStol" shown
};

// `start` only makes the routine; the test hands it to start_routine and counts the moments from
// there. The moments must be in rising order, since the clock cannot go back.
struct Sequence {
    const char* name;
    std::function<platform::Routine(AnimationScript&)> start;
    std::vector<Moment> timeline;
};

class SpecialThrows : public TableFixture {
protected:
    // The base set-up runs first because it provides the room whose scripts are looked up here.
    void SetUp() override
    {
        TableFixture::SetUp();
        shows = room->node().get_component<AnimationScript>();
        // The scene's figures under short names: a set's two scenes, the dragon's fire, the two
        // revolvers' flashes and the bat's hit.
        auto track = [&](const std::string& name, Node* n) {
            // A fatal assertion returns from the lambda alone, so a missing figure stays out of
            // the map while the rest is still registered; the failure then keeps the test body
            // from running.
            ASSERT_TRUE(n) << name;
            tracked[name] = n;
        };
        // Each set contributes two names, its key plus the scene's index: "pk" gives "pk0" and
        // "pk1". With the four extra figures below, fourteen objects are tracked.
        const std::pair<const char*, AnimationScript::Pair*> sets[] = {
            {"pk", &shows->Pokemon}, {"pr", &shows->GameOfPrestol}, {"jk", &shows->Joker},
            {"kv", &shows->Kovboy},  {"ay", &shows->AYE}};
        for (const auto& [set, scenes] : sets)
            for (std::size_t i = 0; i < 2; ++i)
                track(set + std::to_string(i), scenes->at(i).get());
        track("fire", shows->TolkachVShar.get());
        track("flash0", shows->TolkachRevolver->child(0));
        track("flash1", shows->TolkachRevolver->child(1));
        track("hit", shows->Tolkach.get());
        // Clips outlast every sequence (the longest runs 3.8 s), so "sounding" shows the stops.
        audio().clip_seconds = 5;
        // Clips started by the set-up must not appear in a sequence's list.
        audio().played.clear();
    }

    // The cast is to a reference, so an engine with another kind of audio throws std::bad_cast
    // here instead of yielding a null pointer.
    platform::HeadlessAudio& audio() { return dynamic_cast<platform::HeadlessAudio&>(engine.audio()); }

    // Walks the whole history and keeps the last "What", skipping other parameters. The result -1
    // stands both for no entry at all and for a motion put back to rest.
    int what() const
    {
        int value = -1;
        for (const auto& [name, v] : room->ALL->get_component<platform::Animator>()->history)
            if (name == "What")
                value = v;
        return value;
    }

    // The map iterates in key order, so the result is alphabetical; a list compared without
    // sorted() has to be written that way, "flash1" before "kv0".
    std::vector<std::string> shown_now() const
    {
        std::vector<std::string> out;
        for (const auto& [name, n] : tracked)
            if (n->active_self())
                out.push_back(name);
        return out;
    }

    // Steps of 5 ms until `seconds` after `from`.
    void run_to(double from, double seconds)
    {
        // The small tolerance absorbs rounding in the summed steps; without it a clock a hair
        // below the target would take one step too many and miss edges such as 0.995 against 1.0.
        // A target already reached takes no step, so a moment at 0 sees what start_routine did at
        // once.
        while (engine.time() < from + seconds - 1e-9)
            engine.step(0.005);
    }

    AnimationScript* shows = nullptr;
    std::map<std::string, Node*> tracked;
};

// Takes a copy, so the constant table of expected moments stays untouched.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(SpecialThrows, EverySequenceFollowsItsTimeline)
{
    // Neighbouring moments one step apart pin a change to a single 5 ms step: PikaBall still
    // sounds at 1.245 and is silent at 1.25.
    const std::vector<Sequence> sequences = {
        {"PikaBall", [](AnimationScript& a) { return a.PikaBall(); },
         {{0, {}, -1, false, {}},
          {0.995, {}, -1, false, {}},
          {1.0, {}, -1, true, {"Shar"}},
          {1.245, {}, -1, true, {"Shar"}},
          {1.25, {}, -1, false, {"Shar"}}}},
        {"PikaTake", [](AnimationScript& a) { return a.PikaTake(); },
         {{0, {}, -1, true, {"Pika"}},
          {0.5, {}, -1, false, {"Pika"}},
          {0.595, {}, -1, false, {"Pika"}},
          {0.6, {}, -1, true, {"Pika", "Molniya"}},
          {2.095, {}, -1, true, {"Pika", "Molniya"}},
          {2.1, {}, -1, false, {"Pika", "Molniya"}}}},
        {"Arbalet", [](AnimationScript& a) { return a.Arbalet(0); },
         {{0, {"pr1"}, 2, false, {}, false},
          {1.05, {"pr1"}, 2, true, {"ArbaletS"}, false},
          {1.215, {"pr1"}, 2, true, {"ArbaletS"}, false},
          {1.22, {"pr1"}, -1, true, {"ArbaletS"}, false},
          {1.915, {"pr1"}, -1, true, {"ArbaletS"}, false},
          {1.92, {}, -1, false, {"ArbaletS"}, false}}},
        {"DragonTake", [](AnimationScript& a) { return a.DragonTake(1); },
         {{0, {}, -1, true, {"DragonFire"}, false},
          {0.995, {}, -1, true, {"DragonFire"}, false},
          {1.0, {"pr0"}, -1, true, {"DragonFire"}, false},
          {1.4, {"fire", "pr0"}, -1, true, {"DragonFire"}, false},
          {2.4, {"fire", "pr0"}, -1, true, {"DragonFire", "BabAx"}, false},
          {3.3, {}, -1, true, {"DragonFire", "BabAx"}, false},
          {3.8, {}, -1, false, {"DragonFire", "BabAx"}, false}}},
        {"JockerKinut", [](AnimationScript& a) { return a.JockerKinut(0); },
         {{0, {}, -1, true, {"SmexJoker"}, false},
          {1.0, {"jk1"}, -1, true, {"SmexJoker"}, false},
          {1.995, {"jk1"}, -1, true, {"SmexJoker"}, false},
          {2.0, {}, -1, false, {"SmexJoker"}, false}}},
        {"JockerTake", [](AnimationScript& a) { return a.JockerTake(1); },
         {{0, {"jk0"}, -1, false, {}, false},
          {0.15, {"jk0"}, 2, false, {}, false},
          {0.5, {"jk0"}, 2, true, {"KyklaZavod"}, false},
          {0.6, {"jk0"}, 2, true, {"KyklaZavod", "GirlSmex"}, false},
          {1.15, {"jk0"}, -1, true, {"KyklaZavod", "GirlSmex"}, false},
          {1.25, {"jk0"}, -1, false, {"KyklaZavod", "GirlSmex"}, false},
          {1.52, {"jk0"}, -1, true, {"KyklaZavod", "GirlSmex", "BabAx"}, false},
          {3.02, {}, -1, true, {"KyklaZavod", "GirlSmex", "BabAx"}, false},
          {3.52, {}, -1, false, {"KyklaZavod", "GirlSmex", "BabAx"}, false}}},
        {"NOJ", [](AnimationScript& a) { return a.NOJ(); },
         {{0, {"kv1"}, -1, false, {}, false},
          {0.1, {"kv1"}, -1, true, {"TakeNojm"}, false},
          {0.55, {"kv1"}, -1, true, {"TakeNojm", "NojVotknyl"}, false},
          {1.545, {"kv1"}, -1, true, {"TakeNojm", "NojVotknyl"}, false},
          {1.55, {}, -1, true, {"TakeNojm", "NojVotknyl"}, false}}},
        {"Revolver", [](AnimationScript& a) { return a.Revolver(); },
         {{0, {"kv0"}, 3, false, {}, false},
          {0.23, {"flash1", "kv0"}, 3, true, {"RevolFire"}, false},
          {0.5, {"flash0", "kv0"}, 3, true, {"RevolFire", "RevolFire"}, false},
          {0.75, {"kv0"}, 3, true, {"RevolFire", "RevolFire"}, false},
          {1.0, {"kv0"}, -1, true, {"RevolFire", "RevolFire"}, false},
          {1.3, {}, -1, true, {"RevolFire", "RevolFire"}, false}}},
        {"SIGARET", [](AnimationScript& a) { return a.SIGARET(); },
         {{0, {"ay1"}, -1, false, {}, false},
          {0.3, {"ay1"}, -1, true, {"Cigaret"}, false},
          {2.295, {"ay1"}, -1, true, {"Cigaret"}, false},
          {2.3, {}, -1, false, {"Cigaret"}, false}}},
        {"BITA", [](AnimationScript& a) { return a.BITA(0); },
         {{0, {"ay0"}, 4, false, {}, false},
          {0.65, {"ay0", "hit"}, 4, true, {"Bita"}, false},
          {0.85, {"ay0"}, 4, true, {"Bita"}, false},
          {1.14, {"ay0", "hit"}, 4, true, {"Bita", "Bita"}, false},
          {1.29, {}, -1, true, {"Bita", "Bita"}, false}}},
    };
    // The sequences share one scene and one clock, so the state the checks read is put back before
    // each start.
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Otherwise what() would report the previous sequence's last value at moment 0.
        room->ALL->get_component<platform::Animator>()->history.clear();
        // The eight sequences that hide the hand still have it hidden at their last listed moment,
        // so it is shown again for the next one.
        room->MineStol->set_active(true);
        for (auto& [name, n] : tracked)
            n->set_active(false);
        audio().played.clear();
        // The start is kept as an absolute time and each wait is measured from it, so rounding
        // does not add up from moment to moment.
        const double t0 = engine.time();
        shows->start_routine(sequence.start(*shows));
        for (const Moment& m : sequence.timeline) {
            run_to(t0, m.at);
            SCOPED_TRACE(testing::Message() << "at " << m.at);
            EXPECT_EQ(shown_now(), sorted(m.shown));
            EXPECT_EQ(what(), m.what);
            EXPECT_EQ(shows->sounding(), m.sounding);
            EXPECT_EQ(audio().played, m.clips);
            EXPECT_EQ(room->MineStol->active_self(), m.hand);
        }
        // Over: nothing more happens, the motion is at rest and every extra figure is hidden.
        run_to(t0, sequence.timeline.back().at + 2);
        EXPECT_EQ(what(), -1);
        for (const char* extra : {"fire", "hit", "flash0", "flash1"})
            EXPECT_FALSE(tracked[extra]->active_self()) << extra;
        // Two seconds on, the list must equal that of the last moment, which rules out a late
        // clip.
        EXPECT_EQ(audio().played, sequence.timeline.back().clips);
        // What a sequence leaves sounding has ended before the next one starts.
        run_to(t0, sequence.timeline.back().at + 6);
    }
}

// The three sequences that take a rotation are started with -180 and then with 0. The order
// matters: the second start uses the same scene, so it also shows that the earlier turn does not
// remain.
TEST_F(SpecialThrows, AnotherPlayersThrowIsTurnedAndTheOwnIsNot)
{
    struct Case {
        const char* name;
        std::function<platform::Routine(AnimationScript&, float)> start;
        const char* scene;
    };
    const Case cases[] = {
        {"Arbalet", [](AnimationScript& a, float r) { return a.Arbalet(r); }, "pr1"},
        {"JockerKinut", [](AnimationScript& a, float r) { return a.JockerKinut(r); }, "jk1"},
        {"BITA", [](AnimationScript& a, float r) { return a.BITA(r); }, "ay0"},
    };
    // Turned parents do not change the world rotation the sequence sets.
    room->ALL->set_rotation(5);
    for (const Case& c : cases)
        for (float rotate : {-180.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << rotate);
            shows->start_routine(c.start(*shows, rotate));
            // Degrees compared as turns: -180 and 180 are the same rotation.
            float off = std::fmod(tracked[c.scene]->world_rotation() - rotate + 720.0f, 360.0f);
            // `off` is the difference folded into one turn, and the shorter way round is compared.
            // A world rotation of 180 against -180 gives 180 + 180 + 720 = 1080, which folds to 0;
            // a rounded 359.9995 counts as 0.0005.
            EXPECT_NEAR(std::min(off, 360 - off), 0, 1e-3);
            // Arbalet ends at 1.92, JockerKinut at 2.0 and BITA at 1.29, so 2.5 s lets each finish
            // before the next start.
            run_to(engine.time(), 2.5);
        }
}

// NOJ and Revolver use different scenes of the same set, so the overlap shows that neither hides
// the other's figures or cuts its clips.
TEST_F(SpecialThrows, TwoSequencesRunAtOnceOnTheirOwnObjects)
{
    const double t0 = engine.time();
    shows->start_routine(shows->NOJ());
    shows->start_routine(shows->Revolver());
    run_to(t0, 0.23);
    EXPECT_EQ(shown_now(), (std::vector<std::string>{"flash1", "kv0", "kv1"}));
    run_to(t0, 0.55);
    // The clips interleave by their own timelines: the knife's at 0.1, the shots by 0.23 and 0.5,
    // then the knife's second by 0.55.
    EXPECT_EQ(audio().played, (std::vector<std::string>{"TakeNojm", "RevolFire", "RevolFire", "NojVotknyl"}));
    run_to(t0, 1.3);
    // Revolver is over at 1.3 and has hidden its own scene, while "kv1" stays until NOJ ends at
    // 1.55.
    EXPECT_EQ(shown_now(), (std::vector<std::string>{"kv1"}));
    EXPECT_EQ(what(), -1);
    run_to(t0, 1.55);
    EXPECT_TRUE(shown_now().empty());
}

} // namespace
} // namespace durak::table::test
