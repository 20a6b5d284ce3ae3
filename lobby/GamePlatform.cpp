/*
 * Builds and runs the lobby: the top bar, the buttons, the notice bar, and the lists and dialogs
 * placed above them. createPlatform and returnPlatform make the scene and ask for a list; the list
 * callbacks then open the game list or the room hub, from which the desk list follows. init also
 * sends web requests and reward queries, answered in onHttpResponse and onRewardAnswer. The
 * player's figures live in the session's loginResult, shared by the lobby and its dialogs.
 * Callbacks given to dialogs mostly hold the lobby weakly, because they may run after it has gone.
 */
#include "lobby/GamePlatform.h"

// Index of this file
//   1. Scenes and building
//   2. Game and room lists, the desk list
//   3. Lobby buttons, the back key
//   4. Money, the notice bar, the platform session
//   5. Web requests and the head picture
//   6. Reward states and the jumping buttons
//   7. Contest reminder

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "common/bridge/Operator.h"
#include "common/config/AppConfig.h"
#include "common/config/PlatformConfig.h"
#include "common/config/QMSettings.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/LoadingLayer.h"
#include "common/ui/QMUiSound.h"
#include "common/ui/UserHead.h"
#include "common/util/QMConverCode.h"
#include "engine/ActionEase.h"
#include "engine/Actions.h"
#include "engine/Configuration.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"
#include "engine/UserDefaults.h"
#include "engine/ui/Text.h"
#include "lobby/ChooseRoom.h"
#include "lobby/GameBankLayer.h"
#include "lobby/GameOnlineReward.h"
#include "lobby/GameRankingList.h"
#include "lobby/GameRechargeRebate.h"
#include "lobby/GameRecordLists.h"
#include "lobby/GameRuleLayer.h"
#include "lobby/NoticeList.h"
#include "lobby/GameDesk.h"
#include "lobby/GameExitLayer.h"
#include "lobby/GameLists.h"
#include "lobby/GameMenu.h"
#include "lobby/GameNotice.h"
#include "lobby/GameRoom.h"
#include "lobby/GameSetLayer.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "room/QMRoomLogic.h"

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/time.h>

namespace QM {

using engine::ui::Widget;

namespace {

constexpr const char* kPageKey = "gamePageIdx";
constexpr const char* kMaleHead = "platform/head/men_head.png";
constexpr const char* kFemaleHead = "platform/head/women_head.png";
constexpr const char* kHeadFrame = "platform/head/user_head_frame.png";
// showHead and onHeadDownloaded find the head under "Image_Head_bg" by this name instead of
// keeping a pointer to it.
constexpr const char* kHeadName = "PlatformHead";
constexpr const char* kGuardKey = "GamePlatform.clickGuard";
constexpr const char* kCountdownKey = "GamePlatform.rewardCountdown";
constexpr const char* kContestKey = "GamePlatform.contest";
// The tag tells the jump from other actions on the same button, so startJump and isJumping can see
// whether it already runs.
constexpr int kJumpTag = 0x4A4D; // the jump's action tag
constexpr float kJumpHeight = 40.0f;

constexpr QMSettings::Name kSalesAgentSetting{"sales_agent", "VELMORA_SALES_AGENT"};

// The reward-state messages on the platform connection.
constexpr std::uint32_t kMainOnlineReward = 135;
constexpr std::uint32_t kMainRebate = 88;
constexpr std::uint32_t kMainLottery = 134;
// The least body length that covers the last field read: a u32 at 8 ends at byte 12, and the i64
// of the rebate answer at 12 ends at byte 20.
constexpr std::size_t kOnlineRewardBytes = 12; // u32 at 4 and 8
constexpr std::size_t kRebateBytes = 20;       // i64 at 12

// Contest slots of the user-default store (the contest screens fill them).
constexpr int kContestSlots = 10;
// contestTick prompts for signed-up slots and the player's choice moves the slot to one of the two
// marks below, so an answered contest is not asked about again.
constexpr int kMarkSignedUp = 2;
constexpr int kMarkEntering = 3;
constexpr int kMarkDeclined = 4;

// init fails when the scene lacks one of the names in these two tables. onLobbyButton chooses its
// action by the same names, and a name without a branch there, such as "Button_store", shows
// kUnfinishedText.
const char* const kTopButtons[] = {"Button_BuyCard", "Button_notice", "Button_sign",     "Button_exit",
                                   "Button_service", "Button_set",    "Button_exchange", "Button_popularize"};
const char* const kBottomButtons[] = {"Button_friend", "Button_task", "Button_activity",
                                      "Button_store",  "Button_rank", "Button_bank"};

// The pattern must hold exactly one conversion, and it must be for a long long. Text beyond 63
// characters is cut off.
std::string format(const char* pattern, long long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Reads the lowest byte first, one byte at a time, so neither the alignment of the body nor the
// byte order of the machine matters. The bytes 10 27 00 00 (hex) give 10000.
std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The halves are joined as unsigned values, so shifting the upper one cannot run into a sign bit;
// the sign appears in the last cast. Eight bytes of FF give -1.
std::int64_t readI64(const std::uint8_t* p)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(readU32(p)) | static_cast<std::uint64_t>(readU32(p + 4))
                                                                                  << 32);
}

GamePlatform* runningLobby()
{
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // While the lobby slides in, the running scene is the transition: the lobby is the scene coming in.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene)) {
        scene = transition->getInScene().get();
    }
    // createScene gives the scene and the lobby layer the same name. A scene whose lobby could not
    // be built carries the name too, but has no such child, so the lookup below returns null.
    if (scene == nullptr || scene->getName() != GamePlatform::kName) {
        return nullptr;
    }
    return dynamic_cast<GamePlatform*>(scene->getChildByName(GamePlatform::kName));
}

} // namespace

// The lobby's own watch of the platform session: a lost connection and platform news reach the lobby once, whichever
// request object is running.
class GamePlatform::SessionWatch final : public IPlatformMessageDelegate
{
public:
    explicit SessionWatch(GamePlatform& lobby) : lobby_(lobby) {}
    // The session is given a plain pointer to this object, so the destructor withdraws it even
    // when the lobby goes without an onExit.
    ~SessionWatch() { QMPlatformLogic::getInstance()->removeObserver(this); }
    void start() { QMPlatformLogic::getInstance()->addObserver(this); }
    void stop() { QMPlatformLogic::getInstance()->removeObserver(this); }

    void I_P_M_DisConnect() override { lobby_.platformLost(QMPlatformLogicBase::kDisconnectText); }
    void I_P_M_NewsSys(MSG_GR_RS_NormalTalk* news) override
    {
        // The record's text is GB2312, while platformNews takes UTF-8.
        lobby_.platformNews(QMConverCode::GB2312ToUtf8(recordText(news->szMessage)));
    }

private:
    GamePlatform& lobby_;
};

// =====================================================================================================================
// 1. Scenes and building
// =====================================================================================================================

std::string GamePlatform::salesAgent()
{
    return QMSettings::getInstance().getString(kSalesAgentSetting, "");
}

// A scene comes back even when the lobby cannot be built; it is then empty. Callers therefore look
// the lobby up by name and test for null before they use it.
engine::Ptr<engine::Scene> GamePlatform::createScene()
{
    auto scene = engine::Scene::create();
    scene->setName(kName);
    auto layer = engine::makeInit<GamePlatform>();
    if (layer) {
        layer->setName(kName);
        scene->addChild(layer);
    } else {
        QMLog::logError("GamePlatform: the lobby cannot be built");
    }
    return scene;
}

void GamePlatform::createPlatform()
{
    auto scene = createScene();
    // With an empty scene no list is requested, but the scene change below still takes place.
    if (auto* lobby = dynamic_cast<GamePlatform*>(scene->getChildByName(kName))) {
        lobby->requestGameList();
    }
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInR::create(kSlideSeconds, scene));
    engine::UserDefaults& store = engine::UserDefaults::shared();
    // The stored page goes back to 0 on this way into the lobby; returnPlatform leaves it as it
    // is.
    store.setInt(kPageKey, 0);
    store.flush();
}

void GamePlatform::returnPlatform(int layerType)
{
    auto scene = createScene();
    auto* lobby = dynamic_cast<GamePlatform*>(scene->getChildByName(kName));
    if (lobby != nullptr) {
        // Type 1 goes straight back to the desks of the room the player was in. Other values ask
        // for the room list, whose answer opens the room hub. openDeskList ignores a null room, so
        // the lobby then appears without a list.
        if (layerType == 1) {
            lobby->openDeskList(QMRoomLogic::getInstance()->getCurrentRoom());
        } else {
            lobby->requestRoomList();
        }
    }
    engine::Director::getInstance()->replaceScene(scene);
}

GamePlatform::GamePlatform() : roomList_(this), gameList_(this), watch_(std::make_unique<SessionWatch>(*this)) {}

GamePlatform::~GamePlatform()
{
    // createPlatform and returnPlatform may start a list request before the lobby is on stage. A
    // lobby dropped before it was entered has had no onExit, so the stops are repeated here.
    roomList_.stop();
    gameList_.stop();
    forgetRewardHandlers();
    QMHttpRequest::getInstance()->removeObserver(this);
    // Withdraws what was registered under this object, such as the share request of
    // "Button_friend", which passes the lobby as its owner.
    Operator::sharedOperator()->cancelPending(this);
    AppLifecycle::shared().uninstallForegroundCallback(foregroundId_);
}

bool GamePlatform::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    enableKeyboard();
    {
        timeval now{};
        ::gettimeofday(&now, nullptr);
        // Milliseconds rather than seconds, so two lobbies built within the same second still seed
        // std::rand differently. The cast drops the upper bits, which does not matter for a seed.
        std::srand(static_cast<unsigned>(now.tv_sec * 1000 + now.tv_usec / 1000));
    }
    QMAudioEngine::getInstance()->playBackgroundMusic("platform/sound/background.mp3", true);
    schedule([this](float dt) { contestTick(dt); }, 1.0f, kContestKey);

    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GamePlatform: %s cannot be loaded", kSceneFile);
        return false;
    }
    for (const char* name : kTopButtons) {
        auto* button = getChild<Widget>(name);
        if (button == nullptr) {
            QMLog::logError("GamePlatform: %s lacks \"%s\"", kSceneFile, name);
            return false;
        }
        button->addTouchEventListener([this](Widget* w, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) {
                onLobbyButton(w);
            }
        });
    }
    for (const char* name : kBottomButtons) {
        auto* button = getChild<Widget>(name);
        if (button == nullptr) {
            QMLog::logError("GamePlatform: %s lacks \"%s\"", kSceneFile, name);
            return false;
        }
        button->addTouchEventListener([this](Widget* w, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) {
                onLobbyButton(w);
            }
        });
    }
    // Later code uses these nodes without testing for null, as refreshTopBar does a few lines on,
    // so a scene lacking one of them is refused here.
    for (const char* name : {"Text_nickName", "Text_money", "Text_fangka", "Text_id", "Image_Head_bg", "_NoticeBG",
                             "Text_1", "Panel_Up", "Panel_Down"}) {
        if (getChild(name) == nullptr) {
            QMLog::logError("GamePlatform: %s lacks \"%s\"", kSceneFile, name);
            return false;
        }
    }
    // Room cards are not part of the login result. The label shows the initial roomCards_ until
    // the "GetUserProps" answer brings the count.
    refreshTopBar();

    noticeBg_ = getChild("_NoticeBG");
    auto notice = GameNotice::createGameNotice(kNoticeBackground);
    if (notice) {
        notice->setIgnoreAnchorPointForPosition(false);
        notice->setAnchorPoint({0, 0});
        notice->setPosition(getChild("Text_1")->getPositionX() + 20, 10);
        notice->setName("GameNotice");
        noticeBg_->addChild(notice);
        notice_ = notice.get();
        // The bar hides itself when its queue runs dry. platformNews and the "noticeBar" answer
        // make it visible again when they post a text.
        notice_->setCallBack([this] { noticeBg_->setVisible(false); });
    }
    noticeBg_->setVisible(true);

    QMHttpRequest* http = QMHttpRequest::getInstance();
    // Observing begins before the first request, so that its answer finds the lobby registered.
    // The destructor ends it.
    http->addObserver(this);
    http->request(QMWebApi::noticeBar(PlatformConfig::getNoticeUrl()));
    if (notice_ != nullptr) {
        for (int i = 0; i < kWelcomeCount; ++i) {
            // Repeat 1 means two showings, so the welcome text runs twice kWelcomeCount times in
            // total, mixed with whatever news is queued meanwhile.
            notice_->postMessage(kWelcomeText, 1);
        }
    }
    http->request(QMWebApi::module(PlatformConfig::getEditUrl()));
    queryRewardStates();
    http->request(
        QMWebApi::getUserProps(PlatformConfig::getUserProps(), QMPlatformLogic::getInstance()->loginResult.userId));
    showHead();
    // Opened at 102, the order also used for the game list and the room hub. The notice button
    // uses 104 instead, which lies above the desk list at 103.
    openNoticeList(102);
    return true;
}

void GamePlatform::openNoticeList(int zOrder)
{
    // The name marks the open list, so pressing the button while the list of init is still there
    // does not add a second one.
    if (findChildByName("NoticeList") != nullptr) {
        return;
    }
    if (auto notices = NoticeList::create()) {
        notices->setName("NoticeList");
        notices->setPosition(getLayerSize().width / 2, getLayerSize().height / 2);
        addChild(notices, zOrder);
    }
}

// Takes a reward dialog of either type, as long as it offers setMoneyCallback and
// setCloseCallback. It centres the dialog and routes its results back into the lobby.
template <class Reward>
void GamePlatform::wireReward(Reward& reward)
{
    reward.setPosition(getLayerSize().width / 2, getLayerSize().height / 2);
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    reward.setMoneyCallback([weak](std::int64_t money) {
        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock())) {
            self->walletChanged(money);
        }
    });
    // The lobby gave up its reward handlers before the dialog opened. Querying again on close
    // registers them anew and brings the button hints up to date with what was claimed.
    reward.setCloseCallback([weak] {
        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock())) {
            self->queryRewardStates();
        }
    });
}

void GamePlatform::onEnter()
{
    QMLayer::onEnter();
    // Paired with the stop in onExit, so a lobby that is not on stage does not react to a lost
    // connection or to news.
    watch_->start();
}

void GamePlatform::onEnterTransitionDidFinish()
{
    QMLayer::onEnterTransitionDidFinish();
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // Coming back to the foreground runs showHead again, which asks for the head picture anew. The
    // callback is registered outside the lobby and so holds it weakly.
    foregroundId_ = AppLifecycle::shared().installForegroundCallback([weak] {
        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock())) {
            self->showHead();
        }
    });
}

void GamePlatform::onExit()
{
    // Undoes onEnter and onEnterTransitionDidFinish and ends both list requests. The web observer
    // and the reward handlers stay until the destructor.
    watch_->stop();
    roomList_.stop();
    gameList_.stop();
    AppLifecycle::shared().uninstallForegroundCallback(foregroundId_);
    // Cleared so that the destructor does not hand the old id in a second time.
    foregroundId_ = 0;
    QMLayer::onExit();
}

void GamePlatform::refreshTopBar()
{
    const MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    getChild<engine::ui::Text>("Text_nickName")->setString(QMConverCode::GB2312ToUtf8(recordText(me.nickName)));
    getChild<engine::ui::Text>("Text_money")->setString(format("%lld", static_cast<long long>(me.money)));
    getChild<engine::ui::Text>("Text_fangka")->setString(format("%lld", static_cast<long long>(roomCards_)));
    getChild<engine::ui::Text>("Text_id")->setString(format("ID:%lld", me.userId));
}

void GamePlatform::showPrompt(const std::string& text)
{
    if (auto prompt = GamePromptLayer::create()) {
        prompt->showPrompt(text);
    }
}

// =====================================================================================================================
// 2. Game and room lists, the desk list
// =====================================================================================================================

void GamePlatform::requestGameList()
{
    // The list may have been stopped since its last use: onPlatformGameListCallback stops it when
    // it goes straight on to the rooms. Starting it again here lets callers ask without knowing
    // its state.
    gameList_.start();
    gameList_.requestGameList();
}

void GamePlatform::requestRoomList()
{
    roomList_.start();
    roomList_.requestRoomList();
}

void GamePlatform::onPlatformGameListCallback(bool success, const std::string& message)
{
    // Whoever asked may have put up the loading layer, so a failure has to take it down before the
    // message is shown, or the lobby would stay covered.
    if (!success) {
        LoadingLayer::removeLoading(this);
        showPrompt(message);
        return;
    }
    // With more than one registered game the player chooses from a list. Otherwise there is
    // nothing to choose, and the code below the block asks for the rooms at once; the loading
    // layer then stays until the room answer removes it.
    if (QMGameCreator::getInstance()->getRegistGameCount() > 1) {
        LoadingLayer::removeLoading(this);
        // The tag test lets a repeated answer leave the open list alone.
        if (getChildByTag(kTagGames) == nullptr) {
            auto games = GameLists::create();
            if (games) {
                games->setPosition(0, 0);
                games->setOpacity(0);
                games->runAction(engine::FadeIn::create(kFadeSeconds));
                engine::WeakPtr<engine::Node> weak = weak_from_this();
                games->setCallables(
                    [weak] {
                        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock())) {
                            LoadingLayer::createLoading(self.get(), "", 22, "");
                            self->requestRoomList();
                        }
                    },
                    [weak] {
                        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock())) {
                            self->fadeNotice(true);
                        }
                    });
                // The list needs both marks: enterContestDirectly looks it up by name, the other
                // callbacks by tag.
                addChild(games, 102, "gamesLayer");
                games->setTag(kTagGames);
                // A contest the player chose to enter takes the player there at once.
                engine::UserDefaults& store = engine::UserDefaults::shared();
                // The first slot with the entering mark wins. The loop must end there, because
                // enterContestDirectly removes the list that was just added. The mark comes from
                // the contest prompt, which stores it before it asks for the game list.
                for (int i = 0; i < kContestSlots; ++i) {
                    if (store.getInt("MARK_" + std::to_string(i), 0) == kMarkEntering) {
                        unschedule(kContestKey);
                        contestIndex_ = i;
                        enterContestDirectly();
                        break;
                    }
                }
            }
        }
        return;
    }
    gameList_.stop();
    requestRoomList();
}

void GamePlatform::onPlatformGameUserCountCallback(unsigned nameId, unsigned count)
{
    // Counts may arrive when no game list is open; the cast then yields null and the count is
    // dropped.
    if (auto* games = dynamic_cast<GameLists*>(getChildByTag(kTagGames))) {
        games->updateGamePeopleCount(nameId, count);
    }
}

void GamePlatform::onPlatformRoomListCallback(bool success, const std::string& message)
{
    if (!success) {
        LoadingLayer::removeLoading(this);
        showPrompt(message);
        return;
    }
    LoadingLayer::removeLoading(this);
    openChooseRoom();
}

void GamePlatform::openChooseRoom()
{
    // Closing the desk list asks for the rooms again while the hub may still lie beneath it. That
    // hub is shown again instead of being built a second time.
    if (auto* open = dynamic_cast<ChooseRoom*>(getChildByTag(kTagChooseRoom))) {
        open->showHub();
        return;
    }
    auto hub = ChooseRoom::create();
    if (!hub) {
        return;
    }
    hub->setPosition(0, 0);
    hub->setName("ChooseRoomLayer");
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // The three callables below share this helper. It gives null once the lobby has gone, and
    // otherwise keeps the lobby alive while the callable runs.
    auto lobby = [weak] { return std::static_pointer_cast<GamePlatform>(weak.lock()); };
    // In this order, the callables go back to the game list, open the desks of a room, and fade
    // the notice bar out.
    hub->setCallables(
        [lobby] {
            if (auto self = lobby()) {
                LoadingLayer::createLoading(self.get(), "", 22, "");
                self->roomList_.stop();
                self->requestGameList();
                // The bar comes back only while the upper panel stands below y = 0; otherwise it
                // is left as it is.
                if (self->getChild("Panel_Up")->getPositionY() < 0) {
                    self->fadeNotice(true);
                }
                // The hints on the reward buttons may be out of date by now, so their states are
                // asked for again.
                self->queryRewardStates();
            }
        },
        [lobby](const tagComRoomInfo* room) {
            if (auto self = lobby()) {
                self->openDeskList(room);
            }
        },
        [lobby] {
            if (auto self = lobby()) {
                self->fadeNotice(false);
            }
        });
    addChild(hub, 102, kTagChooseRoom);
}

void GamePlatform::openDeskList(const tagComRoomInfo* room)
{
    // A null room can come from returnPlatform, and the tag test keeps a second press from
    // stacking another desk list on the first.
    if (room == nullptr || getChildByTag(kTagDesk) != nullptr) {
        return;
    }
    auto desks = GameDesk::createDesk(room);
    if (!desks) {
        return;
    }
    desks->setPosition(0, 0);
    desks->setName("gameDeskLayer");
    desks->setOpacity(0);
    desks->runAction(engine::FadeIn::create(kFadeSeconds));
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // Closing the desks asks for the room list; its answer reaches openChooseRoom, which shows the
    // hub again or builds one. After returnPlatform with type 1 there is no hub yet, so that
    // second case does occur.
    desks->setCloseCallBack([weak] {
        auto self = std::static_pointer_cast<GamePlatform>(weak.lock());
        if (!self) {
            return;
        }
        LoadingLayer::createLoading(self.get(), "", 22, "");
        self->requestRoomList();
        if (self->getChild("Panel_Up")->getPositionY() < 0) {
            self->fadeNotice(true);
        }
    });
    // One step above the hub at 102, which can stay open underneath.
    addChild(desks, 103, kTagDesk);
    if (getChild("Panel_Down")->getPositionY() < 0) {
        fadeNotice(true);
    }
}

void GamePlatform::onPlatformRoomUserCountCallback(unsigned roomId, unsigned count)
{
    if (auto* hub = dynamic_cast<ChooseRoom*>(getChildByTag(kTagChooseRoom))) {
        hub->updateRoomPeopleCount(roomId, count);
    }
}

// Closes the desk list when one is open, else the ordinary room list; true when one was closed.
bool GamePlatform::closeDeskOrRoomList()
{
    if (auto* desks = dynamic_cast<GameDesk*>(findChildByName("gameDeskLayer"))) {
        desks->closeDeskList();
        return true;
    }
    if (auto* rooms = dynamic_cast<GameRoom*>(findChildByName("gameRoomLayer"))) {
        rooms->closeRoomList();
        return true;
    }
    return false;
}

// =====================================================================================================================
// 3. Lobby buttons, the back key
// =====================================================================================================================

void GamePlatform::onLobbyButton(Widget* widget)
{
    if (!clickEnabled_) {
        return;
    }
    // One flag guards the buttons wired in init, so after a press on one of them the others are
    // dead too until kClickGuardSeconds have passed. The contest code sets the flag back early
    // when it moves the player on.
    clickEnabled_ = false;
    scheduleOnce([this](float) { clickEnabled_ = true; }, kClickGuardSeconds, kGuardKey);
    QMUiSound::play(QMUiSound::kButton);
    const std::string& name = widget->getName();
    if (name == "Button_BuyCard") {
        showPrompt(std::string(kBuyCardText) + salesAgent() + kBuyCardWarning);
    } else if (name == "Button_return") {
        widget->setEnabled(false);
        fadeNotice(false);
        if (!closeDeskOrRoomList()) {
            if (auto* hub = dynamic_cast<ChooseRoom*>(getChildByTag(kTagChooseRoom))) {
                hub->closeHub();
            }
        }
    } else if (name == "Button_exit") {
        // The exit button goes back one level per press: first the desk or room list, then the
        // hub, and at last the exit dialog.
        if (closeDeskOrRoomList()) {
            return;
        }
        auto* hub = dynamic_cast<ChooseRoom*>(getChildByTag(kTagChooseRoom));
        // The hub is closed only when several games are registered, because with a single one
        // there is no game list behind it to return to. In that case the exit dialog opens
        // instead.
        if (hub != nullptr && QMGameCreator::getInstance()->getRegistGameCount() > 1) {
            hub->closeHub();
            return;
        }
        openExit();
    } else if (name == "Button_notice") {
        openNoticeList(104);
    } else if (name == "Button_sign") {
        // The record list and the ranking list share kTagRank, so while one is open the button of
        // the other does nothing.
        if (getChildByTag(kTagRank) == nullptr) {
            if (auto records = GameRecordLists::create()) {
                records->openRank(this, {getLayerSize().width, 0}, 104, kTagRank);
            }
        }
    } else if (name == "Button_rank") {
        if (getChildByTag(kTagRank) == nullptr) {
            if (auto rank = GameRankingList::create()) {
                rank->openRank(this, {getLayerSize().width, 0}, 104, kTagRank);
            }
        }
    } else if (name == "Button_service") {
        if (getChildByTag(kTagRule) == nullptr) {
            if (auto rule = GameRuleLayer::create()) {
                rule->showGameRuleLayer(this, 104, kTagRule);
            }
        }
    } else if (name == "Button_task") {
        // This has to happen before the dialog is created. Its init registers a handler for the
        // same state message, and removal goes by message id, so forgetting afterwards would take
        // away the dialog's handler.
        forgetRewardHandlers();
        if (getChildByTag(kTagOnlineReward) == nullptr) {
            if (auto reward = GameOnlineReward::create()) {
                wireReward(*reward);
                reward->setName("onlineReward");
                addChild(reward, 104, kTagOnlineReward);
            }
        }
    } else if (name == "Button_activity") {
        // The same order as for "Button_task". The handlers of the three reward messages go
        // together, and wireReward's close callback brings them back. A countdown already running
        // in the lobby goes on, since it needs no further answer.
        forgetRewardHandlers();
        if (getChildByTag(kTagRebate) == nullptr) {
            if (auto rebate = GameRechargeRebate::create()) {
                wireReward(*rebate);
                rebate->setName("rebateLayer");
                addChild(rebate, 104, kTagRebate);
            }
        }
    } else if (name == "Button_bank") {
        if (getChildByTag(kTagBank) == nullptr) {
            if (auto bank = GameBankLayer::createGameBank()) {
                // The bank reports changes to the lobby through this delegate instead of through
                // callables.
                bank->setChangeDelegate(this);
                bank->openBank(this, {0, 0}, 104, kTagBank);
            }
        }
    } else if (name == "Button_set") {
        if (getChildByTag(kTagSet) == nullptr) {
            if (auto set = GameSetLayer::create(false)) {
                set->showSet(this, 104, kTagSet);
            }
        }
    } else if (name == "Button_friend") {
        const PlatformConfig* config = PlatformConfig::getInstance();
        // Sharing is offered for one app key. With another key, or with no configuration at all,
        // the player gets the text of the last branch.
        if (config != nullptr && config->getAppKey() == AppConfig::kAppKey) {
            engine::WeakPtr<engine::Node> weak = weak_from_this();
            // The lobby is passed as the owner of the request, which is what lets the destructor
            // cancel it. The outcome callback holds the lobby weakly as well.
            Operator::sharedOperator()->Shared(
                "weixin", "testshared",
                [weak](const std::string& outcome) {
                    auto self = std::static_pointer_cast<GamePlatform>(weak.lock());
                    // Only a share the host reports as done is called done.
                    if (self && outcome == "1") {
                        self->showPrompt(kShareDoneText);
                    }
                },
                this);
        } else {
            showPrompt(kShareElsewhereText);
        }
    } else {
        showPrompt(kUnfinishedText);
    }
}

void GamePlatform::openExit()
{
    if (dynamic_cast<GameExitLayer*>(getChildByTag(kTagExit)) != nullptr) {
        return;
    }
    if (auto exit = GameExitLayer::create()) {
        exit->setPosition(0, 0);
        // Far above the lists and dialogs, which use 102 to 104, so the question of leaving is not
        // covered by one of them.
        addChild(exit, 100000001, kTagExit);
    }
}

void GamePlatform::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/)
{
    if (key != engine::KeyCode::Back) {
        return;
    }
    // The open dialogs, in the order the back key closes them. (The ranking list, bank, store and reward dialogs
    // take their places in this order, tags 1012, 1004, 1002, 1014 and 1015, when they exist.)
    if (auto* set = dynamic_cast<GameSetLayer*>(getChildByTag(kTagSet)); set != nullptr && !set->isClosing()) {
        set->closeSet();
        return;
    }
    // The ranking list closes with the back key; the record list under the same tag does not.
    if (auto* rank = dynamic_cast<GameRankingList*>(getChildByTag(kTagRank)); rank != nullptr) {
        rank->closeRanking();
        return;
    }
    if (auto* bank = dynamic_cast<GameBankLayer*>(getChildByTag(kTagBank)); bank != nullptr) {
        bank->closeBank();
        return;
    }
    if (auto* reward = dynamic_cast<GameOnlineReward*>(getChildByTag(kTagOnlineReward)); reward != nullptr) {
        reward->closeReward();
        return;
    }
    if (auto* rebate = dynamic_cast<GameRechargeRebate*>(getChildByTag(kTagRebate)); rebate != nullptr) {
        rebate->closeRebate();
        return;
    }
    // The key answers an open exit dialog with its "no". The return stands outside the inner test,
    // so a press during the closing animation is swallowed and does not fall through to openExit.
    if (auto* exit = dynamic_cast<GameExitLayer*>(getChildByTag(kTagExit)); exit != nullptr) {
        if (!exit->isClosing()) {
            exit->callBackNo();
        }
        return;
    }
    // Lists are not looked at here: with the game, room or desk list open but no dialog, the back
    // key asks about leaving.
    openExit();
}

// =====================================================================================================================
// 4. Money, the notice bar, the platform session
// =====================================================================================================================

void GamePlatform::walletChanged(std::int64_t money)
{
    // The session's copy and the label change together. refreshTopBar and the bank and reward code
    // work from the session, so changing the label alone would leave them on the old balance.
    QMPlatformLogic::getInstance()->loginResult.money = money;
    getChild<engine::ui::Text>("Text_money")->setString(format("%lld", static_cast<long long>(money)));
    getChild<engine::ui::Text>("Text_fangka")->setString(format("%lld", static_cast<long long>(roomCards_)));
}

void GamePlatform::CardChanged(std::int64_t count)
{
    getChild<engine::ui::Text>("Text_fangka")->setString(format("%lld", static_cast<long long>(count)));
}

void GamePlatform::bankChanged(std::int64_t money)
{
    // The top bar has no label for the bank balance, so storing it in the session is enough.
    QMPlatformLogic::getInstance()->loginResult.bankMoney = money;
}

void GamePlatform::lotteryChanged(std::int64_t count)
{
    QMPlatformLogic::getInstance()->loginResult.lotteryCount = static_cast<std::int32_t>(count);
}

void GamePlatform::fadeNotice(bool show)
{
    // A hidden bar has nothing left to show, and fading it would change nothing the player sees.
    // The posting code makes it visible again.
    if (noticeBg_ == nullptr || !noticeBg_->isVisible()) {
        return;
    }
    // A fade still under way is dropped first; otherwise a fade-in and a fade-out could run
    // together and both set the opacity.
    noticeBg_->stopAllActions();
    if (show) {
        noticeBg_->runAction(engine::FadeIn::create(kFadeSeconds));
    } else {
        noticeBg_->runAction(engine::FadeOut::create(kFadeSeconds));
    }
}

void GamePlatform::platformLost(const std::string& message)
{
    // A lost connection can be reported more than once. The flag is not cleared in this class, so
    // one lobby shows one prompt and goes to the menu once.
    if (lost_) {
        return;
    }
    lost_ = true;
    LoadingLayer::removeLoading(this);
    auto prompt = GamePromptLayer::create();
    // Without a prompt there is nothing for the player to confirm, so the menu opens at once;
    // otherwise it opens from the prompt's callback.
    if (!prompt) {
        GameMenu::createMenu();
        return;
    }
    prompt->showPrompt(message);
    prompt->setCallBack([] { GameMenu::createMenu(); });
}

void GamePlatform::platformNews(const std::string& utf8)
{
    if (notice_ == nullptr) {
        return;
    }
    // Both are needed: an empty queue hides the bar through visibility, while fadeNotice hides it
    // through opacity and leaves it marked visible.
    noticeBg_->setVisible(true);
    noticeBg_->setOpacity(255);
    notice_->postMessage(utf8, 1);
}

// =====================================================================================================================
// 5. Web requests and the head picture
// =====================================================================================================================

void GamePlatform::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    // Failed requests and unreadable answers are dropped without a message, so the lobby keeps the
    // values it has.
    if (!succeeded) {
        return;
    }
    // The request object is shared, so answers to other screens' requests may arrive here too.
    // They are sorted out by name before the cost of parsing.
    const bool known = name == "noticeBar" || name == "module" || name == "GetUserProps" || name == "GetHeadImg";
    if (!known) {
        return;
    }
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        return;
    }
    // True only for a JSON string equal to the value: "rs":"1" passes, while the number 1 or a
    // missing member does not. Testing the member and its type first matters, as reading a member
    // that is absent or of another type is an error in rapidjson.
    auto isText = [&doc](const char* key, const char* value) {
        return doc.HasMember(key) && doc[key].IsString() && std::string(doc[key].GetString()) == value;
    };
    if (name == "noticeBar") {
        if (doc.HasMember("list") && doc["list"].IsArray() && !doc["list"].Empty()) {
            // Only the first entry of the list is shown.
            const rapidjson::Value& first = doc["list"][0];
            if (first.IsObject() && first.HasMember("MContent") && first["MContent"].IsString() && notice_ != nullptr) {
                notice_->postMessage(QMConverCode::GB2312ToUtf8(first["MContent"].GetString()), 1);
                noticeBg_->setVisible(true);
            }
        }
    } else if (name == "module") {
        if (doc.HasMember("content") && doc["content"].IsArray()) {
            for (const rapidjson::Value& item : doc["content"].GetArray()) {
                // An entry must carry both switches to count, though only AdrOpen is read. IsTrue
                // accepts the JSON value true alone, so "true" as text or the number 1 turns the
                // module off.
                if (item.IsObject() && item.HasMember("AttrKey") && item["AttrKey"].IsString() &&
                    item.HasMember("IosOpen") && item.HasMember("AdrOpen")) {
                    engine::Configuration::shared().setBool(item["AttrKey"].GetString(), item["AdrOpen"].IsTrue());
                }
            }
        }
    } else if (name == "GetUserProps") {
        if (!isText("rs", "1")) {
            return;
        }
        if (doc.HasMember("PropList") && doc["PropList"].IsArray()) {
            // The prop with id 10 holds the room cards. Ids and counts arrive as text, and entries
            // with other types are skipped. If several entries match, the last one wins; if none
            // does, roomCards_ keeps its value and the label is written with it again.
            for (const rapidjson::Value& prop : doc["PropList"].GetArray()) {
                if (prop.IsObject() && prop.HasMember("PropID") && prop["PropID"].IsString() &&
                    std::atoi(prop["PropID"].GetString()) == 10 && prop.HasMember("HoldCount") &&
                    prop["HoldCount"].IsString()) {
                    roomCards_ = std::strtoll(prop["HoldCount"].GetString(), nullptr, 10);
                }
            }
        }
        getChild<engine::ui::Text>("Text_fangka")->setString(format("%lld", static_cast<long long>(roomCards_)));
    } else if (name == "GetHeadImg") {
        if (!isText("rs", "1") || !doc.HasMember("HeadImg") || !doc["HeadImg"].IsString() || !doc.HasMember("UserId")) {
            return;
        }
        // The id may arrive as text or as a number. Both become text here, so one comparison
        // serves; another type leaves the string empty, which equals no number and ends the
        // branch.
        std::string userId;
        if (doc["UserId"].IsString()) {
            userId = doc["UserId"].GetString();
        } else if (doc["UserId"].IsInt64()) {
            userId = std::to_string(doc["UserId"].GetInt64());
        }
        // Only the player's own head: the address names a picture, the id names the cache entry.
        if (userId != std::to_string(QMPlatformLogic::getInstance()->loginResult.userId)) {
            return;
        }
        engine::HttpRequest request;
        request.url = doc["HeadImg"].GetString();
        request.tag = "pic_" + userId;
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        headDownload_ =
            engine::HttpClient::shared().send(std::move(request), [weak, userId](const engine::HttpResponse& r) {
                // Only the running lobby takes the picture; a lobby left meanwhile has cancelled the transfer.
                GamePlatform* lobby = runningLobby();
                // By the time the picture arrives a newer lobby may be the running one. Comparing
                // the two pointers lets the picture through only when the lobby that asked is
                // still the one running.
                auto self = weak.lock();
                if (lobby != nullptr && self.get() == lobby) {
                    lobby->onHeadDownloaded(userId, r);
                }
            });
    }
}

void GamePlatform::showHead()
{
    const MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    engine::Node* holder = getChild("Image_Head_bg");
    // showHead runs at building and again on each return to the foreground, so an existing head is
    // reused and only its picture is set.
    auto* head = dynamic_cast<UserHead*>(holder->getChildByName(kHeadName));
    if (head == nullptr) {
        auto created = UserHead::create(kHeadFrame);
        if (created) {
            const engine::Size size = holder->getContentSize();
            created->setPosition(size.width / 2, size.height / 2);
            created->setName(kHeadName);
            holder->addChild(created);
            head = created.get();
        }
    }
    if (head != nullptr) {
        // The same form of key as in onHeadDownloaded; the two must agree, or a downloaded picture
        // would not be found here and the default head would come back.
        const std::string key = "CustomHead/" + std::to_string(me.userId) + ".png";
        if (auto texture = engine::Director::getInstance()->getTextureCache()->getTextureForKey(key)) {
            head->setUserHead(texture);
        } else {
            head->setUserHead(me.isMale != 0 ? kMaleHead : kFemaleHead);
        }
    }
    // Sent even when a picture was cached, since the player may have changed it. The answer starts
    // the download, and onHeadDownloaded then replaces what is shown now.
    QMHttpRequest::getInstance()->request(QMWebApi::getHeadImg(PlatformConfig::getWXIsUserInRoom(), me.userId));
}

void GamePlatform::onHeadDownloaded(const std::string& userId, const engine::HttpResponse& response)
{
    if (!response.succeeded) {
        return;
    }
    const std::vector<std::uint8_t> bytes(response.body.begin(), response.body.end());
    const std::string key = "CustomHead/" + userId + ".png";
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    // The old entry goes first, so that the key stands for the new picture and not for the one
    // loaded earlier.
    cache->removeTextureForKey(key);
    auto texture = cache->addImageData(bytes, key);
    if (!texture) {
        QMLog::logWarning("GamePlatform: the head picture is no picture; the default head stays");
        return;
    }
    if (auto* head = dynamic_cast<UserHead*>(getChild("Image_Head_bg")->getChildByName(kHeadName))) {
        head->setUserHead(texture);
    }
}

// =====================================================================================================================
// 6. Reward states and the jumping buttons
// =====================================================================================================================

void GamePlatform::queryRewardStates()
{
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // One handler serves the three queries; onRewardAnswer tells the answers apart by their main
    // id. It returns true even when the lobby has gone or the message is null.
    auto handler = [weak](QMSocketMessage* message) {
        if (auto self = std::static_pointer_cast<GamePlatform>(weak.lock()); self && message != nullptr) {
            self->onRewardAnswer(*message);
        }
        return true;
    };
    // Set together with the registrations below, because forgetRewardHandlers does nothing while
    // it is false. The ids sent here must match the ids removed there.
    rewardHandlers_ = true;
    session->sendData(kMainOnlineReward, 1, nullptr, 0, handler);
    session->sendData(kMainRebate, 3, nullptr, 0, handler);
    session->sendData(kMainLottery, 1, nullptr, 0, handler);
}

void GamePlatform::forgetRewardHandlers()
{
    // An open reward dialog has its own handlers under the same ids. The flag is false by then, so
    // a further button press or the lobby's destructor does not remove them.
    if (!rewardHandlers_) {
        return;
    }
    rewardHandlers_ = false;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    session->removeEventSelector(kMainOnlineReward, 1);
    session->removeEventSelector(kMainRebate, 3);
    session->removeEventSelector(kMainLottery, 1);
}

void GamePlatform::onRewardAnswer(const QMSocketMessage& message)
{
    const std::uint32_t mainId = message.messageHead.bMainID;
    // A negative size becomes 0, so the length tests below reject the message before its body is
    // read.
    const std::size_t size = message.bodySize > 0 ? static_cast<std::size_t>(message.bodySize) : 0;
    if (message.messageHead.bHandleCode != 1) {
        return;
    }
    if (mainId == kMainRebate) {
        if (size < kRebateBytes) {
            return;
        }
        // The hint picture is optional: without it the button still jumps.
        auto* prompt = getChild("Button_activity")->getChildByName("Image_Prompt");
        const bool waiting = readI64(message.body + 12) > 0;
        if (prompt != nullptr) {
            prompt->setVisible(waiting);
        }
        waiting ? startJump("Button_activity") : stopJump("Button_activity");
    } else if (mainId == kMainOnlineReward) {
        if (size < kOnlineRewardBytes) {
            return;
        }
        const std::uint32_t seconds = readU32(message.body + 4);
        const std::uint32_t amount = readU32(message.body + 8);
        auto* prompt = getChild("Button_task")->getChildByName("Image_Prompt");
        // A new answer replaces what the old countdown was waiting for, in whichever case follows.
        // Left running, it could start the jump at the wrong time.
        unschedule(kCountdownKey);
        // Three cases: 0 seconds with an amount means a reward is waiting, 0 seconds with amount 0
        // means there is none, and more seconds mean the hint has to wait for the countdown below.
        if (seconds == 0) {
            const bool waiting = amount != 0;
            if (prompt != nullptr) {
                prompt->setVisible(waiting);
            }
            waiting ? startJump("Button_task") : stopJump("Button_task");
            return;
        }
        if (prompt != nullptr) {
            prompt->setVisible(false);
        }
        stopJump("Button_task");
        // Cut to the largest int, as the counter is signed and a value beyond that would count as
        // already run out.
        rewardCountdown_ = static_cast<int>(std::min<std::uint32_t>(seconds, 0x7FFFFFFF));
        schedule(
            [this](float) {
                // The decrement comes before the test, so a countdown of 3 returns at 2 and 1 and
                // shows the hint on the third tick.
                if (--rewardCountdown_ > 0) {
                    return;
                }
                rewardCountdown_ = 0;
                unschedule(kCountdownKey);
                if (auto* p = getChild("Button_task")->getChildByName("Image_Prompt")) {
                    p->setVisible(true);
                }
                startJump("Button_task");
            },
            1.0f, kCountdownKey);
    }
}

bool GamePlatform::isJumping(const std::string& button) const
{
    const engine::Node* node = findChildByName(button);
    return node != nullptr && node->getActionByTag(kJumpTag) != nullptr;
}

void GamePlatform::startJump(const std::string& button)
{
    engine::Node* node = getChild(button);
    // A second jump on top of a running one would add both movements, so a button that already
    // jumps is left alone.
    if (node == nullptr || node->getActionByTag(kJumpTag) != nullptr) {
        return;
    }
    // The resting height is recorded at the first start and kept for later ones. It is stored as
    // text and turned back into a number by stopJump.
    if (jumpPositions_.count(button) == 0) {
        jumpPositions_[button] = std::to_string(node->getPositionY());
    }
    // One round goes up 40 points and down 40 again, so repeating it does not shift the button. It
    // lasts 0.5 + 0.1 + 0.5 + 0.5 = 1.6 seconds, pauses included.
    auto up = engine::EaseBackIn::create(engine::MoveBy::create(0.5f, {0, kJumpHeight}));
    auto down = engine::EaseElasticOut::create(engine::MoveBy::create(0.5f, {0, -kJumpHeight}));
    auto jump = engine::RepeatForever::create(
        engine::Sequence::create({up, engine::DelayTime::create(0.1f), down, engine::DelayTime::create(0.5f)}));
    jump->setTag(kJumpTag);
    node->runAction(jump);
}

void GamePlatform::stopJump(const std::string& button)
{
    engine::Node* node = getChild(button);
    if (node == nullptr) {
        return;
    }
    // The jump moves by steps relative to where the button is, so stopping halfway leaves it off
    // its place: a button resting at 50 may be caught at 90 and is put back to 50. A button that
    // has not jumped has no entry and is not moved. Other actions on the button end here too.
    node->stopAllActions();
    if (auto it = jumpPositions_.find(button); it != jumpPositions_.end()) {
        node->setPositionY(std::strtof(it->second.c_str(), nullptr));
    }
}

// =====================================================================================================================
// 7. Contest reminder
// =====================================================================================================================

void GamePlatform::contestTick(float /*dt*/)
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    // Seconds since the epoch in UTC; the shift to the stored local time is part of the comparison
    // below.
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int me = QMPlatformLogic::getInstance()->loginResult.userId;
    for (int i = 0; i < kContestSlots; ++i) {
        const std::string n = std::to_string(i);
        if (store.getInt("MARK_" + n, 0) != kMarkSignedUp) {
            continue;
        }
        // UTC+8 is 28800 seconds ahead, so with L as local time the test reads L + 60 >= begin and
        // L - 1 < begin. A contest therefore matches from 60 seconds before its begin up to the
        // begin itself: begin = L + 60 and begin = L pass, L + 61 and L - 1 do not. Text that is
        // no number reads as 0, which lies long past, and is skipped.
        const long long begin = std::strtoll(store.getText("beginTime_" + n).c_str(), nullptr, 10);
        // The stored begin time is local time in UTC+8.
        if (!(now + 28860 >= begin && now + 28799 < begin) || store.getInt("UserID_" + n, 0) != me) {
            continue;
        }
        // The window stays open for about a minute and this method runs once a second, so without
        // stopping the timer a new prompt would appear on each tick.
        unschedule(kContestKey);
        contestIndex_ = i;
        auto prompt = GamePromptLayer::create();
        if (!prompt) {
            return;
        }
        prompt->showPrompt(kContestText);
        // Gives the player a choice; the two callbacks below store it as one of the two answered
        // marks.
        prompt->setPromptCanSelect();
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        prompt->setCallBack([weak, n] {
            auto self = std::static_pointer_cast<GamePlatform>(weak.lock());
            if (!self) {
                return;
            }
            engine::UserDefaults& s = engine::UserDefaults::shared();
            // Stored before the game list is asked for: onPlatformGameListCallback looks for this
            // mark when it opens the list and takes the player into the contest from there.
            s.setInt("MARK_" + n, kMarkEntering);
            s.flush();
            if (self->findChildByName("gameDeskLayer") != nullptr ||
                self->findChildByName("gameRoomLayer") != nullptr) {
                self->clickEnabled_ = true;
                // A desk or room list is open, so the room connection is closed before that list
                // is removed and the way in starts again from the game list.
                QMRoomLogic::getInstance()->close();
                if (auto* desks = self->findChildByName("gameDeskLayer")) {
                    desks->removeFromParent();
                } else if (auto* rooms = self->findChildByName("gameRoomLayer")) {
                    rooms->removeFromParent();
                }
                self->requestGameList();
            } else {
                // With neither list open, the game list may already be on screen and can be used
                // directly.
                self->enterContestDirectly();
            }
        });
        prompt->setCancelCallBack([weak, n] {
            auto self = std::static_pointer_cast<GamePlatform>(weak.lock());
            engine::UserDefaults& s = engine::UserDefaults::shared();
            // The refusal is stored even when the lobby has gone; restarting the reminder is the
            // one part that needs it.
            s.setInt("MARK_" + n, kMarkDeclined);
            s.flush();
            if (self) {
                // The timer is scheduled on the lobby itself, so a plain pointer serves. A shared
                // one would make the lobby keep itself alive through its own timer.
                self->schedule([raw = self.get()](float dt) { raw->contestTick(dt); }, 1.0f, kContestKey);
            }
        });
        // One tick deals with one slot. Other contests due in the same minute wait until the
        // reminder runs again after a refusal.
        return;
    }
}

void GamePlatform::enterContestDirectly()
{
    // The game is chosen before the list's callables run, since they go on to ask for the rooms.
    // It stays chosen even when no game list is open and the method ends early.
    QMGameCreator::getInstance()->setCurrentGame(kContestGameNameId);
    auto* games = dynamic_cast<GameLists*>(getChildByName("gamesLayer"));
    if (games == nullptr) {
        return;
    }
    games->runCallables();
    clickEnabled_ = true;
    // Removed last, because the callables run from the list itself.
    games->removeFromParent();
}

} // namespace QM
