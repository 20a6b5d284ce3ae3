// From launch to the lobby against the reference server: the login screen, the registration's checks, the
// remembered account, the lobby's top bar, the social login, and the way back to the login screen when the
// platform connection is lost.

#include "engine/ProtectedStorage.h"
#include "tests/lobby/JourneySupport.h"

namespace velmora::test {
namespace {

using engine::UiStep;

// Each test calls launch(), hands lists of UI steps to drive(), and between those runs reads the
// client's singletons, stores and widgets directly. The runs go through ASSERT_PASSES, which ends
// a test at the first failed step, because the later checks need the screen the earlier steps
// reached. State that the login screen has to find on opening, such as a stored account or another
// host channel, is put in place before launch(). Two tests call restart() to see what a second
// start makes of the account remembered by the first.
class LoginJourneyTest : public JourneyTest
{};

TEST_F(LoginJourneyTest, LaunchOpensTheLoginScreen)
{
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::wait("Button_Login"), UiStep::wait("Button_Quist_Game"),
                         UiStep::wait("Button_Wei_Xin")}));
    EXPECT_EQ(runningScene(), "GameMenu");
    // The registration panel must stay hidden here: it is opened by a tap on Text_Account_Login,
    // which this test does not make.
    EXPECT_FALSE(engine::UiFinder::findVisible("Panel_Regist"));
    EXPECT_EQ(QM::QMGameCreator::getInstance()->getRegistGameCount(), 1) << "the card game is registered";
    EXPECT_EQ(QM::PlatformConfig::getInstance()->getAppKey(), "rariruzezi");
}

// All rows share one launch, so each row has to leave the login screen ready for the next: it
// types over all three boxes and closes its own prompt.
TEST_F(LoginJourneyTest, RegistrationChecksEachFieldWithItsPrompt)
{
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::click("Text_Account_Login"), UiStep::wait("Panel_Regist")}));
    // The rows sit on both sides of each limit. Accounts of 5 and 13 characters are refused while
    // 6 and 12 pass; passwords of 5 and 17 are refused while 6 and 16 pass. An extension may be
    // empty but must otherwise be digits.
    const struct
    {
        const char* account;
        const char* password;
        const char* extension;
        const char* prompt; // empty: accepted (the registration goes to the server)
        // Only the malformed field is emptied by a refusal. A field that was left blank has
        // nothing to clear, and the bad extension "12a" costs the player neither the account nor
        // the password.
        bool accountCleared;
        bool passwordCleared;
    } cases[] = {
        {"", "secret01", "", "账号不能为空！", false, false},
        {"abcde", "secret01", "", "请输入6-12位英文或数字帐号！", true, false},
        {"abcdefghijklm", "secret01", "", "请输入6-12位英文或数字帐号！", true, false},
        {"abc_ef", "secret01", "", "请输入6-12位英文或数字帐号！", true, false},
        {"abcdef", "", "", "密码不能为空！", false, false},
        {"abcdef", "12345", "", "请输入6-16位英文或数字密码！", false, true},
        {"abcdef", "12345678901234567", "", "请输入6-16位英文或数字密码！", false, true},
        {"abcdef", "123456", "12a", "请输入数字！", false, false},
        {"abcdef", "123456", "", "", false, false},                 // 6 and 6, no extension
        {"abcdefghijkl", "1234567890123456", "", "", false, false}, // 12 and 16
    };
    for (const auto& c : cases) {
        std::vector<UiStep> steps = {UiStep::type("TextField_Account_R", c.account),
                                     UiStep::type("TextField_Secret_R", c.password),
                                     UiStep::type("TextField_Extension", c.extension), UiStep::click("Button_Regist")};
        if (*c.prompt != 0) {
            steps.push_back(UiStep::textIs("Text_prompt", c.prompt));
        } else {
            // A partial match is enough here, because the full text goes on with the account and
            // the masked password, which differ from row to row.
            steps.push_back(UiStep::contains("Text_prompt", "请牢记你的用户名以及密码"));
        }
        ASSERT_PASSES(drive(steps)) << c.account << " / " << c.password;
        // Two nested nodes carry the name GameMenu: the cast is to the child of the node found,
        // not to that node itself.
        auto* menu = dynamic_cast<QM::GameMenu*>(engine::UiFinder::findAny("GameMenu")->getChildByName("GameMenu"));
        ASSERT_NE(menu, nullptr);
        if (*c.prompt != 0) {
            // A box is expected empty if the refusal cleared it or if nothing was typed. For
            // "abcde" the flag is true, so it must be empty; for the blank account the second half
            // holds; for "abcdef" both are false, so the text must still be there.
            EXPECT_EQ(menu->registerAccountBox()->getString().empty(), c.accountCleared || *c.account == 0)
                << c.account;
            EXPECT_EQ(menu->registerPasswordBox()->getString().empty(), c.passwordCleared || *c.password == 0)
                << c.password;
            EXPECT_FALSE(menu->busy()) << "a refused registration takes the next press";
        }
        // Close the prompt (an accepted registration's prompt logs in when closed: not here).
        prompt()->setCallBack(nullptr);
        // A prompt passes through a closing state, so the short sleep gives it time to go before
        // the next row types and clicks.
        ASSERT_PASSES(drive({UiStep::click("Button_sure"), UiStep::sleep(0.2)}));
    }
    EXPECT_TRUE(server_ != nullptr);
}

TEST_F(LoginJourneyTest, ANewAccountIsShownWithStarsRememberedAndEntersTheLobby)
{
    launch();
    ASSERT_PASSES(
        drive({UiStep::wait("GameMenu"), UiStep::click("Text_Account_Login"),
               UiStep::type("TextField_Account_R", "journey01"), UiStep::type("TextField_Secret_R", "pass1234"),
               UiStep::click("Button_Regist"),
               UiStep::textIs("Text_prompt", "请牢记你的用户名以及密码。\n用户名称: journey01\n用户密码: ********"),
               UiStep::lacks("Text_prompt", "pass1234")}));
    // Remembered as typed: the account in the store, the password only in protected storage.
    EXPECT_EQ(engine::UserDefaults::shared().getText("username"), "journey01");
    // This flag decides whether the next start fills in the password; the test with "save" set to
    // false shows the other case.
    EXPECT_TRUE(engine::UserDefaults::shared().getBool("save", false));
    EXPECT_EQ(engine::ProtectedStorage::shared().readSecret("Password").value_or(""), "pass1234");
    EXPECT_EQ(engine::UserDefaults::shared().getText("Password"), "") << "the store's Password is the room number";

    // Closing the prompt is what logs the new account in. The expected balances are built from
    // config_, so they follow the server's settings if those change.
    ASSERT_PASSES(drive({UiStep::click("Button_sure"), UiStep::wait("GamePlatform", 30),
                         UiStep::wait("ChooseRoomLayer", 30), UiStep::textIs("Text_nickName", "journey01"),
                         UiStep::textIs("Text_money", std::to_string(config_.initialMoney)),
                         UiStep::textIs("Text_fangka", std::to_string(config_.initialRoomCards))}));
    // The server hands out the id, so it can only be read from the login result once the lobby is
    // up.
    const int id = QM::QMPlatformLogic::getInstance()->loginResult.userId;
    ASSERT_PASSES(drive({UiStep::textIs("Text_id", "ID:" + std::to_string(id))}));

    // The next start fills the boxes with the remembered account; the password box shows stars only.
    restart();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("TextField_Account", "journey01")}));
    auto* menu = dynamic_cast<QM::GameMenu*>(engine::UiFinder::findAny("GameMenu")->getChildByName("GameMenu"));
    ASSERT_NE(menu, nullptr);
    // The box holds the real password while drawing stars, so getString() and getShownText() must
    // differ.
    EXPECT_EQ(menu->passwordBox()->getString(), "pass1234");
    EXPECT_EQ(menu->passwordBox()->getShownText(), "********");
    // Nothing is typed before this click: the login succeeds only if the restored account and
    // password are the ones the server knows.
    ASSERT_PASSES(drive({UiStep::click("Button_Login"), UiStep::wait("GamePlatform", 30)}));
}

TEST_F(LoginJourneyTest, WithoutTheRememberOptionThePasswordBoxStartsEmpty)
{
    // The stores are filled before launch() so that the login screen finds these values when it
    // opens.
    engine::UserDefaults::shared().setText("username", "someone1");
    engine::UserDefaults::shared().setBool("save", false);
    engine::UserDefaults::shared().flush();
    // The secret is present on purpose. The box must stay empty because of the "save" flag, not
    // because there was no password to show.
    ASSERT_TRUE(engine::ProtectedStorage::shared().writeSecret("Password", "kept4later"));
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("TextField_Account", "someone1"),
                         UiStep::textIs("TextField_Secret", "")}));
}

TEST_F(LoginJourneyTest, AWrongPasswordIsRefusedWithTheServersText)
{
    launch();
    ASSERT_PASSES(registerAndEnter("wrongpw1", "right123"));
    restart();
    // Only the password is typed, since the account box is already filled with the account
    // remembered from the registration.
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::type("TextField_Secret", "wrong123"),
                         UiStep::click("Button_Login"), UiStep::textIs("Text_prompt", "用户密码错误(3)")}));
    EXPECT_EQ(runningScene(), "GameMenu");
}

// The nickname wxjourney1 is never typed by the test, so seeing it in the lobby shows that the
// player's identity came through the social login.
TEST_F(LoginJourneyTest, TheSocialLoginGoesThroughTheHostAndTheWebApiToTheLobby)
{
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::click("Button_Wei_Xin"), UiStep::wait("GamePlatform", 30),
                         UiStep::wait("ChooseRoomLayer", 30), UiStep::textIs("Text_nickName", "wxjourney1")}));
}

TEST_F(LoginJourneyTest, WithoutTheAgreementTheSocialLoginDoesNothing)
{
    launch();
    // Check_Pact starts ticked, as the test above logs in without touching it, so one click takes
    // the agreement away. Nothing appears that could be waited for, hence the fixed second in
    // which a wrongly started login would have time to show.
    ASSERT_PASSES(drive(
        {UiStep::wait("GameMenu"), UiStep::click("Check_Pact"), UiStep::click("Button_Wei_Xin"), UiStep::sleep(1.0)}));
    EXPECT_EQ(runningScene(), "GameMenu");
    EXPECT_FALSE(QM::WeChatLogin::getInstance()->waiting());
}

TEST_F(LoginJourneyTest, AFailedHostLoginAsksToAuthoriseAgainWithoutAWebRequest)
{
    QM::QMDesktopChannel::Options refusing;
    refusing.dataFolder = (folder_ / "data").string();
    refusing.loginCode.clear(); // the host reports a failed login
    QM::Market::sharedMarket()->setChannel(std::make_shared<QM::QMDesktopChannel>(refusing));
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::click("Button_Wei_Xin"),
                         UiStep::textIs("Text_prompt", "登陆失败，请重新授权")}));
    // The failure must also end the wait for the host, not just show the prompt.
    EXPECT_FALSE(QM::WeChatLogin::getInstance()->waiting());
}

TEST_F(LoginJourneyTest, ALostPlatformConnectionShowsWhyAndReturnsToTheLoginScreen)
{
    launch();
    ASSERT_PASSES(registerAndEnter("leaver01", "leave123"));
    // Stopping the server while the player is in the lobby breaks the connection from the far
    // side; the client has up to 30 seconds to notice it. The login screen is expected after the
    // prompt is confirmed.
    server_->stop();
    ASSERT_PASSES(drive({UiStep::textIs("Text_prompt", "网络断开连接", 30), UiStep::click("Button_sure"),
                         UiStep::wait("GameMenu", 10)}));
    EXPECT_EQ(runningScene(), "GameMenu");
}

TEST_F(LoginJourneyTest, GuestLoginEntersTheLobbyAndTheBackKeyOpensAndClosesTheExitDialog)
{
    launch();
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::key("back"), UiStep::wait("Panel_Exit"), UiStep::key("back"),
                         UiStep::sleep(0.3)}));
    // findAny is used rather than findVisible, because the dialog must be gone from the scene and
    // not merely hidden. The guest login that follows then starts from a clear login screen.
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Exit"), nullptr);
    ASSERT_PASSES(drive({UiStep::click("Button_Quist_Game"), UiStep::wait("GamePlatform", 30)}));
}

} // namespace
} // namespace velmora::test
