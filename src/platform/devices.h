#pragma once
// Device interfaces the logic drives: audio, animators, graphics quality and random numbers. The
// headless implementations record what was asked, so tests can assert on it; the desktop ones
// (src/platform/desktop, src/render) make them real.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/component.h"

namespace durak::platform {

// ---- Audio ---------------------------------------------------------------------------------------

using PlaybackId = std::uint64_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts a clip once; an unknown clip plays nothing but still gets an id (and is logged once).
    virtual PlaybackId play(std::string_view clip, float volume) = 0;
    virtual void stop(PlaybackId playback) = 0;
    virtual bool is_playing(PlaybackId playback) const = 0;

    // Sound off: clips still start, get ids and run their length, so timed logic is unchanged, but
    // nothing is heard. The player's choice is stored per device (core/device_prefs.h).
    void set_muted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }

protected:
    bool m_muted = false;
};

// Every clip "plays" for clip_seconds of engine time, or until stopped.
class HeadlessAudio final : public AudioDevice {
public:
    explicit HeadlessAudio(const Engine& engine) : m_engine(engine) {}

    PlaybackId play(std::string_view clip, float volume) override;
    void stop(PlaybackId playback) override;
    bool is_playing(PlaybackId playback) const override;

    double clip_seconds = 1.0;
    std::vector<std::string> played;  // every clip started, in order

private:
    const Engine& m_engine;
    std::map<PlaybackId, std::int64_t> m_ends_us;
    PlaybackId m_next = 1;
};

// A node's sound: one clip at a time, as the scene assigned it.
class AudioSource final : public ComponentOf<AudioSource> {
public:
    std::string clip;
    float volume = 1;

    void play();                          // the assigned clip, from the start
    void play_one_shot(std::string_view other_clip);
    void stop();
    bool is_playing() const;

    void on_destroy() override { stop(); }

private:
    PlaybackId m_playback = 0;
};

// ---- Animators -----------------------------------------------------------------------------------

// Integer and boolean parameters that drive a node's animations. The window plays what they select;
// the logic only sets and reads them.
class Animator final : public ComponentOf<Animator> {
public:
    void set_integer(std::string_view name, int value);
    int get_integer(std::string_view name) const;
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;

    // Every set, in order: (name, value), booleans as 0 and 1.
    std::vector<std::pair<std::string, int>> history;

private:
    std::map<std::string, int, std::less<>> m_integers;
    std::map<std::string, bool, std::less<>> m_bools;
};

// ---- Graphics quality ------------------------------------------------------------------------------

struct Resolution {
    int width = 0;
    int height = 0;
    friend bool operator==(Resolution, Resolution) = default;
};

class GraphicsSettings {
public:
    virtual ~GraphicsSettings() = default;

    virtual std::vector<Resolution> resolutions() const = 0;
    virtual Resolution current_resolution() const = 0;
    virtual bool full_screen() const = 0;
    virtual void set_resolution(Resolution resolution, bool full_screen) = 0;

    virtual std::vector<std::string> quality_names() const = 0;
    virtual int quality_level() const = 0;
    virtual void set_quality_level(int level, bool apply_expensive_changes) = 0;

    virtual std::vector<std::string> shadow_names() const = 0;            // "Disable", "HardOnly", "All"
    virtual int shadows() const = 0;
    virtual void set_shadows(int level) = 0;
    virtual std::vector<std::string> shadow_resolution_names() const = 0; // "Low" … "VeryHigh"
    virtual int shadow_resolution() const = 0;
    virtual void set_shadow_resolution(int level) = 0;

    virtual int anti_aliasing() const = 0;        // samples: 0, 2, 4, 8
    virtual void set_anti_aliasing(int samples) = 0;
    virtual int texture_reduction() const = 0;    // 0 = full resolution
    virtual void set_texture_reduction(int level) = 0;
    virtual int vsync_count() const = 0;
    virtual void set_vsync_count(int count) = 0;
    // Level 0 switches anisotropic filtering off; otherwise it is forced on within [min, max].
    virtual void set_anisotropic(int min_level, int max_level) = 0;
    virtual std::pair<int, int> anisotropic() const = 0;
};

// Holds what was set, and logs each call in `calls` ("set_vsync_count 1").
class HeadlessGraphics final : public GraphicsSettings {
public:
    HeadlessGraphics();

    std::vector<Resolution> resolutions() const override { return m_resolutions; }
    Resolution current_resolution() const override { return m_resolution; }
    bool full_screen() const override { return m_full_screen; }
    void set_resolution(Resolution resolution, bool full_screen) override;

    std::vector<std::string> quality_names() const override;
    int quality_level() const override { return m_quality; }
    void set_quality_level(int level, bool apply_expensive_changes) override;

    std::vector<std::string> shadow_names() const override;
    int shadows() const override { return m_shadows; }
    void set_shadows(int level) override;
    std::vector<std::string> shadow_resolution_names() const override;
    int shadow_resolution() const override { return m_shadow_resolution; }
    void set_shadow_resolution(int level) override;

    int anti_aliasing() const override { return m_anti_aliasing; }
    void set_anti_aliasing(int samples) override;
    int texture_reduction() const override { return m_texture_reduction; }
    void set_texture_reduction(int level) override;
    int vsync_count() const override { return m_vsync; }
    void set_vsync_count(int count) override;
    void set_anisotropic(int min_level, int max_level) override;
    std::pair<int, int> anisotropic() const override { return m_anisotropic; }

    std::vector<std::string> calls;

private:
    std::vector<Resolution> m_resolutions;
    Resolution m_resolution;
    bool m_full_screen = false;
    int m_quality = 3;
    int m_shadows = 2;
    int m_shadow_resolution = 1;
    int m_anti_aliasing = 0;
    int m_texture_reduction = 0;
    int m_vsync = 1;
    std::pair<int, int> m_anisotropic{0, 0};
};

// The six quality presets' names, lowest first.
const std::vector<std::string>& standard_quality_names();

// ---- Random numbers ----------------------------------------------------------------------------------

class Random {
public:
    virtual ~Random() = default;
    // Uniform in [min, max): an empty range gives min.
    virtual int range(int min, int max) = 0;
    // Uniform in [min, max].
    virtual float range(float min, float max) = 0;
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : m_engine(seed) {}
    int range(int min, int max) override;
    float range(float min, float max) override;

private:
    std::mt19937_64 m_engine;
};

} // namespace durak::platform
