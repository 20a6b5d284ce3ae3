/*
 * Slows down and then locks out keys that keep failing. Callers ask check before an attempt and
 * report a failure with failed; both share the entries in keys_, which prune clears of stale ones.
 * Times are passed in by the caller and must come from one clock.
 */
#include "server/core/FailureThrottle.h"

#include <algorithm>

namespace velmora::server {

FailureThrottle::Duration FailureThrottle::backoffFor(int failures) const
{
    const int over = failures - policy_.backoffAfter; // 0 after the failure that reached the threshold
    Duration d = kFirstBackoff;
    // With backoffAfter 3, the fifth failure gives over = 2 and four times the first backoff, up
    // to the cap.
    for (int i = 0; i < over && d < kLastBackoff; ++i) {
        d *= 2;
    }
    return std::min(d, kLastBackoff);
}

FailureThrottle::Verdict FailureThrottle::check(const std::string& key, Duration now)
{
    if (++calls_ % 1024 == 0) {
        prune(now);
    }
    const auto it = keys_.find(key);
    if (it == keys_.end()) {
        return Verdict::Allowed;
    }
    const Entry& e = it->second;
    if (e.lockedUntil > now) {
        return Verdict::LockedOut;
    }
    // A backoffAfter of zero turns backing off off.
    if (policy_.backoffAfter > 0 && e.failures >= policy_.backoffAfter && now - e.last < backoffFor(e.failures)) {
        return Verdict::BackingOff;
    }
    return Verdict::Allowed;
}

void FailureThrottle::failed(const std::string& key, Duration now)
{
    if (keys_.size() >= kMaxKeys && keys_.count(key) == 0) {
        prune(now);
        if (keys_.size() >= kMaxKeys) {
            // Still full of live keys: the one failed longest ago makes room.
            auto oldest = keys_.begin();
            for (auto it = keys_.begin(); it != keys_.end(); ++it) {
                if (it->second.last < oldest->second.last) {
                    oldest = it;
                }
            }
            keys_.erase(oldest);
        }
    }
    Entry& e = keys_[key];
    // A running lock keeps the count even after the window has passed.
    if (e.failures > 0 && now - e.last >= policy_.window && e.lockedUntil <= now) {
        e = Entry{}; // the earlier failures are forgotten
    }
    ++e.failures;
    e.last = now;
    // Failures during a lock do not extend it. The count survives the lock's end, so another
    // failure within the window locks again at once.
    if (policy_.lockoutAfter > 0 && e.failures >= policy_.lockoutAfter && e.lockedUntil <= now) {
        e.lockedUntil = now + policy_.lockout;
    }
}

int FailureThrottle::failures(const std::string& key) const
{
    const auto it = keys_.find(key);
    return it == keys_.end() ? 0 : it->second.failures;
}

void FailureThrottle::prune(Duration now)
{
    for (auto it = keys_.begin(); it != keys_.end();) {
        const Entry& e = it->second;
        if (e.lockedUntil <= now && now - e.last >= policy_.window) {
            it = keys_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace velmora::server
