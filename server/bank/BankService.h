#pragma once
// BankService: the bank on the platform connection (main id 121). Each request is answered only after its change
// has committed (MoneyStore), with the handle codes the client's bank dialog knows:
//
//   121/21 opening (no body)     1 + TMSG_GP_BankInfo: the bank's and the hand's coins; 2: a guest has no bank
//   121/23 deposit/withdrawal    0 + the request repeated: done; 1 not that much in hand; 2 wrong password (or the
//          (70)                  bank's password operations are locked); 3 not a valid request; 4 not that much in the
//                                bank; 5 the player is in a room
//   121/24 transfer (183)        2 + the request (the target's id filled in): done; 1 not a valid request (also: to
//                                oneself, transfers switched off); 3 no such target; 4 wrong password (or locked);
//                                5 the bank holds less than the minimum; 6 less than the smallest transfer; 7 not a
//                                multiple; 8 not that much in the bank; 9 the day's transfers are used up (transfers
//                                are off unless the feature switch "transfer" is on, LobbyConfig)
//   121/28 password change (104) 1 changed; 2 wrong password (or locked); 3 the new password is no digest
//
// A request of the wrong size, or for another account than the connection's, is answered with the "not valid" code
// of its message and changes nothing. The bank password is a salted Argon2id verifier like the login password
// (until the player sets one it is the login password); withdrawals, transfers and the password change are checked
// against it on the PasswordWorker. After `bankPasswordAttempts` wrong passwords within `bankPasswordWindow` the
// account's password operations are refused with the wrong-password code for `bankPasswordLock` (deposits, which
// need no password, go on). The daily count of transfers is per UTC+8 day.
//
// Thread safety: the servers' thread only.

#include "room/QMBankMessages.h"
#include "server/core/PasswordHash.h"
#include "server/core/ServerContext.h"
#include "server/platform/PlatformService.h"

#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>

namespace velmora::server {

class BankService final : public PlatformService
{
public:
    explicit BankService(ServerContext& context) : context_(context) {}

    bool handles(std::uint32_t mainId, std::uint32_t assistantId) const override;
    void onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;

    // True while the account's password operations are refused after too many wrong passwords.
    bool locked(std::int32_t user) const;

private:
    using Duration = std::chrono::milliseconds;

    void open(ClientLink& link, std::int32_t user, std::size_t size);
    void operate(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size);
    void transfer(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size);
    void changePassword(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size);

    // Checks `digest` against the account's bank password on the worker, then runs `then(right)` on the servers'
    // thread while `link` is still open. False when the check could not be started (too many for this address).
    bool check(ClientLink& link, std::int32_t user, std::string digest, const PasswordVerifier& verifier,
               std::function<void(bool)> then);
    void noteWrong(std::int32_t user);

    // The rest of a withdrawal or transfer once its password was right (the record's password field is zero).
    void withdrawChecked(ClientLink& link, std::int32_t user, const QM::BankOperateRequest& request);
    void transferChecked(ClientLink& link, std::int32_t user, QM::BankTransferRequest request);

    // The start of the UTC+8 day that `seconds` lies in.
    static std::int64_t dayStart(std::int64_t seconds);

    ServerContext& context_;
    // Times of the recent wrong bank passwords, and the end of a lock, per account.
    std::unordered_map<std::int32_t, std::deque<Duration>> wrong_;
    std::unordered_map<std::int32_t, Duration> lockedUntil_;
};

} // namespace velmora::server
