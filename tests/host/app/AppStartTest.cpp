// The start sequence, the host's background and foreground, and the splash in both of its modes.

#include "host/app/AppDelegate.h"
#include "host/app/GameInitial.h"

#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "engine/AudioHeadless.h"
#include "engine/AudioPlayer.h"
#include "engine/Configuration.h"
#include "engine/FileUtils.h"
#include "engine/FrameLoop.h"
#include "engine/GLView.h"
#include "engine/Transition.h"
#include "engine/VideoPlayer.h"
#include "lobby/ProductManger.h"
#include "platform/QMGameCreator.h"
#include "tests/lobby/LobbyTestSupport.h"
#include "tests/support/LocalHttpServer.h"

#include <algorithm>
#include <fstream>

namespace velmora::test {
namespace {

using engine::UiStep;

class AppStartTest : public LobbyScreenTest
{
protected:
    void SetUp() override
    {
        LobbyScreenTest::SetUp();
        auto backend = std::make_unique<engine::HeadlessAudioBackend>();
        // The player takes ownership of the backend, so audio_ is only borrowed and holds good
        // until TearDown installs another one.
        audio_ = backend.get();
        engine::AudioPlayer::shared().setBackend(std::move(backend));
        // The search paths are shared by the whole process, and both the start sequence and
        // configJson add to them, so they are kept here for TearDown to put back.
        savedPaths_ = engine::FileUtils::shared().searchPaths();
        // The product list goes nowhere unless a test serves it.
        setEnv("VELMORA_API_HOST", "127.0.0.1:1");
        // The reload has to follow setEnv, or the settings would still hold the host they read
        // before.
        reload();
    }
    void TearDown() override
    {
        engine::FileUtils::shared().setSearchPaths(savedPaths_);
        // An installed callback can refer to a local variable of the test body, which is gone by
        // now, so it is removed before anything else can run it.
        QM::AppLifecycle::shared().installForegroundCallback(nullptr);
        QM::AppLifecycle::shared().setBackgroundMusic(nullptr);
        engine::Director::getInstance()->reset();
        // Requests get up to five seconds to finish, and two more frames run afterwards, so that
        // whatever they left for the frame loop is handled before the request singleton is
        // destroyed.
        engine::HttpClient::shared().waitIdle(5.0);
        app_->runFrames(2);
        QM::QMHttpRequest::destroyInstance();
        QM::QMGameCreator::destroyInstance();
        QM::PlatformConfig::destroyInstance();
        LobbyScreenTest::TearDown();
        // The case's backend is destroyed here, so audio_ must not be used after this line.
        engine::AudioPlayer::shared().setBackend(std::make_unique<engine::HeadlessAudioBackend>());
    }
    // A config.json among the search paths.
    void configJson(const std::string& text)
    {
        const auto dir = folder_ / "config";
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its folder joins the search paths.
        std::ofstream(dir / "config.json") << text;
        engine::FileUtils::shared().addSearchPath(dir.string(), true);
    }

    engine::HeadlessAudioBackend* audio_ = nullptr;
    std::vector<std::string> savedPaths_;
};

TEST_F(AppStartTest, TheStartSequenceSetsUpTheViewTheResourcesTheGameAndTheLoginScene)
{
    LocalHttpServer web;
    web.server().Get("/public/xmlhttpuser.aspx", [](const httplib::Request&, httplib::Response& res) {
        // The chip amount is sent as text, and the product list has to turn it into the number
        // 60000 that is checked below.
        res.set_content(R"({"rs":1,"list":[{"Remark":"coins.6","PayRMB":"6","PayChip":"60000"}]})", "application/json");
    });
    web.start();
    // The port is read once the server has started, and the reload must come before the launch so
    // that the start sequence already sees this host.
    setEnv("VELMORA_API_HOST", "127.0.0.1:" + std::to_string(web.port()));
    reload();

    QM::AppDelegate::Options options;
    // Without the update check the sequence goes straight to the login scene, which is expected
    // after a single frame.
    options.checkUpdate = false;
    QM::AppDelegate app(options);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const engine::GLContextAttrs attrs = engine::GLView::glContextAttrs();
    EXPECT_EQ(attrs.redBits + attrs.greenBits + attrs.blueBits + attrs.alphaBits, 32);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
    EXPECT_EQ(engine::GLView::viewName(), "Velmora");
    EXPECT_DOUBLE_EQ(engine::FrameLoop::shared().frameInterval(), 1.0 / 60.0);
    EXPECT_EQ(engine::Director::getInstance()->getDesignResolutionSize().width, 1280);
    const auto paths = engine::FileUtils::shared().searchPaths();
    // The assertion stops the test here because back() on an empty vector is undefined.
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), "Games") << "appended after the default paths";
    EXPECT_TRUE(engine::FileUtils::shared().hasResourceKey());
    QM::PlatformConfig* config = QM::PlatformConfig::getInstance();
    EXPECT_EQ(config->getGameLogo(), "platform/game_logo.png");
    EXPECT_EQ(config->getAppKey(), "rariruzezi");
    EXPECT_EQ(config->getPlatformDesignSize(), (QM::PlatformConfig::Size{1280, 800}));
    EXPECT_EQ(config->getGameDesignSize(), (QM::PlatformConfig::Size{1280, 800}));
    EXPECT_EQ(QM::QMGameCreator::getInstance()->getCurrentGameNameID(), 10100104u) << "the folder Quillmar exists";
    app_->runFrame();
    EXPECT_EQ(runningScene(), "GameMenu");
    ASSERT_NE(engine::Director::getInstance()->getRunningScene()->getChildByName("GameMenu"), nullptr);

    // The product list comes in the background ("products" for "rariruzezi-android").
    runUntil([] { return !QM::ProductManger::getInstance()->products().empty(); });
    ASSERT_EQ(QM::ProductManger::getInstance()->products().size(), 1u);
    EXPECT_EQ(QM::ProductManger::getInstance()->products()[0].chips, 60000);
    const auto seen = web.seen();
    ASSERT_FALSE(seen.empty());
    // Only a part of the target is searched for, so other parameters may stand before or after it.
    EXPECT_NE(seen[0].target.find("type=GetMobilePayConfig&GameType=rariruzezi-android"), std::string::npos)
        << seen[0].target;
}

TEST_F(AppStartTest, BackgroundAndForegroundPauseAndResumeAndRunTheScreensCallback)
{
    QM::AppDelegate::Options options;
    options.checkUpdate = false;
    QM::AppDelegate app(options);
    app.applicationDidFinishLaunching();
    QM::QMAudioEngine::getInstance()->playBackgroundMusic("platform/sound/background.mp3");
    int called = 0;
    app.installForegroundCallback([&called] { ++called; });
    // Two rounds show that the callback stays installed: if it were dropped after its first run,
    // the count would end at 1.
    for (int round = 0; round < 2; ++round) {
        app.applicationDidEnterBackground();
        EXPECT_TRUE(engine::FrameLoop::shared().paused());
        // The fallback is the opposite of the expected value here and after the return, so a key
        // that was never set fails the check.
        EXPECT_TRUE(engine::Configuration::shared().getBool("bEnterBackground", false));
        EXPECT_TRUE(audio_->musicPaused());
        app.applicationWillEnterForeground();
        EXPECT_FALSE(engine::FrameLoop::shared().paused());
        EXPECT_FALSE(engine::Configuration::shared().getBool("bEnterBackground", true));
        EXPECT_TRUE(audio_->isMusicPlaying());
    }
    EXPECT_EQ(called, 2) << "once for each return";
    // With the music switch off, the music stays paused.
    QM::QMAudioEngine::getInstance()->setSwitchOfMusic(false);
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(audio_->isMusicPlaying());
}

TEST_F(AppStartTest, TheSplashShowsTheLogoForACustomerBuildAndThenTheLoginScene)
{
    // The setting decides which splash is shown, so the file has to exist before the scene is
    // created.
    configJson(R"({"isCustomer": true})");
    engine::Director::getInstance()->replaceScene(QM::GameInitial::createScene());
    app_->runFrame();
    EXPECT_EQ(runningScene(), "GameInitial");
    EXPECT_FALSE(engine::Configuration::shared().getBool("bControl", true));
    EXPECT_EQ(QM::PlatformConfig::getInstance()->getSplashLogo(), "platform/logo.png");
    app_->runFor(1.4);
    EXPECT_EQ(runningScene(), "GameInitial") << "the logo stays 1.5 s";
    // This brings the time to 1.6 s, just past the logo's 1.5 s. While the fade runs, the
    // director's running scene is the transition itself, and the login scene takes its place
    // within the next 0.4 s.
    app_->runFor(0.2);
    EXPECT_NE(dynamic_cast<engine::TransitionCrossFade*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    app_->runFor(0.4);
    EXPECT_EQ(runningScene(), "GameMenu");
}

TEST_F(AppStartTest, TheSplashPlaysTheLaunchVideoWithItsSoundAndThenTheLoginScene)
{
    configJson(R"({"isCustomer": false})");
    engine::Director::getInstance()->replaceScene(QM::GameInitial::createScene());
    ASSERT_PASSES(drive({UiStep::wait("video")}));
    auto* video = dynamic_cast<engine::VideoPlayer*>(engine::UiFinder::findAny("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getFileName(), "platform/video/launch_video_iphone586.mp4") << "1280 × 800 is 1.6 wide";
    EXPECT_EQ(video->getContentSize().width, 1280);
    EXPECT_TRUE(video->isPlaying());
    // The sound is a separate file played as an effect, so it shows up in the audio backend and
    // not in the video node.
    const auto effects = audio_->effectsPlayed();
    EXPECT_NE(std::find(effects.begin(), effects.end(), "platform/video/audio.mp3"), effects.end());
    // Nothing is tapped in between: the splash has to move on by itself, and its video node must
    // be gone once the login scene is up.
    ASSERT_PASSES(drive({UiStep::wait("GameMenu", 5)}));
    EXPECT_EQ(engine::UiFinder::findAny("video"), nullptr);
}

TEST(SplashVideo, TheNarrowVideoUpToOneAndAHalfTheWideOneAbove)
{
    // 1200 by 800 is exactly 1.5, and the limit itself still takes the narrow video. The other two
    // sizes have ratios of 1.6 and about 1.78.
    EXPECT_STREQ(QM::GameInitial::videoFor(1200, 800), "platform/video/launch_video_iphone.mp4");
    EXPECT_STREQ(QM::GameInitial::videoFor(1280, 800), "platform/video/launch_video_iphone586.mp4");
    EXPECT_STREQ(QM::GameInitial::videoFor(1280, 720), "platform/video/launch_video_iphone586.mp4");
}

} // namespace
} // namespace velmora::test
