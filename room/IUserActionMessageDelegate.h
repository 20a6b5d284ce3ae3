#pragma once
// IUserActionMessageDelegate: the seat events of the room session (QMRoomLogic), shared by its room and game
// observers. Every operation has an empty default. The session calls the game observers first, then the room
// observers.
//
// `answer` is the session's copy of the received record; `user` is the user's record in the user table, or null when
// the user is not in it. Both are valid only during the call. UI thread only.

#include "room/QMRoomMessages.h"

#include <string>
#include <vector>

class IUserActionMessageDelegate
{
public:
    // 1. A user sat down (102/2 or 102/4 with handle code 50).
    virtual void I_R_M_UserSit(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user)
    {
        (void)answer;
        (void)user;
    }
    // 2. The queue placed three players at `desk` (102/13). The list holds them, seats 0 to 2, when the player is
    //    among them; it is empty otherwise. The entries live until the call returns.
    virtual void I_R_M_QueueUserSit(unsigned char desk, const std::vector<QM::QUEUE_USER_SIT_RESULT*>& seated)
    {
        (void)desk;
        (void)seated;
    }
    // 3. A user stood up (102/1 or 102/3 with handle code 50).
    virtual void I_R_M_UserUp(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user)
    {
        (void)answer;
        (void)user;
    }
    // 4. A user's connection dropped during a game (102/7).
    virtual void I_R_M_UserCut(int userID, unsigned char desk, unsigned char seat)
    {
        (void)userID;
        (void)desk;
        (void)seat;
    }
    // 5. A sit or stand-up was refused; `text` is the ready-made UTF-8 reason.
    virtual void I_R_M_SitError(const std::string& text) { (void)text; }

protected:
    IUserActionMessageDelegate() = default;
    IUserActionMessageDelegate(const IUserActionMessageDelegate&) = default;
    IUserActionMessageDelegate& operator=(const IUserActionMessageDelegate&) = default;
    ~IUserActionMessageDelegate() = default;
};
