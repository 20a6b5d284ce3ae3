#pragma once
// QMRoomLogic: the session with one room (game) server, on the client's second connection (connection tag "game").
//
// It connects to the room server the room record names, derives the connection's check code from the server's
// connect message, sends the room login, keeps the player's own room state (the room login result with the own user
// record, the desk status block, the private-room record), keeps the user table of the room current, and fans every
// message out to two observer sets: room observers (IRoomMessageDelegate: the room-entry flow and the desk list) and
// game observers (IGameMessageDelegate: the table logic). It shows nothing itself.
//
// Received messages are read through one table (routes(): ids, body rule, handler): a body of the wrong size for its
// message, or a message without a row, is ignored without a table change or an event. Every change the session makes to
// a user's record in the user table is announced to the table's observers (IUserInfoChangedEvent UPDATE), so that the
// desk views (QMGameTableUsersData) follow users who sit down, stand up or are moved by the queue.
//
// The platform side (QMPlatformRoomList) reaches the session through QMRoomSessionLink: the session installs its
// connect-to-the-current-room there when it is made, and hands the link every sit answer and sit error after its
// room observers.
//
// Index of the implementation (QMRoomLogic.cpp): connection and requests; the dispatch table; login and lists; user
// actions; room notices (agree, begin, end, points, contests); bank and desk manage; private room; game frame;
// connection events.
//
// Thread safety: UI thread only. GameCheckCode, written here, is read by the connection's reader (atomic).
// Lifetime: a process-wide singleton, made on the first getInstance() and never destroyed (in a client context,
// engine::ClientContext, the client's own, destroyed with the context). Observers are not owned
// and must remove themselves before they are destroyed.

#include "network/ISocketMessageDelegate.h"
#include "network/QMDispatchTable.h"
#include "network/QMDeferredObserverSet.h"
#include "network/QMSocketLogic.h"
#include "room/IGameMessageDelegate.h"
#include "room/IRoomMessageDelegate.h"
#include "room/QMRoomMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace QM {

struct QMSocketMessage;

// The private-room record as the session keeps it: the fields of 121/4 that the client keeps (MSG_GR_R_WeiXinRoomInfo
// gives their wire offsets). All zero until the server sends one.
struct tagWeiXinRoomInfo
{
    std::uint16_t playCount = 0;   // rounds played when the record came (playedRounds counts on from it)
    std::uint16_t totalCount = 0;  // total rounds of the private room
    std::uint16_t reserved4 = 0;   // kept, not read
    std::uint32_t ownerUserId = 0; // the player who opened the room
    std::uint32_t roomKey = 0;     // sent back in every dissolve vote
    std::uint32_t gameType = 0;    // 0xF0 non-zero = "连中" scoring, else "中庄X2"; 0x0F non-zero = "强制胡牌"
    std::uint32_t reserved24 = 0;  // kept, not read
};

class QMRoomLogic final : public ISocketMessageDelegate
{
public:
    static QMRoomLogic* getInstance();

    // The connection tag of the room connection (chooses GameCheckCode for the probe answers).
    static constexpr const char* kConnectionTag = "game";

    QMRoomLogic(const QMRoomLogic&) = delete;
    QMRoomLogic& operator=(const QMRoomLogic&) = delete;

    // ---- Connection ------------------------------------------------------------------------------------------
    // Resolves `address` (a numeric address resolves to itself) and opens the connection to its first IP address.
    // Returns the connection's answer to the open request; the outcome arrives later as I_R_M_Connect. An address
    // that resolves to nothing opens nothing: the room observers hear I_R_M_Connect(false) at once and the result is
    // false. A connection that is still open or still connecting (to this or another room server) is closed first:
    // it would make the open request a no-op, and its connect message would start the room login on the wrong
    // server or never come. GameCheckCode goes back to -1, so nothing is sent until this connection's connect
    // message has set it.
    bool connect(const std::string& address, int port);
    // Clears the connected flag and ends the connection (every selector goes with it); no I_R_M_DisConnect follows.
    // The logged-in flag stays as it is until a disconnect.
    void close();
    // The connect message has arrived and the connection is up.
    bool isConnect() const;
    void setConnect(bool connected) { connected_ = connected; }
    bool isLogin() const { return loggedIn_; }

    // ---- Requests (each returns the bytes sent, 0 when nothing could be built, -1 when not connected) -----------
    // The room login (100/5): `value` first (the room's game name id), then the platform login's user id and
    // password digest.
    int login(std::uint32_t value);
    // Any message of the room connection, with GameCheckCode. `body` is read during the call (null for none).
    int sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size);
    // The same, then registers `handler` for the pair: the reply with that pair goes to it instead of the routing
    // below (it stays registered until removed or until the connection ends). What it captures must live until then.
    int sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size,
                 QMSocketLogic::Selector handler);
    void addEventSelector(std::uint32_t mainId, std::uint32_t assistantId, QMSocketLogic::Selector handler);
    void removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId);

    // ---- Observers (deferred: added ones hear from the next event on, removed ones nothing more) -----------------
    void addObserver(IGameMessageDelegate* observer) { gameObservers_.addObserver(observer); }
    void removeObserver(IGameMessageDelegate* observer) { gameObservers_.removeObserver(observer); }
    void addRoomObserver(IRoomMessageDelegate* observer) { roomObservers_.addObserver(observer); }
    void removeRoomObserver(IRoomMessageDelegate* observer) { roomObservers_.removeObserver(observer); }
    bool isObserver(IGameMessageDelegate* observer) const { return gameObservers_.isObserver(observer); }
    bool isRoomObserver(IRoomMessageDelegate* observer) const { return roomObservers_.isObserver(observer); }
    // Calls `call(observer)` for every game / room observer. Returns true.
    template <class Call>
    bool dispatchGameMessage(Call&& call)
    {
        return gameObservers_.dispatch(std::forward<Call>(call));
    }
    template <class Call>
    bool dispatchFrameMessage(Call&& call)
    {
        return roomObservers_.dispatch(std::forward<Call>(call));
    }

    // ---- Texts -----------------------------------------------------------------------------------------------
    // The UTF-8 reason of a refused sit or stand-up (59 inserts the room's minimum points).
    std::string getSitErrorReason(std::uint32_t handleCode) const;
    // The UTF-8 text of a refused room login (100/3).
    static std::string getLoginErrorReason(std::uint32_t handleCode);

    // ---- State (read by the room, desk and table screens and the table logic) -----------------------------------
    // Whether the room of the last login is a private room opened by a player (room flag 0x100).
    static bool getIsWeiXinKaiFang();

    // The body of the last accepted room login answer (100/2); all zero until then. Its own user record
    // (pUserInfoStruct) follows the player's sit, stand-up, point and instant-update notices.
    MSG_GR_R_LogonResult loginResult{};
    // The desk status block (101/3), all zero until the server sends it; the password bits follow the sit and
    // stand-up answers, the lock bits the manage messages.
    MSG_GR_DeskStatus deskStatus{};
    // Rule bits of the room being entered (set by the room-entry flow from the room record).
    std::uint32_t roomRule = 0;
    // The private-room record (121/4) and the rounds played in it: the table logic advances playedRounds by one at
    // the end of every round.
    tagWeiXinRoomInfo WeiXinRoomInfo{};
    std::int32_t playedRounds = 0;

    // The room being entered, set by the room-entry flow (null clears it). The session keeps its own copy of the
    // record, so the room table may be emptied and refilled (as every room list request does) while the player is in
    // the room without leaving a dangling room behind.
    void setCurrentRoom(const tagComRoomInfo* room);
    // The copy of the room being entered, or null when none is set. Valid until the next setCurrentRoom.
    tagComRoomInfo* getCurrentRoom() { return currentRoom_ ? &*currentRoom_ : nullptr; }
    const tagComRoomInfo* getCurrentRoom() const { return currentRoom_ ? &*currentRoom_ : nullptr; }

    // The player's own user record (of loginResult).
    tagUserInfoStruct& ownUser() { return loginResult.pUserInfoStruct; }
    const tagUserInfoStruct& ownUser() const { return loginResult.pUserInfoStruct; }
    // The desk's bit in the desk password bits / the desk lock bits.
    bool isDeskPassword(std::uint8_t desk) const;
    bool isDeskLocked(std::uint8_t desk) const;

    const std::string& serverAddress() const { return serverAddress_; }
    int serverPort() const { return serverPort_; }
    QMSocketLogic& socketLogic() { return *socket_; }
    // Whether a game message was dropped under the background rule since the last call (clears the note).
    bool takeDroppedInBackground() { return socket_->takeDroppedInBackground(); }

    // Closes the connection and returns every field to its state at creation (the observers stay). For a player who
    // logs out, and for tests.
    void reset();

    // ---- ISocketMessageDelegate (called by the socket logic's dispatch) -----------------------------------------
    void onSocketMessage(QMSocketMessage* message) override;
    void onConnected(bool connected, emSocketStatus status) override;
    void onDisConnect() override;

    // The room connection's check code of a seed: (seed - low 32 bits of key) / divisor in unsigned 32-bit
    // arithmetic.
    static std::int32_t checkCodeOf(std::uint32_t seed, std::int64_t key, std::int64_t divisor);

private:
    QMRoomLogic();
    ~QMRoomLogic() override = default;

    std::int32_t myUserId() const { return loginResult.pUserInfoStruct.userId; }
    void setDeskPassBit(std::uint8_t desk, bool set);
    void setDeskLockBit(std::uint8_t desk, bool set);
    // Calls `call(observer)` on every game observer, then on every room observer: the order of the seat events.
    // `call` is a generic lambda (it is called with both kinds).
    template <class Call>
    void dispatchGameThenRoom(const Call& call)
    {
        dispatchGameMessage(call);
        dispatchFrameMessage(call);
    }
    // The same, room observers first: the order of the point, contest-result and disconnect events.
    template <class Call>
    void dispatchRoomThenGame(const Call& call)
    {
        dispatchFrameMessage(call);
        dispatchGameMessage(call);
    }
    // I_R_M_SitError on the game observers, the room observers and the platform side's sit observers, in that order.
    void raiseSitError(const std::string& text);
    // I_R_M_Login on the room observers.
    void raiseLogin(bool success, std::uint32_t handleCode, const std::string& text);
    // What a sit or stand-up answer changes besides the user table: the desk's password bit follows the answer's lock
    // flag (for a real desk), and when the answer is the player's, the own record takes its desk, seat and state.
    void applySitAnswer(const tagMSG_GR_R_UserSit& answer);
    // Announces a change of the stored `user` (of `userId`) and, when it is the player, copies the record into the
    // own record. Returns whether it is the player.
    bool announceAndKeepOwn(tagUserInfoStruct& user, std::int32_t userId);

    // Whether the room's money is the platform's: the player's money changes reach the platform's record too.
    bool platformMoneyFollows() const;

    // ---- Received messages (QMRoomLogic.cpp: the table, then the handlers by family) --------------------------
    // Every message the session reads, with the body each must have: the one place a message is let in.
    static QMDispatchTable<QMRoomLogic> routes();

    void H_R_M_Connect(QMSocketMessage& message);
    void H_R_M_Login(QMSocketMessage& message);
    void H_R_M_LoginError(QMSocketMessage& message);
    void H_R_M_LoginFinish(QMSocketMessage& message);
    void H_R_M_LoginElsewhere(QMSocketMessage& message);
    void H_R_M_DeviceLock(QMSocketMessage& message);
    void H_R_M_UserList(QMSocketMessage& message);
    void H_R_M_DeskStatus(QMSocketMessage& message);
    void H_R_M_UserUp(QMSocketMessage& message);
    void H_R_M_UserSit(QMSocketMessage& message);
    void H_R_M_UserCome(QMSocketMessage& message);
    void H_R_M_UserLeft(QMSocketMessage& message);
    void H_R_M_UserCut(QMSocketMessage& message);
    void H_R_M_SitError(QMSocketMessage& message);
    void H_R_M_QueueUserSit(QMSocketMessage& message);
    void H_R_M_UserAgree(QMSocketMessage& message);
    void H_R_M_GameBegin(QMSocketMessage& message);
    void H_R_M_GameEnd(QMSocketMessage& message);
    void H_R_M_UserPointValue(QMSocketMessage& message);
    void H_R_M_UserPointDelta(QMSocketMessage& message);
    void H_R_M_UserPoint(QMSocketMessage& message);
    void H_R_M_InstantUpdate(QMSocketMessage& message);
    void H_R_M_UserContest(QMSocketMessage& message);
    void H_R_M_ContestOver(QMSocketMessage& message);
    void H_R_M_ContestKick(QMSocketMessage& message);
    void H_R_M_ContestWaitOver(QMSocketMessage& message);
    void H_R_M_ContestInit(QMSocketMessage& message);
    void H_R_M_ContestNotic(QMSocketMessage& message);
    void H_R_M_ContestAward(QMSocketMessage& message);
    void H_R_M_Bank_Message(QMSocketMessage& message);
    void H_R_M_Manage(QMSocketMessage& message);
    void H_R_M_AskDisMiss(QMSocketMessage& message);
    void H_R_M_DismissVote(QMSocketMessage& message);
    void H_R_M_DismissResult(QMSocketMessage& message);
    void H_R_M_WeiXinGetRoom(QMSocketMessage& message);
    void logRefusedRoomRecord(QMSocketMessage& message);
    void H_R_M_OpenRoomFinish(QMSocketMessage& message);
    void H_R_M_GameInfo(QMSocketMessage& message);
    void H_R_M_GameStation(QMSocketMessage& message);
    void H_R_M_NormalTalk(QMSocketMessage& message);
    void H_R_M_GameNotify(QMSocketMessage& message);

    QMDeferredObserverSet<IGameMessageDelegate*> gameObservers_;
    QMDeferredObserverSet<IRoomMessageDelegate*> roomObservers_;
    std::unique_ptr<QMSocketLogic> socket_;
    std::optional<tagComRoomInfo> currentRoom_;
    bool connected_ = false;
    bool loggedIn_ = false;
    std::string serverAddress_;
    int serverPort_ = -1;
};

} // namespace QM
