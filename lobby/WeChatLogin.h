#pragma once
// WeChatLogin: turns the host's social-login authorisation code into an account name and password digest through
// the web API ("getLoginCode": type=WeLogin&code=...&orderNum=dy06714290, the code percent-encoded).
//
// A process-wide object made on the first getInstance(), never shown. While a request is outstanding it observes the
// web API sender, and it reads only the answer named "getLoginCode": any other request's answer (another screen's
// failed transfer, a body that happens to hold "code" and "username") is not taken for the login's. The answer:
//   a failed transfer, or a body that is no JSON object    the result callback with failure
//   "code" a non-zero integer with "username"              success with account "username", password "pwd"
//   "code" 0                                               the prompt shows "msg" (no callback)
//   "code" non-zero without "username"                     nothing (the screen keeps waiting, as the server meant)
// After any result the object stops observing and drops the callback, and the screen that set the callback clears it
// when it goes (forget()), so no answer ever runs into a destroyed screen.
//
// Thread safety: UI thread only.

#include <functional>
#include <string>

#include "common/http/QMHttpDelegate.h"

namespace QM {

struct WeChatLoginInfo
{
    std::string account;
    std::string password; // the digest form, as delivered by the server
};

class WeChatLogin final : public QMHttpDelegate
{
public:
    static constexpr const char* kRequestName = "getLoginCode";

    using ResultCallback = std::function<void(bool success, const WeChatLoginInfo& info)>;

    static WeChatLogin* getInstance();
    static void destroyInstance();

    void setResultCallback(ResultCallback callback) { callback_ = std::move(callback); }
    // Drops the callback and stops observing (the screen that set it goes).
    void forget();
    // Sends "getLoginCode" with the host's authorisation code.
    void getAccess_token(const std::string& code);
    bool waiting() const { return waiting_; }

    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

private:
    WeChatLogin() = default;
    ~WeChatLogin() override;
    void finish(bool success, const WeChatLoginInfo& info);

    ResultCallback callback_;
    bool waiting_ = false;
};

} // namespace QM
