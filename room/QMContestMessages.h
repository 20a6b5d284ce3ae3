#pragma once
// The contests' own messages: the contest figures and start time on the platform connection (main ids 51 and 52)
// and the sign-up on the room connection (102/24 sent, 103/24 its result). The other contest notices of the room
// connection (103/20 contest over, 103/25 entrant count, 102/13 tables formed) are in QMRoomMessages.h.
//
// Every record is packed and little-endian with a fixed size (static_asserts below).
//
//   51/0  contest figures (sent: ContestRequest, 16)  reply: ContestInfoReply (56); 51/1: the contest has started
//   52/1  contest start time (sent: ContestRequest, 16)  reply: ContestBeginTime (16)
//   102/24 sign-up or withdrawal (sent: ContestApply, 8)  reply 103/24: ContestApplyResult (8)

#include <cstddef>
#include <cstdint>

namespace QM {

namespace ContestMsg {
inline constexpr std::uint32_t kMainContestInfo = 51;
inline constexpr std::uint32_t kAssContestInfo = 0;
inline constexpr std::uint32_t kAssContestStarted = 1; // any body: the contest has started, sign-up is closed
inline constexpr std::uint32_t kMainContestTime = 52;
inline constexpr std::uint32_t kAssContestTime = 1;

// ContestApply::action.
inline constexpr std::int32_t kSignUp = 0;
inline constexpr std::int32_t kWithdraw = 1;

// ContestApplyResult::code.
inline constexpr std::int32_t kSignedUp = 1;  // entry fee taken
inline constexpr std::int32_t kWithdrawn = 2; // entry fee given back
inline constexpr std::int32_t kAlreadySignedUp = 3;
inline constexpr std::int32_t kStartedNoSignUp = 4;   // the contest has begun: no sign-up
inline constexpr std::int32_t kNotSignedUp = 5;       // a withdrawal without a sign-up
inline constexpr std::int32_t kStartedNoWithdraw = 6; // the contest has begun: no withdrawal
inline constexpr std::int32_t kFull = 7;
inline constexpr std::int32_t kNotEnoughCoins = 8;

// The UTC+8 shift of the contests' begin-time texts and reminders, in seconds.
inline constexpr std::int64_t kLocalShiftSeconds = 28800;
} // namespace ContestMsg

#pragma pack(push, 1)

// Body of 51/0 and 52/1, 16 bytes.
struct ContestRequest
{
    std::int32_t userId;        // the platform loginResult's userId
    std::uint32_t nameId;       // the room's uNameID
    std::uint32_t contestId;    // the room's contestID
    std::uint32_t contestGroup; // the room's contestGroup
};
static_assert(sizeof(ContestRequest) == 16);
static_assert(offsetof(ContestRequest, nameId) == 4);
static_assert(offsetof(ContestRequest, contestId) == 8);
static_assert(offsetof(ContestRequest, contestGroup) == 12);

// Reply to 51/0, 56 bytes.
struct ContestInfoReply
{
    std::int32_t userId;        // the player asked for
    std::uint32_t roomId;       // the contest room to log into
    std::uint32_t contestId;    // the contest
    std::int32_t signedUp;      // entrants signed up so far       -> "iConstestNum"
    std::int32_t championCount; // the player's contest wins       -> "iChampionCount"
    std::int32_t bestRank;      // the player's best rank (0: none) -> "iBestRank"
    std::int32_t joinCount;     // contests the player has played  -> "iJoinCount"
    std::int32_t entryFee;      // coins                           -> "iEntryFee"
    std::int32_t rankAward[3];  // prizes of ranks 1, 2, 3         -> "iRankAward1".."3"
    std::int32_t awardType[3];  // 0 = coins, other = lottery tickets -> "iAwardType1".."3"
};
static_assert(sizeof(ContestInfoReply) == 56);
static_assert(offsetof(ContestInfoReply, roomId) == 4);
static_assert(offsetof(ContestInfoReply, signedUp) == 12);
static_assert(offsetof(ContestInfoReply, championCount) == 16);
static_assert(offsetof(ContestInfoReply, bestRank) == 20);
static_assert(offsetof(ContestInfoReply, joinCount) == 24);
static_assert(offsetof(ContestInfoReply, entryFee) == 28);
static_assert(offsetof(ContestInfoReply, rankAward) == 32);
static_assert(offsetof(ContestInfoReply, awardType) == 44);

// Reply to 52/1, 16 bytes.
struct ContestBeginTime
{
    std::uint32_t contestId;
    std::uint32_t roomId;
    std::int64_t beginTime; // seconds since 1970 (UTC)
};
static_assert(sizeof(ContestBeginTime) == 16);
static_assert(offsetof(ContestBeginTime, beginTime) == 8);

// Sign-up or withdrawal, room 102/24, 8 bytes.
struct ContestApply
{
    std::int32_t userId; // the player's user id from the room login result's own record
    std::int32_t action; // ContestMsg::kSignUp or kWithdraw
};
static_assert(sizeof(ContestApply) == 8);
static_assert(offsetof(ContestApply, action) == 4);

// Its result, room 103/24, 8 bytes.
struct ContestApplyResult
{
    std::int32_t code;     // ContestMsg::kSignedUp ...
    std::int32_t signedUp; // entrants signed up after the request
};
static_assert(sizeof(ContestApplyResult) == 8);
static_assert(offsetof(ContestApplyResult, signedUp) == 4);

#pragma pack(pop)

} // namespace QM
