#pragma once
// GameRoom: the list of ordinary rooms of the card game, four to a page ("platform/platformUi/room.csb").
//
// The rooms of the room table in table order, with the grouped contest rooms shown once; pages = ceil(count / 4);
// with two pages or more, one indicator per page (the current one highlighted). Each cell (a clone of "Panel_Cell"
// named "Room_<room id>") sits on a 2 × 2 grid, shows "room_1.png" to "room_4.png" by its place in "Image_4", the
// people "%d人在玩" and the money limits ("%d-%d准入", "%d准入" or "无限制").
//
// A tap (while enabled) enters the room: a room with a password (byte 234 of its record) asks for it
// (GamePasswordInput; the platform checks it: "房间密码错误" when wrong); a contest room is not offered yet
// ("程序猿使劲开发中。"); otherwise the room login. After the login: an auto-desk room (0x10000) and the card game's
// ordinary rooms open the desk list through the open-desk-list callable (the list then removes itself), a queue room
// (0x40000) joins the queue ("正在配桌，请稍后......") and the table starts when the player is seated. Taps are
// ignored for 15 s after one, or until the entry ends.
//
// Thread safety: UI thread only. Lifetime: the room logic goes with the layer.

#include <functional>
#include <string>
#include <vector>

#include "common/ui/QMLayer.h"
#include "platform/QMComRecords.h"
#include "room/IQMRoomLogicBase.h"
#include "room/QMRoomLogicBase.h"

namespace engine {
class Sprite;
namespace ui {
class PageView;
class Widget;
} // namespace ui
} // namespace engine

namespace QM {

class GameRoom : public QMLayer, public IQMRoomLogicBase
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/room.csb";
    static constexpr const char* kIndicatorOn = "platform/platformUi/res/page_Prompt_Press.png";
    static constexpr const char* kIndicatorOff = "platform/platformUi/res/page_Prompt_Nomal.png";
    static constexpr int kRoomsPerPage = 4;
    static constexpr float kPauseSeconds = 15.0f;
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr const char* kWrongPasswordText = "房间密码错误";
    static constexpr const char* kQueueText = "正在配桌，请稍后......";
    static constexpr const char* kEnteringText = "正在进入游戏，请稍后......";
    static constexpr std::size_t kRoomPasswordFlagOffset = 234;

    static engine::Ptr<GameRoom> create();
    GameRoom();
    ~GameRoom() override;
    bool init() override;

    // close: the list has faded out; beforeDesk: just before the card game's desk list opens; openDesk: the desk
    // list of a room.
    void setCallables(std::function<void()> close, std::function<void()> beforeDesk,
                      std::function<void(const tagComRoomInfo*)> openDesk);

    void closeRoomList();
    void updateRoomPeopleCount(unsigned roomId, unsigned count);

    std::size_t pageCount() const;
    std::size_t indicatorCount() const { return indicators_.size(); }
    bool enabled() const { return enabled_; }

    // The rooms the list shows, in order.
    static std::vector<tagComRoomInfo*> listedRooms();

    // IQMRoomLogicBase
    void onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                           unsigned char deskStation) override;
    void onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                unsigned char deskNo) override;
    void onRoomDisConnect(const std::string& message) override;
    void onPlatformRoomPassEnter(bool success, unsigned int roomID) override;

private:
    void build();
    void onCell(engine::ui::Widget* cell);
    void enter(const tagComRoomInfo& room);
    void showIndicators();
    void prompt(const std::string& text);
    void enable();

    QMRoomLogicBase logic_;
    bool logicStarted_ = false;
    bool enabled_ = true;
    bool closing_ = false;
    unsigned int enteringRoomId_ = 0;
    engine::ui::PageView* pages_ = nullptr;
    std::vector<engine::Sprite*> indicators_;
    std::vector<tagComRoomInfo> records_; // the rooms of the cells (the cells' user data points here)
    std::function<void()> close_;
    std::function<void()> beforeDesk_;
    std::function<void(const tagComRoomInfo*)> openDesk_;
};

} // namespace QM
