/*
 * Sits between callers and a sound backend: it resolves names to files, clamps levels and tracks
 * whether music is stopped, playing or paused. Play requests pass through resolve first, so a
 * missing file never reaches the backend, and failures go through reportOnce. Volumes are stored
 * here as well as sent on, which lets setBackend apply them to a replacement. The backend pointer
 * is never null, since each place that sets it falls back to the headless recorder.
 */
#include "engine/AudioPlayer.h"

#include "base/QMLog.h"
#include "engine/AudioHeadless.h"
#include "engine/AudioSdl.h"
#include "engine/FileUtils.h"
#include "engine/ServiceLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Limits a level to 0..1: 1.7 becomes 1, -0.2 becomes 0. The negated comparison matters because a
// NaN fails every comparison and so lands in the first branch.
float clampVolume(float v)
{
    if (!(v >= 0.0f)) { // also NaN
        return 0.0f;
    }
    return std::min(v, 1.0f);
}

} // namespace

std::unique_ptr<AudioBackend> chooseAudioBackend()
{
    const char* choice = std::getenv("VELMORA_AUDIO");
    if (choice != nullptr && std::strcmp(choice, "headless") == 0) {
        return std::make_unique<HeadlessAudioBackend>();
    }
    if (auto sdl = makeSdlAudioBackend()) {
        return sdl;
    }
    QM::QMLog::logInfo("audio: no audio device, sounds are recorded but not played");
    return std::make_unique<HeadlessAudioBackend>();
}

AudioPlayer& AudioPlayer::shared()
{
    // Destroyed at exit, which closes the audio device.
    static AudioPlayer instance;
    return instance;
}

AudioPlayer::AudioPlayer() : AudioPlayer(chooseAudioBackend()) {}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend))
{
    if (!backend_) {
        backend_ = std::make_unique<HeadlessAudioBackend>();
    }
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::setBackend(std::unique_ptr<AudioBackend> backend)
{
    // The old backend is silenced while it is still owned; the new one starts with no music, so
    // the state is reset to match.
    if (music_ != Music::Stopped) {
        backend_->stopMusic(true);
    }
    backend_->stopAllEffects();
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    music_ = Music::Stopped;
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

HeadlessAudioBackend& AudioPlayer::useHeadlessBackend()
{
    auto recorder = std::make_unique<HeadlessAudioBackend>();
    // Taken before the move; moving the unique_ptr transfers ownership but leaves the object where
    // it is, so the reference stays valid.
    HeadlessAudioBackend& ref = *recorder;
    setBackend(std::move(recorder));
    ref.clear(); // a fresh recorder starts with an empty list, not with the volumes carried over
    return ref;
}

void AudioPlayer::reportOnce(const std::string& name, const char* what)
{
    // The size test comes first, so a full set neither grows nor logs new names. The key is the
    // name alone: one that was reported as missing is not logged again for a playback failure.
    if (reported_.size() >= limits::kAudioMaxReportedMissing || !reported_.insert(name).second) {
        return;
    }
    QM::QMLog::logWarning("audio: %s %s, skipped", what, name.c_str());
}

bool AudioPlayer::resolve(const std::string& name, AudioClip& clip)
{
    if (name.empty()) {
        return false;
    }
    std::string path = FileUtils::shared().fullPathForFilename(name);
    if (path.empty()) {
        reportOnce(name, "no sound file");
        return false;
    }
    clip.name = name;
    clip.path = std::move(path);
    return true;
}

bool AudioPlayer::playMusic(const std::string& name, bool loop)
{
    AudioClip clip;
    // An unresolved name returns before the backend is touched, so music already playing carries
    // on.
    if (!resolve(name, clip)) {
        return false;
    }
    if (!backend_->playMusic(clip, loop)) {
        reportOnce(name, "cannot play music");
        // The backend may have halted the previous music before failing, as the SDL one does, so
        // nothing is assumed to be playing.
        music_ = Music::Stopped;
        return false;
    }
    music_ = Music::Playing;
    return true;
}

void AudioPlayer::pauseMusic()
{
    // Pause and resume act only from the matching state, so repeated calls do not reach the
    // backend.
    if (music_ == Music::Playing) {
        backend_->pauseMusic();
        music_ = Music::Paused;
    }
}

void AudioPlayer::resumeMusic()
{
    if (music_ == Music::Paused) {
        backend_->resumeMusic();
        music_ = Music::Playing;
    }
}

void AudioPlayer::stopMusic(bool releaseData)
{
    // A release request is passed on even when stopped, because an earlier plain stop may have
    // left the music data loaded.
    if (music_ != Music::Stopped || releaseData) {
        backend_->stopMusic(releaseData);
    }
    music_ = Music::Stopped;
}

void AudioPlayer::setMusicVolume(float volume)
{
    musicVolume_ = clampVolume(volume);
    backend_->setMusicVolume(musicVolume_);
}

bool AudioPlayer::playEffect(const std::string& name, bool loop, float pitch, float pan, float gain)
{
    AudioClip clip;
    if (!resolve(name, clip)) {
        return false;
    }
    if (!backend_->playEffect(clip, loop, pitch, std::clamp(pan, -1.0f, 1.0f), clampVolume(gain))) {
        reportOnce(name, "cannot play effect");
        return false;
    }
    return true;
}

void AudioPlayer::setEffectsVolume(float volume)
{
    effectsVolume_ = clampVolume(volume);
    backend_->setEffectsVolume(effectsVolume_);
}

void AudioPlayer::stopAllEffects()
{
    backend_->stopAllEffects();
}

void AudioPlayer::shutdown()
{
    stopMusic(true);
    stopAllEffects();
}

} // namespace engine
