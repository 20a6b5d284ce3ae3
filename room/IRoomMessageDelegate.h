#pragma once
// IRoomMessageDelegate: what a room observer of the room session (QMRoomLogic) hears — the room-entry flow and the
// desk list. It takes the contest, chat and seat events of its three bases and adds its own, below (operations 10 to
// 19, after the nine contest events). Every operation has an empty default.
//
// Calls are made on the UI thread through the session's deferred observer protocol: an observer added during a call
// hears from the next event on; one removed during a call hears nothing more. Pointers passed in are valid only
// during the call. The session never owns or deletes an observer; an observer must remove itself before it goes.

#include "room/IGameChartMessageDelegate.h"
#include "room/IGameMatchMessageDelegate.h"
#include "room/IUserActionMessageDelegate.h"
#include "room/QMRoomMessages.h"

#include <string>

namespace QM {

class IRoomMessageDelegate : public IGameMatchMessageDelegate,
                             public IGameChartMessageDelegate,
                             public IUserActionMessageDelegate
{
public:
    // 10. The room connection is gone.
    virtual void I_R_M_DisConnect() {}
    // 11. true: the connect message arrived and the check code is set; false: the connect attempt failed.
    virtual void I_R_M_Connect(bool success) { (void)success; }
    // 12. A login answer: accepted (100/2) or refused (100/3, 7, 8), with its ready-made UTF-8 text.
    virtual void I_R_M_Login(bool success, unsigned int handleCode, const std::string& text)
    {
        (void)success;
        (void)handleCode;
        (void)text;
    }
    // 13. The login has finished (100/4): the user list and the desk status have arrived.
    virtual void I_R_M_LoginFinish() {}
    // 14. A user entered the room (the session's copy of the body).
    virtual void I_R_M_UserCome(tagUserInfoStruct* user) { (void)user; }
    // 15. A user left the room: the table's record, still stored during the call and removed right after it.
    virtual void I_R_M_UserLeft(const tagUserInfoStruct* user) { (void)user; }
    // 16. A user point notice (103/6): the received body and its length.
    virtual void I_R_M_GamePoint(void* body, int size)
    {
        (void)body;
        (void)size;
    }
    // 17. A desk was locked (115, handle code 1).
    virtual void I_R_M_LockDesk(unsigned char desk) { (void)desk; }
    // 18. A desk was unlocked (115, any other handle code).
    virtual void I_R_M_UnLockDesk(unsigned char desk) { (void)desk; }
    // 19. Never raised by the session.
    virtual void I_R_M_OpenRoomInfo(MDM_GR_S_OpenRoomInfo* info) { (void)info; }

protected:
    IRoomMessageDelegate() = default;
    IRoomMessageDelegate(const IRoomMessageDelegate&) = default;
    IRoomMessageDelegate& operator=(const IRoomMessageDelegate&) = default;
    ~IRoomMessageDelegate() = default;
};

} // namespace QM
