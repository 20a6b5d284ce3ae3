#include "room/QMRoomLogic.h"

#include "engine/ClientContext.h"
#include "common/config/PlatformConfig.h"
#include "base/QMLog.h"
#include "network/QMSocket.h"
#include "network/QMSocketMessage.h"
#include "network/QMSocketProtocolData.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomSessionLink.h"
#include "platform/QMUserInfoModule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace QM {

namespace {

// Signed 64-bit additions of server values wrap instead of overflowing (no undefined behaviour on any input).
std::int64_t addWrapping(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t subWrapping(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

QMUserInfoModule& users()
{
    return *QMUserInfoModule::getInstance();
}

// Announces an in-place change of a stored user to the table's observers (the desk views).
void announce(tagUserInfoStruct* user)
{
    users().updateUser(user);
}

// Puts a stored user at (desk, station) with `state` and announces the change.
void moveUser(tagUserInfoStruct& user, std::uint8_t desk, std::uint8_t station, std::uint8_t state)
{
    user.deskNo = desk;
    user.deskStation = station;
    user.userState = state;
    announce(&user);
}

// A user who stands up (or is stood up) is at no desk and no seat.
void standUp(tagUserInfoStruct& user)
{
    moveUser(user, kInvalidDeskNo, kInvalidDeskStation, USER_STATE_STAND);
}

// The server counts contest ranks from 0, the user record from 1 (in unsigned arithmetic: no overflow on any rank).
std::int32_t contestRankOf(const tagMSG_GR_ContestChange& change)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(change.iRankNum) + 1u);
}

void setBit(std::uint8_t (&bits)[32], std::uint8_t desk, bool set)
{
    const auto mask = static_cast<std::uint8_t>(1u << (desk % 8));
    if (set) {
        bits[desk / 8] = static_cast<std::uint8_t>(bits[desk / 8] | mask);
    } else {
        bits[desk / 8] = static_cast<std::uint8_t>(bits[desk / 8] & ~mask);
    }
}

bool testBit(const std::uint8_t (&bits)[32], std::uint8_t desk)
{
    return (bits[desk / 8] & (1u << (desk % 8))) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Connection and requests
// ---------------------------------------------------------------------------------------------------------------------

QMRoomLogic* QMRoomLogic::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMRoomLogic>([] { return new QMRoomLogic(); },
                                              [](QMRoomLogic* object) { delete object; });
    }
    static QMRoomLogic* instance = new QMRoomLogic();
    return instance;
}

QMRoomLogic::QMRoomLogic() : socket_(std::make_unique<QMSocketLogic>(this, kConnectionTag))
{
    // The platform's room-list request object connects the room session through the link.
    QMRoomSessionLink::getInstance()->setRoomConnector([this] {
        const tagComRoomInfo* room = getCurrentRoom();
        if (room == nullptr) {
            return false;
        }
        return connect(recordText(room->serverAddress), room->serverPort);
    });
}

void QMRoomLogic::raiseSitError(const std::string& text)
{
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_SitError(text); });
    QMRoomSessionLink::getInstance()->dispatchSitError(text);
}

void QMRoomLogic::raiseLogin(bool success, std::uint32_t handleCode, const std::string& text)
{
    dispatchFrameMessage([&](IRoomMessageDelegate* o) { o->I_R_M_Login(success, handleCode, text); });
}

void QMRoomLogic::applySitAnswer(const tagMSG_GR_R_UserSit& answer)
{
    if (answer.bDeskIndex != kInvalidDeskNo) {
        setDeskPassBit(answer.bDeskIndex, answer.bLock != 0);
    }
    if (answer.dwUserID == myUserId()) {
        ownUser().deskNo = answer.bDeskIndex;
        ownUser().deskStation = answer.bDeskStation;
        ownUser().userState = answer.bUserState;
    }
}

bool QMRoomLogic::announceAndKeepOwn(tagUserInfoStruct& user, std::int32_t userId)
{
    announce(&user);
    if (userId != myUserId()) {
        return false;
    }
    ownUser() = user;
    return true;
}

std::int32_t QMRoomLogic::checkCodeOf(std::uint32_t seed, std::int64_t key, std::int64_t divisor)
{
    const auto low = static_cast<std::uint32_t>(key);
    // The settings only give positive divisors; a zero would be a programmer's mistake, never divided by.
    const auto d = static_cast<std::uint32_t>(divisor) == 0 ? 1u : static_cast<std::uint32_t>(divisor);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seed - low) / d);
}

bool QMRoomLogic::connect(const std::string& address, int port)
{
    const std::vector<std::string> resolved = QMSocket::getIpAddress(address);
    if (resolved.empty()) {
        QMLog::logWarning("room server address resolves to nothing");
        dispatchFrameMessage([](IRoomMessageDelegate* o) { o->I_R_M_Connect(false); });
        return false;
    }
    serverAddress_ = resolved.front();
    serverPort_ = port;
    // An earlier connection, or an attempt still under way, would make the open request a no-op: its late connect
    // message would then start this room's login on the other server.
    if (socket_->connected() || connected_ || socket_->connection().hasReader()) {
        close();
    }
    // The old server's check code is no use on this connection; nothing leaves before its own connect message.
    QMSocketProtocolData::gameCheckCode().store(QMSocketProtocolData::kNoCheckCode);
    return socket_->openWithIp(serverAddress_, port);
}

void QMRoomLogic::close()
{
    connected_ = false;
    socket_->close();
}

bool QMRoomLogic::isConnect() const
{
    return connected_ && socket_->connected();
}

int QMRoomLogic::login(std::uint32_t value)
{
    const MSG_GP_R_LoginResult& platform = QMPlatformLogic::getInstance()->loginResult;
    MSG_GR_S_RoomLogon request;
    std::memset(&request, 0, sizeof request);
    request.uNameID = value;
    request.dwUserID = platform.userId;
    setRecordText(request.szMD5Pass, recordText(platform.szMD5Pass));
    return sendData(RoomMsg::kMainLogin, RoomMsg::kAssRoomLogin, &request, sizeof request);
}

int QMRoomLogic::sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size)
{
    return socket_->send(mainId, assistantId, QMSocketProtocolData::gameCheckCode().load(), body, size);
}

int QMRoomLogic::sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size,
                          QMSocketLogic::Selector handler)
{
    const int sent = sendData(mainId, assistantId, body, size);
    socket_->addEventSelector(mainId, assistantId, std::move(handler));
    return sent;
}

void QMRoomLogic::addEventSelector(std::uint32_t mainId, std::uint32_t assistantId, QMSocketLogic::Selector handler)
{
    socket_->addEventSelector(mainId, assistantId, std::move(handler));
}

void QMRoomLogic::removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId)
{
    socket_->removeEventSelector(mainId, assistantId);
}

void QMRoomLogic::setCurrentRoom(const tagComRoomInfo* room)
{
    if (room == nullptr) {
        currentRoom_.reset();
    } else {
        currentRoom_ = *room;
    }
}

bool QMRoomLogic::isDeskPassword(std::uint8_t desk) const
{
    return testBit(deskStatus.bDeskPassBits, desk);
}

bool QMRoomLogic::isDeskLocked(std::uint8_t desk) const
{
    return testBit(deskStatus.bDeskLockBits, desk);
}

void QMRoomLogic::setDeskPassBit(std::uint8_t desk, bool set)
{
    setBit(deskStatus.bDeskPassBits, desk, set);
}

void QMRoomLogic::setDeskLockBit(std::uint8_t desk, bool set)
{
    setBit(deskStatus.bDeskLockBits, desk, set);
}

bool QMRoomLogic::getIsWeiXinKaiFang()
{
    return (getInstance()->loginResult.dwRoomFlags & kRoomFlagOpenRoom) != 0;
}

void QMRoomLogic::reset()
{
    close();
    loggedIn_ = false;
    loginResult = {};
    deskStatus = {};
    roomRule = 0;
    WeiXinRoomInfo = {};
    playedRounds = 0;
    currentRoom_.reset();
    serverAddress_.clear();
    serverPort_ = -1;
}

std::string QMRoomLogic::getSitErrorReason(std::uint32_t handleCode) const
{
    QMLog::logDebug("handleCode======%d", static_cast<int>(handleCode));
    switch (handleCode) {
    case 51:
        return "坐下此位置失败,游戏已经开始了!";
    case 52:
        return "坐下此位置失败,下次动作快一点喔!";
    case 53:
        return "游戏桌密码错误,请在游戏设置中重新设置您的携带密码!";
    case 54:
        return "同桌玩家不允许有相同 IP 地址的玩家一起进行游戏!";
    case 55:
        return "同桌玩家认为您的逃跑率太高,不愿意和您游戏!";
    case 56:
    case 57:
        return "本桌玩家设置的进入条件，您不符合本桌进入条件!";
    case 58:
        return "此桌有您不欢迎的玩家!";
    case 59: {
        char text[160];
        std::snprintf(text, sizeof text, "此游戏桌需要至少 %u 的游戏积分, 您的积分不够, 不能游戏!",
                      static_cast<unsigned>(loginResult.dwMinPoint));
        return text;
    }
    case 60:
        return "您正在游戏中...";
    case 61:
        return "您不能加入此游戏桌游戏!";
    case 62:
        return "您的比赛已经结束了,不能继续参加比赛!";
    case 64:
        return "比赛排队中";
    case 65:
        return "同桌玩家不允许有 IP 地址前３位相同的玩家一起进行游戏!";
    case 66:
        return "同桌玩家不允许有IP 地址前４位相同的玩家一起进行游戏!";
    case 67:
        return "不允许旁观游戏!";
    case 68:
        return "桌子座位满了，无法分配座位给玩家";
    case 69:
        return "快速坐下失败！";
    default: // 63 and every other code
        return "未知错误";
    }
}

std::string QMRoomLogic::getLoginErrorReason(std::uint32_t handleCode)
{
    switch (handleCode) {
    case 3:
        return "用户密码错误";
    case 8:
        return "正在其他房间";
    case 9:
        return "帐号正在使用";
    case 10:
        return "房间人数已经满";
    case 13:
        return "暂停登陆服务";
    case 15:
        return "连接超时";
    default:
        return "未知登录错误";
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// The dispatch table
// ---------------------------------------------------------------------------------------------------------------------

// Every message the session reads, and what its body must be. The first row that matches a message's ids is its row
// (kAnyId matches every value): a row for one handle code comes before the row that takes the others. A message
// without a row, or whose body its row refuses, is ignored.
QMDispatchTable<QMRoomLogic> QMRoomLogic::routes()
{
    namespace M = RoomMsg;
    using R = QMRoomLogic;
    using B = QMBodyRule;
    // {main id, assistant id, handle code, body rule, handler[, refused]}
    static constexpr QMMessageRoute<R> kRoutes[] = {
        // Probes are answered by the reader (and not even logged, see onSocketMessage).
        {M::kMainConnect, M::kAssProbe, kAnyId, B::any(), nullptr},
        {M::kMainConnect, kAnyId, kAnyId, B::exactly<tagNetConnectMessage>(), &R::H_R_M_Connect},
        // Login and lists (100, 101)
        {M::kMainLogin, M::kAssLoginSuccess, kAnyId, B::exactly<MSG_GR_R_LogonResult>(), &R::H_R_M_Login},
        {M::kMainLogin, M::kAssLoginError, kAnyId, B::any(), &R::H_R_M_LoginError},
        {M::kMainLogin, M::kAssLoginFinish, kAnyId, B::any(), &R::H_R_M_LoginFinish},
        {M::kMainLogin, M::kAssLoginElsewhere, kAnyId, B::any(), &R::H_R_M_LoginElsewhere},
        {M::kMainLogin, M::kAssDeviceLock, kAnyId, B::any(), &R::H_R_M_DeviceLock},
        {M::kMainUserList, M::kAssUserList, kAnyId, B::records<tagUserInfoStruct>(), &R::H_R_M_UserList},
        {M::kMainUserList, M::kAssUserList2, kAnyId, B::records<tagUserInfoStruct>(), &R::H_R_M_UserList},
        {M::kMainUserList, M::kAssDeskStatus, kAnyId, B::exactly<MSG_GR_DeskStatus>(), &R::H_R_M_DeskStatus},
        // User actions (102): a stand-up answer with another handle code than 50 is a sit error.
        {M::kMainUserAction, M::kAssUserUp, M::kHandleSitSuccess, B::exactly<tagMSG_GR_R_UserSit>(), &R::H_R_M_UserUp},
        {M::kMainUserAction, M::kAssUserUp, kAnyId, B::any(), &R::H_R_M_SitError},
        {M::kMainUserAction, M::kAssUserUp2, M::kHandleSitSuccess, B::exactly<tagMSG_GR_R_UserSit>(), &R::H_R_M_UserUp},
        {M::kMainUserAction, M::kAssUserUp2, kAnyId, B::any(), &R::H_R_M_SitError},
        {M::kMainUserAction, M::kAssUserSit, M::kHandleSitSuccess, B::exactly<tagMSG_GR_R_UserSit>(),
         &R::H_R_M_UserSit},
        {M::kMainUserAction, M::kAssUserSit2, M::kHandleSitSuccess, B::exactly<tagMSG_GR_R_UserSit>(),
         &R::H_R_M_UserSit},
        {M::kMainUserAction, M::kAssUserCome, kAnyId, B::exactly<tagUserInfoStruct>(), &R::H_R_M_UserCome},
        {M::kMainUserAction, M::kAssUserLeft, kAnyId, B::exactly<MSG_GR_R_UserLeft>(), &R::H_R_M_UserLeft},
        {M::kMainUserAction, M::kAssUserCut, kAnyId, B::exactly<MSG_GR_R_UserCut>(), &R::H_R_M_UserCut},
        {M::kMainUserAction, M::kAssSitError, kAnyId, B::any(), &R::H_R_M_SitError},
        {M::kMainUserAction, M::kAssQueueUserSit, kAnyId, B::atLeast<MSG_GR_QueueUserSit>(), &R::H_R_M_QueueUserSit},
        // Room notices (103): the user point's layout follows its handle code; with any other it changes nothing. The
        // awards are a list of whole entries.
        {M::kMainRoom, M::kAssUserAgree, kAnyId, B::exactly<tagMSG_GR_R_UserAgree>(), &R::H_R_M_UserAgree},
        {M::kMainRoom, M::kAssGameBegin, kAnyId, B::any(), &R::H_R_M_GameBegin},
        {M::kMainRoom, M::kAssGameEnd, kAnyId, B::any(), &R::H_R_M_GameEnd},
        {M::kMainRoom, M::kAssUserPoint, M::kHandlePointMoney, B::exactly<MSG_GR_R_UserPointValue>(),
         &R::H_R_M_UserPointValue},
        {M::kMainRoom, M::kAssUserPoint, M::kHandlePointPoints, B::exactly<MSG_GR_R_UserPointValue>(),
         &R::H_R_M_UserPointValue},
        {M::kMainRoom, M::kAssUserPoint, M::kHandlePointDelta, B::exactly<MSG_GR_R_UserPoint>(),
         &R::H_R_M_UserPointDelta},
        {M::kMainRoom, M::kAssUserPoint, kAnyId, B::any(), &R::H_R_M_UserPoint},
        {M::kMainRoom, M::kAssInstantUpdate, kAnyId, B::exactly<MSG_GR_R_InstantUpdate>(), &R::H_R_M_InstantUpdate},
        {M::kMainRoom, M::kAssUserContest, kAnyId, B::exactly<tagMSG_GR_ContestChange>(), &R::H_R_M_UserContest},
        {M::kMainRoom, M::kAssContestOver, kAnyId, B::exactly<tagMSG_GR_ContestAward>(), &R::H_R_M_ContestOver},
        {M::kMainRoom, M::kAssContestKick, kAnyId, B::any(), &R::H_R_M_ContestKick},
        {M::kMainRoom, M::kAssContestWaitOver, kAnyId, B::any(), &R::H_R_M_ContestWaitOver},
        {M::kMainRoom, M::kAssContestInit, kAnyId, B::exactly<tagMSG_GR_ContestChange>(), &R::H_R_M_ContestInit},
        {M::kMainRoom, M::kAssContestNotic, kAnyId, B::exactly<tagMSG_GR_I_ContestInfo>(), &R::H_R_M_ContestNotic},
        {M::kMainRoom, M::kAssContestAward, kAnyId, B::wholeRecords<NET_ROOM_CONTEST_AWARD_RESULT>(1),
         &R::H_R_M_ContestAward},
        // Bank (107) and desk manage (115: the assistant id names the desk)
        {M::kMainBank, M::kAssBankToHand, kAnyId, B::exactly<MSG_GR_R_BankNotice>(), &R::H_R_M_Bank_Message},
        {M::kMainBank, M::kAssHandToBank, kAnyId, B::exactly<MSG_GR_R_BankNotice>(), &R::H_R_M_Bank_Message},
        {M::kMainManage, kAnyId, kAnyId, B::any(), &R::H_R_M_Manage},
        // Private room (121): a private-room record is taken only with handle code 1; any other is logged.
        {M::kMainGetRoom, M::kAssAskDismiss, kAnyId, B::any(), &R::H_R_M_AskDisMiss},
        {M::kMainGetRoom, M::kAssDismissVote, kAnyId, B::atLeast(kMinDismissVoteBytes), &R::H_R_M_DismissVote},
        {M::kMainGetRoom, M::kAssDismissResult, kAnyId, B::any(), &R::H_R_M_DismissResult},
        {M::kMainGetRoom, M::kAssWeiXinGetRoom, M::kHandleWeiXinRoomInfo, B::exactly<MSG_GR_R_WeiXinRoomInfo>(),
         &R::H_R_M_WeiXinGetRoom, &R::logRefusedRoomRecord},
        {M::kMainGetRoom, M::kAssWeiXinGetRoom, kAnyId, B::any(), &R::logRefusedRoomRecord},
        {M::kMainGetRoom, M::kAssOpenRoomFinish, kAnyId, B::any(), &R::H_R_M_OpenRoomFinish},
        // Game frame (150) and the game's own messages (180), passed on whole
        {M::kMainGameFrame, M::kAssGameInfo, kAnyId, B::atLeast(kMinGameInfoBytes), &R::H_R_M_GameInfo},
        {M::kMainGameFrame, M::kAssGameStation, kAnyId, B::any(), &R::H_R_M_GameStation},
        {M::kMainGameFrame, M::kAssNormalTalk, kAnyId, B::atLeast(kMinTalkBodyBytes), &R::H_R_M_NormalTalk},
        {M::kMainGameNotify, kAnyId, kAnyId, B::any(), &R::H_R_M_GameNotify},
    };
    return kRoutes;
}

void QMRoomLogic::onSocketMessage(QMSocketMessage* message)
{
    if (message == nullptr) {
        return;
    }
    const tagNetMessageHead& head = message->messageHead;
    // Probes are answered by the reader; one that gets here anyway is not even logged.
    if (head.bMainID == RoomMsg::kMainConnect && head.bAssistantID == RoomMsg::kAssProbe) {
        return;
    }
    QMLog::logDebug("==========mainid:%d, assistid:%d==========", static_cast<int>(head.bMainID),
                    static_cast<int>(head.bAssistantID));
    dispatch<QMRoomLogic>(*this, routes(), *message);
}

// ---------------------------------------------------------------------------------------------------------------------
// Login and lists
// ---------------------------------------------------------------------------------------------------------------------

// Connect message, tagNetConnectMessage: the seed of the check code.
void QMRoomLogic::H_R_M_Connect(QMSocketMessage& message)
{
    const auto connect = recordOf<tagNetConnectMessage>(message);
    connected_ = true;
    QMSocketProtocolData::gameCheckCode().store(checkCodeOf(connect.seed, getSecrectKey(), getCheckDivisor()));
    dispatchFrameMessage([](IRoomMessageDelegate* o) { o->I_R_M_Connect(true); });
}

// 100/2, accepted: MSG_GR_R_LogonResult. Only handle code 1 sets the logged-in flag.
void QMRoomLogic::H_R_M_Login(QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    loginResult = recordOf<MSG_GR_R_LogonResult>(message);
    loggedIn_ = handle == RoomMsg::kHandleLoginSuccess;
    raiseLogin(true, handle, "房间登录成功");
}

// 100/3, refused: the text by handle code. 100/7 and 100/8: refused with a fixed text. None of them changes the
// logged-in flag.
void QMRoomLogic::H_R_M_LoginError(QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    raiseLogin(false, handle, getLoginErrorReason(handle));
}

void QMRoomLogic::H_R_M_LoginElsewhere(QMSocketMessage& message)
{
    raiseLogin(false, message.messageHead.bHandleCode, "异地登录");
}

void QMRoomLogic::H_R_M_DeviceLock(QMSocketMessage& message)
{
    raiseLogin(false, message.messageHead.bHandleCode, "设备锁定");
}

// 100/4: the login is finished.
void QMRoomLogic::H_R_M_LoginFinish(QMSocketMessage& /*message*/)
{
    dispatchFrameMessage([](IRoomMessageDelegate* o) { o->I_R_M_LoginFinish(); });
}

// 101/1, 101/2: n x tagUserInfoStruct (a trailing partial record is left unread), each added or updated.
void QMRoomLogic::H_R_M_UserList(QMSocketMessage& message)
{
    const std::size_t count = recordCount<tagUserInfoStruct>(message);
    for (std::size_t i = 0; i < count; ++i) {
        tagUserInfoStruct user = recordAt<tagUserInfoStruct>(message, i * sizeof(tagUserInfoStruct));
        users().updateUser(&user);
    }
}

// 101/3: the desk status block.
void QMRoomLogic::H_R_M_DeskStatus(QMSocketMessage& message)
{
    deskStatus = recordOf<MSG_GR_DeskStatus>(message);
}

// ---------------------------------------------------------------------------------------------------------------------
// User actions (main 102)
// ---------------------------------------------------------------------------------------------------------------------

// Stand-up, 102/1 or 102/3 with handle code 50: tagMSG_GR_R_UserSit. (Any other handle code is a sit error.)
void QMRoomLogic::H_R_M_UserUp(QMSocketMessage& message)
{
    tagMSG_GR_R_UserSit answer = recordOf<tagMSG_GR_R_UserSit>(message);
    applySitAnswer(answer);
    if (tagUserInfoStruct* user = users().findUser(answer.dwUserID)) {
        standUp(*user);
    }
    // The record is looked up again for each observer: an earlier one may have changed the table.
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_UserUp(&answer, users().findUser(answer.dwUserID)); });
}

// Sit, 102/2 or 102/4 with handle code 50: tagMSG_GR_R_UserSit. (Any other handle code is ignored.)
void QMRoomLogic::H_R_M_UserSit(QMSocketMessage& message)
{
    tagMSG_GR_R_UserSit answer = recordOf<tagMSG_GR_R_UserSit>(message);
    applySitAnswer(answer);
    if (tagUserInfoStruct* user = users().findUser(answer.dwUserID)) {
        moveUser(*user, answer.bDeskIndex, answer.bDeskStation, answer.bUserState);
    }
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_UserSit(&answer, users().findUser(answer.dwUserID)); });
    const QMRoomSitAnswer link{answer.dwUserID, answer.bDeskIndex, answer.bDeskStation};
    QMRoomSessionLink::getInstance()->dispatchUserSit(&link, users().findUser(answer.dwUserID));
}

// User comes: tagUserInfoStruct (767), added to or updated in the table; the room observers get the copy.
void QMRoomLogic::H_R_M_UserCome(QMSocketMessage& message)
{
    tagUserInfoStruct user = recordOf<tagUserInfoStruct>(message);
    users().updateUser(&user);
    dispatchFrameMessage([&](IRoomMessageDelegate* o) { o->I_R_M_UserCome(&user); });
}

// User left: MSG_GR_R_UserLeft (4). The room observers see the stored record, then it is removed.
void QMRoomLogic::H_R_M_UserLeft(QMSocketMessage& message)
{
    const auto left = recordOf<MSG_GR_R_UserLeft>(message);
    if (users().findUser(left.dwUserID) == nullptr) {
        return;
    }
    dispatchFrameMessage([&](IRoomMessageDelegate* o) {
        // Looked up per observer: an earlier one may already have removed the user.
        if (const tagUserInfoStruct* user = users().findUser(left.dwUserID)) {
            o->I_R_M_UserLeft(user);
        }
    });
    users().removeUser(left.dwUserID);
}

// User cut: MSG_GR_R_UserCut (6); the user's state becomes 20.
void QMRoomLogic::H_R_M_UserCut(QMSocketMessage& message)
{
    const auto cut = recordOf<MSG_GR_R_UserCut>(message);
    if (tagUserInfoStruct* user = users().findUser(cut.dwUserID)) {
        user->userState = USER_STATE_CUT;
        announce(user);
    }
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_UserCut(cut.dwUserID, cut.bDeskNO, cut.bDeskStation); });
}

// Sit error, 102/8, and a stand-up answer whose handle code is not 50: the text of the handle code (any body).
void QMRoomLogic::H_R_M_SitError(QMSocketMessage& message)
{
    raiseSitError(getSitErrorReason(message.messageHead.bHandleCode));
}

// Queue sit: MSG_GR_QueueUserSit (40; the table refuses a shorter body, which is no whole notice). Only when the
// player is among the three are they listed and moved to the desk.
void QMRoomLogic::H_R_M_QueueUserSit(QMSocketMessage& message)
{
    const auto notice = recordOf<MSG_GR_QueueUserSit>(message);
    const auto desk = static_cast<std::uint8_t>(notice.dwDeskWord & 0xFF);
    const std::int32_t me = QMPlatformLogic::getInstance()->loginResult.userId;

    std::array<QUEUE_USER_SIT_RESULT, kQueueSitSeats> entries{};
    std::vector<QUEUE_USER_SIT_RESULT*> seated;
    const bool found = std::any_of(std::begin(notice.entries), std::end(notice.entries),
                                   [me](const MSG_GR_QueueSitEntry& e) { return e.dwUserID == me; });
    if (found) {
        seated.reserve(kQueueSitSeats);
        for (int seat = 0; seat < kQueueSitSeats; ++seat) {
            const MSG_GR_QueueSitEntry& entry = notice.entries[seat];
            entries[seat] = {entry.dwUserID, static_cast<std::uint8_t>(seat)};
            seated.push_back(&entries[seat]);
            if (tagUserInfoStruct* user = users().findUser(entry.dwUserID)) {
                user->contestValue3 = entry.iContestValueA;
                user->contestValue4 = entry.iContestValueB;
                moveUser(*user, desk, static_cast<std::uint8_t>(seat), USER_STATE_ARGEE);
            }
        }
    }
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_QueueUserSit(desk, seated); });
}

// ---------------------------------------------------------------------------------------------------------------------
// Room notices (main 103)
// ---------------------------------------------------------------------------------------------------------------------

// Agree: tagMSG_GR_R_UserAgree (3). The user at (desk, seat) gets state 3; the game observers hear it in any case.
void QMRoomLogic::H_R_M_UserAgree(QMSocketMessage& message)
{
    auto agree = recordOf<tagMSG_GR_R_UserAgree>(message);
    if (tagUserInfoStruct* user = users().findUser(agree.bDeskNO, agree.bDeskStation)) {
        user->userState = USER_STATE_ARGEE;
        announce(user);
    }
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_UserAgree(&agree); });
}

// Game begins at the desk in the handle code's low byte: every user at the desk is playing.
void QMRoomLogic::H_R_M_GameBegin(QMSocketMessage& message)
{
    const auto desk = static_cast<std::uint8_t>(message.messageHead.bHandleCode & 0xFF);
    std::vector<tagUserInfoStruct*> atDesk;
    users().findDeskUsers(desk, atDesk);
    for (tagUserInfoStruct* user : atDesk) {
        user->userState = USER_STATE_PLAYING;
        announce(user);
    }
    dispatchGameMessage([desk](IGameMessageDelegate* o) { o->I_R_M_GameBegin(desk); });
}

// Game ends at the desk in the handle code's low byte. Queue and contest rooms stand everybody up afterwards.
void QMRoomLogic::H_R_M_GameEnd(QMSocketMessage& message)
{
    const auto desk = static_cast<std::uint8_t>(message.messageHead.bHandleCode & 0xFF);
    dispatchGameMessage([desk](IGameMessageDelegate* o) { o->I_R_M_GameEnd(desk); });
    if ((roomRule & (kRoomRuleQueue | kRoomRuleContest)) == 0) {
        return;
    }
    std::vector<tagUserInfoStruct*> atDesk;
    users().findDeskUsers(desk, atDesk);
    for (tagUserInfoStruct* user : atDesk) {
        standUp(*user);
    }
}

// User point, 103/6, handle code 10 (absolute money) or 11 (absolute points): MSG_GR_R_UserPointValue. A user who is
// not in the table ends the handling without an event.
void QMRoomLogic::H_R_M_UserPointValue(QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    const auto point = recordOf<MSG_GR_R_UserPointValue>(message);
    tagUserInfoStruct* user = users().findUser(point.dwUserID);
    if (user == nullptr) {
        return;
    }
    if (handle == RoomMsg::kHandlePointMoney) {
        user->money = point.iValue;
    } else {
        user->points = point.iValue;
    }
    if (announceAndKeepOwn(*user, point.dwUserID) && handle == RoomMsg::kHandlePointMoney && platformMoneyFollows()) {
        QMPlatformLogic::getInstance()->loginResult.money = point.iValue;
    }
    H_R_M_UserPoint(message);
}

// User point, 103/6, handle code 0: MSG_GR_R_UserPoint, the deltas of a game's end. A user who is not in the table
// ends the handling without an event.
void QMRoomLogic::H_R_M_UserPointDelta(QMSocketMessage& message)
{
    const auto point = recordOf<MSG_GR_R_UserPoint>(message);
    tagUserInfoStruct* user = users().findUser(point.dwUserID);
    if (user == nullptr) {
        return;
    }
    user->points = addWrapping(user->points, point.dwPoint);
    user->money = addWrapping(user->money, point.dwMoney);
    user->winCount += point.bWinCount;
    user->lostCount += point.bLostCount;
    user->midCount += point.bMidCount;
    user->cutCount += point.bCutCount;
    if (announceAndKeepOwn(*user, point.dwUserID) && platformMoneyFollows()) {
        MSG_GP_R_LoginResult& platform = QMPlatformLogic::getInstance()->loginResult;
        platform.money = addWrapping(platform.money, point.dwMoney);
    }
    H_R_M_UserPoint(message);
}

// User point, 103/6: the observers hear it (after the table change of handle codes 10, 11 and 0; with any other handle
// code nothing changes).
void QMRoomLogic::H_R_M_UserPoint(QMSocketMessage& message)
{
    void* body = message.body;
    const int length = static_cast<int>(bodySize(message));
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_GamePoint(body, length); });
}

bool QMRoomLogic::platformMoneyFollows() const
{
    return (roomRule & (kRoomRuleNoPlatformMoney | kRoomRuleContest)) == 0;
}

// Instant update: MSG_GR_R_InstantUpdate (12). No event.
void QMRoomLogic::H_R_M_InstantUpdate(QMSocketMessage& message)
{
    const auto update = recordOf<MSG_GR_R_InstantUpdate>(message);
    tagUserInfoStruct* user = users().findUser(update.dwUserID);
    if (user == nullptr) {
        return;
    }
    user->points = addWrapping(user->points, update.dwPoint);
    user->money = addWrapping(user->money, update.dwMoney);
    if (announceAndKeepOwn(*user, update.dwUserID)) {
        MSG_GP_R_LoginResult& platform = QMPlatformLogic::getInstance()->loginResult;
        platform.money = addWrapping(platform.money, update.dwMoney);
    }
}

// Contest change: tagMSG_GR_ContestChange (54); the game observers hear it when it concerns the player.
void QMRoomLogic::H_R_M_UserContest(QMSocketMessage& message)
{
    auto change = recordOf<tagMSG_GR_ContestChange>(message);
    tagUserInfoStruct* user = users().findUser(change.dwUserID);
    if (user == nullptr) {
        return;
    }
    user->contestRank = contestRankOf(change);
    user->contestValue1 = change.iContestValue1;
    user->contestValue2 = change.iContestValue2;
    user->contestValue3 = change.iContestValue3;
    user->contestValue4 = change.iContestValue4;
    announce(user);
    if (change.dwUserID == myUserId()) {
        dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_UserContest(&change); });
    }
}

// Contest over: tagMSG_GR_ContestAward (12); room observers first, then game observers.
void QMRoomLogic::H_R_M_ContestOver(QMSocketMessage& message)
{
    auto award = recordOf<tagMSG_GR_ContestAward>(message);
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_ContestOver(&award); });
}

// Contest initial values: tagMSG_GR_ContestChange (54): rank and the last two values only; no event.
void QMRoomLogic::H_R_M_ContestInit(QMSocketMessage& message)
{
    const auto change = recordOf<tagMSG_GR_ContestChange>(message);
    tagUserInfoStruct* user = users().findUser(change.dwUserID);
    if (user == nullptr) {
        return;
    }
    user->contestRank = contestRankOf(change);
    user->contestValue3 = change.iContestValue3;
    user->contestValue4 = change.iContestValue4;
    announce(user);
}

// Contest info: tagMSG_GR_I_ContestInfo (8); room observers first, then game observers.
void QMRoomLogic::H_R_M_ContestNotic(QMSocketMessage& message)
{
    auto info = recordOf<tagMSG_GR_I_ContestInfo>(message);
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_ContestNotic(&info); });
}

// Contest kick, 103/21, and the end of the contest's waiting, 103/22 (any body).
void QMRoomLogic::H_R_M_ContestKick(QMSocketMessage& /*message*/)
{
    dispatchGameMessage([](IGameMessageDelegate* o) { o->I_R_M_ContestKick(); });
}

void QMRoomLogic::H_R_M_ContestWaitOver(QMSocketMessage& /*message*/)
{
    dispatchGameMessage([](IGameMessageDelegate* o) { o->I_R_M_ContestWaitOver(); });
}

// Contest awards: n x NET_ROOM_CONTEST_AWARD_RESULT, n >= 1 and nothing else (the table refuses a body with a partial
// entry: it is no list), listed in reverse order.
void QMRoomLogic::H_R_M_ContestAward(QMSocketMessage& message)
{
    const std::size_t count = recordCount<NET_ROOM_CONTEST_AWARD_RESULT>(message);
    std::vector<NET_ROOM_CONTEST_AWARD_RESULT> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i] = recordAt<NET_ROOM_CONTEST_AWARD_RESULT>(message, i * sizeof(NET_ROOM_CONTEST_AWARD_RESULT));
    }
    std::vector<NET_ROOM_CONTEST_AWARD_RESULT*> list;
    list.reserve(count);
    for (std::size_t i = count; i-- > 0;) {
        list.push_back(&entries[i]);
    }
    dispatchFrameMessage([&](IRoomMessageDelegate* o) { o->I_R_M_ContestAwards(&list); });
}

// ---------------------------------------------------------------------------------------------------------------------
// Bank and desk manage
// ---------------------------------------------------------------------------------------------------------------------

// Bank notice: MSG_GR_R_BankNotice (32). 3 moves the amount into the bank, 2 back into the hand. The own record and
// the platform's record are not touched; no event.
void QMRoomLogic::H_R_M_Bank_Message(QMSocketMessage& message)
{
    const std::uint32_t assistant = message.messageHead.bAssistantID;
    const auto notice = recordOf<MSG_GR_R_BankNotice>(message);
    tagUserInfoStruct* user = users().findUser(notice.dwUserID);
    if (user == nullptr) {
        return;
    }
    if (assistant == RoomMsg::kAssHandToBank) {
        user->money = subWrapping(user->money, notice.iMoney);
        user->bankMoney = addWrapping(user->bankMoney, notice.iMoney);
    } else {
        user->money = addWrapping(user->money, notice.iMoney);
        user->bankMoney = subWrapping(user->bankMoney, notice.iMoney);
    }
    announce(user);
}

// Desk manage: the desk is the assistant id's low byte; handle code 1 locks, any other unlocks. The body is not read.
void QMRoomLogic::H_R_M_Manage(QMSocketMessage& message)
{
    const auto desk = static_cast<std::uint8_t>(message.messageHead.bAssistantID & 0xFF);
    if (message.messageHead.bHandleCode == RoomMsg::kHandleLockDesk) {
        setDeskLockBit(desk, true);
        dispatchFrameMessage([desk](IRoomMessageDelegate* o) { o->I_R_M_LockDesk(desk); });
    } else {
        setDeskLockBit(desk, false);
        dispatchFrameMessage([desk](IRoomMessageDelegate* o) { o->I_R_M_UnLockDesk(desk); });
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Private room (main 121)
// ---------------------------------------------------------------------------------------------------------------------

// 121/1: a player asks to dissolve; the handle code is the asking player's seat.
void QMRoomLogic::H_R_M_AskDisMiss(QMSocketMessage& message)
{
    const int seat = static_cast<int>(message.messageHead.bHandleCode);
    dispatchGameMessage([seat](IGameMessageDelegate* o) { o->I_R_M_Ask_DisMiss(seat); });
}

// 121/2: one player's vote, MSG_GR_R_DismissVote (the vote and the voter's seat are read), passed on whole.
void QMRoomLogic::H_R_M_DismissVote(QMSocketMessage& message)
{
    QMLog::logDebug("Again===Succes==%d====%d", message.body[0], message.body[1]);
    void* body = message.body;
    const int length = static_cast<int>(bodySize(message));
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_DismissRoomReply(body, length); });
}

// 121/3: the vote's result; dissolved when the handle code is not 0.
void QMRoomLogic::H_R_M_DismissResult(QMSocketMessage& message)
{
    const bool dissolved = message.messageHead.bHandleCode != 0;
    dispatchGameMessage([dissolved](IGameMessageDelegate* o) { o->I_R_M_QustionDisMissRoomResult(dissolved); });
}

// 121/4 with handle code 1: the private-room record, MSG_GR_R_WeiXinRoomInfo; its kept fields are copied one by one.
void QMRoomLogic::H_R_M_WeiXinGetRoom(QMSocketMessage& message)
{
    const auto record = recordOf<MSG_GR_R_WeiXinRoomInfo>(message);
    WeiXinRoomInfo.playCount = record.playCount;
    WeiXinRoomInfo.totalCount = record.totalCount;
    WeiXinRoomInfo.reserved4 = record.reserved4;
    WeiXinRoomInfo.ownerUserId = record.ownerUserId;
    WeiXinRoomInfo.roomKey = record.roomKey;
    WeiXinRoomInfo.gameType = record.gameType;
    WeiXinRoomInfo.reserved24 = record.reserved24;
    playedRounds = record.playCount;
    dispatchGameMessage([](IGameMessageDelegate* o) { o->I_R_M_WeiXinGetRoom(); });
}

// 121/4 with another handle code or a body of the wrong size: only logged.
void QMRoomLogic::logRefusedRoomRecord(QMSocketMessage& message)
{
    const tagNetMessageHead& head = message.messageHead;
    QMLog::logDebug("messageHead->bAssistantID======%d=====%d====%d", static_cast<int>(head.bAssistantID),
                    static_cast<int>(head.bHandleCode), static_cast<int>(head.bCheckCode));
}

// 121/7: the private room is finished; the body (the final tally) is passed on whole.
void QMRoomLogic::H_R_M_OpenRoomFinish(QMSocketMessage& message)
{
    void* body = message.body;
    const int length = static_cast<int>(bodySize(message));
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_OpenRoomFinish(body, length); });
}

// ---------------------------------------------------------------------------------------------------------------------
// Game frame (main 150) and game notifications (main 180)
// ---------------------------------------------------------------------------------------------------------------------

// 150/2: the game-station record, passed on whole.
void QMRoomLogic::H_R_M_GameStation(QMSocketMessage& message)
{
    void* body = message.body;
    const int length = static_cast<int>(bodySize(message));
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_GameStation(body, length); });
}

// 150/1, game info: its first three bytes (the table refuses a shorter body).
void QMRoomLogic::H_R_M_GameInfo(QMSocketMessage& message)
{
    auto info = recordOf<tagMSG_GM_S_GameInfo>(message);
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_GameInfo(&info); });
}

// Chat: MSG_GR_RS_NormalTalk (at least up to the text's first byte). The observers get a zero-filled copy whose text
// ends within the body and within its field.
void QMRoomLogic::H_R_M_NormalTalk(QMSocketMessage& message)
{
    const std::size_t length = std::min(bodySize(message), sizeof(MSG_GR_RS_NormalTalk));
    MSG_GR_RS_NormalTalk talk = recordOf<MSG_GR_RS_NormalTalk>(message);
    talk.szMessage[sizeof talk.szMessage - 1] = '\0';
    const int reported = static_cast<int>(length);
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_NormalTalk(&talk, reported); });
}

void QMRoomLogic::H_R_M_GameNotify(QMSocketMessage& message)
{
    tagNetMessageHead head = message.messageHead;
    void* body = message.body;
    const int length = static_cast<int>(bodySize(message));
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->onGameMessage(&head, body, length); });
}

// ---------------------------------------------------------------------------------------------------------------------
// Connection events
// ---------------------------------------------------------------------------------------------------------------------

void QMRoomLogic::onConnected(bool connected, emSocketStatus status)
{
    connected_ = connected;
    const bool success = status == SocketStatus_Connected;
    dispatchFrameMessage([success](IRoomMessageDelegate* o) { o->I_R_M_Connect(success); });
}

void QMRoomLogic::onDisConnect()
{
    connected_ = false;
    loggedIn_ = false;
    dispatchRoomThenGame([](auto* o) { o->I_R_M_DisConnect(); });
}

} // namespace QM
