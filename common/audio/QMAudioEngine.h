#pragma once
// QMAudioEngine: the audio front end of the screens, with the player's music switch, effect switch and voice type.
//
// The switches are the user-default values "music" (bool, default true), "sound" (bool, default true) and "voice"
// (integer, default 0). They are read from the store when the instance is made, and each setter writes its value
// back to the store and flushes it when it changed, so the choice survives the next start even if the caller does
// not flush. The setters only set the switch: the settings dialog pauses or resumes the music itself.
//
// Rules:
// - playEffect plays nothing while the effect switch is off.
// - playBackgroundMusic with a null name, or with the name of the music already current, does nothing (the running
//   music is not restarted); otherwise the name becomes current and plays, and when the music switch is off it is
//   paused at once, so turning the switch on later resumes it from the start.
// - stopBackgroundMusic forgets the current name, so the same music can be started again afterwards.
// - Missing sound files are skipped by the engine's player (logged once per name).
//
// Background and foreground: it is the AppLifecycle's background music (AppLifecycle::setBackgroundMusic), which
// pauses it in the background and resumes it in the foreground only while the music switch is on.
//
// Lifetime: a process-wide singleton made on first getInstance(); destroyInstance() stops the music. Whoever handed
// the instance to AppLifecycle hands it a null pointer before destroying it.
//
// Thread safety: UI thread only.

#include "common/config/AppLifecycle.h"

#include <string>

namespace engine {
class AudioPlayer;
class UserDefaults;
} // namespace engine

namespace QM {

class QMAudioEngine final : public AppLifecycle::IBackgroundMusic
{
public:
    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kVoiceKey = "voice";

    static QMAudioEngine* getInstance();
    static void destroyInstance();

    void playBackgroundMusic(const char* fileName, bool loop = true);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    // The callers use pitch 1, pan 0 and gain 1.
    void playEffect(const char* fileName, bool loop = false, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);

    void setEffectsVolume(float volume);
    float getEffectsVolume() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;

    void setSwitchOfMusic(bool on);
    bool getSwitchOfMusic() const { return musicOn_; }
    bool isMusicOn() const override { return musicOn_; }
    void setSwitchOfEffect(bool on);
    bool getSwitchOfEffect() const { return effectOn_; }
    // 0: standard Mandarin voices ("PTH"), any other value: the regional voices ("YXH").
    void setVoiceType(int type);
    int getVoiceType() const { return voiceType_; }

    // The current background music name (empty when none).
    const std::string& getCurrentMusic() const { return currentMusic_; }

private:
    QMAudioEngine(engine::AudioPlayer& player, engine::UserDefaults& store);

    engine::AudioPlayer& player_;
    engine::UserDefaults& store_;
    int voiceType_ = 0;
    bool musicOn_ = true;
    bool effectOn_ = true;
    std::string currentMusic_;
};

} // namespace QM
