#pragma once
// LogLimiter: repeated log lines as one line with a count. A flood (refused connections, wrong passwords, refused
// messages from thousands of links) would otherwise write a line per event and fill the disk. Each kind of line
// (a constant text naming the event) is written at most once per window; the lines left out are counted and the
// next line of that kind, or flush() once the window has passed, says how many there were.
//
//   std::uint64_t more = 0;
//   if (logs.allow("platform: wrong password", more)) {
//       QMLog::logWarning("platform: wrong password for account %d from %s%s", id, address,
//                         LogLimiter::moreText(more).c_str());
//   }
//
// Thread safety: the servers' thread only.

#include "server/core/TimerQueue.h"

#include <cstdint>
#include <map>
#include <string>

namespace velmora::server {

class LogLimiter
{
public:
    explicit LogLimiter(const TimerQueue& timers, TimerQueue::Duration window = std::chrono::seconds(10));

    // True when a line of `kind` may be written now; `suppressed` is then the number of lines of that kind left out
    // since the last one written. False (and the line counted) within the window of the last one.
    bool allow(const std::string& kind, std::uint64_t& suppressed);
    // Writes "N more lines like: <kind>" for each kind with lines left out whose window has passed.
    void flush();
    // " (and N more like it)" for N > 0, else nothing.
    static std::string moreText(std::uint64_t suppressed);

private:
    struct Kind
    {
        TimerQueue::Duration last{0};
        std::uint64_t suppressed = 0;
    };

    const TimerQueue& timers_;
    TimerQueue::Duration window_;
    std::map<std::string, Kind> kinds_;
};

} // namespace velmora::server
