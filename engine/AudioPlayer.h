#pragma once
// The engine's audio player: one background music (play, pause, resume, stop, volume) and any number of effects
// (play, volume), on a backend chosen at run time.
//
// Names are resource names resolved through FileUtils' search paths. A name that resolves to no file, or a file the
// backend cannot play, is skipped; it is logged once per name (a screen that plays the same missing click on every
// press writes one line, not thousands).
//
// Backend choice (on first use of shared(), or chooseBackend()): VELMORA_AUDIO=headless takes the headless
// recorder; VELMORA_AUDIO=sdl or no setting takes SDL2_mixer when this build has it and an audio device opens, else
// the headless recorder. Tests install the recorder with useHeadlessBackend().
//
// Thread safety: UI thread only.

#include "engine/AudioBackend.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace engine {

class HeadlessAudioBackend;

class AudioPlayer
{
public:
    static AudioPlayer& shared();

    // A player on the backend the environment selects (see above).
    AudioPlayer();
    explicit AudioPlayer(std::unique_ptr<AudioBackend> backend);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Replaces the backend (the music stops; volumes carry over). A null backend selects the headless recorder.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    // Installs a fresh headless recorder and returns it; valid until the backend is replaced again.
    HeadlessAudioBackend& useHeadlessBackend();
    AudioBackend& backend() { return *backend_; }
    const char* backendName() const { return backend_->name(); }

    // Starts `name` (replacing the music that plays). False when it was skipped.
    bool playMusic(const std::string& name, bool loop);
    void pauseMusic();
    void resumeMusic();
    void stopMusic(bool releaseData = false);
    bool isMusicPlaying() const { return backend_->isMusicPlaying(); }
    void setMusicVolume(float volume); // clamped to 0..1
    float musicVolume() const { return musicVolume_; }

    // Plays an effect. False when it was skipped.
    bool playEffect(const std::string& name, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                    float gain = 1.0f);
    void setEffectsVolume(float volume); // clamped to 0..1
    float effectsVolume() const { return effectsVolume_; }
    void stopAllEffects();

    // Stops everything (the exit dialog calls this before the process ends).
    void shutdown();

private:
    bool resolve(const std::string& name, AudioClip& clip);
    void reportOnce(const std::string& name, const char* what);

    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    enum class Music
    {
        Stopped,
        Playing,
        Paused
    } music_ = Music::Stopped;
    std::unordered_set<std::string> reported_;
};

// The backend the environment selects (see AudioPlayer).
std::unique_ptr<AudioBackend> chooseAudioBackend();

} // namespace engine
