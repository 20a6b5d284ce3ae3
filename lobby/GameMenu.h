#pragma once
// GameMenu: the login screen, the first scene of the client. One layer from "platform/login/login.csb" with the
// account login panel, the registration panel, guest login, social login and the user agreement.
//
// It drives the platform session through its two request objects (QMPlatformLogin, QMPlatformRegist), remembers
// the account, and on a successful login opens the lobby (GamePlatform::createPlatform).
//
// Remembered values: the account under "username" and the remember-password option "save" in the user-default
// store; the password as typed only in protected storage (engine::ProtectedStorage, key "Password"), never in the
// user-default store, whose "Password" is the private-room number, and never in a log.
//
// Touches count when they end on a widget. A busy flag is set from a button press until its request has been
// answered or refused; presses meanwhile are ignored. The checks of a registration, in order, each with its prompt:
// account not empty ("账号不能为空！"); 6 to 12 bytes of letters and digits ("请输入6-12位英文或数字帐号！", the box
// is cleared); password not empty ("密码不能为空！"); 6 to 16 bytes of letters and digits
// ("请输入6-16位英文或数字密码！", cleared); extension digits only, empty allowed ("请输入数字！", cleared).
//
// Social login ("Button_Wei_Xin", only with "Check_Pact" selected): the host's "weixin" login gives a code,
// WeChatLogin turns it into an account, which then logs in like any other. A failed host login shows
// "登陆失败，请重新授权" without a web request.
//
// Back key: unless the version check ("update") is shown, it opens the exit dialog (tag 1000) or closes it.
//
// Thread safety: UI thread only. Lifetime: the request objects and the host callbacks go with the layer.

#include <string>

#include "common/ui/QMEditBox.h"
#include "common/ui/QMLayer.h"
#include "platform/QMPlatformLogin.h"
#include "platform/QMPlatformRegist.h"

namespace engine {
class Scene;
namespace ui {
class CheckBox;
class Text;
class Widget;
} // namespace ui
} // namespace engine

namespace QM {

class QMUpdate;
struct WeChatLoginInfo;

class GameMenu : public QMLayer, public engine::ui::EditBoxDelegate, public IQMPlatformLogin, public IQMPlatformRegist
{
public:
    static constexpr const char* kName = "GameMenu";
    static constexpr const char* kSceneFile = "platform/login/login.csb";
    static constexpr const char* kLoadingPicture = "platform/loading.png";
    static constexpr float kSceneFadeSeconds = 0.3f;
    static constexpr int kExitTag = 1000;
    static constexpr int kExitZOrder = 100000000;
    static constexpr int kUpdateZOrder = 100;
    static constexpr const char* kUpdateName = "update";

    // User-default keys (the password lives in protected storage under kPasswordKey).
    static constexpr const char* kUserNameKey = "username";
    static constexpr const char* kSaveKey = "save";
    static constexpr const char* kPasswordKey = "Password";

    // Touch tags of the buttons.
    enum Tag
    {
        kTagSwitch = 0,
        kTagRegist = 1,
        kTagLogin = 2,
        kTagGuest = 3,
        kTagClear = 4,
    };

    // A scene named "GameMenu" holding the layer named "GameMenu" (launch: no transition).
    static engine::Ptr<engine::Scene> createScene();
    // The same scene, replacing the running one through a 0.3 s cross-fade (back to login from anywhere).
    static void createMenu();

    GameMenu();
    ~GameMenu() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Logs in with the account and the password's digest.
    void enterGame(const std::string& account, const std::string& passwordDigest);
    // Remembers the account and its password as typed.
    static void saveUserInfo(const std::string& account, const std::string& password);
    // The remembered password (protected storage), or the empty text.
    static std::string rememberedPassword();

    // Adds the version check (QMUpdate named "update", z-order 100) and starts it.
    void checkUpdate();
    void updateCheckFinishCallback(bool success, QMUpdate* layer, const std::string& message, const std::string& path);

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // IQMPlatformLogin / IQMPlatformRegist
    void onPlatformLoginCallback(bool success, const std::string& message, const std::string& name,
                                 const std::string& password) override;
    void onPlatformRegistCallback(bool success, bool guest, const std::string& message, const std::string& name,
                                  const std::string& password, const std::string& agent, int value) override;
    void onPlatformDisConnectCallback(const std::string& message) override;

    // EditBoxDelegate
    void editBoxReturn(engine::ui::EditBox*) override {}

    // The boxes, for tests.
    QMEditBox* accountBox() const { return account_.get(); }
    QMEditBox* passwordBox() const { return password_.get(); }
    QMEditBox* registerAccountBox() const { return accountR_.get(); }
    QMEditBox* registerPasswordBox() const { return passwordR_.get(); }
    QMEditBox* extensionBox() const { return extension_.get(); }
    bool busy() const { return busy_; }

private:
    void onTouchEnded(engine::ui::Widget* widget);
    void switchPanels(QMTouchInfo* info);
    void accountLogin();
    void registration();
    void guestLogin();
    void socialLogin();
    void onSocialResult(bool success, const WeChatLoginInfo& info);
    void toggleExit();
    void showLoading(const std::string& text, float fontSize);
    void prompt(const std::string& text);
    engine::Ptr<QMEditBox> makeBox(const char* fieldName, bool password);

    QMPlatformLogin login_;
    QMPlatformRegist regist_;
    std::string accountText_;
    std::string passwordText_;
    std::string extensionText_;
    engine::Ptr<QMEditBox> account_;
    engine::Ptr<QMEditBox> password_;
    engine::Ptr<QMEditBox> accountR_;
    engine::Ptr<QMEditBox> passwordR_;
    engine::Ptr<QMEditBox> extension_;
    engine::ui::CheckBox* pact_ = nullptr;
    bool busy_ = false;
};

} // namespace QM
