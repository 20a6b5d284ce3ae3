/*
 * Sends a login over the platform session and reports the outcome to the owner. requestLogin
 * stores both texts because the send may have to wait: if a connection is needed first,
 * platformLogin returns and I_P_M_Connect calls it again once connected. I_P_M_Login then passes
 * the reply on with the stored texts.
 */
#include "platform/QMPlatformLogin.h"

#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"

#include <cstdio>

namespace QM {

bool QMPlatformLogin::requestLogin(const std::string& name, const std::string& password)
{
    if (name.empty() || password.empty()) {
        if (owner_ != nullptr) {
            owner_->onPlatformLoginCallback(false, kEmptyText, name, password);
        }
        return false;
    }
    name_ = name;
    password_ = password;
    platformLogin();
    return true;
}

void QMPlatformLogin::platformLogin()
{
    if (connectIfNeeded()) {
        return; // the login follows on I_P_M_Connect(true)
    }
    QMPlatformLogic::getInstance()->login(name_, password_, QMGameCreator::getInstance()->getCurrentGameNameID());
}

void QMPlatformLogin::I_P_M_Connect(bool success)
{
    // When takeConnectWait() returns false the message is ignored: nothing is sent and no failure
    // is reported.
    if (!takeConnectWait()) {
        return;
    }
    if (success) {
        platformLogin();
    } else if (owner_ != nullptr) {
        owner_->onPlatformLoginCallback(false, kConnectFailedText, name_, password_);
    }
}

void QMPlatformLogin::I_P_M_Login(bool success, unsigned handleCode)
{
    if (owner_ == nullptr) {
        return;
    }
    if (success) {
        owner_->onPlatformLoginCallback(true, kSuccessText, name_, password_);
    } else {
        owner_->onPlatformLoginCallback(false, failureText(handleCode), name_, password_);
    }
}

std::string QMPlatformLogin::failureText(unsigned handleCode)
{
    const char* reason = nullptr;
    switch (handleCode) {
    case 2:
        reason = "登陆名字错误";
        break;
    case 3:
        reason = "用户密码错误";
        break;
    case 11:
        reason = "帐号已经登录";
        break;
    default:
        return {};
    }
    char text[64];
    // The longest result is that of code 11: six characters of three UTF-8 bytes, "(11)" and the
    // terminator, 23 bytes in all.
    std::snprintf(text, sizeof text, "%s(%u)", reason, handleCode);
    return text;
}

} // namespace QM
