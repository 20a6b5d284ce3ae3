#pragma once
// QMPlatformRoomList: the room list request object of the lobby, which also hears the room session's sit answers
// (through QMRoomSessionLink) and connects the room session to its current room.
//
//   requestRoomList()      the rooms of the current game (game registry): onPlatformRoomListCallback(true, "获取成功")
//                          after the last packet; false, "游戏id或kindid错误" at once when the current game has no
//                          kind id yet (0) or there is none (-1), without touching the network
//   people counts          onPlatformRoomUserCountCallback(room id, count + second count)
//   requestRoomLogin()     connects the room session to its current room
//   sit answer             onRoomSitCallback(true, "坐下成功", user id, desk, seat) when the answer and the user's
//                          record are both present and desk and seat are not 255
//   sit error              onRoomSitCallback(false, text, -1, 255, 255)
//
// Thread safety: UI thread only. Lifetime: see QMPlatformLogicBase; it leaves the room link's observers too.

#include "platform/QMPlatformLogicBase.h"
#include "platform/QMRoomSessionLink.h"

#include <string>

namespace QM {

class IQMPlatformRoomList : public IQMPlatformLogicBase
{
public:
    virtual void onPlatformRoomListCallback(bool success, const std::string& message)
    {
        (void)success;
        (void)message;
    }
    virtual void onPlatformRoomUserCountCallback(unsigned roomId, unsigned count)
    {
        (void)roomId;
        (void)count;
    }
    virtual void onRoomSitCallback(bool success, const std::string& message, int userId, unsigned char deskNo,
                                   unsigned char deskStation)
    {
        (void)success;
        (void)message;
        (void)userId;
        (void)deskNo;
        (void)deskStation;
    }

protected:
    ~IQMPlatformRoomList() = default;
};

class QMPlatformRoomList final : public QMPlatformLogicBase, public IQMRoomSitObserver
{
public:
    static constexpr const char* kSuccessText = "获取成功";
    static constexpr const char* kBadGameText = "游戏id或kindid错误";
    static constexpr const char* kSitText = "坐下成功";

    explicit QMPlatformRoomList(IQMPlatformRoomList* callback) : QMPlatformLogicBase(callback), owner_(callback) {}
    ~QMPlatformRoomList() override;

    // Observes the platform session and the room session's sit events.
    void start() override;
    void stop() override;

    void platformRequestRoomList();
    void requestRoomList() { platformRequestRoomList(); }
    // Connects the room session to its current room; false when it cannot (no room session, no current room).
    bool roomRequestLogin();
    bool requestRoomLogin() { return roomRequestLogin(); }

    void I_P_M_RoomList() override;
    void I_P_M_RoomUserCount(unsigned roomId, unsigned count, unsigned count2) override;
    void I_R_M_UserSit(const QMRoomSitAnswer* answer, const tagUserInfoStruct* user) override;
    void I_R_M_SitError(const std::string& message) override;

private:
    IQMPlatformRoomList* owner_;
};

} // namespace QM
