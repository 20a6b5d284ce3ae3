#pragma once
// The platform server's messages: ids and the records of the platform session.
//
// Every record is packed and little-endian with a fixed size (static_asserts below); texts are fixed arrays of
// NUL-terminated GBK. A request is zeroed before it is filled; a received body is copied into its record after its
// size has been checked, never used in place.
//
// Message ids by main id. Handle codes are chosen by the server; 1 usually means success.
//   1   connection: 1 probe (answered by the reader), 2 heartbeat / heartbeat answer, other: connect message
//   99  registration: 0 request, any reply
//   100 login: 1 request, 5 and 6 replies
//   101 lists: 1 game kinds / game list request, 2 game names, 3 rooms / room list request, 4 people counts,
//       6 room password check
//   103 news: 1 system news
//   119 users online
//   140 props (nothing is done with them)

#include "network/QMNetMessages.h"
#include "platform/QMComRecords.h"

#include <cstddef>
#include <cstdint>

namespace QM {

namespace PlatformMsg {
inline constexpr std::uint32_t kMainConnect = NetMsg::kMainConnect;
inline constexpr std::uint32_t kAssProbe = NetMsg::kAssProbe;
inline constexpr std::uint32_t kAssHeartBeat = NetMsg::kAssHeartBeat;

inline constexpr std::uint32_t kMainRegister = 99;
inline constexpr std::uint32_t kAssRegister = 0;

inline constexpr std::uint32_t kMainLogin = 100;
inline constexpr std::uint32_t kAssLoginByName = 1;
inline constexpr std::uint32_t kAssLoginResult = 5;
inline constexpr std::uint32_t kAssLoginResult2 = 6;

inline constexpr std::uint32_t kMainList = 101;
inline constexpr std::uint32_t kAssListKind = 1; // also the game list request (no body)
inline constexpr std::uint32_t kAssListName = 2;
inline constexpr std::uint32_t kAssListRoom = 3; // also the room list request (MSG_GP_S_GetRoomList)
inline constexpr std::uint32_t kAssListPeopleCount = 4;
inline constexpr std::uint32_t kAssRoomPassword = 6;

inline constexpr std::uint32_t kMainMessage = 103;
inline constexpr std::uint32_t kAssNewsSys = 1;

inline constexpr std::uint32_t kMainLoginUsers = 119;
inline constexpr std::uint32_t kMainProp = 140;

// Handle codes.
inline constexpr std::uint32_t kHandleLoginSuccess = 1;
inline constexpr std::uint32_t kHandleLastPacket = 10;     // the last packet of a list
inline constexpr std::uint32_t kHandleRoomPeopleCount = 0; // people counts of rooms; any other: of games
} // namespace PlatformMsg

#pragma pack(push, 1)

// Login request, main 100 / assistant 1, 440 bytes.
struct MSG_GP_S_LoginByName
{
    std::uint32_t uVersion;    // always 4
    char szName[64];           // account name (GBK)
    char szClientToken[128];   // the 121-character token agreed with the server
    char szMD5Pass[52];        // lower-case hex MD5 of the password
    char szMachineCode[64];    // placeholder, 9 digits
    char szCPUID[24];          // placeholder, 9 digits
    char szHardID[24];         // placeholder, 7 digits
    char szIDCardNo[64];       // "*"
    char szMobileVCode[8];     // "*"
    std::int32_t iClientFixed; // the fixed number agreed with the server
    std::int32_t iUserID;      // -1
};
static_assert(sizeof(MSG_GP_S_LoginByName) == 440);
static_assert(offsetof(MSG_GP_S_LoginByName, uVersion) == 0);
static_assert(offsetof(MSG_GP_S_LoginByName, szName) == 4);
static_assert(offsetof(MSG_GP_S_LoginByName, szClientToken) == 68);
static_assert(offsetof(MSG_GP_S_LoginByName, szMD5Pass) == 196);
static_assert(offsetof(MSG_GP_S_LoginByName, szMachineCode) == 248);
static_assert(offsetof(MSG_GP_S_LoginByName, szCPUID) == 312);
static_assert(offsetof(MSG_GP_S_LoginByName, szHardID) == 336);
static_assert(offsetof(MSG_GP_S_LoginByName, szIDCardNo) == 360);
static_assert(offsetof(MSG_GP_S_LoginByName, szMobileVCode) == 424);
static_assert(offsetof(MSG_GP_S_LoginByName, iClientFixed) == 432);
static_assert(offsetof(MSG_GP_S_LoginByName, iUserID) == 436);

// Room list request, main 101 / assistant 3, 8 bytes.
struct MSG_GP_S_GetRoomList
{
    std::uint32_t uKindID; // game kind id
    std::uint32_t uNameID; // game name id
};
static_assert(sizeof(MSG_GP_S_GetRoomList) == 8);
static_assert(offsetof(MSG_GP_S_GetRoomList, uKindID) == 0);
static_assert(offsetof(MSG_GP_S_GetRoomList, uNameID) == 4);

// The logged-in user's record, 1167 bytes: the body of a successful login reply, kept whole, and sent back whole by
// the update of user details (115/2).
struct MSG_GP_R_LoginResult
{
    std::int32_t userId;         // sent in room login and in web requests
    std::uint8_t reserved0[28];  //
    std::uint8_t isMale;         // non-zero = male
    char accountName[189];       // GBK text (the user name of store orders), with bytes the client does not read
    char szMD5Pass[50];          // lower-case hex MD5 of the password; sent in room login
    char nickName[32];           // GBK
    std::int64_t money;          // coins in hand
    std::int64_t bankMoney;      // coins in the bank
    std::int32_t lotteryCount;   //
    std::int32_t fascination;    // shown as the charm value
    std::uint8_t reserved1[184]; //
    char phone[50];              // the bound phone number (GBK)
    char szWebSession[33];       // the web API's session token of this login (hex, NUL-terminated); in memory only
    std::uint8_t reserved2[564]; //
    std::int32_t phoneBound;     // 1 when a phone is bound
    std::uint8_t reserved3[4];
};
static_assert(sizeof(MSG_GP_R_LoginResult) == 1167);
static_assert(offsetof(MSG_GP_R_LoginResult, userId) == 0);
static_assert(offsetof(MSG_GP_R_LoginResult, isMale) == 32);
static_assert(offsetof(MSG_GP_R_LoginResult, accountName) == 33);
static_assert(offsetof(MSG_GP_R_LoginResult, szMD5Pass) == 222);
static_assert(offsetof(MSG_GP_R_LoginResult, nickName) == 272);
static_assert(offsetof(MSG_GP_R_LoginResult, money) == 304);
static_assert(offsetof(MSG_GP_R_LoginResult, bankMoney) == 312);
static_assert(offsetof(MSG_GP_R_LoginResult, lotteryCount) == 320);
static_assert(offsetof(MSG_GP_R_LoginResult, fascination) == 324);
static_assert(offsetof(MSG_GP_R_LoginResult, phone) == 512);
static_assert(offsetof(MSG_GP_R_LoginResult, szWebSession) == 562);
static_assert(offsetof(MSG_GP_R_LoginResult, phoneBound) == 1159);

// Registration request and reply, main 99 (request assistant 0), 202 bytes.
struct tagMSG_GP_SR_Register
{
    std::uint8_t bRegisterFlag; // always 1 in requests
    std::uint8_t bRegisterKind; // 0 = guest, 1 = account
    char szSerialNumber[64];    // guest: the device serial from the host; account: empty
    char szName[64];            // account: the name; reply: the account name (GBK)
    char szMD5Pass[64];         // account: the password digest; reply: the password digest
    std::int32_t iResultValue;  // 0 in requests; in the reply a value the server sets
    std::int32_t iAgentID;      // the agent (referrer) as a number, 0 when none
};
static_assert(sizeof(tagMSG_GP_SR_Register) == 202);
static_assert(offsetof(tagMSG_GP_SR_Register, bRegisterFlag) == 0);
static_assert(offsetof(tagMSG_GP_SR_Register, bRegisterKind) == 1);
static_assert(offsetof(tagMSG_GP_SR_Register, szSerialNumber) == 2);
static_assert(offsetof(tagMSG_GP_SR_Register, szName) == 66);
static_assert(offsetof(tagMSG_GP_SR_Register, szMD5Pass) == 130);
static_assert(offsetof(tagMSG_GP_SR_Register, iResultValue) == 194);
static_assert(offsetof(tagMSG_GP_SR_Register, iAgentID) == 198);

// Rooms, main 101 / assistant 3: bytes in front of the list of tagComRoomInfo (not read).
inline constexpr std::size_t kRoomListPrefixBytes = 8;

// Users online, main 119, 4 bytes.
struct MSG_GP_R_LoginUsers
{
    std::uint32_t uCount; // users logged in to the platform
};
static_assert(sizeof(MSG_GP_R_LoginUsers) == 4);

// Registration kinds.
inline constexpr std::uint8_t kRegisterGuest = 0;
inline constexpr std::uint8_t kRegisterAccount = 1;

// One people count, 12 bytes (main 101 / assistant 4, a list of them).
struct tagDL_GP_RoomListPeoCountStruct
{
    std::uint32_t uID;     // a room id (handle code 0) or a game name id
    std::uint32_t uCount;  // users
    std::uint32_t uCount2; // second count
};
static_assert(sizeof(tagDL_GP_RoomListPeoCountStruct) == 12);
static_assert(offsetof(tagDL_GP_RoomListPeoCountStruct, uID) == 0);
static_assert(offsetof(tagDL_GP_RoomListPeoCountStruct, uCount) == 4);
static_assert(offsetof(tagDL_GP_RoomListPeoCountStruct, uCount2) == 8);

// Answer of the room password check, main 101 / assistant 6, 5 bytes.
struct MSG_GP_S_C_CheckRoomPasswd
{
    std::uint8_t bRight;   // non-zero = the password is right
    std::uint32_t uRoomID; // room id
};
static_assert(sizeof(MSG_GP_S_C_CheckRoomPasswd) == 5);
static_assert(offsetof(MSG_GP_S_C_CheckRoomPasswd, bRight) == 0);
static_assert(offsetof(MSG_GP_S_C_CheckRoomPasswd, uRoomID) == 1);

// A talk record: system news on the platform connection (103/1), chat on the room connection (150/4), 519 bytes.
struct MSG_GR_RS_NormalTalk
{
    std::uint8_t reserved0[4];  // zero
    std::uint16_t iLength;      // byte length of the text as typed (UTF-8, before conversion)
    std::int32_t dwSendID;      // the sender's user id
    std::int32_t dwTargetID;    // the sender's user id again
    std::int32_t nDefaultIndex; // expression number; 0 for a text
    char szMessage[501];        // the text, GBK, NUL-terminated (at most 500 bytes)
};
static_assert(sizeof(MSG_GR_RS_NormalTalk) == 519);
static_assert(offsetof(MSG_GR_RS_NormalTalk, iLength) == 4);
static_assert(offsetof(MSG_GR_RS_NormalTalk, dwSendID) == 6);
static_assert(offsetof(MSG_GR_RS_NormalTalk, dwTargetID) == 10);
static_assert(offsetof(MSG_GR_RS_NormalTalk, nDefaultIndex) == 14);
static_assert(offsetof(MSG_GR_RS_NormalTalk, szMessage) == 18);

// Bodies shorter than this are not talk records: the text starts at offset 18 and holds at least its terminator.
inline constexpr std::size_t kMinTalkBodyBytes = 19;

#pragma pack(pop)

} // namespace QM
