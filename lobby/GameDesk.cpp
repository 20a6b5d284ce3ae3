/*
 * Lists the desks of one room and sits the player at one, or picks a desk by itself in an
 * auto-desk room. For a list, init fills desks_ once and builds the pages step by step; the cells
 * point into that vector, so it must keep its size while they live. Notifications run refresh,
 * which recounts the desks and rewrites the cells already built. A tap on a free desk or the
 * automatic choice clears enabled_ and requests a sit; the answer arrives in onRoomSitCallback,
 * which starts the table or shows a prompt.
 */
#include "lobby/GameDesk.h"

#include "base/QMLog.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/QMUiSound.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "lobby/GameMenu.h"
#include "lobby/GamePasswordInput.h"
#include "lobby/LobbyText.h"
#include "lobby/LobbyWidgets.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomMessages.h"

#include <algorithm>
#include <cstdio>

namespace QM {

namespace {

constexpr const char* kPauseKey = "GameDesk.pause";
constexpr const char* kBuildKey = "GameDesk.build";
constexpr const char* kIndicatorOn = "platform/platformUi/res/page_Prompt_Press.png";
constexpr const char* kIndicatorOff = "platform/platformUi/res/page_Prompt_Nomal.png";
// A desk number is one byte. The cap allows the numbers 0 to 254 and leaves 255 free to mean no
// desk.
constexpr std::uint32_t kMaxDesks = 255;

std::string printed(const char* pattern, int a, int b = 0)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

} // namespace

engine::Ptr<GameDesk> GameDesk::createDesk(const tagComRoomInfo* room)
{
    if (room == nullptr) {
        return nullptr;
    }
    auto layer = std::make_shared<GameDesk>();
    return layer->init(*room) ? layer : nullptr;
}

GameDesk::GameDesk() : logic_(this) {}

GameDesk::~GameDesk()
{
    logic_.stop();
}

std::uint32_t GameDesk::peopleAt(std::uint8_t desk, std::uint32_t seats)
{
    if (QMRoomLogic::getInstance()->isDeskLocked(desk)) {
        return seats;
    }
    std::vector<tagUserInfoStruct*> users;
    QMUserInfoModule::getInstance()->findDeskUsers(desk, users);
    return static_cast<std::uint32_t>(users.size());
}

// Looks for a desk with seats - 1 people, then one fewer each round down to an empty desk; the
// lowest number wins a tie. With 4 seats and desks holding 4, 1 and 3 people, the first round
// wants 3 and returns desk 2. Full and locked desks never match. The counter is signed so that it
// can pass below zero: with 0 seats it starts at -1 and kInvalidDeskNo is returned.
std::uint8_t GameDesk::chooseDesk(std::uint32_t seats, std::uint32_t deskCount)
{
    const std::uint32_t desks = std::min(deskCount, kMaxDesks);
    for (std::int64_t want = static_cast<std::int64_t>(seats) - 1; want >= 0; --want) {
        for (std::uint32_t d = 0; d < desks; ++d) {
            if (peopleAt(static_cast<std::uint8_t>(d), seats) == static_cast<std::uint32_t>(want)) {
                return static_cast<std::uint8_t>(d);
            }
        }
    }
    return kInvalidDeskNo;
}

bool GameDesk::init(const tagComRoomInfo& room)
{
    if (!QMLayer::init()) {
        return false;
    }
    room_ = room;
    autoDesk_ = (room.roomRule & kRoomRuleAutoDesk) != 0;
    logic_.start();
    if (autoDesk_) {
        // Chosen on the next frame, once the opener has set its callables.
        scheduleOnce([this](float) { autoChoose(); }, 0.0f, kBuildKey);
        return true;
    }
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameDesk: %s cannot be loaded", kSceneFile);
        return false;
    }
    pages_ = getChild<engine::ui::PageView>("PageView_Room");
    engine::Node* page = getChild("Panel_Page");
    engine::Node* cell = getChild("Panel_Cell");
    if (pages_ == nullptr || page == nullptr || cell == nullptr) {
        QMLog::logError("GameDesk: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    // showDesk uses these widgets without a null check, so a scene lacking one is refused here.
    // Image_Lock is optional and tested there.
    for (const char* name : {"Text_deskName", "Text_count", "LoadingBar_count", "Text_people", "Text_Limit"}) {
        if (cell->findChildByName(name) == nullptr) {
            QMLog::logError("GameDesk: %s lacks \"%s\"", kSceneFile, name);
            return false;
        }
    }
    pages_->setCustomScrollThreshold(pages_->getContentSize().width / 4);
    // Taken before the removals below: these pointers keep the two nodes alive once the view lets
    // go of them, since every page and cell is cloned from them.
    pageTemplate_ = page->shared_from_this();
    cellTemplate_ = cell->shared_from_this();
    // The templates leave the view: the page through the view, so that it is no page of it any more.
    cell->removeFromParent();
    pages_->removePage(page);

    QMRoomLogic* session = QMRoomLogic::getInstance();
    const std::uint32_t count = std::min(room.deskCount, kMaxDesks);
    for (std::uint32_t d = 0; d < count; ++d) {
        tagDeskInfo desk;
        desk.deskNo = static_cast<std::uint8_t>(d);
        desk.deskValue = room.deskInfoValue;
        desk.minMoney = room.minMoney;
        desk.maxMoney = room.maxMoney;
        desk.seats = room.deskPeopleCount;
        desk.people = peopleAt(desk.deskNo, desk.seats);
        // Separate from the lock that peopleAt asks about: a password shows Image_Lock and makes a
        // tap ask for it, while a lock makes the desk count as full.
        desk.locked = session->isDeskPassword(desk.deskNo);
        desks_.push_back(desk);
    }
    // Rounds up: 13 desks give (13 + 5) / 6 = 3 pages, 12 give 2, and none give 0.
    pageTotal_ = (desks_.size() + kDesksPerPage - 1) / kDesksPerPage;
    const engine::Size screen = getLayerSize();
    if (pageTotal_ >= 2) {
        for (std::size_t i = 0; i < pageTotal_; ++i) {
            auto dot = engine::Sprite::create(i == 0 ? kIndicatorOn : kIndicatorOff);
            if (!dot) {
                continue;
            }
            dot->setPosition(pageIndicatorX(screen.width, static_cast<int>(i), static_cast<int>(pageTotal_)),
                             0.2f * screen.height);
            dot->setName("PageIndicator_" + std::to_string(i));
            addChild(dot, 10);
            indicators_.push_back(dot.get());
        }
        pages_->addEventListener([this](engine::ui::PageView*, engine::ui::PageView::EventType) { showIndicators(); });
    }
    buildNextPage();
    // The first page is already built. With 3 pages 2 are left, one run and 1 repeat, hence
    // pageTotal_ - 2; the test keeps that subtraction from going below zero.
    if (pageTotal_ > 1) {
        schedule([this](float) { buildNextPage(); }, kPageSeconds, static_cast<unsigned>(pageTotal_ - 2), kPageSeconds,
                 kBuildKey);
    }
    return true;
}

std::size_t GameDesk::pagesBuilt() const
{
    return pages_ != nullptr ? pages_->getPages().size() : 0;
}

void GameDesk::buildNextPage()
{
    // The number of pages in the view is also the index of the next one to build, which holds
    // because init took the template page out.
    const std::size_t p = pagesBuilt();
    if (p >= pageTotal_) {
        return;
    }
    engine::Ptr<engine::Node> page = pageTemplate_->clone();
    page->setName("Page_" + std::to_string(p));
    const engine::Size cellSize = cellTemplate_->getContentSize();
    for (std::size_t k = 0; k < kDesksPerPage; ++k) {
        const std::size_t index = p * kDesksPerPage + k;
        if (index >= desks_.size()) {
            break;
        }
        engine::Ptr<engine::Node> cell = cellTemplate_->clone();
        // Names count from 1: on the second page (p = 1) the cell k = 2 has index 8 and the name
        // Desk_9, matching deskNo + 1 in showDesk.
        cell->setName("Desk_" + std::to_string(index + 1));
        // Three across, two down, from the top left.
        cell->setPosition(cellTemplate_->getPositionX() + static_cast<float>(k % 3) * cellSize.width,
                          cellTemplate_->getPositionY() - static_cast<float>(k / 3) * cellSize.height);
        // The cell keeps the address of its desks_ element, so onDesk reads the current counts.
        // init has added every desk by now; adding one later could move the elements and leave
        // stale addresses in the cells.
        cell->setUserData(&desks_[index]);
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(cell.get())) {
            widget->setTouchEnabled(true);
            addPressFeedback(widget, [this](engine::ui::Widget* w) { onDesk(w); });
        }
        page->addChild(cell);
    }
    pages_->addPage(page);
    // Filled only now, because showDesk finds a cell by name from this layer and so needs the page
    // to be in the view.
    for (std::size_t k = 0; k < kDesksPerPage && p * kDesksPerPage + k < desks_.size(); ++k) {
        showDesk(desks_[p * kDesksPerPage + k]);
    }
}

void GameDesk::showDesk(const tagDeskInfo& desk)
{
    engine::Node* cell = findChildByName("Desk_" + std::to_string(desk.deskNo + 1));
    if (cell == nullptr) {
        return; // its page is not built yet
    }
    cell->findChildByName<engine::ui::Text>("Text_deskName")->setString(printed("%d号桌", desk.deskNo + 1));
    cell->findChildByName<engine::ui::Text>("Text_count")
        ->setString(printed("%d / %d", static_cast<int>(desk.people), static_cast<int>(desk.seats)));
    // Whole-number division drops the fraction: 3 people at 8 seats give 300 / 8 = 37. A desk
    // without seats shows 0 instead of dividing by zero.
    const float percent = desk.seats > 0 ? static_cast<float>(desk.people * 100 / desk.seats) : 0.0f;
    cell->findChildByName<engine::ui::LoadingBar>("LoadingBar_count")->setPercent(percent);
    cell->findChildByName<engine::ui::Text>("Text_people")
        ->setString(printed("%d人在玩", static_cast<int>(desk.people)));
    cell->findChildByName<engine::ui::Text>("Text_Limit")->setString(moneyLimitText(desk.minMoney, desk.maxMoney));
    if (engine::Node* lock = cell->findChildByName("Image_Lock")) {
        lock->setVisible(desk.locked);
    }
}

void GameDesk::refresh()
{
    QMRoomLogic* session = QMRoomLogic::getInstance();
    for (tagDeskInfo& desk : desks_) {
        desk.people = peopleAt(desk.deskNo, desk.seats);
        desk.locked = session->isDeskPassword(desk.deskNo);
        showDesk(desk);
    }
}

void GameDesk::onRoomDeskLock(unsigned char deskNo)
{
    refresh();
    // The desk named here is set to full whatever the session reported to refresh, until the next
    // refresh counts it again. In an auto-desk room desks_ is empty and nothing happens.
    if (deskNo < desks_.size()) {
        desks_[deskNo].people = desks_[deskNo].seats;
        showDesk(desks_[deskNo]);
    }
}

void GameDesk::onRoomDeskUnLock(unsigned char /*deskNo*/)
{
    refresh();
}

void GameDesk::onRoomDeskUserCountChanged()
{
    refresh();
}

void GameDesk::showIndicators()
{
    const long current = pages_->getCurrentPageIndex();
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i]->setTexture(static_cast<long>(i) == current ? kIndicatorOn : kIndicatorOff);
    }
}

void GameDesk::enable()
{
    enabled_ = true;
    unschedule(kPauseKey);
}

void GameDesk::prompt(const std::string& text, bool closeAfter)
{
    auto layer = GamePromptLayer::create();
    if (!layer) {
        return;
    }
    layer->showPrompt(text);
    if (closeAfter) {
        // A weak pointer, so that confirming the prompt does nothing if the list is gone by then.
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        layer->setCallBack([weak] {
            if (auto self = std::static_pointer_cast<GameDesk>(weak.lock())) {
                self->closeDeskList();
            }
        });
    }
}

void GameDesk::autoChoose()
{
    const std::uint8_t desk = chooseDesk(room_.deskPeopleCount, room_.deskCount);
    if (desk == kInvalidDeskNo) {
        prompt(kFullRoomText, true);
        return;
    }
    enabled_ = false;
    logic_.requestSit(desk, "");
}

void GameDesk::onDesk(engine::ui::Widget* cell)
{
    if (!enabled_ || closing_) {
        return;
    }
    auto* desk = static_cast<tagDeskInfo*>(cell->getUserData());
    if (desk == nullptr) {
        return;
    }
    QMUiSound::play(QMUiSound::kButton);
    if (!QMRoomLogic::getInstance()->isConnect()) {
        auto layer = GamePromptLayer::create();
        if (layer) {
            layer->showPrompt(kOfflineText);
            layer->setCallBack([] {
                QMRoomLogic::getInstance()->close();
                GameMenu::createMenu();
            });
        }
        return;
    }
    enabled_ = false;
    // The timer ends the pause if no answer to the sit arrives. enable cancels it when one does,
    // so that an old timer cannot cut a later pause short.
    scheduleOnce([this](float) { enabled_ = true; }, kPauseSeconds, kPauseKey);
    if (desk->people >= desk->seats) {
        prompt(kFullDeskText, false);
        return;
    }
    if (!desk->locked) {
        logic_.requestSit(desk->deskNo, "");
        return;
    }
    auto dialog = GamePasswordInput::create();
    if (!dialog) {
        enable();
        return;
    }
    const engine::Size screen = getLayerSize();
    dialog->setPosition(screen.width / 2, screen.height / 2);
    const std::uint8_t deskNo = desk->deskNo;
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // The dialog hangs in the running scene, not in this list, and may still be open when the list
    // is gone. It therefore holds a weak pointer and a copy of the desk number instead of the
    // desk's address.
    dialog->setEnterCallBack([weak, deskNo](const std::string& password) {
        if (auto self = std::static_pointer_cast<GameDesk>(weak.lock())) {
            self->logic_.requestSit(deskNo, password);
        }
    });
    if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene()) {
        scene->addChild(dialog, 1000, "GamePasswordInput");
    }
}

void GameDesk::onRoomSitCallback(bool success, const std::string& message, unsigned int /*roomID*/,
                                 unsigned char deskNo, unsigned char /*deskStation*/)
{
    enable();
    // An auto-desk room has no list to go back to, so confirming a failure closes the layer there;
    // otherwise the player can pick another desk.
    if (!success) {
        prompt(message, autoDesk_);
        return;
    }
    const tagComRoomInfo* room = QMRoomLogic::getInstance()->getCurrentRoom();
    if (room == nullptr) {
        prompt(kNoRoomText, autoDesk_);
        return;
    }
    // Stopped before the table starts, and started again if it does not, so that the list goes on
    // receiving notifications.
    logic_.stop();
    if (!QMGameCreator::getInstance()->startGameClient(room->uNameID, deskNo, true)) {
        logic_.start();
        prompt(kStartFailedText, autoDesk_);
    }
}

void GameDesk::closeDeskList()
{
    if (closing_) {
        return;
    }
    // Makes a second call return early and onDesk ignore taps during the fade. The page timer ends
    // here too, so no page is added meanwhile.
    closing_ = true;
    unschedule(kBuildKey);
    logic_.stop();
    QMRoomLogic::getInstance()->close();
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    runAction(engine::Sequence::create({engine::FadeOut::create(kCloseSeconds), engine::CallFunc::create([weak] {
                                            auto self = std::static_pointer_cast<GameDesk>(weak.lock());
                                            if (!self) {
                                                return;
                                            }
                                            // self keeps the list alive to the end of this
                                            // function even if removeFromParent drops the last
                                            // other owner. The callable runs after the removal,
                                            // when the list has already left its parent.
                                            std::function<void()> close = self->close_;
                                            self->removeFromParent();
                                            if (close) {
                                                close();
                                            }
                                        })}));
}

} // namespace QM
