#pragma once
// ChooseRoom: the room-selection hub of the card game, opened by the lobby. Three cells in "Panel_Page" of
// "platform/platformUi/chooseRoom.csb": "Panel_Cell" the ordinary rooms, "Panel_Cell1" create a private room,
// "Panel_Cell2" join one by its number.
//
// A tap (released on a cell) asks the web API whether the player still sits in a private room ("WXIsUserInRoom",
// through QMPrivateRoomFlow). If so, the player goes straight back into it whatever was tapped. If not: the ordinary
// rooms open the room list (GameRoom, "gameRoomLayer", tag 1006, faded in; the hub's page is hidden meanwhile), the
// create cell the options dialog (GameSetUpRoomLayer, tag 1016) and the join cell the keypad (GameJoinRoomLayer, tag
// 1016), whose answers go to the web API ("WXUserOpenRoom", "WXUserEnterOpenRoom"). Entering a private room logs into
// its room server and seats the player; then the table starts (QMGameCreator::startGameClient). The ordinary-rooms
// cell ignores taps for 15 s after one (or until the flow ends).
//
// Failures, each in a prompt: the web API's "msg"; the room login's and the sit's texts; "游戏启动失败。" when the
// table does not start; a lost room connection's text, whose confirmation closes the platform session and returns
// to the login screen.
//
// When a list it opened closes, the hub shows its page again and takes taps.
//
// Thread safety: UI thread only. Lifetime: the flow, its web observer and its room logic go with the layer.

#include <functional>

#include "common/ui/QMLayer.h"
#include "room/IQMPrivateRoomFlow.h"
#include "room/QMPrivateRoomFlow.h"

namespace QM {

struct tagComRoomInfo;

class ChooseRoom : public QMLayer, public IQMPrivateRoomFlow
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/chooseRoom.csb";
    static constexpr int kTagRoomList = 1006;
    static constexpr int kTagDeskList = 1008;
    static constexpr int kTagDialog = 1016;
    static constexpr float kRoomsCellPauseSeconds = 15.0f;
    static constexpr const char* kStartFailedText = "游戏启动失败。";

    static engine::Ptr<ChooseRoom> create();
    ChooseRoom();
    ~ChooseRoom() override;
    bool init() override;

    // back: the hub is closed (the lobby asks for the game list again); roomChosen: the lobby's own desk list of a
    // room; entered: a list opened over the lobby (the lobby fades its notice bar out).
    void setCallables(std::function<void()> back, std::function<void(const tagComRoomInfo*)> roomChosen,
                      std::function<void()> entered);

    // Shows the hub's page again and takes taps (a list it opened has closed).
    void showHub();
    // Closes the hub (the lobby's exit button with several games): the back callable runs.
    void closeHub();
    // A room's people count from the platform session, for the open room list.
    void updateRoomPeopleCount(unsigned roomId, unsigned count);

    QMPrivateRoomFlow& flow() { return flow_; }
    bool roomsCellEnabled() const { return enabled_; }

    // IQMPrivateRoomFlow
    void onPrivateRoomChoiceCallback(int choice) override;
    void onPrivateRoomAnswerCallback(bool success, const std::string& message) override;
    void onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                  unsigned char deskStation) override;
    void onPrivateRoomDisConnect(const std::string& message) override;

private:
    void onCell(int choice);
    void openRoomList();
    void openDeskList(const tagComRoomInfo* room);
    void prompt(const std::string& text);

    QMPrivateRoomFlow flow_;
    bool enabled_ = true;
    std::function<void()> back_;
    std::function<void(const tagComRoomInfo*)> roomChosen_;
    std::function<void()> entered_;
};

} // namespace QM
