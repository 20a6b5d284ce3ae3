/*
 * Sends a list request without a body, then passes the session's list-complete and people-count
 * events to the owner, if there is one.
 */
#include "platform/QMPlatformGameList.h"

#include "platform/QMPlatformLogic.h"

namespace QM {

void QMPlatformGameList::platformRequestGameList()
{
    QMPlatformLogic::getInstance()->sendData(PlatformMsg::kMainList, PlatformMsg::kAssListKind, nullptr, 0);
}

void QMPlatformGameList::I_P_M_GameList()
{
    if (owner_ != nullptr) {
        owner_->onPlatformGameListCallback(true, kSuccessText);
    }
}

void QMPlatformGameList::I_P_M_GameUserCount(tagDL_GP_RoomListPeoCountStruct* record)
{
    // The owner gets one total: uCount 12 and uCount2 3 arrive as 15.
    if (record != nullptr && owner_ != nullptr) {
        owner_->onPlatformGameUserCountCallback(record->uID, record->uCount + record->uCount2);
    }
}

} // namespace QM
