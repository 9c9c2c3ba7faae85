/*
 * Builds the game's sounds from decaying sines and filtered noise, and mixes the playing ones into
 * an output buffer. Clip functions start from a silent mono buffer, add layers to it and finish by
 * setting the peak and fading the tail. ClipMixer synthesises the named clips once in its
 * constructor; after that start binds an id to a stored clip, and mix advances each active voice
 * and frees it at the clip's end. Voices hold pointers into the clip list, so that list must stay
 * put. The mixer takes no lock of its own, so callers must keep start, stop and mix from
 * overlapping.
 */
#include "platform/desktop/sound_clips.h"

#include "platform/desktop/clip_synthesis.h"
#include "platform/desktop/special_clips.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace durak::platform {

namespace {

constexpr float kTau = 6.28318530717958647692f;

// A small deterministic noise source, so every run (and every test) hears the same clip.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence depends on the seed alone.
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just under 2, so the
        // result lies in [-1, 1): a shifted state of 0 gives -1, and 2^23 gives 0.
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t m_state;
};

std::vector<float> silence(int rate, float seconds)
{
    // At least one sample, so a clip buffer is never empty. At 8000 Hz, 0.09 s gives about 720
    // samples.
    return std::vector<float>(static_cast<std::size_t>(std::max(1.0f, seconds * static_cast<float>(rate))), 0.0f);
}

// The peak is set here, so the amplitudes inside a clip matter only relative to one another. The
// 64-sample fade takes the last sample to exactly zero.
void normalize(std::vector<float>& s, float peak) { normalize_clip(s, peak, 64); }

// Adds a decaying sine: a struck, bell-like partial.
void partial(std::vector<float>& s, int rate, float start, float hz, float amplitude, float decay)
{
    // A start beyond the end of the buffer adds nothing, because the loop below never runs.
    std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    for (std::size_t i = from; i < s.size(); ++i) {
        float t = static_cast<float>(i - from) / static_cast<float>(rate);
        // Ramps from 0 to 1 in half a millisecond, so the partial does not begin with a step.
        float attack = std::min(1.0f, t * 2000.0f);
        // Adds rather than assigns, so partials and bursts can be layered in one buffer. `decay`
        // is the time in seconds for the level to fall to 1/e, not the length of the sound.
        s[i] += amplitude * attack * std::exp(-t / decay) * std::sin(kTau * hz * t);
    }
}

// Filtered noise between two one-pole filters: a band of noise around `low` .. `high` Hz.
void noise_burst(std::vector<float>& s, int rate, float start, float length, float low, float high, float amplitude,
                 float decay, std::uint32_t seed)
{
    Noise noise(seed);
    // Each coefficient stays between 0 and 1 for a positive cutoff, so the filter remains stable
    // even when the cutoff exceeds half the sample rate: 9000 Hz at a rate of 8000 gives about
    // 0.0009, which lets nearly everything through.
    float a_high = std::exp(-kTau * high / static_cast<float>(rate));
    float a_low = std::exp(-kTau * low / static_cast<float>(rate));
    float lp = 0, lp_low = 0;
    std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    // Clamped to the buffer, so a burst that would run past the clip's end is cut there.
    std::size_t to = std::min(s.size(), from + static_cast<std::size_t>(length * static_cast<float>(rate)));
    for (std::size_t i = from; i < to; ++i) {
        float t = static_cast<float>(i - from) / static_cast<float>(rate);
        float x = noise.next();
        lp = (1 - a_high) * x + a_high * lp;            // below `high`
        lp_low = (1 - a_low) * lp + a_low * lp_low;     // below `low`
        // What passes the upper filter minus what also passes the lower one leaves the band
        // between them.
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
    // Two strikes 75 ms apart, the second higher, louder and longer. The overtone at 2.76 times
    // the pitch is not a whole multiple, which makes the ring metallic.
    auto s = silence(rate, 0.45f);
    partial(s, rate, 0.0f, 1975.5f, 0.6f, 0.06f);
    partial(s, rate, 0.0f, 1975.5f * 2.76f, 0.12f, 0.03f);
    partial(s, rate, 0.075f, 2637.0f, 0.8f, 0.14f);
    partial(s, rate, 0.075f, 2637.0f * 2.76f, 0.15f, 0.05f);
    normalize(s, 0.6f);
    return s;
}

// One tick of a clock: a short high knock.
void tick_at(std::vector<float>& s, int rate, float at, float hz, float amplitude)
{
    partial(s, rate, at, hz, amplitude, 0.006f);
    partial(s, rate, at, hz * 2.3f, amplitude * 0.3f, 0.003f);
    // The seed comes from the tick's time, so the whole seconds used below give 5, 105, 205 and so
    // on, and the knocks do not share the same noise.
    noise_burst(s, rate, at, 0.012f, 3000, 9000, amplitude * 0.5f, 0.002f, static_cast<std::uint32_t>(at * 100) + 5);
}

// The last six seconds of a move: a tick a second, tick and tock in turn, the last three sharper.
std::vector<float> tick(int rate)
{
    // The last tick starts at 5.0 s, which leaves 0.9 s for it to die away.
    auto s = silence(rate, 5.9f);
    for (int i = 0; i < 6; ++i) {
        bool urgent = i >= 3;
        // Even ticks are high and odd ones low; the last three are raised by a quarter. Tick 3 is
        // 1250 * 1.25 = 1562.5 Hz and tick 4 is 1650 * 1.25 = 2062.5 Hz.
        float hz = (i % 2 == 0 ? 1650.0f : 1250.0f) * (urgent ? 1.25f : 1.0f);
        tick_at(s, rate, static_cast<float>(i), hz, urgent ? 1.0f : 0.7f);
    }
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
        // The cutoff climbs from 400 to 3400 Hz, slowly at first because t is squared. The filter
        // coefficient has to be worked out again for every sample.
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
        // Maps the noise from [-1, 1) to [0, 1).
        float u = 0.5f + 0.5f * spark.next();
        // Squaring u crowds the crackles toward the start: u = 0.5 lands at 0.7125 s, while the
        // whole range runs from 0.5 to 1.35 s. Later crackles are also quieter, through the
        // amplitude factor below.
        float at = 0.5f + 0.85f * u * u;
        noise_burst(s, rate, at, 0.012f, 2500, 9000, 0.35f * (1.3f - at * 0.5f), 0.003f, static_cast<std::uint32_t>(k + 200));
    }
    normalize(s, 0.8f);
    return s;
}

// A soft square-ish note: the fundamental with its odd harmonics.
void note(std::vector<float>& s, int rate, float at, float hz, float amplitude, float decay)
{
    partial(s, rate, at, hz, amplitude, decay);
    partial(s, rate, at, hz * 3, amplitude * 0.2f, decay * 0.6f);
    partial(s, rate, at, hz * 5, amplitude * 0.08f, decay * 0.4f);
}

// The music of the results screen: a bright fanfare over a bass line, ending on a held chord.
std::vector<float> win(int rate)
{
    auto s = silence(rate, 4.6f);
    struct Note {
        // `length` is passed to note as its decay time, so a note is not cut off after it but
        // rings on, fading, under the notes that follow.
        float at, hz, length;
    };
    // C E G C' — G A B — C' E' held; 523 Hz is the C above middle C.
    const Note melody[] = {{0.0f, 523.25f, 0.18f}, {0.15f, 659.25f, 0.18f}, {0.30f, 783.99f, 0.18f},
                           {0.45f, 1046.5f, 0.45f}, {1.05f, 783.99f, 0.16f}, {1.20f, 880.0f, 0.16f},
                           {1.35f, 987.77f, 0.16f}, {1.50f, 1046.5f, 0.35f}, {1.95f, 1318.5f, 1.2f}};
    for (const Note& n : melody)
        note(s, rate, n.at, n.hz, 0.55f, n.length);
    // The last bass note starts at 1.95 s, together with the melody's last note, the chord and the
    // shimmer, so all four must move together if the ending is shifted.
    const Note bass[] = {{0.0f, 130.81f, 0.5f}, {0.45f, 196.0f, 0.5f}, {1.05f, 146.83f, 0.4f},
                         {1.50f, 196.0f, 0.4f}, {1.95f, 130.81f, 1.4f}};
    for (const Note& n : bass)
        note(s, rate, n.at, n.hz, 0.45f, n.length);
    // The final chord, held and fading.
    for (float hz : {523.25f, 659.25f, 783.99f})
        note(s, rate, 1.95f, hz, 0.22f, 1.1f);
    // A light shimmer of cymbal over the chord.
    noise_burst(s, rate, 1.95f, 2.4f, 5000, 12000, 0.25f, 0.6f, 31);
    normalize(s, 0.6f);
    return s;
}

// A card slid off the stock toward a player.
std::vector<float> deal(int rate)
{
    auto s = silence(rate, 0.07f);
    noise_burst(s, rate, 0, 0.07f, 900, 4000, 1.0f, 0.018f, 41);
    normalize(s, 0.45f);
    return s;
}

// A card laid on the table: the slap of its face and a little thump of the felt.
std::vector<float> throw_card(int rate)
{
    auto s = silence(rate, 0.13f);
    noise_burst(s, rate, 0, 0.13f, 1200, 7000, 1.0f, 0.02f, 43);
    partial(s, rate, 0, 140, 0.35f, 0.03f);
    normalize(s, 0.65f);
    return s;
}

// A card laid on another: two quick slaps, the second sharper.
std::vector<float> beat(int rate)
{
    auto s = silence(rate, 0.16f);
    noise_burst(s, rate, 0, 0.05f, 1000, 5000, 0.7f, 0.012f, 47);
    noise_burst(s, rate, 0.045f, 0.11f, 1800, 9000, 1.0f, 0.02f, 53);
    partial(s, rate, 0.045f, 220, 0.3f, 0.025f);
    normalize(s, 0.7f);
    return s;
}

// The table's cards swept into a hand: a run of swishes falling in pitch.
std::vector<float> take(int rate)
{
    auto s = silence(rate, 0.42f);
    for (int i = 0; i < 4; ++i) {
        float at = 0.07f * static_cast<float>(i);
        // Only the upper edge of the band falls, 6000, 5100, 4200, 3300 Hz, and it stays above the
        // fixed lower edge of 700. Each swish lasts 0.12 s but starts 0.07 s after the previous
        // one, so they overlap.
        float top = 6000.0f - 900.0f * static_cast<float>(i);
        noise_burst(s, rate, at, 0.12f, 700, top, 0.8f, 0.03f, static_cast<std::uint32_t>(61 + i));
    }
    normalize(s, 0.6f);
    return s;
}

// The bout's cards going off to the discard pile: one long whoosh.
std::vector<float> discard(int rate)
{
    auto s = silence(rate, 0.5f);
    Noise noise(71);
    float lp = 0, lp_low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(s.size());
        // Half a sine over the clip: the cutoff goes from 800 Hz up to 5000 in the middle and
        // back. The same curve shapes the loudness below, so the whoosh begins and ends near
        // silence.
        float cutoff = 800 + 4200 * std::sin(3.14159265f * t);
        float a = std::exp(-kTau * cutoff / static_cast<float>(rate));
        float a_low = std::exp(-kTau * 400 / static_cast<float>(rate));
        lp = (1 - a) * noise.next() + a * lp;
        lp_low = (1 - a_low) * lp + a_low * lp_low;
        s[i] += (lp - lp_low) * std::sin(3.14159265f * t);
    }
    normalize(s, 0.5f);
    return s;
}

// A soft "no": two low round notes, falling.
std::vector<float> refused(int rate)
{
    auto s = silence(rate, 0.36f);
    for (auto [at, hz] : {std::pair{0.0f, 392.0f}, std::pair{0.13f, 293.66f}}) {
        std::size_t from = static_cast<std::size_t>(at * static_cast<float>(rate));
        for (std::size_t i = from; i < s.size(); ++i) {
            float t = static_cast<float>(i - from) / static_cast<float>(rate);
            float swell = std::min(1.0f, t * 60.0f);  // no hard attack
            // The second sine, an octave up at a fifth of the level, adds a little colour. The
            // second note is added over the fading tail of the first.
            s[i] += swell * std::exp(-t / 0.07f) * (std::sin(kTau * hz * t) + 0.2f * std::sin(kTau * 2 * hz * t));
        }
    }
    normalize(s, 0.4f);
    return s;
}

// A soft "pop" under a bubble at the table: one round note rising a little, with no attack.
std::vector<float> bubble(int rate)
{
    auto s = silence(rate, 0.22f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float hz = 660.0f + 240.0f * std::min(1.0f, t / 0.06f);
        // The level takes 12.5 ms to rise, which keeps the start soft.
        s[i] = std::min(1.0f, t * 80.0f) * std::exp(-t / 0.05f) * std::sin(kTau * hz * t);
    }
    normalize(s, 0.35f);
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
            // The first three terms of a square wave, the odd harmonics at 1, 1/3 and 1/5, give
            // the buzz its rough tone. Two such bursts of 0.11 s leave a 40 ms gap between them.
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
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all{"flick", "coin",  "Timer", "firework", "click",   "win",    "error",
                                     "deal",  "throw", "beat",  "take",     "discard", "refused", "bubble"};
        // The two calls form a valid range only if special_clip_names() returns the same list each
        // time.
        all.insert(all.end(), special_clip_names().begin(), special_clip_names().end());
        return all;
    }();
    return names;
}

std::vector<float> synthesize_clip(std::string_view name, int rate)
{
    // The same limits as in ClipMixer's constructor, so a direct caller gets a usable rate too.
    rate = std::clamp(rate, 8000, 192000);
    if (name == "flick") return flick(rate);
    if (name == "coin") return coin(rate);
    if (name == "Timer") return tick(rate);
    if (name == "firework") return firework(rate);
    if (name == "click") return click(rate);
    if (name == "win") return win(rate);
    if (name == "error") return error_buzz(rate);
    if (name == "deal") return deal(rate);
    if (name == "throw") return throw_card(rate);
    if (name == "beat") return beat(rate);
    if (name == "take") return take(rate);
    if (name == "discard") return discard(rate);
    if (name == "refused") return refused(rate);
    if (name == "bubble") return bubble(rate);
    // Names not matched above go to the special clips. A new table clip needs both a branch here
    // and an entry in sound_clip_names, since the mixer loads only listed names. Matching is
    // case-sensitive: "Timer", not "timer".
    return synthesize_special_clip(name, rate);
}

// ---- Mixing ----------------------------------------------------------------------------------------

ClipMixer::ClipMixer(int sample_rate) : m_rate(std::clamp(sample_rate, 8000, 192000))
{
    // Synthesis uses the clamped m_rate, not the argument. Doing it all here means that start and
    // mix never have to generate a clip.
    for (const std::string& name : sound_clip_names())
        m_clips.push_back({name, synthesize_clip(name, m_rate)});
}

const ClipMixer::Clip* ClipMixer::find(std::string_view name) const
{
    // The pointer refers to the stored element itself, and voices keep it while they play.
    for (const Clip& c : m_clips)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool ClipMixer::has_clip(std::string_view name) const { return find(name) != nullptr; }

std::size_t ClipMixer::clip_length(std::string_view name) const
{
    const Clip* c = find(name);
    // Counted in mono samples at the mixer's rate; an unknown name gives 0.
    return c ? c->samples.size() : 0;
}

bool ClipMixer::start(PlaybackId id, std::string_view name, float volume)
{
    const Clip* clip = find(name);
    // Id 0 marks a free voice, so it cannot name a playing one.
    if (!clip || id == 0)
        return false;
    Voice* slot = nullptr;
    for (Voice& v : m_voices)
        if (v.id == 0) {
            slot = &v;
            break;
        }
    if (!slot) {
        // With every voice busy, the lowest id is replaced, which is the oldest sound as long as
        // the caller hands out rising ids. With 4, 7 and 9 playing, 4 is cut off.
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
    // Goes through all voices without stopping at the first match, so an id started twice is
    // silenced completely.
    for (Voice& v : m_voices)
        if (v.id == id && id != 0)
            v = Voice{};
}

bool ClipMixer::is_playing(PlaybackId id) const
{
    // Without this check, 0 would match any free voice and report it as playing.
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
    // On these arguments the buffer is left untouched, not cleared.
    if (!out || frames <= 0 || channels <= 0)
        return;
    // Voices are added into the buffer, so it must start at zero; with none playing, the result is
    // silence.
    std::fill(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
    for (Voice& v : m_voices) {
        if (v.id == 0)
            continue;
        const std::vector<float>& samples = v.clip->samples;
        // The subtraction cannot wrap, because a voice that reaches its end is freed below, before
        // the next call. A 720-sample clip mixed 512 frames at a time gives 512, then 208, and
        // then its voice is free.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames), samples.size() - v.position);
        for (std::size_t f = 0; f < n; ++f) {
            // Clips are mono: the same value goes to every channel of the interleaved frame.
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
