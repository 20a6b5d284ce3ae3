#pragma once
// The seam between the audio player and what makes sound: SDL2_mixer on a machine with an audio device
// (AudioSdl.h), or the headless recorder (AudioHeadless.h) that keeps a list of what it was asked to play.
//
// The player resolves names to files and skips missing ones before calling a backend, so a backend only ever sees
// existing files. Volumes are 0 to 1.
//
// Thread safety: UI thread only, like the player.

#include <string>

namespace engine {

// A sound to play: the name the caller used ("platform/sound/sound_button.mp3") and the file it resolved to.
struct AudioClip
{
    std::string name;
    std::string path;
};

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;

    // "sdl" or "headless" (log lines and tests).
    virtual const char* name() const = 0;

    // Starts the music from its beginning, replacing any music that plays. False when the file cannot be played.
    virtual bool playMusic(const AudioClip& clip, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // `releaseData` also frees the decoded music.
    virtual void stopMusic(bool releaseData) = 0;
    virtual void setMusicVolume(float volume) = 0;
    // Music started and neither paused nor stopped (nor ended, for music that does not loop).
    virtual bool isMusicPlaying() const = 0;

    // Plays an effect once (or looping); pitch 1, pan 0 (-1 left to 1 right), gain 1 are the neutral values. False
    // when the file cannot be played.
    virtual bool playEffect(const AudioClip& clip, bool loop, float pitch, float pan, float gain) = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void stopAllEffects() = 0;
};

} // namespace engine
