#pragma once
// IPlatformMessageDelegate: what an observer of the platform session (QMPlatformLogic) hears. Every operation has an
// empty default, so an observer overrides only what it needs.
//
// Pointers passed in point into the received message (or a copy the session made of it) and are valid only during
// the call. Calls are made on the UI thread, through the session's deferred observer protocol: an observer added
// during a call hears from the next event on; one removed during a call hears nothing more.
//
// The destructor is protected and not virtual: the session never owns or deletes an observer.

#include "platform/QMPlatformMessages.h"

namespace QM {

class IPlatformMessageDelegate
{
public:
    // The connection is gone.
    virtual void I_P_M_DisConnect() {}
    // The last packet of a room list has been stored in the room table.
    virtual void I_P_M_RoomList() {}
    // The last packet of a game name list has been stored in the game tables.
    virtual void I_P_M_GameList() {}
    // true: the connect message arrived and the check code is set; false: the connect attempt failed.
    virtual void I_P_M_Connect(bool success) { (void)success; }
    // A login reply arrived (success = handle code 1).
    virtual void I_P_M_Login(bool success, unsigned handleCode)
    {
        (void)success;
        (void)handleCode;
    }
    // The number of users online arrived.
    virtual void I_P_M_LoginUsers(unsigned count) { (void)count; }
    // A people count of a room in the room table arrived.
    virtual void I_P_M_RoomUserCount(unsigned roomId, unsigned count, unsigned count2)
    {
        (void)roomId;
        (void)count;
        (void)count2;
    }
    // A people count of a game arrived.
    virtual void I_P_M_GameUserCount(tagDL_GP_RoomListPeoCountStruct* record) { (void)record; }
    // A registration reply arrived.
    virtual void I_P_M_Regist(tagMSG_GP_SR_Register* reply, unsigned handleCode)
    {
        (void)reply;
        (void)handleCode;
    }
    // A system news message arrived; its text (szMessage) is terminated within the record.
    virtual void I_P_M_NewsSys(MSG_GR_RS_NormalTalk* news) { (void)news; }
    // The answer to a room password check arrived.
    virtual void I_P_M_RoomPassword(MSG_GP_S_C_CheckRoomPasswd* answer) { (void)answer; }

protected:
    IPlatformMessageDelegate() = default;
    IPlatformMessageDelegate(const IPlatformMessageDelegate&) = default;
    IPlatformMessageDelegate& operator=(const IPlatformMessageDelegate&) = default;
    ~IPlatformMessageDelegate() = default;
};

} // namespace QM
