#include "platform/desktop/sound_clips.h"

#include "platform/desktop/special_clips.h"

#include <algorithm>
#include <cmath>

namespace durak::platform {

namespace {

constexpr float kTau = 6.28318530717958647692f;

// A small deterministic noise source, so every run (and every test) hears the same clip.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t m_state;
};

std::vector<float> silence(int rate, float seconds)
{
    return std::vector<float>(static_cast<std::size_t>(std::max(1.0f, seconds * static_cast<float>(rate))), 0.0f);
}

void normalize(std::vector<float>& s, float peak)
{
    float top = 0;
    for (float v : s)
        top = std::max(top, std::fabs(v));
    if (top > 0)
        for (float& v : s)
            v *= peak / top;
    // A few samples of fade at the end, so no clip stops with a click.
    std::size_t fade = std::min<std::size_t>(s.size(), 64);
    for (std::size_t i = 0; i < fade; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
}

// Adds a decaying sine: a struck, bell-like partial.
void partial(std::vector<float>& s, int rate, float start, float hz, float amplitude, float decay)
{
    std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    for (std::size_t i = from; i < s.size(); ++i) {
        float t = static_cast<float>(i - from) / static_cast<float>(rate);
        float attack = std::min(1.0f, t * 2000.0f);
        s[i] += amplitude * attack * std::exp(-t / decay) * std::sin(kTau * hz * t);
    }
}

// Filtered noise between two one-pole filters: a band of noise around `low` .. `high` Hz.
void noise_burst(std::vector<float>& s, int rate, float start, float length, float low, float high, float amplitude,
                 float decay, std::uint32_t seed)
{
    Noise noise(seed);
    float a_high = std::exp(-kTau * high / static_cast<float>(rate));
    float a_low = std::exp(-kTau * low / static_cast<float>(rate));
    float lp = 0, lp_low = 0;
    std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    std::size_t to = std::min(s.size(), from + static_cast<std::size_t>(length * static_cast<float>(rate)));
    for (std::size_t i = from; i < to; ++i) {
        float t = static_cast<float>(i - from) / static_cast<float>(rate);
        float x = noise.next();
        lp = (1 - a_high) * x + a_high * lp;            // below `high`
        lp_low = (1 - a_low) * lp + a_low * lp_low;     // below `low`
        float band = lp - lp_low;
        float attack = std::min(1.0f, t * 1500.0f);
        s[i] += amplitude * attack * std::exp(-t / decay) * band;
    }
}

std::vector<float> flick(int rate)
{
    auto s = silence(rate, 0.09f);
    noise_burst(s, rate, 0, 0.09f, 1800, 6500, 1.0f, 0.012f, 11);
    partial(s, rate, 0, 190, 0.25f, 0.02f);
    normalize(s, 0.7f);
    return s;
}

std::vector<float> coin(int rate)
{
    auto s = silence(rate, 0.45f);
    partial(s, rate, 0.0f, 1975.5f, 0.6f, 0.06f);
    partial(s, rate, 0.0f, 1975.5f * 2.76f, 0.12f, 0.03f);
    partial(s, rate, 0.075f, 2637.0f, 0.8f, 0.14f);
    partial(s, rate, 0.075f, 2637.0f * 2.76f, 0.15f, 0.05f);
    normalize(s, 0.6f);
    return s;
}

std::vector<float> tick(int rate)
{
    auto s = silence(rate, 0.035f);
    partial(s, rate, 0, 1650, 1.0f, 0.004f);
    noise_burst(s, rate, 0, 0.01f, 3000, 9000, 0.5f, 0.002f, 5);
    normalize(s, 0.55f);
    return s;
}

std::vector<float> click(int rate)
{
    auto s = silence(rate, 0.02f);
    partial(s, rate, 0, 2900, 1.0f, 0.0018f);
    partial(s, rate, 0, 900, 0.4f, 0.003f);
    normalize(s, 0.5f);
    return s;
}

std::vector<float> firework(int rate)
{
    auto s = silence(rate, 1.5f);
    // The rising whoosh of the launch: noise whose band climbs.
    Noise noise(7);
    float lp = 0;
    std::size_t launch = static_cast<std::size_t>(0.38f * static_cast<float>(rate));
    for (std::size_t i = 0; i < launch && i < s.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(launch);
        float cutoff = 400 + 3000 * t * t;
        float a = std::exp(-kTau * cutoff / static_cast<float>(rate));
        lp = (1 - a) * noise.next() + a * lp;
        s[i] += 0.35f * t * lp;
    }
    // The bang.
    noise_burst(s, rate, 0.4f, 0.6f, 60, 2500, 1.6f, 0.12f, 21);
    partial(s, rate, 0.4f, 70, 0.9f, 0.18f);
    // Crackles, thinning out.
    Noise spark(99);
    for (int k = 0; k < 60; ++k) {
        float u = 0.5f + 0.5f * spark.next();
        float at = 0.5f + 0.85f * u * u;
        noise_burst(s, rate, at, 0.012f, 2500, 9000, 0.35f * (1.3f - at * 0.5f), 0.003f, static_cast<std::uint32_t>(k + 200));
    }
    normalize(s, 0.8f);
    return s;
}

std::vector<float> win(int rate)
{
    auto s = silence(rate, 1.3f);
    const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) {
        float at = 0.13f * static_cast<float>(i);
        float decay = i == 3 ? 0.45f : 0.22f;
        // A bright tone: the fundamental with its odd harmonics, like a soft square.
        partial(s, rate, at, notes[i], 0.6f, decay);
        partial(s, rate, at, notes[i] * 3, 0.12f, decay * 0.6f);
        partial(s, rate, at, notes[i] * 5, 0.05f, decay * 0.4f);
    }
    // The final chord under the top note.
    partial(s, rate, 0.39f, 523.25f, 0.3f, 0.5f);
    partial(s, rate, 0.39f, 659.25f, 0.25f, 0.5f);
    partial(s, rate, 0.39f, 783.99f, 0.25f, 0.5f);
    normalize(s, 0.6f);
    return s;
}

std::vector<float> error_buzz(int rate)
{
    auto s = silence(rate, 0.3f);
    for (float at : {0.0f, 0.15f}) {
        std::size_t from = static_cast<std::size_t>(at * static_cast<float>(rate));
        std::size_t to = std::min(s.size(), from + static_cast<std::size_t>(0.11f * static_cast<float>(rate)));
        for (std::size_t i = from; i < to; ++i) {
            float t = static_cast<float>(i - from) / static_cast<float>(rate);
            float square = std::sin(kTau * 220 * t) + std::sin(kTau * 660 * t) / 3 + std::sin(kTau * 1100 * t) / 5;
            s[i] += square * std::min(1.0f, t * 400) * std::exp(-t / 0.08f);
        }
    }
    normalize(s, 0.45f);
    return s;
}

} // namespace

const std::vector<std::string>& sound_clip_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all{"flick", "coin", "Timer", "firework", "click", "win", "error"};
        all.insert(all.end(), special_clip_names().begin(), special_clip_names().end());
        return all;
    }();
    return names;
}

std::vector<float> synthesize_clip(std::string_view name, int rate)
{
    rate = std::clamp(rate, 8000, 192000);
    if (name == "flick") return flick(rate);
    if (name == "coin") return coin(rate);
    if (name == "Timer") return tick(rate);
    if (name == "firework") return firework(rate);
    if (name == "click") return click(rate);
    if (name == "win") return win(rate);
    if (name == "error") return error_buzz(rate);
    return synthesize_special_clip(name, rate);
}

// ---- Mixing ----------------------------------------------------------------------------------------

ClipMixer::ClipMixer(int sample_rate) : m_rate(std::clamp(sample_rate, 8000, 192000))
{
    for (const std::string& name : sound_clip_names())
        m_clips.push_back({name, synthesize_clip(name, m_rate)});
}

const ClipMixer::Clip* ClipMixer::find(std::string_view name) const
{
    for (const Clip& c : m_clips)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool ClipMixer::has_clip(std::string_view name) const { return find(name) != nullptr; }

std::size_t ClipMixer::clip_length(std::string_view name) const
{
    const Clip* c = find(name);
    return c ? c->samples.size() : 0;
}

bool ClipMixer::start(PlaybackId id, std::string_view name, float volume)
{
    const Clip* clip = find(name);
    if (!clip || id == 0)
        return false;
    Voice* slot = nullptr;
    for (Voice& v : m_voices)
        if (v.id == 0) {
            slot = &v;
            break;
        }
    if (!slot) {
        slot = &m_voices[0];
        for (Voice& v : m_voices)
            if (v.id < slot->id)
                slot = &v;
    }
    *slot = Voice{id, clip, 0, std::clamp(volume, 0.0f, 1.0f)};
    return true;
}

void ClipMixer::stop(PlaybackId id)
{
    for (Voice& v : m_voices)
        if (v.id == id && id != 0)
            v = Voice{};
}

bool ClipMixer::is_playing(PlaybackId id) const
{
    if (id == 0)
        return false;
    for (const Voice& v : m_voices)
        if (v.id == id)
            return true;
    return false;
}

int ClipMixer::playing() const
{
    int n = 0;
    for (const Voice& v : m_voices)
        n += v.id != 0;
    return n;
}

void ClipMixer::mix(float* out, int frames, int channels)
{
    if (!out || frames <= 0 || channels <= 0)
        return;
    std::fill(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
    for (Voice& v : m_voices) {
        if (v.id == 0)
            continue;
        const std::vector<float>& samples = v.clip->samples;
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames), samples.size() - v.position);
        for (std::size_t f = 0; f < n; ++f) {
            float value = samples[v.position + f] * v.volume;
            for (int c = 0; c < channels; ++c)
                out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] += value;
        }
        v.position += n;
        if (v.position >= samples.size())
            v = Voice{};
    }
    // Many clips at once may add up past full scale; clip softly rather than wrap.
    for (std::size_t i = 0, total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels); i < total; ++i)
        if (std::fabs(out[i]) > 0.9f)
            out[i] = std::tanh(out[i]);
}

} // namespace durak::platform
