/*
 * Plays one desk through the table logic. A callback that calls for a move queues a step on the
 * frame loop; the step picks the move with BotStrategy, sends it through the logic and starts a
 * clock in moveAt_. The next table message stops that clock, and until then no further play or
 * answer goes out. At a round's end the collected delays go to the listener, whose reply decides
 * whether the table agrees to another round. Nothing is requested until enter() is called.
 */
#include "bots/BotTable.h"

#include "bots/BotStrategy.h"
#include "base/QMLog.h"
#include "engine/FrameLoop.h"
#include "games/quillmar/WireRecord.h"
#include "room/QMRoomLogic.h"

namespace velmora::bot {

using Quillmar::GameTableLogic;

BotTable::BotTable(IBotTableListener& listener, unsigned char deskNo)
    : listener_(listener), logic_(std::make_unique<GameTableLogic>(this, deskNo, true))
{
    attach(logic_.get());
    // After the logic, so that a message has been handled by the logic when this table hears it.
    QM::QMRoomLogic::getInstance()->addObserver(static_cast<QM::IGameMessageDelegate*>(this));
}

// This body runs before logic_ is destroyed, so the table stops observing the session while its
// logic still exists.
BotTable::~BotTable()
{
    *alive_ = false;
    QM::QMRoomLogic::getInstance()->removeObserver(static_cast<QM::IGameMessageDelegate*>(this));
}

void BotTable::enter()
{
    logic_->doEnterGameAction();
}

// The queue may outlive the table, so the step is wrapped with a weak reference to alive_ and not
// run on the strength of the captured table pointer alone.
void BotTable::post(std::function<void()> step)
{
    std::weak_ptr<bool> alive = alive_;
    engine::FrameLoop::shared().post([alive, step = std::move(step)] {
        // The lock fails once the table's members are gone; the flag already reads false while the
        // destructor runs.
        const auto token = alive.lock();
        if (token && *token) {
            step();
        }
    });
}

// Starts the wait that holds back playCard and answerOffer. A second move before any message
// restarts the clock, so the delay is then measured from the later one.
void BotTable::moveSent()
{
    ++movesSent_;
    moveAt_ = std::chrono::steady_clock::now();
}

// Several callbacks can report the same loss, but the listener hears only the first. The flag is
// set before the call, so a loss raised from inside the listener is dropped too.
void BotTable::lost(const std::string& message)
{
    if (lost_) {
        return;
    }
    lost_ = true;
    listener_.onTableLost(message);
}

// ---------------------------------------------------------------------------------------------------------------------
// The table's own flow
// ---------------------------------------------------------------------------------------------------------------------

void BotTable::onDisconnectCallback()
{
    lost(kDisconnectText);
}

void BotTable::onDismissRoomCallback()
{
    lost(kDismissText);
}

void BotTable::onLeaveTableCallback(std::uint8_t code)
{
    // Other codes leave the table as it is.
    if (code == 2) {
        lost(kSeatLostText);
    }
}

void BotTable::onShowReadyBtnCallback(bool show)
{
    if (!show || !wantsRounds_) {
        return;
    }
    // The ready button of an ordinary room: pressed at once.
    post([this] {
        // Both conditions are tested again because a frame has passed: the listener may have ended
        // the run, or a deal may have begun, and the reset would then wipe a live round.
        if (wantsRounds_ && logic_->bGameStation != Quillmar::GS_SEND_CARD &&
            logic_->bGameStation != Quillmar::GS_PLAYING) {
            resetTableData();
            logic_->sendAgreeGame();
        }
    });
}

void BotTable::onDealSendCardCallback(const std::uint8_t (&handList)[Quillmar::kMaxHandCards])
{
    (void)handList;
    // No animation to wait for.
    post([this] { logic_->onSendCardAniOver(); });
}

void BotTable::onShowFanPaiDialogCallback(std::uint8_t viewSeat)
{
    (void)viewSeat;
    post([this] {
        // A question left over from the deal is dropped once the station has moved on.
        if (logic_->bGameStation == Quillmar::GS_SEND_CARD) {
            QM::QMLog::logDebug("bot: decline fan-pai");
            logic_->sendHeFanPaiMsg(3); // decline: the bot does not look for deal-time wins of its own
            moveSent();
        }
    });
}

void BotTable::onShowBaoJingBtnCallback(bool show)
{
    if (!show) {
        return;
    }
    post([this] {
        QM::QMLog::logDebug("bot: declare bao-jing");
        logic_->sendBaoJingMsg(1);
        moveSent();
    });
}

void BotTable::onSetSelfCanOutCardCallback(bool canOut)
{
    // The card is chosen in the posted step, from the hand as it stands then.
    if (canOut) {
        post([this] { playCard(); });
    }
}

void BotTable::onShowOperateBtnCallback(bool chi, bool peng, bool hu)
{
    // The flags only decide whether a step is worth posting; answerOffer reads the logic's own
    // flags again when it runs.
    if (chi || peng || hu) {
        post([this] { answerOffer(); });
    }
}

void BotTable::onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, std::uint8_t card)
{
    (void)card;
    logic_->doUpdateUserOutCard(logicSeat, viewSeat); // the flight "lands" at once
}

void BotTable::onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat,
                                            const std::uint8_t (*groups)[Quillmar::kMaxGroupCards], std::uint8_t count)
{
    (void)groups;
    (void)count;
    logic_->doUpdateUserShowCard(logicSeat, viewSeat);
}

// ---------------------------------------------------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------------------------------------------------

void BotTable::playCard()
{
    if (logic_->bOperateState != GameTableLogic::kOperateOutCard || moveAt_) {
        return; // overtaken by a newer message, or the last move is still unanswered
    }
    const std::uint8_t seat = logic_->getMySeatNo();
    // The seat indexes the hand array below, so it must be valid first.
    if (!Quillmar::IsValidSeat(seat)) {
        return;
    }
    const std::uint8_t card = BotStrategy::chooseCardToPlay(logic_->m_GameLogic.m_HandCard[seat]);
    // Returning before moveSent matters: a wait with no move behind it would block later plays
    // until some message came.
    if (card == 0) {
        QM::QMLog::logWarning("bot: asked to play with no card in the hand");
        return;
    }
    QM::QMLog::logDebug("bot: play 0x%02x", card);
    logic_->sendOutCardMsg(card);
    moveSent();
}

// Level 1 is the want-eat list, 2 and 3 are the two compare lists. The rows are copied because
// they are read after the callback has returned; all of them are copied, and shownCount_ tells how
// many to use.
void BotTable::keepRows(int level, std::uint8_t count, const Quillmar::ChiListRows& rows)
{
    shownLevel_ = level;
    shownCount_ = count;
    for (int r = 0; r < Quillmar::kChiListRows; ++r) {
        for (int c = 0; c < 3; ++c) {
            shownRows_[r][c] = rows[r][c];
        }
    }
}

void BotTable::onShowWantEatCardListCallbcak(std::uint8_t count, const Quillmar::ChiListRows& rows)
{
    keepRows(1, count, rows);
}

void BotTable::onShowCompareCardList1Callback(std::uint8_t count, const Quillmar::ChiListRows& rows)
{
    keepRows(2, count, rows);
}

void BotTable::onShowCompareCardList2Callback(std::uint8_t count, const Quillmar::ChiListRows& rows)
{
    keepRows(3, count, rows);
}

void BotTable::answerOffer()
{
    if (logic_->bOperateState != GameTableLogic::kOperateAnswer || moveAt_) {
        return;
    }
    const auto answer = BotStrategy::answerOffer(logic_->bCanChi != 0, logic_->bCanPeng != 0, logic_->bCanHu != 0);
    QM::QMLog::logDebug("bot: offer chi %d peng %d hu %d on 0x%02x", logic_->bCanChi, logic_->bCanPeng, logic_->bCanHu,
                        logic_->bCurrentCard);
    switch (answer) {
    case BotStrategy::Answer::Hu:
        logic_->sendOperateMsg(Quillmar::OPERATE_HU);
        moveSent();
        return;
    case BotStrategy::Answer::Peng:
        logic_->sendOperateMsg(Quillmar::OPERATE_PENG);
        moveSent();
        return;
    case BotStrategy::Answer::Pass:
        logic_->sendOperateMsg(Quillmar::OPERATE_GUO);
        moveSent();
        return;
    case BotStrategy::Answer::Chi:
        break;
    }
    // The chi: the logic works out the ways to make it and shows them (synchronously); each choice may open the
    // next level of bi combinations. Without any way the offer is passed.
    const std::uint8_t seat = logic_->getMySeatNo();
    // Cleared so that a list kept from an earlier offer is not taken for a new one.
    shownLevel_ = 0;
    logic_->sendOperateMsg(Quillmar::OPERATE_CHI);
    int level = 0;
    // Goes on only while the last call showed a higher level. If the chi opens list 1 and choosing
    // from it opens list 2 but no list 3, two rows are chosen and the loop ends with level 2.
    while (shownLevel_ > level && Quillmar::IsValidSeat(seat)) {
        level = shownLevel_;
        const int row = BotStrategy::chooseRow(logic_->m_GameLogic.m_HandCard[seat], shownRows_, shownCount_);
        if (row < 0) {
            break;
        }
        logic_->doSelectWantEatCardListEvent(level, row);
    }
    if (level == 0 || logic_->bOperateState == GameTableLogic::kOperateAnswer) {
        // No way to make the chi, or the last choice sent nothing: close the lists and pass.
        logic_->doSelectWantEatCardListEvent(0, 0);
        logic_->sendOperateMsg(Quillmar::OPERATE_GUO);
    }
    // Counts as one move however many lists were gone through, whether it ended as a chi or a
    // pass.
    moveSent();
}

// ---------------------------------------------------------------------------------------------------------------------
// Round end, final tally, message timing
// ---------------------------------------------------------------------------------------------------------------------

void BotTable::onShowGameRoundEndCallback(std::uint8_t mySeat, const Quillmar::CRoundEndData* data)
{
    (void)mySeat;
    if (data == nullptr) {
        return;
    }
    ++roundsSeen_;
    const bool privateRoom = QM::QMRoomLogic::getIsWeiXinKaiFang();
    const QM::QMRoomLogic& room = *QM::QMRoomLogic::getInstance();
    const int round = privateRoom ? room.playedRounds : roundsSeen_;
    std::vector<std::int64_t> latencies;
    latencies.swap(latencies_);
    // A move still waiting is dropped here, so it neither holds back the next round's first play
    // nor adds its delay to that round.
    moveAt_.reset();
    wantsRounds_ = listener_.onTableRoundEnd(round, *data, latencies);
    // The last round of a private room is followed by its final tally, not by another round.
    const bool roomOver = privateRoom && room.WeiXinRoomInfo.totalCount != 0 &&
                          room.playedRounds >= static_cast<int>(room.WeiXinRoomInfo.totalCount);
    // With a totalCount of 8, round 7 leads to another agreement and round 8 does not; a
    // totalCount of 0 never ends the room here.
    if (!wantsRounds_ || roomOver) {
        return;
    }
    // As the round result's confirm button: clear the round and agree to the next one.
    post([this] {
        resetTableData();
        logic_->sendAgreeGame();
    });
}

// Any table message ends the wait, whatever it holds. The logic has handled it by now and may have
// posted a play or an answer; clearing moveAt_ here lets that step send on the next frame.
bool BotTable::onGameMessage(QM::tagNetMessageHead* head, void* body, int size)
{
    (void)head;
    (void)body;
    (void)size;
    if (moveAt_) {
        const auto waited = std::chrono::steady_clock::now() - *moveAt_;
        latencies_.push_back(std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
        moveAt_.reset();
    }
    return false;
}

void BotTable::I_R_M_OpenRoomFinish(void* body, int size)
{
    Quillmar::CMD_S_RoomFinish finish;
    // The sign is tested before the cast, which would turn -1 into a huge length. A record that
    // cannot be read never reaches the listener.
    if (size < 0 || !Quillmar::ReadRecord(body, static_cast<std::size_t>(size), finish)) {
        QM::QMLog::logWarning("bot: a final tally of %d bytes is ignored", size);
        return;
    }
    std::array<std::int64_t, 4> totals{};
    for (int i = 0; i < 4; ++i) {
        totals[static_cast<std::size_t>(i)] = finish.iTotalScore[i];
    }
    listener_.onTableFinalTally(totals);
}

void BotTable::I_R_M_GameStation(void* body, int size)
{
    Quillmar::CMD_S_StationHead head;
    if (size < 0 || !Quillmar::ReadStationHead(body, static_cast<std::size_t>(size), head)) {
        return; // the logic ignores it as well
    }
    listener_.onTableStation(head.bGameStation);
}

} // namespace velmora::bot
