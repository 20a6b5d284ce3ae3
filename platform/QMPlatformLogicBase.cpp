/*
 * Joins a request object to the platform session's observers and keeps a one-shot flag, set by
 * connectIfNeeded(), that ends on takeConnectWait(), stop() or a disconnect.
 */
#include "platform/QMPlatformLogicBase.h"

#include "common/util/QMConverCode.h"
#include "platform/QMPlatformLogic.h"

namespace QM {

QMPlatformLogicBase::~QMPlatformLogicBase()
{
    QMPlatformLogic::getInstance()->removeObserver(this);
}

void QMPlatformLogicBase::start()
{
    QMPlatformLogic::getInstance()->addObserver(this);
}

void QMPlatformLogicBase::stop()
{
    QMPlatformLogic::getInstance()->removeObserver(this);
    waitingForConnect_ = false;
}

void QMPlatformLogicBase::I_P_M_DisConnect()
{
    waitingForConnect_ = false;
    // close() raises no disconnect event of its own, so this handler is not re-entered.
    QMPlatformLogic::getInstance()->close();
    if (callback_ != nullptr) {
        callback_->onPlatformDisConnectCallback(kDisconnectText);
    }
}

void QMPlatformLogicBase::I_P_M_NewsSys(MSG_GR_RS_NormalTalk* news)
{
    if (news == nullptr || callback_ == nullptr) {
        return;
    }
    callback_->onPlatformNewsCallback(QMConverCode::GB2312ToUtf8(recordText(news->szMessage)));
}

bool QMPlatformLogicBase::connectIfNeeded()
{
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    if (session->isConnect()) {
        return false;
    }
    // Set before connect(), so an outcome reported during that call already finds the wait.
    waitingForConnect_ = true;
    session->connect();
    return true;
}

bool QMPlatformLogicBase::takeConnectWait()
{
    // Reading also clears: a second call returns false until connectIfNeeded() starts another
    // connect.
    const bool waiting = waitingForConnect_;
    waitingForConnect_ = false;
    return waiting;
}

} // namespace QM
