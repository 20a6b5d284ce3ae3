#pragma once
// QMPrivateRoomFlow: the way into a private room, without a screen. The room-selection screen drives it from its
// cells and dialogs; a headless client drives it directly.
//
//   requestCheck(choice)      "WXIsUserInRoom": is the player still in a private room?
//                               yes ("rs" 1)  → straight back into that room, whatever the choice
//                               no            → onPrivateRoomChoiceCallback(choice): the caller opens the create
//                                               dialog (2), the keypad (3) or the ordinary rooms (1)
//   requestCreate(rounds, dealer, hu)   "WXUserOpenRoom" with the create dialog's three options
//   requestJoin(number)       "WXUserEnterOpenRoom" with the six-digit room number
//
// An answer that names a room ("rs" 1) becomes a room record (tagComRoomInfo: all zero, then 1 at offset 8, the
// answer's "NameID", "RoomID" (the join answer's is not read: 0), "SocketPort", "ServerIP" and, at offset 199, the
// private room's own id "ID") that replaces the room table's record with the same room ID. Then the room entry runs
// through a QMRoomLogicBase: connect, room login, and on success the private-room entry (main 121 / assistant 4: two
// zero bytes, then the private room's id) after which the room server sends the private-room record and seats the
// player. Numbers in the answers are JSON strings of decimal digits (JSON integers are accepted too).
//
// The room number is kept in the user-default store under "Password" (an integer): written from the answer's
// "Password" when the web API names the player's room, and from the typed number when a join is sent.
//
// Refusals and their texts: an answer with "rs" other than 1 gives its "msg"; a failed transfer or an answer that is
// no JSON object gives "网络连接失败"; a room address longer than the record's 85 bytes (or empty, or with a NUL),
// a port outside 1..65535, or a missing or malformed "ID", "NameID" or "SocketPort" is refused with "网络连接失败"
// through onPrivateRoomLoginCallback, before the room table, the user table or the store change: a longer copy
// would run over the fields after the address.
//
// One entry at a time: a request while another runs (from the web request to the seat) is refused (false). Only
// answers named after the request this flow is waiting for are read; every other web answer is ignored.
//
// Thread safety: UI thread only. Lifetime: owned by its screen; inert until start(), silent after stop(); the
// destructor takes it out of the web API sender's observers and the room logic out of the sessions'.

#include "common/http/QMHttpDelegate.h"
#include "platform/QMComRecords.h"
#include "room/IQMPrivateRoomFlow.h"
#include "room/IQMRoomLogicBase.h"
#include "room/QMRoomLogicBase.h"

#include <cstdint>
#include <optional>
#include <string>

namespace QM {

// The fields of a private-room answer of the web API that the client reads.
struct QMPrivateRoomAnswer
{
    int rs = 0;                             // 1: the answer names a room
    std::string msg;                        // the refusal text as sent (GBK or UTF-8)
    std::optional<std::uint32_t> id;        // "ID": the private room's own id
    std::optional<std::uint32_t> roomId;    // "RoomID"
    std::optional<std::uint32_t> nameId;    // "NameID"
    std::optional<std::int64_t> password;   // "Password": the six-digit room number
    std::optional<std::string> serverIp;    // "ServerIP"
    std::optional<std::int64_t> socketPort; // "SocketPort"
};

class QMPrivateRoomFlow final : public QMHttpDelegate, public IQMRoomLogicBase
{
public:
    // The cells of the room-selection hub (the pending choice).
    static constexpr int kChoiceRooms = 1;
    static constexpr int kChoiceCreate = 2;
    static constexpr int kChoiceJoin = 3;

    // The web requests' names.
    static constexpr const char* kCheckName = "WXIsUserInRoom";
    static constexpr const char* kCreateName = "WXUserOpenRoom";
    static constexpr const char* kJoinName = "WXUserEnterOpenRoom";
    // The user-default key of the room number.
    static constexpr const char* kRoomNumberKey = "Password";
    // Seats of a private room (the create request's userNum).
    static constexpr int kUserNum = 4;
    // The largest room number (six digits; the keypad allows leading zeros).
    static constexpr int kMaxRoomNumber = 999999;
    // Offsets of the room record that the web answer fills beyond the named fields.
    static constexpr std::size_t kRecordMarkOffset = 8;        // u32, always 1
    static constexpr std::size_t kRecordPrivateIdOffset = 199; // u32, the private room's own id
    // The longest room address the record holds (bytes, without the terminator).
    static constexpr std::size_t kMaxServerAddress = sizeof(tagComRoomInfo::serverAddress) - 1;

    explicit QMPrivateRoomFlow(IQMPrivateRoomFlow* owner);
    ~QMPrivateRoomFlow() override;
    QMPrivateRoomFlow(const QMPrivateRoomFlow&) = delete;
    QMPrivateRoomFlow& operator=(const QMPrivateRoomFlow&) = delete;

    // Observes the web API sender / stops observing it, stops the room logic and forgets a pending request.
    void start();
    void stop();

    // "WXIsUserInRoom" for the player (the platform login's user id). `choice`: 1, 2 or 3. False when busy or the
    // choice is unknown.
    bool requestCheck(int choice);
    // "WXUserOpenRoom": roundsOption 1 or 2, dealerOption 0 or 1, huOption 0 or 1 (gameSet = dealer × 16 + hu), for
    // the current game (QMGameCreator) and four seats. False when busy or an option is out of range.
    bool requestCreate(int roundsOption, int dealerOption, int huOption);
    // "WXUserEnterOpenRoom" with the room number (0..999999); the number is stored under "Password" and reported at
    // once. False when busy or the number is out of range.
    bool requestJoin(int number);

    // Whether an entry runs (a web request is pending or the room entry has not ended).
    bool busy() const { return state_ != State::Idle; }
    // The private room's id of the last answer that named a room (0 before).
    std::uint32_t privateRoomId() const { return privateRoomId_; }
    // The room number last reported (0 before).
    int roomNumber() const { return roomNumber_; }

    // Reads a web answer; nothing when the text is no JSON object. Missing or malformed fields stay empty.
    static std::optional<QMPrivateRoomAnswer> parseAnswer(const std::string& body);
    // The room record of an answer, or nothing when the answer cannot name a reachable room (see the class comment).
    // `readRoomId`: false for the join answer, whose "RoomID" is not read.
    static std::optional<tagComRoomInfo> roomRecord(const QMPrivateRoomAnswer& answer, bool readRoomId);

    // ---- QMHttpDelegate ---------------------------------------------------------------------------------------
    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

    // ---- IQMRoomLogicBase (the room entry) ----------------------------------------------------------------------
    void onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                           unsigned char deskStation) override;
    void onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                unsigned char deskNo) override;
    void onRoomDisConnect(const std::string& message) override;

private:
    enum class State
    {
        Idle,
        Checking, // "WXIsUserInRoom" sent
        Creating, // "WXUserOpenRoom" sent
        Joining,  // "WXUserEnterOpenRoom" sent
        Entering  // the room entry runs
    };

    void send(State state, const char* name, const std::string& url, const std::string& body);
    void answerFailed(const std::string& message);
    // Takes the player into the room the answer to `request` names (state Entering), or refuses it.
    void enterRoom(const QMPrivateRoomAnswer& answer, State request);
    void storeRoomNumber(std::int64_t number);
    void endEntry();

    IQMPrivateRoomFlow* owner_;
    QMRoomLogicBase roomLogic_;
    State state_ = State::Idle;
    int pendingChoice_ = 0;
    std::uint32_t privateRoomId_ = 0;
    int roomNumber_ = 0;
    bool started_ = false;
    bool roomLogicStarted_ = false;
};

} // namespace QM
