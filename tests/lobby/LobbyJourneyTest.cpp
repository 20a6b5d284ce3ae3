// The lobby against the reference server: its notice bar, the guard of its buttons, its dialogs and the back key,
// the settings that outlive a restart, and the buttons whose screens are not there yet.

#include "engine/Label.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"
#include "lobby/GameExitLayer.h"
#include "lobby/GameNotice.h"
#include "lobby/GameSetLayer.h"
#include "tests/lobby/JourneySupport.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace velmora::test {
namespace {

using engine::UiStep;

// Plays whole sessions in the lobby: the client is launched, registers a new account through the
// login screen and closes the notice list, and only then does a test use the lobby's own buttons.
// Settings taken from the environment must be in place before the launch. The lobby puts its
// buttons to sleep for half a second after a tap, so most steps pause for 0.6 s before the next
// one. The helpers look up the running scene anew on each call, since logging in and restarting
// replace it.
class LobbyJourneyTest : public JourneyTest
{
protected:
    QM::GamePlatform* lobby() const
    {
        engine::Node* scene = engine::Director::getInstance()->getRunningScene();
        // Gives null while another screen, such as the login, is running, so a test asserts the
        // result or calls this only after entering the lobby.
        return scene != nullptr ? dynamic_cast<QM::GamePlatform*>(scene->getChildByName("GamePlatform")) : nullptr;
    }
    int prompts() const
    {
        int n = 0;
        for (const auto& child : engine::Director::getInstance()->getRunningScene()->getChildren()) {
            auto* p = dynamic_cast<QM::GamePromptLayer*>(child.get());
            // A prompt that is closing is still a child of the scene for a moment and must not be
            // counted.
            n += p != nullptr && !p->isClosing() ? 1 : 0;
        }
        return n;
    }
};

TEST_F(LobbyJourneyTest, TheServersNoticeScrollsByTwiceAndThenTheBarHides)
{
    launch();
    ASSERT_PASSES(registerAndEnter("notice01", "notice01"));
    QM::GamePlatform* platform = lobby();
    ASSERT_NE(platform, nullptr);
    QM::GameNotice* notice = platform->notice();
    ASSERT_NE(notice, nullptr);
    engine::Node* bar = engine::UiFinder::findAny("_NoticeBG");
    ASSERT_TRUE(bar->isVisible());
    // Count the passes of the server's notice (posted with repeat 1) until the queue runs empty.
    int passes = 0;
    // The text already on the bar is not counted, so both passes of the notice have to begin after
    // this point.
    std::string shown = notice->currentText();
    // The limit of 36000 frames only stops a bar that never hides; normally the loop ends when the
    // queue is empty.
    for (int frame = 0; frame < 60 * 60 * 10 && bar->isVisible(); ++frame) {
        app_->runFrame();
        const std::string now = notice->currentText();
        // The same text never follows itself in this queue (the welcome texts lie between), so each change to the
        // notice is one pass of it.
        if (now != shown) {
            // Only a change to the server's notice counts. A run of welcome, notice, welcome,
            // notice changes three times and gives 2.
            passes += now == config_.news ? 1 : 0;
            shown = now;
        }
    }
    EXPECT_EQ(passes, 2) << "a notice posted with repeat 1 is shown twice";
    EXPECT_FALSE(bar->isVisible()) << "the bar hides when its queue runs empty";
    EXPECT_FALSE(notice->isRunning());

    // Platform news makes it visible again.
    server_->pushNews("系统维护将于今晚十二点开始");
    EXPECT_TRUE(runUntil([&] { return bar->isVisible(); }));
    ASSERT_PASSES(drive({UiStep::wait("GameNotice")}));
    // The bar can be visible before its first text is set, so up to 120 frames are given for the
    // text to appear.
    for (int frame = 0; frame < 120 && notice->currentText().empty(); ++frame) {
        app_->runFrame();
    }
    EXPECT_EQ(notice->currentText(), "系统维护将于今晚十二点开始");
}

TEST_F(LobbyJourneyTest, ASecondTapWithinHalfASecondIsIgnored)
{
    // The prompt for room cards shows this name, so it is set and reloaded before the client
    // starts.
    setEnv("VELMORA_SALES_AGENT", "velmora_agent");
    reload();
    launch();
    ASSERT_PASSES(registerAndEnter("guard001", "guard001"));
    // Two taps of the room-card button in a row: one prompt.
    ASSERT_PASSES(drive({UiStep::click("Button_BuyCard"), UiStep::click("Button_BuyCard")}));
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(promptText(), "购买房卡（代理推荐）：velmora_agent\n请仔细认准官方微信号，谨防上当受骗！");
    // The guard covers the lobby as a whole, and right after the taps it is still closed.
    EXPECT_FALSE(lobby()->clickEnabled());
    ASSERT_PASSES(
        drive({UiStep::click("Button_sure"), UiStep::sleep(0.4), UiStep::click("Button_BuyCard"), UiStep::sleep(0.1)}));
    EXPECT_EQ(prompt(), nullptr) << "0.4 s after the first tap the button is still asleep";
    // This tap comes about 0.7 s after the first one but only 0.3 s after the ignored one. It
    // counts, so an ignored tap does not start the half second again.
    ASSERT_PASSES(drive({UiStep::sleep(0.2), UiStep::click("Button_BuyCard"), UiStep::sleep(0.1)}));
    EXPECT_EQ(prompts(), 1) << "after 0.5 s the next tap counts";
}

TEST_F(LobbyJourneyTest, EveryLobbyButtonOpensItsDialogOrSaysItIsComingAndShareReportsOnlyASuccess)
{
    launch();
    ASSERT_PASSES(registerAndEnter("buttons1", "buttons1"));
    QM::GamePlatform* platform = lobby();
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // What lies on the lobby and on its scene.
    auto layers = [&] {
        std::vector<engine::Ptr<engine::Node>> all(platform->getChildren());
        // A button may add its layer to the lobby or to the scene above it, so both sets of
        // children are collected.
        all.insert(all.end(), scene->getChildren().begin(), scene->getChildren().end());
        return all;
    };
    // Each button either opens something of its own (a dialog, a loading layer) or, the Part's "any other", shows
    // the coming-soon prompt; what it opened is taken away again before the next button.
    int coming = 0;
    for (const char* button :
         {"Button_store", "Button_bank", "Button_rank", "Button_sign", "Button_task", "Button_activity",
          "Button_exchange", "Button_popularize", "Button_service", "Button_notice"}) {
        // Taken before the tap, so that whatever is new afterwards can be put down to this button.
        const auto before = layers();
        // The 0.6 s outlast the half-second guard of the button before; a shorter pause would let
        // the tap be ignored and nothing would open.
        ASSERT_PASSES(drive({UiStep::sleep(0.6), UiStep::click(button), UiStep::sleep(0.2)})) << button;
        // Only this exact text counts as coming soon. A prompt that says something else falls
        // through and is treated as something the button opened.
        if (prompt() != nullptr && promptText() == "程序猿使劲开发中。") {
            ++coming;
            ASSERT_PASSES(drive({UiStep::click("Button_sure"), UiStep::sleep(0.2)})) << button;
            continue;
        }
        int opened = 0;
        // The loop runs over a copy that holds its own references, so removing a node from its
        // parent does not disturb it.
        for (const auto& node : layers()) {
            if (std::find(before.begin(), before.end(), node) == before.end()) {
                ++opened;
                node->removeFromParent();
            }
        }
        EXPECT_GT(opened, 0) << button << " opens something";
        // Lets the removal settle before the next button's starting state is recorded.
        app_->runFrames(2);
    }
    // The number is only printed, not checked, so a button may change from the prompt to a real
    // dialog without breaking the test.
    std::printf("%d of the lobby's service buttons say they are coming\n", coming);
    ASSERT_PASSES(
        drive({UiStep::sleep(0.6), UiStep::click("Button_friend"), UiStep::textIs("Text_prompt", "分享成功。")}));
}

TEST_F(LobbyJourneyTest, TheBackKeyClosesTheOpenDialogsInOrderAndThenOpensTheExitDialog)
{
    launch();
    ASSERT_PASSES(registerAndEnter("backkey1", "backkey1"));
    // The bank (tag 1004), the settings over it (1003) and the exit dialog (1009), as the lobby adds them.
    ASSERT_PASSES(drive({UiStep::sleep(0.6), UiStep::click("Button_bank"), UiStep::sleep(0.3)}));
    ASSERT_NE(lobby()->getChildByTag(QM::GamePlatform::kTagBank), nullptr);
    // Settings and exit dialog are added directly, with the order and tag the lobby uses, because
    // the dialogs already open would lie over the buttons.
    lobby()->addChild(QM::GameSetLayer::create(false), 104, QM::GamePlatform::kTagSet);
    lobby()->addChild(QM::GameExitLayer::create(), 100000001, QM::GamePlatform::kTagExit);
    // The exit dialog lies far above the settings, 100000001 against 104, and still stays open
    // here: the back key follows a fixed order of dialogs, not the one on top.
    ASSERT_PASSES(
        drive({UiStep::wait("Panel_Set"), UiStep::wait("Panel_Exit"), UiStep::key("back"), UiStep::sleep(0.3)}));
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Set"), nullptr) << "the settings first";
    EXPECT_NE(lobby()->getChildByTag(QM::GamePlatform::kTagBank), nullptr);
    ASSERT_PASSES(drive({UiStep::key("back"), UiStep::sleep(0.3)}));
    EXPECT_EQ(lobby()->getChildByTag(QM::GamePlatform::kTagBank), nullptr) << "then the bank";
    EXPECT_NE(engine::UiFinder::findAny("Panel_Exit"), nullptr);
    ASSERT_PASSES(drive({UiStep::key("back"), UiStep::sleep(0.3)}));
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Exit"), nullptr) << "then the exit dialog";
    ASSERT_PASSES(drive({UiStep::key("back"), UiStep::wait("Panel_Exit")})) << "with none open, the exit dialog";
    // The path is needed because the lobby has a Button_exchange of its own.
    ASSERT_PASSES(drive({UiStep::click("Panel_Exit/Button_exchange"), UiStep::wait("GameMenu")}));
    EXPECT_FALSE(QM::QMPlatformLogic::getInstance()->isConnect()) << "switching accounts ends the old session";
}

TEST_F(LobbyJourneyTest, SettingsOutliveARestart)
{
    launch();
    ASSERT_PASSES(registerAndEnter("settings", "settings"));
    // Music goes off and the voice changes, while the effects are left alone so that the check
    // after the restart can tell the switches apart.
    ASSERT_PASSES(drive({UiStep::sleep(0.6), UiStep::click("Button_set"), UiStep::wait("Panel_Set"),
                         UiStep::click("Button_Music"), UiStep::click("Button_YXH"), UiStep::click("Button_Close"),
                         UiStep::sleep(0.3)}));
    // The client is taken down and built again, and the user defaults are read anew, so what is
    // seen next comes from the store and not from memory.
    restart();
    EXPECT_FALSE(QM::QMAudioEngine::getInstance()->getSwitchOfMusic()) << "the login screen reads the switches";
    EXPECT_EQ(QM::QMAudioEngine::getInstance()->getVoiceType(), 1);
    // Nothing is typed before Button_Login, so this login also depends on the account being
    // remembered across the restart.
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::click("Button_Login"), UiStep::wait("GamePlatform", 30),
                         UiStep::wait("ChooseRoomLayer", 30), closeNoticeList(), UiStep::sleep(0.6),
                         UiStep::click("Button_set"), UiStep::wait("Panel_Set")}));
    EXPECT_EQ(engine::UiFinder::findAny("Button_Music")->getPositionX(), QM::GameSetLayer::kSwitchOffX);
    // The untouched switch must still be on; otherwise the restart would have spread one setting
    // to the others.
    EXPECT_EQ(engine::UiFinder::findAny("Button_Effect")->getPositionX(), QM::GameSetLayer::kSwitchOnX);
    EXPECT_TRUE(engine::UiFinder::findAny("Button_YXH")->findChildByName("Sprite_Icon")->isVisible());
}

TEST_F(LobbyJourneyTest, TheHeadPictureOfTheWebServerReplacesTheDefaultHead)
{
    launch();
    ASSERT_PASSES(registerAndEnter("withhead", "withhead"));
    const int id = QM::QMPlatformLogic::getInstance()->loginResult.userId;
    // The cache knows a downloaded head by this key, which is built from the id the server gave at
    // login.
    const std::string key = "CustomHead/" + std::to_string(id) + ".png";
    auto* cache = engine::Director::getInstance()->getTextureCache();
    // The result is not looked at: if the time runs out, the texture stays null and the assertion
    // below reports it.
    runUntil([&] { return cache->getTextureForKey(key) != nullptr; });
    auto texture = cache->getTextureForKey(key);
    ASSERT_TRUE(texture) << "the head was downloaded and cached";
    EXPECT_EQ(texture->getPixelsWide(), 96);
}

} // namespace
} // namespace velmora::test
