/*
 * Decides per kind of line whether it may be written, keeping the time of the last one written and
 * the count left out since. The count leaves through the next allow() that returns true, or
 * through flush() when no such line came.
 */
#include "server/core/LogLimiter.h"

#include "base/QMLog.h"

namespace velmora::server {

LogLimiter::LogLimiter(const TimerQueue& timers, TimerQueue::Duration window) : timers_(timers), window_(window) {}

bool LogLimiter::allow(const std::string& kind, std::uint64_t& suppressed)
{
    const TimerQueue::Duration now = timers_.now();
    const auto it = kinds_.find(kind);
    if (it == kinds_.end()) {
        kinds_.emplace(kind, Kind{now, 0});
        suppressed = 0;
        return true;
    }
    Kind& k = it->second;
    // The window runs from the last written line. At 10 s, lines at 0, 3, 7 and 12 s are written,
    // counted, counted, and written with `suppressed` = 2.
    if (now - k.last < window_) {
        ++k.suppressed;
        // `suppressed` is left as the caller had it.
        return false;
    }
    suppressed = k.suppressed;
    k.suppressed = 0;
    k.last = now;
    return true;
}

void LogLimiter::flush()
{
    const TimerQueue::Duration now = timers_.now();
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        Kind& k = it->second;
        if (now - k.last < window_) {
            ++it;
            continue;
        }
        if (k.suppressed > 0) {
            QM::QMLog::logWarning("%llu more lines like: %s", static_cast<unsigned long long>(k.suppressed),
                                  it->first.c_str());
        }
        // A kind that has been quiet for a window is forgotten: the map holds only the kinds of the last window.
        it = kinds_.erase(it);
    }
}

std::string LogLimiter::moreText(std::uint64_t suppressed)
{
    return suppressed == 0 ? std::string() : " (and " + std::to_string(suppressed) + " more like it)";
}

} // namespace velmora::server
