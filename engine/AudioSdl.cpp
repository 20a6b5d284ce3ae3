/*
 * Plays music and effects through SDL_mixer, starting from a factory that opens the device and
 * hands back a backend only if that worked. One music file is held at a time and reused while its
 * path stays the same. Effects are loaded on first use and kept by path until the backend is
 * destroyed. The backend owns all these SDL objects and the device itself, and its destructor
 * releases them.
 */
#include "engine/AudioSdl.h"

#include "base/QMLog.h"
#include "engine/ServiceLimits.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Maps 0..1 to the mixer's integer scale, whose maximum is 128: 0.5 gives 64.
int mixVolume(float volume)
{
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

class SdlAudioBackend final : public AudioBackend
{
public:
    ~SdlAudioBackend() override
    {
        // Order matters: channels are halted before their chunks are freed, and chunks and music
        // are freed before the mixer closes.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        freeMusic();
        for (auto& [path, chunk] : effects_) {
            Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl"; }

    bool playMusic(const AudioClip& clip, bool loop) override
    {
        Mix_HaltMusic();
        // Replaying the loaded file skips the load and just starts it again from the beginning.
        if (clip.path != musicPath_) {
            freeMusic();
            music_ = Mix_LoadMUS(clip.path.c_str());
            if (music_ == nullptr) {
                QM::QMLog::logDebug("audio: SDL cannot load %s: %s", clip.name.c_str(), Mix_GetError());
                return false;
            }
            // Set only after a successful load. A failed one leaves the path empty, so the next
            // request for that file tries again.
            musicPath_ = clip.path;
        }
        return Mix_PlayMusic(music_, loop ? -1 : 1) == 0;
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }

    void stopMusic(bool releaseData) override
    {
        Mix_HaltMusic();
        if (releaseData) {
            freeMusic();
        }
    }

    void setMusicVolume(float volume) override { Mix_VolumeMusic(mixVolume(volume)); }

    bool isMusicPlaying() const override { return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0; }

    bool playEffect(const AudioClip& clip, bool loop, float, float pan, float gain) override
    {
        // SDL_mixer has no pitch control; effects play at their recorded pitch (callers use 1).
        Mix_Chunk* chunk = effect(clip);
        if (chunk == nullptr) {
            return false;
        }
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            return true; // every channel busy: this effect is dropped, which is not a fault of the file
        }
        // A channel keeps its volume after an effect ends, so it is set anew for each one. Effects
        // volume 0.5 with gain 0.5 gives 0.25, or 32 of 128.
        Mix_Volume(channel, mixVolume(effectsVolume_ * gain));
        // Splits 255 between the two sides: pan -1 gives left 255 and right 0, pan 1 the reverse,
        // and pan 0 rounds to left 127 and right 128. Pan must lie in -1..1 to fit a Uint8; the
        // player clamps it.
        const auto right = static_cast<Uint8>(std::lround(127.5f * (1.0f + pan)));
        Mix_SetPanning(channel, static_cast<Uint8>(255 - right), right);
        return true;
    }

    void setEffectsVolume(float volume) override
    {
        // Kept because effects started later compute their channel volume from it; the call below
        // covers the channels that exist now.
        effectsVolume_ = volume;
        Mix_Volume(-1, mixVolume(volume));
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

private:
    // Returns the cached chunk for the clip's path, loading it if needed. The cache keeps
    // ownership, so callers must not free it. Failed loads are not cached and are tried again on
    // the next request.
    Mix_Chunk* effect(const AudioClip& clip)
    {
        auto it = effects_.find(clip.path);
        if (it != effects_.end()) {
            return it->second;
        }
        // The stream is opened and closed here rather than handed over (freesrc): SDL_mixer 2.6 does not free a
        // handed-over stream when the file is too short to be recognised.
        SDL_RWops* stream = SDL_RWFromFile(clip.path.c_str(), "rb");
        if (stream == nullptr) {
            QM::QMLog::logDebug("audio: SDL cannot open %s: %s", clip.name.c_str(), SDL_GetError());
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
        SDL_RWclose(stream);
        if (chunk == nullptr) {
            QM::QMLog::logDebug("audio: SDL cannot load %s: %s", clip.name.c_str(), Mix_GetError());
            return nullptr;
        }
        effects_.emplace(clip.path, chunk);
        return chunk;
    }

    void freeMusic()
    {
        if (music_ != nullptr) {
            Mix_FreeMusic(music_);
            music_ = nullptr;
        }
        // Cleared together with the pointer, so playMusic cannot match a path whose music has been
        // freed.
        musicPath_.clear();
    }

    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::unordered_map<std::string, Mix_Chunk*> effects_;
    float effectsVolume_ = 1.0f;
};

} // namespace

std::unique_ptr<AudioBackend> makeSdlAudioBackend()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        QM::QMLog::logDebug("audio: SDL audio unavailable: %s", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        QM::QMLog::logDebug("audio: no audio device: %s", Mix_GetError());
        // No backend object exists yet whose destructor could clean up, so the mixer and the audio
        // subsystem are shut down here.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Sets how many effects can sound at once; beyond that playEffect drops new ones.
    Mix_AllocateChannels(limits::kAudioMixerChannels);
    return std::make_unique<SdlAudioBackend>();
}

} // namespace engine
