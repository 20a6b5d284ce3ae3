/*
 * Turns taps on three cells into requests to a private-room flow and acts on the flow's answers. A
 * tap passes through onCell() to requestCheck(), and the flow replies through the onPrivateRoom
 * callbacks, which open a dialog or the room list, report a failure, or start the table. Two
 * pieces of state run through these steps: enabled_, which holds back repeated taps on the
 * ordinary-rooms cell, and the loading overlay, which goes up on a successful answer and comes
 * down on a failure, a sit result or a lost connection. Callbacks handed to child layers hold the
 * hub weakly.
 */
#include "lobby/ChooseRoom.h"

#include "base/QMLog.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/LoadingLayer.h"
#include "common/ui/QMUiSound.h"
#include "engine/Actions.h"
#include "engine/ui/Widget.h"
#include "lobby/GameDesk.h"
#include "lobby/GameJoinRoomLayer.h"
#include "lobby/GameMenu.h"
#include "lobby/GameRoom.h"
#include "lobby/GameSetUpRoomLayer.h"
#include "lobby/LobbyWidgets.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

namespace QM {

namespace {

// One key for both scheduleOnce() in onCell() and unschedule() in showHub(); they must match for
// the pause to be cancelled.
constexpr const char* kPauseKey = "ChooseRoom.roomsCell";
constexpr float kFadeSeconds = 0.3f;
constexpr const char* kLoadingPicture = "platform/loading.png";

} // namespace

engine::Ptr<ChooseRoom> ChooseRoom::create()
{
    return engine::makeInit<ChooseRoom>();
}

// The flow receives this while the layer is still under construction, so it is only started at the
// end of init().
ChooseRoom::ChooseRoom() : flow_(this) {}

ChooseRoom::~ChooseRoom()
{
    flow_.stop();
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    session->removeEventSelector(51, 0);
    session->removeEventSelector(51, 1);
    session->removeEventSelector(52, 1);
}

bool ChooseRoom::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    if (CsbNode(kSceneFile) == nullptr || getChild("Panel_Page") == nullptr) {
        QMLog::logError("ChooseRoom: %s cannot be loaded or lacks \"Panel_Page\"", kSceneFile);
        return false;
    }
    // Pairs each cell's name in the scene with the choice its tap sends to the flow, which later
    // hands a choice back to onPrivateRoomChoiceCallback().
    const struct
    {
        const char* name;
        int choice;
    } cells[] = {{"Panel_Cell", QMPrivateRoomFlow::kChoiceRooms},
                 {"Panel_Cell1", QMPrivateRoomFlow::kChoiceCreate},
                 {"Panel_Cell2", QMPrivateRoomFlow::kChoiceJoin}};
    for (const auto& c : cells) {
        auto* cell = getChild<engine::ui::Widget>(c.name);
        if (cell == nullptr) {
            QMLog::logError("ChooseRoom: %s lacks \"%s\"", kSceneFile, c.name);
            return false;
        }
        cell->setTouchEnabled(true);
        // Copied so that the press handler keeps its own value after the loop and its table are
        // gone.
        const int choice = c.choice;
        addPressFeedback(cell, [this, choice](engine::ui::Widget*) { onCell(choice); });
    }
    // Started only when all three cells exist, so a failed init() leaves the flow unstarted.
    flow_.start();
    return true;
}

void ChooseRoom::setCallables(std::function<void()> back, std::function<void(const tagComRoomInfo*)> roomChosen,
                              std::function<void()> entered)
{
    back_ = std::move(back);
    roomChosen_ = std::move(roomChosen);
    entered_ = std::move(entered);
}

void ChooseRoom::prompt(const std::string& text)
{
    if (auto layer = GamePromptLayer::create()) {
        layer->showPrompt(text);
    }
}

// Only the ordinary-rooms cell is subject to the pause. A second tap on it 5 s after the first
// returns before the sound and the request, while the create and join cells still respond.
void ChooseRoom::onCell(int choice)
{
    if (choice == QMPrivateRoomFlow::kChoiceRooms) {
        if (!enabled_) {
            return;
        }
        enabled_ = false;
        scheduleOnce([this](float) { enabled_ = true; }, kRoomsCellPauseSeconds, kPauseKey);
    }
    QMUiSound::play(QMUiSound::kButton);
    if (!flow_.requestCheck(choice)) {
        QMLog::logInfo("ChooseRoom: an entry is still running; the tap waits for it");
    }
}

void ChooseRoom::showHub()
{
    getChild("Panel_Page")->setVisible(true);
    enabled_ = true;
    // The pause has just been ended by hand. Its timer, if left pending, could fire during a pause
    // begun by a later tap and cut that one short.
    unschedule(kPauseKey);
}

void ChooseRoom::closeHub()
{
    flow_.stop();
    // Copied before the removal, because removeFromParent() may release the last reference and
    // destroy the hub together with back_. Nothing after that call may touch a member.
    std::function<void()> back = back_;
    removeFromParent();
    if (back) {
        back();
    }
}

void ChooseRoom::updateRoomPeopleCount(unsigned roomId, unsigned count)
{
    // Without an open list the lookup gives null, the cast stays null and the count is dropped.
    if (auto* rooms = dynamic_cast<GameRoom*>(getChildByName("gameRoomLayer"))) {
        rooms->updateRoomPeopleCount(roomId, count);
    }
}

void ChooseRoom::onPrivateRoomChoiceCallback(int choice)
{
    // The dialogs' callbacks may run after the hub has gone. Locking the weak pointer then gives
    // null and the answer is ignored, and a plain this would dangle instead.
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<ChooseRoom>(weak.lock()); };
    switch (choice) {
    case QMPrivateRoomFlow::kChoiceCreate: {
        auto dialog = GameSetUpRoomLayer::create();
        if (!dialog) {
            return;
        }
        dialog->setName("GameSetUpRoomLayer");
        dialog->setCallBack([self](int rounds, int dealer, int hu) {
            if (auto hub = self()) {
                hub->flow_.requestCreate(rounds, dealer, hu);
            }
        });
        dialog->showSetupRoomLayer(this, 104, kTagDialog);
        break;
    }
    case QMPrivateRoomFlow::kChoiceJoin: {
        auto dialog = GameJoinRoomLayer::create();
        if (!dialog) {
            return;
        }
        dialog->setName("GameJoinRoomLayer");
        dialog->setCallBack([self](int number) {
            if (auto hub = self()) {
                hub->flow_.requestJoin(number);
            }
        });
        dialog->showJoinRoomLayer(this, 104, kTagDialog);
        break;
    }
    case QMPrivateRoomFlow::kChoiceRooms:
        openRoomList();
        break;
    default:
        break;
    }
}

void ChooseRoom::openRoomList()
{
    // The child's name serves as the open flag, so a second answer cannot stack another list on
    // the first.
    if (getChildByName("gameRoomLayer") != nullptr) {
        return;
    }
    auto rooms = GameRoom::create();
    if (!rooms) {
        // No list means no close callback to call showHub(), so the cell has to be released here
        // or it would stay blocked until the pause runs out.
        enabled_ = true;
        return;
    }
    rooms->setPosition(0, 0);
    rooms->setOpacity(0);
    rooms->runAction(engine::FadeIn::create(kFadeSeconds));
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    rooms->setCallables(
        [weak] {
            if (auto hub = std::static_pointer_cast<ChooseRoom>(weak.lock())) {
                hub->showHub();
            }
        },
        {},
        [weak](const tagComRoomInfo* room) {
            if (auto hub = std::static_pointer_cast<ChooseRoom>(weak.lock())) {
                hub->openDeskList(room);
            }
        });
    addChild(rooms, 102, "gameRoomLayer");
    rooms->setTag(kTagRoomList);
    getChild("Panel_Page")->setVisible(false);
    if (entered_) {
        entered_();
    }
}

// Opened from the room list's callback and placed at 103, above the list at 102 and below the
// dialogs at 104. A null room or a desk list that is already open is ignored.
void ChooseRoom::openDeskList(const tagComRoomInfo* room)
{
    if (room == nullptr || getChildByName("gameDeskLayer") != nullptr) {
        return;
    }
    auto desks = GameDesk::createDesk(room);
    if (!desks) {
        showHub();
        return;
    }
    desks->setPosition(0, 0);
    desks->setOpacity(0);
    desks->runAction(engine::FadeIn::create(kFadeSeconds));
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    desks->setCloseCallBack([weak] {
        if (auto hub = std::static_pointer_cast<ChooseRoom>(weak.lock())) {
            hub->showHub();
        }
    });
    addChild(desks, 103, "gameDeskLayer");
    desks->setTag(kTagDeskList);
}

void ChooseRoom::onPrivateRoomAnswerCallback(bool success, const std::string& message)
{
    if (success) {
        // The overlay stays up through the login and the sit that follow. Each way out of that
        // sequence has to call removeLoading().
        LoadingLayer::createLoading(this, "", 22, kLoadingPicture);
        return;
    }
    LoadingLayer::removeLoading(this);
    enabled_ = true;
    prompt(message);
}

void ChooseRoom::onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int /*roomID*/)
{
    // Nothing is finished yet on success: the overlay stays until the sit result arrives.
    if (success) {
        return;
    }
    LoadingLayer::removeLoading(this);
    enabled_ = true;
    prompt(message);
}

void ChooseRoom::onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int /*roomID*/,
                                          unsigned char deskNo, unsigned char deskStation)
{
    LoadingLayer::removeLoading(this);
    enabled_ = true;
    if (!success) {
        auto layer = GamePromptLayer::create();
        if (!layer) {
            return;
        }
        layer->showPrompt(message);
        // Runs when the prompt calls back, possibly after the hub has gone, so it captures nothing
        // and reaches the singletons directly. The room connection is closed only for game types 2
        // and 3.
        layer->setCallBack([] {
            const QMGameCreator::GAMETYPE type = QMGameCreator::getInstance()->getCurrentGameType();
            if (type == 2 || type == 3) {
                QMRoomLogic::getInstance()->close();
            }
        });
        return;
    }
    // A success without a real desk and station starts no table; the overlay is already down and
    // the cells take taps again.
    if (deskNo == kInvalidDeskNo || deskStation == kInvalidDeskStation) {
        return;
    }
    const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom();
    // The null test comes first because the right-hand side reads room->uNameID. Both failures end
    // in the same prompt.
    if (room == nullptr || !QMGameCreator::getInstance()->startGameClient(room->uNameID, deskNo, true)) {
        prompt(kStartFailedText);
    }
}

void ChooseRoom::onPrivateRoomDisConnect(const std::string& message)
{
    LoadingLayer::removeLoading(this);
    auto layer = GamePromptLayer::create();
    if (!layer) {
        return;
    }
    layer->showPrompt(message);
    layer->setCallBack([] {
        // The platform session is closed before the login screen is created, so that the screen
        // does not start on the old connection.
        QMPlatformLogic::getInstance()->close();
        GameMenu::createMenu();
    });
}

} // namespace QM
