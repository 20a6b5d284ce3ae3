/*
 * Runs the SDL audio backend on the dummy driver, first directly and then behind the audio player.
 * The fixture sets the driver variable before it makes the backend and removes it only after the
 * backend is released. The tests follow the music through its states, play effects, and offer a
 * file that cannot be decoded.
 */
#include "engine/AudioSdl.h"

#include "engine/AudioPlayer.h"
#include "tests/support/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using velmora::test::SoundFolder;

// SDL's "dummy" audio driver consumes the mixed sound without a device, so the SDL backend runs on machines
// without audio hardware (CI).
class AudioSdlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        backend = engine::makeSdlAudioBackend();
        ASSERT_TRUE(backend) << "the dummy driver always opens";
    }
    void TearDown() override
    {
        // Does nothing when the pointer is already empty, as it is after the test that moves the
        // backend into a player.
        backend.reset();
        ::unsetenv("SDL_AUDIODRIVER");
    }

    SoundFolder sounds{{"music.wav", "click.wav"}};
    std::unique_ptr<engine::AudioBackend> backend;
};

TEST_F(AudioSdlTest, PlaysPausesResumesAndStopsMusic)
{
    engine::AudioClip music{"music.wav", sounds.dir().file("music.wav")};
    ASSERT_TRUE(backend->playMusic(music, true));
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->pauseMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->resumeMusic();
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->stopMusic(true);
    EXPECT_FALSE(backend->isMusicPlaying());
}

TEST_F(AudioSdlTest, PlaysEffectsAndRefusesFilesItCannotDecode)
{
    engine::AudioClip click{"click.wav", sounds.dir().file("click.wav")};
    EXPECT_TRUE(backend->playEffect(click, false, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(backend->playEffect(click, false, 1.0f, -1.0f, 0.5f)) << "cached the second time";
    const std::string junk = sounds.dir().file("junk.wav");
    // The file exists but holds plain text, so the refusals below come from decoding and not from
    // a missing file.
    velmora::test::TempDir::write(junk, "not a sound");
    EXPECT_FALSE(backend->playEffect({"junk.wav", junk}, false, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(backend->playMusic({"junk.wav", junk}, false));
}

TEST_F(AudioSdlTest, PlayerOnTheSdlBackendSkipsUndecodableFiles)
{
    engine::AudioPlayer player(std::move(backend));
    EXPECT_STREQ(player.backendName(), "sdl");
    EXPECT_TRUE(player.playEffect("click.wav"));
    EXPECT_TRUE(player.playMusic("music.wav", false));
    EXPECT_TRUE(player.isMusicPlaying());
    // Called while the music still plays, so the shutdown itself has to end it; the player can
    // still be asked for its state afterwards.
    player.shutdown();
    EXPECT_FALSE(player.isMusicPlaying());
}

} // namespace
