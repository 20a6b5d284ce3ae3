#pragma once
// QMPlatformLogin: the login request object. requestLogin(name, password digest) connects the platform session if
// needed, sends the login once the connect message has arrived, and reports the reply as one
// onPlatformLoginCallback with a success flag and a UTF-8 text:
//
//   empty name or password   false, "名称或者密码为空" (nothing is sent)
//   connect failed           false, "平台网络连接失败"
//   handle code 1            true,  "登录成功"
//   handle code 2 / 3 / 11   false, "登陆名字错误(2)" / "用户密码错误(3)" / "帐号已经登录(11)"
//   any other handle code    false, ""
//
// Thread safety: UI thread only. Lifetime: see QMPlatformLogicBase.

#include "platform/QMPlatformLogicBase.h"

#include <string>

namespace QM {

class IQMPlatformLogin : public IQMPlatformLogicBase
{
public:
    virtual void onPlatformLoginCallback(bool success, const std::string& message, const std::string& name,
                                         const std::string& password)
    {
        (void)success;
        (void)message;
        (void)name;
        (void)password;
    }

protected:
    ~IQMPlatformLogin() = default;
};

class QMPlatformLogin final : public QMPlatformLogicBase
{
public:
    static constexpr const char* kEmptyText = "名称或者密码为空";
    static constexpr const char* kSuccessText = "登录成功";

    explicit QMPlatformLogin(IQMPlatformLogin* callback) : QMPlatformLogicBase(callback), owner_(callback) {}

    // `password` is the lower-case hex MD5 digest of the password. False (and a callback at once) when a text is
    // empty; true when the request was started.
    bool requestLogin(const std::string& name, const std::string& password);
    // Connects, or sends the login of the stored texts when connected.
    void platformLogin();

    void I_P_M_Connect(bool success) override;
    void I_P_M_Login(bool success, unsigned handleCode) override;

    // The text of a failed login's handle code.
    static std::string failureText(unsigned handleCode);

    const std::string& name() const { return name_; }

private:
    IQMPlatformLogin* owner_;
    std::string name_;
    std::string password_;
};

} // namespace QM
