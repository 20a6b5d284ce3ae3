#pragma once
// QMPlatformGameList: the game list request object. requestGameList() asks the platform server for the game kinds
// and names (101/1); the session stores them and, after the last packet, this object reports
// onPlatformGameListCallback(true, "获取游戏列表成功"). People counts of games arrive as
// onPlatformGameUserCountCallback(name id, count + second count).
//
// Thread safety: UI thread only. Lifetime: see QMPlatformLogicBase.

#include "platform/QMPlatformLogicBase.h"

#include <string>

namespace QM {

class IQMPlatformGameList : public IQMPlatformLogicBase
{
public:
    virtual void onPlatformGameListCallback(bool success, const std::string& message)
    {
        (void)success;
        (void)message;
    }
    virtual void onPlatformGameUserCountCallback(unsigned nameId, unsigned count)
    {
        (void)nameId;
        (void)count;
    }

protected:
    ~IQMPlatformGameList() = default;
};

class QMPlatformGameList final : public QMPlatformLogicBase
{
public:
    static constexpr const char* kSuccessText = "获取游戏列表成功";

    explicit QMPlatformGameList(IQMPlatformGameList* callback) : QMPlatformLogicBase(callback), owner_(callback) {}

    void platformRequestGameList();
    void requestGameList() { platformRequestGameList(); }

    void I_P_M_GameList() override;
    void I_P_M_GameUserCount(tagDL_GP_RoomListPeoCountStruct* record) override;

private:
    IQMPlatformGameList* owner_;
};

} // namespace QM
