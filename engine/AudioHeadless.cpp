/*
 * Stands in for a sound device by appending an event for each request and reporting success.
 * Beside the event list it keeps a small model of the music (name, loaded, paused), from which
 * isMusicPlaying answers. The two are independent: clearing the list leaves the music state as it
 * is. Effects leave only events, with no notion of one still sounding.
 */
#include "engine/AudioHeadless.h"

namespace engine {

bool HeadlessAudioBackend::playMusic(const AudioClip& clip, bool loop)
{
    events_.push_back({AudioEvent::Kind::PlayMusic, clip.name, loop, 0.0f});
    music_ = clip.name;
    musicLoaded_ = true;
    musicPaused_ = false;
    return true;
}

void HeadlessAudioBackend::pauseMusic()
{
    events_.push_back({AudioEvent::Kind::PauseMusic, {}, false, 0.0f});
    // Pausing with nothing loaded is recorded but sets no paused flag.
    musicPaused_ = musicLoaded_;
}

void HeadlessAudioBackend::resumeMusic()
{
    events_.push_back({AudioEvent::Kind::ResumeMusic, {}, false, 0.0f});
    musicPaused_ = false;
}

// The release flag is not recorded; either way the music counts as unloaded.
void HeadlessAudioBackend::stopMusic(bool)
{
    events_.push_back({AudioEvent::Kind::StopMusic, {}, false, 0.0f});
    music_.clear();
    musicLoaded_ = false;
    musicPaused_ = false;
}

void HeadlessAudioBackend::setMusicVolume(float volume)
{
    events_.push_back({AudioEvent::Kind::MusicVolume, {}, false, volume});
}

// Pitch and pan are dropped; the gain goes into the event's value field.
bool HeadlessAudioBackend::playEffect(const AudioClip& clip, bool loop, float, float, float gain)
{
    events_.push_back({AudioEvent::Kind::PlayEffect, clip.name, loop, gain});
    return true;
}

void HeadlessAudioBackend::setEffectsVolume(float volume)
{
    events_.push_back({AudioEvent::Kind::EffectsVolume, {}, false, volume});
}

void HeadlessAudioBackend::stopAllEffects()
{
    events_.push_back({AudioEvent::Kind::StopAllEffects, {}, false, 0.0f});
}

// Filters the event list on each call, so repeats stay in and anything before the last clear() is
// gone.
std::vector<std::string> HeadlessAudioBackend::effectsPlayed() const
{
    std::vector<std::string> out;
    for (const auto& e : events_) {
        if (e.kind == AudioEvent::Kind::PlayEffect) {
            out.push_back(e.name);
        }
    }
    return out;
}

std::vector<std::string> HeadlessAudioBackend::musicPlayed() const
{
    std::vector<std::string> out;
    for (const auto& e : events_) {
        if (e.kind == AudioEvent::Kind::PlayMusic) {
            out.push_back(e.name);
        }
    }
    return out;
}

} // namespace engine
