#pragma once
// GameTableUI: the card game's table screen. A framework game layer (QMGameUIBase) that draws and animates what its
// table logic (GameTableLogic, owned) tells it through GameTableUICallback, and sends the player's moves back
// through the logic. The game registry builds it with GameTableUI::create(desk, creation flag) and shows it in a
// scene named "GameTableUI" (registerTableCreator()).
//
// Layout: the scene file "Quillmar/uiGameTableScene.csb" under "UIRootNode"; its "MainPanel" is scaled by the real
// screen scale; the card atlas "Quillmar/PinCard.plist"; nodes found by name (see the scene file). The hand panel
// (HandCardPanel), the chi lists (WantEatCardList, made on first use), the result screens (GameResultRound,
// GameResultFinish) and the he-pai dialog (GameHePaiDialog) are its children.
//
// Index of the implementation (GameTableUI.cpp): 1. building, entering, leaving; 2. buttons, chat, voice, invitation;
// 3. resets, seats, table information, head pictures; 4. the play flow (deal, cards, rows, groups, operations,
// animations, scores, expressions, round end); 5. after the round, leaving the table.
//
// Every reset stops the layer's actions and scheduled callbacks and removes the flying cards, groups and coins by
// name (their own actions, which would call the logic when they land, go with them), so nothing of an older move
// runs after it.
//
// Outside input: a voice identifier from another player is played as a local effect only when it is a plain name
// (no "/", "\\" or ".."); a head picture that fails to download or is no picture keeps the default head; seat
// arguments of 4 or more are ignored by every seat operation.
//
// Lifetimes: answers that arrive after the screen has gone are dropped: the head downloads are owned handles
// (cancelled with the screen), the host's share and voice answers are cancelled by owner, and the foreground
// callback is uninstalled when it is still the screen's.
//
// Thread safety: UI thread only.

#include "common/http/QMHttpDelegate.h"
#include "engine/HttpClient.h"
#include "games/quillmar/GameTableLogic.h"
#include "games/quillmar/GameTableUICallback.h"
#include "games/quillmar/ui/GameAudio.h"
#include "games/quillmar/ui/HandCardPanel.h"
#include "games/quillmar/ui/IGameResultTable.h"
#include "games/quillmar/ui/WantEatCardList.h"
#include "room/IGameMessageDelegate.h"
#include "room/ui/QMGameUIBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {
class Sprite;
class Texture;
namespace ui {
class Button;
class Text;
class Widget;
} // namespace ui
} // namespace engine

namespace Quillmar {

class GameResultFinish;

// Where the table goes when the player leaves it, and the settings dialog it opens: the lobby (GamePlatform's
// returnPlatform), the login screen (GameMenu::createMenu) and the settings dialog (GameSetLayer, shown over the
// table). A test, or a host without the lobby, installs its own; an empty action restores the lobby's.
class GameTableExits
{
public:
    // Leave the table for the lobby: layerType as the lobby's returnPlatform takes it (0 the room list, 1 the lobby).
    static void setReturnToLobby(std::function<void(int layerType)> action);
    // The connection is lost: the login screen.
    static void setReturnToLogin(std::function<void()> action);
    // Open the settings dialog over the table.
    static void setOpenSettings(std::function<void(engine::Node* table)> action);

    static void returnToLobby(int layerType);
    static void returnToLogin();
    static void openSettings(engine::Node* table);
};

class GameTableUI : public QM::QMGameUIBase,
                    public GameTableUICallback,
                    public QM::QMHttpDelegate,
                    public QM::IGameMessageDelegate,
                    public IHandCardTable,
                    public IWantEatTable,
                    public IGameResultTable
{
public:
    static constexpr const char* kSceneFile = "Quillmar/uiGameTableScene.csb";
    static constexpr const char* kCardAtlas = "Quillmar/PinCard.plist";
    static constexpr const char* kName = "GameTableUI";
    static constexpr const char* kOperateAnimFile = "Quillmar/Anim/operate.ExportJson";
    static constexpr const char* kBaoJingAnimFile = "Quillmar/Anim/baojing.ExportJson";
    static constexpr const char* kOutCardAnimFile = "Quillmar/Anim/outcard.ExportJson";
    static constexpr const char* kArmatureName = "Armature";
    static constexpr const char* kCoinFile = "Quillmar/imgCoinIcon.png";
    static constexpr const char* kHeadBoy = "Quillmar/imgHeadBoy.png";
    static constexpr const char* kHeadGirl = "Quillmar/imgHeadGirl.png";
    static constexpr const char* kHeadNull = "Quillmar/imgHeadNull.png";
    static constexpr const char* kBanker1 = "Quillmar/imgBanker1.png";
    static constexpr const char* kBanker2 = "Quillmar/imgBanker2.png";
    static constexpr const char* kHeadRequestName = "GetHeadImg";

    // Names of the flying nodes (children of "MainPanel"); the per-seat ones end in the view seat.
    static constexpr const char* kSendCardMoving = "SendCardMoving";
    static constexpr const char* kUserOutCard = "UserOutCard";
    static constexpr const char* kSendOneCard = "SendOneCard";
    static constexpr const char* kNTShowCard = "SNTShowCard";
    static constexpr const char* kNTShowCardOver = "ONTShowCardOver";
    static constexpr const char* kOutCardAction = "OutCardAction";
    static constexpr const char* kShowCardAction = "ShowCardAction";
    static constexpr const char* kCoinFly = "CoinFly";

    // Timings (seconds).
    static constexpr float kDealStep = 0.04f;
    static constexpr float kDealFlight = 0.35f;
    static constexpr float kDealFade = 0.3f;
    static constexpr float kDealOverDelay = 0.5f;
    static constexpr float kCardFlight = 0.2f;
    static constexpr float kOutCardFlight = 0.3f;
    static constexpr float kGroupFlight = 0.7f;
    static constexpr float kResultScoreDelay = 3.0f;
    static constexpr float kResultShowDelay = 3.0f;

    // The quick phrases (index 0-9; "Chat_%d" on the wire).
    static const std::array<const char*, 10> kQuickPhrases;
    static constexpr int kExpressionCount = 31;
    static constexpr int kFirstExpression = 100;

    // None when the scene file or the atlas cannot be loaded or the scene lacks a node the screen needs.
    static engine::Ptr<GameTableUI> create(unsigned char deskNo, bool creationFlag);
    // Registers the card game (AppConfig::kGameNameId) with the game registry, building this screen.
    static void registerTableCreator();

    GameTableUI() = default;
    ~GameTableUI() override;

    // ---- QMGameUIBase ------------------------------------------------------------------------------------------
    using QM::QMGameUIBase::init;
    // Stores the desk and the flag, then builds the screen (loadUI); false when it could not be built.
    bool init(unsigned char deskNo, bool creationFlag);
    void loadUI() override;
    void unLoadUI() override;
    void onEnterTransitionDidFinish() override;
    bool isLoaded() const { return loaded_; }

    // ---- Called by the screen's parts and dialogs ----------------------------------------------------------------
    void doGameExpressEvent(int number);
    void doUserHePaiEvent(int choice) override;
    void doGameRoundEndEvent(int action) override;
    void doGameFinishEndEvent(int action) override;
    void doWantEatCardListEvent(int level, int index) override;
    void doMoveOutCard(PokerCard* card, engine::Touch* touch) override;

    // ---- GameTableUICallback -----------------------------------------------------------------------------------
    void resetTableData() override;
    void resetTableUI(bool full) override;
    void onDisconnectCallback() override;
    void onDismissRoomCallback() override;
    void onLeaveTableCallback(std::uint8_t code) override;
    void onUserSitCallback(std::uint8_t logicSeat, std::uint8_t viewSeat) override;
    void onUserStandUpCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, bool hasPlayed) override;
    void onGameStartCallback() override;
    void onSetUserScoreCallback() override;
    void onSetRoundScoreCallbak(std::uint8_t viewSeat, std::int64_t total) override;
    void onSetRoomIDCallback(int roomId) override;
    void onSetGameTypeCallback(int gameTypeBits) override;
    void onSetHuPaiTypeCallback(int huPaiTypeBits) override;
    void onSetGameRoundCallback(int current, int total) override;
    void onShowReadyBtnCallback(bool show) override;
    void onShowInviteBtnCallback(bool show) override;
    void onShowQuitBtnCallback(bool show) override;
    void onShowDismissBtnCallback(bool show) override;
    void onShowHePaiBtnCallback(bool show) override;
    void onShowBaoJingBtnCallback(bool show) override;
    void onShowReadyIconCallback(std::uint8_t viewSeat, bool show) override;
    void onShowUserCutIconCallback(std::uint8_t logicSeat, std::uint8_t viewSeat) override;
    void onSetBankerCallback(std::uint8_t viewSeat, std::uint8_t bankerCount) override;
    void onSetRoomOwnerCallback(std::uint8_t viewSeat) override;
    void onShowFanPaiUserCallback(std::uint8_t viewSeat) override;
    void onShowFanPaiDialogCallback(std::uint8_t viewSeat) override;
    void onSetBackCardCountCallback(std::uint8_t count, bool show) override;
    void onDealSendCardCallback(const std::uint8_t (&handList)[kMaxHandCards]) override;
    void onShowGetOrOutCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool turned) override;
    void onNTShowCardCallback(std::uint8_t viewSeat, std::uint8_t card) override;
    void onNTShowCardOverCallback(std::uint8_t viewSeat, std::uint8_t card) override;
    void onShowHandCardCallback(const HandColumns& columns) override;
    void doDeleteSelfHandCardCallback(const std::uint8_t* cards, std::uint8_t count) override;
    void onShowSystemRltScoreCallback(const std::uint8_t (&viewSeats)[kSeatCount],
                                      const std::int64_t (&deltas)[kSeatCount],
                                      const std::int64_t (&totals)[kSeatCount]) override;
    void onSetSelfCanOutCardCallback(bool canOut) override;
    void onShowUserArrowCallback(std::uint8_t viewSeat, bool show) override;
    void onUserOutCardRltCallback(std::uint8_t viewSeat, std::uint8_t card) override;
    void onShowSendOneCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool faceUp) override;
    void onShowOperateBtnCallback(bool chi, bool peng, bool hu) override;
    void onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, std::uint8_t card) override;
    void onDrawOutCardListCallback(std::uint8_t viewSeat, const std::uint8_t* cards, std::uint8_t count) override;
    void onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat,
                                      const std::uint8_t (*groups)[kMaxGroupCards], std::uint8_t count) override;
    void onDrawShowCardListCallback(std::uint8_t viewSeat, const ShowGroups& groups, std::uint8_t count,
                                    const ShowGroupTypes& types) override;
    void onShowBaoJingAnimateCallback(std::uint8_t viewSeat, bool show) override;
    void onShowOperateAnimateCallback(std::uint8_t viewSeat, tagOperateTypeEnum type) override;
    void onShowUserExpressActionCallback(std::uint8_t viewSeat, int expression) override;
    void onHideAllWantEatCardListCallback() override;
    void onShowWantEatCardListCallbcak(std::uint8_t count, const ChiListRows& rows) override;
    void onShowCompareCardList1Callback(std::uint8_t count, const ChiListRows& rows) override;
    void onShowCompareCardList2Callback(std::uint8_t count, const ChiListRows& rows) override;
    void onShowGameRoundEndCallback(std::uint8_t mySeat, const CRoundEndData* data) override;
    void onClearSendCardActionCallback() override;
    void onClearUserDiscardCardCallback(std::uint8_t viewSeat) override;
    void onChatCallback(std::uint8_t viewSeat, const std::string& text) override;
    void onVoiceChatCallback(const CMD_GameVoice* record) override;

    // ---- QMHttpDelegate ----------------------------------------------------------------------------------------
    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

    // ---- IGameMessageDelegate (after the logic: the final tally that arrives while it is shown) ----------------
    void I_R_M_OpenRoomFinish(void* body, int size) override;

    // ---- Head pictures -----------------------------------------------------------------------------------------
    // Draws the seat's head from the texture cache (or the default head) and asks the web API for its picture.
    void SendCheckUserHeadHttp(int userId, std::uint8_t logicSeat, std::uint8_t viewSeat);
    void doUpdateUserHead(std::uint8_t viewSeat, bool empty, bool isBoy, const engine::Ptr<engine::Texture>& texture);

    // ---- State, for the host and the tests ---------------------------------------------------------------------
    GameTableLogic* getLogic() const { return logic_.get(); }
    HandCardPanel* getHandCardPanel() const { return hand_; }
    WantEatCardList* getWantEatCardList() const { return wantEat_; }
    engine::Node* getMainPanel() const { return main_; }
    engine::Node* getUserPanel(int view) const { return view >= 0 && view < kSeatCount ? seats_[view].panel : nullptr; }
    engine::Node* getOutPanel(int view) const { return view >= 0 && view < kSeatCount ? outPanels_[view] : nullptr; }
    engine::Node* getShowPanel(int view) const { return view >= 0 && view < kSeatCount ? showPanels_[view] : nullptr; }
    engine::Node* getDiscardPanel(int view) const
    {
        return view >= 0 && view < kSeatCount ? discardPanels_[view] : nullptr;
    }
    const std::vector<std::uint8_t>& getSendCardQueue() const { return sendQueue_; }
    const engine::Vec2& getDropPoint() const { return dropPoint_; }
    // The place of the i-th card of a seat's discard row, and of the i-th group of its group row (panel space).
    engine::Vec2 outCardPlace(int view, int index) const;
    float showGroupX(int view, int index) const;
    // Where seat flights start (MainPanel space).
    engine::Vec2 seatStartPoint(int view) const;
    // The rotation of a seat's large flying cards.
    static float seatRotation(int view) { return view == 0 || view == 2 ? 90.0f : 0.0f; }
    // The invitation's shared text, and its title.
    std::string invitationText(std::string* title = nullptr) const;

private:
    struct SeatNodes
    {
        engine::Node* panel = nullptr;
        engine::ui::Button* head = nullptr;
        engine::ui::Text* name = nullptr;
        engine::ui::Text* totalScore = nullptr;
        engine::ui::Text* winScore = nullptr;
        engine::Node* ready = nullptr;
        engine::Node* cut = nullptr;
        engine::Node* banker = nullptr;
        engine::ui::Text* lianZhuang = nullptr;
        engine::Node* owner = nullptr;
        engine::Node* hePai = nullptr;
        engine::Node* express = nullptr;
        engine::Node* ipPanel = nullptr;
        engine::ui::Text* ipName = nullptr;
        engine::ui::Text* ipAddress = nullptr;
        engine::ui::Text* ipId = nullptr;
        engine::Node* ipHead = nullptr;
        engine::Node* chat = nullptr;
        engine::ui::Text* chatText = nullptr;
        engine::Node* voice = nullptr;
    };

    bool findNodes();
    bool findSeat(int view);
    void wireButtons();
    void buildChatPanel();
    void button(engine::ui::Button* b, std::function<void()> action);

    // Play flow helpers.
    void doSendCardAction();
    void showCurrentCard(int view, std::uint8_t card, bool turned, bool faceDown = false);
    engine::Ptr<PokerCard> flyingCard(std::uint8_t card, int size, const std::string& name);
    void removeFlying(const std::string& name);
    void removeAllFlying();
    void flyCoins(int fromView, int toView);
    void playArmature(engine::Node* holder, const char* file, const std::string& animation, bool loop);
    void stopArmature(engine::Node* holder);
    void showRoundResult(engine::Ptr<engine::Node> layer, bool won);
    void fillResultUsers(engine::Node* result, bool finish);
    void fillFinishResult(GameResultFinish* finish);
    engine::Node* panelOfView(int view) const;
    void setSeatText(engine::ui::Text* text, const std::string& value);

    // Leaving.
    void leaveTable(int layerType);
    void voicePlayed(const std::string& text);
    void shareInvitation();

    // Head pictures.
    void headAnswer(const std::string& body);
    void headDownloaded(const std::string& userIdText, const engine::HttpResponse& response);
    void drawHeadOf(int userId);

    unsigned char deskNo_ = 0;
    bool creationFlag_ = false;
    bool loaded_ = false;
    std::unique_ptr<GameTableLogic> logic_;
    GameTableAudio audio_;

    engine::Node* root_ = nullptr;
    engine::Node* main_ = nullptr;
    engine::Node* infoPanel_ = nullptr;
    engine::ui::Text* roomId_ = nullptr;
    engine::ui::Text* gameType_ = nullptr;
    engine::ui::Text* huPaiType_ = nullptr;
    engine::ui::Text* gameRound_ = nullptr;
    engine::Node* cardBox_ = nullptr;
    engine::ui::Text* backCount_ = nullptr;
    engine::Node* arrows_[kSeatCount] = {};
    engine::Node* operatePanel_ = nullptr;
    engine::ui::Button* btnChi_ = nullptr;
    engine::ui::Button* btnPeng_ = nullptr;
    engine::ui::Button* btnHu_ = nullptr;
    engine::ui::Button* btnGuo_ = nullptr;
    SeatNodes seats_[kSeatCount];
    engine::Node* outPanels_[kSeatCount] = {};
    engine::Node* showPanels_[kSeatCount] = {};
    engine::Node* discardPanels_[kSeatCount] = {};
    engine::ui::Text* floatScores_[kSeatCount] = {};
    engine::Node* operateAnimates_[kSeatCount] = {};
    engine::Node* baoJingAnimates_[kSeatCount] = {};
    engine::Node* outLine_ = nullptr;
    engine::Node* outCardAnimate_ = nullptr;
    engine::Node* handHolder_ = nullptr;
    HandCardPanel* hand_ = nullptr;
    engine::ui::Text* gameTips_ = nullptr;
    engine::Node* recording_ = nullptr;
    engine::ui::Button* btnReady_ = nullptr;
    engine::ui::Button* btnQuit_ = nullptr;
    engine::ui::Button* btnDismiss_ = nullptr;
    engine::ui::Button* btnInvite_ = nullptr;
    engine::ui::Button* btnHePai_ = nullptr;
    engine::ui::Button* btnNoHePai_ = nullptr;
    engine::ui::Button* btnBaoJing0_ = nullptr;
    engine::ui::Button* btnBaoJing1_ = nullptr;
    engine::ui::Button* btnSetting_ = nullptr;
    engine::ui::Button* btnChat_ = nullptr;
    engine::ui::Button* btnVoice_ = nullptr;
    engine::Node* chatPanel_ = nullptr;
    WantEatCardList* wantEat_ = nullptr;

    engine::Vec2 expressPos_[kSeatCount];
    std::vector<std::uint8_t> sendQueue_; // the deal's cards still to fly
    engine::Vec2 dropPoint_;              // where the player released the last played card (MainPanel space)

    std::map<std::string, engine::HttpHandle> headDownloads_; // by tag "pic_<user id>"
    bool httpObserver_ = false;
    bool roomObserver_ = false;
    std::uint64_t foregroundId_ = 0;
    std::mt19937 random_{0x51A7u}; // coin flight times; fixed seed: the same table repeats the same flights
};

} // namespace Quillmar
