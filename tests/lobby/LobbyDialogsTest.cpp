// The lobby's small dialogs, driven by widget name on the headless backend: settings, exit, password input, the
// private-room options and keypad, and the notice bar.

#include "lobby/GameExitLayer.h"
#include "lobby/GameJoinRoomLayer.h"
#include "lobby/GameNotice.h"
#include "lobby/GamePasswordInput.h"
#include "lobby/GameSetLayer.h"
#include "lobby/GameSetUpRoomLayer.h"

#include "engine/AudioHeadless.h"
#include "engine/AudioPlayer.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextAtlas.h"
#include "tests/lobby/LobbyTestSupport.h"

namespace velmora::test {
namespace {

using engine::UiStep;

// Opens each small dialog on its own, with no server, taps its widgets by name and checks what it
// hands to its callback, shows or saves. Callbacks write into locals of the test, so each must be
// set before the taps that trigger it. The fixture puts a silent audio backend under the shared
// player and keeps a pointer to it, through which the settings tests see whether music plays or is
// paused. Short pauses after a closing tap let the dialog leave the scene before a lookup expects
// it gone.
class LobbyDialogsTest : public LobbyScreenTest
{
protected:
    void SetUp() override
    {
        LobbyScreenTest::SetUp();
        auto backend = std::make_unique<engine::HeadlessAudioBackend>();
        // The raw pointer is taken before the move, which hands ownership to the player. It stays
        // valid only until another backend is set.
        audio_ = backend.get();
        engine::AudioPlayer::shared().setBackend(std::move(backend));
    }
    void TearDown() override
    {
        LobbyScreenTest::TearDown();
        // A fresh backend keeps this test's music state out of the next test. It replaces the one
        // audio_ points to, so audio_ must not be used after this line.
        engine::AudioPlayer::shared().setBackend(std::make_unique<engine::HeadlessAudioBackend>());
    }
    engine::HeadlessAudioBackend* audio_ = nullptr;
};

float xOf(const char* name)
{
    // The result is used without a null check, so the named widget must be on screen.
    return engine::UiFinder::findAny(name)->getPositionX();
}

bool showsPicture(const char* sprite, const char* picture)
{
    auto* node = dynamic_cast<engine::Sprite*>(engine::UiFinder::findAny(sprite));
    // This compares texture objects, not pixels. It relies on the cache handing out the same
    // texture for a path that the dialog has already loaded.
    return node != nullptr &&
           node->getTexture() == engine::Director::getInstance()->getTextureCache()->addImage(picture);
}

TEST_F(LobbyDialogsTest, SettingsSwitchesArePersistedAndShownTheNextTime)
{
    // Music plays in the lobby; the dialog turns it off and on again.
    QM::QMAudioEngine::getInstance()->playBackgroundMusic("platform/sound/background.mp3");
    // Without music running here, the later checks for pausing and resuming would prove nothing.
    ASSERT_TRUE(audio_->isMusicPlaying());
    show(QM::GameSetLayer::create(false));
    // The flag given to create decides about this button: false hides it, and the second visit
    // below passes true and finds it.
    EXPECT_FALSE(engine::UiFinder::findVisible("Button_Dismiss"));
    EXPECT_EQ(xOf("Button_Music"), QM::GameSetLayer::kSwitchOnX);
    EXPECT_TRUE(showsPicture("Sprite_music", QM::GameSetLayer::kMusicOn));

    ASSERT_PASSES(drive({UiStep::click("Button_Music"), UiStep::click("Button_Effect"), UiStep::click("Button_YXH")}));
    EXPECT_EQ(xOf("Button_Music"), QM::GameSetLayer::kSwitchOffX);
    EXPECT_EQ(xOf("Button_Effect"), QM::GameSetLayer::kSwitchOffX);
    EXPECT_TRUE(showsPicture("Sprite_music", QM::GameSetLayer::kMusicOff));
    EXPECT_TRUE(audio_->musicPaused()) << "turning the music off pauses what plays";
    // The two voice buttons work as one choice, so tapping Button_YXH must also take the icon away
    // from Button_PTH.
    EXPECT_FALSE(engine::UiFinder::findAny("Button_PTH")->findChildByName("Sprite_Icon")->isVisible());
    EXPECT_TRUE(engine::UiFinder::findAny("Button_YXH")->findChildByName("Sprite_Icon")->isVisible());

    // The next start reads the file the dialog flushed.
    engine::UserDefaults reread(engine::UserDefaults::shared().path());
    // Each default is the opposite of the expected value or differs from it, so a key that was
    // never written fails the check instead of passing by chance.
    EXPECT_FALSE(reread.getBool("music", true));
    EXPECT_FALSE(reread.getBool("sound", true));
    EXPECT_EQ(reread.getInt("voice", 0), 1);

    ASSERT_PASSES(drive({UiStep::click("Button_Close"), UiStep::sleep(0.3)}));
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Set"), nullptr) << "closed and removed";
    EXPECT_EQ(sounds_.back(), "platform/sound/sound_close.mp3");

    show(QM::GameSetLayer::create(true));
    EXPECT_TRUE(engine::UiFinder::findVisible("Button_Dismiss"));
    EXPECT_EQ(xOf("Button_Music"), QM::GameSetLayer::kSwitchOffX) << "a second visit shows the saved state";
    ASSERT_PASSES(drive({UiStep::click("Button_Music")}));
    EXPECT_TRUE(audio_->isMusicPlaying()) << "turning it on again resumes the music that was playing";
}

TEST_F(LobbyDialogsTest, TurningTheMusicOffWhileNonePlaysLeavesNothingPlaying)
{
    show(QM::GameSetLayer::create(false));
    // Off and on again, with no music started before: the second tap has nothing to resume, and
    // the empty play list shows that it starts nothing of its own either.
    ASSERT_PASSES(drive({UiStep::click("Button_Music"), UiStep::click("Button_Music")}));
    EXPECT_FALSE(audio_->isMusicPlaying());
    EXPECT_TRUE(audio_->musicPlayed().empty());
}

TEST_F(LobbyDialogsTest, ExitDialogClosesQuitsAndSwitchesToTheLoginScreen)
{
    int quits = 0;
    // The handler belongs to the class, not to one dialog, and refers to a local of this test. It
    // is therefore cleared below, before the third dialog is opened.
    QM::GameExitLayer::setQuitHandler([&quits] { ++quits; });
    show(QM::GameExitLayer::create());
    ASSERT_PASSES(drive({UiStep::click("Button_close"), UiStep::sleep(0.3)}));
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Exit"), nullptr);

    show(QM::GameExitLayer::create());
    ASSERT_PASSES(drive({UiStep::click("Button_exit")}));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(engine::Director::getInstance()->isEnding());
    QM::GameExitLayer::setQuitHandler(nullptr);

    // Switching accounts needs no quit handler; it replaces the running scene with the login
    // screen.
    show(QM::GameExitLayer::create());
    ASSERT_PASSES(drive({UiStep::click("Button_exchange"), UiStep::wait("GameMenu")}));
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene()->getName(), "GameMenu");
}

TEST_F(LobbyDialogsTest, PasswordInputHandsOverThePasswordAsTyped)
{
    std::vector<std::string> entered;
    auto dialog = QM::GamePasswordInput::create();
    ASSERT_NE(dialog, nullptr);
    dialog->setPosition(640, 400);
    dialog->setEnterCallBack([&entered](const std::string& p) { entered.push_back(p); });
    show(dialog, 1000);
    // The position given to the dialog is the centre of its panel, with one point allowed for
    // rounding.
    EXPECT_NEAR(engine::UiFinder::centreOf(engine::UiFinder::findAny("Panel_Password")).x, 640, 1);

    ASSERT_PASSES(drive({UiStep::click("Button_enter"), UiStep::textIs("Text_prompt", "请输入房间密码")}));
    EXPECT_TRUE(entered.empty()) << "an empty password keeps the dialog open";
    ASSERT_NE(engine::UiFinder::findAny("Panel_Password"), nullptr);
    // The prompt is confirmed first, then the password typed. Its capital letter, the & and the
    // space would show a change of case, an escape or a lost character.
    ASSERT_PASSES(
        drive({UiStep::click("Button_sure"), UiStep::sleep(0.2), UiStep::type("TextField_password", "Ab&12 x"),
               UiStep::click("Button_enter"), UiStep::sleep(0.2)}));
    EXPECT_EQ(entered, std::vector<std::string>{"Ab&12 x"}) << "no digest, no trimming";
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Password"), nullptr);
}

TEST_F(LobbyDialogsTest, PrivateRoomOptionsSendTheChosenValues)
{
    struct Case
    {
        std::vector<const char*> taps;
        // The values expected from the callback, in its order. The second JuShu box sends 2 and
        // the first 1; the second Zhuang box sends 1 instead of 0; the first HuPai box sends 0
        // instead of 1. Without a tap the dialog sends 1, 0, 1.
        int rounds, dealer, hu;
    } cases[] = {
        {{}, 1, 0, 1},
        {{"Button_JuShu2", "Button_Zhuang2", "Button_HuPai1"}, 2, 1, 0},
        {{"Button_JuShu2", "Button_JuShu1", "Button_Zhuang2"}, 1, 1, 1},
        // Tapping the selected box changes nothing (it takes no touches).
        {{"Button_HuPai2", "Button_JuShu1"}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // A new list for each case, so the comparison below also proves that one tap on
        // Button_Create calls back exactly once.
        std::vector<std::vector<int>> sent;
        auto dialog = QM::GameSetUpRoomLayer::create();
        ASSERT_NE(dialog, nullptr);
        dialog->setCallBack([&sent](int r, int d, int h) { sent.push_back({r, d, h}); });
        show(dialog, 104);
        std::vector<UiStep> steps;
        for (const char* tap : c.taps) {
            steps.push_back(UiStep::click(tap));
        }
        steps.push_back(UiStep::click("Button_Create"));
        ASSERT_PASSES(drive(steps));
        EXPECT_EQ(sent, (std::vector<std::vector<int>>{{c.rounds, c.dealer, c.hu}})) << c.taps.size() << " taps";
        // Creating leaves the dialog open, so it is closed by hand; otherwise the next case would
        // find two sets of equally named buttons.
        ASSERT_PASSES(drive({UiStep::click("Button_Return")}));
        EXPECT_EQ(engine::UiFinder::findAny("Panel_SetUp"), nullptr);
    }
}

TEST_F(LobbyDialogsTest, KeypadSendsTheNumberWhenTheSixthDigitIsPressed)
{
    std::vector<int> joined;
    auto pad = QM::GameJoinRoomLayer::create();
    ASSERT_NE(pad, nullptr);
    pad->setCallBack([&joined](int n) { joined.push_back(n); });
    show(pad, 104);
    // An empty place is a hidden label whose tag and text are both -1, which keeps it apart from
    // an entered 0.
    for (int i = 1; i <= 6; ++i) {
        auto* label = engine::UiFinder::findAny("AtlasLabel_" + std::to_string(i));
        EXPECT_EQ(label->getTag(), -1);
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(engine::UiFinder::textOf(label), "-1");
    }
    std::vector<UiStep> keys;
    // The x takes back the last digit: 1, 2, 3 becomes 12, and 4, 5, 6 then make 12456.
    for (const char* k : {"1", "2", "3", "x", "4", "5", "6"}) {
        keys.push_back(UiStep::click(k));
    }
    ASSERT_PASSES(drive(keys));
    EXPECT_TRUE(joined.empty()) << "five digits";
    EXPECT_EQ(pad->shown(), "12456");
    // There is no confirming button: filling the sixth place is what sends 124567.
    ASSERT_PASSES(drive({UiStep::click("7"), UiStep::textIs("AtlasLabel_6", "7")}));
    EXPECT_EQ(joined, std::vector<int>{124567});
    ASSERT_PASSES(drive({UiStep::click("8"), UiStep::click("9")}));
    EXPECT_EQ(joined.size(), 1u) << "further digits are ignored while all six are full";
    // Taking back the 7 leaves five digits, so the 0 fills the sixth place again and sends a
    // second number, 124560.
    ASSERT_PASSES(drive({UiStep::click("x"), UiStep::click("0")}));
    EXPECT_EQ(joined, (std::vector<int>{124567, 124560}));
    ASSERT_PASSES(drive({UiStep::click("c")}));
    EXPECT_EQ(pad->shown(), "");
    ASSERT_PASSES(drive({UiStep::click("x")})) << "x with nothing filled does nothing";
    // Leading zeros are digits too.
    ASSERT_PASSES(drive({UiStep::click("0"), UiStep::click("0"), UiStep::click("1"), UiStep::click("2"),
                         UiStep::click("3"), UiStep::click("4")}));
    // The keys 001234 fill all six places, but the number is handed over as an int, so it arrives
    // as 1234.
    EXPECT_EQ(joined.back(), 1234);
}

TEST_F(LobbyDialogsTest, ANoticePostedWithRepeatOneScrollsByTwiceThenTheQueueEmpties)
{
    auto notice = QM::GameNotice::createGameNotice("platform/platformUi/res/Msg_BG.png");
    ASSERT_NE(notice, nullptr);
    int emptied = 0;
    notice->setCallBack([&emptied] { ++emptied; });
    show(notice);
    notice->postMessage("今晚八点定时赛开始", 1);
    EXPECT_TRUE(notice->isRunning());
    const float background = notice->backgroundSize().width;

    int passes = 0;
    // This value lies far right of any real position and marks that no position has been kept yet.
    float previous = 1e9f;
    float leftEdgeAtStart = 0;
    float rightEdgeAtEnd = 1e9f;
    // The limit of 7200 frames ends the loop if the queue never empties; the checks after it then
    // fail instead of the test hanging.
    for (int frame = 0; frame < 60 * 120 && emptied == 0; ++frame) {
        app_->runFrame();
        const float x = notice->label()->getPositionX();
        const float half = notice->label()->getContentSize().width / 2;
        // The text moves left, so x shrinks from frame to frame. A larger x means a new pass has
        // begun, and previous still holds the last position of the pass before. Adding half the
        // width gives that pass's final right edge.
        if (x > previous) {
            rightEdgeAtEnd = std::min(rightEdgeAtEnd, previous + half);
        }
        // The first pass has no jump before it, so the starting value of previous counts it too.
        if (x > previous || previous == 1e9f) {
            ++passes;
            leftEdgeAtStart = x - half;
        }
        // Once the queue is empty the label shows no text, and its position then must not be taken
        // for part of a pass.
        if (!notice->currentText().empty()) {
            previous = x;
        }
    }
    EXPECT_EQ(passes, 2) << "shown twice for a repeat of 1";
    EXPECT_EQ(emptied, 1);
    EXPECT_FALSE(notice->isRunning());
    EXPECT_EQ(notice->queued(), 0u);
    // It enters at the right edge of the bar and has left it whole at the left before it starts again.
    EXPECT_NEAR(leftEdgeAtStart, background, 8.0f);
    // The position is seen once per frame, so the last one before the restart may lie up to two
    // steps from the left border at 0.
    EXPECT_LE(rightEdgeAtEnd, QM::GameNotice::kStepPoints * 2);
}

} // namespace
} // namespace velmora::test
