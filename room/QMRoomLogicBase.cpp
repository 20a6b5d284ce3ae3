/*
 * Carries a room screen's requests to two singleton sessions and turns their events into calls on
 * the screen, owner_. Entry runs in steps: requestLogin checks the room and the money and
 * connects, I_R_M_Connect then sends the room login, I_R_M_Login reports only a refusal, and
 * I_R_M_LoginFinish reports success. The steps share the session's current room, set before the
 * connect, and roomID_, which most callbacks pass back. start() has to run before a request, or
 * the session events that continue it do not arrive here.
 */
#include "room/QMRoomLogicBase.h"

#include "common/util/MD5_CTX.h"
#include "base/QMLog.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace QM {

namespace {

// Seats are bytes and 255 means none.
constexpr std::uint32_t kMaxSeats = 255;
// Bytes of a desk password on the wire, without its terminator.
constexpr std::size_t kMaxDeskPasswordBytes = sizeof(MSG_GR_S_UserSit::szPassword) - 1;

// The format must hold exactly one %u, which the cast matches. Output beyond 159 bytes would be
// cut, possibly inside a UTF-8 character; both money texts stay well below that.
std::string withNumber(const char* format, std::uint32_t value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

} // namespace

// Repeats the removals of stop(), so an object destroyed without stop() leaves no dangling
// observer pointer in either session.
QMRoomLogicBase::~QMRoomLogicBase()
{
    QMRoomLogic::getInstance()->removeRoomObserver(this);
    QMPlatformLogic::getInstance()->removeObserver(this);
}

void QMRoomLogicBase::start()
{
    QMRoomLogic::getInstance()->addRoomObserver(this);
    QMPlatformLogic::getInstance()->addObserver(this);
}

void QMRoomLogicBase::stop()
{
    QMRoomLogic::getInstance()->removeRoomObserver(this);
    QMPlatformLogic::getInstance()->removeObserver(this);
}

// Passes roomID_, not the id just asked for: if the very first requestLogin is refused by its
// checks, the owner hears room 0.
void QMRoomLogicBase::loginFailed(const std::string& text)
{
    if (owner_ != nullptr) {
        owner_->onRoomLoginCallback(false, text, roomID_);
    }
}

// All checks come before the first change of state, so a refusal leaves the session's room,
// roomID_ and the user table as they were. The owner hears of a refusal before this returns false.
bool QMRoomLogicBase::requestLogin(unsigned int roomID)
{
    const tagComRoomInfo* room = QMRoomInfoModule::getInstance()->findRoom(roomID);
    if (room == nullptr) {
        loginFailed(kRoomIdErrorText);
        return false;
    }
    const std::int64_t money = QMPlatformLogic::getInstance()->loginResult.money;
    // Both limits are inclusive: with a minimum of 1000, a player holding 1000 passes and one
    // holding 999 is refused.
    if (money < static_cast<std::int64_t>(room->minMoney)) {
        loginFailed(withNumber(kMoneyBelowText, room->minMoney));
        return false;
    }
    // A maximum of 0 means no upper limit.
    if (room->maxMoney != 0 && money > static_cast<std::int64_t>(room->maxMoney)) {
        loginFailed(withNumber(kMoneyAboveText, room->maxMoney));
        return false;
    }
    QMRoomLogic* session = QMRoomLogic::getInstance();
    // The room, its rule and roomID_ must be in place before the connect, because I_R_M_Connect
    // and the callbacks read them.
    session->setCurrentRoom(room);
    session->roomRule = room->roomRule;
    roomID_ = roomID;
    // Users of the previous room must not linger, or firstFreeSeat would count them at the new
    // room's desks.
    QMUserInfoModule::getInstance()->clear();
    // The session keeps its own copy of the room: read the address from it (the room table may change under a
    // callback of the connect).
    const tagComRoomInfo* current = session->getCurrentRoom();
    session->connect(recordText(current->serverAddress), current->serverPort);
    return true;
}

void QMRoomLogicBase::requestRoomPasword(unsigned int roomID, const std::string& password)
{
    MSG_GP_S_CheckRoomPasswd request;
    std::memset(&request, 0, sizeof request);
    request.uRoomID = roomID;
    // The 32 hex digits fit the 50-byte field.
    setRecordText(request.szMD5Pass, MD5_CTX::MD5String(password));
    QMPlatformLogic::getInstance()->sendData(RoomMsg::kPlatformMainList, RoomMsg::kPlatformAssRoomPassword, &request,
                                             sizeof request);
}

int QMRoomLogicBase::sendSitRequest(std::uint8_t deskNo, std::uint8_t deskStation, const std::string& password)
{
    MSG_GR_S_UserSit request;
    std::memset(&request, 0, sizeof request);
    request.bDeskIndex = deskNo;
    request.bDeskStation = deskStation;
    // At most 60 bytes are copied, so the zeroed 61-byte field keeps its terminator.
    std::size_t length = std::min(password.size(), kMaxDeskPasswordBytes);
    // Cut before a UTF-8 continuation byte, so the cut text stays whole characters.
    while (length > 0 && length < password.size() && (static_cast<unsigned char>(password[length]) & 0xC0) == 0x80) {
        // For example, 61 bytes ending in a three-byte character at offsets 58 to 60: the length
        // steps from 60 to 59 to 58, and 58 bytes are sent. A password that fits never enters the
        // loop.
        --length;
    }
    std::memcpy(request.szPassword, password.data(), length);
    return QMRoomLogic::getInstance()->sendData(RoomMsg::kMainUserAction, RoomMsg::kAssUserSit, &request,
                                                sizeof request);
}

std::uint8_t QMRoomLogicBase::firstFreeSeat(std::uint8_t deskNo, std::uint32_t seats)
{
    // With at most 255 seats the highest seat is 254, so a real seat never equals the "none" value
    // and the cast below loses nothing.
    const std::uint32_t count = std::min(seats, kMaxSeats);
    std::vector<bool> taken(count, false);
    std::vector<tagUserInfoStruct*> atDesk;
    QMUserInfoModule::getInstance()->findDeskUsers(deskNo, atDesk);
    for (const tagUserInfoStruct* user : atDesk) {
        const std::uint8_t s = user->userState;
        const bool seated =
            s == USER_STATE_SIT || s == USER_STATE_ARGEE || s == USER_STATE_CUT || s == USER_STATE_PLAYING;
        // The bound also protects the write into taken, which has only count entries.
        if (seated && user->deskStation < count) {
            taken[user->deskStation] = true;
        }
    }
    // With 4 seats and 0, 1 and 3 taken this returns 2. With 0 seats the loop is skipped and the
    // result is "none".
    for (std::uint32_t seat = 0; seat < count; ++seat) {
        if (!taken[seat]) {
            return static_cast<std::uint8_t>(seat);
        }
    }
    return kInvalidDeskStation;
}

void QMRoomLogicBase::requestSit(unsigned char deskNo, unsigned char deskStation)
{
    sendSitRequest(deskNo, deskStation, {});
}

void QMRoomLogicBase::requestSit(unsigned char deskNo)
{
    const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom();
    if (room == nullptr) {
        if (owner_ != nullptr) {
            owner_->onRoomSitCallback(false, kNoRoomText, roomID_, deskNo, kInvalidDeskStation);
        }
        return;
    }
    // The choice rests on the local user table, so the server can still refuse the seat; that
    // arrives through I_R_M_SitError.
    const std::uint8_t seat = firstFreeSeat(deskNo, room->deskPeopleCount);
    if (seat != kInvalidDeskStation) {
        sendSitRequest(deskNo, seat, {});
        return;
    }
    if (owner_ != nullptr) {
        owner_->onRoomSitCallback(false, kNoFreeSeatText, roomID_, deskNo, kInvalidDeskStation);
    }
}

void QMRoomLogicBase::requestJoinQueue()
{
    QMRoomLogic::getInstance()->sendData(RoomMsg::kMainUserAction, RoomMsg::kAssJoinQueue, nullptr, 0);
}

void QMRoomLogicBase::requestQuickSit()
{
    QMRoomLogic::getInstance()->sendData(RoomMsg::kMainUserAction, RoomMsg::kAssQuickSit, nullptr, 0);
}

// ---- Room session events ----------------------------------------------------------------------------------------

void QMRoomLogicBase::I_R_M_Connect(bool success)
{
    if (!success) {
        loginFailed(kConnectFailedText);
        return;
    }
    QMRoomLogic* session = QMRoomLogic::getInstance();
    if (const tagComRoomInfo* room = session->getCurrentRoom()) {
        // The login takes the room's uNameID, not the room id given to requestLogin.
        session->login(room->uNameID);
    } else {
        loginFailed(kNoRoomText);
    }
}

void QMRoomLogicBase::I_R_M_Login(bool success, unsigned int handleCode, const std::string& text)
{
    (void)handleCode;
    // An accepted login waits for the login to finish (the user list and desk status come first).
    if (!success) {
        loginFailed(text);
    }
}

void QMRoomLogicBase::I_R_M_LoginFinish()
{
    if (owner_ == nullptr) {
        return;
    }
    const tagUserInfoStruct& own = QMRoomLogic::getInstance()->ownUser();
    // Both desk and seat must be set. The owner then gets the sit callback instead of the login
    // callback, so a screen has to accept either as a successful entry.
    if (own.deskNo != kInvalidDeskNo && own.deskStation != kInvalidDeskStation) {
        // Already seated: the player comes back into a game that kept running.
        owner_->onRoomSitCallback(true, kSitText, roomID_, own.deskNo, own.deskStation);
    } else {
        owner_->onRoomLoginCallback(true, kConnectedText, roomID_);
    }
}

void QMRoomLogicBase::I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    QMRoomLogic* session = QMRoomLogic::getInstance();
    // Sit answers about other players end here.
    if (answer == nullptr || answer->dwUserID != session->ownUser().userId) {
        return;
    }
    if (user == nullptr) {
        // Seated, but not in the user table: the table cannot be shown. Give the room up.
        if (owner_ != nullptr) {
            owner_->onRoomSitCallback(false, kSitFailedText, roomID_, kInvalidDeskNo, kInvalidDeskStation);
        }
        session->close();
        return;
    }
    // An answer without a desk or a seat is dropped without a callback.
    if (answer->bDeskIndex != kInvalidDeskNo && answer->bDeskStation != kInvalidDeskStation && owner_ != nullptr) {
        owner_->onRoomSitCallback(true, kSitText, roomID_, answer->bDeskIndex, answer->bDeskStation);
    }
}

void QMRoomLogicBase::I_R_M_SitError(const std::string& text)
{
    if (owner_ != nullptr) {
        owner_->onRoomSitCallback(false, text, kSitErrorRoomID, kInvalidDeskNo, kInvalidDeskStation);
    }
}

void QMRoomLogicBase::I_R_M_QueueUserSit(unsigned char desk, const std::vector<QUEUE_USER_SIT_RESULT*>& seated)
{
    if (owner_ == nullptr) {
        return;
    }
    if (desk == kInvalidDeskNo) {
        owner_->onRoomQueueSitCallback(false, kQueueDeskErrorText, roomID_, kInvalidDeskNo);
        return;
    }
    const std::int32_t me = QMPlatformLogic::getInstance()->loginResult.userId;
    // Null entries are skipped, and an empty list counts as "player not found".
    const bool found = std::any_of(seated.begin(), seated.end(),
                                   [me](const QUEUE_USER_SIT_RESULT* e) { return e != nullptr && e->dwUserID == me; });
    if (found) {
        owner_->onRoomQueueSitCallback(true, kQueueSitText, roomID_, desk);
    } else {
        owner_->onRoomQueueSitCallback(false, kQueueNoPlayerText, roomID_, desk);
    }
}

void QMRoomLogicBase::I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    (void)user;
    if (answer == nullptr || owner_ == nullptr) {
        return;
    }
    // Desk 255 marks a failed stand-up. Answers are not filtered by user id, unlike in
    // I_R_M_UserSit.
    if (answer->bDeskIndex == kInvalidDeskNo) {
        owner_->onRoomSitUpCallback(false, kStandUpFailedText, kInvalidDeskNo, answer->bDeskStation);
    } else {
        owner_->onRoomSitUpCallback(true, kStandUpText, answer->bDeskIndex, answer->bDeskStation);
    }
}

void QMRoomLogicBase::I_R_M_UserCome(tagUserInfoStruct* user)
{
    if (user != nullptr && owner_ != nullptr) {
        owner_->onRoomUserCome(user->userId);
    }
}

void QMRoomLogicBase::I_R_M_UserLeft(const tagUserInfoStruct* user)
{
    if (user != nullptr && owner_ != nullptr) {
        owner_->onRoomUserLeft(user->userId);
    }
}

void QMRoomLogicBase::I_R_M_DisConnect()
{
    // Closing comes first, so a requestLogin made from the owner's callback is not undone by this
    // close.
    QMRoomLogic::getInstance()->close();
    if (owner_ != nullptr) {
        owner_->onRoomDisConnect(kDisconnectText);
    }
}

// ---- Platform session events ------------------------------------------------------------------------------------

void QMRoomLogicBase::I_P_M_RoomPassword(MSG_GP_S_C_CheckRoomPasswd* answer)
{
    // The room id comes from the answer, since the check can concern a room not yet entered. A
    // right password does not start the login; that takes a separate requestLogin.
    if (answer != nullptr && owner_ != nullptr) {
        owner_->onPlatformRoomPassEnter(answer->bRight != 0, answer->uRoomID);
    }
}

} // namespace QM
