/*
 * Plays real clips and unusable files in a headless app and checks what the player reports and
 * shows. The fixture puts a scene on the director, and a helper adds a player whose events go into
 * a vector owned by the test. The tests then move the app's clock by hand, so the frame counts and
 * the order of events can be checked exactly or within a small tolerance.
 */
#include "engine/VideoPlayer.h"

#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/backend/headless/HeadlessApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace velmora::test {
namespace {

using engine::VideoPlayer;

class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene_ = engine::Scene::create();
        app_.director().runWithScene(scene_);
        app_.runFrame();
    }

    // The listener keeps the bare `events` pointer, so the vector has to outlive any event that
    // the player can still send.
    engine::Ptr<VideoPlayer> player(const std::string& file, std::vector<VideoPlayer::EventType>* events)
    {
        auto video = VideoPlayer::create();
        video->setContentSize({1280, 800});
        video->setPosition(640, 400);
        video->setFileName(file);
        video->addEventListener([events](VideoPlayer*, VideoPlayer::EventType e) { events->push_back(e); });
        scene_->addChild(video);
        return video;
    }

    engine::HeadlessApp app_;
    engine::Ptr<engine::Scene> scene_;
};

TEST_F(VideoPlayerTest, PlaysTheLaunchVideoFrameByFrameOnTheClockAndReportsItsEndOnce)
{
    std::vector<VideoPlayer::EventType> events;
    auto video = player("platform/video/launch_video_iphone.mp4", &events);
    ASSERT_TRUE(video->play());
    EXPECT_EQ(video->videoWidth(), 720);
    EXPECT_EQ(video->videoHeight(), 480);
    EXPECT_NEAR(video->duration(), 2.0, 0.1);
    ASSERT_NE(video->frameTexture(), nullptr) << "the first frame shows at once";
    EXPECT_EQ(video->frameTexture()->getPixelsWide(), 720);
    // Held by value, so the first picture is still there to compare with after the clock has moved
    // on.
    const engine::Image first = *video->frameTexture()->image();

    app_.runFor(1.0);
    // The first frame shows at time zero, so one second gives 1 + 24 = 25; the tolerance of 2
    // allows for rounding at the frame edges.
    EXPECT_NEAR(video->framesShown(), 25, 2) << "24 frames a second";
    EXPECT_TRUE(video->isPlaying());
    EXPECT_NE(video->frameTexture()->image()->rgba, first.rgba) << "the picture moves";
    EXPECT_EQ(events, std::vector<VideoPlayer::EventType>{VideoPlayer::EventType::PLAYING});

    // 2.5 seconds in all, past the end of the 2 second clip: 2 x 24 = 48 frames, and no more after
    // that.
    app_.runFor(1.5);
    EXPECT_FALSE(video->isPlaying());
    EXPECT_EQ(video->framesShown(), 48);
    EXPECT_EQ(events, (std::vector<VideoPlayer::EventType>{VideoPlayer::EventType::PLAYING,
                                                           VideoPlayer::EventType::COMPLETED}));
    app_.runFor(1.0);
    EXPECT_EQ(events.size(), 2u) << "completed once";
}

TEST_F(VideoPlayerTest, AFileThatIsMissingOrNoVideoReportsAnError)
{
    const auto junk = std::filesystem::temp_directory_path() / ("velmora-not-a-video-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a player opens it.
    std::ofstream(junk, std::ios::binary) << "this is no video at all, just some bytes";
    for (const std::string& file : {std::string("platform/video/no_such_video.mp4"), junk.string()}) {
        std::vector<VideoPlayer::EventType> events;
        auto video = player(file, &events);
        EXPECT_FALSE(video->play()) << file;
        EXPECT_EQ(events, std::vector<VideoPlayer::EventType>{VideoPlayer::EventType::ERROR}) << file;
        EXPECT_EQ(video->frameTexture(), nullptr);
        // The player leaves the scene in the same pass, because the vector that its listener
        // writes to lives for one pass only.
        video->removeFromParent();
    }
    std::filesystem::remove(junk);
}

TEST_F(VideoPlayerTest, StoppingEndsThePlaybackWithoutACompletion)
{
    std::vector<VideoPlayer::EventType> events;
    auto video = player("platform/video/launch_video_iphone586.mp4", &events);
    ASSERT_TRUE(video->play());
    EXPECT_EQ(video->videoWidth(), 852);
    app_.runFor(0.5);
    video->stop();
    // Time for a late COMPLETED to turn up, if stopping had left the playback running.
    app_.runFor(3.0);
    EXPECT_EQ(events,
              (std::vector<VideoPlayer::EventType>{VideoPlayer::EventType::PLAYING, VideoPlayer::EventType::STOPPED}));
}

} // namespace
} // namespace velmora::test
