/*
 * Fills a page view with clones for the listed rooms and drives one entry at a time. A tap shuts
 * the gate enabled_, then password, login, queue or seat requests go out through logic_, and the
 * answers come back in the on... callbacks, which pick the next step from the room's rule bits and
 * the game type. logic_ is started before the first request and stopped when the list closes or
 * hands over to a desk list or the game. closing_ marks a fade under way, which can no longer be
 * turned back.
 */
#include "lobby/GameRoom.h"

#include "base/QMLog.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/LoadingLayer.h"
#include "common/ui/QMUiSound.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "lobby/GameMenu.h"
#include "lobby/GamePasswordInput.h"
#include "lobby/LobbyText.h"
#include "lobby/LobbyWidgets.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomMessages.h"

#include <algorithm>
#include <cstdio>

namespace QM {

namespace {

constexpr const char* kPauseKey = "GameRoom.pause";
constexpr const char* kLoadingPicture = "platform/loading.png";
constexpr const char* kUnfinishedText = "程序猿使劲开发中。";

// Either bit is enough, so ungrouped contest rooms count here too, while listedRooms merges only
// the grouped ones.
bool isContest(std::uint32_t rule)
{
    return (rule & (kRoomRuleContest | kRoomRuleContestUngrouped)) != 0;
}

} // namespace

engine::Ptr<GameRoom> GameRoom::create()
{
    return engine::makeInit<GameRoom>();
}

GameRoom::GameRoom() : logic_(this) {}

GameRoom::~GameRoom()
{
    // Done in the body, while the members that the callbacks use still exist.
    logic_.stop();
}

// The first room of each pair of contest group and rule stands for the rest. If the table holds A
// (group 7), B (group 7, same rule) and C (ordinary), the result is A, C. The pointers come from
// the room table, so they are for immediate use; build copies the records it keeps.
std::vector<tagComRoomInfo*> GameRoom::listedRooms()
{
    std::vector<tagComRoomInfo*> out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;
    QMRoomInfoModule* table = QMRoomInfoModule::getInstance();
    for (std::size_t i = 0; i < table->getRoomCount(); ++i) {
        tagComRoomInfo* room = table->getRoom(static_cast<int>(i));
        const std::uint32_t rule = room->roomRule;
        // A room with both contest bits is treated as ungrouped and listed singly. The whole rule
        // word is part of the key, so rooms of one group whose rules differ in any bit are both
        // listed.
        if ((rule & kRoomRuleContest) != 0 && (rule & kRoomRuleContestUngrouped) == 0) {
            const std::pair<std::uint32_t, std::uint32_t> key{room->contestGroup, rule};
            if (std::find(groups.begin(), groups.end(), key) != groups.end()) {
                continue;
            }
            groups.push_back(key);
        }
        out.push_back(room);
    }
    return out;
}

bool GameRoom::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameRoom: %s cannot be loaded", kSceneFile);
        return false;
    }
    pages_ = getChild<engine::ui::PageView>("PageView_Room");
    engine::Node* page = getChild("Panel_Page");
    engine::Node* cell = getChild("Panel_Cell");
    // The parts inside the cell are checked here because build sets the two texts on every clone
    // without a null test.
    if (pages_ == nullptr || page == nullptr || cell == nullptr || cell->findChildByName("Image_4") == nullptr ||
        cell->findChildByName("Text_PeopleCount") == nullptr || cell->findChildByName("Text_MoneyLimit") == nullptr) {
        QMLog::logError("GameRoom: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    build();
    return true;
}

std::size_t GameRoom::pageCount() const
{
    return pages_->getPages().size();
}

// Takes the two templates out of the tree and clones them for the pages and cells. It fits a
// single run: a second one would find no templates and would append to indicators_ again.
void GameRoom::build()
{
    // These owning pointers keep the templates alive once their parents have let go of them.
    engine::Ptr<engine::Node> pageTemplate = getChild("Panel_Page")->shared_from_this();
    engine::Ptr<engine::Node> cellTemplate = getChild("Panel_Cell")->shared_from_this();
    // The templates leave the view: the page through the view, so that it is no page of it any more.
    cellTemplate->removeFromParent();
    pages_->removePage(pageTemplate.get());

    const std::vector<tagComRoomInfo*> rooms = listedRooms();
    const std::size_t count = QMRoomInfoModule::getInstance()->getCountIncludeMatch();
    // Rounds up: 5 rooms give (5 + 3) / 4 = 2 pages, 4 give 1 and 0 give none.
    const std::size_t pageCount = (count + kRoomsPerPage - 1) / kRoomsPerPage;
    records_.clear();
    records_.reserve(rooms.size()); // the cells point into it: no reallocation after this
    const engine::Size cellSize = cellTemplate->getContentSize();
    // Grid places by position on the page: top-left, top-right, bottom-left, bottom-right.
    const float grid[kRoomsPerPage][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (std::size_t p = 0; p < pageCount; ++p) {
        engine::Ptr<engine::Node> page = pageTemplate->clone();
        page->setName("Page_" + std::to_string(p));
        for (std::size_t k = 0; k < kRoomsPerPage; ++k) {
            const std::size_t index = p * kRoomsPerPage + k;
            // The last page may be short: with 5 rooms, page 1 places index 4 and stops at index
            // 5.
            if (index >= rooms.size()) {
                break;
            }
            // The cell works on a copy, so it does not depend on the table's storage.
            // updateRoomPeopleCount changes this copy, not the table.
            records_.push_back(*rooms[index]);
            tagComRoomInfo& room = records_.back();
            engine::Ptr<engine::Node> cell = cellTemplate->clone();
            // updateRoomPeopleCount finds the cell again by this name, so both places must build
            // it alike.
            cell->setName("Room_" + std::to_string(room.uRoomID));
            // The template's own place is the bottom-left one. For k = 1 the grid gives {1, 1}:
            // one cell width to the right and one cell height up.
            cell->setPosition(cellTemplate->getPositionX() + grid[k][0] * cellSize.width,
                              cellTemplate->getPositionY() + grid[k][1] * cellSize.height);
            // onCell reads the record back through this pointer, so records_ must not grow, shrink
            // or be cleared while the cells exist.
            cell->setUserData(&room);
            if (auto* picture = cell->findChildByName<engine::ui::ImageView>("Image_4")) {
                picture->loadTexture("platform/platformUi/res/room_" + std::to_string(k + 1) + ".png");
            }
            char people[48];
            std::snprintf(people, sizeof people, "%d人在玩", static_cast<int>(room.peopleCount));
            cell->findChildByName<engine::ui::Text>("Text_PeopleCount")->setString(people);
            cell->findChildByName<engine::ui::Text>("Text_MoneyLimit")
                ->setString(moneyLimitText(room.minMoney, room.maxMoney));
            if (auto* widget = dynamic_cast<engine::ui::Widget*>(cell.get())) {
                widget->setTouchEnabled(true);
                addPressFeedback(widget, [this](engine::ui::Widget* w) { onCell(w); });
            }
            page->addChild(cell);
        }
        pages_->addPage(page);
    }
    const engine::Size screen = getLayerSize();
    if (pageCount >= 2) {
        for (std::size_t i = 0; i < pageCount; ++i) {
            auto dot = engine::Sprite::create(i == 0 ? kIndicatorOn : kIndicatorOff);
            if (!dot) {
                continue;
            }
            dot->setPosition(pageIndicatorX(screen.width, static_cast<int>(i), static_cast<int>(pageCount)),
                             0.2f * screen.height);
            dot->setName("PageIndicator_" + std::to_string(i));
            addChild(dot, 10);
            // The dots belong to the layer as its children; these raw pointers hold only as long
            // as they stay attached.
            indicators_.push_back(dot.get());
        }
        pages_->addEventListener([this](engine::ui::PageView*, engine::ui::PageView::EventType) { showIndicators(); });
    }
}

// Sets every dot anew instead of remembering the last one, so a jump over several pages needs no
// special case.
void GameRoom::showIndicators()
{
    const long current = pages_->getCurrentPageIndex();
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i]->setTexture(static_cast<long>(i) == current ? kIndicatorOn : kIndicatorOff);
    }
}

// Any of the three may be empty, as each is tested before its call. They are read when they are
// needed, so a later call replaces them for an entry already under way.
void GameRoom::setCallables(std::function<void()> close, std::function<void()> beforeDesk,
                            std::function<void(const tagComRoomInfo*)> openDesk)
{
    close_ = std::move(close);
    beforeDesk_ = std::move(beforeDesk);
    openDesk_ = std::move(openDesk);
}

void GameRoom::prompt(const std::string& text)
{
    if (auto layer = GamePromptLayer::create()) {
        layer->showPrompt(text);
    }
}

// Cancelling the timer matters as much as the flag: a timer left over from one tap would otherwise
// reopen the list in the middle of the next entry.
void GameRoom::enable()
{
    enabled_ = true;
    unschedule(kPauseKey);
}

void GameRoom::updateRoomPeopleCount(unsigned roomId, unsigned count)
{
    for (tagComRoomInfo& room : records_) {
        if (room.uRoomID != roomId) {
            continue;
        }
        // The record is brought up to date even if its cell is not found. A room id that is not
        // listed changes nothing.
        room.peopleCount = count;
        if (auto* cell = findChildByName("Room_" + std::to_string(roomId))) {
            char text[32];
            std::snprintf(text, sizeof text, "%u人", count);
            cell->findChildByName<engine::ui::Text>("Text_PeopleCount")->setString(text);
        }
    }
}

void GameRoom::onCell(engine::ui::Widget* cell)
{
    if (!enabled_ || closing_) {
        return;
    }
    const auto* room = static_cast<const tagComRoomInfo*>(cell->getUserData());
    if (room == nullptr) {
        return;
    }
    QMUiSound::play(QMUiSound::kButton);
    // The gate shuts and the timer starts before enter runs, because enter calls enable itself
    // when it asks for a password or turns a contest room away. In the reverse order the list
    // would stay shut for the full pause after those.
    enabled_ = false;
    scheduleOnce([this](float) { enabled_ = true; }, kPauseSeconds, kPauseKey);
    enter(*room);
}

// Tries the password first, then the contest rule, then the plain login. A contest room with a
// password therefore asks for it first and is turned away only after the login, in
// onRoomLoginCallback.
void GameRoom::enter(const tagComRoomInfo& room)
{
    enteringRoomId_ = room.uRoomID;
    // The flag is read by its byte offset in the raw record, so it depends on the exact layout of
    // tagComRoomInfo. Any change to fields or packing before it must be matched in
    // kRoomPasswordFlagOffset.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&room);
    if (bytes[kRoomPasswordFlagOffset] != 0) {
        auto dialog = GamePasswordInput::create();
        if (!dialog) {
            enable();
            return;
        }
        const engine::Size screen = getLayerSize();
        dialog->setPosition(screen.width / 2, screen.height / 2);
        const unsigned int roomId = room.uRoomID;
        // The dialog hangs on the scene and can outlive this list. Its callback therefore holds a
        // weak pointer and a copy of the room id, not a reference into records_, and does nothing
        // once the list is gone.
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        dialog->setEnterCallBack([weak, roomId](const std::string& password) {
            auto self = std::static_pointer_cast<GameRoom>(weak.lock());
            if (!self) {
                return;
            }
            self->enable();
            // The logic starts only when a password has been entered, so a dialog that is
            // dismissed leaves nothing running. The answer arrives in onPlatformRoomPassEnter.
            self->logic_.start();
            self->logicStarted_ = true;
            self->logic_.requestRoomPasword(roomId, password);
        });
        if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene()) {
            scene->addChild(dialog, 1000, "GamePasswordInput");
        }
        // The pause ends as soon as the dialog is up, so the list can be used at once if the
        // player gives no password.
        enable();
        return;
    }
    if (isContest(room.roomRule)) {
        // The contest screens do not exist yet.
        prompt(kUnfinishedText);
        enable();
        return;
    }
    logic_.start();
    logicStarted_ = true;
    // After a refusal the list stays shut until the pause timer runs out, unless a callback
    // enables it sooner.
    if (!logic_.requestLogin(room.uRoomID)) {
        QMLog::logInfo("GameRoom: the room login was refused before it started");
    }
}

void GameRoom::onPlatformRoomPassEnter(bool success, unsigned int roomID)
{
    // Only the room entered last counts: if the player tries room 12 and then room 15, a late
    // answer for 12 is dropped.
    if (roomID != enteringRoomId_) {
        return;
    }
    if (!success) {
        prompt(kWrongPasswordText);
        return;
    }
    logic_.requestLogin(roomID);
}

// Decides in a fixed order: contest, auto-desk, queue, then game type. The auto-desk test leaves
// out rooms that also have the queue bit, so a room with both joins the queue.
void GameRoom::onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID)
{
    if (!success) {
        enable();
        prompt(message);
        return;
    }
    QMRoomLogic* session = QMRoomLogic::getInstance();
    // Looked up in the table again, so the session gets the table's record and not the list's
    // copy. If the room is not found, the session keeps the room and rule it had, and the choices
    // below rest on those.
    const tagComRoomInfo* room = QMRoomInfoModule::getInstance()->findRoom(roomID);
    if (room != nullptr) {
        session->setCurrentRoom(room);
        session->roomRule = room->roomRule;
    }
    const std::uint32_t rule = session->roomRule;
    if (isContest(rule)) {
        logic_.stop();
        logicStarted_ = false;
        prompt(kUnfinishedText);
        enable();
        return;
    }
    if ((rule & kRoomRuleAutoDesk) != 0 && (rule & kRoomRuleQueue) == 0) {
        // Unlike case 1 below, this branch does not itself fade or remove the list; it only opens
        // the gate and calls openDesk_.
        logic_.stop();
        logicStarted_ = false;
        enable();
        if (openDesk_) {
            openDesk_(session->getCurrentRoom());
        }
        return;
    }
    if ((rule & kRoomRuleQueue) != 0) {
        // logic_ keeps running here because the seat is still to come. The loading layer goes in
        // onRoomSitCallback or onRoomDisConnect.
        LoadingLayer::createLoading(this, kQueueText, 22, kLoadingPicture);
        logic_.requestJoinQueue();
        return;
    }
    switch (static_cast<int>(QMGameCreator::getInstance()->getCurrentGameType())) {
    case 1: {
        logic_.stop();
        logicStarted_ = false;
        if (beforeDesk_) {
            beforeDesk_();
        }
        // Blocks taps and closeRoomList during the fade, even if the pause timer sets enabled_
        // meanwhile.
        closing_ = true;
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        runAction(engine::Sequence::create({engine::FadeOut::create(kFadeSeconds), engine::CallFunc::create([weak] {
                                                auto self = std::static_pointer_cast<GameRoom>(weak.lock());
                                                if (!self) {
                                                    return;
                                                }
                                                self->enable();
                                                // The desk list replaces the room list: its close callable brings
                                                // the hub back, so this list's own is not run.
                                                std::function<void(const tagComRoomInfo*)> open = self->openDesk_;
                                                // self keeps the list alive to the end of this
                                                // callback, so removing it here does not destroy it
                                                // halfway. It is out of the tree before the desk
                                                // list opens.
                                                self->removeFromParent();
                                                if (open) {
                                                    open(QMRoomLogic::getInstance()->getCurrentRoom());
                                                }
                                            })}));
        break;
    }
    case 2:
        LoadingLayer::createLoading(this, kEnteringText, 22, kLoadingPicture);
        logic_.requestSit(0, 0);
        break;
    case 3: {
        LoadingLayer::createLoading(this, kEnteringText, 22, kLoadingPicture);
        const tagComRoomInfo* current = session->getCurrentRoom();
        const std::uint32_t desks = current != nullptr ? current->deskCount : 0;
        // Takes the lowest desk that has no users and is not locked: with desk 0 occupied, 1
        // locked and 2 empty, the request is for desk 2. The bound of 255 keeps d within the
        // single byte it is cast to, so no desk number wraps round.
        for (std::uint32_t d = 0; d < desks && d < 255; ++d) {
            std::vector<tagUserInfoStruct*> users;
            QMUserInfoModule::getInstance()->findGameUsers(static_cast<std::uint8_t>(d), users);
            if (users.empty() && !session->isDeskLocked(static_cast<std::uint8_t>(d))) {
                logic_.requestSit(static_cast<unsigned char>(d), 0);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

// The common end of a seat request: the loading layer goes and the gate opens, whatever the
// result. Failed queue requests are passed on to here as well.
void GameRoom::onRoomSitCallback(bool success, const std::string& message, unsigned int /*roomID*/,
                                 unsigned char deskNo, unsigned char deskStation)
{
    LoadingLayer::removeLoading(this);
    enable();
    if (!success) {
        auto layer = GamePromptLayer::create();
        if (!layer) {
            return;
        }
        layer->showPrompt(message);
        // The session is closed only when the prompt calls back, and only for game types 2 and 3.
        // The type is read at that moment, and nothing is captured, so the callback does not need
        // the list to exist.
        layer->setCallBack([] {
            const QMGameCreator::GAMETYPE type = QMGameCreator::getInstance()->getCurrentGameType();
            if (type == 2 || type == 3) {
                QMRoomLogic::getInstance()->close();
            }
        });
        return;
    }
    logic_.stop();
    logicStarted_ = false;
    // Success with an invalid desk or station means there is no seat to start from, so the game is
    // not launched.
    if (deskNo == kInvalidDeskNo || deskStation == kInvalidDeskStation) {
        return;
    }
    const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom();
    // A missing room and a failed start end in the same prompt. The null test must stay first, as
    // uNameID is read from the room.
    if (room == nullptr || !QMGameCreator::getInstance()->startGameClient(room->uNameID, deskNo, true)) {
        prompt("游戏启动失败。");
    }
}

// Only a failure is handled here. After success the loading layer stays and the list waits for
// onRoomSitCallback to report the seat.
void GameRoom::onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                      unsigned char deskNo)
{
    if (!success) {
        onRoomSitCallback(false, message, roomID, deskNo, kInvalidDeskStation);
    }
}

void GameRoom::onRoomDisConnect(const std::string& message)
{
    LoadingLayer::removeLoading(this);
    auto layer = GamePromptLayer::create();
    if (!layer) {
        return;
    }
    layer->showPrompt(message);
    // The platform connection is closed before the new menu is created. The callback captures
    // nothing, so it works even if this list has gone by then.
    layer->setCallBack([] {
        QMPlatformLogic::getInstance()->close();
        GameMenu::createMenu();
    });
}

// Shares closing_ with the fade in onRoomLoginCallback, so whichever starts first wins and only
// one of the two fades runs. Repeated calls do nothing.
void GameRoom::closeRoomList()
{
    if (closing_) {
        return;
    }
    closing_ = true;
    logic_.stop();
    logicStarted_ = false;
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    runAction(engine::Sequence::create({engine::FadeOut::create(kFadeSeconds), engine::CallFunc::create([weak] {
                                            auto self = std::static_pointer_cast<GameRoom>(weak.lock());
                                            if (!self) {
                                                return;
                                            }
                                            // close_ runs last, when the list has already left the
                                            // tree, so it can put another screen in its place.
                                            std::function<void()> close = self->close_;
                                            self->removeFromParent();
                                            if (close) {
                                                close();
                                            }
                                        })}));
}

} // namespace QM
