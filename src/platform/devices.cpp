/*
 * Test doubles for sound and graphics, the components that play clips and hold animation
 * parameters, and seeded random ranges. Setters store the value as given and most also append to a
 * log, so a test can check both the final state and the order of requests. Headless sound makes no
 * noise: a playback is just an end time compared with the engine's clock, so it finishes only as
 * engine time advances.
 */
#include "platform/devices.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"

namespace durak::platform {

// ---- Audio ---------------------------------------------------------------------------------------

PlaybackId HeadlessAudio::play(std::string_view clip, float)
{
    PlaybackId id = m_next++;
    played.emplace_back(clip);
    // The end is fixed here in whole microseconds, so changing clip_seconds later affects new
    // playbacks only: 1.0 gives 1,000,000 after the current time.
    m_ends_us[id] = m_engine.time_us() + std::llround(clip_seconds * 1e6);
    return id;
}

void HeadlessAudio::stop(PlaybackId playback) { m_ends_us.erase(playback); }

bool HeadlessAudio::is_playing(PlaybackId playback) const
{
    auto it = m_ends_us.find(playback);
    // A stopped or unknown id has no entry; at exactly the end time the clip already counts as
    // finished.
    return it != m_ends_us.end() && m_engine.time_us() < it->second;
}

void AudioSource::play()
{
    // Stopping first keeps one tracked playback per source; otherwise the old id would be
    // overwritten and its sound could no longer be stopped.
    stop();
    m_playback = engine().audio().play(clip, volume);
}

// The id is dropped, so stop(), is_playing() and on_destroy() do not reach this sound.
void AudioSource::play_one_shot(std::string_view other_clip) { engine().audio().play(other_clip, volume); }

void AudioSource::stop()
{
    // Zero means no playback. The exchange clears the id as it is handed over, so a repeated
    // stop() does nothing.
    if (m_playback)
        engine().audio().stop(std::exchange(m_playback, 0));
}

bool AudioSource::is_playing() const { return m_playback && engine().audio().is_playing(m_playback); }

// ---- Animator ------------------------------------------------------------------------------------

void Animator::set_integer(std::string_view name, int value)
{
    m_integers.insert_or_assign(std::string(name), value);
    // Setting the same value again is still recorded, though the map keeps only the latest.
    history.emplace_back(std::string(name), value);
}

int Animator::get_integer(std::string_view name) const
{
    auto it = m_integers.find(name);
    // A parameter never set reads as 0.
    return it == m_integers.end() ? 0 : it->second;
}

void Animator::set_bool(std::string_view name, bool value)
{
    m_bools.insert_or_assign(std::string(name), value);
    history.emplace_back(std::string(name), value ? 1 : 0);
}

bool Animator::get_bool(std::string_view name) const
{
    auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}

// ---- Graphics ------------------------------------------------------------------------------------

const std::vector<std::string>& standard_quality_names()
{
    static const std::vector<std::string> names{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    return names;
}

HeadlessGraphics::HeadlessGraphics()
    : m_resolutions{{1280, 720}, {1600, 900}, {1920, 1080}}, m_resolution{1280, 720}
{
}

void HeadlessGraphics::set_resolution(Resolution resolution, bool full_screen)
{
    // The size is not checked against m_resolutions; any value is accepted.
    m_resolution = resolution;
    m_full_screen = full_screen;
    calls.push_back("set_resolution " + std::to_string(resolution.width) + "x" + std::to_string(resolution.height) +
                    (full_screen ? " full" : " window"));
}

std::vector<std::string> HeadlessGraphics::quality_names() const { return standard_quality_names(); }

void HeadlessGraphics::set_quality_level(int level, bool apply_expensive_changes)
{
    m_quality = level;
    // The flag is not stored; it shows only as the suffix in the log.
    calls.push_back("set_quality_level " + std::to_string(level) + (apply_expensive_changes ? " expensive" : ""));
}

std::vector<std::string> HeadlessGraphics::shadow_names() const { return {"Disable", "HardOnly", "All"}; }

void HeadlessGraphics::set_shadows(int level)
{
    m_shadows = level;
    calls.push_back("set_shadows " + std::to_string(level));
}

std::vector<std::string> HeadlessGraphics::shadow_resolution_names() const { return {"Low", "Medium", "High", "VeryHigh"}; }

void HeadlessGraphics::set_shadow_resolution(int level)
{
    m_shadow_resolution = level;
    calls.push_back("set_shadow_resolution " + std::to_string(level));
}

void HeadlessGraphics::set_anti_aliasing(int samples)
{
    m_anti_aliasing = samples;
    calls.push_back("set_anti_aliasing " + std::to_string(samples));
}

void HeadlessGraphics::set_texture_reduction(int level)
{
    m_texture_reduction = level;
    calls.push_back("set_texture_reduction " + std::to_string(level));
}

void HeadlessGraphics::set_vsync_count(int count)
{
    m_vsync = count;
    calls.push_back("set_vsync_count " + std::to_string(count));
}

void HeadlessGraphics::set_anisotropic(int min_level, int max_level)
{
    // A minimum of 0 or less discards the maximum too: (0, 16) is stored and logged as 0 0, while
    // (2, 16) is kept.
    m_anisotropic = min_level <= 0 ? std::pair{0, 0} : std::pair{min_level, max_level};
    calls.push_back("set_anisotropic " + std::to_string(m_anisotropic.first) + " " + std::to_string(m_anisotropic.second));
}

// ---- Random --------------------------------------------------------------------------------------

int SeededRandom::range(int min, int max)
{
    // An empty range returns without drawing, so the seeded sequence does not advance.
    if (max <= min)
        return min;
    // The distribution includes both ends, hence max - 1: range(0, 3) yields 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, max - 1)(m_engine);
}

float SeededRandom::range(float min, float max)
{
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min))
        return min;
    return std::uniform_real_distribution<float>(min, max)(m_engine);
}

} // namespace durak::platform
