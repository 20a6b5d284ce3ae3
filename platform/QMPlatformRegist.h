#pragma once
// QMPlatformRegist: the registration request object (account or guest). requestRegist connects the platform session
// if needed, sends the registration once the connect message has arrived, and reports the reply as one
// onPlatformRegistCallback (success, guest, text, name, password digest, agent, the server's value):
//
//   account with an empty name or password   false, "名称或密码为空" (nothing is sent)
//   connect failed                           false, "平台网络连接失败"
//   handle code 0 / 1 / 2 / 3 / 4            false "注册失败" / true "注册成功" / false "用户名已存在" /
//                                            false "包含敏感词汇" / false "推荐员不存在"
//   any other handle code                    false, "" (a screen waiting behind its loading overlay is always
//                                            answered)
//
// A guest registration sends the device serial the host answers at once to requestChannel("sysmodule",
// "GetSerialNumber", ""), even when it is empty. The reply's account name (converted to UTF-8), password digest and
// agent number replace the stored texts before the callback.
//
// Thread safety: UI thread only. Lifetime: see QMPlatformLogicBase.

#include "platform/QMPlatformLogicBase.h"

#include <string>

namespace QM {

class IQMPlatformRegist : public IQMPlatformLogicBase
{
public:
    virtual void onPlatformRegistCallback(bool success, bool guest, const std::string& message, const std::string& name,
                                          const std::string& password, const std::string& agent, int value)
    {
        (void)success;
        (void)guest;
        (void)message;
        (void)name;
        (void)password;
        (void)agent;
        (void)value;
    }

protected:
    ~IQMPlatformRegist() = default;
};

class QMPlatformRegist final : public QMPlatformLogicBase
{
public:
    static constexpr const char* kEmptyText = "名称或密码为空";

    explicit QMPlatformRegist(IQMPlatformRegist* callback) : QMPlatformLogicBase(callback), owner_(callback) {}

    // `password` is the lower-case hex MD5 digest; `agent` an optional referrer number. False (and a callback at
    // once) for an account registration with an empty name or password.
    bool requestRegist(const std::string& name, const std::string& password, const std::string& agent, bool guest);
    void platformRegist();

    void I_P_M_Connect(bool success) override;
    void I_P_M_Regist(tagMSG_GP_SR_Register* reply, unsigned handleCode) override;

    // Success flag and text of a reply's handle code.
    static bool isSuccess(unsigned handleCode) { return handleCode == 1; }
    static std::string replyText(unsigned handleCode);

    bool guest() const { return guest_; }

private:
    IQMPlatformRegist* owner_;
    bool guest_ = true;
    std::string name_;
    std::string password_;
    std::string agent_;
};

} // namespace QM
