/*
 * Runs the login screen: it wires up the scene's widgets, checks what was typed, sends login or
 * registration requests and moves on to the lobby. Most buttons carry a touch record and meet in
 * onTouchEnded, which sets busy_ and picks the action by tag. Account login, registration, guest
 * and social login all end in enterGame, whose answer arrives in onPlatformLoginCallback. The
 * request objects are started before a request and stopped when an answer or a disconnect comes
 * in. Callbacks handed to other objects hold the screen weakly, so a late answer finds nothing to
 * call.
 */
#include "lobby/GameMenu.h"

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "common/bridge/Operator.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/LoadingLayer.h"
#include "common/ui/QMUiSound.h"
#include "common/util/MD5_CTX.h"
#include "common/util/Tools.h"
#include "engine/Director.h"
#include "engine/ProtectedStorage.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "engine/UserDefaults.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "lobby/GameExitLayer.h"
#include "lobby/GamePlatform.h"
#include "lobby/QMUpdate.h"
#include "lobby/WeChatLogin.h"

#include <cstdio>

namespace QM {

using engine::ui::Widget;

namespace {

// A limit in bytes, not characters: a Chinese character in the prompt takes three of them in
// UTF-8.
constexpr std::size_t kPromptBytes = 255;

// Texts of the screen.
constexpr const char* kLoginEmptyAccount = "账号不能为空!";
constexpr const char* kLoginEmptyPassword = "密码不能为空!";
constexpr const char* kRegEmptyAccount = "账号不能为空！";
constexpr const char* kRegBadAccount = "请输入6-12位英文或数字帐号！";
constexpr const char* kRegEmptyPassword = "密码不能为空！";
constexpr const char* kRegBadPassword = "请输入6-16位英文或数字密码！";
constexpr const char* kRegBadExtension = "请输入数字！";
constexpr const char* kRemember = "请牢记你的用户名以及密码。\n用户名称: %s\n用户密码: %s";
constexpr const char* kSocialFailed = "登陆失败，请重新授权";
constexpr const char* kLoggingIn = "正在登陆...";
constexpr const char* kRegistering = "正在注册...";
constexpr const char* kGuestLoggingIn = "游客登陆中......";
constexpr const char* kShowLogin = "账号登录";
constexpr const char* kShowRegist = "账号注册";
constexpr const char* kWeixin = "weixin";

// Cuts a text to `bytes` without splitting a UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    // Steps back while the byte at the cut is a continuation byte (10xxxxxx). For "a人" (4 bytes)
    // cut to 3, the bytes at 3 and 2 are continuations and the one at 1 is a lead byte, so "a"
    // remains. Reading text[end] is in range because the text is longer than the limit here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace

// Returns a scene in either case: if the layer cannot be built the scene is empty and only the log
// tells why.
engine::Ptr<engine::Scene> GameMenu::createScene()
{
    auto scene = engine::Scene::create();
    scene->setName(kName);
    auto layer = engine::makeInit<GameMenu>();
    if (layer) {
        layer->setName(kName);
        scene->addChild(layer);
    } else {
        QMLog::logError("GameMenu: the login screen cannot be built");
    }
    return scene;
}

void GameMenu::createMenu()
{
    engine::Director::getInstance()->replaceScene(
        engine::TransitionCrossFade::create(kSceneFadeSeconds, createScene()));
}

// Both request objects report back to this screen, which implements their callback interfaces.
GameMenu::GameMenu() : login_(this), regist_(this) {}

// Stops both requests and withdraws the host calls registered with this screen as their owner, so
// that none of them answers into a destroyed object.
GameMenu::~GameMenu()
{
    login_.stop();
    regist_.stop();
    Operator::sharedOperator()->cancelPending(this);
}

void GameMenu::onExit()
{
    // The social login's answer must not reach this screen once it has gone.
    if (WeChatLogin* social = WeChatLogin::getInstance(); social->waiting()) {
        social->forget();
    }
    Operator::sharedOperator()->cancelPending(this);
    QMLayer::onExit();
}

// Puts an edit box in place of the scene's text field and hides the field. The result is null when
// no box could be created; init tests for that and gives up.
engine::Ptr<QMEditBox> GameMenu::makeBox(const char* fieldName, bool password)
{
    auto* field = getChild<engine::ui::TextField>(fieldName);
    auto box = QMEditBox::createEditBox(field, this);
    if (box) {
        box->setPasswordEnabled(password);
        field->setVisible(false);
    }
    return box;
}

bool GameMenu::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    enableKeyboard();

    engine::UserDefaults& store = engine::UserDefaults::shared();
    QMAudioEngine* audio = QMAudioEngine::getInstance();
    audio->setEffectsVolume(1.0f);
    audio->setBackgroundMusicVolume(0.1f);
    // Both switches count as on until the player has stored a choice; the volumes above are fixed
    // and not read from the store.
    audio->setSwitchOfMusic(store.getBool(QMAudioEngine::kMusicKey, true));
    audio->setSwitchOfEffect(store.getBool(QMAudioEngine::kSoundKey, true));
    audio->setVoiceType(store.getInt(QMAudioEngine::kVoiceKey, 0));

    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameMenu: %s cannot be loaded", kSceneFile);
        return false;
    }
    struct Touch
    {
        const char* name;
        int tag;
    };
    // The three guest buttons share one tag and so lead to the same guestLogin.
    const Touch buttons[] = {{"Button_Quist_Game", kTagGuest},    {"Button_Quist_Game_R", kTagGuest},
                             {"Button_Quist_Game_RT", kTagGuest}, {"Button_Login", kTagLogin},
                             {"Button_Regist", kTagRegist},       {"Button_Account_Clear", kTagClear}};
    for (const Touch& b : buttons) {
        auto* widget = getChild<Widget>(b.name);
        if (widget == nullptr) {
            QMLog::logError("GameMenu: %s lacks \"%s\"", kSceneFile, b.name);
            return false;
        }
        // This record is the only thing that tells onTouchEnded which button was pressed; without
        // it the press is dropped.
        widget->setUserData(getTouchInfo(b.tag, 0, nullptr));
        widget->addTouchEventListener([this](Widget* w, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) {
                onTouchEnded(w);
            }
        });
    }
    getChild("Button_Quist_Game_RT")->setVisible(false);
    // The two panel switches share one record.
    QMTouchInfo* shared = getTouchInfo(kTagSwitch, 1, nullptr);
    for (const char* name : {"Text_Account_Login", "Text_Account_Login_R"}) {
        auto* widget = getChild<Widget>(name);
        if (widget == nullptr) {
            QMLog::logError("GameMenu: %s lacks \"%s\"", kSceneFile, name);
            return false;
        }
        widget->setTouchEnabled(true);
        // Because the record is shared, its state follows the visible panel whichever text is
        // pressed: 1 while the login panel shows, 2 while the registration panel does.
        widget->setUserData(shared);
        widget->addTouchEventListener([this](Widget* w, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) {
                onTouchEnded(w);
            }
        });
    }
    auto* social = getChild<Widget>("Button_Wei_Xin");
    auto* pactOpen = getChild<Widget>("Button_Pact");
    auto* pactClose = getChild<Widget>("Button_pactClose");
    auto* secret = getChild<engine::ui::CheckBox>("CheckBox_Secret");
    pact_ = getChild<engine::ui::CheckBox>("Check_Pact");
    // Later handlers use these widgets and panels without a null test, so a scene that lacks one
    // has to be turned down here.
    if (social == nullptr || pactOpen == nullptr || pactClose == nullptr || secret == nullptr || pact_ == nullptr ||
        getChild("Panel_pact") == nullptr || getChild("Panel_Login") == nullptr ||
        getChild("Panel_Regist") == nullptr) {
        QMLog::logError("GameMenu: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    social->addTouchEventListener([this](Widget*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            socialLogin();
        }
    });
    pactOpen->addTouchEventListener([this](Widget*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            getChild("Panel_pact")->setVisible(true);
        }
    });
    pactClose->addTouchEventListener([this](Widget*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            getChild("Panel_pact")->setVisible(false);
        }
    });
    // The choice is written and flushed at once, so it holds even if the player leaves without
    // logging in.
    secret->addEventListener([](engine::ui::CheckBox*, engine::ui::CheckBox::EventType type) {
        engine::UserDefaults& defaults = engine::UserDefaults::shared();
        defaults.setBool(kSaveKey, type == engine::ui::CheckBox::EventType::SELECTED);
        defaults.flush();
    });

    // A missing key counts as not selected, so a first start shows an empty password box.
    const bool save = store.getBool(kSaveKey, false);
    secret->setSelected(save);
    account_ = makeBox("TextField_Account", false);
    password_ = makeBox("TextField_Secret", true);
    accountR_ = makeBox("TextField_Account_R", false);
    passwordR_ = makeBox("TextField_Secret_R", true);
    extension_ = makeBox("TextField_Extension", false);
    if (!account_ || !password_ || !accountR_ || !passwordR_ || !extension_) {
        QMLog::logError("GameMenu: %s lacks one of its text fields", kSceneFile);
        return false;
    }
    account_->setString(store.getText(kUserNameKey));
    // The account name is filled in regardless of the option; only the password depends on it.
    password_->setString(save ? rememberedPassword() : std::string());
    return true;
}

void GameMenu::onEnterTransitionDidFinish()
{
    QMLayer::onEnterTransitionDidFinish();
    // Done once the transition has ended, because the outgoing scene still draws with its own
    // resources during the cross-fade.
    releaseUnusedRes();
}

std::string GameMenu::rememberedPassword()
{
    // A secret that is absent or cannot be read becomes the empty text, which accountLogin refuses
    // like an empty box.
    return engine::ProtectedStorage::shared().readSecret(kPasswordKey).value_or(std::string());
}

void GameMenu::saveUserInfo(const std::string& account, const std::string& password)
{
    // The secret first: should the store fail, the account name alone is remembered, never the password in clear.
    if (!engine::ProtectedStorage::shared().writeSecret(kPasswordKey, password)) {
        QMLog::logWarning("GameMenu: the password could not be remembered");
    }
    engine::UserDefaults& store = engine::UserDefaults::shared();
    store.setText(kUserNameKey, account);
    store.flush();
}

// Expects the digest, never the typed password: accountLogin digests first, while the registration
// and social paths pass on the value they were given.
void GameMenu::enterGame(const std::string& account, const std::string& passwordDigest)
{
    login_.start();
    login_.requestLogin(account, passwordDigest);
}

void GameMenu::showLoading(const std::string& text, float fontSize)
{
    // The loading picture is tied to this layer; the platform callbacks take it away with
    // removeLoading(this).
    LoadingLayer::createLoading(this, text, fontSize, kLoadingPicture);
}

void GameMenu::prompt(const std::string& text)
{
    if (auto layer = GamePromptLayer::create()) {
        layer->showPrompt(text);
    }
}

void GameMenu::onTouchEnded(Widget* widget)
{
    auto* info = static_cast<QMTouchInfo*>(widget->getUserData());
    if (info == nullptr || busy_) {
        return;
    }
    // Set before the dispatch, so each branch has to clear it again. Switching, clearing and
    // unknown tags do so at once; login, registration and guest login clear it when they refuse
    // the input, or leave it to the platform callbacks.
    busy_ = true;
    switch (info->tag) {
    case kTagSwitch:
        switchPanels(info);
        break;
    case kTagRegist:
        registration();
        break;
    case kTagLogin:
        accountLogin();
        break;
    case kTagGuest:
        guestLogin();
        break;
    case kTagClear:
        account_->setString("");
        busy_ = false;
        break;
    default:
        busy_ = false;
        break;
    }
}

// Toggles between the panels using the state in the shared record. The caption set here names the
// panel the next press leads to, so it reads "账号登录" while registration is shown.
void GameMenu::switchPanels(QMTouchInfo* info)
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    if (info->state == 1) {
        info->state = 2;
        getChild("Panel_Regist")->setVisible(true);
        getChild("Panel_Login")->setVisible(false);
        if (auto* text = getChild<engine::ui::Text>("Text_Account_Login_R")) {
            text->setString(kShowLogin);
        }
        accountR_->setString("");
        passwordR_->setString("");
        extension_->setString("");
    } else {
        info->state = 1;
        getChild("Panel_Regist")->setVisible(false);
        getChild("Panel_Login")->setVisible(true);
        // These must be emptied on the way back: onPlatformLoginCallback prefers the registration
        // boxes when both are filled, and would otherwise remember the abandoned entry instead of
        // the login one.
        accountR_->setString("");
        passwordR_->setString("");
        if (auto* text = getChild<engine::ui::Text>("Text_Account_Login")) {
            text->setString(kShowRegist);
        }
        // Reloads the stored account, so text typed before the switch is replaced.
        account_->setString(store.getText(kUserNameKey));
        password_->setString(store.getBool(kSaveKey, false) ? rememberedPassword() : std::string());
    }
    busy_ = false;
}

void GameMenu::accountLogin()
{
    const std::string account = account_->getString();
    const std::string password = password_->getString();
    if (account.empty()) {
        prompt(kLoginEmptyAccount);
        busy_ = false;
        return;
    }
    if (password.empty()) {
        prompt(kLoginEmptyPassword);
        busy_ = false;
        return;
    }
    accountText_ = account;
    passwordText_ = password;
    QMUiSound::play(QMUiSound::kButton);
    // Only the digest goes into the request. The typed text stays in the box, where
    // onPlatformLoginCallback picks it up to remember it.
    enterGame(account, MD5_CTX::MD5String(password));
    showLoading(kLoggingIn, 30);
}

void GameMenu::registration()
{
    const std::string account = accountR_->getString();
    const std::string password = passwordR_->getString();
    const std::string extension = extension_->getString();
    // Common way out for a failed check: shows the reason, empties the offending box if one is
    // given, and releases busy_ so that the player can try again.
    auto refuse = [this](const char* text, QMEditBox* clear) {
        prompt(text);
        if (clear != nullptr) {
            clear->setString("");
        }
        busy_ = false;
    };
    if (account.empty()) {
        return refuse(kRegEmptyAccount, nullptr);
    }
    // size() counts bytes, which equals characters for the letters and digits allowed here:
    // "abc12" (5) is refused, "abc123" (6) passes.
    if (account.size() < 6 || account.size() > 12 || !Tools::verifyNumberAndEnglish(account)) {
        return refuse(kRegBadAccount, accountR_.get());
    }
    if (password.empty()) {
        return refuse(kRegEmptyPassword, nullptr);
    }
    if (password.size() < 6 || password.size() > 16 || !Tools::verifyNumberAndEnglish(password)) {
        return refuse(kRegBadPassword, passwordR_.get());
    }
    if (!extension.empty() && !Tools::verifyNumber(extension)) {
        return refuse(kRegBadExtension, extension_.get());
    }
    accountText_ = account;
    // Kept for onPlatformRegistCallback, which needs the typed password's length for the stars and
    // its text for saveUserInfo.
    passwordText_ = password;
    extensionText_ = extension;
    QMUiSound::play(QMUiSound::kButton);
    regist_.start();
    regist_.requestRegist(account, MD5_CTX::MD5String(password), extension, false);
    showLoading(kRegistering, 30);
}

void GameMenu::guestLogin()
{
    QMUiSound::play(QMUiSound::kButton);
    showLoading(kGuestLoggingIn, 22);
    regist_.start();
    // The last argument marks a guest, who has no account, password or extension to send.
    regist_.requestRegist("", "", "", true);
}

// Handles three outcomes: a failure shows the message; a guest, or a non-zero value, logs in
// straight away; an ordinary new account is first remembered and shown in a prompt, and logs in
// from that prompt's callback.
void GameMenu::onPlatformRegistCallback(bool success, bool guest, const std::string& message, const std::string& name,
                                        const std::string& password, const std::string& /*agent*/, int value)
{
    LoadingLayer::removeLoading(this);
    regist_.stop();
    if (!success) {
        prompt(message);
    } else if (guest || value != 0) {
        enterGame(name, password);
    } else {
        engine::UserDefaults& store = engine::UserDefaults::shared();
        // Selects the remember option for the new account, so that the next init fills the
        // password box too.
        store.setBool(kSaveKey, true);
        store.flush();
        // One star per typed character: the password itself never reaches the screen.
        const std::string stars(passwordText_.size(), '*');
        // snprintf cuts an overlong name at the end of this 510-byte buffer and still terminates
        // it; cutUtf8 then trims the text to 255 bytes on a character boundary.
        std::vector<char> buffer(kPromptBytes * 2);
        std::snprintf(buffer.data(), buffer.size(), kRemember, name.c_str(), stars.c_str());
        const std::string text = cutUtf8(buffer.data(), kPromptBytes);
        // The password as typed is remembered (the screen fills the box with it and digests it at login); the
        // digest would be digested again at the next start.
        saveUserInfo(name, passwordText_);
        if (auto layer = GamePromptLayer::create()) {
            layer->showPrompt(text);
            engine::WeakPtr<engine::Node> weak = weak_from_this();
            // The name and password are captured as copies, since the references end with this
            // call while the prompt waits for the player. The weak pointer covers a screen that
            // has gone by then.
            layer->setCallBack([weak, name, password] {
                if (auto self = std::static_pointer_cast<GameMenu>(weak.lock())) {
                    self->enterGame(name, password);
                }
            });
        }
    }
    busy_ = false;
}

void GameMenu::onPlatformLoginCallback(bool success, const std::string& message, const std::string& /*name*/,
                                       const std::string& /*password*/)
{
    LoadingLayer::removeLoading(this);
    login_.stop();
    busy_ = false;
    if (!success) {
        prompt(message);
        return;
    }
    // After a registration the typed values are still in the registration boxes, so those come
    // first. If either is empty, the login boxes are used. The name and password in the answer are
    // not used, as the typed password is what has to be remembered.
    std::string account = accountR_->getString();
    std::string password = passwordR_->getString();
    if (account.empty() || password.empty()) {
        account = account_->getString();
        password = password_->getString();
    }
    saveUserInfo(account, password);
    GamePlatform::createPlatform();
}

// Either request may have been under way, so both are stopped, and busy_ is released to allow
// another attempt.
void GameMenu::onPlatformDisConnectCallback(const std::string& message)
{
    LoadingLayer::removeLoading(this);
    login_.stop();
    regist_.stop();
    busy_ = false;
    prompt(message);
}

void GameMenu::socialLogin()
{
    // Without the agreement selected the press has no effect and shows no prompt.
    if (!pact_->isSelected()) {
        return;
    }
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // Passing this as the owner lets cancelPending withdraw the call in onExit and the destructor.
    // An empty code means that the host login failed, so it ends in the prompt.
    Operator::sharedOperator()->login(
        kWeixin,
        [weak](const std::string& code) {
            auto self = std::static_pointer_cast<GameMenu>(weak.lock());
            if (!self) {
                return;
            }
            if (code.empty()) {
                self->prompt(kSocialFailed);
                return;
            }
            WeChatLogin::getInstance()->getAccess_token(code);
        },
        this);
    // The shared WeChatLogin object may outlive this screen, hence the weak pointer here as well.
    WeChatLogin::getInstance()->setResultCallback([weak](bool success, const WeChatLoginInfo& info) {
        if (auto self = std::static_pointer_cast<GameMenu>(weak.lock())) {
            self->onSocialResult(success, info);
        }
    });
}

void GameMenu::onSocialResult(bool success, const WeChatLoginInfo& info)
{
    if (!success) {
        prompt(kSocialFailed);
        return;
    }
    enterGame(info.account, info.password);
    showLoading(kLoggingIn, 30);
    // Has to follow the last use of info, which is a reference and may point into this instance.
    // After a failure the instance is kept.
    WeChatLogin::destroyInstance();
}

void GameMenu::toggleExit()
{
    // The tag finds an open dialog, so a second Back press answers it with "no" instead of
    // stacking another one on top.
    if (auto* open = dynamic_cast<GameExitLayer*>(getChildByTag(kExitTag))) {
        open->callBackNo();
        return;
    }
    if (auto exit = GameExitLayer::create()) {
        exit->setPosition(0, 0);
        addChild(exit, kExitZOrder, kExitTag);
    }
}

void GameMenu::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/)
{
    if (key != engine::KeyCode::Back || getChildByName(kUpdateName) != nullptr) {
        return;
    }
    toggleExit();
}

void GameMenu::checkUpdate()
{
    auto update = QMUpdate::create();
    if (!update) {
        return;
    }
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // Set before checkUpdate starts, so that even an immediate answer finds its receiver.
    update->setFinishCallback(
        [weak](bool success, QMUpdate* layer, const std::string& message, const std::string& path) {
            if (auto self = std::static_pointer_cast<GameMenu>(weak.lock())) {
                self->updateCheckFinishCallback(success, layer, message, path);
            }
        });
    // The name matters: onKeyReleased looks for it and ignores the Back key while this child is
    // present.
    addChild(update, kUpdateZOrder, kUpdateName);
    update->checkUpdate();
}

// On success the path goes to the host's installer; otherwise the message is shown after the fixed
// failure text. The update layer is removed in both cases, which also gives the Back key its
// function again.
void GameMenu::updateCheckFinishCallback(bool success, QMUpdate* layer, const std::string& message,
                                         const std::string& path)
{
    if (success) {
        Operator::sharedOperator()->requestChannel("sysmodule", "installApp", path);
    } else {
        prompt(std::string(QMUpdate::kFailedText) + message);
    }
    if (layer != nullptr) {
        layer->removeFromParent();
    }
}

} // namespace QM
