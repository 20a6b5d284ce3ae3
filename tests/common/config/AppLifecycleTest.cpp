/*
 * Drives AppLifecycle through background and foreground transitions against a real FrameLoop and
 * Configuration, with a recording fake for the music. The effects are read in three places: what
 * runFrame() returns, the order of the recorded music calls, and the bEnterBackground flag. The
 * later tests follow the foreground callback through install, replacement and uninstall, where the
 * id returned by an install decides whose callback an uninstall may drop.
 */
#include "common/config/AppLifecycle.h"

#include "base/QMLog.h"
#include "engine/Configuration.h"
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QM::AppLifecycle;

// Keeps the calls in order, so a test can compare the whole sequence at once. Clearing `on` is how
// a test turns the music switch off.
class FakeMusic : public AppLifecycle::IBackgroundMusic
{
public:
    void pauseBackgroundMusic() override { calls.push_back("pause"); }
    void resumeBackgroundMusic() override { calls.push_back("resume"); }
    bool isMusicOn() const override { return on; }
    bool on = true;
    std::vector<std::string> calls;
};

class AppLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop_.useManualClock();
        lifecycle_.setBackgroundMusic(&music_);
        QM::QMLog::setSink([this](QM::QMLog::Level, const std::string& line) { lines_.push_back(line); });
    }
    // The sink captures `this`, so it is taken out before lines_ is destroyed with the fixture.
    void TearDown() override { QM::QMLog::setSink({}); }

    engine::FrameLoop loop_;
    engine::Configuration configuration_;
    // Built from references to the two members above, so it has to be declared after them: members
    // are initialised in the order of declaration.
    AppLifecycle lifecycle_{loop_, configuration_};
    FakeMusic music_;
    std::vector<std::string> lines_;
};

TEST_F(AppLifecycleTest, BackgroundPausesTheLoopAndTheMusicAndSetsTheFlag)
{
    int frames = 0;
    loop_.addFrameListener([&](float) { ++frames; });
    lifecycle_.enterBackground();
    EXPECT_FALSE(loop_.runFrame());
    // A paused loop skips its listeners; the count reaches 1 only with the first frame after the
    // return.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(music_.calls, std::vector<std::string>{"pause"});
    EXPECT_TRUE(configuration_.getBool("bEnterBackground"));

    lifecycle_.enterForeground();
    EXPECT_TRUE(loop_.runFrame());
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(music_.calls, (std::vector<std::string>{"pause", "resume"}));
    // The fallback passed here is true, so a missing key would fail the check: the return has to
    // store false.
    EXPECT_FALSE(configuration_.getBool("bEnterBackground", true));
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), std::string(69, '+') + "\n");
}

TEST_F(AppLifecycleTest, MusicStaysPausedWhenTheSwitchIsOff)
{
    music_.on = false;
    lifecycle_.enterBackground();
    lifecycle_.enterForeground();
    EXPECT_EQ(music_.calls, std::vector<std::string>{"pause"});
    EXPECT_TRUE(loop_.runFrame()) << "the loop resumes all the same";
}

TEST_F(AppLifecycleTest, EachReturnRunsTheInstalledCallback)
{
    int calls = 0;
    lifecycle_.installForegroundCallback([&] {
        EXPECT_FALSE(configuration_.getBool("bEnterBackground", true)) << "the flag is cleared before the callback";
        ++calls;
    });
    // Two rounds show that the callback stays installed after its first run.
    for (int i = 0; i < 2; ++i) {
        lifecycle_.enterBackground();
        lifecycle_.enterForeground();
    }
    EXPECT_EQ(calls, 2);
}

TEST_F(AppLifecycleTest, WithoutACallbackResumeOnlyRestartsLoopAndMusic)
{
    EXPECT_FALSE(lifecycle_.hasForegroundCallback());
    lifecycle_.enterBackground();
    lifecycle_.enterForeground();
    EXPECT_TRUE(loop_.runFrame());
    EXPECT_EQ(music_.calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(AppLifecycleTest, InstallingReplacesAndOnlyTheOwnerUninstalls)
{
    std::vector<std::string> calls;
    const auto lobby = lifecycle_.installForegroundCallback([&] { calls.push_back("lobby"); });
    const auto table = lifecycle_.installForegroundCallback([&] { calls.push_back("table"); });
    // No enterBackground() comes before this, and the callback runs all the same.
    lifecycle_.enterForeground();
    EXPECT_EQ(calls, std::vector<std::string>{"table"});

    // The lobby goes after the table replaced its callback: the table's stays.
    lifecycle_.uninstallForegroundCallback(lobby);
    lifecycle_.enterForeground();
    EXPECT_EQ(calls, (std::vector<std::string>{"table", "table"}));

    // The table goes: nothing of it may run after it is destroyed.
    lifecycle_.uninstallForegroundCallback(table);
    EXPECT_FALSE(lifecycle_.hasForegroundCallback());
    lifecycle_.enterForeground();
    EXPECT_EQ(calls.size(), 2u);
    lifecycle_.uninstallForegroundCallback(0);
}

TEST_F(AppLifecycleTest, CallbackMayReplaceItselfWhileRunning)
{
    std::vector<std::string> calls;
    lifecycle_.installForegroundCallback([&] {
        calls.push_back("first");
        // The new callback replaces the one that is running and waits for the next return, so two
        // returns record "first" and then "second".
        lifecycle_.installForegroundCallback([&] { calls.push_back("second"); });
    });
    lifecycle_.enterForeground();
    lifecycle_.enterForeground();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

} // namespace
