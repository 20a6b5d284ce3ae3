#pragma once
// The headless audio backend: plays nothing and records every request, so tests (and the bots) can check which
// sounds a screen made. Chosen when there is no audio device, or by VELMORA_AUDIO=headless.
//
// Thread safety: UI thread only.

#include "engine/AudioBackend.h"

#include <string>
#include <vector>

namespace engine {

struct AudioEvent
{
    enum class Kind
    {
        PlayMusic,
        PauseMusic,
        ResumeMusic,
        StopMusic,
        MusicVolume,
        PlayEffect,
        EffectsVolume,
        StopAllEffects,
    };
    Kind kind;
    std::string name; // PlayMusic, PlayEffect: the name the caller used
    bool loop = false;
    float value = 0.0f; // volumes; the gain of an effect
};

class HeadlessAudioBackend final : public AudioBackend
{
public:
    const char* name() const override { return "headless"; }

    bool playMusic(const AudioClip& clip, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic(bool releaseData) override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override { return musicLoaded_ && !musicPaused_; }

    bool playEffect(const AudioClip& clip, bool loop, float pitch, float pan, float gain) override;
    void setEffectsVolume(float volume) override;
    void stopAllEffects() override;

    // Everything asked of this backend, in order.
    const std::vector<AudioEvent>& events() const { return events_; }
    // The names of the effects played, in order.
    std::vector<std::string> effectsPlayed() const;
    // The names of the music started, in order.
    std::vector<std::string> musicPlayed() const;
    // The music that is loaded (playing or paused), or empty.
    const std::string& currentMusic() const { return music_; }
    bool musicPaused() const { return musicPaused_; }
    void clear() { events_.clear(); }

private:
    std::vector<AudioEvent> events_;
    std::string music_;
    bool musicLoaded_ = false;
    bool musicPaused_ = false;
};

} // namespace engine
