#pragma once
// The bank's messages on the platform connection, main id 121: ids, handle codes and records.
//
// Every record is packed and little-endian with a fixed size (static_asserts below); a request is zeroed before it is
// filled; a received body is copied into its record after its size has been checked, never used in place. "MD5"
// fields hold the lower-case hex MD5 digest of what the player typed.
//
//   121/21 opening (sent: no body)       reply: 1 with TMSG_GP_BankInfo (74): open; 2 or 3: not open
//   121/23 deposit or withdrawal (70)    reply: 0 with the request repeated: done; 1, 2, 4, 5: refused
//   121/24 transfer (183)                reply: 2 with the request (the amount at offset 8): done; 1, 3..9: refused
//   121/28 change of the bank password (104)   reply: 1 changed; 2 wrong password

#include "platform/QMComRecords.h"

#include <cstddef>
#include <cstdint>

namespace QM {

namespace BankMsg {
inline constexpr std::uint32_t kMainBank = 121;
inline constexpr std::uint32_t kAssOpen = 21;
inline constexpr std::uint32_t kAssOperate = 23;
inline constexpr std::uint32_t kAssTransfer = 24;
inline constexpr std::uint32_t kAssPassword = 28;

// 121/21 replies.
inline constexpr std::uint32_t kOpenOk = 1;
inline constexpr std::uint32_t kOpenNoBank = 2;  // this account has no bank (a guest)
inline constexpr std::uint32_t kOpenRefused = 3; // the bank is closed to this account now

// 121/23 replies.
inline constexpr std::uint32_t kOperateOk = 0;
inline constexpr std::uint32_t kOperateNotEnoughInHand = 1; // "金币不足无法存入。"
inline constexpr std::uint32_t kOperateWrongPassword = 2;   // "错误密码。"
inline constexpr std::uint32_t kOperateInvalid = 3;         // no text: an amount or operation that is not valid
inline constexpr std::uint32_t kOperateNotEnoughInBank = 4; // "余额不足。"
inline constexpr std::uint32_t kOperateInRoom = 5;          // "房间中不能进行存取操作。"

// 121/24 replies (their texts are the client's).
inline constexpr std::uint32_t kTransferError = 1;
inline constexpr std::uint32_t kTransferOk = 2;
inline constexpr std::uint32_t kTransferNoTarget = 3;
inline constexpr std::uint32_t kTransferWrongPassword = 4;
inline constexpr std::uint32_t kTransferBankTooSmall = 5;
inline constexpr std::uint32_t kTransferTooLittle = 6;
inline constexpr std::uint32_t kTransferNotMultiple = 7;
inline constexpr std::uint32_t kTransferNotEnough = 8;
inline constexpr std::uint32_t kTransferTooOften = 9;

// 121/28 replies.
inline constexpr std::uint32_t kPasswordChanged = 1;
inline constexpr std::uint32_t kPasswordWrong = 2;
inline constexpr std::uint32_t kPasswordInvalid = 3; // no text: a new password that is no digest

// BankOperateRequest::operation.
inline constexpr std::int32_t kWithdraw = 1; // bank -> hand
inline constexpr std::int32_t kDeposit = 2;  // hand -> bank
} // namespace BankMsg

#pragma pack(push, 1)

// Reply to the opening, 121/21 handle code 1, 74 bytes.
struct TMSG_GP_BankInfo
{
    std::int32_t userId;       // the account
    std::int64_t bankMoney;    // coins in the bank
    std::int64_t walletMoney;  // coins in hand
    std::uint8_t reserved[54]; // zero
};
static_assert(sizeof(TMSG_GP_BankInfo) == 74);
static_assert(offsetof(TMSG_GP_BankInfo, bankMoney) == 4);
static_assert(offsetof(TMSG_GP_BankInfo, walletMoney) == 12);

// Deposit or withdrawal, 121/23, 70 bytes; the successful reply repeats it.
struct BankOperateRequest
{
    std::int32_t operation; // BankMsg::kWithdraw or kDeposit
    std::int32_t userId;    // the platform loginResult's userId
    std::int32_t reserved;  // 0
    char md5Pass[50];       // MD5 of the bank password (withdrawal only; zero for a deposit)
    std::int64_t amount;    // the amount typed
};
static_assert(sizeof(BankOperateRequest) == 70);
static_assert(offsetof(BankOperateRequest, userId) == 4);
static_assert(offsetof(BankOperateRequest, reserved) == 8);
static_assert(offsetof(BankOperateRequest, md5Pass) == 12);
static_assert(offsetof(BankOperateRequest, amount) == 62);

// Transfer, 121/24, 183 bytes; the successful reply carries the amount at the same place.
struct BankTransferRequest
{
    std::int32_t userId;        // the sender
    std::int32_t targetUserId;  // by-id mode: the target typed; 0 otherwise
    std::int64_t amount;        // the amount typed
    std::uint8_t reserved0[12]; // zero
    char md5Pass[50];           // MD5 of the bank password
    char nickName[50];          // the sender's nickName (GBK)
    char targetNickName[50];    // by-nickname mode: the target typed, GBK; zero otherwise
    std::uint8_t byUserId;      // 1 = the target is given by user id, 0 = by nickname
    std::uint8_t reserved1[4];  // zero
};
static_assert(sizeof(BankTransferRequest) == 183);
static_assert(offsetof(BankTransferRequest, targetUserId) == 4);
static_assert(offsetof(BankTransferRequest, amount) == 8);
static_assert(offsetof(BankTransferRequest, reserved0) == 16);
static_assert(offsetof(BankTransferRequest, md5Pass) == 28);
static_assert(offsetof(BankTransferRequest, nickName) == 78);
static_assert(offsetof(BankTransferRequest, targetNickName) == 128);
static_assert(offsetof(BankTransferRequest, byUserId) == 178);
static_assert(offsetof(BankTransferRequest, reserved1) == 179);

// Change of the bank password, 121/28, 104 bytes.
struct BankPasswordRequest
{
    std::int32_t userId;
    char oldMd5Pass[50]; // MD5 of the old password
    char newMd5Pass[50]; // MD5 of the new password
};
static_assert(sizeof(BankPasswordRequest) == 104);
static_assert(offsetof(BankPasswordRequest, oldMd5Pass) == 4);
static_assert(offsetof(BankPasswordRequest, newMd5Pass) == 54);

// The bytes of a transfer reply the dialog reads: the amount at offset 8.
inline constexpr std::size_t kMinTransferReplyBytes = 16;

#pragma pack(pop)

} // namespace QM
