#pragma once
// GameDesk: the desks of one room the player has entered, six to a page ("platform/platformUi/desk.csb").
//
// In an auto-desk room (0x10000) no list is shown: the fullest desk that still has a seat is chosen (a locked desk
// counts as full) and the player sits at its first free seat; with none, "房间满员！" (its confirmation closes the
// list).
//
// Otherwise the pages are built one every 0.4 s ("PageView_Room", a quarter of its width turns a page), with page
// indicators from two pages on. Each desk (a clone of "Panel_Cell" named "Desk_<n>", n = desk number + 1) shows
// "%d号桌", "%d / %d" (people, seats), the bar "LoadingBar_count" at people × 100 / seats, "%d人在玩" and the money
// limits; a desk with a password shows the lock "Image_Lock". Locks, unlocks, users coming, going, sitting and
// standing recompute the people (a locked desk counts as full).
//
// Tapping a desk (while enabled): with the room connection down, "断开网络" (its confirmation closes the room
// connection and returns to the login screen); a full desk "桌子人数已满。"; a desk with a password asks for it
// (GamePasswordInput) and sits with it as typed; any other desk sits at its first free seat. Taps are ignored for
// 15 s after one, or until the sit is answered. Seated, the table starts ("查找房间失败。" without a current room,
// "游戏启动失败。" when it does not start); a refused sit shows its text.
//
// Closing stops the desk logic, closes the room connection and fades out over 0.5 s; then the close callable runs
// and the list removes itself.
//
// Thread safety: UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "common/ui/QMLayer.h"
#include "platform/QMComRecords.h"
#include "room/IQMRoomDeskLogic.h"
#include "room/QMRoomDeskLogic.h"

namespace engine {
class Sprite;
namespace ui {
class PageView;
class Widget;
} // namespace ui
} // namespace engine

namespace QM {

// One desk of the list.
struct tagDeskInfo
{
    std::uint8_t deskNo = 0;
    std::uint32_t deskValue = 0;
    std::uint32_t minMoney = 0;
    std::uint32_t maxMoney = 0;
    std::uint32_t people = 0;
    std::uint32_t seats = 0;
    bool locked = false; // the desk has a password
};

class GameDesk : public QMLayer, public IQMRoomDeskLogic
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/desk.csb";
    static constexpr int kDesksPerPage = 6;
    static constexpr float kPageSeconds = 0.4f;
    static constexpr float kPauseSeconds = 15.0f;
    static constexpr float kCloseSeconds = 0.5f;
    static constexpr const char* kFullRoomText = "房间满员！";
    static constexpr const char* kFullDeskText = "桌子人数已满。";
    static constexpr const char* kOfflineText = "断开网络";
    static constexpr const char* kNoRoomText = "查找房间失败。";
    static constexpr const char* kStartFailedText = "游戏启动失败。";

    // None when `room` is none or the scene file cannot be loaded.
    static engine::Ptr<GameDesk> createDesk(const tagComRoomInfo* room);
    GameDesk();
    ~GameDesk() override;
    bool init(const tagComRoomInfo& room);
    using QMLayer::init;

    void setCloseCallBack(std::function<void()> callback) { close_ = std::move(callback); }
    void closeDeskList();

    const std::vector<tagDeskInfo>& desks() const { return desks_; }
    std::size_t pagesBuilt() const;
    std::size_t pageTotal() const { return pageTotal_; }
    bool enabled() const { return enabled_; }

    // The people of a desk as the list counts them: the seats for a locked desk, else its users.
    static std::uint32_t peopleAt(std::uint8_t desk, std::uint32_t seats);
    // The automatic choice: the fullest desk with a free seat, or 255.
    static std::uint8_t chooseDesk(std::uint32_t seats, std::uint32_t deskCount);

    // IQMRoomDeskLogic
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                           unsigned char deskStation) override;
    void onRoomDeskLock(unsigned char deskNo) override;
    void onRoomDeskUnLock(unsigned char deskNo) override;
    void onRoomUserCome(int) override { refresh(); }
    void onRoomUserLeft(int) override { refresh(); }
    void onRoomDeskUserCountChanged() override;

private:
    void autoChoose();
    void buildNextPage();
    void showDesk(const tagDeskInfo& desk);
    void refresh();
    void onDesk(engine::ui::Widget* cell);
    void prompt(const std::string& text, bool closeAfter);
    void showIndicators();
    void enable();

    QMRoomDeskLogic logic_;
    tagComRoomInfo room_{};
    bool autoDesk_ = false;
    bool enabled_ = true;
    bool closing_ = false;
    std::vector<tagDeskInfo> desks_;
    engine::ui::PageView* pages_ = nullptr;
    engine::Ptr<engine::Node> pageTemplate_;
    engine::Ptr<engine::Node> cellTemplate_;
    std::size_t pageTotal_ = 0;
    std::vector<engine::Sprite*> indicators_;
    std::function<void()> close_;
};

} // namespace QM
