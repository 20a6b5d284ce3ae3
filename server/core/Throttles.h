#pragma once
// Throttles: the process's counts of failed secret checks and of costly requests, per account and per address,
// shared by the servers (a guess on the room server counts with one on the platform server).
//
//   logins            platform and room logins: wrong passwords (and unknown names, per address)
//   roomPasswords     the room password check of ordinary rooms (101/6)
//   roomNumbers       wrong private-room numbers typed into the web API
//   guests            new guest accounts per address and hour
//   openedRooms       private rooms opened (or reopened) per account and minute
//
// Thread safety: the servers' thread only.

#include "server/core/FailureThrottle.h"
#include "server/core/RateBudget.h"
#include "server/core/ServerConfig.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

namespace velmora::server {

// One kind of secret: its failures per account and per address.
struct SecretThrottle
{
    FailureThrottle accounts;
    FailureThrottle addresses;

    static std::string accountKey(std::int32_t account) { return std::to_string(account); }

    // Allowed only when neither the account (0: none) nor the address is backing off or locked out.
    FailureThrottle::Verdict check(std::int32_t account, const std::string& address, FailureThrottle::Duration now)
    {
        const FailureThrottle::Verdict byAddress = addresses.check(address, now);
        if (byAddress != FailureThrottle::Verdict::Allowed) {
            return byAddress;
        }
        return account == 0 ? FailureThrottle::Verdict::Allowed : accounts.check(accountKey(account), now);
    }
    void failed(std::int32_t account, const std::string& address, FailureThrottle::Duration now)
    {
        addresses.failed(address, now);
        if (account != 0) {
            accounts.failed(accountKey(account), now);
        }
    }
    // The account's failures are forgotten; the address's stay (an attacker must not reset them with an account of
    // its own).
    void succeeded(std::int32_t account) { accounts.succeeded(accountKey(account)); }
};

// A budget per key (an address, an account), made on first use; keys whose budget is full again are dropped.
template <class Key>
class BudgetTable
{
public:
    BudgetTable(int count, RateBudget::Duration period) : count_(count), period_(period) {}

    bool take(const Key& key, RateBudget::Duration now)
    {
        if (count_ <= 0) {
            return true;
        }
        if (++calls_ % 1024 == 0 || budgets_.size() >= kMaxKeys) {
            prune(now);
        }
        auto it = budgets_.find(key);
        if (it == budgets_.end()) {
            if (budgets_.size() >= kMaxKeys) {
                return false; // full of keys still spending: refuse rather than grow
            }
            it = budgets_.emplace(key, RateBudget(count_, period_)).first;
        }
        return it->second.take(now);
    }

private:
    static constexpr std::size_t kMaxKeys = 100000;

    void prune(RateBudget::Duration now)
    {
        for (auto it = budgets_.begin(); it != budgets_.end();) {
            it = it->second.full(now) ? budgets_.erase(it) : std::next(it);
        }
    }

    int count_;
    RateBudget::Duration period_;
    std::map<Key, RateBudget> budgets_;
    std::uint64_t calls_ = 0;
};

struct Throttles
{
    explicit Throttles(const ServerConfig& c)
        : guests(c.guestsPerAddressPerHour, std::chrono::hours(1)),
          openedRooms(c.openRoomsPerMinute, std::chrono::minutes(1))
    {
        const FailureThrottle::Duration remember =
            c.loginLockout.count() > 0 ? c.loginLockout : FailureThrottle::Duration(900000);
        const FailureThrottle::Policy account{c.loginBackoffAfter, c.loginLockoutAfter, c.loginLockout, remember};
        // An address may hold several players: it backs off and locks later than one account.
        const FailureThrottle::Policy address{c.loginBackoffAfter * 4, c.addressLoginLockoutAfter, c.loginLockout,
                                              remember};
        logins.accounts.setPolicy(account);
        logins.addresses.setPolicy(address);
        roomPasswords.accounts.setPolicy(account);
        roomPasswords.addresses.setPolicy(address);
        // Room numbers: past the count within the window, every further number is refused for the window.
        roomNumbers.accounts.setPolicy(
            {0, c.roomNumberFailures, c.roomNumberWindow, std::max(c.roomNumberWindow, FailureThrottle::Duration(1))});
        roomNumbers.addresses.setPolicy({0, c.addressRoomNumberFailures, c.roomNumberWindow,
                                         std::max(c.roomNumberWindow, FailureThrottle::Duration(1))});
    }

    SecretThrottle logins;
    SecretThrottle roomPasswords;
    SecretThrottle roomNumbers;
    BudgetTable<std::string> guests;
    BudgetTable<std::int32_t> openedRooms;
};

} // namespace velmora::server
