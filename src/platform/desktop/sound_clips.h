#pragma once
// The game's sound clips, made by code: short mono recordings synthesised at the output's sample
// rate, and a mixer that plays any number of them at once. The mixer knows nothing of SDL, so it
// can be driven sample by sample in tests; SdlAudio (sdl_audio.h) feeds it to the sound card.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace durak::platform {

// ---- The clips -------------------------------------------------------------------------------------

// Every clip name, in the order of docs/sprites.md: "flick", "coin", "Timer", "firework", "click",
// "win", "error", "deal", "throw", "beat", "take", "discard", "refused".
const std::vector<std::string>& sound_clip_names();

// The clip's samples (mono, −1..1) at that rate; empty for a name that is not a clip.
std::vector<float> synthesize_clip(std::string_view name, int sample_rate);

// ---- Mixing ----------------------------------------------------------------------------------------

class ClipMixer {
public:
    static constexpr int kMaxVoices = 32;

    // Synthesises every clip at sample_rate.
    explicit ClipMixer(int sample_rate);

    int sample_rate() const { return m_rate; }
    bool has_clip(std::string_view name) const;
    // Length of a clip in samples; 0 for an unknown one.
    std::size_t clip_length(std::string_view name) const;

    // Starts a voice under `id`; false (and nothing plays) for an unknown clip. With every voice
    // busy the oldest one gives way. Volume is clamped to 0..1.
    bool start(PlaybackId id, std::string_view clip, float volume);
    void stop(PlaybackId id);
    bool is_playing(PlaybackId id) const;
    int playing() const;                               // voices sounding now

    // Writes `frames` frames of `channels` interleaved samples (the mono mix on every channel),
    // advancing every voice; silence when nothing plays.
    void mix(float* out, int frames, int channels);

private:
    struct Clip {
        std::string name;
        std::vector<float> samples;
    };
    struct Voice {
        PlaybackId id = 0;                             // 0: free
        const Clip* clip = nullptr;
        std::size_t position = 0;
        float volume = 1;
    };
    const Clip* find(std::string_view name) const;

    int m_rate;
    std::vector<Clip> m_clips;
    std::array<Voice, kMaxVoices> m_voices{};
};

} // namespace durak::platform
