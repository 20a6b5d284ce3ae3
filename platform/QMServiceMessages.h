#pragma once
// The lobby services' messages on the platform connection: the ranking (main id 133) and the reward states and
// claims (main ids 135 online reward, 88 recharge rebate, 134 daily sign-in). Requests have the bodies below; every
// answer's handle code 1 means success.
//
//   133/0 ranking (sent: 8)              answer: n x MSG_GP_MoneyPaiHangBang_Item (72), n <= the rows asked for
//   135/1 online reward state (sent: 0)  answer: MSG_GP_OnlineRewardState (12)
//   135/2 online reward claim (sent: 0)  answer: MSG_GP_OnlineRewardClaim (16)
//   88/3  recharge rebate state (sent: 0)  answer: MSG_GP_RebateState (20)
//   88/2  recharge rebate claim (sent: 0)  answer: MSG_GP_RebateClaim (20)
//   134/1 sign-in state (sent: 0)        answer: MSG_GP_SignInState (12)
//   134/2 sign-in (sent: 0)              answer: MSG_GP_SignInState (12)
//
// Packed and little-endian; a received body is copied into its record after its size has been checked.

#include <cstddef>
#include <cstdint>

namespace QM {

namespace ServiceMsg {
inline constexpr std::uint32_t kMainRanking = 133;
inline constexpr std::uint32_t kAssRanking = 0;
inline constexpr std::uint32_t kRankingRows = 20; // rows the ranking list asks for

inline constexpr std::uint32_t kMainOnlineReward = 135;
inline constexpr std::uint32_t kAssOnlineState = 1;
inline constexpr std::uint32_t kAssOnlineClaim = 2;

inline constexpr std::uint32_t kMainRebate = 88;
inline constexpr std::uint32_t kAssRebateClaim = 2;
inline constexpr std::uint32_t kAssRebateState = 3;

inline constexpr std::uint32_t kMainSignIn = 134;
inline constexpr std::uint32_t kAssSignInState = 1;
inline constexpr std::uint32_t kAssSignIn = 2;

inline constexpr std::uint32_t kHandleOk = 1;
inline constexpr std::uint32_t kHandleFailed = 0;
} // namespace ServiceMsg

#pragma pack(push, 1)

// Ranking request, 133/0, 8 bytes.
struct MSG_GP_S_MoneyPaiHangBang
{
    std::uint32_t count;    // rows wanted: 20
    std::uint32_t reserved; // 0
};
static_assert(sizeof(MSG_GP_S_MoneyPaiHangBang) == 8);

// One row of the ranking answer, 72 bytes.
struct MSG_GP_MoneyPaiHangBang_Item
{
    char nickName[64];  // GBK, NUL-terminated
    std::int64_t money; // the player's coins
};
static_assert(sizeof(MSG_GP_MoneyPaiHangBang_Item) == 72);
static_assert(offsetof(MSG_GP_MoneyPaiHangBang_Item, money) == 64);

// Online reward state, 135/1, 12 bytes.
struct MSG_GP_OnlineRewardState
{
    std::int32_t userId;
    std::uint32_t secondsLeft; // until the reward can be claimed; 0 = now (or none left today, with amount 0)
    std::uint32_t amount;      // coins of the reward; 0 = none
};
static_assert(sizeof(MSG_GP_OnlineRewardState) == 12);
static_assert(offsetof(MSG_GP_OnlineRewardState, secondsLeft) == 4);
static_assert(offsetof(MSG_GP_OnlineRewardState, amount) == 8);

// Online reward claim, 135/2, 16 bytes.
struct MSG_GP_OnlineRewardClaim
{
    std::int32_t userId;
    std::uint32_t received;    // coins received
    std::uint32_t secondsLeft; // until the next reward
    std::uint32_t nextAmount;  // coins of the next reward; 0 = none left today
};
static_assert(sizeof(MSG_GP_OnlineRewardClaim) == 16);
static_assert(offsetof(MSG_GP_OnlineRewardClaim, received) == 4);
static_assert(offsetof(MSG_GP_OnlineRewardClaim, secondsLeft) == 8);
static_assert(offsetof(MSG_GP_OnlineRewardClaim, nextAmount) == 12);

// Recharge rebate state, 88/3, 20 bytes.
struct MSG_GP_RebateState
{
    std::int32_t userId;
    std::int64_t recharged; // yuan recharged in all
    std::int64_t rebate;    // coins that can be claimed now
};
static_assert(sizeof(MSG_GP_RebateState) == 20);
static_assert(offsetof(MSG_GP_RebateState, recharged) == 4);
static_assert(offsetof(MSG_GP_RebateState, rebate) == 12);

// Recharge rebate claim, 88/2, 20 bytes.
struct MSG_GP_RebateClaim
{
    std::int32_t userId;
    std::int64_t recharged; // yuan recharged in all
    std::int64_t received;  // coins received
};
static_assert(sizeof(MSG_GP_RebateClaim) == 20);
static_assert(offsetof(MSG_GP_RebateClaim, received) == 12);

// Daily sign-in state and result, 134/1 and 134/2, 12 bytes.
struct MSG_GP_SignInState
{
    std::int32_t userId;
    std::uint32_t signedToday; // 1 when today's sign-in is done
    std::uint32_t amount;      // coins of a sign-in
};
static_assert(sizeof(MSG_GP_SignInState) == 12);
static_assert(offsetof(MSG_GP_SignInState, signedToday) == 4);
static_assert(offsetof(MSG_GP_SignInState, amount) == 8);

#pragma pack(pop)

} // namespace QM
