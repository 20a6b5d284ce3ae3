#pragma once
// BotTable: velmora-bot's table. It owns the card game's table logic (Quillmar::GameTableLogic) for the desk the bot
// sits at, answers the logic's GameTableUICallback the way the table screen would — without drawing: of the callbacks
// it overrides only those a player reacts to, EmptyGameTableUI does nothing for the others — and plays through the
// logic's own moves by BotStrategy.
//
// What a screen would show and wait for, the table answers on the next frame (never from inside the logic's call,
// whose state is settled only when the call returns): the deal animation ends at once, the fan-pai question is
// declined, bao-jing is declared, an offer is answered, a card is played when the logic asks for one, and after a
// round the next one is agreed to (as the round result's confirm button does) while the listener wants more. Each
// posted step re-reads the logic's offer state, so a step overtaken by a newer message sends nothing. A move that the
// server has not answered yet (no table message since) holds back the next play or answer: the game state the table
// asks for on entry can arrive after the round has begun and the bot has played, and it would ask for the same card
// again.
//
// It also observes the room session itself (after the logic) for what the callbacks do not carry: the private room's
// final tally (121/7), the station of a game-state record (150/2: a table restored on re-entry), and the arrival of
// the next table message after each move the bot sent, whose delay it records per round (for the load run).
//
// Thread safety: UI thread only. Lifetime: owned by the bot client; the listener must outlive it; steps posted to the
// frame loop do nothing once the table is gone.

#include "games/quillmar/EmptyGameTableUI.h"
#include "games/quillmar/GameTableLogic.h"
#include "room/IGameMessageDelegate.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::bot {

class IBotTableListener
{
public:
    // A round ended. `round`: its number (in a private room the room's count, else the table's own); scores by
    // logic seat; latencies: microseconds from each of the bot's moves in the round to the next table message.
    // Returns whether to play another round (the table then agrees to it).
    virtual bool onTableRoundEnd(int round, const Quillmar::CRoundEndData& data,
                                 const std::vector<std::int64_t>& latencies) = 0;
    // The private room's final tally: each logic seat's total.
    virtual void onTableFinalTally(const std::array<std::int64_t, 4>& totals) = 0;
    // The table is lost: the room connection dropped, the room was dissolved, or the seat was taken away.
    virtual void onTableLost(const std::string& message) = 0;
    // A game-state record arrived (the answer to the table's request on entry): its station (0, 20, 21 or 22).
    virtual void onTableStation(int station) = 0;

protected:
    ~IBotTableListener() = default;
};

class BotTable final : public Quillmar::EmptyGameTableUI, public QM::IGameMessageDelegate
{
public:
    // Texts of a lost table (the table screen's prompts).
    static constexpr const char* kDisconnectText = "网络连接已经断开，请重新登陆！";
    static constexpr const char* kDismissText = "房间已解散！";
    static constexpr const char* kSeatLostText = "the seat was taken away";

    // Makes the table logic for the desk (creation flag set: the player is seated already) and observes the room
    // session. Call enter() to start.
    BotTable(IBotTableListener& listener, unsigned char deskNo);
    virtual ~BotTable();
    BotTable(const BotTable&) = delete;
    BotTable& operator=(const BotTable&) = delete;

    // The table is ready: the logic asks for the game state (150/1), whose station record sets the table up.
    void enter();

    Quillmar::GameTableLogic& logic() { return *logic_; }
    int roundsSeen() const { return roundsSeen_; }
    // A move was sent and no table message has come since.
    bool awaitingTableMessage() const { return moveAt_.has_value(); }
    // The moves sent since the table was made.
    int movesSent() const { return movesSent_; }

    // ---- GameTableUICallback (what a bot answers; EmptyGameTableUI does nothing for the rest and resets the logic's
    // round data in resetTableData) -------------------------------------------------------------------------------
    void onDisconnectCallback() override;
    void onDismissRoomCallback() override;
    void onLeaveTableCallback(std::uint8_t code) override;
    void onShowReadyBtnCallback(bool show) override;
    void onShowBaoJingBtnCallback(bool show) override;
    void onShowFanPaiDialogCallback(std::uint8_t viewSeat) override;
    void onDealSendCardCallback(const std::uint8_t (&handList)[Quillmar::kMaxHandCards]) override;
    void onSetSelfCanOutCardCallback(bool canOut) override;
    void onShowOperateBtnCallback(bool chi, bool peng, bool hu) override;
    void onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, std::uint8_t card) override;
    void onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat,
                                      const std::uint8_t (*groups)[Quillmar::kMaxGroupCards],
                                      std::uint8_t count) override;
    void onShowWantEatCardListCallbcak(std::uint8_t count, const Quillmar::ChiListRows& rows) override;
    void onShowCompareCardList1Callback(std::uint8_t count, const Quillmar::ChiListRows& rows) override;
    void onShowCompareCardList2Callback(std::uint8_t count, const Quillmar::ChiListRows& rows) override;
    void onShowGameRoundEndCallback(std::uint8_t mySeat, const Quillmar::CRoundEndData* data) override;

    // ---- IGameMessageDelegate (the room session, after the logic) -----------------------------------------------
    bool onGameMessage(QM::tagNetMessageHead* head, void* body, int size) override;
    void I_R_M_OpenRoomFinish(void* body, int size) override;
    void I_R_M_GameStation(void* body, int size) override;

private:
    // Runs `step` at the start of the next frame, unless the table is gone by then.
    void post(std::function<void()> step);
    // A move left for the server: the next table message ends its wait.
    void moveSent();
    void answerOffer();
    void playCard();
    // A chi list the logic just showed, to choose from once its call returns.
    void keepRows(int level, std::uint8_t count, const Quillmar::ChiListRows& rows);
    void lost(const std::string& message);

    IBotTableListener& listener_;
    std::unique_ptr<Quillmar::GameTableLogic> logic_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The chi list shown during the last sendOperateMsg(2) / doSelectWantEatCardListEvent call.
    int shownLevel_ = 0;
    std::uint8_t shownCount_ = 0;
    Quillmar::ChiListRows shownRows_{};

    bool wantsRounds_ = true;
    bool lost_ = false;
    int roundsSeen_ = 0;
    int movesSent_ = 0;
    std::optional<std::chrono::steady_clock::time_point> moveAt_;
    std::vector<std::int64_t> latencies_;
};

} // namespace velmora::bot
