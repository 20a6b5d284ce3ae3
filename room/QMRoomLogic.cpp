#include "room/QMRoomLogic.h"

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

std::size_t bodySize(const QMSocketMessage& message)
{
    if (message.bodySize <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(message.bodySize), sizeof(message.body));
}

// Copies a fixed-size record from the start of a body whose size has been checked.
template <class Record>
Record recordOf(const QMSocketMessage& message)
{
    static_assert(sizeof(Record) <= sizeof(message.body));
    Record record;
    std::memcpy(&record, message.body, sizeof(Record));
    return record;
}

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
    QMSocketProtocolData::GameCheckCode.store(QMSocketProtocolData::kNoCheckCode);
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
    return socket_->send(mainId, assistantId, QMSocketProtocolData::GameCheckCode.load(), body, size);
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
// Routing
// ---------------------------------------------------------------------------------------------------------------------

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
    switch (head.bMainID) {
    case RoomMsg::kMainConnect:
        H_R_M_Connect(*message);
        break;
    case RoomMsg::kMainLogin:
        H_R_M_Login(*message);
        break;
    case RoomMsg::kMainUserList:
        H_R_M_UserList(*message);
        break;
    case RoomMsg::kMainUserAction:
        H_R_M_UserAction(*message);
        break;
    case RoomMsg::kMainRoom:
        H_R_M_Room(*message);
        break;
    case RoomMsg::kMainBank:
        H_R_M_Bank_Message(*message);
        break;
    case RoomMsg::kMainManage:
        H_R_M_Manage(*message);
        break;
    case RoomMsg::kMainGetRoom:
        H_R_M_GetRoom_Message(*message);
        break;
    case RoomMsg::kMainGameFrame:
        H_R_M_GameFrame(*message);
        break;
    case RoomMsg::kMainGameNotify:
        H_R_M_GameNotify(*message);
        break;
    default:
        break; // no row: ignored
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Login and lists
// ---------------------------------------------------------------------------------------------------------------------

// Connect message: two u32, the second the seed of the check code.
void QMRoomLogic::H_R_M_Connect(const QMSocketMessage& message)
{
    if (bodySize(message) != 8) {
        return;
    }
    std::uint32_t seed;
    std::memcpy(&seed, message.body + 4, sizeof seed);
    connected_ = true;
    QMSocketProtocolData::GameCheckCode.store(checkCodeOf(seed, getSecrectKey(), getCheckDivisor()));
    dispatchFrameMessage([](IRoomMessageDelegate* o) { o->I_R_M_Connect(true); });
}

// 2: accepted, MSG_GR_R_LogonResult (1260); 3: refused (text by handle code); 4: finished; 7, 8: refused with a fixed
// text. Only 2 with handle code 1 sets the logged-in flag; 3, 7 and 8 leave it.
void QMRoomLogic::H_R_M_Login(const QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssLoginSuccess: {
        if (bodySize(message) != sizeof(MSG_GR_R_LogonResult)) {
            return;
        }
        std::memcpy(&loginResult, message.body, sizeof loginResult);
        loggedIn_ = handle == RoomMsg::kHandleLoginSuccess;
        raiseLogin(true, handle, "房间登录成功");
        break;
    }
    case RoomMsg::kAssLoginError:
        raiseLogin(false, handle, getLoginErrorReason(handle));
        break;
    case RoomMsg::kAssLoginFinish:
        dispatchFrameMessage([](IRoomMessageDelegate* o) { o->I_R_M_LoginFinish(); });
        break;
    case RoomMsg::kAssLoginElsewhere:
        raiseLogin(false, handle, "异地登录");
        break;
    case RoomMsg::kAssDeviceLock:
        raiseLogin(false, handle, "设备锁定");
        break;
    default:
        break;
    }
}

// 1, 2: n x tagUserInfoStruct (a trailing partial record is ignored), each added or updated; 3: the desk status.
void QMRoomLogic::H_R_M_UserList(const QMSocketMessage& message)
{
    const std::size_t size = bodySize(message);
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssUserList:
    case RoomMsg::kAssUserList2: {
        const std::size_t count = size / sizeof(tagUserInfoStruct);
        for (std::size_t i = 0; i < count; ++i) {
            tagUserInfoStruct user;
            std::memcpy(&user, message.body + i * sizeof user, sizeof user);
            users().updateUser(&user);
        }
        break;
    }
    case RoomMsg::kAssDeskStatus:
        if (size == sizeof(MSG_GR_DeskStatus)) {
            std::memcpy(&deskStatus, message.body, sizeof deskStatus);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// User actions (main 102)
// ---------------------------------------------------------------------------------------------------------------------

void QMRoomLogic::H_R_M_UserAction(const QMSocketMessage& message)
{
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssUserUp:
    case RoomMsg::kAssUserUp2:
        H_R_M_UserUp(message);
        break;
    case RoomMsg::kAssUserSit:
    case RoomMsg::kAssUserSit2:
        H_R_M_UserSit(message);
        break;
    case RoomMsg::kAssUserCome:
        H_R_M_UserCome(message);
        break;
    case RoomMsg::kAssUserLeft:
        H_R_M_UserLeft(message);
        break;
    case RoomMsg::kAssUserCut:
        H_R_M_UserCut(message);
        break;
    case RoomMsg::kAssSitError:
        H_R_M_SitError(message);
        break;
    case RoomMsg::kAssQueueUserSit:
        H_R_M_QueueUserSit(message);
        break;
    default:
        break;
    }
}

// Stand-up: with handle code 50 a tagMSG_GR_R_UserSit (9); any other handle code is a sit error.
void QMRoomLogic::H_R_M_UserUp(const QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    if (handle != RoomMsg::kHandleSitSuccess) {
        raiseSitError(getSitErrorReason(handle));
        return;
    }
    if (bodySize(message) != sizeof(tagMSG_GR_R_UserSit)) {
        return;
    }
    tagMSG_GR_R_UserSit answer = recordOf<tagMSG_GR_R_UserSit>(message);
    applySitAnswer(answer);
    if (tagUserInfoStruct* user = users().findUser(answer.dwUserID)) {
        standUp(*user);
    }
    // The record is looked up again for each observer: an earlier one may have changed the table.
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_UserUp(&answer, users().findUser(answer.dwUserID)); });
}

// Sit: tagMSG_GR_R_UserSit (9) with handle code 50; anything else is ignored.
void QMRoomLogic::H_R_M_UserSit(const QMSocketMessage& message)
{
    if (message.messageHead.bHandleCode != RoomMsg::kHandleSitSuccess ||
        bodySize(message) != sizeof(tagMSG_GR_R_UserSit)) {
        return;
    }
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
void QMRoomLogic::H_R_M_UserCome(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagUserInfoStruct)) {
        return;
    }
    tagUserInfoStruct user = recordOf<tagUserInfoStruct>(message);
    users().updateUser(&user);
    dispatchFrameMessage([&](IRoomMessageDelegate* o) { o->I_R_M_UserCome(&user); });
}

// User left: MSG_GR_R_UserLeft (4). The room observers see the stored record, then it is removed.
void QMRoomLogic::H_R_M_UserLeft(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(MSG_GR_R_UserLeft)) {
        return;
    }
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
void QMRoomLogic::H_R_M_UserCut(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(MSG_GR_R_UserCut)) {
        return;
    }
    const auto cut = recordOf<MSG_GR_R_UserCut>(message);
    if (tagUserInfoStruct* user = users().findUser(cut.dwUserID)) {
        user->userState = USER_STATE_CUT;
        announce(user);
    }
    dispatchGameThenRoom([&](auto* o) { o->I_R_M_UserCut(cut.dwUserID, cut.bDeskNO, cut.bDeskStation); });
}

// Sit error: the text of the handle code (any body).
void QMRoomLogic::H_R_M_SitError(const QMSocketMessage& message)
{
    raiseSitError(getSitErrorReason(message.messageHead.bHandleCode));
}

// Queue sit: MSG_GR_QueueUserSit (40; a shorter body is no whole notice and is ignored). Only when the player is among
// the three are they listed and moved to the desk.
void QMRoomLogic::H_R_M_QueueUserSit(const QMSocketMessage& message)
{
    if (bodySize(message) < sizeof(MSG_GR_QueueUserSit)) {
        return;
    }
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

void QMRoomLogic::H_R_M_Room(QMSocketMessage& message)
{
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssUserAgree:
        H_R_M_UserAgree(message);
        break;
    case RoomMsg::kAssGameBegin:
        H_R_M_GameBegin(message);
        break;
    case RoomMsg::kAssGameEnd:
        H_R_M_GameEnd(message);
        break;
    case RoomMsg::kAssUserPoint:
        H_R_M_UserPoint(message);
        break;
    case RoomMsg::kAssInstantUpdate:
        H_R_M_InstantUpdate(message);
        break;
    case RoomMsg::kAssUserContest:
        H_R_M_UserContest(message);
        break;
    case RoomMsg::kAssContestOver:
        H_R_M_ContestOver(message);
        break;
    case RoomMsg::kAssContestKick:
        dispatchGameMessage([](IGameMessageDelegate* o) { o->I_R_M_ContestKick(); });
        break;
    case RoomMsg::kAssContestWaitOver:
        dispatchGameMessage([](IGameMessageDelegate* o) { o->I_R_M_ContestWaitOver(); });
        break;
    case RoomMsg::kAssContestInit:
        H_R_M_ContestInit(message);
        break;
    case RoomMsg::kAssContestNotic:
        H_R_M_ContestNotic(message);
        break;
    case RoomMsg::kAssContestAward:
        H_R_M_ContestAward(message);
        break;
    default:
        break;
    }
}

// Agree: tagMSG_GR_R_UserAgree (3). The user at (desk, seat) gets state 3; the game observers hear it in any case.
void QMRoomLogic::H_R_M_UserAgree(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagMSG_GR_R_UserAgree)) {
        return;
    }
    auto agree = recordOf<tagMSG_GR_R_UserAgree>(message);
    if (tagUserInfoStruct* user = users().findUser(agree.bDeskNO, agree.bDeskStation)) {
        user->userState = USER_STATE_ARGEE;
        announce(user);
    }
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_UserAgree(&agree); });
}

// Game begins at the desk in the handle code's low byte: every user at the desk is playing.
void QMRoomLogic::H_R_M_GameBegin(const QMSocketMessage& message)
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
void QMRoomLogic::H_R_M_GameEnd(const QMSocketMessage& message)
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

// User point, by handle code: 10 absolute money (12), 11 absolute points (12), 0 deltas (69), any other: no table
// change. For 10, 11 and 0 a wrong size or an unknown user ends the handling without an event.
void QMRoomLogic::H_R_M_UserPoint(QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    const std::size_t size = bodySize(message);
    const bool platformMoney = (roomRule & (kRoomRuleNoPlatformMoney | kRoomRuleContest)) == 0;
    MSG_GP_R_LoginResult& platform = QMPlatformLogic::getInstance()->loginResult;

    if (handle == RoomMsg::kHandlePointMoney || handle == RoomMsg::kHandlePointPoints) {
        if (size != sizeof(MSG_GR_R_UserPointValue)) {
            return;
        }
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
        if (announceAndKeepOwn(*user, point.dwUserID) && handle == RoomMsg::kHandlePointMoney && platformMoney) {
            platform.money = point.iValue;
        }
    } else if (handle == RoomMsg::kHandlePointDelta) {
        if (size != sizeof(MSG_GR_R_UserPoint)) {
            return;
        }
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
        if (announceAndKeepOwn(*user, point.dwUserID) && platformMoney) {
            platform.money = addWrapping(platform.money, point.dwMoney);
        }
    }
    void* body = message.body;
    const int length = static_cast<int>(size);
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_GamePoint(body, length); });
}

// Instant update: MSG_GR_R_InstantUpdate (12). No event.
void QMRoomLogic::H_R_M_InstantUpdate(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(MSG_GR_R_InstantUpdate)) {
        return;
    }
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
void QMRoomLogic::H_R_M_UserContest(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagMSG_GR_ContestChange)) {
        return;
    }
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
void QMRoomLogic::H_R_M_ContestOver(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagMSG_GR_ContestAward)) {
        return;
    }
    auto award = recordOf<tagMSG_GR_ContestAward>(message);
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_ContestOver(&award); });
}

// Contest initial values: tagMSG_GR_ContestChange (54): rank and the last two values only; no event.
void QMRoomLogic::H_R_M_ContestInit(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagMSG_GR_ContestChange)) {
        return;
    }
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
void QMRoomLogic::H_R_M_ContestNotic(const QMSocketMessage& message)
{
    if (bodySize(message) != sizeof(tagMSG_GR_I_ContestInfo)) {
        return;
    }
    auto info = recordOf<tagMSG_GR_I_ContestInfo>(message);
    dispatchRoomThenGame([&](auto* o) { o->I_R_M_ContestNotic(&info); });
}

// Contest awards: n x NET_ROOM_CONTEST_AWARD_RESULT (12), n >= 1 (a trailing partial entry is ignored), listed in
// reverse order.
void QMRoomLogic::H_R_M_ContestAward(const QMSocketMessage& message)
{
    const std::size_t count = bodySize(message) / sizeof(NET_ROOM_CONTEST_AWARD_RESULT);
    if (count == 0) {
        return;
    }
    std::vector<NET_ROOM_CONTEST_AWARD_RESULT> entries(count);
    std::memcpy(entries.data(), message.body, count * sizeof(NET_ROOM_CONTEST_AWARD_RESULT));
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
void QMRoomLogic::H_R_M_Bank_Message(const QMSocketMessage& message)
{
    const std::uint32_t assistant = message.messageHead.bAssistantID;
    if ((assistant != RoomMsg::kAssBankToHand && assistant != RoomMsg::kAssHandToBank) ||
        bodySize(message) != sizeof(MSG_GR_R_BankNotice)) {
        return;
    }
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
void QMRoomLogic::H_R_M_Manage(const QMSocketMessage& message)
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

void QMRoomLogic::H_R_M_GetRoom_Message(QMSocketMessage& message)
{
    const std::uint32_t handle = message.messageHead.bHandleCode;
    const std::size_t size = bodySize(message);
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssAskDismiss: {
        const int seat = static_cast<int>(handle);
        dispatchGameMessage([seat](IGameMessageDelegate* o) { o->I_R_M_Ask_DisMiss(seat); });
        break;
    }
    case RoomMsg::kAssDismissVote: {
        // The vote and the voter's seat are read: a shorter body is no vote.
        if (size < kMinDismissVoteBytes) {
            return;
        }
        QMLog::logDebug("Again===Succes==%d====%d", message.body[0], message.body[1]);
        void* body = message.body;
        const int length = static_cast<int>(size);
        dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_DismissRoomReply(body, length); });
        break;
    }
    case RoomMsg::kAssDismissResult: {
        const bool dissolved = handle != 0;
        dispatchGameMessage([dissolved](IGameMessageDelegate* o) { o->I_R_M_QustionDisMissRoomResult(dissolved); });
        break;
    }
    case RoomMsg::kAssWeiXinGetRoom:
        H_R_M_WeiXinGetRoom(message);
        break;
    case RoomMsg::kAssOpenRoomFinish: {
        void* body = message.body;
        const int length = static_cast<int>(size);
        dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_OpenRoomFinish(body, length); });
        break;
    }
    default:
        break;
    }
}

// Private-room record: MSG_GR_R_WeiXinRoomInfo (28) with handle code 1; its kept fields are copied one by one.
void QMRoomLogic::H_R_M_WeiXinGetRoom(const QMSocketMessage& message)
{
    const tagNetMessageHead& head = message.messageHead;
    if (head.bHandleCode != RoomMsg::kHandleWeiXinRoomInfo || bodySize(message) != sizeof(MSG_GR_R_WeiXinRoomInfo)) {
        QMLog::logDebug("messageHead->bAssistantID======%d=====%d====%d", static_cast<int>(head.bAssistantID),
                        static_cast<int>(head.bHandleCode), static_cast<int>(head.bCheckCode));
        return;
    }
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

// ---------------------------------------------------------------------------------------------------------------------
// Game frame (main 150) and game notifications (main 180)
// ---------------------------------------------------------------------------------------------------------------------

void QMRoomLogic::H_R_M_GameFrame(QMSocketMessage& message)
{
    switch (message.messageHead.bAssistantID) {
    case RoomMsg::kAssGameInfo:
        H_R_M_GameInfo(message);
        break;
    case RoomMsg::kAssGameStation: {
        void* body = message.body;
        const int length = static_cast<int>(bodySize(message));
        dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_GameStation(body, length); });
        break;
    }
    case RoomMsg::kAssNormalTalk:
        H_R_M_NormalTalk(message);
        break;
    default:
        break;
    }
}

// Game info: its first three bytes (a shorter body is ignored).
void QMRoomLogic::H_R_M_GameInfo(const QMSocketMessage& message)
{
    if (bodySize(message) < kMinGameInfoBytes) {
        return;
    }
    auto info = recordOf<tagMSG_GM_S_GameInfo>(message);
    dispatchGameMessage([&](IGameMessageDelegate* o) { o->I_R_M_GameInfo(&info); });
}

// Chat: MSG_GR_RS_NormalTalk (at least up to the text's first byte). The observers get a zero-filled copy whose text
// ends within the body and within its field.
void QMRoomLogic::H_R_M_NormalTalk(const QMSocketMessage& message)
{
    const std::size_t size = bodySize(message);
    if (size < kMinTalkBodyBytes) {
        return;
    }
    MSG_GR_RS_NormalTalk talk;
    std::memset(&talk, 0, sizeof talk);
    const std::size_t length = std::min(size, sizeof talk);
    std::memcpy(&talk, message.body, length);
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
