#pragma once
// IQMRoomDeskLogic: what the owner of a QMRoomDeskLogic (the desk list) hears. Every operation has an empty default.
// Texts are ready-made UTF-8 and valid during the call only. UI thread only.

#include <string>

namespace QM {

class IQMRoomDeskLogic
{
public:
    // 1. The player is seated ("坐下成功") or a sit failed with its text.
    virtual void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                   unsigned char deskStation)
    {
        (void)success;
        (void)message;
        (void)roomID;
        (void)deskNo;
        (void)deskStation;
    }
    // 2. A desk was locked.
    virtual void onRoomDeskLock(unsigned char deskNo) { (void)deskNo; }
    // 3. A desk was unlocked.
    virtual void onRoomDeskUnLock(unsigned char deskNo) { (void)deskNo; }
    // 4. A user entered the room.
    virtual void onRoomUserCome(int userID) { (void)userID; }
    // 5. A user left the room.
    virtual void onRoomUserLeft(int userID) { (void)userID; }
    // 6. Another user sat down or somebody stood up: the desks' people counts may have changed.
    virtual void onRoomDeskUserCountChanged() {}

protected:
    IQMRoomDeskLogic() = default;
    IQMRoomDeskLogic(const IQMRoomDeskLogic&) = default;
    IQMRoomDeskLogic& operator=(const IQMRoomDeskLogic&) = default;
    ~IQMRoomDeskLogic() = default;
};

} // namespace QM
