#pragma once
// FailureThrottle: failed secret checks (passwords, room passwords, private-room numbers) counted per key (an
// account, an address), with a back-off and then a lock-out. After `backoffAfter` failures each further attempt must
// wait after the last failure: 1 s, doubling with each failure, at most 60 s; after `lockoutAfter` failures the key
// is locked for `lockout`. Failures are forgotten once `window` has passed since the last one, and a success
// forgets the key's failures (callers clear the account's key, never the address's, so an attacker cannot reset its
// address by logging into an account of its own).
//
//   if (const auto v = throttle.check(key, now); v != FailureThrottle::Verdict::Allowed) { refuse unchecked; }
//   ... check the secret ...; right ? throttle.succeeded(key) : throttle.failed(key, now);
//
// Memory: keys whose failures are forgotten are dropped as the table is used; at most kMaxKeys are kept (the
// oldest go first), so a flood of keys costs a bounded table.
//
// Thread safety: the servers' thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace velmora::server {

class FailureThrottle
{
public:
    using Duration = std::chrono::milliseconds;

    struct Policy
    {
        int backoffAfter = 0;    // 0 = no back-off
        int lockoutAfter = 0;    // 0 = no lock-out
        Duration lockout{0};     // how long a lock-out lasts
        Duration window{900000}; // how long failures are remembered after the last one
    };
    enum class Verdict
    {
        Allowed,
        BackingOff, // too soon after the last failure
        LockedOut,
    };

    static constexpr std::size_t kMaxKeys = 100000;
    static constexpr Duration kFirstBackoff{1000};
    static constexpr Duration kLastBackoff{60000};

    FailureThrottle() = default;
    explicit FailureThrottle(Policy policy) : policy_(policy) {}
    void setPolicy(Policy policy) { policy_ = policy; }

    Verdict check(const std::string& key, Duration now);
    void failed(const std::string& key, Duration now);
    void succeeded(const std::string& key) { keys_.erase(key); }

    int failures(const std::string& key) const;
    std::size_t size() const { return keys_.size(); }

private:
    struct Entry
    {
        int failures = 0;
        Duration last{0};
        Duration lockedUntil{0};
    };

    Duration backoffFor(int failures) const;
    void prune(Duration now);

    Policy policy_;
    std::map<std::string, Entry> keys_;
    std::uint64_t calls_ = 0;
};

} // namespace velmora::server
