/*
 * Runs one game table for its player, standing between the room session and a concrete game. It
 * observes the session, brings desk number, own seat, seat flags and view offset up to date from
 * the events, and then calls hooks that the game overrides. Seat requests only go out through
 * sendData; the seat itself changes when the session's answer arrives. A reset is a chain:
 * sendResetGame raises the flag and stands the player up, the stand-up answer starts
 * reseatAfterStandUp, and a sit or queue event settles the new desk. The dissolve vote uses a
 * separate screen interface, with voteDue_ marking a request still unanswered.
 */
#include "room/QMGameLogicBase.h"

#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Index: construction; requests; seat mapping and seat flags; hooks (defaults); room session events; dissolve
// vote; re-seating; foreground.

namespace QM {

namespace {

// Desk numbers are bytes and 255 means none.
constexpr std::uint32_t kMaxDesks = 255;
// Caps the seat count read from the room record, so a large value there cannot stretch the desk
// search in reseatAfterStandUp.
constexpr std::uint32_t kMaxDeskSeats = 255;

QMRoomLogic& session()
{
    return *QMRoomLogic::getInstance();
}

// Read from the session on each call instead of being stored, so comparisons with event records
// follow the session's current login record.
std::int32_t myUserId()
{
    return session().ownUser().userId;
}

// The longest prefix of a GBK text of at most `maxBytes` bytes that ends on a character boundary (a lead byte
// 0x81-0xFE starts a two-byte character).
std::size_t gbkPrefix(const std::string& text, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte that is the last byte of the text has no partner and counts as one byte, so
        // the scan never steps past the end.
        const std::size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
        // Stops before a character that would not fit whole. With maxBytes 2, one ASCII letter
        // followed by a two-byte character gives 1: after the letter i is 1, and 1 + 2 exceeds 2.
        if (i + width > maxBytes) {
            break;
        }
        i += width;
    }
    return i;
}

// A null user gives an empty name, so callers can pass a failed table lookup straight in.
std::string nickNameUtf8(const tagUserInfoStruct* user)
{
    return user == nullptr ? std::string() : QMConverCode::GB2312ToUtf8(recordText(user->nickName));
}

std::string askText(const std::string& nickName)
{
    // snprintf cuts an over-long result to 255 bytes and still terminates it.
    char text[256];
    std::snprintf(text, sizeof text, QMGameLogicBase::kDismissAskFormat, nickName.c_str());
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------------------------------

QMGameLogicBase::QMGameLogicBase(unsigned char deskNo, int playerCount, bool creationFlag, IQMGameLogicBase* owner)
    : owner_(owner), deskNo_(deskNo), playerCount_(playerCount), creationFlag_(creationFlag)
{
    // Run as the base's own operations: the game's overrides are not callable before its constructor runs.
    QMGameLogicBase::initParams();
    // Flags and user table must be ready before loadDeskUsers below, which reads tableUsers_ and
    // sets the flags of occupied seats.
    seatTaken_.fill(false);
    seatInGame_.fill(false);
    tableUsers_ = std::make_unique<QMGameTableUsersData>(deskNo_);
    QMGameLogicBase::start();
    QMGameLogicBase::loadDeskUsers();

    // A drop noted before this table existed is old news: the table asks for its state when it opens.
    session().takeDroppedInBackground();
    // The callback holds only a weak reference to alive_, so it can tell that this object is gone
    // before it touches `this`.
    std::weak_ptr<int> alive = alive_;
    foregroundCallback_ = AppLifecycle::shared().installForegroundCallback([this, alive] {
        if (!alive.expired()) {
            onAppEnterForeground();
        }
    });
}

QMGameLogicBase::~QMGameLogicBase()
{
    // Observing ends before the table users are released, because the event handlers use
    // tableUsers_ without a null check.
    QMGameLogicBase::stop();
    AppLifecycle::shared().uninstallForegroundCallback(foregroundCallback_);
    tableUsers_.reset();
}

void QMGameLogicBase::start()
{
    session().addObserver(this);
}

void QMGameLogicBase::stop()
{
    session().removeObserver(this);
}

// ---------------------------------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------------------------------

int QMGameLogicBase::sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size)
{
    return session().sendData(mainId, assistantId, body, size);
}

void QMGameLogicBase::sendGameInfo()
{
    const std::uint8_t body[kGameInfoRequestBytes] = {0};
    sendData(RoomMsg::kMainGameFrame, RoomMsg::kAssGameInfo, body, sizeof body);
}

void QMGameLogicBase::sendUserUp()
{
    sendData(RoomMsg::kMainUserAction, RoomMsg::kAssUserUp, nullptr, 0);
}

void QMGameLogicBase::questionDisMissRoom(bool agree)
{
    MSG_GR_S_DismissVote vote;
    std::memset(&vote, 0, sizeof vote);
    vote.bAgree = agree ? 1 : 0;
    vote.roomKey = session().WeiXinRoomInfo.roomKey;
    sendData(RoomMsg::kMainGetRoom, RoomMsg::kAssDismissVote, &vote, sizeof vote);
    // The vote is answered whichever way it went; confirmDismissPlaying would otherwise send a
    // second one for the same request.
    voteDue_ = false;
}

void QMGameLogicBase::sendUserSit(unsigned char seat)
{
    // The "no seat" value is no starting point for a search, so nothing is sent.
    if (seat == kInvalidDeskStation) {
        return;
    }
    int free = seat;
    // A free seat is requested as it is; only an occupied one starts the search for another.
    if (tableUsers_->getUserByDeskStation(seat) != nullptr) {
        if (playerCount_ <= 0) {
            return;
        }
        // Walk round the desk; a start beyond the desk never comes back to itself, so the walk is bounded by the
        // number of seats.
        bool found = false;
        int s = seat;
        for (int step = 0; step < playerCount_; ++step) {
            s = (s + 1) % playerCount_;
            // Back at the start means that the desk is full. With 4 seats and seat 2 taken, the
            // walk tries 3, 0 and 1, then meets 2 and gives up without sending.
            if (s == seat) {
                break;
            }
            if (tableUsers_->getUserByDeskStation(static_cast<std::uint8_t>(s)) == nullptr) {
                found = true;
                break;
            }
        }
        if (!found) {
            return;
        }
        free = s;
    }
    MSG_GR_S_UserSit request;
    std::memset(&request, 0, sizeof request);
    // Only the request carries the seat found. mySeatNo_ stays as it is until I_R_M_UserSit
    // reports the player seated, since the sit can still be refused.
    request.bDeskIndex = deskNo_;
    request.bDeskStation = static_cast<std::uint8_t>(free);
    sendData(RoomMsg::kMainUserAction, RoomMsg::kAssUserSit, &request, sizeof request);
}

void QMGameLogicBase::sendForceQuit()
{
    sendData(RoomMsg::kMainGameFrame, RoomMsg::kAssForceQuit, nullptr, 0);
}

void QMGameLogicBase::sendAgreeGame()
{
    sendData(RoomMsg::kMainGameNotify, RoomMsg::kAssAgreeGame, nullptr, 0);
}

void QMGameLogicBase::sendChatMsg(const std::string& text)
{
    MSG_GR_RS_NormalTalk talk;
    std::memset(&talk, 0, sizeof talk);
    talk.iLength = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    // Sender and target are both the player's own id; no other user is addressed in this record.
    talk.dwSendID = myUserId();
    talk.dwTargetID = myUserId();
    talk.nDefaultIndex = 0; // a text chat carries no expression
    const std::string gbk = QMConverCode::Utf8ToGB2312(text);
    // The GBK text is cut on a character boundary, and the memset above leaves the bytes behind it
    // zero.
    std::memcpy(talk.szMessage, gbk.data(), gbkPrefix(gbk, kMaxChatBytes));
    sendData(RoomMsg::kMainGameFrame, RoomMsg::kAssNormalTalk, &talk, sizeof talk);
}

void QMGameLogicBase::sendVoiceChatMsg(const std::string& text)
{
    MSG_GR_RS_VoiceChat voice;
    std::memset(&voice, 0, sizeof voice);
    const std::string gbk = QMConverCode::Utf8ToGB2312(text);
    std::memcpy(voice.szMessage, gbk.data(), gbkPrefix(gbk, kMaxVoiceChatBytes));
    sendData(RoomMsg::kMainGameNotify, RoomMsg::kAssVoiceChat, &voice, sizeof voice);
}

void QMGameLogicBase::sendResetGame(bool reset)
{
    // Raised before the stand-up request goes out, because I_R_M_UserUp reads it to choose between
    // re-seating and the ordinary stand-up hook. Re-seating does not lower it again;
    // sendResetGame(false) does, and that call changes nothing else.
    resetFlag_ = reset;
    if (!reset) {
        return;
    }
    gameInfoA_ = 0;
    gameInfoC_ = 0;
    // The old view rotation belongs to the old seat; loadDeskUsers sets a new one once the player
    // is seated again.
    seatOffset_ = 0;
    seatTaken_.fill(false);
    seatInGame_.fill(false);
    tableUsers_->clear();
    // The stand-up goes last: its answer comes back through I_R_M_UserUp and continues the reset
    // from there.
    sendUserUp();
}

// ---------------------------------------------------------------------------------------------------------------------
// Seat mapping and seat flags
// ---------------------------------------------------------------------------------------------------------------------

unsigned char QMGameLogicBase::viewToLogicSeatNo(unsigned char viewSeat)
{
    // Without a fixed player count there is nothing to rotate by, and the modulo below would
    // divide by zero, so the seat maps to itself.
    if (playerCount_ <= 0) {
        return viewSeat;
    }
    const int n = playerCount_;
    // Inverse of logicToViewSeatNo. With 4 seats and the player at seat 2, seatOffset_ is -2, so
    // view seat 0 gives (0 + 2 + 4) % 4 = 2. The second "+ n) % n" keeps the result from being
    // negative, as % keeps the sign of its left side.
    return static_cast<unsigned char>(((viewSeat - seatOffset_ + n) % n + n) % n);
}

unsigned char QMGameLogicBase::logicToViewSeatNo(unsigned char logicSeat)
{
    if (playerCount_ <= 0) {
        return logicSeat;
    }
    const int n = playerCount_;
    // The player's own seat lands at view seat 0: with 4 seats, own seat 2 and offset -2, (2 - 2 +
    // 4) % 4 = 0, and seat 3 becomes view seat 1.
    return static_cast<unsigned char>(((logicSeat + seatOffset_ + n) % n + n) % n);
}

int QMGameLogicBase::seatFlagCount() const
{
    // A negative count such as -1 gives 0 flags and a count above kMaxSeats is capped, so loops
    // over the flag arrays stay within kMaxSeats.
    return std::clamp(playerCount_, 0, kMaxSeats);
}

bool QMGameLogicBase::isSeatTaken(unsigned char seat) const
{
    // The range test comes first so that the array is not indexed with a seat that has no flag;
    // such a seat reads as not taken.
    return hasSeatFlag(seat) && seatTaken_[seat];
}

bool QMGameLogicBase::isSeatInGame(unsigned char seat) const
{
    return hasSeatFlag(seat) && seatInGame_[seat];
}

void QMGameLogicBase::setSeatInGame(unsigned char seat, bool inGame)
{
    // This class itself only clears these flags, at construction and on a reset. The game has to
    // set them, or getNextUserSeatNo and getLastUserSeatNo find nobody.
    if (hasSeatFlag(seat)) {
        seatInGame_[seat] = inGame;
    }
}

bool QMGameLogicBase::isGameHasPlayed()
{
    // The default for a game that keeps no such record; askDisMissRoom then goes by the player's
    // own user state alone.
    return false;
}

void QMGameLogicBase::loadDeskUsers()
{
    const std::int32_t me = myUserId();
    for (int s = 0; s < seatFlagCount(); ++s) {
        const tagUserInfoStruct* user = tableUsers_->getUserByDeskStation(static_cast<std::uint8_t>(s));
        if (user == nullptr) {
            continue;
        }
        // Flags are only raised here; clearing them is left to I_R_M_UserUp and sendResetGame.
        seatTaken_[s] = true;
        if (user->userId == me) {
            mySeatNo_ = static_cast<unsigned char>(s);
            // The negative of the own seat makes logicToViewSeatNo turn the desk until the player
            // sits at view seat 0.
            seatOffset_ = -s;
        }
    }
    // With a player count of -1 the loop above visits no seat, so the own seat is looked up by
    // user id. The view offset stays untouched, as the mapping does not use it then.
    if (playerCount_ == -1) {
        if (const tagUserInfoStruct* user = tableUsers_->getUserByUserID(me)) {
            mySeatNo_ = user->deskStation;
        }
    }
}

unsigned char QMGameLogicBase::getNextUserSeatNo(unsigned char seat)
{
    if (playerCount_ <= 0) {
        return kInvalidDeskStation;
    }
    int s = seat;
    // Takes playerCount_ steps, so the last one lands on the starting seat itself: from seat 3 of
    // 4 the order is 0, 1, 2, 3. A player alone in the game therefore gets the own seat back.
    for (int step = 0; step < playerCount_; ++step) {
        s = (s + 1) % playerCount_;
        // A seat must be both occupied and marked in game; someone who only sits at the desk is
        // passed over.
        if (tableUsers_->getUserByDeskStation(static_cast<std::uint8_t>(s)) != nullptr &&
            isSeatInGame(static_cast<unsigned char>(s))) {
            return static_cast<unsigned char>(s);
        }
    }
    return kInvalidDeskStation;
}

unsigned char QMGameLogicBase::getLastUserSeatNo(unsigned char seat)
{
    if (playerCount_ <= 0) {
        return kInvalidDeskStation;
    }
    int s = seat;
    for (int step = 0; step < playerCount_; ++step) {
        // Adding playerCount_ before the modulo avoids a negative seat: from seat 0 of 4, (0 - 1 +
        // 4) % 4 = 3.
        s = (s - 1 + playerCount_) % playerCount_;
        if (tableUsers_->getUserByDeskStation(static_cast<std::uint8_t>(s)) != nullptr &&
            isSeatInGame(static_cast<unsigned char>(s))) {
            return static_cast<unsigned char>(s);
        }
    }
    return kInvalidDeskStation;
}

int QMGameLogicBase::getUserId(unsigned char seat) const
{
    if (seat == kInvalidDeskStation) {
        return -1;
    }
    const tagUserInfoStruct* user = tableUsers_->getUserByDeskStation(seat);
    // -1 stands both for the invalid seat and for an empty one; callers cannot tell them apart.
    return user == nullptr ? -1 : user->userId;
}

tagUserInfoStruct* QMGameLogicBase::getUserByUserID(int userID) const
{
    return tableUsers_->getUserByUserID(userID);
}

tagUserInfoStruct* QMGameLogicBase::getUserBySeatNo(unsigned char seat) const
{
    // Null for an empty seat, so callers must check the result, as the other methods here do.
    return tableUsers_->getUserByDeskStation(seat);
}

bool QMGameLogicBase::getUserIsBoy(unsigned char seat) const
{
    const tagUserInfoStruct* user = tableUsers_->getUserByDeskStation(seat);
    // An empty seat counts as male, which gives callers a usable answer without a null check.
    return user == nullptr ? true : user->isMale != 0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Hooks: nothing by default
// ---------------------------------------------------------------------------------------------------------------------

void QMGameLogicBase::clearDesk() {}
// Empty defaults let a game override just the hooks it needs. The event handlers below update the
// desk, seat and flags before they call a hook, so an override sees the new state.
void QMGameLogicBase::dealUserAgreeResp(tagMSG_GR_R_UserAgree*) {}
void QMGameLogicBase::dealGameStartResp(unsigned char) {}
void QMGameLogicBase::dealGameEndResp(unsigned char) {}
void QMGameLogicBase::dealUserSitResp(tagMSG_GR_R_UserSit*, const tagUserInfoStruct*) {}
void QMGameLogicBase::dealQueueUserSitMessage(unsigned char, const std::vector<QUEUE_USER_SIT_RESULT*>&) {}
void QMGameLogicBase::dealUserUpResp(tagMSG_GR_R_UserSit*, const tagUserInfoStruct*) {}
void QMGameLogicBase::dealGameInfoResp(tagMSG_GM_S_GameInfo*) {}
void QMGameLogicBase::dealUserCutMessageResp(int, unsigned char) {}
void QMGameLogicBase::dealGamePointResp(void*, int) {}
void QMGameLogicBase::dealUserChatMessage(MSG_GR_RS_NormalTalk*) {}
void QMGameLogicBase::dealGameContestInit(NET_ROOM_CONTEST_CHANGE_RESULT*) {}
void QMGameLogicBase::dealGameContestNotic(tagMSG_GR_I_ContestInfo*) {}
void QMGameLogicBase::dealGameUserContset(tagMSG_GR_ContestChange*) {}
void QMGameLogicBase::dealGameContestOver(tagMSG_GR_ContestAward*) {}
void QMGameLogicBase::dealGameOpenRoomInfo(MDM_GR_S_OpenRoomInfo*) {}
void QMGameLogicBase::dealGameContestKick() {}
void QMGameLogicBase::dealGameContestWaitOver() {}
void QMGameLogicBase::dealGameContestAwards(NET_ROOM_CONTEST_AWARD_RESULT*) {}
void QMGameLogicBase::dealGameContestPeople(NET_ROOM_CONTEST_PEOPLE_RESULT*) {}
void QMGameLogicBase::dealGameContestRecord(NET_ROOM_CONTEST_RECORD_RESULT*) {}
void QMGameLogicBase::dealWeiXinGetRoom() {}
void QMGameLogicBase::dealDisMissRoomResult(bool) {}
void QMGameLogicBase::dealOpenRoomFinish(void*, int) {}
// true means that a desk was found and comes before the sit request is sent; it does not mean that
// the player is seated.
void QMGameLogicBase::dealGameResetResult(bool) {}
// true after the request to join the queue was sent, false once the queue has placed the player.
void QMGameLogicBase::dealGameInline(bool) {}
void QMGameLogicBase::refreshParams() {}

void QMGameLogicBase::initParams()
{
    gameInfoA_ = 0;
    gameInfoC_ = 0;
    seatOffset_ = 0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Room session events
// ---------------------------------------------------------------------------------------------------------------------

void QMGameLogicBase::I_R_M_DisConnect()
{
    // Closed first, so that nothing more arrives while the owner reacts.
    session().close();
    // The owner is told last, and no member is used after that call.
    if (owner_ != nullptr) {
        owner_->onGameDisconnect();
    }
}

void QMGameLogicBase::I_R_M_UserAgree(tagMSG_GR_R_UserAgree* agree)
{
    if (agree != nullptr && agree->bDeskNO == deskNo_) {
        dealUserAgreeResp(agree);
    }
}

void QMGameLogicBase::I_R_M_GameBegin(unsigned char desk)
{
    if (desk == deskNo_) {
        dealGameStartResp(desk);
    }
}

void QMGameLogicBase::I_R_M_GameEnd(unsigned char desk)
{
    if (desk != deskNo_) {
        return;
    }
    // The hook runs before the table is cleared, so the game can still look up the players of the
    // finished game.
    dealGameEndResp(desk);
    // These rooms stand everybody up after each game.
    if ((session().roomRule & (kRoomRuleContest | kRoomRuleQueue)) != 0) {
        tableUsers_->clear();
    }
}

void QMGameLogicBase::I_R_M_GameInfo(tagMSG_GM_S_GameInfo* info)
{
    if (info == nullptr) {
        return;
    }
    // Stored before the hook, so that an override reads the new values from the members too.
    gameInfoA_ = info->bGameInfoA;
    gameInfoB_ = info->bGameInfoB;
    gameInfoC_ = info->bGameInfoC;
    dealGameInfoResp(info);
}

void QMGameLogicBase::I_R_M_GameStation(void* body, int size)
{
    // Body and length are passed on unchecked; the game's override must test both before reading.
    dealGameStationResp(body, size);
}

bool QMGameLogicBase::onGameMessage(tagNetMessageHead* head, void* body, int size)
{
    dealGameMessage(head, body, size);
    // The answer is true for any message, whether or not the game knew it.
    return true;
}

void QMGameLogicBase::I_R_M_GamePoint(void* body, int size)
{
    dealGamePointResp(body, size);
}

void QMGameLogicBase::I_R_M_QueueUserSit(unsigned char desk, const std::vector<QUEUE_USER_SIT_RESULT*>& seated)
{
    const std::int32_t me = myUserId();
    const auto mine = std::find_if(seated.begin(), seated.end(),
                                   [me](const QUEUE_USER_SIT_RESULT* e) { return e != nullptr && e->dwUserID == me; });
    // The list is empty when the player is not among those placed, so other desks' placements end
    // here and leave this table alone.
    if (mine == seated.end() || (*mine)->bDeskStation == kInvalidDeskStation) {
        return;
    }
    deskNo_ = desk;
    // The table users must move to the new desk before loadDeskUsers, which takes the own seat and
    // the view offset from them and not from the queue's entry.
    tableUsers_->update(desk);
    loadDeskUsers();
    // Ends the waiting state that reseatAfterStandUp announced with true, before the game hears
    // who was seated.
    dealGameInline(false);
    dealQueueUserSitMessage(desk, seated);
}

void QMGameLogicBase::I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    // Watchers take no seat in the game, so their sits change neither flags nor desk.
    if (answer == nullptr || user == nullptr || answer->bUserState == USER_STATE_WATCH) {
        return;
    }
    // The own sit sets deskNo_ before the desk test below. After a stand-up deskNo_ is invalid,
    // and the player's own event would otherwise be dropped.
    if (answer->dwUserID == myUserId()) {
        deskNo_ = answer->bDeskIndex;
        mySeatNo_ = answer->bDeskStation;
        // A reset cleared the flags and the view offset, so the whole new desk is read again,
        // including players who were seated there earlier.
        if ((session().roomRule & kRoomRuleAutoDesk) != 0 && resetFlag_) {
            loadDeskUsers();
        }
    }
    if (answer->bDeskIndex == deskNo_) {
        if (hasSeatFlag(answer->bDeskStation)) {
            seatTaken_[answer->bDeskStation] = true;
        }
        dealUserSitResp(answer, user);
    }
}

void QMGameLogicBase::I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user)
{
    // The desk is compared before deskNo_ is invalidated below, so the player's own stand-up still
    // passes this test.
    if (answer == nullptr || answer->bDeskIndex != deskNo_ || answer->bUserState == USER_STATE_WATCH) {
        return;
    }
    if (hasSeatFlag(answer->bDeskStation)) {
        seatTaken_[answer->bDeskStation] = false;
    }
    const bool mine = answer->dwUserID == myUserId();
    if (mine) {
        // Before the hook: the game reads "the player has no seat any more" from it.
        deskNo_ = kInvalidDeskNo;
        mySeatNo_ = kInvalidDeskStation;
    }
    // During a reset the player's own stand-up is an intermediate step: the game does not get the
    // stand-up hook, and a new seat is sought instead.
    if (!mine || !resetFlag_) {
        dealUserUpResp(answer, user);
        return;
    }
    reseatAfterStandUp();
}

void QMGameLogicBase::I_R_M_UserCut(int userID, unsigned char desk, unsigned char seat)
{
    if (desk == deskNo_) {
        dealUserCutMessageResp(userID, seat);
    }
}

void QMGameLogicBase::I_R_M_NormalTalk(void* body, int size)
{
    // Rejects a missing or short body before the hook gets it as a talk record.
    if (body == nullptr || size < static_cast<int>(kMinTalkBodyBytes)) {
        return;
    }
    dealUserChatMessage(static_cast<MSG_GR_RS_NormalTalk*>(body));
}

void QMGameLogicBase::I_R_M_WeiXinGetRoom()
{
    dealWeiXinGetRoom();
}

void QMGameLogicBase::I_R_M_OpenRoomFinish(void* body, int size)
{
    dealOpenRoomFinish(body, size);
}

void QMGameLogicBase::I_R_M_ContestInit(NET_ROOM_CONTEST_CHANGE_RESULT* result)
{
    dealGameContestInit(result);
}

void QMGameLogicBase::I_R_M_ContestNotic(tagMSG_GR_I_ContestInfo* info)
{
    dealGameContestNotic(info);
}

void QMGameLogicBase::I_R_M_UserContest(tagMSG_GR_ContestChange* change)
{
    dealGameUserContset(change);
}

void QMGameLogicBase::I_R_M_ContestOver(tagMSG_GR_ContestAward* award)
{
    dealGameContestOver(award);
}

void QMGameLogicBase::I_R_M_ContestKick()
{
    dealGameContestKick();
}

void QMGameLogicBase::I_R_M_ContestWaitOver()
{
    dealGameContestWaitOver();
}

void QMGameLogicBase::I_R_M_ContestAwards(std::vector<NET_ROOM_CONTEST_AWARD_RESULT*>*) {}
void QMGameLogicBase::I_R_M_ContestPeople(NET_ROOM_CONTEST_PEOPLE_RESULT*) {}
void QMGameLogicBase::I_R_M_ContestRecord(NET_ROOM_CONTEST_RECORD_RESULT*) {}

// ---------------------------------------------------------------------------------------------------------------------
// Dissolve vote
// ---------------------------------------------------------------------------------------------------------------------

IQMDissolveVoteUI* QMGameLogicBase::voteUI() const
{
    // A screen set on this object takes precedence over the shared one. Both may be absent, so
    // callers check for null.
    return voteUI_ != nullptr ? voteUI_ : IQMDissolveVoteUI::shared();
}

IQMDissolveVoteUI::Callable QMGameLogicBase::guarded(void (QMGameLogicBase::*action)())
{
    // The screens may keep the callback longer than this object lives; with alive_ gone, the call
    // does nothing.
    std::weak_ptr<int> alive = alive_;
    return [this, alive, action] {
        if (!alive.expired()) {
            (this->*action)();
        }
    };
}

void QMGameLogicBase::fillVoteRows(IQMDissolveVoteUI& ui, int agreedSeat)
{
    tableUsers_->transform([&](const tagUserInfoStruct* user, int) {
        DisRoomData row;
        // The name is passed as recordText returns it, without the UTF-8 conversion that
        // nickNameUtf8 applies to the question text.
        row.name = recordText(user->nickName);
        // Only the asking seat starts as agreed. A value that is no seat, such as -1, matches
        // nobody and leaves all rows not agreed.
        row.agreed = user->deskStation == agreedSeat;
        // Rows are numbered by view seat, the same mapping that I_R_M_DismissRoomReply uses, so a
        // later vote updates the row created here.
        row.row = logicToViewSeatNo(user->deskStation);
        ui.updateVoteRow(row);
    });
}

void QMGameLogicBase::askDisMissRoom()
{
    IQMDissolveVoteUI* ui = voteUI();
    if (ui == nullptr) {
        QMLog::logWarning("askDisMissRoom: no dissolve screens");
        return;
    }
    const tagUserInfoStruct* me = tableUsers_->getUserByUserID(myUserId());
    // The user state covers a game in progress and isGameHasPlayed one played earlier. Either
    // leads to the vote dialog; otherwise confirming only sends the request.
    if ((me != nullptr && me->userState == USER_STATE_PLAYING) || isGameHasPlayed()) {
        ui->showConfirmPrompt(kDismissPlayingText, guarded(&QMGameLogicBase::confirmDismissPlaying));
    } else {
        ui->showConfirmPrompt(kDismissBeforeGameText, guarded(&QMGameLogicBase::confirmDismissBeforeGame));
    }
}

void QMGameLogicBase::confirmDismissPlaying()
{
    // Another player's request may still wait for this player's vote. Asking to dissolve is agreeing to it, so that
    // vote goes first, as its countdown would have sent it; it is not dropped with the dialog below.
    if (voteDue_) {
        questionDisMissRoom(true);
    }
    sendData(RoomMsg::kMainGetRoom, RoomMsg::kAssAskDismiss, nullptr, 0);
    IQMDissolveVoteUI* ui = voteUI();
    if (ui == nullptr) {
        return;
    }
    // At most one vote dialog exists: one still open (another player's earlier request) gives way to a fresh one for
    // the player's own request, with its own countdown.
    if (ui->hasVoteDialog()) {
        ui->closeVoteDialog();
    }
    if (!ui->createVoteDialog()) {
        return;
    }
    ui->setVoteText(askText(QMConverCode::GB2312ToUtf8(recordText(session().ownUser().nickName))));
    // The asker has nothing to answer, so the dialog is marked as the player's own and gets empty
    // callbacks.
    ui->setVoteSelf(true);
    ui->setVoteCallbacks({}, {});
    fillVoteRows(*ui, mySeatNo_);
}

void QMGameLogicBase::confirmDismissBeforeGame()
{
    sendData(RoomMsg::kMainGetRoom, RoomMsg::kAssAskDismiss, nullptr, 0);
}

void QMGameLogicBase::voteAgree()
{
    // The dialog stays open after agreeing, so the other players' votes can still appear in it;
    // refusing closes it.
    questionDisMissRoom(true);
    voteDue_ = false;
}

void QMGameLogicBase::voteRefuse()
{
    questionDisMissRoom(false);
    voteDue_ = false;
    if (IQMDissolveVoteUI* ui = voteUI()) {
        ui->closeVoteDialog();
    }
}

void QMGameLogicBase::I_R_M_Ask_DisMiss(int seat)
{
    // The player's own request comes back from the server: its dialog is already open.
    if (seat == mySeatNo_) {
        return;
    }
    IQMDissolveVoteUI* ui = voteUI();
    if (ui == nullptr) {
        return;
    }
    // The range is tested before the cast to a byte: 256 would otherwise become seat 0 and name
    // the wrong player.
    const tagUserInfoStruct* asker = seat >= 0 && seat < kInvalidDeskStation
                                         ? tableUsers_->getUserByDeskStation(static_cast<std::uint8_t>(seat))
                                         : nullptr;
    // A dialog that is already open keeps its question; only its rows and callbacks are renewed.
    if (!ui->hasVoteDialog()) {
        if (!ui->createVoteDialog()) {
            return;
        }
        ui->setVoteText(askText(nickNameUtf8(asker)));
    }
    fillVoteRows(*ui, seat);
    ui->setVoteSelf(false);
    ui->setVoteCallbacks(guarded(&QMGameLogicBase::voteAgree), guarded(&QMGameLogicBase::voteRefuse));
    // Set only once the dialog can take an answer. The early returns above leave no vote due that
    // the player was never shown.
    voteDue_ = true;
}

void QMGameLogicBase::I_R_M_DismissRoomReply(void* body, int size)
{
    if (body == nullptr || size < static_cast<int>(kMinDismissVoteBytes)) {
        return;
    }
    MSG_GR_R_DismissVote vote;
    // Copied into a local record, so the fields are read from there and not in place from the
    // received bytes.
    std::memcpy(&vote, body, sizeof vote);
    IQMDissolveVoteUI* ui = voteUI();
    // Votes only update an open dialog; they never open one.
    if (ui == nullptr || !ui->hasVoteDialog()) {
        return;
    }
    const tagUserInfoStruct* voter = tableUsers_->getUserByDeskStation(vote.bDeskStation);
    if (voter == nullptr) {
        return;
    }
    DisRoomData row;
    row.name = recordText(voter->nickName);
    row.agreed = vote.bAgree != 0;
    row.row = logicToViewSeatNo(vote.bDeskStation);
    ui->updateVoteRow(row);
}

void QMGameLogicBase::I_R_M_QustionDisMissRoomResult(bool dissolved)
{
    // The vote is settled, so an unanswered request must not be sent as agreement with a later
    // one.
    voteDue_ = false;
    IQMDissolveVoteUI* ui = voteUI();
    if (ui != nullptr && ui->hasVoteDialog()) {
        ui->closeVoteDialog();
    }
    // Called even when there are no dissolve screens, because the game has to react to the result
    // either way.
    dealDisMissRoomResult(dissolved);
}

// ---------------------------------------------------------------------------------------------------------------------
// Re-seating after the player's own stand-up (only while the reset flag is set)
// ---------------------------------------------------------------------------------------------------------------------

void QMGameLogicBase::reseatAfterStandUp()
{
    const std::uint32_t rule = session().roomRule;
    if ((rule & kRoomRuleAutoDesk) != 0 && (rule & kRoomRuleQueue) == 0) {
        // The fullest desk that still has room.
        const tagComRoomInfo* room = session().getCurrentRoom();
        if (room == nullptr) {
            dealGameResetResult(false);
            return;
        }
        const std::uint32_t seats = std::min(room->deskPeopleCount, kMaxDeskSeats);
        const std::uint32_t desks = std::min(room->deskCount, kMaxDesks);
        std::vector<tagUserInfoStruct*> atDesk;
        // Starts at seats - 1, so full desks never match. With 4 seats and desks holding 4, 2 and
        // 3 players, i = 3 picks the third desk; among equal desks the lowest number wins. Zero
        // seats skip the loop and report failure.
        for (std::uint32_t i = seats; i-- > 0;) {
            for (std::uint32_t j = 0; j < desks; ++j) {
                const auto desk = static_cast<std::uint8_t>(j);
                // A locked desk keeps the count of a full one, which i never reaches, so it is not
                // chosen.
                std::size_t count = seats;
                if (!session().isDeskLocked(desk)) {
                    QMUserInfoModule::getInstance()->findDeskUsers(desk, atDesk);
                    count = atDesk.size();
                }
                if (count == i) {
                    dealGameResetResult(true);
                    // Desk number and table users must be switched before sendUserSit, which puts
                    // deskNo_ in the request and looks for a free seat in tableUsers_. Seat 0 is
                    // only the start of that search.
                    deskNo_ = desk;
                    tableUsers_->update(desk);
                    sendUserSit(0);
                    return;
                }
            }
        }
        // Reached when every desk is full or locked; the player then remains without a seat.
        dealGameResetResult(false);
    } else if ((rule & kRoomRuleQueue) != 0) {
        // The queue rule also wins when the room has the automatic desk rule. The seat then
        // arrives later through I_R_M_QueueUserSit.
        sendData(RoomMsg::kMainUserAction, RoomMsg::kAssJoinQueue, nullptr, 0);
        dealGameInline(true);
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Foreground
// ---------------------------------------------------------------------------------------------------------------------

bool QMGameLogicBase::onAppEnterForeground()
{
    // Without dropped messages the table's state is still current, so returning to the foreground
    // sends nothing and reports false.
    if (!session().takeDroppedInBackground()) {
        return false;
    }
    QMLog::logInfo("game messages were dropped in the background: asking for the table state again");
    sendGameInfo();
    return true;
}

} // namespace QM
