/*
 * Turns a desk list's sit requests into room-session messages and passes the session's events on
 * to one owner. A request only sends; its outcome arrives later through the I_R_M_ handlers,
 * except that a sit without a chosen seat can fail on the spot. A null owner is tolerated
 * throughout: the event is dropped.
 */
#include "room/QMRoomDeskLogic.h"

#include "base/QMLog.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomLogicBase.h"

namespace QM {

QMRoomDeskLogic::QMRoomDeskLogic(IQMRoomDeskLogic* owner) : owner_(owner)
{
    if (const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom()) {
        roomID_ = room->uRoomID;
    } else {
        QMLog::logWarning("QMRoomDeskLogic made without a current room: room id 0");
    }
}

QMRoomDeskLogic::~QMRoomDeskLogic()
{
    // Repeats stop(), so the session keeps no pointer to a destroyed object when stop() was not
    // called.
    QMRoomLogic::getInstance()->removeRoomObserver(this);
}

void QMRoomDeskLogic::start()
{
    QMRoomLogic::getInstance()->addRoomObserver(this);
}

void QMRoomDeskLogic::stop()
{
    QMRoomLogic::getInstance()->removeRoomObserver(this);
}

void QMRoomDeskLogic::requestSit(unsigned char deskNo, unsigned char deskStation, const std::string& password)
{
    QMRoomLogicBase::sendSitRequest(deskNo, deskStation, password);
}

void QMRoomDeskLogic::requestSit(unsigned char deskNo, const std::string& password)
{
    const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom();
    if (room == nullptr) {
        if (owner_ != nullptr) {
            owner_->onRoomSitCallback(false, QMRoomLogicBase::kNoRoomText, roomID_, deskNo, kInvalidDeskStation);
        }
        return;
    }
    // The seat is only a proposal: if the server refuses it, the failure comes later through
    // I_R_M_SitError.
    const std::uint8_t seat = QMRoomLogicBase::firstFreeSeat(deskNo, room->deskPeopleCount);
    if (seat != kInvalidDeskStation) {
        QMRoomLogicBase::sendSitRequest(deskNo, seat, password);
        return;
    }
    if (owner_ != nullptr) {
        owner_->onRoomSitCallback(false, QMRoomLogicBase::kNoFreeSeatText, roomID_, deskNo, kInvalidDeskStation);
    }
}

void QMRoomDeskLogic::requestQuickSit()
{
    QMRoomLogic::getInstance()->sendData(RoomMsg::kMainUserAction, RoomMsg::kAssQuickSit, nullptr, 0);
}

void QMRoomDeskLogic::I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    // The session looks the user up in its table, so user can be null; then not even a
    // people-count change is reported.
    if (answer == nullptr || user == nullptr || owner_ == nullptr) {
        return;
    }
    if (answer->dwUserID != QMRoomLogic::getInstance()->ownUser().userId) {
        owner_->onRoomDeskUserCountChanged();
        return;
    }
    // An own answer without a real desk and seat is dropped, reported neither as success nor as
    // failure.
    if (answer->bDeskIndex != kInvalidDeskNo && answer->bDeskStation != kInvalidDeskStation) {
        owner_->onRoomSitCallback(true, QMRoomLogicBase::kSitText, roomID_, answer->bDeskIndex, answer->bDeskStation);
    }
}

// Needs no user record, so it reports even when the table lacks the user; the player's own
// stand-up counts too.
void QMRoomDeskLogic::I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    (void)answer;
    (void)user;
    if (owner_ != nullptr) {
        owner_->onRoomDeskUserCountChanged();
    }
}

void QMRoomDeskLogic::I_R_M_SitError(const std::string& text)
{
    if (owner_ != nullptr) {
        // The session also sends refused stand-ups here, and the text names no desk, hence the
        // invalid markers.
        owner_->onRoomSitCallback(false, text, roomID_, kInvalidDeskNo, kInvalidDeskStation);
    }
}

void QMRoomDeskLogic::I_R_M_LockDesk(unsigned char desk)
{
    if (owner_ != nullptr) {
        owner_->onRoomDeskLock(desk);
    }
}

void QMRoomDeskLogic::I_R_M_UnLockDesk(unsigned char desk)
{
    if (owner_ != nullptr) {
        owner_->onRoomDeskUnLock(desk);
    }
}

void QMRoomDeskLogic::I_R_M_UserCome(tagUserInfoStruct* user)
{
    if (user != nullptr && owner_ != nullptr) {
        owner_->onRoomUserCome(user->userId);
    }
}

void QMRoomDeskLogic::I_R_M_UserLeft(const tagUserInfoStruct* user)
{
    if (user != nullptr && owner_ != nullptr) {
        // The session removes the user's record after this event, so only the ID is handed on.
        owner_->onRoomUserLeft(user->userId);
    }
}

} // namespace QM
