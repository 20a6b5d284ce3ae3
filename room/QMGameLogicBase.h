#pragma once
// QMGameLogicBase: the base of every game's table logic (the card game's GameTableLogic derives from it).
//
// It is the room session's game observer for one desk: it filters the session's events down to the player's own
// desk and hands them to the game through its deal hooks, keeps the seat bookkeeping (the player's desk and seat,
// the mapping between logical seats and the seats drawn on screen, which seats are taken), owns the desk's user view
// (QMGameTableUsersData), sends the table requests of the framework (sit, stand up, agree, chat, force quit, dissolve
// a private room) and runs the dissolve vote through IQMDissolveVoteUI. The game provides the station and message
// hooks (dealGameStationResp, dealGameMessage); every other hook does nothing by default.
//
// Seats: logical seats are the server's; view seat 0 is the player's own seat at the bottom of the screen, the
// others follow in seat order (logicToViewSeatNo / viewToLogicSeatNo). Seat flags are kept for seats below the
// player count (at most kMaxSeats); a seat byte from the server beyond them changes no flag.
//
// Back from the background: while the app is in the background the room connection may drop game messages
// (main 180), and nothing would rebuild the table. The logic installs the app's foreground callback when it is made;
// on return, when the connection noted such a drop, it asks for the game info (150/1) once, and the station record
// of the answer restores the table. A screen that installs a foreground callback of its own afterwards must call
// onAppEnterForeground() from it. The logic removes its callback when it is destroyed, if it is still installed.
//
// Thread safety: UI thread only. Lifetime: made by the game's table logic for its table screen (the owner, which
// outlives it); registered as game observer from construction to destruction (or stop()).

#include "common/config/AppLifecycle.h"
#include "platform/QMGameTableUsersData.h"
#include "platform/QMLogicBase.h"
#include "room/IGameMessageDelegate.h"
#include "room/IQMDissolveVoteUI.h"
#include "room/IQMGameLogicBase.h"
#include "room/QMRoomMessages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QM {

class QMGameLogicBase : public QMLogicBase, public IGameMessageDelegate
{
public:
    // Seat flags kept per logical seat.
    static constexpr int kMaxSeats = 180;
    // Texts (UTF-8).
    static constexpr const char* kDismissPlayingText = "正在游戏中，是否确认解散房间？";
    static constexpr const char* kDismissBeforeGameText = "游戏开始前解散游戏不扣除房卡，是否确定解散？";
    static constexpr const char* kDismissAskFormat = "%s申请解散房间，是否同意？";
    // Longest chat text sent, in GBK bytes (without the terminator).
    static constexpr std::size_t kMaxChatBytes = sizeof(MSG_GR_RS_NormalTalk::szMessage) - 1;
    // Longest voice chat text sent, in GBK bytes (without the terminator).
    static constexpr std::size_t kMaxVoiceChatBytes = sizeof(MSG_GR_RS_VoiceChat::szMessage) - 1;

    // desk: the player's desk; playerCount: seats of the game (the card game passes 4); creationFlag: from the game
    // registry, kept for the game; owner: the table screen (not owned).
    QMGameLogicBase(unsigned char deskNo, int playerCount, bool creationFlag, IQMGameLogicBase* owner);
    QMGameLogicBase(const QMGameLogicBase&) = delete;
    QMGameLogicBase& operator=(const QMGameLogicBase&) = delete;

    // ---- Own virtual operations, in this order ----------------------------------------------------------------
    // 1-2. Register / unregister as game observer of the room session.
    void start() override;
    void stop() override;
    // 3. stop(), then the desk's user view goes.
    ~QMGameLogicBase() override;
    // 4. 150/1 with the 1-byte body 0.
    virtual void sendGameInfo();
    // 5. 102/1, no body.
    virtual void sendUserUp();
    // 6. The player asks to dissolve the private room: a confirmation prompt, then 121/1 (and the vote dialog when a
    //    game is running or has been played).
    virtual void askDisMissRoom();
    // 7. The player's vote (121/2): agree 1 or 0, then the private room's key.
    virtual void questionDisMissRoom(bool agree);
    // 8. The sit request for this desk at `seat`, or the next free seat after it (walking round the desk); nothing
    //    for seat 255 or a full desk.
    virtual void sendUserSit(unsigned char seat);
    // 9. 150/3, no body.
    virtual void sendForceQuit();
    // 10. 180/1, no body.
    virtual void sendAgreeGame();
    // 11. A chat record (150/4) with the UTF-8 text converted to GBK (at most 500 bytes).
    virtual void sendChatMsg(const std::string& text);
    // 12. A voice chat record (180/201) with the text converted to GBK (at most 255 bytes).
    virtual void sendVoiceChatMsg(const std::string& text);
    // 13. Stores the reset flag; with true, clears the seat state and the desk's users and stands the player up.
    virtual void sendResetGame(bool reset);
    // 14-15. Seat mapping (see above); identity until the player has been found at the desk.
    virtual unsigned char viewToLogicSeatNo(unsigned char viewSeat);
    virtual unsigned char logicToViewSeatNo(unsigned char logicSeat);
    // 16. Whether a game of this private room has been played (the game answers; false here).
    virtual bool isGameHasPlayed();
    // 17. Finds the player at the desk: marks the occupied seats, sets my seat and the seat offset.
    virtual void loadDeskUsers();
    // 18-45. The game's hooks; they do nothing here unless said otherwise.
    virtual void clearDesk();
    virtual void dealUserAgreeResp(tagMSG_GR_R_UserAgree* agree);
    virtual void dealGameStartResp(unsigned char deskNo);
    virtual void dealGameEndResp(unsigned char deskNo);
    virtual void dealUserSitResp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user);
    virtual void dealQueueUserSitMessage(unsigned char deskNo, const std::vector<QUEUE_USER_SIT_RESULT*>& seated);
    virtual void dealUserUpResp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user);
    virtual void dealGameInfoResp(tagMSG_GM_S_GameInfo* info);
    // 26-27. No base behaviour: every game provides them. `body` is valid during the call only.
    virtual void dealGameStationResp(void* body, int size) = 0;
    virtual void dealGameMessage(tagNetMessageHead* head, void* body, int size) = 0;
    virtual void dealUserCutMessageResp(int userID, unsigned char seat);
    virtual void dealGamePointResp(void* body, int size);
    virtual void dealUserChatMessage(MSG_GR_RS_NormalTalk* talk);
    virtual void dealGameContestInit(NET_ROOM_CONTEST_CHANGE_RESULT* result);
    virtual void dealGameContestNotic(tagMSG_GR_I_ContestInfo* info);
    virtual void dealGameUserContset(tagMSG_GR_ContestChange* change);
    virtual void dealGameContestOver(tagMSG_GR_ContestAward* award);
    virtual void dealGameOpenRoomInfo(MDM_GR_S_OpenRoomInfo* info); // never called by the base
    virtual void dealGameContestKick();
    virtual void dealGameContestWaitOver();
    virtual void dealGameContestAwards(NET_ROOM_CONTEST_AWARD_RESULT* award);   // never called by the base
    virtual void dealGameContestPeople(NET_ROOM_CONTEST_PEOPLE_RESULT* people); // never called by the base
    virtual void dealGameContestRecord(NET_ROOM_CONTEST_RECORD_RESULT* record); // never called by the base
    virtual void dealWeiXinGetRoom();
    virtual void dealDisMissRoomResult(bool dissolved);
    virtual void dealOpenRoomFinish(void* body, int size);
    virtual void dealGameResetResult(bool found);
    virtual void dealGameInline(bool queued);
    // 46. Game info A and C and the seat offset become 0.
    virtual void initParams();
    // 47. Nothing.
    virtual void refreshParams();
    // 48-49. The next seat clockwise / the previous seat that has a user and whose seat-in-game flag is set (255
    //        when none, or when the player count is 0 or less).
    virtual unsigned char getNextUserSeatNo(unsigned char seat);
    virtual unsigned char getLastUserSeatNo(unsigned char seat);

    // ---- IGameMessageDelegate, in this order ------------------------------------------------------------------
    void I_R_M_DisConnect() override;
    void I_R_M_UserAgree(tagMSG_GR_R_UserAgree* agree) override;
    void I_R_M_GameBegin(unsigned char desk) override;
    void I_R_M_GameEnd(unsigned char desk) override;
    void I_R_M_GameInfo(tagMSG_GM_S_GameInfo* info) override;
    void I_R_M_GameStation(void* body, int size) override;
    bool onGameMessage(tagNetMessageHead* head, void* body, int size) override;
    void I_R_M_GamePoint(void* body, int size) override;
    void I_R_M_QueueUserSit(unsigned char desk, const std::vector<QUEUE_USER_SIT_RESULT*>& seated) override;
    void I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_WeiXinGetRoom() override;
    void I_R_M_Ask_DisMiss(int seat) override;
    void I_R_M_QustionDisMissRoomResult(bool dissolved) override;
    void I_R_M_OpenRoomFinish(void* body, int size) override;
    void I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_UserCut(int userID, unsigned char desk, unsigned char seat) override;
    void I_R_M_ContestInit(NET_ROOM_CONTEST_CHANGE_RESULT* result) override;
    void I_R_M_ContestNotic(tagMSG_GR_I_ContestInfo* info) override;
    void I_R_M_UserContest(tagMSG_GR_ContestChange* change) override;
    void I_R_M_ContestOver(tagMSG_GR_ContestAward* award) override;
    void I_R_M_ContestKick() override;
    void I_R_M_ContestWaitOver() override;
    void I_R_M_ContestAwards(std::vector<NET_ROOM_CONTEST_AWARD_RESULT*>* awards) override;
    void I_R_M_ContestPeople(NET_ROOM_CONTEST_PEOPLE_RESULT* people) override;
    void I_R_M_ContestRecord(NET_ROOM_CONTEST_RECORD_RESULT* record) override;
    void I_R_M_NormalTalk(void* body, int size) override;
    void I_R_M_DismissRoomReply(void* body, int size) override;

    // ---- Non-virtual operations -------------------------------------------------------------------------------
    // The user id at a logical seat; -1 for seat 255 or an empty seat.
    int getUserId(unsigned char seat) const;
    // The desk view's record, or null.
    tagUserInfoStruct* getUserByUserID(int userID) const;
    tagUserInfoStruct* getUserBySeatNo(unsigned char seat) const;
    // The user's isMale; true for an empty seat.
    bool getUserIsBoy(unsigned char seat) const;
    unsigned char getMySeatNo() const { return mySeatNo_; }
    unsigned char getDeskNo() const { return deskNo_; }
    int getPlayerCount() const { return playerCount_; }
    int getSeatOffset() const { return seatOffset_; }
    bool getCreationFlag() const { return creationFlag_; }
    bool getResetFlag() const { return resetFlag_; }
    // Seat flags; false for a seat at or beyond the player count.
    bool isSeatTaken(unsigned char seat) const;
    bool isSeatInGame(unsigned char seat) const;
    // The seat-in-game flags belong to the game; seats at or beyond the player count are ignored.
    void setSeatInGame(unsigned char seat, bool inGame);
    QMGameTableUsersData& tableUsers() { return *tableUsers_; }

    // The app came back to the foreground (see above): asks for the game info once when game messages were dropped
    // in the background. Returns whether it asked.
    bool onAppEnterForeground();

    // The vote screens of this logic (null: the shared ones, IQMDissolveVoteUI::shared()). `ui` must outlive the
    // logic or be replaced.
    void setDissolveVoteUI(IQMDissolveVoteUI* ui) { voteUI_ = ui; }

protected:
    // Any message of the room connection (the session's sendData).
    int sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size);
    // Whether the logical seat has a flag slot (below the player count and kMaxSeats).
    bool hasSeatFlag(int seat) const { return seat >= 0 && seat < seatFlagCount(); }
    int seatFlagCount() const;

    IQMGameLogicBase* owner_;
    std::unique_ptr<QMGameTableUsersData> tableUsers_;
    unsigned char deskNo_;
    unsigned char mySeatNo_ = kInvalidDeskStation;
    // Bytes 0, 1 and 2 of the last game info record, kept for the game.
    unsigned char gameInfoA_ = 0;
    unsigned char gameInfoB_ = 0;
    unsigned char gameInfoC_ = 0;
    bool resetFlag_ = false;
    // Minus the player's logical seat once the player has been found at the desk; 0 before.
    int seatOffset_ = 0;
    int playerCount_;
    bool creationFlag_;
    std::array<bool, kMaxSeats> seatTaken_{};
    std::array<bool, kMaxSeats> seatInGame_{};

private:
    IQMDissolveVoteUI* voteUI() const;
    // Wraps a callable so that it does nothing once this logic has gone.
    IQMDissolveVoteUI::Callable guarded(void (QMGameLogicBase::*action)());
    void confirmDismissPlaying();
    void confirmDismissBeforeGame();
    void voteAgree();
    void voteRefuse();
    // One row per user of the desk; the row of `agreedSeat` starts agreed.
    void fillVoteRows(IQMDissolveVoteUI& ui, int agreedSeat);
    void reseatAfterStandUp();

    IQMDissolveVoteUI* voteUI_ = nullptr;
    // Another player's request to dissolve waits for this player's vote (its dialog's buttons and countdown).
    bool voteDue_ = false;
    AppLifecycle::CallbackId foregroundCallback_ = 0;
    // Held only by this object; the callables handed to screens keep a weak reference to it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace QM
