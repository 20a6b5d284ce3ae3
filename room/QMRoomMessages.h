#pragma once
// The room server's messages: ids, handle codes, rule bits and the records of the room session.
//
// Every record is packed and little-endian with a fixed size (static_asserts below); texts are fixed arrays of
// NUL-terminated GBK. A request is zeroed before it is filled; a received body is copied into its record after its
// size has been checked, never used in place.
//
// Message ids by main id (server -> client unless marked "sent"):
//   1   connection: 1 probe (answered by the reader), any other: connect message (8 bytes)
//   100 login: 2 accepted (1260), 3 refused, 4 finished, 5 room login (sent, 66), 7 login from elsewhere,
//       8 device lock
//   101 lists: 1 and 2 users (n x 767), 3 desk status (700)
//   102 user actions: 1 and 3 stand up (sent: 1, no body), 2 and 4 sit (sent: 2, 63), 5 user comes (767),
//       6 user left (4), 7 user cut (6), 8 sit error, 11 join the queue (sent), 13 queue sit (40),
//       24 contest sign-up (sent, 8), 27 quick sit (sent)
//   103 room: 3 agree (3), 4 game begins, 5 game ends, 6 user point (by handle code), 10 instant update (12),
//       17 contest change (54), 20 contest over (12), 21 contest kick, 22 contest wait over, 23 contest initial
//       values (54), 24 contest sign-up result, 25 contest info (8), 26 contest awards (n x 12, n >= 1, nothing else)
//   107 bank notices: 2 bank -> hand, 3 hand -> bank (32)
//   115 desk manage: the assistant id's low byte is the desk; handle code 1 locks, any other unlocks
//   121 private room: 1 ask to dissolve (sent: no body), 2 dissolve vote (sent: 5; received: 2+), 3 dissolve result,
//       4 private-room record (received: 28, handle code 1; sent: 6), 7 private room finished
//   150 game frame: 1 game info (sent: 1 byte; received: 3+), 2 game station, 3 force quit (sent), 4 chat (519)
//   180 game notifications: every message of the game; 1 agree (sent), 201 voice chat (sent, 261)

#include "network/QMNetMessages.h"
#include "platform/QMComRecords.h"
#include "platform/QMPlatformMessages.h"

#include <cstddef>
#include <cstdint>

namespace QM {

namespace RoomMsg {
inline constexpr std::uint32_t kMainConnect = NetMsg::kMainConnect;
inline constexpr std::uint32_t kAssProbe = NetMsg::kAssProbe;

inline constexpr std::uint32_t kMainLogin = 100;
inline constexpr std::uint32_t kAssLoginSuccess = 2;
inline constexpr std::uint32_t kAssLoginError = 3;
inline constexpr std::uint32_t kAssLoginFinish = 4;
inline constexpr std::uint32_t kAssRoomLogin = 5; // sent
inline constexpr std::uint32_t kAssLoginElsewhere = 7;
inline constexpr std::uint32_t kAssDeviceLock = 8;

inline constexpr std::uint32_t kMainUserList = 101;
inline constexpr std::uint32_t kAssUserList = 1;
inline constexpr std::uint32_t kAssUserList2 = 2;
inline constexpr std::uint32_t kAssDeskStatus = 3;

inline constexpr std::uint32_t kMainUserAction = 102;
inline constexpr std::uint32_t kAssUserUp = 1;  // also the stand-up request (no body)
inline constexpr std::uint32_t kAssUserSit = 2; // also the sit request (MSG_GR_S_UserSit)
inline constexpr std::uint32_t kAssUserUp2 = 3;
inline constexpr std::uint32_t kAssUserSit2 = 4;
inline constexpr std::uint32_t kAssUserCome = 5;
inline constexpr std::uint32_t kAssUserLeft = 6;
inline constexpr std::uint32_t kAssUserCut = 7;
inline constexpr std::uint32_t kAssSitError = 8;
inline constexpr std::uint32_t kAssJoinQueue = 11; // sent, no body
inline constexpr std::uint32_t kAssQueueUserSit = 13;
inline constexpr std::uint32_t kAssContestApply = 24; // sent, 8 bytes
inline constexpr std::uint32_t kAssQuickSit = 27;     // sent, no body

inline constexpr std::uint32_t kMainRoom = 103;
inline constexpr std::uint32_t kAssUserAgree = 3;
inline constexpr std::uint32_t kAssGameBegin = 4;
inline constexpr std::uint32_t kAssGameEnd = 5;
inline constexpr std::uint32_t kAssUserPoint = 6;
inline constexpr std::uint32_t kAssInstantUpdate = 10;
inline constexpr std::uint32_t kAssUserContest = 17;
inline constexpr std::uint32_t kAssContestOver = 20;
inline constexpr std::uint32_t kAssContestKick = 21;
inline constexpr std::uint32_t kAssContestWaitOver = 22;
inline constexpr std::uint32_t kAssContestInit = 23;
inline constexpr std::uint32_t kAssContestApplyResult = 24; // taken by the contest screen's selector
inline constexpr std::uint32_t kAssContestNotic = 25;
inline constexpr std::uint32_t kAssContestAward = 26;

inline constexpr std::uint32_t kMainBank = 107;
inline constexpr std::uint32_t kAssBankToHand = 2; // the amount moves from the bank into the hand
inline constexpr std::uint32_t kAssHandToBank = 3; // the amount moves from the hand into the bank

inline constexpr std::uint32_t kMainManage = 115;

inline constexpr std::uint32_t kMainGetRoom = 121;
inline constexpr std::uint32_t kAssAskDismiss = 1;
inline constexpr std::uint32_t kAssDismissVote = 2;
inline constexpr std::uint32_t kAssDismissResult = 3;
inline constexpr std::uint32_t kAssWeiXinGetRoom = 4;
inline constexpr std::uint32_t kAssOpenRoomFinish = 7;

inline constexpr std::uint32_t kMainGameFrame = NetMsg::kMainGameFrame;
inline constexpr std::uint32_t kAssGameInfo = NetMsg::kAssGameInfo;
inline constexpr std::uint32_t kAssGameStation = NetMsg::kAssGameStation;
inline constexpr std::uint32_t kAssForceQuit = 3; // sent, no body
inline constexpr std::uint32_t kAssNormalTalk = 4;

inline constexpr std::uint32_t kMainGameNotify = NetMsg::kMainGameNotify;
inline constexpr std::uint32_t kAssAgreeGame = 1;   // sent, no body
inline constexpr std::uint32_t kAssVoiceChat = 201; // sent, MSG_GR_RS_VoiceChat

// Handle codes.
inline constexpr std::uint32_t kHandleLoginSuccess = 1;   // 100/2: the login counts (isLogin)
inline constexpr std::uint32_t kHandleSitSuccess = 50;    // 102/1-4: the sit or stand-up happened
inline constexpr std::uint32_t kHandlePointMoney = 10;    // 103/6: absolute money
inline constexpr std::uint32_t kHandlePointPoints = 11;   // 103/6: absolute points
inline constexpr std::uint32_t kHandlePointDelta = 0;     // 103/6: deltas of a game's end
inline constexpr std::uint32_t kHandleLockDesk = 1;       // 115: lock (any other: unlock)
inline constexpr std::uint32_t kHandleWeiXinRoomInfo = 1; // 121/4: a valid private-room record
} // namespace RoomMsg

// Bits of the room's rule (tagComRoomInfo::roomRule, copied into QMRoomLogic::roomRule).
inline constexpr std::uint32_t kRoomRuleNoPlatformMoney = 0x2000; // room money is not the platform's money
inline constexpr std::uint32_t kRoomRuleAutoDesk = 0x10000;       // the desk is chosen for the player
inline constexpr std::uint32_t kRoomRuleQueue = 0x40000;          // the queue seats the players
// kRoomRuleContest (0x100000) and kRoomRuleContestUngrouped (0x800000) are in platform/QMComRecords.h.

// Bit of the room flags of the room login result: a private room opened by a player.
inline constexpr std::uint32_t kRoomFlagOpenRoom = 0x100;

#pragma pack(push, 1)

// Room login request, main 100 / assistant 5, 66 bytes.
struct MSG_GR_S_RoomLogon
{
    std::uint32_t uNameID; // the value passed to QMRoomLogic::login (the room's game name id)
    std::int32_t dwUserID; // userId of the platform login result
    std::uint8_t reserved[8];
    char szMD5Pass[50]; // szMD5Pass of the platform login result (secret)
};
static_assert(sizeof(MSG_GR_S_RoomLogon) == 66);
static_assert(offsetof(MSG_GR_S_RoomLogon, uNameID) == 0);
static_assert(offsetof(MSG_GR_S_RoomLogon, dwUserID) == 4);
static_assert(offsetof(MSG_GR_S_RoomLogon, szMD5Pass) == 16);

// Room login result, the body of main 100 / assistant 2, 1260 bytes; kept whole by the session.
struct MSG_GR_R_LogonResult
{
    std::uint8_t reserved0[8];
    std::uint32_t dwRoomFlags; // kRoomFlagOpenRoom set = a private room
    std::uint32_t dwMinPoint;  // the minimum game points a desk demands (sit error 59)
    std::uint8_t reserved1[4];
    tagUserInfoStruct pUserInfoStruct; // the player's own user record
    std::uint8_t reserved2[473];
};
static_assert(sizeof(MSG_GR_R_LogonResult) == 1260);
static_assert(offsetof(MSG_GR_R_LogonResult, dwRoomFlags) == 8);
static_assert(offsetof(MSG_GR_R_LogonResult, dwMinPoint) == 12);
static_assert(offsetof(MSG_GR_R_LogonResult, pUserInfoStruct) == 20);

// Desk status block, the body of main 101 / assistant 3, 700 bytes; kept whole by the session. Each bitmap holds
// one bit per desk d: byte d / 8, bit d % 8 (least significant first), desks 0 to 255.
struct MSG_GR_DeskStatus
{
    std::uint8_t reserved0[100];
    std::uint8_t bDeskPassBits[32]; // set = the desk has a password (set and cleared by sit and stand-up answers)
    std::uint8_t reserved1[468];
    std::uint8_t bDeskLockBits[32]; // set = the desk is locked (set and cleared by the manage message)
    std::uint8_t reserved2[68];
};
static_assert(sizeof(MSG_GR_DeskStatus) == 700);
static_assert(offsetof(MSG_GR_DeskStatus, bDeskPassBits) == 100);
static_assert(offsetof(MSG_GR_DeskStatus, bDeskLockBits) == 600);

// Sit and stand-up answer, main 102 / assistants 1 to 4, 9 bytes.
struct tagMSG_GR_R_UserSit
{
    std::int32_t dwUserID;     // user id
    std::uint8_t bLock;        // non-zero = the desk has a password
    std::uint8_t bDeskIndex;   // desk number (255 = none)
    std::uint8_t bDeskStation; // seat number
    std::uint8_t bUserState;   // the user's state after the change
    std::uint8_t reserved;     // not read
};
static_assert(sizeof(tagMSG_GR_R_UserSit) == 9);
static_assert(offsetof(tagMSG_GR_R_UserSit, bLock) == 4);
static_assert(offsetof(tagMSG_GR_R_UserSit, bDeskIndex) == 5);
static_assert(offsetof(tagMSG_GR_R_UserSit, bDeskStation) == 6);
static_assert(offsetof(tagMSG_GR_R_UserSit, bUserState) == 7);

// Sit request, main 102 / assistant 2, 63 bytes.
struct MSG_GR_S_UserSit
{
    std::uint8_t bDeskIndex;   // desk number
    std::uint8_t bDeskStation; // seat number
    char szPassword[61];       // the desk password as typed (at most 60 bytes); empty when the desk has none
};
static_assert(sizeof(MSG_GR_S_UserSit) == 63);
static_assert(offsetof(MSG_GR_S_UserSit, bDeskStation) == 1);
static_assert(offsetof(MSG_GR_S_UserSit, szPassword) == 2);

// Agree (ready) notice, main 103 / assistant 3, 3 bytes.
struct tagMSG_GR_R_UserAgree
{
    std::uint8_t bDeskNO;      // desk number
    std::uint8_t bDeskStation; // seat number
    std::uint8_t bAgreeGame;   // agree flag, passed on unread
};
static_assert(sizeof(tagMSG_GR_R_UserAgree) == 3);
static_assert(offsetof(tagMSG_GR_R_UserAgree, bDeskStation) == 1);
static_assert(offsetof(tagMSG_GR_R_UserAgree, bAgreeGame) == 2);

// User cut notice, main 102 / assistant 7, 6 bytes.
struct MSG_GR_R_UserCut
{
    std::int32_t dwUserID;
    std::uint8_t bDeskNO;
    std::uint8_t bDeskStation;
};
static_assert(sizeof(MSG_GR_R_UserCut) == 6);
static_assert(offsetof(MSG_GR_R_UserCut, bDeskNO) == 4);
static_assert(offsetof(MSG_GR_R_UserCut, bDeskStation) == 5);

// User left notice, main 102 / assistant 6, 4 bytes.
struct MSG_GR_R_UserLeft
{
    std::int32_t dwUserID;
};
static_assert(sizeof(MSG_GR_R_UserLeft) == 4);

// One seat of the queue sit notice, 12 bytes.
struct MSG_GR_QueueSitEntry
{
    std::int32_t dwUserID;       // the user placed at this seat
    std::int32_t iContestValueA; // copied into contestValue3 of the user record
    std::int32_t iContestValueB; // copied into contestValue4 of the user record
};
static_assert(sizeof(MSG_GR_QueueSitEntry) == 12);
static_assert(offsetof(MSG_GR_QueueSitEntry, iContestValueA) == 4);
static_assert(offsetof(MSG_GR_QueueSitEntry, iContestValueB) == 8);

// Queue sit notice, main 102 / assistant 13, 40 bytes: the queue placed three players at one desk.
struct MSG_GR_QueueUserSit
{
    std::uint32_t dwDeskWord;        // the desk number in the low byte
    MSG_GR_QueueSitEntry entries[3]; // seats 0, 1, 2 in that order
};
static_assert(sizeof(MSG_GR_QueueUserSit) == 40);
static_assert(offsetof(MSG_GR_QueueUserSit, entries) == 4);
static_assert(offsetof(MSG_GR_QueueUserSit, entries[1]) == 16);
static_assert(offsetof(MSG_GR_QueueUserSit, entries[2]) == 28);

// The number of seats a queue sit fills.
inline constexpr int kQueueSitSeats = 3;

#pragma pack(pop)

// One seated player handed to the observers of a queue sit (memory only).
struct QUEUE_USER_SIT_RESULT
{
    std::int32_t dwUserID;
    std::uint8_t bDeskStation;
};

#pragma pack(push, 1)

// User point notice, main 103 / assistant 6, handle codes 10 (money) and 11 (points), 12 bytes.
struct MSG_GR_R_UserPointValue
{
    std::int32_t dwUserID;
    std::int64_t iValue; // the new absolute money (10) or points (11)
};
static_assert(sizeof(MSG_GR_R_UserPointValue) == 12);
static_assert(offsetof(MSG_GR_R_UserPointValue, iValue) == 4);

// User point notice, main 103 / assistant 6, handle code 0, 69 bytes: the deltas of a game's end.
struct MSG_GR_R_UserPoint
{
    std::int32_t dwUserID;
    std::int64_t dwPoint;       // points delta
    std::int64_t dwMoney;       // money delta
    std::uint8_t reserved0[8];  // not read
    std::uint8_t bWinCount;     // win-count delta
    std::uint8_t bLostCount;    // loss-count delta
    std::uint8_t bMidCount;     // draw-count delta
    std::uint8_t bCutCount;     // cut-count delta
    std::uint8_t reserved1[37]; // passed on unread
};
static_assert(sizeof(MSG_GR_R_UserPoint) == 69);
static_assert(offsetof(MSG_GR_R_UserPoint, dwPoint) == 4);
static_assert(offsetof(MSG_GR_R_UserPoint, dwMoney) == 12);
static_assert(offsetof(MSG_GR_R_UserPoint, bWinCount) == 28);
static_assert(offsetof(MSG_GR_R_UserPoint, bLostCount) == 29);
static_assert(offsetof(MSG_GR_R_UserPoint, bMidCount) == 30);
static_assert(offsetof(MSG_GR_R_UserPoint, bCutCount) == 31);

// Instant update notice, main 103 / assistant 10, 12 bytes.
struct MSG_GR_R_InstantUpdate
{
    std::int32_t dwUserID;
    std::int32_t dwPoint; // points delta
    std::int32_t dwMoney; // money delta
};
static_assert(sizeof(MSG_GR_R_InstantUpdate) == 12);
static_assert(offsetof(MSG_GR_R_InstantUpdate, dwPoint) == 4);
static_assert(offsetof(MSG_GR_R_InstantUpdate, dwMoney) == 8);

// Bank notice, main 107 / assistants 2 and 3, 32 bytes.
struct MSG_GR_R_BankNotice
{
    std::int32_t dwUserID;
    std::int64_t iMoney; // the amount moved
    std::uint8_t reserved[20];
};
static_assert(sizeof(MSG_GR_R_BankNotice) == 32);
static_assert(offsetof(MSG_GR_R_BankNotice, iMoney) == 4);

// Contest change, main 103 / assistant 17 (and the initial values, 23), 54 bytes.
struct tagMSG_GR_ContestChange
{
    std::int32_t dwUserID;
    std::int32_t iRankNum;       // the user's rank minus one (the user record keeps it plus one)
    std::int32_t iContestValue1; // -> contestValue1 (17 only)
    std::int32_t iContestValue2; // -> contestValue2 (17 only)
    std::int32_t iContestValue3; // -> contestValue3
    std::int32_t iContestValue4; // -> contestValue4
    std::uint8_t reserved[30];
};
static_assert(sizeof(tagMSG_GR_ContestChange) == 54);
static_assert(offsetof(tagMSG_GR_ContestChange, iRankNum) == 4);
static_assert(offsetof(tagMSG_GR_ContestChange, iContestValue1) == 8);
static_assert(offsetof(tagMSG_GR_ContestChange, iContestValue2) == 12);
static_assert(offsetof(tagMSG_GR_ContestChange, iContestValue3) == 16);
static_assert(offsetof(tagMSG_GR_ContestChange, iContestValue4) == 20);

// The contest change as handed to the contest screen's initialisation, 54 bytes (same layout).
struct NET_ROOM_CONTEST_CHANGE_RESULT
{
    std::int32_t dwUserID;
    std::int32_t iRankNum;
    std::int32_t iContestValue1;
    std::int32_t iContestValue2;
    std::int32_t iContestValue3;
    std::int32_t iContestValue4;
    std::uint8_t reserved[30];
};
static_assert(sizeof(NET_ROOM_CONTEST_CHANGE_RESULT) == 54);

// Contest over, main 103 / assistant 20, 12 bytes.
struct tagMSG_GR_ContestAward
{
    std::uint8_t reserved0[4];
    std::int32_t iAward; // -1 = an entrant left and the contest ends
    std::uint8_t reserved1[4];
};
static_assert(sizeof(tagMSG_GR_ContestAward) == 12);
static_assert(offsetof(tagMSG_GR_ContestAward, iAward) == 4);

// Contest info, main 103 / assistant 25, 8 bytes.
struct tagMSG_GR_I_ContestInfo
{
    std::uint8_t reserved0[4];
    std::int32_t iContestNum; // entrants signed up so far
};
static_assert(sizeof(tagMSG_GR_I_ContestInfo) == 8);
static_assert(offsetof(tagMSG_GR_I_ContestInfo, iContestNum) == 4);

// One award entry of main 103 / assistant 26 (a list of them), 12 bytes.
struct NET_ROOM_CONTEST_AWARD_RESULT
{
    std::int32_t iValue[3]; // read by the contest screen
};
static_assert(sizeof(NET_ROOM_CONTEST_AWARD_RESULT) == 12);

// Contest people, 3 bytes (never raised by the session).
struct NET_ROOM_CONTEST_PEOPLE_RESULT
{
    std::uint8_t bytes[3];
};
static_assert(sizeof(NET_ROOM_CONTEST_PEOPLE_RESULT) == 3);

// Contest record, 9 bytes (never raised by the session).
struct NET_ROOM_CONTEST_RECORD_RESULT
{
    std::uint8_t bytes[9];
};
static_assert(sizeof(NET_ROOM_CONTEST_RECORD_RESULT) == 9);

// Private-room record, the body of main 121 / assistant 4 (handle code 1), 28 bytes.
struct MSG_GR_R_WeiXinRoomInfo
{
    std::uint16_t playCount;   // rounds already played
    std::uint16_t totalCount;  // total rounds
    std::uint16_t reserved4;   // kept, not read
    std::uint8_t unused6[2];   // not kept
    std::uint32_t ownerUserId; // the player who opened the room
    std::uint32_t roomKey;     // sent back in every dissolve vote
    std::uint32_t gameType;    // 0xF0 non-zero = "连中" scoring; 0x0F non-zero = "强制胡牌"
    std::uint8_t unused20[4];  // not kept
    std::uint32_t reserved24;  // kept, not read
};
static_assert(sizeof(MSG_GR_R_WeiXinRoomInfo) == 28);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, totalCount) == 2);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, reserved4) == 4);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, ownerUserId) == 8);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, roomKey) == 12);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, gameType) == 16);
static_assert(offsetof(MSG_GR_R_WeiXinRoomInfo, reserved24) == 24);

// Private-room entry after the room login, main 121 / assistant 4 (sent), 6 bytes.
struct MSG_GR_S_EnterOpenRoom
{
    std::uint8_t reserved[2]; // zero
    std::uint32_t dwRoomID;   // the private room's own id (the web answer's "ID")
};
static_assert(sizeof(MSG_GR_S_EnterOpenRoom) == 6);
static_assert(offsetof(MSG_GR_S_EnterOpenRoom, dwRoomID) == 2);

// Dissolve vote, main 121 / assistant 2 (sent), 5 bytes.
struct MSG_GR_S_DismissVote
{
    std::uint8_t bAgree;   // 1 = agree, 0 = refuse
    std::uint32_t roomKey; // roomKey of the private-room record
};
static_assert(sizeof(MSG_GR_S_DismissVote) == 5);
static_assert(offsetof(MSG_GR_S_DismissVote, roomKey) == 1);

// One player's dissolve vote, main 121 / assistant 2 (received): the first 2 bytes are read.
struct MSG_GR_R_DismissVote
{
    std::uint8_t bAgree;       // non-zero = agree
    std::uint8_t bDeskStation; // the voter's logical seat
};
static_assert(sizeof(MSG_GR_R_DismissVote) == 2);
static_assert(offsetof(MSG_GR_R_DismissVote, bDeskStation) == 1);

// Game info, main 150 / assistant 1 (received): the first 3 bytes are read; the game keeps them.
struct tagMSG_GM_S_GameInfo
{
    std::uint8_t bGameInfoA; // kept for the game
    std::uint8_t bGameInfoB; // kept for the game (the card game reads 22 here: the desk is to be cleared)
    std::uint8_t bGameInfoC; // kept for the game
};
static_assert(sizeof(tagMSG_GM_S_GameInfo) == 3);
static_assert(offsetof(tagMSG_GM_S_GameInfo, bGameInfoB) == 1);
static_assert(offsetof(tagMSG_GM_S_GameInfo, bGameInfoC) == 2);

// Game info request, main 150 / assistant 1 (sent), 1 byte: zero.
inline constexpr std::size_t kGameInfoRequestBytes = 1;

// Voice chat record, main 180 / assistant 201 (sent), 261 bytes.
struct MSG_GR_RS_VoiceChat
{
    std::uint8_t reserved[5]; // zero
    char szMessage[256];      // the text, GBK, NUL-terminated (at most 255 bytes)
};
static_assert(sizeof(MSG_GR_RS_VoiceChat) == 261);
static_assert(offsetof(MSG_GR_RS_VoiceChat, szMessage) == 5);

// Room password check on the platform connection, main 101 / assistant 6 (sent), 54 bytes. The answer is
// MSG_GP_S_C_CheckRoomPasswd (platform/QMPlatformMessages.h).
struct MSG_GP_S_CheckRoomPasswd
{
    std::uint32_t uRoomID; // room id
    char szMD5Pass[50];    // lower-case hex MD5 of the password as typed (secret)
};
static_assert(sizeof(MSG_GP_S_CheckRoomPasswd) == 54);
static_assert(offsetof(MSG_GP_S_CheckRoomPasswd, szMD5Pass) == 4);

#pragma pack(pop)

// Platform message ids the room side sends.
namespace RoomMsg {
inline constexpr std::uint32_t kPlatformMainList = 101;
inline constexpr std::uint32_t kPlatformAssRoomPassword = 6;
} // namespace RoomMsg

// The chat record (MSG_GR_RS_NormalTalk, 519 bytes, main 150 / assistant 4) is shared with the platform's news and
// lives in platform/QMPlatformMessages.h. Bodies shorter than kMinTalkBodyBytes are not chat records.

// A dissolve vote body shorter than this is ignored (the agree byte and the seat are read).
inline constexpr std::size_t kMinDismissVoteBytes = sizeof(MSG_GR_R_DismissVote);
// A game info body shorter than this is ignored (bytes 0 to 2 are read).
inline constexpr std::size_t kMinGameInfoBytes = sizeof(tagMSG_GM_S_GameInfo);

// The private-room information record of the open-room flow; never raised by the session.
struct MDM_GR_S_OpenRoomInfo;

} // namespace QM
