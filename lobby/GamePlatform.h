#pragma once
// GamePlatform: the lobby, the scene after login and whenever the player leaves a room or a table.
//
// Built from "platform/platformUi/platform.csb": the player's name, id, money and room cards in the top bar, the
// scrolling notice bar in "_NoticeBG", a top and a bottom row of buttons. It asks for the game list and, with one
// registered game, the room list, and then hosts the room-selection hub (ChooseRoom, tag 1006) as a child. It calls
// the web API for the notice ("noticeBar": named apart from the notice list, so an open list never takes the bar's
// one-notice answer), the feature switches ("module"), the room cards ("GetUserProps") and the head picture
// ("GetHeadImg"); it asks the platform server for the reward states (135/1, 88/3, 134/1) and makes the task and
// activity buttons jump when a reward waits; it reminds the player of timed contests signed up for.
//
// Lobby buttons act on a touch that ends, one per 0.5 s (a press within 0.5 s of the last is ignored), with the
// button sound. The dialogs of the lobby's services (store, bank, ranking, records, rewards, gift shop, promotion,
// rules, the notice list) are not part of this screen yet; their buttons show "程序猿使劲开发中。".
//
// Back key: the first open one of the settings (1003) and the exit dialog (1009) is closed; with none open the exit
// dialog opens.
//
// Losing the platform connection shows the reason in a prompt whose confirmation returns to the login screen.
// Platform news goes to the notice bar.
//
// The head picture: the cached "CustomHead/<id>.png" or the default head by gender, then "GetHeadImg" and the
// download of its address. The download belongs to this layer (cancelled with it) and is used only while this layer
// is the running scene's lobby.
//
// Thread safety: UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/config/AppLifecycle.h"
#include "common/http/QMHttpDelegate.h"
#include "common/ui/QMLayer.h"
#include "engine/HttpClient.h"
#include "lobby/MoneyChangeNotify.h"
#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMPlatformGameList.h"
#include "platform/QMPlatformRoomList.h"

namespace engine {
class Scene;
namespace ui {
class Text;
class Widget;
} // namespace ui
} // namespace engine

namespace QM {

class GameNotice;
class UserHead;
struct QMSocketMessage;
struct tagComRoomInfo;

class GamePlatform : public QMLayer,
                     public MoneyChangeNotify,
                     public IQMPlatformRoomList,
                     public IQMPlatformGameList,
                     public QMHttpDelegate
{
public:
    static constexpr const char* kName = "GamePlatform";
    static constexpr const char* kSceneFile = "platform/platformUi/platform.csb";
    static constexpr const char* kNoticeBackground = "platform/platformUi/res/Msg_BG.png";
    static constexpr const char* kLoadingPicture = "platform/loading.png";
    static constexpr const char* kWelcomeText = "欢迎进入Lumiq碰胡游戏!";
    static constexpr int kWelcomeCount = 10;
    static constexpr const char* kUnfinishedText = "程序猿使劲开发中。";
    static constexpr const char* kBuyCardText = "购买房卡（代理推荐）：";
    static constexpr const char* kBuyCardWarning = "\n请仔细认准官方微信号，谨防上当受骗！";
    static constexpr const char* kShareDoneText = "分享成功。";
    static constexpr const char* kShareElsewhereText = "分享请参考Velmora游戏";
    static constexpr const char* kContestText = "定时赛马上开始，是否进入？";
    static constexpr float kClickGuardSeconds = 0.5f;
    static constexpr float kSlideSeconds = 0.3f;
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr std::uint32_t kContestGameNameId = 10100104; // the registered card game

    // Children of the lobby.
    static constexpr int kTagStore = 1002;
    static constexpr int kTagSet = 1003;
    static constexpr int kTagBank = 1004;
    static constexpr int kTagChooseRoom = 1006;
    static constexpr int kTagGames = 1007;
    static constexpr int kTagDesk = 1008;
    static constexpr int kTagExit = 1009;
    static constexpr int kTagRank = 1012;
    static constexpr int kTagOnlineReward = 1014;
    static constexpr int kTagRebate = 1015;
    static constexpr int kTagRule = 1017;

    // The deployment setting of the sales agent's contact id ("sales_agent" / VELMORA_SALES_AGENT; default empty).
    static std::string salesAgent();

    // The lobby scene ("GamePlatform"), asking for the game list at once, through a 0.3 s slide-in from the right;
    // the last lobby page ("gamePageIdx") becomes 0.
    static void createPlatform();
    // The same scene without a transition: layer type 0 asks for the room list at once, 1 opens the desk list of the
    // room the room session last used.
    static void returnPlatform(int layerType);
    static engine::Ptr<engine::Scene> createScene();

    GamePlatform();
    ~GamePlatform() override;
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // The requests at the start of a visit.
    void requestGameList();
    void requestRoomList();
    // The desk list of a room, as a child of the lobby (tag 1008), faded in.
    void openDeskList(const tagComRoomInfo* room);

    // MoneyChangeNotify
    void walletChanged(std::int64_t money) override;
    void CardChanged(std::int64_t count) override;
    void bankChanged(std::int64_t money) override;
    void lotteryChanged(std::int64_t count) override;

    // IQMPlatformGameList / IQMPlatformRoomList
    void onPlatformGameListCallback(bool success, const std::string& message) override;
    void onPlatformGameUserCountCallback(unsigned nameId, unsigned count) override;
    void onPlatformRoomListCallback(bool success, const std::string& message) override;
    void onPlatformRoomUserCountCallback(unsigned roomId, unsigned count) override;
    // The lobby watches the session itself (below): the request objects' copies are not acted on twice.
    void onPlatformDisConnectCallback(const std::string&) override {}
    void onPlatformNewsCallback(const std::string&) override {}

    // QMHttpDelegate
    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // The platform session's events that the lobby takes itself.
    void platformLost(const std::string& message);
    void platformNews(const std::string& utf8);

    std::int64_t roomCards() const { return roomCards_; }
    bool clickEnabled() const { return clickEnabled_; }
    GameNotice* notice() const { return notice_; }
    int rewardCountdown() const { return rewardCountdown_; }
    bool isJumping(const std::string& button) const;

    // The three reward-state queries (also run when a dialog of the lobby closes).
    void queryRewardStates();

private:
    class SessionWatch;

    void onLobbyButton(engine::ui::Widget* widget);
    // The notice list, centred (once).
    void openNoticeList(int zOrder);
    // A reward dialog centred, its money going to the wallet, its closing asking for the reward states again.
    template <class Reward>
    void wireReward(Reward& reward);
    void fadeNotice(bool show);
    void openChooseRoom();
    bool closeDeskOrRoomList();
    void openExit();
    void showPrompt(const std::string& text);
    void showHead();
    void onHeadDownloaded(const std::string& userId, const engine::HttpResponse& response);
    void onRewardAnswer(const QMSocketMessage& message);
    void forgetRewardHandlers();
    void startJump(const std::string& button);
    void stopJump(const std::string& button);
    void contestTick(float dt);
    void enterContestDirectly();
    void refreshTopBar();

    QMPlatformRoomList roomList_;
    QMPlatformGameList gameList_;
    std::unique_ptr<SessionWatch> watch_;
    bool clickEnabled_ = true;
    std::int64_t roomCards_ = 0;
    int rewardCountdown_ = 0;
    int contestIndex_ = -1;
    std::map<std::string, std::string> jumpPositions_;
    engine::Node* noticeBg_ = nullptr;
    GameNotice* notice_ = nullptr;
    engine::HttpHandle headDownload_;
    AppLifecycle::CallbackId foregroundId_ = 0;
    bool lost_ = false;
    bool rewardHandlers_ = false;
};

} // namespace QM
