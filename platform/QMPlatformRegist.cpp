/*
 * Registers an account or a guest over the platform session and hands the reply to the owner.
 * requestRegist stores the request so that platformRegist can run twice: once to start a
 * connection, and again from I_P_M_Connect to send. The reply then overwrites the stored name,
 * digest and agent, so the callback carries the server's values.
 */
#include "platform/QMPlatformRegist.h"

#include "common/bridge/Operator.h"
#include "common/util/QMConverCode.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"

namespace QM {

bool QMPlatformRegist::requestRegist(const std::string& name, const std::string& password, const std::string& agent,
                                     bool guest)
{
    // A guest may leave both texts empty, since platformRegist sends only the device serial for
    // it.
    if (!guest && (name.empty() || password.empty())) {
        if (owner_ != nullptr) {
            // The guest argument is a plain false because only account requests get here; guest_
            // may still hold the kind of an earlier request.
            owner_->onPlatformRegistCallback(false, false, kEmptyText, name, password, agent, 0);
        }
        return false;
    }
    guest_ = guest;
    name_ = name;
    password_ = password;
    agent_ = agent;
    platformRegist();
    return true;
}

void QMPlatformRegist::platformRegist()
{
    if (connectIfNeeded()) {
        return; // the registration follows on I_P_M_Connect(true)
    }
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    const std::uint32_t nameId = QMGameCreator::getInstance()->getCurrentGameNameID();
    if (guest_) {
        const std::string serial = Operator::sharedOperator()->requestChannel("sysmodule", "GetSerialNumber", "");
        session->regist(kRegisterGuest, nameId, serial, "", "", "");
    } else {
        session->regist(kRegisterAccount, nameId, "", name_, password_, agent_);
    }
}

void QMPlatformRegist::I_P_M_Connect(bool success)
{
    if (!takeConnectWait()) {
        return;
    }
    if (success) {
        platformRegist();
    } else if (owner_ != nullptr) {
        owner_->onPlatformRegistCallback(false, guest_, kConnectFailedText, name_, password_, agent_, 0);
    }
}

void QMPlatformRegist::I_P_M_Regist(tagMSG_GP_SR_Register* reply, unsigned handleCode)
{
    if (reply == nullptr) {
        return;
    }
    // Only the name is converted from GBK; the digest is hex, plain ASCII that reads the same in
    // UTF-8.
    name_ = QMConverCode::GB2312ToUtf8(recordText(reply->szName));
    password_ = recordText(reply->szMD5Pass);
    // An iAgentID of 0 becomes the text "0", not an empty one.
    agent_ = std::to_string(reply->iAgentID);
    if (owner_ != nullptr) {
        owner_->onPlatformRegistCallback(isSuccess(handleCode), guest_, replyText(handleCode), name_, password_, agent_,
                                         reply->iResultValue);
    }
}

std::string QMPlatformRegist::replyText(unsigned handleCode)
{
    switch (handleCode) {
    case 0:
        return "注册失败";
    case 1:
        return "注册成功";
    case 2:
        return "用户名已存在";
    case 3:
        return "包含敏感词汇";
    case 4:
        return "推荐员不存在";
    default:
        return {};
    }
}

} // namespace QM
