/*
 * Runs the GamePromptLayer dialog in a headless app and checks its look, its buttons and the scene
 * it goes to. Most tests open it through show(), which also lets the opening time pass, then send
 * touches and read the callback log and the dialog's state. Closing has two stages: on release the
 * dialog is marked as closing and its callback runs, and it leaves the scene once kCloseSeconds
 * have passed. The last tests cover blocked touches, text encoding, a tall window, and showing
 * with no scene or with one about to come in.
 */
#include "common/ui/GamePromptLayer.h"

#include <gtest/gtest.h>

#include "tests/common/ui/UiTestSupport.h"
#include "common/util/QMConverCode.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"

namespace {

using QM::GamePromptLayer;

class GamePromptLayerTest : public velmora::test::ui::UiTest
{
protected:
    // Opens a dialog whose two callbacks write to the log, then runs for kOpenSeconds so that the
    // panel has reached full scale before a test measures or taps it. The returned pointer lets a
    // test go on reading the dialog after it has left the scene.
    engine::Ptr<GamePromptLayer> show(const std::string& text)
    {
        auto prompt = GamePromptLayer::create();
        EXPECT_TRUE(prompt);
        prompt->setCallBack([this] { log.push_back("confirm"); });
        prompt->setCancelCallBack([this] { log.push_back("cancel"); });
        EXPECT_TRUE(prompt->showPrompt(text));
        app->runFor(GamePromptLayer::kOpenSeconds);
        return prompt;
    }

    // Callbacks in the order they ran. Tests compare the whole list, so a callback that ran twice
    // or the wrong one shows up as well.
    std::vector<std::string> log;
};

TEST_F(GamePromptLayerTest, ShowsOnTheRunningSceneWithItsTagTextAndOneButton)
{
    auto prompt = show("账号不能为空!");
    EXPECT_EQ(prompt->getParent(), scene.get());
    EXPECT_EQ(prompt->getTag(), GamePromptLayer::kTag);
    EXPECT_EQ(prompt->getLocalZOrder(), GamePromptLayer::kZOrder);
    EXPECT_EQ(prompt->getPromptText()->getString(), "账号不能为空!");
    EXPECT_TRUE(prompt->getChild("Button_sure")->isVisible());
    EXPECT_FALSE(prompt->getChild("Button_sure2")->isVisible());
    EXPECT_FALSE(prompt->getChild("Button_cancel")->isVisible());
    EXPECT_FLOAT_EQ(prompt->getChild("Panel_1")->getScale(), 1.0f);
    // The middle of the 1280 × 800 screen.
    EXPECT_EQ(prompt->getChild("Panel_1")->getPosition(), engine::Vec2(640, 400));
    // The black shade of opacity 150 lies just below "Panel_Parent", over the whole screen.
    engine::Node* parent = prompt->getChild("Panel_Parent");
    // The shade is looked for by its type among the siblings of "Panel_Parent"; it stays null if
    // there is none, which the assertion below catches before it is used.
    engine::LayerColor* shade = nullptr;
    for (const auto& sibling : parent->getParent()->getChildren()) {
        if (auto* layer = dynamic_cast<engine::LayerColor*>(sibling.get())) {
            shade = layer;
        }
    }
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getOpacity(), 150);
    EXPECT_EQ(shade->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_LT(shade->getLocalZOrder(), parent->getLocalZOrder());
    EXPECT_EQ(shade->getContentSize(), engine::Size(1280, 800));
}

// One button press: whether the dialog is switched to its two-button form first, the node to tap,
// and the full log expected afterwards.
struct PressCase
{
    const char* name;
    bool canSelect;
    const char* button;
    std::vector<std::string> calls;
};

// Adds a parameter to a fixture that plain TEST_F tests use too, hence WithParamInterface in place
// of TestWithParam.
class PromptButtons : public GamePromptLayerTest, public ::testing::WithParamInterface<PressCase>
{};

TEST_P(PromptButtons, AReleasedButtonClosesTheDialogThenCallsItsCallback)
{
    auto prompt = show("正在游戏中，是否确认解散房间？");
    if (GetParam().canSelect) {
        prompt->setPromptCanSelect();
    }
    // The dialog is already closing when its callback runs (a callback may show the next prompt).
    GamePromptLayer* raw = prompt.get();
    // Written inside the callbacks, because isClosing() read after the tap would be true whichever
    // of the two came first.
    bool closingAtCall = false;
    // Replaces the callback set by show(). The raw pointer stays valid because the test's own
    // prompt outlives the tap.
    prompt->setCallBack([this, raw, &closingAtCall] {
        log.push_back("confirm");
        closingAtCall = raw->isClosing();
    });
    prompt->setCancelCallBack([this, raw, &closingAtCall] {
        log.push_back("cancel");
        closingAtCall = raw->isClosing();
    });
    ASSERT_TRUE(app->tap(prompt->getChild(GetParam().button)));
    EXPECT_EQ(log, GetParam().calls);
    EXPECT_TRUE(closingAtCall);
    EXPECT_TRUE(prompt->isClosing());
    // Exactly one sound in the list: opening the dialog added none, and the press added the
    // closing sound.
    EXPECT_EQ(sounds, std::vector<std::string>{"platform/sound/sound_close.mp3"});
    // The callback has run by now, but the node stays in the scene until the closing time is over.
    EXPECT_EQ(prompt->getParent(), scene.get()) << "still shrinking";
    app->runFor(GamePromptLayer::kCloseSeconds);
    EXPECT_EQ(prompt->getParent(), nullptr);
    EXPECT_FLOAT_EQ(prompt->getChild("Panel_1")->getScale(), GamePromptLayer::kCloseScale);
}

// The second confirm button and the cancel button are hidden in a new dialog, so their rows need
// canSelect.
INSTANTIATE_TEST_SUITE_P(Prompt, PromptButtons,
                         ::testing::Values(PressCase{"Sure", false, "Button_sure", {"confirm"}},
                                           PressCase{"SecondSure", true, "Button_sure2", {"confirm"}},
                                           PressCase{"Cancel", true, "Button_cancel", {"cancel"}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(GamePromptLayerTest, ButtonIsGreyWhilePressedAndWhiteWhenTheTouchIsCancelled)
{
    auto prompt = show("x");
    engine::Node* sure = prompt->getChild("Button_sure");
    const engine::Vec2 centre = engine::HeadlessApp::centreOf(sure);
    app->touchDown(centre);
    EXPECT_EQ(sure->getColor(), engine::Color3B(170, 170, 170));
    // 400 points to the side is off the button, so lifting the finger there must restore the
    // colour without calling either callback.
    app->touchMove({centre.x + 400, centre.y});
    app->touchUp({centre.x + 400, centre.y}); // released outside: cancelled
    EXPECT_EQ(sure->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(prompt->isClosing());
}

TEST_F(GamePromptLayerTest, APressWhileClosingDoesNothingAndCallbacksAreOptional)
{
    // Built without show(), so no cancel callback is ever set on it.
    auto prompt = GamePromptLayer::create();
    prompt->showPrompt("网络连接已经断开，请重新登陆！");
    app->runFor(GamePromptLayer::kOpenSeconds);
    int calls = 0;
    prompt->setCallBack([&] { ++calls; });
    app->tap(prompt->getChild("Button_sure"));
    // No time is run between the two taps, so this one meets a dialog that is still closing, and
    // the count must stay at 1.
    app->tap(prompt->getChild("Button_sure"));
    EXPECT_EQ(calls, 1);
    auto quiet = show("no callbacks");
    // Takes away the callback show() had set; the press still has to close the dialog.
    quiet->setCallBack(nullptr);
    app->tap(quiet->getChild("Button_sure"));
    app->runFor(0.2);
    EXPECT_EQ(quiet->getParent(), nullptr);
}

TEST_F(GamePromptLayerTest, TheDialogIsModalOverTheScreen)
{
    bool below = false;
    auto listener = engine::EventListenerTouchOneByOne::create();
    // The assignment inside the return both notes the touch and claims it.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return below = true; };
    scene->addEventListener(listener);
    show("x");
    // Near a corner, away from the centred panel, so it is the rest of the screen that has to hold
    // back the touch.
    app->tap({20, 20});
    EXPECT_FALSE(below);
}

TEST_F(GamePromptLayerTest, GbkTextIsShownAsUtf8AndVerticalModeTurnsThePanel)
{
    // The text goes in as GB2312 bytes and must come out of the label as UTF-8. The setPrompt call
    // below passes UTF-8 directly, and its last argument is the font size.
    auto prompt = show(QM::QMConverCode::Utf8ToGB2312("房间已解散！"));
    EXPECT_EQ(prompt->getPromptText()->getString(), "房间已解散！");
    prompt->setPrompt("比赛已过期！", "", 40);
    EXPECT_FLOAT_EQ(prompt->getPromptText()->getFontSize(), 40.0f);
    prompt->setVerticalScreenShow();
    EXPECT_FLOAT_EQ(prompt->getChild("Panel_1")->getRotation(), -90.0f);
}

TEST_F(GamePromptLayerTest, OnATallScreenThePanelStaysCentred)
{
    // Set before the dialog is made, so that it is laid out for this window: half of 1280 × 1600
    // is (640, 800).
    useFrameSize(1280, 1600);
    auto prompt = show("x");
    EXPECT_EQ(prompt->getChild("Panel_1")->getPosition(), engine::Vec2(640, 800));
    EXPECT_EQ(prompt->getChild("Panel_Parent")->getContentSize(), engine::Size(1280, 1600));
}

TEST_F(GamePromptLayerTest, WithoutARunningSceneNothingIsShown)
{
    useFrameSize(1280, 800);
    // Leaves the director without a running scene, so showPrompt has no place to put the dialog
    // and reports false.
    app->director().reset();
    auto prompt = GamePromptLayer::create();
    EXPECT_FALSE(prompt->showPrompt("x"));
}

TEST_F(GamePromptLayerTest, AScreenAskedForButNotYetShownGetsThePrompt)
{
    // A prompt asked for between replaceScene and the next frame goes with the scene that comes in, not the one that
    // leaves.
    auto next = engine::Scene::create();
    app->director().replaceScene(next);
    auto prompt = GamePromptLayer::create();
    ASSERT_TRUE(prompt->showPrompt("x"));
    // Checked before a frame has run, while the new scene is still waiting to come in.
    EXPECT_EQ(prompt->getParent(), next.get());
    app->runFrame();
    EXPECT_EQ(app->director().getRunningScene(), next.get());
    EXPECT_EQ(next->getChildByTag(GamePromptLayer::kTag), prompt.get());
}

} // namespace
