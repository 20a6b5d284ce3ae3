#pragma once
// GameTableLogic: the card game's table logic for one desk.
//
// It is the room session's game observer for the desk (a QM::QMGameLogicBase): it receives every game message
// (main 180), the game-station record that restores a table on (re)entry and the room's seat, agree, point, chat and
// private-room events; it keeps the table's state (station, banker, the four hands and their columns, discard rows,
// exposed groups, running scores, the offered operations and the chi options) and drives its table only through
// GameTableUICallback. It also builds and sends the local player's moves. Its card rules are one GameLogic.
//
// How a table uses it (the table screen, a bot, a test):
//   1. make it with the callback, the desk and the creation flag; it registers with the room session at once;
//   2. optionally setAudio() for the sounds only the logic can time;
//   3. call doEnterGameAction() once the table is ready (sits down, or asks for the game state);
//   4. react to the callbacks; answer with the moves: sendOutCardMsg, sendOperateMsg, doSelectWantEatCardListEvent,
//      sendHeFanPaiMsg, sendBaoJingMsg; report the ends of animations (onSendCardAniOver, doUpdateUserOutCard,
//      doUpdateUserShowCard); use the base's table requests (sendAgreeGame, sendUserUp, askDisMissRoom, ...);
//   5. destroy it with the table (it unregisters itself).
//
// Received bodies: a body whose length is not its record's size, or whose seats, counts or indexes do not fit the
// table's arrays (MessageBounds.h), is ignored as a whole: no state and no callback changes.
//
// Offers and late presses: a move is sent only while its offer is current. The table may play a card after message
// 60 for the local seat (bOperateState 1), answer an operation after 62, 66 or a restored offer (bOperateState 2),
// choose in the chi lists while they belong to that offer, answer the deal's he-pai and fan-pai questions while the
// deal is on (station 20) and answer bao-jing while it is asked. Every message that moves the table on ends the
// offer, and so does the answer itself: a press that comes after a newer message, or a second press, sends nothing.
//
// Hands: each seat's flat list (bHandList) always holds exactly its count (bHandCount) of bytes, and its columns
// exactly the list's real cards. The server sends each client only its own concealed cards (0 bytes for the others):
// such bytes stay in the lists as they came but never enter the columns; a card a seat gives up that the list does
// not name is one of those unknown bytes. Cards leave the list and the columns together, so a later rebuild of the
// columns from the list (a shown card joining the hand) never brings back a card that left.
//
// Index of the implementation (GameTableLogic.cpp): construction and reset; helpers (seats, offer, hands, scores,
// groups); game messages 50-67 and 201; the station record; the player's moves; room events.
//
// Thread safety: UI thread only. Lifetime: owned by its table (screen or bot), which must outlive it; the callback
// and the audio are not owned.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/CompareCardData.h"
#include "games/quillmar/GameLogic.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"
#include "games/quillmar/GameTableUICallback.h"
#include "games/quillmar/IGameTableAudio.h"
#include "games/quillmar/ResultRecords.h"
#include "room/QMGameLogicBase.h"

#include <cstdint>
#include <vector>

namespace Quillmar {

class GameTableLogic : public QM::QMGameLogicBase
{
public:
    // Values of bOperateState.
    enum OperateState : std::uint8_t
    {
        kOperateNone = 0,    // the local player has nothing to do
        kOperateOutCard = 1, // must play a card from the hand
        kOperateAnswer = 2   // may answer the offered operation (bCanChi, bCanPeng, bCanHu)
    };

    // ui: the table (not owned; it outlives the logic). deskNo: the player's desk. creationFlag: from the game
    // registry (doEnterGameAction reads it). Registers with the room session at once.
    GameTableLogic(GameTableUICallback* ui, unsigned char deskNo, bool creationFlag);
    ~GameTableLogic() override;

    // The sounds the logic times (null: none). `audio` must outlive the logic or be replaced.
    void setAudio(IGameTableAudio* audio) { m_pAudio = audio; }

    // Clears the table's state for a new round (or a restore); with full also the final tally.
    void resetTableLogicData(bool full);

    // ---- The player's moves (the table calls these) --------------------------------------------------------------
    // Plays a card from the hand (60): only while the table waits for the local player's card.
    void sendOutCardMsg(std::uint8_t card);
    // An operation button (its tag): 1 pass, 2 chi, 3 peng, 4 hu; only while an operation is offered. Pass, peng
    // and hu are sent at once (63); chi first works out the ways to make it and shows them, sending nothing yet.
    void sendOperateMsg(int type);
    // A choice in the chi lists: level 0 closes them; 1 a chi option, 2 a first-level bi, 3 a second-level bi (the
    // row index in the list shown). Sends the chi (63) once no further bi has to be chosen.
    void doSelectWantEatCardListEvent(int level, int index);
    // The deal's questions: 1 decline / 2 accept he-pai (52), 3 decline / 4 accept fan-pai (53); other: nothing.
    void sendHeFanPaiMsg(int choice);
    // The bao-jing answer (65): 0 no, 1 yes.
    void sendBaoJingMsg(std::uint8_t flag);

    // ---- Ends of the table's animations, and entering ----------------------------------------------------------
    // The deal animation ended: the banker declines he-pai at once; the banker's arrow and the hand are shown.
    void onSendCardAniOver();
    // The table is ready: sits the player down at the first free seat, or refreshes the seats (and asks for the
    // game state when the table was made for a seat already taken).
    void doEnterGameAction();
    // Redraws a seat's discard row / exposed groups (the table calls these when a flight lands).
    void doUpdateUserOutCard(std::uint8_t logicSeat, std::uint8_t viewSeat);
    void doUpdateUserShowCard(std::uint8_t logicSeat, std::uint8_t viewSeat);
    // Seat refresh: every seated user of the desk, the ready marks and the local player's buttons.
    void onUserSitAction();

    // ---- QMGameLogicBase ----------------------------------------------------------------------------------------
    bool isGameHasPlayed() override { return bGameHasPlayed; }
    void dealGameStationResp(void* body, int size) override;
    void dealGameMessage(QM::tagNetMessageHead* head, void* body, int size) override;
    void dealUserAgreeResp(QM::tagMSG_GR_R_UserAgree* agree) override;
    void dealGameStartResp(unsigned char deskNo) override;
    void dealUserSitResp(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user) override;
    void dealQueueUserSitMessage(unsigned char deskNo, const std::vector<QM::QUEUE_USER_SIT_RESULT*>& seated) override;
    void dealUserUpResp(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user) override;
    void dealGameInfoResp(QM::tagMSG_GM_S_GameInfo* info) override;
    void dealUserCutMessageResp(int userID, unsigned char seat) override;
    void dealGamePointResp(void* body, int size) override;
    void dealUserChatMessage(QM::MSG_GR_RS_NormalTalk* talk) override;
    void dealWeiXinGetRoom() override;
    void dealDisMissRoomResult(bool dissolved) override;
    void dealOpenRoomFinish(void* body, int size) override;
    // The lost room connection goes to the table as onDisconnectCallback (instead of the base's reaction).
    void I_R_M_DisConnect() override;

    // ---- State (read by the table; written only by the logic) --------------------------------------------------
    GameLogic m_GameLogic;                // card rules, the four hands (m_HandCard, bHandCount) and groups
    GameTableUICallback* m_pUICallback;   // the table; not owned
    bool bGameHasPlayed = false;          // a round has begun at this table
    std::uint8_t bGameStation = GS_FREE;  // GS_FREE, GS_SEND_CARD, GS_PLAYING or GS_WAIT_NEXT
    std::uint8_t bBankerSeat = kNoSeat;   // logic seat of the banker, 255 when none
    std::uint8_t bLeftCount = kDeckCards; // cards left in the wall
    std::uint8_t bCurrentCard = 0;        // the card on the table that can be taken
    std::uint8_t bOperateState = kOperateNone;
    std::uint8_t bCanChi = 0; // the offered operations while bOperateState is kOperateAnswer
    std::uint8_t bCanPeng = 0;
    std::uint8_t bCanHu = 0;
    std::uint8_t bHandList[kSeatCount][kMaxHandCards]{}; // each seat's hand as a flat list, bHandCount long
    std::uint8_t bDiscardCount[kSeatCount]{};            // each seat's discard row
    std::uint8_t bDiscardList[kSeatCount][kMaxDiscardCards]{};
    std::int64_t iTotalScore[kSeatCount]{};        // each seat's running hu count of the round
    std::int32_t iEatCount = 0;                    // chi options of the current offer (0..6)
    std::int32_t iSelectEat = 0;                   // the option whose bi list is open
    std::int32_t iSelectBi1 = 0;                   // the first-level bi whose second level is open
    CompareCardData m_CompareCard[kMaxEatOptions]; // the chi options
    CFinishEndData m_FinishData;                   // the final tally of a private room

private:
    // ---- Helpers ---------------------------------------------------------------------------------------------
    // The view seat of a logic seat; 255 for a byte that is no seat.
    std::uint8_t viewOf(int logicSeat);
    bool isMySeat(int logicSeat) const;
    bool hasMySeat() const;
    void clearOffer();
    void closeChoices();
    void showMyHand();
    void rebuildColumns(int seat);
    // Takes m cards out of a seat's columns, count and flat list (the local seat's table hears it).
    void removeHandCards(int seat, const std::uint8_t* cards, int m);
    void applyScores(const WireInt64 (&scores)[kSeatCount]);
    void showPrivateRoomRound();
    void promotePengs(std::uint8_t card);
    // Takes one copy of the card out of a seat's discard row; false when the row holds none.
    bool removeDiscard(int seat, std::uint8_t card);
    bool appendDiscard(int seat, std::uint8_t card);
    bool cardInDiscardRow(int seat, std::uint8_t card) const;
    bool cardInAnyDiscard(std::uint8_t card) const;
    void fillFinishSeats();
    void sendUserOperate(const CMD_C_UserOperate& operate);
    // Hands the first `count` entries to a chi list as rows of three cards.
    static void fillRows(const EatCardData* entries, int count, ChiListRows& rows);
    bool boyAt(int logicSeat) const { return getUserIsBoy(static_cast<unsigned char>(logicSeat)); }

    // ---- Game messages (the body already read and its bounds checked) ------------------------------------------
    void dealGameBeginMsg(const CMD_S_GameBegin& msg);
    void dealSendCardMsg(const CMD_S_SendCard& msg);
    void dealGameHePaiMsg(const CMD_S_HePai& msg);
    void dealGameFanPaiMsg(const CMD_S_FanPai& msg);
    void dealShowCardMsg(const CMD_S_ShowCard& msg);
    void dealShowCardOverMsg(const CMD_S_ShowCardOver& msg);
    void dealSystemLKRltMsg(const CMD_S_SystemLKResult& msg);
    void dealSystemLKScoreMsg(const CMD_S_SystemLKScore& msg);
    void dealSystemWPTRltMsg(const CMD_S_SystemWPTResult& msg);
    void dealSendOneCardMsg(const CMD_S_SendOneCard& msg);
    void dealOutCardNotifyMsg(const CMD_S_OutCardNotify& msg);
    void dealUserOutCardRltMsg(const CMD_S_UserOutCard& msg);
    void dealNotifyOperateMsg(const CMD_S_NotifyOperate& msg);
    void dealUserOperateRltMsg(const CMD_S_OperateResult& msg);
    void dealNotifyBaoJingMsg(const CMD_S_NotifyBaoJing& msg);
    void dealBaoJingRltMsg(const CMD_S_BaoJing& msg);
    void dealNotifyWinGameMsg(const CMD_S_NotifyWin& msg);
    void dealGameRoundEndMsg(const CMD_S_RoundEnd& msg);
    void dealGameVoiceEndMsg(const CMD_GameVoice& msg);
    // Reads, checks and handles one message; false when it was ignored.
    bool handleGameMessage(std::uint32_t assistantId, const void* body, std::size_t size);
    // Copies a body of exactly the record's size into the record, lets `accept` check it against the table and hands
    // it to `handler`. False (nothing changed) when the size or the check fails. The second form checks nothing more.
    template <class Record, class Accept>
    bool deliverRecord(const void* body, std::size_t size, void (GameTableLogic::*handler)(const Record&),
                       Accept accept);
    template <class Record>
    bool deliverRecord(const void* body, std::size_t size, void (GameTableLogic::*handler)(const Record&));
    // A seat of a restored station: its ready icon off, its hand (count cards) and columns from the record.
    void restoreHand(int seat, std::uint8_t count, const std::uint8_t (&cards)[kMaxHandCards]);
    void restoreSendCard(const CMD_S_StationSendCard& station);
    void restorePlaying(const CMD_S_StationPlaying& station);

    IGameTableAudio* m_pAudio = nullptr;
    // The chi lists of the current offer that are open: 0 none, 1 the options, 2 also a first-level bi list, 3 also
    // a second-level one. A choice is taken only at an open level.
    int chiListLevel_ = 0;
    // The local seat was asked bao-jing and has not answered.
    bool baoJingAsked_ = false;
};

} // namespace Quillmar
