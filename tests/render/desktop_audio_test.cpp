// The desktop audio device and its clips (src/platform/desktop): they live with the window's tests
// because the platform layer's tests build without SDL.

#include "platform/desktop/sdl_audio.h"
#include "platform/desktop/sound_clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/log.h"

namespace durak::platform {
namespace {

// Checks sound in three stages: clips are synthesized from a name and a sample rate, a ClipMixer
// turns started voices into interleaved float frames, and SdlAudio plays against a driver picked
// through the environment. The mixer tests pull frames by hand, so a voice advances only by the
// frames a test asks for and nothing waits for real time. The device tests set the driver and
// start capturing the log before they construct SdlAudio, because its constructor already depends
// on the one and may write to the other.
TEST(SoundClips, EveryClipLastsWhatItsNamePromisesIsAudibleAndWithinFullScale)
{
    // Seconds: effects are short, the move timer ticks through its last six seconds, music lasts.
    const std::map<std::string, std::pair<double, double>> lasts{
        {"flick", {0.05, 0.2}},  {"coin", {0.2, 0.6}},  {"Timer", {5.5, 6.0}},  {"firework", {1, 2}},
        {"click", {0.01, 0.1}},  {"win", {3, 6}},       {"error", {0.2, 0.5}},  {"deal", {0.03, 0.15}},
        {"throw", {0.05, 0.2}},  {"beat", {0.08, 0.25}}, {"take", {0.25, 0.6}}, {"discard", {0.3, 0.8}},
        {"refused", {0.2, 0.5}}, {"bubble", {0.1, 0.3}},
        // The special throws' clips: each as long as the moment of its scene that it sounds.
        {"Shar", {0.15, 0.5}},    {"Pika", {0.3, 0.8}},      {"Molniya", {1, 2}},     {"ArbaletS", {0.5, 1.2}},
        {"DragonFire", {1.5, 2}}, {"BabAx", {1, 2}},         {"SmexJoker", {1.5, 2}}, {"KyklaZavod", {0.05, 0.3}},
        {"GirlSmex", {0.4, 1}},   {"TakeNojm", {0.3, 0.6}},  {"NojVotknyl", {0.4, 0.9}}, {"RevolFire", {0.25, 0.6}},
        {"Cigaret", {1.5, 2}},    {"Bita", {0.2, 0.5}}};
    // Together with the lookup of each name below, this ties the table to the clip list: a new
    // clip fails here until it is given a range.
    EXPECT_EQ(lasts.size(), sound_clip_names().size());
    std::set<std::vector<float>> distinct;
    for (const std::string& name : sound_clip_names()) {
        SCOPED_TRACE(name);
        std::vector<float> clip = synthesize_clip(name, 48000);
        ASSERT_FALSE(clip.empty());
        ASSERT_TRUE(lasts.contains(name));
        double seconds = static_cast<double>(clip.size()) / 48000;
        EXPECT_GE(seconds, lasts.at(name).first);
        EXPECT_LE(seconds, lasts.at(name).second);
        float peak = 0;
        double energy = 0;
        for (float s : clip) {
            // Needed before the peak: std::max(peak, NaN) returns peak, so a NaN sample would
            // leave the peak looking normal.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            energy += static_cast<double>(s) * s;
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.3f);
        // The mean square catches a clip that is nearly silent but for one spike: a single 0.5 in
        // 4800 samples passes the peak check, yet averages only about 5.2e-5.
        EXPECT_GT(energy / static_cast<double>(clip.size()), 1e-4);
        EXPECT_LT(std::fabs(clip.back()), 1e-3f);  // ends without a click
        distinct.insert(clip);
    }
    EXPECT_EQ(distinct.size(), sound_clip_names().size()) << "every clip a sound of its own";
    EXPECT_TRUE(synthesize_clip("fanfare", 48000).empty());
}

TEST(SoundClips, TheRateSetsTheLengthNotThePitchOrDuration)
{
    // Sample count over rate gives seconds; the tolerance of 1 ms is about 22 samples at 22050 Hz.
    EXPECT_NEAR(static_cast<double>(synthesize_clip("coin", 22050).size()) / 22050,
                static_cast<double>(synthesize_clip("coin", 48000).size()) / 48000, 1e-3);
}

// ---- Mixing ----------------------------------------------------------------------------------------

struct Mixer : ::testing::Test {
    ClipMixer mixer{8000};
    std::vector<float> out;
    void run(int frames, int channels = 2)
    {
        // 99 lies far outside full scale, so a sample that mix() leaves unwritten stands out.
        out.assign(static_cast<std::size_t>(frames * channels), 99.0f);
        mixer.mix(out.data(), frames, channels);
    }
};

TEST_F(Mixer, AVoicePlaysForExactlyItsClipsLength)
{
    std::size_t length = mixer.clip_length("click");
    // Also guards the subtraction below: a length of 0 would ask run() for -1 frames.
    ASSERT_GT(length, 10u);
    ASSERT_TRUE(mixer.start(1, "click", 1));
    run(static_cast<int>(length) - 1);
    EXPECT_TRUE(mixer.is_playing(1));
    // The voice ends in the very call that uses up its last frame, not in the one after.
    run(1);
    EXPECT_FALSE(mixer.is_playing(1));
    run(16);
    for (float s : out)
        EXPECT_EQ(s, 0.0f);                     // silence once nothing plays, not old samples
}

TEST_F(Mixer, EveryChannelGetsTheMonoMixScaledByVolume)
{
    ClipMixer loud(8000), quiet(8000);
    loud.start(1, "coin", 1);
    quiet.start(1, "coin", 0.25f);
    std::vector<float> a(200), b(200);
    loud.mix(a.data(), 100, 2);
    quiet.mix(b.data(), 100, 2);
    for (int f = 0; f < 100; ++f) {
        // Frame f sits at 2f and 2f + 1, one sample per channel.
        EXPECT_EQ(a[f * 2], a[f * 2 + 1]);
        EXPECT_NEAR(b[f * 2], a[f * 2] * 0.25f, 1e-6f);
    }
}

TEST_F(Mixer, VoicesAddUpAndStopAlone)
{
    ClipMixer one(8000);
    one.start(1, "Timer", 1);
    std::vector<float> single(50);
    one.mix(single.data(), 50, 1);
    // Both voices start before any mixing, so they run in step and two halves add up to the single
    // full-volume voice.
    mixer.start(1, "Timer", 0.5f);
    mixer.start(2, "Timer", 0.5f);
    run(50, 1);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(out[i], single[i], 1e-5f);
    mixer.stop(1);
    EXPECT_FALSE(mixer.is_playing(1));
    EXPECT_TRUE(mixer.is_playing(2));
}

TEST_F(Mixer, UnknownClipsPlayNothingAndAFullMixerDropsTheOldestVoice)
{
    EXPECT_FALSE(mixer.start(1, "fanfare", 1));
    EXPECT_FALSE(mixer.is_playing(1));
    // Nothing is mixed between the starts, so no voice can run out by itself; the one extra start
    // must push out id 1.
    for (PlaybackId id = 1; id <= ClipMixer::kMaxVoices + 1; ++id)
        ASSERT_TRUE(mixer.start(id, "firework", 1));
    EXPECT_EQ(mixer.playing(), ClipMixer::kMaxVoices);
    EXPECT_FALSE(mixer.is_playing(1));
    EXPECT_TRUE(mixer.is_playing(2));
    EXPECT_TRUE(mixer.is_playing(ClipMixer::kMaxVoices + 1));
}

// ---- The SDL device ------------------------------------------------------------------------------

struct DriverScope {
    // Declare it before the SdlAudio it is meant for, so the variable is set when the device opens
    // and outlives it.
    explicit DriverScope(const char* driver) { ::setenv("SDL_AUDIODRIVER", driver, 1); }
    ~DriverScope() { ::unsetenv("SDL_AUDIODRIVER"); }
};

TEST(SdlAudio, PlaysOnTheDummyDriverAndLogsAnUnknownClipOnce)
{
    DriverScope driver("dummy");
    LogCapture log;
    SdlAudio audio;
    ASSERT_TRUE(audio.has_output()) << log.text();
    PlaybackId a = audio.play("firework", 1);
    EXPECT_NE(a, 0u);
    audio.stop(a);
    EXPECT_FALSE(audio.is_playing(a));
    PlaybackId b = audio.play("fanfare", 1);
    PlaybackId c = audio.play("fanfare", 1);
    EXPECT_NE(b, c);
    EXPECT_FALSE(audio.is_playing(b));
    std::string text = log.text();
    // A second search from just past the first hit shows that two plays logged the name once.
    std::size_t first = text.find("fanfare");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("fanfare", first + 1), std::string::npos);
}

TEST(SdlAudio, WithoutAnOutputItLogsOnceAndPlaysNothing)
{
    DriverScope driver("no-such-driver");
    LogCapture log;
    SdlAudio audio;
    EXPECT_FALSE(audio.has_output());
    EXPECT_TRUE(log.contains("audio: no sound"));
    // Taken after construction, so the final comparison covers only what play, is_playing and stop
    // might add.
    std::string before = log.text();
    PlaybackId a = audio.play("coin", 1);
    PlaybackId b = audio.play("coin", 1);
    EXPECT_NE(a, b);
    EXPECT_FALSE(audio.is_playing(a));
    audio.stop(a);
    EXPECT_EQ(log.text(), before);
}

} // namespace
} // namespace durak::platform
