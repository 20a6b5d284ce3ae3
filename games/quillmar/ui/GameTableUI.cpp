/*
 * Builds the card table from a scene file, owns the table logic and turns the logic's callbacks
 * into node changes, sounds and flying cards. loadUI finds the nodes, makes the hand panel, cleans
 * the table and then creates the logic, which starts play; unLoadUI takes back the registrations
 * and frees the logic. Taps travel out through logic_, and callbacks come back with a view seat,
 * where 0 is the local player. Moves are temporary nodes with fixed names under main_; when they
 * land they draw the final state or ask the logic to. resetTableUI stops such moves before it
 * leaves an empty table.
 */
#include "games/quillmar/ui/GameTableUI.h"

#include "base/QMLog.h"
#include "common/bridge/Operator.h"
#include "common/config/AppConfig.h"
#include "common/config/AppLifecycle.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "common/audio/QMAudioEngine.h"
#include "common/ui/GamePromptLayer.h"
#include "common/util/QMConverCode.h"
#include "engine/ActionEase.h"
#include "engine/Actions.h"
#include "engine/AnimatedSprite.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/UserDefaults.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/GameHePaiDialog.h"
#include "games/quillmar/ui/GameResultFinish.h"
#include "games/quillmar/ui/GameResultRound.h"
#include "games/quillmar/ui/HeadPicture.h"
#include "games/quillmar/ui/PokerCard.h"
#include "games/quillmar/ui/SceneRoot.h"
#include "lobby/GameMenu.h"
#include "lobby/GamePlatform.h"
#include "lobby/GameSetLayer.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Index: 0. helpers; 1. building, entering, leaving; 2. buttons, chat, voice, invitation; 3. resets, seats, table
// information, head pictures; 4. the play flow; 5. after the round, leaving the table.

namespace Quillmar {

using engine::Node;
using engine::Ptr;
using engine::Vec2;

// ---------------------------------------------------------------------------------------------------------------------
// 0. Helpers
// ---------------------------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kRoomNumberKey = "Password";
// gameType packs two settings into one byte: the upper four bits choose the scoring, the lower
// four the hu rule. 0x10, for instance, has a scoring bit set and no hu bit.
constexpr std::uint32_t kScoringBits = 0xF0;
constexpr std::uint32_t kHuBits = 0x0F;
constexpr int kFrontZOrder = 10000;
// Flying nodes are children of main_, while dialogs and result screens are children of this layer,
// so this value is not compared with the 200 and 300 below.
constexpr int kFlyingZOrder = 500;
constexpr int kChoiceZOrder = 200;
constexpr int kResultZOrder = 300;
constexpr float kHeadRadius = 45.0f;
constexpr float kIpHeadRadius = 36.0f;
constexpr Vec2 kHeadCentre{56, 60};
constexpr Vec2 kIpHeadCentre{40, 40};
// Wanted size of the invite button on screen; loadUI divides it by the scale of main_.
constexpr float kInviteScale = 0.7f;
constexpr float kTipsX = 270.0f;
constexpr float kTurnUpScale = 0.4f;
constexpr float kOutRowScale = 0.3f;
constexpr float kGroupScale = 0.5f;
constexpr float kGroupColumnWidth = 75.0f;
constexpr float kGroupColumnHeight = 332.0f;
// A flying group column lands with its cards on the small cards of the row: its centre 75.5 above the row's base.
constexpr float kGroupLandingY = 75.5f;
constexpr int kCoinsPerFlight = 5;
constexpr float kCoinDelayStep = 0.05f;
constexpr const engine::Color3B kGainColour{250, 170, 90};
constexpr const engine::Color3B kLossColour{255, 90, 90};
constexpr const engine::Color3B kPressTint{170, 170, 170};
constexpr const engine::Color3B kTakenCardTint{170, 170, 170};
// The start points of the other seats' played cards (MainPanel space).
constexpr Vec2 kSeatStart[kSeatCount] = {{0, 0}, {200, 450}, {640, 620}, {1080, 480}};
// Where the shown card goes into the banker's hand, by view seat.
constexpr Vec2 kShowCardOverMove[kSeatCount] = {{0, -130}, {-130, 0}, {0, 130}, {130, 0}};
constexpr const char* kHeaderCustomHead = "CustomHead/";

// Output beyond 511 bytes is cut and still terminated by vsnprintf. Arguments pass through a
// variadic call, so they must match the pattern exactly; a 64-bit value needs the cast to long
// long seen in huText.
std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string huText(std::int64_t value)
{
    return format("%lld胡", static_cast<long long>(value));
}

std::string totalText(std::int64_t value)
{
    return format("总胡:%lld", static_cast<long long>(value));
}

bool validView(int view)
{
    return view >= 0 && view < kSeatCount;
}

// The text of a JSON member, whether the server sent it as a string or a number; empty when absent.
std::string memberText(const rapidjson::Value& object, const char* name, bool* present = nullptr)
{
    if (present != nullptr) {
        *present = false;
    }
    if (!object.IsObject() || !object.HasMember(name)) {
        return {};
    }
    const rapidjson::Value& v = object[name];
    if (present != nullptr) {
        *present = true;
    }
    if (v.IsString()) {
        return std::string(v.GetString(), v.GetStringLength());
    }
    // Signed comes first; a number above the int64 range falls through to the unsigned test.
    if (v.IsInt64()) {
        return std::to_string(v.GetInt64());
    }
    if (v.IsUint64()) {
        return std::to_string(v.GetUint64());
    }
    // A member of another type, such as null or 1.5, counts as absent, so the flag set above is
    // taken back.
    if (present != nullptr) {
        *present = false;
    }
    return {};
}

// A voice identifier names a local effect only as a plain name: no folder, no way out of the sound folder.
bool isPlainName(const std::string& name)
{
    // "hello" passes; "a/b", "a\b", "..x" and the empty string do not.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Replaceable ways out of the table. An empty function means that GameTableExits uses its built-in
// action.
struct Exits
{
    std::function<void(int)> lobby;
    std::function<void()> login;
    std::function<void(Node*)> settings;
};

// A function-local static is built on first use, so the setters work whatever the order in which
// other files initialise their globals.
Exits& exits()
{
    static Exits instance;
    return instance;
}

} // namespace

void GameTableExits::setReturnToLobby(std::function<void(int layerType)> action)
{
    exits().lobby = std::move(action);
}

void GameTableExits::setReturnToLogin(std::function<void()> action)
{
    exits().login = std::move(action);
}

void GameTableExits::setOpenSettings(std::function<void(engine::Node* table)> action)
{
    exits().settings = std::move(action);
}

// The action set by the application wins; otherwise the platform's own return is used with the
// same layer type.
void GameTableExits::returnToLobby(int layerType)
{
    if (exits().lobby) {
        exits().lobby(layerType);
    } else {
        QM::GamePlatform::returnPlatform(layerType);
    }
}

void GameTableExits::returnToLogin()
{
    if (exits().login) {
        exits().login();
    } else {
        QM::GameMenu::createMenu();
    }
}

// Returns after a custom action, so the built-in settings layer is not opened on top of it.
void GameTableExits::openSettings(engine::Node* table)
{
    if (exits().settings) {
        exits().settings(table);
        return;
    }
    if (engine::Ptr<QM::GameSetLayer> set = QM::GameSetLayer::create(false)) {
        set->setName("GameSetLayer");
        set->showSet(table, 0, 0);
    }
}

// The position of a phrase is part of the chat message: row i sends "Chat_i" and the receiver
// looks up the same index. Reordering the list would make tables with another order show a
// different phrase, and more than ten entries would not fit the single digit onChatCallback
// accepts.
const std::array<const char*, 10> GameTableUI::kQuickPhrases = {
    "快点吧，等到花儿都谢了。",
    "大家好， 很高兴见到各位。",
    "又断线了，网络怎么这么差啊。",
    "和你合作真是太愉快了。",
    "我们交个朋友吧，能告诉我你的联系方式吗？",
    "你是MM，还是GG？",
    "不要吵了，不要吵了，专心玩游戏吧。",
    "不要走，决战到天亮。",
    "各位真是不好意思，我要走了。",
    "再见了，我会想念大家的。",
};

// ---------------------------------------------------------------------------------------------------------------------
// 1. Building, entering, leaving
// ---------------------------------------------------------------------------------------------------------------------

GameTableUI::~GameTableUI() = default;

Ptr<GameTableUI> GameTableUI::create(unsigned char deskNo, bool creationFlag)
{
    return QM::QMGameUIBase::create<GameTableUI>(deskNo, creationFlag);
}

// The arguments are stored before the base init because loadUI hands them to the logic it creates.
// loadUI returns nothing, so loaded_ tells whether it got past its checks; if not, the screen is
// refused.
bool GameTableUI::init(unsigned char deskNo, bool creationFlag)
{
    deskNo_ = deskNo;
    creationFlag_ = creationFlag;
    if (!QMGameUIBase::init() || !loaded_) {
        return false;
    }
    setName(kName);
    return true;
}

// Registers a factory under the game's name id, through which the platform can open this table
// without knowing its class. The desk number is narrowed to unsigned char, the type the table
// logic is given.
void GameTableUI::registerTableCreator()
{
    QM::QMGameCreator::getInstance()->addGame(QM::AppConfig::kGameNameId, QM::QMGameCreator::GAMETYPE_CARD,
                                              [](std::uint32_t deskNo, bool flag) -> std::shared_ptr<engine::Node> {
                                                  return GameTableUI::create(static_cast<unsigned char>(deskNo), flag);
                                              });
}

// The order of steps matters: nodes before the buttons that need them, a clean table before the
// logic can draw on it, and the logic last because doEnterGameAction starts the table. Each early
// return leaves loaded_ false, which makes init fail.
void GameTableUI::loadUI()
{
    // 1. The atlas, the scene and its nodes.
    engine::Director* director = engine::Director::getInstance();
    if (!director->getSpriteFrameCache()->addSpriteFramesWithFile(kCardAtlas)) {
        QM::QMLog::logError("GameTableUI: the card atlas %s cannot be loaded", kCardAtlas);
        return;
    }
    main_ = SceneRoot::load(this, kSceneFile, false);
    if (main_ == nullptr || !findNodes()) {
        return;
    }
    root_ = getChildByName(SceneRoot::kRootName);
    const engine::Size size = main_->getContentSize();
    // main_ is stretched to the screen, possibly by different factors in x and y. A child that
    // must keep its shape gets the inverse: with rx = 1.25 a button is scaled 0.8 and appears at
    // 1.0.
    const float rx = getRealScaleX(size.width);
    const float ry = getRealScaleY(size.height);
    main_->setScale(rx, ry);
    // These keep their design size on any screen shape.
    for (engine::ui::Button* b : {btnInvite_, btnSetting_, btnChat_}) {
        b->setScale(1.0f / rx, 1.0f / ry);
    }
    // Replaces the scale the loop has just set, as this button is shown at 0.7 of its design size.
    btnInvite_->setScale(kInviteScale / rx, kInviteScale / ry);
    for (int view = 0; view < kSeatCount; ++view) {
        seats_[view].head->setScale(1.0f / rx, 1.0f / ry);
        // The resting place is remembered because the bounce moves the picture; a bounce stopped
        // halfway would otherwise shift it for the next one.
        expressPos_[view] = seats_[view].express->getPosition();
    }

    // 2. The hand panel, its play line the y of "OutLinePanel".
    Ptr<HandCardPanel> hand = HandCardPanel::create(this, outLine_->getPositionY());
    if (!hand) {
        return;
    }
    handHolder_->addChild(hand, 0, HandCardPanel::kName);
    // handHolder_ owns the panel; hand_ is a plain pointer that stays valid while the panel is its
    // child.
    hand_ = hand.get();

    // 3. Buttons.
    wireButtons();

    // 4. A clean table, the chat panel, the music.
    loaded_ = true;
    // loaded_ has to be set by now, since the reset returns at once without it. The logic does not
    // exist yet, and the reset makes no use of it.
    resetTableUI(true);
    buildChatPanel();
    GameAudio::playBackground();

    // 5. The table logic; it registers with the room session and starts the table.
    logic_ = std::make_unique<GameTableLogic>(this, deskNo_, creationFlag_);
    // Given before doEnterGameAction, so the logic has its sounds when the table starts.
    logic_->setAudio(&audio_);
    QM::QMRoomLogic::getInstance()->addObserver(this);
    // Remembered so that unLoadUI removes the observer once, and not at all when loadUI stopped
    // before this point.
    roomObserver_ = true;
    logic_->doEnterGameAction();
}

// Looks each node up once by name and keeps plain pointers. True means that the whole set was
// found, and this is what lets the rest of the class use the pointers without null tests; a new
// node member must therefore join the check too.
bool GameTableUI::findNodes()
{
    auto need = [this](const std::string& name) { return SceneRoot::need(main_, name, kSceneFile); };
    auto needText = [this](const std::string& name) {
        return SceneRoot::need<engine::ui::Text>(main_, name, kSceneFile);
    };
    auto needButton = [this](const std::string& name) {
        return SceneRoot::need<engine::ui::Button>(main_, name, kSceneFile);
    };
    infoPanel_ = need("InfoPanel");
    roomId_ = needText("txtRoomID");
    gameType_ = needText("txtGameType");
    huPaiType_ = needText("txtHuPaiType");
    gameRound_ = needText("txtGameRound");
    cardBox_ = need("CardBoxPanel");
    backCount_ = needText("txtBackCount");
    operatePanel_ = need("OperatePanel");
    btnChi_ = needButton("btnChi");
    btnPeng_ = needButton("btnPeng");
    btnHu_ = needButton("btnHu");
    btnGuo_ = needButton("btnGuo");
    outLine_ = need("OutLinePanel");
    outCardAnimate_ = need("OutCardAnimate");
    handHolder_ = need("HandCardPanel");
    gameTips_ = needText("txtGameTips");
    recording_ = need("Image_2");
    btnReady_ = needButton("btnGameReady");
    btnQuit_ = needButton("btnQuit");
    btnDismiss_ = needButton("btnDismiss");
    btnInvite_ = needButton("btnInviteFriend");
    btnHePai_ = needButton("btnHePai");
    btnNoHePai_ = needButton("btnNoHePai");
    btnBaoJing0_ = needButton("btnBaoJing0");
    btnBaoJing1_ = needButton("btnBaoJing1");
    btnSetting_ = needButton("btnFunSetting");
    btnChat_ = needButton("btnFunChat");
    btnVoice_ = needButton("btnFunVoice");
    chatPanel_ = SceneRoot::need(this, "ChatPanel", kSceneFile);
    bool ok = infoPanel_ && roomId_ && gameType_ && huPaiType_ && gameRound_ && cardBox_ && backCount_ &&
              operatePanel_ && btnChi_ && btnPeng_ && btnHu_ && btnGuo_ && outLine_ && outCardAnimate_ && handHolder_ &&
              gameTips_ && recording_ && btnReady_ && btnQuit_ && btnDismiss_ && btnInvite_ && btnHePai_ &&
              btnNoHePai_ && btnBaoJing0_ && btnBaoJing1_ && btnSetting_ && btnChat_ && btnVoice_ && chatPanel_;
    // ok is part of the loop condition, so cardBox_ is known to exist before its arrows are looked
    // up, and the loop ends at the first incomplete seat.
    for (int view = 0; view < kSeatCount && ok; ++view) {
        const std::string n = std::to_string(view);
        arrows_[view] = SceneRoot::need(cardBox_, "imgArrow" + n, kSceneFile);
        outPanels_[view] = need("OutPanel" + n);
        showPanels_[view] = need("ShowPanel" + n);
        discardPanels_[view] = need("DiscardPanel" + n);
        floatScores_[view] = needText("txtWinScore" + n);
        operateAnimates_[view] = need("OperateAnimate" + n);
        baoJingAnimates_[view] = need("BaoJingAnimate" + n);
        ok = arrows_[view] && outPanels_[view] && showPanels_[view] && discardPanels_[view] && floatScores_[view] &&
             operateAnimates_[view] && baoJingAnimates_[view] && findSeat(view);
    }
    return ok;
}

// The four user panels use the same child names, so each lookup starts from the seat's own panel.
// "txtWinScore" here is the round score beside the player, while "txtWinScore0" to "txtWinScore3"
// in findNodes are the floating changes.
bool GameTableUI::findSeat(int view)
{
    SeatNodes& s = seats_[view];
    s.panel = SceneRoot::need(main_, "UserPanel" + std::to_string(view), kSceneFile);
    if (s.panel == nullptr) {
        return false;
    }
    auto need = [&s](const char* name) { return SceneRoot::need(s.panel, name, kSceneFile); };
    auto text = [&s](const char* name) { return SceneRoot::need<engine::ui::Text>(s.panel, name, kSceneFile); };
    s.head = SceneRoot::need<engine::ui::Button>(s.panel, "btnUserHead", kSceneFile);
    s.name = text("txtName");
    s.totalScore = text("txtTotalScore");
    s.winScore = text("txtWinScore");
    s.ready = need("imgReadyIcon");
    s.cut = need("imgUserTip");
    s.banker = need("imgBankerIcon");
    s.lianZhuang = text("txtLianZhuang");
    s.owner = need("img_RoomOwner");
    s.hePai = need("imgHePaiIcon");
    s.express = need("imgExpress");
    s.ipPanel = need("IPPanel");
    s.ipName = text("IP_Text_Name");
    s.ipAddress = text("IP_Text_GameIP");
    s.ipId = text("IP_Text_GameID");
    s.ipHead = need("Panel_Head");
    s.chat = need("ChatStrPanel");
    s.chatText = text("Text_Str_Say");
    s.voice = need("voiceleft");
    return s.head && s.name && s.totalScore && s.winScore && s.ready && s.cut && s.banker && s.lianZhuang && s.owner &&
           s.hePai && s.express && s.ipPanel && s.ipName && s.ipAddress && s.ipId && s.ipHead && s.chat && s.chatText &&
           s.voice;
}

// Installs the return-to-foreground callback once; a nonzero foregroundId_ shows that it is there,
// so a later transition does not add a second. unLoadUI sets it back to 0.
void GameTableUI::onEnterTransitionDidFinish()
{
    QMGameUIBase::onEnterTransitionDidFinish();
    if (foregroundId_ != 0 || !loaded_) {
        return;
    }
    // The application-wide callback keeps a weak pointer, so it neither extends the table's life
    // nor reaches a table that is gone; an unloaded table is caught by the test of logic_.
    engine::WeakPtr<Node> weak = weak_from_this();
    foregroundId_ = QM::AppLifecycle::shared().installForegroundCallback([weak]() {
        Ptr<Node> self = weak.lock();
        auto* table = dynamic_cast<GameTableUI*>(self.get());
        if (table == nullptr || !table->logic_) {
            return;
        }
        QM::QMLog::logInfo("!!!!!!!!!! EnterForeground:GameTableUI Get User Head !!!!!!!!!");
        // Asks again for the head of each seated player, since a picture request may have been
        // lost in the background. Empty seats give a null user and are passed over.
        for (int seat = 0; seat < kSeatCount; ++seat) {
            const auto logicSeat = static_cast<unsigned char>(seat);
            if (const QM::tagUserInfoStruct* user = table->logic_->getUserBySeatNo(logicSeat)) {
                table->SendCheckUserHeadHttp(user->userId, logicSeat, table->logic_->logicToViewSeatNo(logicSeat));
            }
        }
        // The screen's callback replaces the logic's: the table is restored when messages were dropped meanwhile.
        table->logic_->onAppEnterForeground();
    });
}

// Each registration has its own flag or id, cleared as it is undone, so a second call does not
// remove it again. A new observer or callback added to this class needs its removal here.
void GameTableUI::unLoadUI()
{
    // Once: when the layer leaves the scene for good, or before a screen that never got there is destroyed.
    if (foregroundId_ != 0) {
        QM::AppLifecycle::shared().uninstallForegroundCallback(foregroundId_);
        foregroundId_ = 0;
    }
    if (roomObserver_) {
        QM::QMRoomLogic::getInstance()->removeObserver(this);
        roomObserver_ = false;
    }
    // From here on logic_ is null, which is what the callbacks test before they use it.
    logic_.reset();
    if (httpObserver_) {
        QM::QMHttpRequest::getInstance()->removeObserver(this);
        httpObserver_ = false;
    }
    // Destroys the download handles, which drops their completions; those capture this.
    headDownloads_.clear();
    // Share and sound requests were made with this as their owner and with callbacks that capture
    // it, so what is still waiting is cancelled here.
    QM::Operator::sharedOperator()->cancelPending(this);
}

// ---------------------------------------------------------------------------------------------------------------------
// 2. Buttons, chat, voice, invitation
// ---------------------------------------------------------------------------------------------------------------------

void GameTableUI::button(engine::ui::Button* b, std::function<void()> action)
{
    // The click sound comes before the action, because the action may take the table off the
    // screen.
    b->addClickEventListener([action = std::move(action)](engine::ui::Widget*) {
        GameAudio::playGameButton();
        action();
    });
}

// Runs before the logic is created. The handlers read logic_ when they are tapped, so wiring them
// this early is possible; nothing here may call the logic directly.
void GameTableUI::wireButtons()
{
    button(btnReady_, [this] {
        // The old round is cleared before the agreement goes out, so cards of a new deal that
        // follows it do not land among the old ones or get wiped by a late reset.
        resetTableData();
        resetTableUI(false);
        logic_->sendAgreeGame();
        btnReady_->setVisible(false);
    });
    button(btnQuit_, [this] { onLeaveTableCallback(0); });
    button(btnDismiss_, [this] { logic_->askDisMissRoom(); });
    button(btnInvite_, [this] { shareInvitation(); });
    button(btnNoHePai_, [this] {
        // Both buttons go before the answer is sent, so the question cannot be answered twice.
        // Choice 1 is the number the dialog reports for cancel, so declining here needs no dialog.
        onShowHePaiBtnCallback(false);
        logic_->sendHeFanPaiMsg(1);
    });
    button(btnHePai_, [this] {
        onShowHePaiBtnCallback(false);
        // Yes sends nothing yet: it opens the dialog, whose answer arrives in doUserHePaiEvent. An
        // earlier dialog of the same name is removed first, so they do not pile up.
        removeChildByName(GameHePaiDialog::kName);
        if (Ptr<GameHePaiDialog> dialog = GameHePaiDialog::create(this, true)) {
            addChild(dialog, kChoiceZOrder, GameHePaiDialog::kName);
        }
    });
    button(btnBaoJing0_, [this] {
        onShowBaoJingBtnCallback(false);
        logic_->sendBaoJingMsg(0);
    });
    button(btnBaoJing1_, [this] {
        onShowBaoJingBtnCallback(false);
        logic_->sendBaoJingMsg(1);
    });
    button(btnSetting_, [this] { GameTableExits::openSettings(this); });
    button(btnChat_, [this] { chatPanel_->setVisible(!chatPanel_->isVisible()); });

    // The tag carries the operation code, so one handler serves the four buttons and sends the
    // code of the one tapped.
    btnChi_->setTag(OPERATE_CHI);
    btnPeng_->setTag(OPERATE_PENG);
    btnHu_->setTag(OPERATE_HU);
    btnGuo_->setTag(OPERATE_GUO);
    for (engine::ui::Button* b : {btnChi_, btnPeng_, btnHu_, btnGuo_}) {
        button(b, [this, b] { logic_->sendOperateMsg(b->getTag()); });
    }
    for (int view = 0; view < kSeatCount; ++view) {
        seats_[view].head->setTag(view);
        // Copied to a local so that the handler captures the panel itself; the loop variable view
        // is gone when the head is tapped.
        engine::Node* ip = seats_[view].ipPanel;
        button(seats_[view].head, [ip] { ip->setVisible(!ip->isVisible()); });
    }

    // Push-to-talk: the key is the player's platform user id.
    btnVoice_->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        const std::string key = std::to_string(QM::QMPlatformLogic::getInstance()->loginResult.userId);
        // Serves both the start and the stop request. The identifier it is given is what goes to
        // the other players, not the sound.
        auto soundCB = [this](const std::string& id) {
            QM::QMLog::logInfo("GameTableUI::soundCB = %s", id.c_str());
            // The identifier with its terminating zero, at most what the server forwards.
            const std::size_t length = std::min<std::size_t>(id.size(), kVoiceIdBytes - 1);
            // At most kVoiceIdBytes - 1 characters are kept so that the terminating zero still
            // fits: an identifier of 10 characters is sent as 11 bytes.
            std::string body(id, 0, length);
            body.push_back('\0');
            sendData(QM::RoomMsg::kMainGameNotify, QM::RoomMsg::kAssVoiceChat, body.data(),
                     static_cast<int>(body.size()));
        };
        switch (type) {
        case engine::ui::Widget::TouchEventType::BEGAN:
            btnVoice_->setColor(kPressTint);
            recording_->setVisible(true);
            QM::Operator::sharedOperator()->Sound(key, "start", "", soundCB, this);
            break;
        case engine::ui::Widget::TouchEventType::ENDED:
            btnVoice_->setColor(engine::Color3B::white());
            recording_->setVisible(false);
            QM::Operator::sharedOperator()->Sound(key, "stop", "", soundCB, this);
            break;
        case engine::ui::Widget::TouchEventType::CANCELED:
            btnVoice_->setColor(engine::Color3B::white());
            recording_->setVisible(false);
            if (Ptr<QM::GamePromptLayer> prompt = QM::GamePromptLayer::create()) {
                prompt->showPrompt("取消录音");
            }
            break;
        default:
            break;
        }
    });
}

// The chat lists are optional, unlike the nodes in findNodes: an absent list or tab ends the build
// without failing the table. The rows are cloned from the first row of each list, so their look is
// changed in the scene file and not here.
void GameTableUI::buildChatPanel()
{
    auto* listA = SceneRoot::need<engine::ui::ListView>(chatPanel_, "ListView_ListA", kSceneFile);
    auto* listB = SceneRoot::need<engine::ui::ListView>(chatPanel_, "ListView_ListB", kSceneFile);
    auto* tabA = SceneRoot::need<engine::ui::Button>(chatPanel_, "Button_A", kSceneFile);
    auto* tabB = SceneRoot::need<engine::ui::Button>(chatPanel_, "Button_B", kSceneFile);
    if (listA == nullptr || listB == nullptr || tabA == nullptr || tabB == nullptr) {
        return;
    }
    // List A: the ten phrases, rows cloned from its first row ("Panel_Cell").
    Node* cell = listA->findChildByName("Panel_Cell");
    if (cell != nullptr) {
        // Cloned before the list is emptied, because removeAllItems may free the row that serves
        // as the pattern.
        Ptr<Node> model = cell->clone();
        listA->removeAllItems();
        for (std::size_t i = 0; i < kQuickPhrases.size(); ++i) {
            Ptr<Node> row = model->clone();
            if (auto* say = dynamic_cast<engine::ui::Text*>(row->findChildByName("Text_Say"))) {
                say->setString(kQuickPhrases[i]);
            }
            if (auto* widget = dynamic_cast<engine::ui::Widget*>(row.get())) {
                widget->setTouchEnabled(true);
                widget->setTag(static_cast<int>(i));
                widget->addClickEventListener([this, i](engine::ui::Widget*) {
                    GameAudio::playGameButton();
                    // The code travels, not the words: the fourth row sends "Chat_3", and each
                    // receiver takes the phrase from its own kQuickPhrases.
                    logic_->sendChatMsg(format("Chat_%d", static_cast<int>(i)));
                    chatPanel_->setVisible(false);
                });
            }
            listA->pushBackCustomItem(row);
        }
    }
    // List B: the expressions, four to a row ("Image_Cell1" … "Image_Cell4" of its first row).
    if (!listB->getItems().empty()) {
        // The pattern is copied first here too, as the next line empties the list.
        Ptr<Node> model = listB->getItems().front()->clone();
        listB->removeAllItems();
        // With 31 expressions first runs 0, 4, … 28, which gives eight rows. The last holds k =
        // 28, 29 and 30; its fourth picture would be k = 31 and is hidden.
        for (int first = 0; first < kExpressionCount; first += 4) {
            Ptr<Node> row = model->clone();
            for (int c = 1; c <= 4; ++c) {
                auto* image = dynamic_cast<engine::ui::ImageView*>(row->findChildByName(format("Image_Cell%d", c)));
                if (image == nullptr) {
                    continue;
                }
                const int k = first + c - 1;
                if (k >= kExpressionCount) {
                    image->setVisible(false);
                    continue;
                }
                // Picture files count from 1 and k from 0, so k = 0 loads express1.png.
                image->loadTexture(format("Games/Quillmar/Express/express%d.png", k + 1));
                // Columns 1 to 4 land at x = 80, 180, 280 and 380.
                image->setPositionX(100.0f * static_cast<float>(c) - 20.0f);
                image->setTouchEnabled(true);
                image->addClickEventListener([this, k](engine::ui::Widget*) {
                    // The offset puts expressions at 100 and above, apart from the 0 a phrase chat
                    // carries; onShowUserExpressActionCallback takes it off again.
                    doGameExpressEvent(k + kFirstExpression);
                    chatPanel_->setVisible(false);
                });
            }
            listB->pushBackCustomItem(row);
        }
    }
    listB->setVisible(false);
    listA->setVisible(true);
    tabA->addClickEventListener([listA, listB](engine::ui::Widget*) {
        GameAudio::playGameButton();
        listA->setVisible(true);
        listB->setVisible(false);
    });
    tabB->addClickEventListener([listA, listB](engine::ui::Widget*) {
        GameAudio::playGameButton();
        listA->setVisible(false);
        listB->setVisible(true);
    });
    chatPanel_->setVisible(false);
}

// Sends an expression as a talk record of the room. The picture is not shown here but in
// onShowUserExpressActionCallback.
void GameTableUI::doGameExpressEvent(int number)
{
    GameAudio::playGameButton();
    QM::MSG_GR_RS_NormalTalk talk;
    // The record is sent as raw bytes, so it is zeroed first; unused fields and padding would
    // otherwise carry whatever lay on the stack.
    std::memset(&talk, 0, sizeof talk);
    const std::int32_t me = QM::QMRoomLogic::getInstance()->ownUser().userId;
    talk.dwSendID = me;
    talk.dwTargetID = me;
    talk.nDefaultIndex = number;
    sendData(QM::RoomMsg::kMainGameFrame, QM::RoomMsg::kAssNormalTalk, &talk, static_cast<int>(sizeof talk));
}

// Shows a phrase in the seat's bubble. The text comes over the network, so anything but a known
// code is dropped and never displayed as it stands.
void GameTableUI::onChatCallback(std::uint8_t viewSeat, const std::string& text)
{
    if (!validView(viewSeat)) {
        return;
    }
    // Only the phrase codes are shown, exactly "Chat_0" … "Chat_9".
    if (text.size() != 6 || text.compare(0, 5, "Chat_") != 0 || text[5] < '0' || text[5] > '9') {
        return;
    }
    // The test above leaves a single digit, so the index is 0 to 9: "Chat_7" gives 7.
    const int i = text[5] - '0';
    SeatNodes& s = seats_[viewSeat];
    // Raises the whole user panel, as the bubble is its child and could otherwise lie under a
    // neighbouring panel.
    s.panel->setLocalZOrder(kFrontZOrder);
    s.chatText->setString(kQuickPhrases[static_cast<std::size_t>(i)]);
    // A bubble still fading from an earlier phrase is stopped first, or its fade-out would hide
    // the new one early. The new run lasts 0.5 + 3 + 0.5 = 4 seconds.
    s.chat->stopAllActions();
    s.chat->setVisible(true);
    s.chat->setOpacity(0);
    s.chat->runAction(engine::Sequence::create(
        {engine::FadeIn::create(0.5f), engine::DelayTime::create(3.0f), engine::FadeOut::create(0.5f)}));
}

// Handles another use of the same identifier twice over: as the name of a local effect, if it is a
// plain name, and as the recording to fetch and play. The seat's voice mark stays on until
// voicePlayed reports back.
void GameTableUI::onVoiceChatCallback(const CMD_GameVoice* record)
{
    if (record == nullptr) {
        return;
    }
    // Only what lies inside the field; the text is another player's and names at most a plain effect.
    const std::string id(record->szVoiceID, strnlen(record->szVoiceID, sizeof record->szVoiceID));
    QM::QMLog::logInfo("=======%s====%d====%d", id.c_str(), record->bSeatNo,
                       static_cast<int>(static_cast<std::int32_t>(record->iVoiceInfo)));
    if (isPlainName(id)) {
        QM::QMAudioEngine::getInstance()->playEffect(id.c_str());
    }
    // The effect above needs no seat, so it plays even if the seat in the record is out of range;
    // the mark and the recording do need one.
    if (!logic_ || record->bSeatNo >= kSeatCount) {
        return;
    }
    const std::uint8_t view = logic_->logicToViewSeatNo(record->bSeatNo);
    if (!validView(view)) {
        return;
    }
    seats_[view].panel->setLocalZOrder(kFrontZOrder);
    seats_[view].voice->setVisible(true);
    // The view seat serves as the key of the request and is expected back as text: for seat 2 "2"
    // goes out, and voicePlayed reads 2 and hides that seat's mark.
    QM::Operator::sharedOperator()->Sound(
        std::to_string(view), "play", id, [this](const std::string& text) { voicePlayed(text); }, this);
}

void GameTableUI::voicePlayed(const std::string& text)
{
    const int view = std::atoi(text.c_str());
    QM::QMLog::logInfo("返回过来了uid＝＝＝＝＝%d", view);
    if (validView(view)) {
        seats_[view].voice->setVisible(false);
    }
    QM::QMLog::logInfo("返回过来了＝＝＝＝＝");
}

// Composes the invitation from the stored room number, the room's settings and the number of empty
// seats. The return value is heading and body joined by " * "; the heading alone goes to title
// when one is given. Example: gameType 0x11 with one empty seat reads 连中, 强制胡牌 and 三缺一.
std::string GameTableUI::invitationText(std::string* title) const
{
    const int number = engine::UserDefaults::shared().getInt(kRoomNumberKey, 0);
    QM::QMLog::logInfo("AAAAAAAA====%d", number);
    const QM::tagWeiXinRoomInfo& room = QM::QMRoomLogic::getInstance()->WeiXinRoomInfo;
    const char* scoring = (room.gameType & kScoringBits) != 0 ? "连中" : "中庄X2";
    const char* hu = (room.gameType & kHuBits) != 0 ? "强制胡牌" : "非强制胡牌";
    // Counts over the logic's seats. Without a logic each seat counts as empty, which gives 4 and
    // ends in the warning below.
    int empty = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!logic_ || logic_->getUserBySeatNo(static_cast<unsigned char>(seat)) == nullptr) {
            ++empty;
        }
    }
    // The starting words fit one empty seat; two and three replace them. For 0 or 4 there is no
    // wording, so these stay and a warning is logged.
    const char* present = "三";
    const char* missing = "一";
    if (empty == 3) {
        present = "一";
        missing = "三";
    } else if (empty == 2) {
        present = "二";
        missing = "二";
    } else if (empty != 1) {
        QM::QMLog::logWarning("GameTableUI::_pBtnInviteFriend callBack is wrong !");
    }
    const std::string head = format("Lumiq碰胡  房间号【%d】, %s缺%s", number, present, missing);
    const std::string body = format("房间号【%d】%d局,%s,%s, %s缺%s，速度来玩！", number,
                                    static_cast<int>(room.totalCount), scoring, hu, present, missing);
    if (title != nullptr) {
        *title = head;
    }
    return head + " * " + body;
}

// The request is made in this table's name, so cancelPending in unLoadUI can withdraw it, and with
// it the callback.
void GameTableUI::shareInvitation()
{
    const std::string content = invitationText();
    QM::Operator::sharedOperator()->Shared(
        "friend", content,
        [this](const std::string& result) {
            QM::QMLog::logInfo("GameTableUI: invitation shared: %s", result.c_str());
            scheduleOnce([result](float) { (void)(result == "1"); }, 0.1f, "invite_shared");
        },
        this);
}

// ---------------------------------------------------------------------------------------------------------------------
// 3. Resets, seats, table information, head pictures
// ---------------------------------------------------------------------------------------------------------------------

void GameTableUI::resetTableData()
{
    // Empties what a round keeps outside the nodes. Callers pair it with resetTableUI(false),
    // which does the same for what is on screen.
    sendQueue_.clear();
    // (0, 0) stands for no remembered release; seatStartPoint then starts from the middle of the
    // hand.
    dropPoint_ = {0, 0};
    if (logic_) {
        logic_->resetTableLogicData(false);
    }
}

// With full set, the room information and the players themselves are cleared as well; without it
// names, heads and total scores stay, as needed between two rounds. The node pointers are valid
// only after loading, hence the test of loaded_.
void GameTableUI::resetTableUI(bool full)
{
    if (!loaded_) {
        return;
    }
    // 1. The room information.
    if (full) {
        roomId_->setString("房间号:");
        gameType_->setString("中庄模式");
        huPaiType_->setString("胡牌模式");
        gameRound_->setString("局:0/0");
        btnQuit_->setVisible(false);
        // A private room shows its number, rules and rounds, and can be dismissed or shared; an
        // ordinary room has none of this.
        if (QM::QMRoomLogic::getIsWeiXinKaiFang()) {
            btnInvite_->setVisible(true);
            btnDismiss_->setVisible(true);
            for (engine::ui::Text* t : {roomId_, gameType_, huPaiType_, gameRound_}) {
                t->setVisible(true);
            }
            infoPanel_->setVisible(true);
            const QM::QMRoomLogic& room = *QM::QMRoomLogic::getInstance();
            // The setters expect the masked bits, not the whole gameType; they test just for zero,
            // so the bits need no shift.
            onSetGameTypeCallback(static_cast<int>(room.WeiXinRoomInfo.gameType & kScoringBits));
            onSetHuPaiTypeCallback(static_cast<int>(room.WeiXinRoomInfo.gameType & kHuBits));
            onSetGameRoundCallback(0, room.WeiXinRoomInfo.totalCount);
            onSetRoomIDCallback(engine::UserDefaults::shared().getInt(kRoomNumberKey, 0));
        } else {
            btnInvite_->setVisible(false);
            btnDismiss_->setVisible(false);
            for (engine::ui::Text* t : {roomId_, gameType_, huPaiType_, gameRound_}) {
                t->setVisible(false);
            }
            // An ordinary room has no room information: its frame goes with its texts.
            infoPanel_->setVisible(false);
        }
    }
    // 2. The wall.
    cardBox_->setVisible(false);
    backCount_->setString("80");
    // 3. The seats.
    for (int view = 0; view < kSeatCount; ++view) {
        SeatNodes& s = seats_[view];
        if (full) {
            // The empty seat's picture replaces the player's head in the seat and in its address
            // panel.
            doUpdateUserHead(static_cast<std::uint8_t>(view), true, true, nullptr);
            s.name->setString("");
            s.totalScore->setString(totalText(0));
            s.ready->setVisible(false);
            s.cut->setVisible(false);
        }
        s.winScore->setTag(0);
        s.winScore->setString(huText(0));
        s.banker->setVisible(false);
        s.hePai->setVisible(false);
        s.express->stopAllActions();
        s.express->setVisible(false);
        s.lianZhuang->setVisible(false);
        s.owner->setVisible(false);
        arrows_[view]->setVisible(false);
        // The number of children is also the index of the next free place in
        // onShowOutCardActionCallback, so the row has to be emptied and not just hidden.
        outPanels_[view]->removeAllChildren();
        showPanels_[view]->removeAllChildren();
        // The tag holds how many groups are shown, and new groups land after that many. It must
        // return to 0 together with the children, or they would land beside an empty gap.
        showPanels_[view]->setTag(0);
        discardPanels_[view]->setVisible(false);
        discardPanels_[view]->removeAllChildren();
        floatScores_[view]->stopAllActions();
        floatScores_[view]->setVisible(false);
        operateAnimates_[view]->stopAllActions();
        // Stopping the actions ends the movement of the holder; the animation played inside it is
        // separate and has to be stopped on its own.
        stopArmature(operateAnimates_[view]);
        operateAnimates_[view]->setVisible(false);
        stopArmature(baoJingAnimates_[view]);
        baoJingAnimates_[view]->setVisible(false);
        // Also removes cards on their way to this seat's panel, whose landing would otherwise draw
        // a card on the clean table.
        onClearUserDiscardCardCallback(static_cast<std::uint8_t>(view));
    }
    // 4. Buttons, the hand, the play line, the deal; everything still running on the layer or flying.
    btnReady_->setVisible(false);
    onShowHePaiBtnCallback(false);
    onShowBaoJingBtnCallback(false);
    operatePanel_->setVisible(false);
    hand_->resetHandCardUI();
    hand_->resetHandCardData();
    outLine_->setVisible(false);
    stopArmature(outCardAnimate_);
    outCardAnimate_->setVisible(false);
    gameTips_->stopAllActions();
    gameTips_->setPositionX(kTipsX);
    // Ends a deal in progress and empties its queue, so no card of the old deal follows.
    onClearSendCardActionCallback();
    onHideAllWantEatCardListCallback();
    // Catches the flights not covered above, such as coins and group columns. Their removal drops
    // their landing callbacks, which could otherwise ask the logic to redraw old cards.
    removeAllFlying();
    stopAllActions();
    // Drops the timed calls as well, such as the one a shared score sheet schedules, so that none
    // of them acts on the emptied table.
    unscheduleAllCallbacks();
}

engine::Node* GameTableUI::panelOfView(int view) const
{
    return validView(view) ? seats_[view].panel : nullptr;
}

// Fills a seat from the logic's user record, so the logic must know the user before this is
// called. The user is found by logic seat and drawn at the view seat.
void GameTableUI::onUserSitCallback(std::uint8_t logicSeat, std::uint8_t viewSeat)
{
    if (logicSeat >= kSeatCount || !validView(viewSeat) || !logic_) {
        return;
    }
    const QM::tagUserInfoStruct* user = logic_->getUserBySeatNo(logicSeat);
    if (user == nullptr) {
        return;
    }
    SeatNodes& s = seats_[viewSeat];
    s.panel->setVisible(true);
    // The tag ties the panel to a user: onSetRoomOwnerCallback finds the owner's seat by it, and
    // standing up sets it to -1.
    s.panel->setTag(user->userId);
    SendCheckUserHeadHttp(user->userId, logicSeat, viewSeat);
    // The nickname is a fixed array that may be filled to its end without a zero, so strnlen
    // bounds the copy.
    const std::string name(user->nickName, strnlen(user->nickName, sizeof user->nickName));
    s.name->setString(QM::QMConverCode::GB2312ToUtf8(name));
    s.totalScore->setString(totalText(user->points));
    s.cut->setVisible(false);
    // Just the local player in an ordinary room, seated but not yet ready, gets the button; in a
    // private room it is controlled elsewhere.
    if (viewSeat == 0 && user->userState == QM::USER_STATE_SIT && !QM::QMRoomLogic::getIsWeiXinKaiFang()) {
        btnReady_->setVisible(true);
    }
    s.ipName->setString(QM::QMConverCode::GB2312ToUtf8(name));
    s.ipAddress->setString(QM::QMConverCode::GetIPStrFromUint(user->userIP));
    s.ipId->setString(format("%d", user->userId));
}

// A player who leaves during a game keeps the seat, with name and scores, and gets the cut mark;
// the cards on the table still belong to someone. Before play the seat is emptied and its panel
// hidden.
void GameTableUI::onUserStandUpCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, bool hasPlayed)
{
    if (!validView(viewSeat)) {
        return;
    }
    if (hasPlayed) {
        onShowUserCutIconCallback(logicSeat, viewSeat);
        return;
    }
    SeatNodes& s = seats_[viewSeat];
    s.panel->setVisible(false);
    s.panel->setTag(-1);
    doUpdateUserHead(viewSeat, true, true, nullptr);
    s.name->setString("");
    s.winScore->setString(huText(0));
    s.totalScore->setString(totalText(0));
    s.ready->setVisible(false);
    s.cut->setVisible(false);
    s.ipName->setString("");
    s.ipAddress->setString("");
    s.ipId->setString("");
}

void GameTableUI::onGameStartCallback()
{
    btnReady_->setVisible(false);
    btnInvite_->setVisible(false);
    btnQuit_->setVisible(false);
    btnDismiss_->setVisible(true);
}

// Refreshes the points total of each user, which is separate from the round score that
// onSetRoundScoreCallbak writes.
void GameTableUI::onSetUserScoreCallback()
{
    if (!logic_) {
        return;
    }
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const auto logicSeat = static_cast<unsigned char>(seat);
        const QM::tagUserInfoStruct* user = logic_->getUserBySeatNo(logicSeat);
        const std::uint8_t view = logic_->logicToViewSeatNo(logicSeat);
        if (user != nullptr && validView(view)) {
            seats_[view].totalScore->setString(totalText(user->points));
        }
    }
}

void GameTableUI::onSetRoundScoreCallbak(std::uint8_t viewSeat, std::int64_t total)
{
    if (validView(viewSeat)) {
        seats_[viewSeat].winScore->setString(huText(total));
    }
}

void GameTableUI::onSetRoomIDCallback(int roomId)
{
    roomId_->setString(QM::QMConverCode::GB2312ToUtf8(format("房间号:%d", roomId)));
}

// Takes the bits already masked with the scoring mask: 0 means 中庄X2 and any other value 连中.
void GameTableUI::onSetGameTypeCallback(int gameTypeBits)
{
    gameType_->setString(QM::QMConverCode::GB2312ToUtf8(gameTypeBits == 0 ? "中庄X2" : "连中"));
}

void GameTableUI::onSetHuPaiTypeCallback(int huPaiTypeBits)
{
    huPaiType_->setString(QM::QMConverCode::GB2312ToUtf8(huPaiTypeBits == 0 ? "非强制胡牌" : "强制胡牌"));
}

void GameTableUI::onSetGameRoundCallback(int current, int total)
{
    gameRound_->setString(QM::QMConverCode::GB2312ToUtf8(format("局:%d/%d", current, total)));
}

void GameTableUI::onShowReadyBtnCallback(bool show)
{
    btnReady_->setVisible(show);
}

void GameTableUI::onShowInviteBtnCallback(bool show)
{
    btnInvite_->setVisible(show);
}

void GameTableUI::onShowQuitBtnCallback(bool show)
{
    btnQuit_->setVisible(show);
}

void GameTableUI::onShowDismissBtnCallback(bool show)
{
    btnDismiss_->setVisible(show);
}

void GameTableUI::onShowHePaiBtnCallback(bool show)
{
    btnHePai_->setVisible(show);
    btnNoHePai_->setVisible(show);
}

void GameTableUI::onShowBaoJingBtnCallback(bool show)
{
    btnBaoJing0_->setVisible(show);
    btnBaoJing1_->setVisible(show);
}

void GameTableUI::onShowReadyIconCallback(std::uint8_t viewSeat, bool show)
{
    if (validView(viewSeat)) {
        seats_[viewSeat].ready->setVisible(show);
    }
}

void GameTableUI::onShowUserCutIconCallback(std::uint8_t logicSeat, std::uint8_t viewSeat)
{
    (void)logicSeat;
    if (validView(viewSeat)) {
        seats_[viewSeat].cut->setVisible(true);
    }
}

void GameTableUI::onShowFanPaiUserCallback(std::uint8_t viewSeat)
{
    if (validView(viewSeat)) {
        seats_[viewSeat].hePai->setVisible(true);
    }
}

// Uses the same node name as the he-pai question, so opening one removes the other, and a single
// question is on screen.
void GameTableUI::onShowFanPaiDialogCallback(std::uint8_t viewSeat)
{
    (void)viewSeat;
    removeChildByName(GameHePaiDialog::kName);
    if (Ptr<GameHePaiDialog> dialog = GameHePaiDialog::create(this, false)) {
        addChild(dialog, kChoiceZOrder, GameHePaiDialog::kName);
    }
}

// Takes the mark from the four seats first, so an invalid view seat simply leaves no banker. With
// a scoring bit set and bankerCount 3 the seat shows the second picture and "x3"; with count 1, or
// without a scoring bit, it shows the first picture and no text.
void GameTableUI::onSetBankerCallback(std::uint8_t viewSeat, std::uint8_t bankerCount)
{
    for (SeatNodes& s : seats_) {
        s.banker->setVisible(false);
        s.lianZhuang->setVisible(false);
    }
    if (!validView(viewSeat)) {
        return;
    }
    SeatNodes& s = seats_[viewSeat];
    auto* mark = dynamic_cast<engine::ui::ImageView*>(s.banker);
    const std::uint32_t gameType = QM::QMRoomLogic::getInstance()->WeiXinRoomInfo.gameType;
    const char* picture = kBanker1;
    if ((gameType & kScoringBits) != 0 && bankerCount >= 2) {
        picture = kBanker2;
        s.lianZhuang->setString(format("x%d", bankerCount));
        s.lianZhuang->setVisible(true);
    }
    if (mark != nullptr) {
        mark->loadTexture(picture);
    }
    s.banker->setVisible(true);
}

void GameTableUI::onSetRoomOwnerCallback(std::uint8_t viewSeat)
{
    for (SeatNodes& s : seats_) {
        s.owner->setVisible(false);
    }
    if (!validView(viewSeat)) {
        return;
    }
    // The owner's own seat, not the seat given.
    const auto owner = static_cast<int>(QM::QMRoomLogic::getInstance()->WeiXinRoomInfo.ownerUserId);
    for (SeatNodes& s : seats_) {
        // Panel tags hold user ids since onUserSitCallback, so the owner is marked only when
        // seated. Id 0 is excluded because a panel could carry the tag 0 without a user.
        if (owner != 0 && s.panel->getTag() == owner) {
            s.owner->setVisible(true);
        }
    }
}

void GameTableUI::onSetBackCardCountCallback(std::uint8_t count, bool show)
{
    backCount_->setString(format("%d", count));
    cardBox_->setVisible(show);
}

void GameTableUI::onShowUserArrowCallback(std::uint8_t viewSeat, bool show)
{
    if (validView(viewSeat)) {
        arrows_[viewSeat]->setVisible(show);
    }
}

// First step of a chain: the head is drawn at once from the cache or the default, then the web API
// is asked. onHttpResponse passes the answer to headAnswer, which starts the download;
// headDownloaded stores the picture and drawHeadOf draws it. The player sees a head throughout,
// and a failure at any step leaves the one drawn here.
void GameTableUI::SendCheckUserHeadHttp(int userId, std::uint8_t logicSeat, std::uint8_t viewSeat)
{
    if (!logic_) {
        return;
    }
    const QM::tagUserInfoStruct* user = logic_->getUserByUserID(userId);
    if (user == nullptr) {
        return;
    }
    // 1. At once: the cached picture, or the default head.
    const std::string key = kHeaderCustomHead + std::to_string(userId) + ".png";
    // The key has to be built just as in headDownloaded and drawHeadOf, or a stored picture would
    // not be found.
    const Ptr<engine::Texture> cached = engine::Director::getInstance()->getTextureCache()->getTextureForKey(key);
    doUpdateUserHead(viewSeat, false, user->isMale != 0, cached);
    // 2. Ask the web API for the user's picture.
    if (!httpObserver_) {
        // Added with the first request, not in loadUI; the flag prevents a second registration and
        // tells unLoadUI to remove it.
        QM::QMHttpRequest::getInstance()->addObserver(this);
        httpObserver_ = true;
    }
    QM::QMHttpRequest::getInstance()->request(
        QM::QMWebApi::getHeadImgAtTable(QM::PlatformConfig::getWXIsUserInRoom(), userId, logicSeat, viewSeat));
}

void GameTableUI::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    // Answers to requests of another name can arrive here too and are left alone.
    if (name != kHeadRequestName || !succeeded) {
        return;
    }
    headAnswer(data);
}

// Reads the answer of the head request and starts the download. The body is taken as untested
// input: it has to be a JSON object with rs equal to 1, an address and a user id, and the user
// must still be at the table.
void GameTableUI::headAnswer(const std::string& body)
{
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        return;
    }
    QM::QMLog::logInfo("GameTableUI ==== Check Custom Head Callback --->%s", body.c_str());
    bool hasHead = false;
    bool hasUser = false;
    const std::string rs = memberText(doc, "rs");
    const std::string address = memberText(doc, "HeadImg", &hasHead);
    // The id may come as 123 or "123"; memberText makes the same text of both, so the tag and the
    // cache key do not depend on which it was.
    const std::string userText = memberText(doc, "UserId", &hasUser);
    if (std::atoi(rs.c_str()) != 1 || !hasHead || !hasUser || !logic_ ||
        logic_->getUserByUserID(std::atoi(userText.c_str())) == nullptr) {
        return;
    }
    // One tag per user: a new handle stored under it replaces the earlier one, which drops that
    // user's older download.
    const std::string tag = "pic_" + userText;
    QM::QMLog::logInfo("GameTableUI::dealHeadImgPropsResp === %s", tag.c_str());
    QM::QMLog::logInfo("GameTableUI::dealHeadImgPropsResp === %s",
                       engine::HttpClient::redactedAddress(address).c_str());
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Get;
    request.url = address;
    request.tag = tag;
    // The handle belongs to the screen: destroying it (the screen going) drops the completion.
    headDownloads_[tag] =
        engine::HttpClient::shared().send(std::move(request), [this, userText](const engine::HttpResponse& response) {
            headDownloaded(userText, response);
        });
}

// Runs when the download ends, possibly much later, so it first makes sure the table is still the
// scene on screen. The picture goes into the texture cache and is drawn from there, not handed on
// directly.
void GameTableUI::headDownloaded(const std::string& userIdText, const engine::HttpResponse& response)
{
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (running == nullptr || running->getName() != kName || !isDescendantOf(running)) {
        return;
    }
    if (!response.succeeded) {
        QM::QMLog::logWarning("error buffer: %s", response.error.c_str());
        return;
    }
    const std::vector<std::uint8_t> bytes(response.body.begin(), response.body.end());
    const Ptr<engine::Texture> texture = engine::Director::getInstance()->getTextureCache()->addImageData(
        bytes, kHeaderCustomHead + userIdText + ".png");
    // Bytes that do not decode to a picture give no texture; the head drawn earlier then stays.
    if (!texture) {
        QM::QMLog::logWarning("error buffer: the head picture of %s is no picture", userIdText.c_str());
        return;
    }
    drawHeadOf(std::atoi(userIdText.c_str()));
}

// Looks up the user's seat again instead of using the one from the request, because the user may
// have left or moved during the download.
void GameTableUI::drawHeadOf(int userId)
{
    if (!logic_) {
        return;
    }
    const QM::tagUserInfoStruct* user = logic_->getUserByUserID(userId);
    if (user == nullptr || user->deskStation >= kSeatCount) {
        return;
    }
    const std::string key = kHeaderCustomHead + std::to_string(userId) + ".png";
    doUpdateUserHead(logic_->logicToViewSeatNo(user->deskStation), false, user->isMale != 0,
                     engine::Director::getInstance()->getTextureCache()->getTextureForKey(key));
}

// Draws the head in two places, the seat's button and its address panel. A given texture comes
// first, then the picture for an empty seat, then the default by gender.
void GameTableUI::doUpdateUserHead(std::uint8_t viewSeat, bool empty, bool isBoy, const Ptr<engine::Texture>& texture)
{
    if (!validView(viewSeat)) {
        return;
    }
    // Called once for each place, because a sprite can have only one parent.
    auto picture = [&]() -> Ptr<engine::Sprite> {
        if (texture) {
            return engine::Sprite::createWithTexture(texture);
        }
        return engine::Sprite::create(empty ? kHeadNull : (isBoy ? kHeadBoy : kHeadGirl));
    };
    SeatNodes& s = seats_[viewSeat];
    // The old picture is removed even if no new one can be made, so a former player's face does
    // not stay.
    s.head->removeChildByName(HeadPicture::kNodeName);
    if (Ptr<Node> head = HeadPicture::make(picture(), kHeadRadius)) {
        head->setPosition(kHeadCentre);
        // Below the button's own picture (the ring).
        s.head->addChild(head, -1);
    }
    s.ipHead->removeChildByName(HeadPicture::kNodeName);
    if (Ptr<Node> copy = HeadPicture::make(picture(), kIpHeadRadius)) {
        copy->setPosition(kIpHeadCentre);
        s.ipHead->addChild(copy);
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// 4. The play flow
// ---------------------------------------------------------------------------------------------------------------------

Vec2 GameTableUI::seatStartPoint(int view) const
{
    if (view == 0) {
        if (dropPoint_.x != 0 || dropPoint_.y != 0) {
            return dropPoint_;
        }
        // No release remembered (the server played for the player, or a restore): from the middle of the hand.
        return handHolder_->getPosition() + Vec2(HandCardPanel::kWidth / 2, HandCardPanel::kHeight / 2);
    }
    return validView(view) ? kSeatStart[view] : Vec2();
}

// Place of card i in a row of played cards, five to a line, laid out to suit each seat. For i = 7
// across is 2 and down is 1: view 0 gives (102, 57), view 1 (61, height - 95), view 2 (width -
// 102, height - 57) and view 3 (width - 61, 95).
Vec2 GameTableUI::outCardPlace(int view, int i) const
{
    const engine::Size size = validView(view) ? outPanels_[view]->getContentSize() : engine::Size();
    const auto across = static_cast<float>(i % 5);
    const auto down = static_cast<float>(i / 5);
    switch (view) {
    case 0:
        return {20 + 41 * across, 19 + 38 * down};
    case 1:
        return {20 + 41 * down, size.height - 19 - 38 * across};
    case 2:
        return {size.width - 20 - 41 * across, size.height - 19 - 38 * down};
    case 3:
        return {size.width - 20 - 41 * down, 19 + 38 * across};
    default:
        return {};
    }
}

// Groups grow from the left edge for views 1 and 2 and from the right edge for 0 and 3: index 2
// lies at x = 102 or at width - 102. The static row and the flying columns both use this, so a
// column lands exactly where its group is then drawn.
float GameTableUI::showGroupX(int view, int i) const
{
    const float width = validView(view) ? showPanels_[view]->getContentSize().width : 0;
    return view == 1 || view == 2 ? 20.0f + 41.0f * static_cast<float>(i)
                                  : width - 20.0f - 41.0f * static_cast<float>(i);
}

// main_ keeps the card after the returned pointer is gone. The name is how removeFlying finds it
// again, so a new name must also be added to removeAllFlying.
Ptr<PokerCard> GameTableUI::flyingCard(std::uint8_t card, int size, const std::string& name)
{
    Ptr<PokerCard> flying = PokerCard::create(card, size);
    if (flying) {
        flying->setName(name);
        main_->addChild(flying, kFlyingZOrder);
    }
    return flying;
}

void GameTableUI::removeFlying(const std::string& name)
{
    // Removed with cleanup: the landing callbacks of their actions never run.
    while (Node* node = main_->getChildByName(name)) {
        node->removeFromParent();
    }
}

void GameTableUI::removeAllFlying()
{
    // The deal and the coins use one name for all seats; the names in the loop are followed by the
    // view seat, and each combination has to be tried.
    removeFlying(kSendCardMoving);
    removeFlying(kCoinFly);
    for (int view = 0; view < kSeatCount; ++view) {
        const std::string n = std::to_string(view);
        for (const char* name :
             {kUserOutCard, kSendOneCard, kNTShowCard, kNTShowCardOver, kOutCardAction, kShowCardAction}) {
            removeFlying(name + n);
        }
    }
}

// Queues the first 14 cards and empties the hand, which then fills card by card as they land.
void GameTableUI::onDealSendCardCallback(const std::uint8_t (&handList)[kMaxHandCards])
{
    sendQueue_.assign(handList, handList + 14);
    hand_->resetHandCardUI();
    hand_->resetHandCardData();
    doSendCardAction();
}

// Deals one card per call and schedules itself for the next. The index comes from what is left: 14
// in the queue gives place 0, 1 left gives place 13. The call that finds the queue empty shows the
// wall and, after a delay, tells the logic that the deal is over.
void GameTableUI::doSendCardAction()
{
    if (sendQueue_.empty()) {
        backCount_->setString("23");
        cardBox_->setVisible(true);
        runAction(engine::Sequence::create({engine::DelayTime::create(kDealOverDelay), engine::CallFunc::create([this] {
                                                if (logic_) {
                                                    logic_->onSendCardAniOver();
                                                }
                                            })}));
        return;
    }
    GameAudio::playSendCard();
    const auto index = static_cast<int>(14 - sendQueue_.size());
    if (Ptr<PokerCard> card = flyingCard(kFaceDownCard, CARD_IMG_MEDIUM, kSendCardMoving)) {
        // The card flies face down, so its true value travels in the tag and is read when it
        // lands.
        card->setTag(sendQueue_.front());
        card->setPosition(cardBox_->getPosition());
        // The position from the hand panel is relative to its holder; adding the holder's position
        // brings it into the space of main_, where the card flies.
        const Vec2 target = handHolder_->getPosition() + HandCardPanel::getNextSendPos(index);
        PokerCard* raw = card.get();
        card->runAction(engine::Sequence::create({engine::Spawn::create({engine::MoveTo::create(kDealFlight, target),
                                                                         engine::FadeTo::create(kDealFade, 100)}),
                                                  engine::CallFunc::create([this, raw] {
                                                      // The hand takes the card at landing, not at the
                                                      // start; a flight removed by a reset therefore adds
                                                      // nothing to the hand.
                                                      hand_->sendHandCard(static_cast<std::uint8_t>(raw->getTag()));
                                                      raw->removeFromParent();
                                                  })}));
    }
    // Taken off before the next step is scheduled, so the next call sees one card fewer. That step
    // waits kDealStep and does not depend on this card having landed.
    sendQueue_.erase(sendQueue_.begin());
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kDealStep), engine::CallFunc::create([this] { doSendCardAction(); })}));
}

// Both halves are needed. Clearing the queue alone would let the pending step find it empty and
// report the deal as finished; stopping the actions alone would leave old cards in the queue.
void GameTableUI::onClearSendCardActionCallback()
{
    stopAllActions();
    sendQueue_.clear();
    removeFlying(kSendCardMoving);
}

void GameTableUI::onShowHandCardCallback(const HandColumns& columns)
{
    hand_->pushHandCard(columns);
}

void GameTableUI::doDeleteSelfHandCardCallback(const std::uint8_t* cards, std::uint8_t count)
{
    hand_->doDeleteHandCard(cards, count);
}

// Switches the play line, the pointing animation and the hand's own permission together, so the
// player is not shown a turn the hand would refuse, or the reverse.
void GameTableUI::onSetSelfCanOutCardCallback(bool canOut)
{
    outLine_->setVisible(canOut);
    outCardAnimate_->setVisible(canOut);
    if (canOut) {
        playArmature(outCardAnimate_, kOutCardAnimFile, "OutCardAnim", true);
    } else {
        stopArmature(outCardAnimate_);
    }
    hand_->setCanOutCard(canOut);
}

void GameTableUI::doMoveOutCard(PokerCard* card, engine::Touch* touch)
{
    if (card == nullptr) {
        return;
    }
    // The turn is closed before the message goes out, so a second card cannot be played while the
    // answer is on its way.
    onSetSelfCanOutCardCallback(false);
    if (touch != nullptr) {
        // Converted to the space of main_, where flying cards live. When the logic announces the
        // played card, its flight starts from this point, so it seems to leave the finger.
        dropPoint_ = main_->convertToNodeSpace(touch->getLocation());
    }
    logic_->sendOutCardMsg(card->getValue());
}

// Puts the resting picture of a card into the seat's panel, replacing what was there. turned picks
// the frame of a card turned from the wall, and faceDown shows the back whatever the value. The
// flights below end here, so the still card takes over where the moving one stopped.
void GameTableUI::showCurrentCard(int view, std::uint8_t card, bool turned, bool faceDown)
{
    Node* panel = discardPanels_[view];
    panel->setVisible(true);
    panel->removeAllChildren();
    const engine::Size size = panel->getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    if (Ptr<engine::Sprite> frame = engine::Sprite::createWithSpriteFrameName(turned ? "frame1.png" : "frame2.png")) {
        frame->setName("imgFrame");
        frame->setPosition(centre);
        panel->addChild(frame, -1);
    }
    if (Ptr<PokerCard> large = PokerCard::create(faceDown ? kFaceDownCard : card, CARD_IMG_LARGE)) {
        large->setName("imgCard");
        large->setPosition(centre);
        panel->addChild(large);
    }
}

void GameTableUI::onShowGetOrOutCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool turned)
{
    if (!validView(viewSeat) || !IsRealCard(card)) {
        return;
    }
    showCurrentCard(viewSeat, card, turned);
}

// A played card grows from nothing at the seat's start point and flies to the seat's panel. The
// moving card is removed in the same callback that draws the still one, so no gap or doubled card
// shows.
void GameTableUI::onUserOutCardRltCallback(std::uint8_t viewSeat, std::uint8_t card)
{
    if (!validView(viewSeat)) {
        return;
    }
    Ptr<PokerCard> flying = flyingCard(card, CARD_IMG_LARGE, kUserOutCard + std::to_string(viewSeat));
    if (!flying) {
        return;
    }
    flying->setScale(0);
    flying->setPosition(seatStartPoint(viewSeat));
    // The flight starts turned by the seat's angle from seatRotation.
    flying->setRotation(seatRotation(viewSeat));
    PokerCard* raw = flying.get();
    const int view = viewSeat;
    flying->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(kCardFlight, 1.0f),
                                engine::MoveTo::create(kCardFlight, discardPanels_[view]->getPosition())}),
         engine::CallFunc::create([this, raw, view, card] {
             raw->removeFromParent();
             showCurrentCard(view, card, false);
         })}));
}

// A card from the wall flies to the seat that turned it. When faceUp is false the back is flown,
// and the same flag, inverted, makes the resting card a back too, so its value is not shown.
void GameTableUI::onShowSendOneCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool faceUp)
{
    if (!validView(viewSeat)) {
        return;
    }
    Ptr<PokerCard> flying =
        flyingCard(faceUp ? card : kFaceDownCard, CARD_IMG_LARGE, kSendOneCard + std::to_string(viewSeat));
    if (!flying) {
        return;
    }
    flying->setScale(kTurnUpScale);
    flying->setPosition(cardBox_->getPosition());
    flying->setRotation(seatRotation(viewSeat));
    PokerCard* raw = flying.get();
    const int view = viewSeat;
    flying->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(kCardFlight, 1.0f),
                                engine::MoveTo::create(kCardFlight, discardPanels_[view]->getPosition())}),
         engine::CallFunc::create([this, raw, view, card, faceUp] {
             raw->removeFromParent();
             showCurrentCard(view, card, true, !faceUp);
         })}));
}

void GameTableUI::onNTShowCardCallback(std::uint8_t viewSeat, std::uint8_t card)
{
    if (!validView(viewSeat)) {
        return;
    }
    Ptr<PokerCard> flying = flyingCard(card, CARD_IMG_LARGE, kNTShowCard + std::to_string(viewSeat));
    if (!flying) {
        return;
    }
    flying->setScale(kTurnUpScale);
    flying->setPosition(discardPanels_[viewSeat]->getPosition());
    flying->setRotation(seatRotation(viewSeat));
    PokerCard* raw = flying.get();
    const int view = viewSeat;
    flying->runAction(
        engine::Sequence::create({engine::Spawn::create({engine::ScaleTo::create(kCardFlight, 1.0f),
                                                         engine::MoveTo::create(kCardFlight, cardBox_->getPosition())}),
                                  engine::CallFunc::create([this, raw, view, card] {
                                      raw->removeFromParent();
                                      showCurrentCard(view, card, true);
                                  })}));
}

void GameTableUI::onNTShowCardOverCallback(std::uint8_t viewSeat, std::uint8_t card)
{
    if (!validView(viewSeat)) {
        return;
    }
    Ptr<PokerCard> flying = flyingCard(card, CARD_IMG_LARGE, kNTShowCardOver + std::to_string(viewSeat));
    if (!flying) {
        return;
    }
    flying->setPosition(discardPanels_[viewSeat]->getPosition());
    flying->setRotation(seatRotation(viewSeat));
    PokerCard* raw = flying.get();
    // The card shrinks while it moves 130 units towards its seat, for view 0 straight down. It
    // joins the hand only in appearance: the landing removes the card and draws nothing.
    flying->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(kCardFlight, kTurnUpScale),
                                engine::MoveBy::create(kCardFlight, kShowCardOverMove[viewSeat])}),
         engine::CallFunc::create([raw] { raw->removeFromParent(); })}));
}

void GameTableUI::onClearUserDiscardCardCallback(std::uint8_t viewSeat)
{
    if (!validView(viewSeat)) {
        return;
    }
    discardPanels_[viewSeat]->setVisible(false);
    discardPanels_[viewSeat]->removeAllChildren();
    const std::string n = std::to_string(viewSeat);
    // These three flights end in showCurrentCard, so one still in the air would put a card back
    // into the panel just cleared.
    removeFlying(kNTShowCard + n);
    removeFlying(kUserOutCard + n);
    removeFlying(kSendOneCard + n);
}

// Sends an unclaimed card from the seat's panel to its row of played cards. The row is not changed
// here: when the card lands, the logic is asked to redraw it.
void GameTableUI::onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, std::uint8_t card)
{
    if (!validView(viewSeat)) {
        return;
    }
    Ptr<PokerCard> flying = flyingCard(card, CARD_IMG_LARGE, kOutCardAction + std::to_string(viewSeat));
    if (!flying) {
        return;
    }
    Node* row = outPanels_[viewSeat];
    flying->setPosition(discardPanels_[viewSeat]->getPosition());
    // The children already in the row give the index of the next place: with 7 cards the new one
    // flies to place 7, the same spot the redraw will use for it.
    const Vec2 target = row->getPosition() + outCardPlace(viewSeat, static_cast<int>(row->getChildrenCount()));
    PokerCard* raw = flying.get();
    flying->runAction(
        engine::Sequence::create({engine::Spawn::create({engine::ScaleTo::create(kOutCardFlight, kOutRowScale),
                                                         engine::MoveTo::create(kOutCardFlight, target)}),
                                  engine::CallFunc::create([this, raw, logicSeat, viewSeat] {
                                      raw->removeFromParent();
                                      if (logic_) {
                                          logic_->doUpdateUserOutCard(logicSeat, viewSeat);
                                      }
                                  })}));
}

void GameTableUI::onDrawOutCardListCallback(std::uint8_t viewSeat, const std::uint8_t* cards, std::uint8_t count)
{
    if (!validView(viewSeat)) {
        return;
    }
    Node* row = outPanels_[viewSeat];
    // The row is rebuilt from the start each time, so a repeated call does not double the cards. A
    // null list is the way to clear it.
    row->removeAllChildren();
    if (cards == nullptr) {
        return;
    }
    const int n = std::min<int>(count, kMaxDiscardCards);
    for (int i = 0; i < n; ++i) {
        if (Ptr<PokerCard> card = PokerCard::create(cards[i], CARD_IMG_SMALL)) {
            const Vec2 place = outCardPlace(viewSeat, i);
            card->setPosition(place);
            // A lower card covers the lower part of the card above it.
            row->addChild(card, -static_cast<int>(place.y));
        }
    }
}

void GameTableUI::onDrawShowCardListCallback(std::uint8_t viewSeat, const ShowGroups& groups, std::uint8_t count,
                                             const ShowGroupTypes& types)
{
    // A count of 0 leaves the panel and its tag as they are.
    if (!validView(viewSeat) || count == 0) {
        return;
    }
    Node* panel = showPanels_[viewSeat];
    panel->removeAllChildren();
    const int n = std::min<int>(count, kRoundEndGroups);
    // Tells onShowShowCardActionCallback how many places are taken.
    panel->setTag(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < kMaxGroupCards; ++j) {
            // A group may use fewer than kMaxGroupCards slots; the unused ones hold kEmptySlot.
            if (groups[i][j] == kEmptySlot) {
                continue;
            }
            Ptr<PokerCard> card = PokerCard::create(groups[i][j], CARD_IMG_SMALL);
            if (!card) {
                continue;
            }
            // Cards of a group stand 38 apart, slot 2 at y = 95. Their z-order falls with the
            // slot, so a lower card overlaps the one above it.
            card->setPosition(showGroupX(viewSeat, i), 19.0f + 38.0f * static_cast<float>(j));
            // In a chi group slot 2 is darkened to set it apart from the other two.
            if (types[i] == OPERATE_CHI && j == 2) {
                card->setColor(kTakenCardTint);
            }
            panel->addChild(card, -j);
        }
    }
}

// Flies each new group as one column of cards from the seat's panel to its row of groups. The
// cards are children of the column, so scaling and moving the column carries them along. On
// landing the column goes and the logic redraws the row.
void GameTableUI::onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat,
                                               const std::uint8_t (*groups)[kMaxGroupCards], std::uint8_t count)
{
    if (!validView(viewSeat) || groups == nullptr) {
        return;
    }
    const Vec2 discard = discardPanels_[viewSeat]->getPosition();
    Node* row = showPanels_[viewSeat];
    const int n = count;
    for (int i = 0; i < n; ++i) {
        Ptr<Node> column = Node::create();
        column->setName(kShowCardAction + std::to_string(viewSeat));
        column->setContentSize({kGroupColumnWidth, kGroupColumnHeight});
        column->setAnchorPoint({0.5f, 0.5f});
        for (int j = 0; j < kMaxGroupCards; ++j) {
            if (groups[i][j] == kEmptySlot) {
                continue;
            }
            if (Ptr<PokerCard> card = PokerCard::create(groups[i][j], CARD_IMG_MEDIUM)) {
                card->setPosition(37.0f, 53.0f + 75.0f * static_cast<float>(j));
                column->addChild(card, -j);
            }
        }
        float x = discard.x;
        const auto fi = static_cast<float>(i);
        // Views 0 and 2 centre the columns on the panel: for n = 2 they stand at -38 and +37 from
        // its middle. View 1 spreads them to the right, from -13 to +62, and view 3 mirrors that
        // to the left, which keeps side seats from running off their edge.
        if (viewSeat == 0 || viewSeat == 2) {
            x = discard.x - 75.0f * static_cast<float>(n) / 2.0f + 37.0f + 75.0f * fi;
        } else if (viewSeat == 1) {
            x = discard.x - 13.0f + 75.0f * fi;
        } else {
            x = discard.x + 13.0f - 75.0f * fi;
        }
        column->setPosition(x, discard.y);
        // Counts on from the groups already drawn: with a tag of 3 the second new group, i = 1,
        // flies to place 4.
        const int place = row->getTag() + i;
        const Vec2 target = row->getPosition() + Vec2(showGroupX(viewSeat, place), kGroupLandingY);
        Node* raw = column.get();
        main_->addChild(column, kFlyingZOrder);
        column->runAction(
            engine::Sequence::create({engine::Spawn::create({engine::ScaleTo::create(kGroupFlight, kGroupScale),
                                                             engine::MoveTo::create(kGroupFlight, target)}),
                                      engine::CallFunc::create([this, raw, logicSeat, viewSeat] {
                                          raw->removeFromParent();
                                          if (logic_) {
                                              logic_->doUpdateUserShowCard(logicSeat, viewSeat);
                                          }
                                      })}));
    }
}

// The panel is shown when at least one of the three choices is open. Passing goes with them: it is
// enabled exactly when there is something to pass on.
void GameTableUI::onShowOperateBtnCallback(bool chi, bool peng, bool hu)
{
    const bool any = chi || peng || hu;
    operatePanel_->setVisible(any);
    auto enable = [](engine::ui::Button* b, bool on) {
        // setEnabled controls the taps and setBright the look, so both are set to keep them alike.
        b->setEnabled(on);
        b->setBright(on);
    };
    enable(btnChi_, chi);
    enable(btnPeng_, peng);
    enable(btnHu_, hu);
    enable(btnGuo_, any);
}

// The list is created on first need, so null means there is nothing to hide. It is emptied and
// hidden but kept for the next time.
void GameTableUI::onHideAllWantEatCardListCallback()
{
    if (wantEat_ != nullptr) {
        wantEat_->doClearAllList(3);
        wantEat_->setVisible(false);
    }
}

// The first call creates the list and keeps a plain pointer to it, with this layer as owner. The
// compare lists are further steps of the same choice, so their callbacks do not create it.
void GameTableUI::onShowWantEatCardListCallbcak(std::uint8_t count, const ChiListRows& rows)
{
    if (wantEat_ == nullptr) {
        Ptr<WantEatCardList> list = WantEatCardList::create(this);
        if (!list) {
            return;
        }
        addChild(list, kChoiceZOrder, "WantEatCardList");
        wantEat_ = list.get();
    }
    wantEat_->setVisible(true);
    wantEat_->doAddWantEatCardList(count, rows);
}

void GameTableUI::onShowCompareCardList1Callback(std::uint8_t count, const ChiListRows& rows)
{
    if (wantEat_ != nullptr) {
        wantEat_->setVisible(true);
        wantEat_->doAddCompareCardList1(count, rows);
    }
}

void GameTableUI::onShowCompareCardList2Callback(std::uint8_t count, const ChiListRows& rows)
{
    if (wantEat_ != nullptr) {
        wantEat_->setVisible(true);
        wantEat_->doAddCompareCardList2(count, rows);
    }
}

void GameTableUI::doUserHePaiEvent(int choice)
{
    if (logic_) {
        logic_->sendHeFanPaiMsg(choice);
    }
}

// level says which of the lists was tapped and index which row. The logic decides whether another
// list follows or the choice is complete.
void GameTableUI::doWantEatCardListEvent(int level, int index)
{
    GameAudio::playGameButton();
    if (logic_) {
        logic_->doSelectWantEatCardListEvent(level, index);
    }
}

// The holder can be an animated sprite itself or contain one under kArmatureName; if neither
// holds, one is made and kept for later calls. file matters only at that first creation, so a
// holder has to be used with the same file each time.
void GameTableUI::playArmature(Node* holder, const char* file, const std::string& animation, bool loop)
{
    auto* anim = dynamic_cast<engine::AnimatedSprite*>(holder);
    if (anim == nullptr) {
        anim = dynamic_cast<engine::AnimatedSprite*>(holder->getChildByName(kArmatureName));
    }
    if (anim == nullptr) {
        Ptr<engine::AnimatedSprite> made = engine::AnimatedSprite::create(file);
        if (!made) {
            QM::QMLog::logWarning("GameTableUI: the animation file %s cannot be loaded", file);
            return;
        }
        made->setName(kArmatureName);
        holder->addChild(made);
        anim = made.get();
    }
    anim->play(animation, loop ? 1 : 0);
}

void GameTableUI::stopArmature(Node* holder)
{
    auto* anim = dynamic_cast<engine::AnimatedSprite*>(holder);
    if (anim == nullptr) {
        anim = dynamic_cast<engine::AnimatedSprite*>(holder->getChildByName(kArmatureName));
    }
    if (anim != nullptr) {
        anim->stop();
    }
}

// Shows the word of an operation over a seat. Two codes share the word "sao". A type without a
// word clears the holder, so an old word does not stay behind.
void GameTableUI::onShowOperateAnimateCallback(std::uint8_t viewSeat, tagOperateTypeEnum type)
{
    if (!validView(viewSeat)) {
        return;
    }
    const char* name = nullptr;
    switch (static_cast<std::int32_t>(type)) {
    case OPERATE_CHI:
        name = "chi";
        break;
    case OPERATE_PENG:
        name = "peng";
        break;
    case OPERATE_HU:
        name = "hu";
        break;
    case OPERATE_SAO:
    case OPERATE_SAO_2:
        name = "sao";
        break;
    case OPERATE_PAO:
        name = "pao";
        break;
    case OPERATE_TI_LONG:
        name = "tilong";
        break;
    case OPERATE_DIAN_PAO:
        name = "dianpao";
        break;
    default:
        break;
    }
    Node* holder = operateAnimates_[viewSeat];
    // The previous word's sequence ends in Hide, which would make the new word vanish early if it
    // went on running.
    holder->stopAllActions();
    if (name == nullptr) {
        stopArmature(holder);
        holder->setVisible(false);
        return;
    }
    holder->setVisible(true);
    // The last run faded the holder out, so its opacity has to be restored, or the new word would
    // play unseen.
    holder->setOpacity(255);
    holder->setScale(0.3f);
    playArmature(holder, kOperateAnimFile, name, false);
    // The word bursts in, holds, then fades.
    holder->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(0.15f, 1.15f), engine::EaseOut::create(engine::ScaleTo::create(0.1f, 1.0f), 2.0f),
         engine::DelayTime::create(0.85f), engine::FadeOut::create(0.3f), engine::Hide::create()}));
}

void GameTableUI::onShowBaoJingAnimateCallback(std::uint8_t viewSeat, bool show)
{
    if (!validView(viewSeat)) {
        return;
    }
    Node* holder = baoJingAnimates_[viewSeat];
    holder->setVisible(show);
    // Stopped in both cases, so showing it again restarts the loop from its beginning.
    stopArmature(holder);
    if (show) {
        playArmature(holder, kBaoJingAnimFile, "baojing", true);
    }
}

// The three arrays run side by side: entry i belongs to one player, and viewSeats[i] says where to
// draw. Entries with an invalid view are passed over and take no part in the coins either.
void GameTableUI::onShowSystemRltScoreCallback(const std::uint8_t (&viewSeats)[kSeatCount],
                                               const std::int64_t (&deltas)[kSeatCount],
                                               const std::int64_t (&totals)[kSeatCount])
{
    std::vector<int> gainers;
    std::vector<int> losers;
    for (int i = 0; i < kSeatCount; ++i) {
        const int view = viewSeats[i];
        if (!validView(view)) {
            continue;
        }
        // 1. The running totals.
        floatScores_[view]->stopAllActions();
        floatScores_[view]->setVisible(false);
        SeatNodes& s = seats_[view];
        s.winScore->stopAllActions();
        QM::QMLog::logDebug(" the id is and the total hu is :%lld", static_cast<long long>(totals[i]));
        s.winScore->setString(huText(totals[i]));
        // The tag holds the same total as a number beside the text, narrowed to int.
        s.winScore->setTag(static_cast<int>(totals[i]));
        // 2. The change, floating over the seat.
        if (deltas[i] == 0) {
            // A seat without a change gets no floating text and counts as neither gainer nor
            // loser.
            continue;
        }
        engine::ui::Text* text = floatScores_[view];
        text->setString(huText(deltas[i]));
        text->setColor(deltas[i] > 0 ? kGainColour : kLossColour);
        text->setOpacity(255);
        text->setVisible(true);
        text->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.5f), engine::FadeOut::create(1.0f), engine::Hide::create()}));
        (deltas[i] > 0 ? gainers : losers).push_back(view);
    }
    // 3. Coins from the losers to the gainers.
    const std::size_t g = gainers.size();
    const std::size_t l = losers.size();
    bool flew = false;
    // One gainer draws coins from each loser: changes of +30, -10, -10 and -10 give three flights.
    // One loser pays each of two or three gainers. Two against two are paired in the order found,
    // as the numbers do not say who paid whom. Other cases, such as no gainer, fly no coins and
    // play no sound.
    if (g == 1) {
        for (int loser : losers) {
            flyCoins(loser, gainers[0]);
            flew = true;
        }
    } else if ((g == 2 || g == 3) && l == 1) {
        for (int gainer : gainers) {
            flyCoins(losers[0], gainer);
        }
        flew = true;
    } else if (g == 2 && l == 2) {
        flyCoins(losers[0], gainers[0]);
        flyCoins(losers[1], gainers[1]);
        flew = true;
    }
    if (flew) {
        GameAudio::playCoinFly();
    }
}

// Sends five coins between two seats. Each waits 0.05 s longer than the one before and stays
// hidden until it starts, so the last leaves after 0.2 s. Travel takes a random 0.4 to 0.5 s,
// which keeps the coins from moving as one block; the flight is over within about 0.7 s.
void GameTableUI::flyCoins(int fromView, int toView)
{
    const Vec2 from = seats_[fromView].panel->getPosition();
    // Panel positions serve as both ends because the panels and the coins are placed in the space
    // of main_.
    const Vec2 to = seats_[toView].panel->getPosition();
    std::uniform_real_distribution<float> time(0.4f, 0.5f);
    for (int k = 0; k < kCoinsPerFlight; ++k) {
        Ptr<engine::Sprite> coin = engine::Sprite::create(kCoinFile);
        if (!coin) {
            return;
        }
        coin->setName(kCoinFly);
        coin->setPosition(from);
        coin->setVisible(false);
        main_->addChild(coin, kFlyingZOrder + 1);
        coin->runAction(engine::Sequence::create({engine::DelayTime::create(kCoinDelayStep * static_cast<float>(k)),
                                                  engine::Show::create(), engine::MoveTo::create(time(random_), to),
                                                  engine::RemoveSelf::create()}));
    }
}

void GameTableUI::onShowUserExpressActionCallback(std::uint8_t viewSeat, int expression)
{
    // Numbers 100 to 130 are the 31 pictures; a phrase chat carries 0.
    if (!validView(viewSeat) || expression < kFirstExpression || expression >= kFirstExpression + kExpressionCount) {
        return;
    }
    auto* image = dynamic_cast<engine::ui::ImageView*>(seats_[viewSeat].express);
    // Number 100 gives express1.png and 130 gives express31.png.
    if (image == nullptr || !image->loadTexture(format("Games/Quillmar/Express/express%d.png", expression - 99))) {
        return;
    }
    image->stopAllActions();
    // A bounce interrupted above may have left the picture up to 10 units too high, so it starts
    // again from the stored place.
    image->setPosition(expressPos_[viewSeat]);
    image->setVisible(true);
    auto bounce = engine::Sequence::create(
        {engine::MoveBy::create(0.25f, Vec2(0, 10)), engine::MoveBy::create(0.25f, Vec2(0, -10))});
    // One bounce lasts 0.5 s, so four of them show the picture for 2 seconds before it hides.
    image->runAction(engine::Sequence::create({engine::Repeat::create(bounce, 4), engine::Hide::create()}));
}

// Gives names and heads to either result screen. finish must match the real type of result,
// because the casts below are unchecked. The final sheet reads names from the stored record, so it
// does not depend on who is still seated; the round result reads the live users and passes over
// empty seats.
void GameTableUI::fillResultUsers(Node* result, bool finish)
{
    if (!logic_) {
        return;
    }
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const auto logicSeat = static_cast<unsigned char>(seat);
        const std::uint8_t view = logic_->logicToViewSeatNo(logicSeat);
        // The head button is handed over only as a source; the result screen makes its own copy of
        // the picture.
        Node* head = validView(view) ? static_cast<Node*>(seats_[view].head) : nullptr;
        std::string name;
        bool boy = true;
        if (finish) {
            const CFinishEndData& data = logic_->m_FinishData;
            name.assign(data.szNickName[seat], strnlen(data.szNickName[seat], sizeof data.szNickName[seat]));
            boy = data.bBoy[seat] != 0;
            static_cast<GameResultFinish*>(result)->doSetUserInfo(seat, name, boy, head);
            continue;
        }
        const QM::tagUserInfoStruct* user = logic_->getUserBySeatNo(logicSeat);
        if (user == nullptr) {
            continue;
        }
        name.assign(user->nickName, strnlen(user->nickName, sizeof user->nickName));
        static_cast<GameResultRound*>(result)->doSetUserInfo(seat, name, user->isMale != 0, head);
    }
}

// With a winner the words come first, then the score changes, and the result screen last; without
// one the result appears at once with the draw sound. A result still open is removed first.
void GameTableUI::onShowGameRoundEndCallback(std::uint8_t mySeat, const CRoundEndData* data)
{
    if (data == nullptr || !logic_) {
        return;
    }
    removeChildByName(GameResultRound::kName);
    Ptr<GameResultRound> result = GameResultRound::create(this);
    if (!result) {
        return;
    }
    // The delayed callback needs the record after this call has returned, when the caller's data
    // may have changed, so it works on a copy.
    const CRoundEndData copy = *data;
    if (copy.bWinViewSeat < kSeatCount) {
        // View 0 is the local player. A positive score for mySeat also counts as won; this decides
        // only between the winning and the losing sound.
        const bool won = copy.bWinViewSeat == 0 || (mySeat < kSeatCount && copy.iScore[mySeat] > 0);
        onShowOperateAnimateCallback(copy.bWinViewSeat, OPERATE_HU);
        if (copy.bProvideViewSeat < kSeatCount) {
            onShowOperateAnimateCallback(copy.bProvideViewSeat, OPERATE_DIAN_PAO);
        }
        result->setVisible(false);
        // The outcome is stored in the tag, from where the last step of the sequence reads it.
        result->setTag(won ? 1 : 0);
        // Added now although still hidden, because the sequence below runs on this node. Closing
        // or replacing the result therefore also ends its delayed steps, which is why they can use
        // raw.
        addChild(result, kResultZOrder, GameResultRound::kName);
        fillResultUsers(result.get(), false);
        result->doSetResultInfo(copy);
        GameAudio::playHuPai(copy.iHuType, copy.bWinSeat < kSeatCount ? logic_->getUserIsBoy(copy.bWinSeat) : true);
        GameResultRound* raw = result.get();
        result->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kResultScoreDelay), engine::CallFunc::create([this, copy] {
                 if (!logic_) {
                     return;
                 }
                 std::uint8_t views[kSeatCount];
                 std::int64_t deltas[kSeatCount];
                 std::int64_t totals[kSeatCount];
                 for (int i = 0; i < kSeatCount; ++i) {
                     views[i] = logic_->logicToViewSeatNo(static_cast<unsigned char>(i));
                     // The running totals are read when the delay ends, not when the round ended.
                     // The floating change is the record's score less that total: a score of 30
                     // with a total of 18 floats 12.
                     totals[i] = logic_->iTotalScore[i];
                     deltas[i] = copy.iScore[i] - totals[i];
                 }
                 onShowSystemRltScoreCallback(views, deltas, totals);
             }),
             engine::DelayTime::create(kResultShowDelay), engine::CallFunc::create([raw] {
                 raw->setVisible(true);
                 if (raw->getTag() == 1) {
                     GameAudio::playGameWin();
                 } else {
                     GameAudio::playGameLost();
                 }
             })}));
        return;
    }
    addChild(result, kResultZOrder, GameResultRound::kName);
    fillResultUsers(result.get(), false);
    result->doSetResultInfo(copy);
    GameAudio::playGameDraw();
}

// ---------------------------------------------------------------------------------------------------------------------
// 5. After the round, leaving the table
// ---------------------------------------------------------------------------------------------------------------------

void GameTableUI::fillFinishResult(GameResultFinish* finish)
{
    fillResultUsers(finish, true);
    finish->doSetResultInfo(logic_->m_FinishData);
}

// Reached from the confirm button of a round result and again after sharing the final sheet. A
// private room either goes on to the next round by itself or, when the last one has been played,
// shows the final sheet; an ordinary room waits for the ready button.
void GameTableUI::doGameRoundEndEvent(int action)
{
    (void)action;
    GameAudio::playGameButton();
    if (!logic_) {
        return;
    }
    const bool privateRoom = QM::QMRoomLogic::getIsWeiXinKaiFang();
    if (privateRoom) {
        const QM::QMRoomLogic& room = *QM::QMRoomLogic::getInstance();
        // The room's count of played rounds decides: with totalCount 8, confirming the eighth
        // result opens the final sheet.
        if (room.playedRounds == room.WeiXinRoomInfo.totalCount) {
            // One final tally: asked again (after a share), the one shown is filled again.
            auto* shown = dynamic_cast<GameResultFinish*>(getChildByName(GameResultFinish::kName));
            if (shown != nullptr) {
                fillFinishResult(shown);
            } else if (Ptr<GameResultFinish> finish = GameResultFinish::create(this)) {
                addChild(finish, kResultZOrder, GameResultFinish::kName);
                fillFinishResult(finish.get());
            }
        } else {
            // The same order as for the ready button: clear the old round first, then agree to the
            // next.
            resetTableData();
            resetTableUI(false);
            logic_->sendAgreeGame();
        }
    }
    // Set after the resets, which hide the button. In a private room it stays hidden, because the
    // agreement was already sent above.
    btnReady_->setVisible(!privateRoom);
}

void GameTableUI::I_R_M_OpenRoomFinish(void* body, int size)
{
    (void)body;
    (void)size;
    // The tally can arrive after the last round's result was closed: the one on screen shows it then.
    if (auto* shown = dynamic_cast<GameResultFinish*>(getChildByName(GameResultFinish::kName))) {
        fillFinishResult(shown);
    }
}

// 0 leaves the table, 1 shares a picture of the screen, and other values do nothing beyond the
// click sound.
void GameTableUI::doGameFinishEndEvent(int action)
{
    GameAudio::playGameButton();
    if (action == 0) {
        onLeaveTableCallback(0);
        return;
    }
    if (action != 1) {
        return;
    }
    // The capture completes later, when the table may be gone; the weak pointer then gives null
    // and nothing is shared.
    engine::WeakPtr<Node> weak = weak_from_this();
    engine::Director::getInstance()->captureScreen(
        [weak](bool ok, const std::string& path) {
            Ptr<Node> self = weak.lock();
            auto* table = dynamic_cast<GameTableUI*>(self.get());
            if (table == nullptr || !ok) {
                return;
            }
            QM::Operator::sharedOperator()->Shared(
                path, "1",
                [table](const std::string&) {
                    QM::QMLog::logInfo("SharedCB");
                    // Comes back through the end-of-round path after 0.1 s; the rounds are all
                    // played by then, so the sheet on screen is filled again and no second one
                    // opens. The request is made in the table's name, so unLoadUI can cancel it.
                    table->scheduleOnce([table](float) { table->doGameRoundEndEvent(0); }, 0.1f, "share_done");
                },
                table);
        },
        "ScreenShot.png");
}

// The room session is closed before the lobby takes over, so the player is not left connected to a
// room without a screen.
void GameTableUI::leaveTable(int layerType)
{
    QM::QMRoomLogic::getInstance()->close();
    GameTableExits::returnToLobby(layerType);
}

// Code 0 leaves at once for layer type 0 and code 2 at once for type 1. Code 1 asks first and
// leaves for type 1 when the player agrees; unknown codes do nothing.
void GameTableUI::onLeaveTableCallback(std::uint8_t code)
{
    switch (code) {
    case 0:
        leaveTable(0);
        break;
    case 1: {
        Ptr<QM::GamePromptLayer> prompt = QM::GamePromptLayer::create();
        if (!prompt) {
            return;
        }
        // Gives the player a choice, so that leaving a running game can be declined.
        prompt->setPromptCanSelect();
        engine::WeakPtr<Node> weak = weak_from_this();
        prompt->setCallBack([weak] {
            if (Ptr<Node> self = weak.lock()) {
                static_cast<GameTableUI*>(self.get())->leaveTable(1);
            }
        });
        prompt->showPrompt("游戏正在进行中，确定退出？");
        break;
    }
    case 2:
        leaveTable(1);
        break;
    default:
        break;
    }
}

// The prompt may outlive the table, hence the weak pointer. Leaving waits for the player to
// confirm, so the message can be read.
void GameTableUI::onDismissRoomCallback()
{
    Ptr<QM::GamePromptLayer> prompt = QM::GamePromptLayer::create();
    if (!prompt) {
        return;
    }
    engine::WeakPtr<Node> weak = weak_from_this();
    prompt->setCallBack([weak] {
        if (Ptr<Node> self = weak.lock()) {
            static_cast<GameTableUI*>(self.get())->onLeaveTableCallback(0);
        }
    });
    prompt->showPrompt("房间已解散！");
}

// Freezes the table when the connection is lost: the logic is stopped first, then the layer's
// actions and timed calls, so nothing more is dealt or sent behind the prompt.
void GameTableUI::onDisconnectCallback()
{
    if (logic_) {
        logic_->stop();
    }
    stopAllActions();
    unscheduleAllCallbacks();
    Ptr<QM::GamePromptLayer> prompt = QM::GamePromptLayer::create();
    if (!prompt) {
        return;
    }
    // Captures nothing, so it works even if the table is gone by then. Both sessions are closed
    // before the login screen opens, so a new login starts from unconnected ones.
    prompt->setCallBack([] {
        QM::QMRoomLogic::getInstance()->close();
        QM::QMPlatformLogic::getInstance()->close();
        GameTableExits::returnToLogin();
    });
    prompt->showPrompt("网络连接已经断开，请重新登陆！");
}

} // namespace Quillmar
