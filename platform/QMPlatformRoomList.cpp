/*
 * Requests the current game's room list and forwards list, people count and sit events to the
 * owner. It listens to two sources, the platform session through its base class and the room
 * session through QMRoomSessionLink, so start and stop must cover both.
 */
#include "platform/QMPlatformRoomList.h"

#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"

namespace QM {

QMPlatformRoomList::~QMPlatformRoomList()
{
    // The link outlives this object and holds a plain pointer to it, so the pointer is removed
    // here even if stop() was never called.
    QMRoomSessionLink::getInstance()->removeSitObserver(this);
}

void QMPlatformRoomList::start()
{
    QMPlatformLogicBase::start();
    QMRoomSessionLink::getInstance()->addSitObserver(this);
}

void QMPlatformRoomList::stop()
{
    QMRoomSessionLink::getInstance()->removeSitObserver(this);
    QMPlatformLogicBase::stop();
}

void QMPlatformRoomList::platformRequestRoomList()
{
    const QMGameCreator* games = QMGameCreator::getInstance();
    const std::uint32_t nameId = games->getCurrentGameNameID();
    const std::uint32_t kindId = games->getCurrentGameKindID();
    // The unsigned kindId holds a registry value of -1 as 0xFFFFFFFF.
    if (kindId == 0 || kindId == 0xFFFFFFFFu) {
        if (owner_ != nullptr) {
            owner_->onPlatformRoomListCallback(false, kBadGameText);
        }
        return;
    }
    QMPlatformLogic::getInstance()->getRoomList(kindId, nameId);
}

bool QMPlatformRoomList::roomRequestLogin()
{
    return QMRoomSessionLink::getInstance()->connectCurrentRoom();
}

void QMPlatformRoomList::I_P_M_RoomList()
{
    if (owner_ != nullptr) {
        owner_->onPlatformRoomListCallback(true, kSuccessText);
    }
}

void QMPlatformRoomList::I_P_M_RoomUserCount(unsigned roomId, unsigned count, unsigned count2)
{
    if (owner_ != nullptr) {
        // The owner gets one total: counts of 30 and 12 are reported as 42.
        owner_->onPlatformRoomUserCountCallback(roomId, count + count2);
    }
}

void QMPlatformRoomList::I_R_M_UserSit(const QMRoomSitAnswer* answer, const tagUserInfoStruct* user)
{
    if (answer == nullptr || user == nullptr || owner_ == nullptr) {
        return;
    }
    // One invalid value is enough to drop the answer: desk 3 with seat 255 reports nothing.
    if (answer->deskNo == kInvalidDeskNo || answer->deskStation == kInvalidDeskStation) {
        return;
    }
    owner_->onRoomSitCallback(true, kSitText, answer->userId, answer->deskNo, answer->deskStation);
}

void QMPlatformRoomList::I_R_M_SitError(const std::string& message)
{
    if (owner_ != nullptr) {
        owner_->onRoomSitCallback(false, message, -1, kInvalidDeskNo, kInvalidDeskStation);
    }
}

} // namespace QM
