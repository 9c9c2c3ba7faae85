/*
 * Plays named clips through SDL's default output. The constructor starts SDL's audio, opens the
 * device and builds a ClipMixer at the rate it was given. SDL then calls fill on its own thread
 * for each buffer, while play, stop and is_playing reach the same mixer from the caller's side
 * under the device lock. Without a device those calls never touch the mixer, yet play still hands
 * out fresh ids.
 */
#include "platform/desktop/sdl_audio.h"

#include <SDL.h>

#include "platform/log.h"

namespace durak::platform {

SdlAudio::SdlAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no sound (SDL audio did not start: ", SDL_GetError(), ")");
        return;
    }
    // Noted apart from m_device, so the destructor shuts the subsystem down even when opening the
    // device failed.
    m_started_audio = true;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudio::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The mixer is made for the rate the device really runs at, so clips keep their pitch.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        log("audio: no sound (no output device: ", SDL_GetError(), ")");
        return;
    }
    m_mixer = std::make_unique<ClipMixer>(have.freq);
    m_channels = have.channels > 0 ? have.channels : 2;
    m_device = device;
    // SDL opens a device paused. Unpausing comes last because fill uses m_mixer and m_channels.
    SDL_PauseAudioDevice(m_device, 0);
}

SdlAudio::~SdlAudio()
{
    // Closing ends the callbacks before m_mixer is destroyed.
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    if (m_started_audio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::fill(void* self, std::uint8_t* stream, int length)
{
    auto* audio = static_cast<SdlAudio*>(self);
    // The length is in bytes: 4096 bytes of stereo floats are 4096 / 4 / 2 = 512 frames.
    int frames = length / static_cast<int>(sizeof(float)) / audio->m_channels;
    audio->m_mixer->mix(reinterpret_cast<float*>(stream), frames, audio->m_channels);
}

PlaybackId SdlAudio::play(std::string_view clip, float volume)
{
    PlaybackId id = m_next++;
    bool known = false;
    for (const std::string& name : sound_clip_names())
        known = known || name == clip;
    if (!known) {
        if (m_unknown_logged.insert(std::string(clip)).second)
            log("audio: unknown clip \"", clip, "\" (plays nothing)");
        return id;
    }
    if (!m_device)
        return id;
    SDL_LockAudioDevice(m_device);
    m_mixer->start(id, clip, m_muted ? 0.0f : volume);
    SDL_UnlockAudioDevice(m_device);
    return id;
}

void SdlAudio::stop(PlaybackId playback)
{
    if (!m_device)
        return;
    SDL_LockAudioDevice(m_device);
    m_mixer->stop(playback);
    SDL_UnlockAudioDevice(m_device);
}

bool SdlAudio::is_playing(PlaybackId playback) const
{
    if (!m_device)
        return false;
    SDL_LockAudioDevice(m_device);
    bool playing = m_mixer->is_playing(playback);
    SDL_UnlockAudioDevice(m_device);
    return playing;
}

} // namespace durak::platform
