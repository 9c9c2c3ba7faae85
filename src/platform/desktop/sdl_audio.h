#pragma once
// The desktop's AudioDevice: the clips of sound_clips.h mixed on SDL's audio thread and played on
// the default output. Without an output (no sound card, or SDL's audio refuses to start) it fails
// soft: one log line, and from then on every clip gets an id and plays nothing. It works with SDL's
// dummy driver (SDL_AUDIODRIVER=dummy), which consumes the sound without playing it.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/desktop/sound_clips.h"
#include "platform/devices.h"

namespace durak::platform {

class SdlAudio final : public AudioDevice {
public:
    // Starts SDL's audio and opens the default output (stereo, 32-bit float; SDL converts).
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // ---- AudioDevice -----------------------------------------------------------------------------
    PlaybackId play(std::string_view clip, float volume) override;
    void stop(PlaybackId playback) override;
    bool is_playing(PlaybackId playback) const override;

    // ---- State -------------------------------------------------------------------------------------
    bool has_output() const { return m_device != 0; }
    int sample_rate() const { return m_mixer ? m_mixer->sample_rate() : 0; }

private:
    static void fill(void* self, std::uint8_t* stream, int length);

    std::unique_ptr<ClipMixer> m_mixer;    // touched by the audio thread only under the device lock
    std::uint32_t m_device = 0;            // 0: no output
    bool m_started_audio = false;
    int m_channels = 2;
    PlaybackId m_next = 1;
    std::set<std::string, std::less<>> m_unknown_logged;
};

} // namespace durak::platform
