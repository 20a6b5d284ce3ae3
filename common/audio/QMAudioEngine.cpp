/*
 * Puts the player's stored sound choices in front of the shared audio player: it decides whether a
 * sound starts, and passes pauses and volumes straight on. The current music name is the state
 * that ties play and stop together, while the switches live both in fields and in the store.
 */
#include "common/audio/QMAudioEngine.h"

#include "engine/AudioPlayer.h"
#include "engine/UserDefaults.h"

namespace QM {

namespace {

QMAudioEngine* instance = nullptr;

} // namespace

QMAudioEngine* QMAudioEngine::getInstance()
{
    if (instance == nullptr) {
        instance = new QMAudioEngine(engine::AudioPlayer::shared(), engine::UserDefaults::shared());
    }
    return instance;
}

void QMAudioEngine::destroyInstance()
{
    if (instance != nullptr) {
        // The audio player is shared and is not destroyed here, so the music must be stopped
        // before the instance goes.
        instance->stopBackgroundMusic(false);
        delete instance;
        instance = nullptr;
    }
}

QMAudioEngine::QMAudioEngine(engine::AudioPlayer& player, engine::UserDefaults& store)
    : player_(player), store_(store), voiceType_(store.getInt(kVoiceKey, 0)), musicOn_(store.getBool(kMusicKey, true)),
      effectOn_(store.getBool(kSoundKey, true))
{}

void QMAudioEngine::playBackgroundMusic(const char* fileName, bool loop)
{
    // A pause keeps the current name, so playing the same name while paused returns here without
    // resuming it. An empty name with no current music also ends here.
    if (fileName == nullptr || currentMusic_ == fileName) {
        return;
    }
    currentMusic_ = fileName;
    player_.playMusic(currentMusic_, loop);
    if (!musicOn_) {
        player_.pauseMusic();
    }
}

void QMAudioEngine::stopBackgroundMusic(bool releaseData)
{
    player_.stopMusic(releaseData);
    currentMusic_.clear();
}

void QMAudioEngine::pauseBackgroundMusic()
{
    player_.pauseMusic();
}

void QMAudioEngine::resumeBackgroundMusic()
{
    player_.resumeMusic();
}

void QMAudioEngine::playEffect(const char* fileName, bool loop, float pitch, float pan, float gain)
{
    if (!effectOn_ || fileName == nullptr) {
        return;
    }
    player_.playEffect(fileName, loop, pitch, pan, gain);
}

void QMAudioEngine::setEffectsVolume(float volume)
{
    player_.setEffectsVolume(volume);
}

float QMAudioEngine::getEffectsVolume() const
{
    return player_.effectsVolume();
}

void QMAudioEngine::setBackgroundMusicVolume(float volume)
{
    player_.setMusicVolume(volume);
}

float QMAudioEngine::getBackgroundMusicVolume() const
{
    return player_.musicVolume();
}

void QMAudioEngine::setSwitchOfMusic(bool on)
{
    musicOn_ = on;
    store_.setBool(kMusicKey, on);
    store_.flush(); // writes only when the value changed
}

void QMAudioEngine::setSwitchOfEffect(bool on)
{
    // Only later playEffect calls see the change; an effect that is already playing, a looped one
    // included, is not stopped here.
    effectOn_ = on;
    store_.setBool(kSoundKey, on);
    store_.flush();
}

void QMAudioEngine::setVoiceType(int type)
{
    voiceType_ = type;
    store_.setInt(kVoiceKey, type);
    store_.flush();
}

} // namespace QM
