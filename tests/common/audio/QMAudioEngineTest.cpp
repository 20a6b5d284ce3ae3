/*
 * Checks how QMAudioEngine turns its switches, volumes and music requests into calls on the audio
 * player, and how its settings survive a restart. The shared AudioPlayer runs on a headless
 * backend that records events instead of making sound, and the tests compare that record with the
 * engine's own answers. Settings go through the shared UserDefaults, which SetUp points at a file
 * in a temporary folder before the engine is first used. Engine, player and settings are all
 * shared by the process, so the fixture drops the engine around each test.
 */
#include "common/audio/QMAudioEngine.h"

#include "common/config/AppLifecycle.h"
#include "engine/AudioHeadless.h"
#include "engine/Configuration.h"
#include "engine/FrameLoop.h"
#include "engine/AudioPlayer.h"
#include "engine/UserDefaults.h"
#include "tests/support/AudioTestFiles.h"

#include <gtest/gtest.h>

namespace {

using engine::AudioEvent;
using engine::HeadlessAudioBackend;
using engine::UserDefaults;
using QM::QMAudioEngine;
using velmora::test::SoundFolder;
using velmora::test::TempDir;

// The fixture creates files for these three paths; any other path counts as a missing sound.
constexpr const char* kButton = "platform/sound/sound_button.mp3";
constexpr const char* kTableMusic = "Quillmar/Audio/background.mp3";
constexpr const char* kLobbyMusic = "platform/sound/bg.mp3";

class QMAudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::shared().open(store.file("UserDefault.json"));
        // Drops an engine left from earlier, so that the next getInstance() starts with the store
        // opened above.
        QMAudioEngine::destroyInstance();
    }
    void TearDown() override
    {
        QMAudioEngine::destroyInstance();
        // The shared settings outlive the fixture, so they are moved off the temporary file before
        // the store member goes away.
        UserDefaults::shared().open({});
    }
    // Asks for the instance on every call, so a test that destroys the engine midway gets the new
    // one next time. Do not keep the reference across destroyInstance().
    QMAudioEngine& audio() { return *QMAudioEngine::getInstance(); }

    TempDir store;
    SoundFolder sounds{{kButton, kTableMusic, kLobbyMusic}};
    // Set up anew for each test, as gtest builds one fixture object per test; the checks count on
    // a record that starts empty.
    HeadlessAudioBackend& recorder = engine::AudioPlayer::shared().useHeadlessBackend();
};

TEST_F(QMAudioEngineTest, EffectsPlayOnlyWhileTheEffectSwitchIsOn)
{
    EXPECT_TRUE(audio().getSwitchOfEffect()) << "on by default";
    audio().playEffect(kButton);
    audio().setSwitchOfEffect(false);
    audio().playEffect(kButton);
    audio().playEffect(kButton);
    audio().setSwitchOfEffect(true);
    audio().playEffect(kButton, false, 1.0f, 0.0f, 1.0f);
    // Four requests, two recorded: the pair made while the switch was off is dropped, not queued
    // for later. The long form with explicit values is recorded under the same path.
    EXPECT_EQ(recorder.effectsPlayed(), (std::vector<std::string>{kButton, kButton}));
}

TEST_F(QMAudioEngineTest, MusicStartsPausedWhileTheMusicSwitchIsOff)
{
    audio().setSwitchOfMusic(false);
    audio().playBackgroundMusic(kTableMusic, true);
    // The track is handed to the player even with the switch off, only paused, so that a later
    // resume has something to play.
    EXPECT_EQ(recorder.musicPlayed(), std::vector<std::string>{kTableMusic});
    EXPECT_TRUE(recorder.musicPaused());
    EXPECT_FALSE(engine::AudioPlayer::shared().isMusicPlaying());
    EXPECT_EQ(audio().getCurrentMusic(), kTableMusic);
    // The settings dialog turns the switch on and resumes.
    audio().setSwitchOfMusic(true);
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(engine::AudioPlayer::shared().isMusicPlaying());
}

TEST_F(QMAudioEngineTest, SameMusicIsNotRestartedAndStopLetsItStartAgain)
{
    audio().playBackgroundMusic(kTableMusic, true);
    audio().playBackgroundMusic(kTableMusic, true);
    audio().playBackgroundMusic(nullptr, true);
    // The repeated path and the null path both leave the running music alone.
    EXPECT_EQ(recorder.musicPlayed().size(), 1u);
    audio().playBackgroundMusic(kLobbyMusic, true);
    EXPECT_EQ(recorder.musicPlayed(), (std::vector<std::string>{kTableMusic, kLobbyMusic}));
    audio().stopBackgroundMusic();
    // Stopping forgets the current path. Without that, the next request for the same music would
    // count as already playing and be ignored.
    EXPECT_TRUE(audio().getCurrentMusic().empty());
    audio().playBackgroundMusic(kLobbyMusic, true);
    EXPECT_EQ(recorder.musicPlayed().size(), 3u);
}

TEST_F(QMAudioEngineTest, BackgroundAndForegroundPauseAndResumeTheMusic)
{
    audio().playBackgroundMusic(kTableMusic, true);
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(engine::AudioPlayer::shared().isMusicPlaying());
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(engine::AudioPlayer::shared().isMusicPlaying());
}

// The host going to the background pauses the music; coming back resumes it only while the music switch is on.
TEST_F(QMAudioEngineTest, LifecyclePausesInTheBackgroundAndResumesOnlyWithTheSwitchOn)
{
    engine::FrameLoop loop;
    engine::Configuration configuration;
    QM::AppLifecycle lifecycle(loop, configuration);
    lifecycle.setBackgroundMusic(&audio());
    audio().playBackgroundMusic(kTableMusic, true);

    lifecycle.enterBackground();
    EXPECT_FALSE(engine::AudioPlayer::shared().isMusicPlaying());
    lifecycle.enterForeground();
    EXPECT_TRUE(engine::AudioPlayer::shared().isMusicPlaying());

    audio().setSwitchOfMusic(false);
    audio().pauseBackgroundMusic(); // what the settings dialog does when it turns the music off
    lifecycle.enterBackground();
    lifecycle.enterForeground();
    // Coming back to the foreground must respect the switch; otherwise music that the player
    // turned off would start again after every switch between apps.
    EXPECT_FALSE(engine::AudioPlayer::shared().isMusicPlaying());
    lifecycle.setBackgroundMusic(nullptr);
}

TEST_F(QMAudioEngineTest, VolumesReachThePlayer)
{
    audio().setEffectsVolume(1.0f);
    audio().setBackgroundMusicVolume(0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    // Fatal, because back() on an empty list is undefined. The last event is the music volume,
    // since it was set after the effects volume.
    ASSERT_FALSE(recorder.events().empty());
    EXPECT_EQ(recorder.events().back().kind, AudioEvent::Kind::MusicVolume);
    EXPECT_FLOAT_EQ(recorder.events().back().value, 0.1f);
}

TEST_F(QMAudioEngineTest, SwitchesAreStoredAndReadBackOnTheNextStart)
{
    audio().setSwitchOfMusic(false);
    audio().setSwitchOfEffect(false);
    audio().setVoiceType(1);
    {
        // A second store reads the file itself, which proves that the setters have already written
        // to disk and not just to the shared object. The default of true makes a missing key fail
        // the check.
        UserDefaults onDisk(store.file("UserDefault.json"));
        EXPECT_FALSE(onDisk.getBool("music", true));
        EXPECT_FALSE(onDisk.getBool("sound", true));
        EXPECT_EQ(onDisk.getInt("voice"), 1);
    }
    // The engine must go before the settings are reopened, so that the values checked below come
    // from a new instance and not from fields still in memory.
    QMAudioEngine::destroyInstance();
    UserDefaults::shared().open(store.file("UserDefault.json")); // as at the next start
    EXPECT_FALSE(audio().getSwitchOfMusic());
    EXPECT_FALSE(audio().getSwitchOfEffect());
    EXPECT_EQ(audio().getVoiceType(), 1);
    // The restored switch has to take effect, not just be reported.
    audio().playEffect(kButton);
    EXPECT_TRUE(recorder.effectsPlayed().empty());
}

TEST_F(QMAudioEngineTest, DefaultsWithAnEmptyStore)
{
    // Every test has its own temporary folder, so nothing has been stored yet and these are the
    // built-in defaults.
    EXPECT_TRUE(audio().getSwitchOfMusic());
    EXPECT_TRUE(audio().getSwitchOfEffect());
    EXPECT_EQ(audio().getVoiceType(), 0);
    EXPECT_TRUE(audio().getCurrentMusic().empty());
}

TEST_F(QMAudioEngineTest, MissingSoundIsSkipped)
{
    audio().playEffect("platform/sound/none.mp3");
    audio().playBackgroundMusic("platform/sound/none_bg.mp3", true);
    // A missing file is dropped before it reaches the backend, so the record shows no attempt to
    // play it.
    EXPECT_TRUE(recorder.effectsPlayed().empty());
    EXPECT_TRUE(recorder.musicPlayed().empty());
}

} // namespace
