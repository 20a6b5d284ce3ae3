/*
 * Checks what the audio player passes on to its backend, using a headless backend that records
 * events. The fixture provides sound files, a player and a reference to the recorder, and it
 * catches log lines through a process-wide sink. The tests call the player and then compare its
 * state with the order, kinds and values of the recorded events. The last test covers choosing a
 * backend through the environment.
 */
#include "engine/AudioPlayer.h"

#include "base/QMLog.h"
#include "engine/AudioHeadless.h"
#include "tests/support/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using engine::AudioEvent;
using engine::AudioPlayer;
using engine::HeadlessAudioBackend;
using velmora::test::SoundFolder;

class AudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures `this`, so TearDown has to take it away again before the fixture goes;
        // otherwise later log lines would reach a destroyed object.
        QM::QMLog::setSink([this](QM::QMLog::Level, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { QM::QMLog::setSink({}); }

    // Counts lines, not occurrences: a line that names the file twice counts once.
    int linesNaming(const std::string& name) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const auto& l) { return l.find(name) != std::string::npos; }));
    }

    SoundFolder sounds{{"platform/sound/sound_button.mp3", "Quillmar/Audio/background.mp3"}};
    AudioPlayer player{std::make_unique<HeadlessAudioBackend>()};
    // Initialised by a call on `player`, so it has to stay declared after it.
    HeadlessAudioBackend& recorder = player.useHeadlessBackend();
    std::vector<std::string> lines; // the player runs on this thread only
};

TEST_F(AudioPlayerTest, RecorderSeesEffectsAndTheMusicInOrder)
{
    EXPECT_TRUE(player.playEffect("platform/sound/sound_button.mp3"));
    EXPECT_TRUE(player.playMusic("Quillmar/Audio/background.mp3", true));
    EXPECT_TRUE(player.isMusicPlaying());
    player.pauseMusic();
    EXPECT_FALSE(player.isMusicPlaying());
    player.resumeMusic();
    EXPECT_TRUE(player.isMusicPlaying());
    player.stopMusic();
    EXPECT_FALSE(player.isMusicPlaying());

    EXPECT_EQ(recorder.effectsPlayed(), std::vector<std::string>{"platform/sound/sound_button.mp3"});
    EXPECT_EQ(recorder.musicPlayed(), std::vector<std::string>{"Quillmar/Audio/background.mp3"});
    std::vector<AudioEvent::Kind> kinds;
    for (const auto& e : recorder.events()) {
        kinds.push_back(e.kind);
    }
    using K = AudioEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::PlayEffect, K::PlayMusic, K::PauseMusic, K::ResumeMusic, K::StopMusic}));
    // Event 1 is the PlayMusic one; its flag shows that the `true` given to playMusic arrived.
    EXPECT_TRUE(recorder.events()[1].loop);
}

TEST_F(AudioPlayerTest, MissingFileIsSkippedAndLoggedOnce)
{
    EXPECT_FALSE(player.playEffect("platform/sound/missing.mp3"));
    EXPECT_FALSE(player.playEffect("platform/sound/missing.mp3"));
    EXPECT_FALSE(player.playMusic("platform/sound/missing.mp3", true));
    EXPECT_FALSE(player.playEffect("platform/sound/other_missing.mp3"));
    EXPECT_TRUE(recorder.events().empty());
    // Two effect calls and one music call asked for this file and share a single line; the other
    // missing name gets a line of its own.
    EXPECT_EQ(linesNaming("platform/sound/missing.mp3"), 1);
    EXPECT_EQ(linesNaming("platform/sound/other_missing.mp3"), 1);
    EXPECT_FALSE(player.isMusicPlaying());
}

TEST_F(AudioPlayerTest, PauseAndResumeOnlyActOnMusicInTheRightState)
{
    player.pauseMusic();  // nothing plays
    player.resumeMusic(); // nothing paused
    EXPECT_TRUE(recorder.events().empty());
    ASSERT_TRUE(player.playMusic("Quillmar/Audio/background.mp3", true));
    player.resumeMusic(); // already playing
    player.pauseMusic();
    player.pauseMusic();
    // The two events are PlayMusic and the first PauseMusic. Resuming music that plays and pausing
    // it a second time leave no trace.
    EXPECT_EQ(recorder.events().size(), 2u);
}

TEST_F(AudioPlayerTest, VolumesAreClampedAndPassedOn)
{
    player.setMusicVolume(0.1f);
    player.setEffectsVolume(3.0f);
    EXPECT_FLOAT_EQ(player.musicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(player.effectsVolume(), 1.0f);
    player.setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(player.effectsVolume(), 0.0f);
    ASSERT_EQ(recorder.events().size(), 3u);
    EXPECT_EQ(recorder.events()[0].kind, AudioEvent::Kind::MusicVolume);
    EXPECT_FLOAT_EQ(recorder.events()[0].value, 0.1f);
    // The limit is applied before the value goes to the backend: 3.0 arrives as 1.0.
    EXPECT_FLOAT_EQ(recorder.events()[1].value, 1.0f);
}

TEST(AudioBackendChoice, HeadlessOnRequest)
{
    ::setenv("VELMORA_AUDIO", "headless", 1);
    // The variable counts only during this call. It is removed ahead of the asserts, since a
    // failed ASSERT leaves the test at once and would keep it set for the tests that follow.
    auto backend = engine::chooseAudioBackend();
    ::unsetenv("VELMORA_AUDIO");
    ASSERT_TRUE(backend);
    EXPECT_STREQ(backend->name(), "headless");
}

} // namespace
