// The fourteen clips of the special throws and takes, synthesised like the table's own clips: short
// mono recordings built from decaying tones, bands of noise and pitch sweeps. Each is about as long
// as its sequence lets it sound before the sequence stops it, and none is longer than two seconds:
// the longer scenes carry on in silence or under the next clip.

#include "platform/desktop/special_clips.h"

#include "platform/desktop/clip_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace durak::platform {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

class Clip {
public:
    Clip(int rate, float seconds) : m_rate(rate), m_s(static_cast<std::size_t>(std::max(1.0f, seconds * static_cast<float>(rate))), 0.0f) {}

    float seconds_at(std::size_t i) const { return static_cast<float>(i) / static_cast<float>(m_rate); }
    std::size_t at(float seconds) const { return std::min(m_s.size(), static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(m_rate))); }

    // A tone whose pitch glides from hz0 to hz1, with an attack and an exponential fall.
    void tone(float start, float length, float hz0, float hz1, float amplitude, float decay, float harmonics = 0)
    {
        float phase = 0;
        for (std::size_t i = at(start); i < at(start + length); ++i) {
            float t = seconds_at(i) - start;
            float k = std::clamp(t / length, 0.0f, 1.0f);
            float hz = hz0 + (hz1 - hz0) * k;
            phase += kTwoPi * hz / static_cast<float>(m_rate);
            float env = std::min(1.0f, t * 400.0f) * std::exp(-t / decay);
            float v = std::sin(phase) + harmonics * (0.5f * std::sin(2 * phase) + 0.25f * std::sin(3 * phase));
            m_s[i] += amplitude * env * v;
        }
    }

    // Noise through a band between low and high Hz, with an attack and an exponential fall.
    void noise(float start, float length, float low, float high, float amplitude, float decay, std::uint32_t seed)
    {
        std::uint32_t state = seed * 2654435761u + 1;
        float hi_k = std::exp(-kTwoPi * high / static_cast<float>(m_rate));
        float lo_k = std::exp(-kTwoPi * low / static_cast<float>(m_rate));
        float under_high = 0, under_low = 0;
        for (std::size_t i = at(start); i < at(start + length); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            float white = static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x800000) - 1.0f;
            under_high += (1 - hi_k) * (white - under_high);
            under_low += (1 - lo_k) * (under_high - under_low);
            float t = seconds_at(i) - start;
            float env = std::min(1.0f, t * 300.0f) * std::exp(-t / decay);
            m_s[i] += amplitude * env * (under_high - under_low);
        }
    }

    // A laugh: voiced syllables of a pitch with a vowel-like buzz, one every `gap` seconds.
    void laugh(float start, int syllables, float gap, float hz, float fall, float amplitude)
    {
        for (int n = 0; n < syllables; ++n) {
            float at_s = start + gap * static_cast<float>(n);
            float pitch = hz * (1 - fall * static_cast<float>(n) / static_cast<float>(std::max(1, syllables)));
            tone(at_s, gap * 0.8f, pitch * 1.1f, pitch, amplitude, gap * 0.35f, 1.2f);
            noise(at_s, gap * 0.25f, 900, 4000, amplitude * 0.25f, 0.03f, static_cast<std::uint32_t>(n + 40));
        }
    }

    std::vector<float> done(float peak = 0.85f)
    {
        normalize_clip(m_s, peak, 96);
        return std::move(m_s);
    }

private:
    int m_rate;
    std::vector<float> m_s;
};

std::vector<float> ball_whoosh(int rate)  // Shar
{
    Clip c(rate, 0.28f);
    c.noise(0, 0.28f, 300, 2500, 1.0f, 0.12f, 1);
    c.tone(0, 0.3f, 500, 180, 0.3f, 0.15f);
    return c.done();
}

std::vector<float> pika(int rate)  // Pika: two squeaky chirps
{
    Clip c(rate, 0.5f);
    c.tone(0.0f, 0.16f, 1500, 2100, 0.8f, 0.08f, 0.8f);
    c.tone(0.2f, 0.26f, 2200, 1300, 0.9f, 0.12f, 0.8f);
    return c.done();
}

std::vector<float> lightning_crack(int rate)  // Molniya
{
    Clip c(rate, 1.45f);
    c.noise(0, 0.08f, 2000, 9000, 1.0f, 0.03f, 2);
    c.noise(0.02f, 0.2f, 400, 6000, 0.8f, 0.06f, 3);
    c.noise(0.05f, 1.45f, 30, 220, 1.4f, 0.5f, 4);  // the rumble
    return c.done();
}

std::vector<float> crossbow_twang(int rate)  // ArbaletS
{
    Clip c(rate, 0.9f);
    c.noise(0, 0.02f, 1000, 6000, 0.8f, 0.01f, 5);
    c.tone(0, 0.9f, 120, 105, 0.9f, 0.25f, 1.5f);
    c.tone(0, 0.6f, 241, 228, 0.4f, 0.15f);
    c.noise(0.02f, 0.3f, 600, 3000, 0.25f, 0.1f, 6);  // the bolt leaving
    return c.done();
}

std::vector<float> dragon_fire(int rate)  // DragonFire: a roar and the hiss of flame
{
    Clip c(rate, 1.95f);
    c.tone(0, 1.2f, 95, 70, 0.6f, 0.7f, 2.0f);
    c.noise(0, 1.2f, 60, 500, 0.8f, 0.8f, 7);
    c.noise(0.5f, 1.45f, 200, 3500, 0.9f, 0.9f, 8);
    for (int i = 0; i < 12; ++i)  // crackles
        c.noise(0.6f + 0.11f * static_cast<float>(i), 0.02f, 2000, 8000, 0.5f, 0.006f, static_cast<std::uint32_t>(100 + i));
    return c.done();
}

std::vector<float> boom(int rate)  // BabAx
{
    Clip c(rate, 1.4f);
    c.noise(0, 0.05f, 500, 7000, 1.0f, 0.02f, 9);
    c.tone(0, 1.4f, 90, 40, 1.2f, 0.35f);
    c.noise(0, 1.4f, 30, 300, 1.2f, 0.4f, 10);
    return c.done();
}

std::vector<float> jester_laugh(int rate)  // SmexJoker: a mocking "ha-ha-ha"
{
    Clip c(rate, 1.85f);
    c.laugh(0.05f, 8, 0.2f, 260, 0.3f, 0.8f);
    c.tone(1.62f, 0.22f, 300, 180, 0.5f, 0.15f, 1.0f);
    return c.done();
}

std::vector<float> wind_up_toy(int rate)  // KyklaZavod: the key's ratchet
{
    Clip c(rate, 0.12f);
    for (int i = 0; i < 6; ++i) {
        float t = 0.02f * static_cast<float>(i);
        c.noise(t, 0.008f, 2500, 9000, 1.0f, 0.002f, static_cast<std::uint32_t>(20 + i));
        c.tone(t, 0.012f, 3200, 3100, 0.4f, 0.003f);
    }
    return c.done();
}

std::vector<float> girl_giggle(int rate)  // GirlSmex: a high giggle
{
    Clip c(rate, 0.65f);
    c.laugh(0.0f, 6, 0.1f, 620, 0.15f, 0.8f);
    return c.done();
}

std::vector<float> knife_drawn(int rate)  // TakeNojm: steel sliding out of a sheath
{
    Clip c(rate, 0.42f);
    c.noise(0, 0.35f, 3000, 10000, 0.8f, 0.25f, 11);
    c.tone(0.0f, 0.45f, 2600, 3400, 0.35f, 0.2f);
    c.tone(0.25f, 0.2f, 4200, 4200, 0.3f, 0.08f);  // the ring at the end
    return c.done();
}

std::vector<float> knife_stuck(int rate)  // NojVotknyl: a thunk and the blade's wobble
{
    Clip c(rate, 0.6f);
    c.noise(0, 0.04f, 150, 2000, 1.0f, 0.015f, 12);
    c.tone(0, 0.1f, 180, 90, 0.9f, 0.04f);
    c.tone(0.02f, 0.58f, 410, 395, 0.45f, 0.18f, 0.6f);
    return c.done();
}

std::vector<float> revolver_shot(int rate)  // RevolFire
{
    Clip c(rate, 0.4f);
    c.noise(0, 0.03f, 800, 10000, 1.2f, 0.01f, 13);
    c.noise(0, 0.45f, 80, 1500, 1.0f, 0.09f, 14);
    c.tone(0, 0.2f, 120, 50, 0.8f, 0.05f);
    return c.done();
}

std::vector<float> cigarette(int rate)  // Cigaret: a lighter's flint, the sizzle, a long exhale
{
    Clip c(rate, 1.9f);
    c.noise(0, 0.03f, 2500, 9000, 0.9f, 0.01f, 15);
    c.noise(0.04f, 0.25f, 400, 2000, 0.5f, 0.1f, 16);  // the flame
    for (int i = 0; i < 12; ++i)
        c.noise(0.3f + 0.06f * static_cast<float>(i), 0.01f, 3000, 9000, 0.3f, 0.004f, static_cast<std::uint32_t>(60 + i));
    c.noise(0.9f, 1.0f, 500, 5000, 0.45f, 0.5f, 17);  // the exhale
    return c.done();
}

std::vector<float> bat_hit(int rate)  // Bita: a wooden crack and a thump
{
    Clip c(rate, 0.32f);
    c.noise(0, 0.02f, 1500, 8000, 1.0f, 0.006f, 18);
    c.tone(0, 0.1f, 900, 700, 0.6f, 0.02f, 0.8f);
    c.tone(0, 0.3f, 110, 60, 1.0f, 0.07f);
    c.noise(0, 0.3f, 60, 600, 0.6f, 0.06f, 19);
    return c.done();
}

} // namespace

const std::vector<std::string>& special_clip_names()
{
    static const std::vector<std::string> names{"Shar",       "Pika",     "Molniya",    "ArbaletS",   "DragonFire",
                                                "BabAx",      "SmexJoker", "KyklaZavod", "GirlSmex",   "TakeNojm",
                                                "NojVotknyl", "RevolFire", "Cigaret",    "Bita"};
    return names;
}

std::vector<float> synthesize_special_clip(std::string_view name, int rate)
{
    if (name == "Shar") return ball_whoosh(rate);
    if (name == "Pika") return pika(rate);
    if (name == "Molniya") return lightning_crack(rate);
    if (name == "ArbaletS") return crossbow_twang(rate);
    if (name == "DragonFire") return dragon_fire(rate);
    if (name == "BabAx") return boom(rate);
    if (name == "SmexJoker") return jester_laugh(rate);
    if (name == "KyklaZavod") return wind_up_toy(rate);
    if (name == "GirlSmex") return girl_giggle(rate);
    if (name == "TakeNojm") return knife_drawn(rate);
    if (name == "NojVotknyl") return knife_stuck(rate);
    if (name == "RevolFire") return revolver_shot(rate);
    if (name == "Cigaret") return cigarette(rate);
    if (name == "Bita") return bat_hit(rate);
    return {};
}

} // namespace durak::platform
