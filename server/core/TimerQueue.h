#pragma once
// TimerQueue: the server's one source of time and its timers. Every deadline of the servers (robot waits, time-outs,
// robot pauses, probes, idle connections, dissolve votes) is a timer here, so that a test can replace the wall
// clock with a manual one and drive every deadline by advance() instead of sleeping.
//
// Real mode: now() follows std::chrono::steady_clock and one asio timer wakes the queue at the earliest deadline.
// Manual mode: now() moves only with advance(); no asio timer is armed. In both modes a timer whose deadline has
// already come (a delay of 0) runs from the io_context's queue, never inside after(): callers are never re-entered.
//
// Timers run in deadline order, timers of the same deadline in the order they were made. A callback may make and
// cancel timers; a timer cancelled before it runs never runs.
//
// Thread safety: the io_context's thread only (the servers' thread); advance() too. Distinct objects: safe.
// Lifetime: the io_context must outlive the queue; callbacks are destroyed by cancel(), by running, or by shutdown().

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace velmora::server {

class TimerQueue
{
public:
    using Duration = std::chrono::milliseconds;
    using TimerId = std::uint64_t; // 0 is never a timer
    enum class Mode
    {
        Real,
        Manual,
    };

    TimerQueue(asio::io_context& io, Mode mode);
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue();

    Mode mode() const { return mode_; }
    // Time since the queue was made (real mode) or the total of advance() (manual mode).
    Duration now() const;

    // Runs `callback` once, `delay` from now (a negative delay counts as 0). Returns its id.
    TimerId after(Duration delay, std::function<void()> callback);
    // Cancels a timer that has not run yet; false when it has run, was cancelled, or is 0.
    bool cancel(TimerId id);
    // Cancels `id` when it is not 0 and sets it to 0.
    void cancel(TimerId* id);
    bool pending(TimerId id) const { return index_.count(id) != 0; }
    std::size_t size() const { return index_.size(); }

    // Manual mode: moves the clock forward by `step` and runs every timer that comes due, in order, each at its own
    // deadline (a timer made by a callback with a deadline inside the step runs too). Nothing in real mode.
    void advance(Duration step);

    // Cancels every timer and stops waking; the queue makes no callback afterwards.
    void shutdown();

private:
    using Key = std::pair<Duration, TimerId>; // deadline, then order of making

    void runDue();
    void arm();

    asio::io_context& io_;
    Mode mode_;
    std::chrono::steady_clock::time_point origin_;
    Duration manualNow_{0};
    asio::steady_timer waker_;
    bool wakerArmedFor_ = false;
    Duration wakerDeadline_{0};
    bool duePosted_ = false;
    bool stopped_ = false;
    TimerId next_ = 1;
    std::map<Key, std::function<void()>> timers_;
    std::unordered_map<TimerId, Duration> index_;
    // Handlers queued on the io_context hold a weak reference: one that runs after the queue is gone does nothing.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace velmora::server
