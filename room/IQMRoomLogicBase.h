#pragma once
// IQMRoomLogicBase: what the owner of a QMRoomLogicBase (a room screen) hears. Every operation has an empty default.
// Texts are ready-made UTF-8 and valid during the call only. UI thread only.

#include <string>

namespace QM {

class IQMRoomLogicBase
{
public:
    // 1. The room login ended: success ("连接成功", in the room) or a refusal with its text.
    virtual void onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID)
    {
        (void)success;
        (void)message;
        (void)roomID;
    }
    // 2. The player is seated ("坐下成功") or a sit failed with its text.
    virtual void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                   unsigned char deskStation)
    {
        (void)success;
        (void)message;
        (void)roomID;
        (void)deskNo;
        (void)deskStation;
    }
    // 3. The queue placed the player ("成功进入游戏") or a queue answer failed.
    virtual void onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                        unsigned char deskNo)
    {
        (void)success;
        (void)message;
        (void)roomID;
        (void)deskNo;
    }
    // 4. A user stood up ("站起成功") or a stand-up answer had no desk ("站起失败").
    virtual void onRoomSitUpCallback(bool success, const std::string& message, unsigned char deskNo,
                                     unsigned char deskStation)
    {
        (void)success;
        (void)message;
        (void)deskNo;
        (void)deskStation;
    }
    // 5. A user entered the room.
    virtual void onRoomUserCome(int userID) { (void)userID; }
    // 6. A user left the room.
    virtual void onRoomUserLeft(int userID) { (void)userID; }
    // 7. The room connection was lost ("网络断开连接").
    virtual void onRoomDisConnect(const std::string& message) { (void)message; }
    // 8. The answer of a room password check.
    virtual void onPlatformRoomPassEnter(bool success, unsigned int roomID)
    {
        (void)success;
        (void)roomID;
    }

protected:
    IQMRoomLogicBase() = default;
    IQMRoomLogicBase(const IQMRoomLogicBase&) = default;
    IQMRoomLogicBase& operator=(const IQMRoomLogicBase&) = default;
    ~IQMRoomLogicBase() = default;
};

} // namespace QM
