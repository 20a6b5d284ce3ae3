#pragma once
// QMRoomLogicBase: the entry into a room, between the room session (QMRoomLogic) and a room screen.
//
//   requestLogin(room id)   the money checks against the room's limits, then the connect; the room session's events
//                           then drive the room login, and the owner hears one of:
//                             onRoomLoginCallback(true, "连接成功", room id)       in the room
//                             onRoomSitCallback(true, "坐下成功", room id, desk, seat)   already seated (a game
//                                                                                  that was left running)
//                             onRoomLoginCallback(false, text, room id)           refused (see the texts below)
//   requestSit(desk, seat)  / requestSit(desk) (first free seat) / requestJoinQueue() / requestQuickSit()
//   requestRoomPasword(room id, password)   the password check of a protected room on the platform connection;
//                           the answer comes as onPlatformRoomPassEnter(right, room id)
//
// The room ID passed back is the one of the last accepted requestLogin (0 before the first), except for sit errors,
// which carry -1 (all bits set).
//
// Thread safety: UI thread only. Lifetime: owned by its screen, which outlives it; inert until start(), silent after
// stop(); the destructor takes it out of both sessions' observer sets.

#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMLogicBase.h"
#include "room/IQMRoomLogicBase.h"
#include "room/IRoomMessageDelegate.h"

#include <cstdint>
#include <string>

namespace QM {

class QMRoomLogicBase : public QMLogicBase, public IRoomMessageDelegate, public IPlatformMessageDelegate
{
public:
    // Texts (UTF-8).
    static constexpr const char* kRoomIdErrorText = "房间Id错误";
    static constexpr const char* kMoneyBelowText = "您的金币小于%u, 不能进入房间, 请到商店充值。";
    static constexpr const char* kMoneyAboveText = "您的金币大于%u, 不能进入房间,超过最大买入。";
    static constexpr const char* kNoRoomText = "房间信息为空";
    static constexpr const char* kConnectFailedText = "网络连接失败";
    static constexpr const char* kConnectedText = "连接成功";
    static constexpr const char* kSitText = "坐下成功";
    static constexpr const char* kSitFailedText = "坐下失败";
    static constexpr const char* kQueueDeskErrorText = "座位号错误";
    static constexpr const char* kQueueSitText = "成功进入游戏";
    static constexpr const char* kQueueNoPlayerText = "未发现玩家";
    static constexpr const char* kStandUpFailedText = "站起失败";
    static constexpr const char* kStandUpText = "站起成功";
    static constexpr const char* kNoFreeSeatText = "房间没有空座";
    static constexpr const char* kDisconnectText = "网络断开连接";
    // The room ID of a sit error's callback.
    static constexpr unsigned int kSitErrorRoomID = 0xFFFFFFFFu;

    explicit QMRoomLogicBase(IQMRoomLogicBase* owner) : owner_(owner) {}
    ~QMRoomLogicBase() override;
    QMRoomLogicBase(const QMRoomLogicBase&) = delete;
    QMRoomLogicBase& operator=(const QMRoomLogicBase&) = delete;

    // Observes the room session (room observer) and the platform session / stops observing both.
    void start() override;
    void stop() override;

    // Enters a room of the room table (see above). Returns whether the checks passed and the connect was asked for.
    bool requestLogin(unsigned int roomID);
    // Sends the room password check (101/6) with the lower-case hex MD5 of `password` (never the password).
    void requestRoomPasword(unsigned int roomID, const std::string& password);
    // Sends the sit request (102/2) for the desk and seat, with no desk password.
    void requestSit(unsigned char deskNo, unsigned char deskStation);
    // Sits at the lowest free seat of the desk; failures come as onRoomSitCallback(false, ..., desk, 255).
    void requestSit(unsigned char deskNo);
    void requestJoinQueue();
    void requestQuickSit();

    unsigned int roomID() const { return roomID_; }

    // The lowest free seat of `deskNo` in a room of `seats` seats per desk (255 when none): a seat counts as taken
    // when a user of the desk in state 2, 3, 20 or 21 sits there. Users whose seat lies outside the desk are
    // skipped: the seat byte comes from the server. Seats are bytes and 255 means none, so at most 255 are counted.
    static std::uint8_t firstFreeSeat(std::uint8_t deskNo, std::uint32_t seats);
    // Sends the sit request (102/2) with the desk password cut to 60 bytes (never inside a UTF-8 sequence).
    static int sendSitRequest(std::uint8_t deskNo, std::uint8_t deskStation, const std::string& password);

    // ---- Room session events ------------------------------------------------------------------------------
    void I_R_M_Connect(bool success) override;
    void I_R_M_Login(bool success, unsigned int handleCode, const std::string& text) override;
    void I_R_M_LoginFinish() override;
    void I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_SitError(const std::string& text) override;
    void I_R_M_QueueUserSit(unsigned char desk, const std::vector<QUEUE_USER_SIT_RESULT*>& seated) override;
    void I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_UserCome(tagUserInfoStruct* user) override;
    void I_R_M_UserLeft(const tagUserInfoStruct* user) override;
    void I_R_M_DisConnect() override;
    // ---- Platform session events --------------------------------------------------------------------------
    void I_P_M_RoomPassword(MSG_GP_S_C_CheckRoomPasswd* answer) override;

private:
    void loginFailed(const std::string& text);

    IQMRoomLogicBase* owner_;
    unsigned int roomID_ = 0;
};

} // namespace QM
