#pragma once
// The shared wire records of users, rooms, game names and game kinds, as the platform and room servers send them.
//
// Layout rules (every record here): packed, little-endian, fixed size; text fields are fixed arrays holding a
// NUL-terminated GBK text. The bytes the client does not read are kept as they arrived (the reserved arrays), so a
// stored record is byte for byte the received one. A received body is copied into a record (memcpy after checking
// its size), never used in place.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace QM {

// The text of a fixed field: up to its terminator or the end of the field, whichever comes first.
template <std::size_t N>
std::string recordText(const char (&field)[N])
{
    const void* end = std::memchr(field, 0, N);
    return std::string(field, end != nullptr ? static_cast<const char*>(end) - field : N);
}

// Copies a text into a fixed field, cut so that the terminator still fits; the rest of the field is zeroed.
template <std::size_t N>
void setRecordText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

#pragma pack(push, 1)

// One user of a room, 767 bytes.
struct tagUserInfoStruct
{
    std::int32_t userId;       // user id; -1 is never stored
    std::uint8_t reserved0[8]; //
    std::int64_t points;       // game points
    std::int64_t money;        // coins in hand
    std::int64_t bankMoney;    // coins in the bank
    std::uint32_t winCount;    //
    std::uint32_t lostCount;   //
    std::uint32_t cutCount;    // games left by losing the connection
    std::uint32_t midCount;    // drawn games
    std::uint8_t reserved1[126];
    std::uint8_t deskNo;       // desk number; 255 = none
    std::uint8_t deskStation;  // seat at the desk; 255 = none
    std::uint8_t userState;    // see UserState
    std::uint8_t reserved2[2]; //
    std::uint32_t userIP;      // IPv4 address, shown most significant byte first
    std::uint8_t isMale;       // non-zero = male
    char nickName[61];         // GBK
    std::uint8_t reserved3[482];
    std::int32_t contestValue1; // set by contest change messages
    std::int32_t contestValue2; //
    std::int32_t contestRank;   //
    std::uint8_t reserved4[8];  //
    std::int32_t contestValue3; // also set by the queue sit notice
    std::int32_t contestValue4; // also set by the queue sit notice
    std::uint8_t reserved5[8];
};
static_assert(sizeof(tagUserInfoStruct) == 767);
static_assert(offsetof(tagUserInfoStruct, userId) == 0);
static_assert(offsetof(tagUserInfoStruct, points) == 12);
static_assert(offsetof(tagUserInfoStruct, money) == 20);
static_assert(offsetof(tagUserInfoStruct, bankMoney) == 28);
static_assert(offsetof(tagUserInfoStruct, winCount) == 36);
static_assert(offsetof(tagUserInfoStruct, lostCount) == 40);
static_assert(offsetof(tagUserInfoStruct, cutCount) == 44);
static_assert(offsetof(tagUserInfoStruct, midCount) == 48);
static_assert(offsetof(tagUserInfoStruct, deskNo) == 178);
static_assert(offsetof(tagUserInfoStruct, deskStation) == 179);
static_assert(offsetof(tagUserInfoStruct, userState) == 180);
static_assert(offsetof(tagUserInfoStruct, userIP) == 183);
static_assert(offsetof(tagUserInfoStruct, isMale) == 187);
static_assert(offsetof(tagUserInfoStruct, nickName) == 188);
static_assert(offsetof(tagUserInfoStruct, contestValue1) == 731);
static_assert(offsetof(tagUserInfoStruct, contestValue2) == 735);
static_assert(offsetof(tagUserInfoStruct, contestRank) == 739);
static_assert(offsetof(tagUserInfoStruct, contestValue3) == 751);
static_assert(offsetof(tagUserInfoStruct, contestValue4) == 755);

// Values of tagUserInfoStruct::userState.
enum UserState : std::uint8_t
{
    USER_STATE_STAND = 1,   // in the room, not at a desk
    USER_STATE_SIT = 2,     // seated, not yet agreed
    USER_STATE_ARGEE = 3,   // agreed, ready for the next game
    USER_STATE_WATCH = 4,   // watching a desk (a looker)
    USER_STATE_CUT = 20,    // connection lost during a game
    USER_STATE_PLAYING = 21 // playing
};

// Desk and seat number meaning "none".
inline constexpr std::uint8_t kInvalidDeskNo = 255;
inline constexpr std::uint8_t kInvalidDeskStation = 255;

// One room, 239 bytes.
struct tagComRoomInfo
{
    std::uint8_t reserved0[16];
    std::uint32_t uNameID;         // game name id of the room's game
    std::uint32_t uRoomID;         // room id; the key of the room table
    std::uint32_t peopleCount;     // users in the room; updated by people count messages
    std::uint32_t contestGroup;    // groups contest rooms
    std::uint32_t deskPeopleCount; // seats per desk
    std::uint32_t deskCount;       // number of desks
    std::int32_t serverPort;       // port of the room server
    char serverAddress[86];        // address of the room server (text, at most 85 bytes and the terminator)
    std::uint32_t peopleCount2;    // second people count
    std::uint8_t reserved1[8];     //
    std::uint32_t roomRule;        // rule bits, see RoomRule
    std::uint8_t reserved2[1];     //
    std::uint32_t deskInfoValue;   // copied into the desk list's page information
    std::uint32_t minMoney;        // minimum coins to enter; 0 = none
    std::uint32_t maxMoney;        // maximum coins to enter; 0 = none
    std::uint32_t contestID;       // the contest of a contest room
    std::uint8_t reserved3[76];
};
static_assert(sizeof(tagComRoomInfo) == 239);
static_assert(offsetof(tagComRoomInfo, uNameID) == 16);
static_assert(offsetof(tagComRoomInfo, uRoomID) == 20);
static_assert(offsetof(tagComRoomInfo, peopleCount) == 24);
static_assert(offsetof(tagComRoomInfo, contestGroup) == 28);
static_assert(offsetof(tagComRoomInfo, deskPeopleCount) == 32);
static_assert(offsetof(tagComRoomInfo, deskCount) == 36);
static_assert(offsetof(tagComRoomInfo, serverPort) == 40);
static_assert(offsetof(tagComRoomInfo, serverAddress) == 44);
static_assert(offsetof(tagComRoomInfo, peopleCount2) == 130);
static_assert(offsetof(tagComRoomInfo, roomRule) == 142);
static_assert(offsetof(tagComRoomInfo, deskInfoValue) == 147);
static_assert(offsetof(tagComRoomInfo, minMoney) == 151);
static_assert(offsetof(tagComRoomInfo, maxMoney) == 155);
static_assert(offsetof(tagComRoomInfo, contestID) == 159);

// Bits of tagComRoomInfo::roomRule read by the platform side.
inline constexpr std::uint32_t kRoomRuleContest = 0x100000;          // a contest room
inline constexpr std::uint32_t kRoomRuleContestUngrouped = 0x800000; // a contest room that is not grouped

// One game name (an installable game), 146 bytes.
struct tagComNameInfo
{
    std::uint8_t reserved0[8];
    std::uint32_t uKindID; // its game kind
    std::uint32_t uNameID; // the key of the name table and of the game registry
    std::uint8_t reserved1[130];
};
static_assert(sizeof(tagComNameInfo) == 146);
static_assert(offsetof(tagComNameInfo, uKindID) == 8);
static_assert(offsetof(tagComNameInfo, uNameID) == 12);

// One game kind, 77 bytes.
struct tagComKindInfo
{
    std::uint8_t reserved0[8];
    std::uint32_t uKindID; // the key of the kind table
    std::uint8_t reserved1[65];
};
static_assert(sizeof(tagComKindInfo) == 77);
static_assert(offsetof(tagComKindInfo, uKindID) == 8);

#pragma pack(pop)

} // namespace QM
