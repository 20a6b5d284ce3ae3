#pragma once
// QMPlatformLogicBase: the base of the platform request objects (login, registration, game list, room list).
//
// A screen makes a request object with itself as callback, start()s it (the object then observes the platform
// session), asks it to do its job and stop()s it when the answer has come. The object turns the session's events
// into callbacks with a success flag and a ready-to-show UTF-8 text. Every started object reports a lost
// connection as onPlatformDisConnectCallback("网络断开连接") and system news as onPlatformNewsCallback(text).
//
// Texts passed to callbacks are valid during the call only.
//
// Thread safety: UI thread only. Lifetime: the callback (the screen) must outlive the object or clear it with
// setCallback(nullptr); destroying the object takes it out of every observer set it joined.

#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMLogicBase.h"

#include <string>

namespace QM {

class IQMPlatformLogicBase
{
public:
    virtual void onPlatformDisConnectCallback(const std::string& message) { (void)message; }
    virtual void onPlatformNewsCallback(const std::string& message) { (void)message; }

protected:
    IQMPlatformLogicBase() = default;
    IQMPlatformLogicBase(const IQMPlatformLogicBase&) = default;
    IQMPlatformLogicBase& operator=(const IQMPlatformLogicBase&) = default;
    ~IQMPlatformLogicBase() = default;
};

class QMPlatformLogicBase : public QMLogicBase, public IPlatformMessageDelegate
{
public:
    // Texts of the base (UTF-8).
    static constexpr const char* kDisconnectText = "网络断开连接";
    static constexpr const char* kConnectFailedText = "平台网络连接失败";

    explicit QMPlatformLogicBase(IQMPlatformLogicBase* callback) : callback_(callback) {}
    ~QMPlatformLogicBase() override;

    // Observes the platform session / stops observing it.
    void start() override;
    void stop() override;

    // The connection is gone: the session is closed and the screen told.
    void I_P_M_DisConnect() override;
    // System news: the screen gets the news text (UTF-8).
    void I_P_M_NewsSys(MSG_GR_RS_NormalTalk* news) override;

    void setCallback(IQMPlatformLogicBase* callback) { callback_ = callback; }

protected:
    // Connects the session when it is not connected (true: a connect was started, the request follows on
    // I_P_M_Connect(true)). Only an object that asked for the connection acts on its outcome: a started object
    // that did not ask must not send its last request again when another object's connect completes.
    bool connectIfNeeded();
    // Called on I_P_M_Connect: whether this object was waiting for it (the wait ends).
    bool takeConnectWait();

private:
    IQMPlatformLogicBase* callback_;
    bool waitingForConnect_ = false;
};

} // namespace QM
