#include "server/core/TimerQueue.h"

#include "server/core/EventTurn.h"

#include <asio/post.hpp>

namespace velmora::server {

TimerQueue::TimerQueue(asio::io_context& io, Mode mode)
    : io_(io), mode_(mode), origin_(std::chrono::steady_clock::now()), waker_(io)
{}

TimerQueue::~TimerQueue()
{
    shutdown();
}

TimerQueue::Duration TimerQueue::now() const
{
    if (mode_ == Mode::Manual) {
        return manualNow_;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - origin_);
}

TimerQueue::TimerId TimerQueue::after(Duration delay, std::function<void()> callback)
{
    if (stopped_) {
        return 0;
    }
    const Duration deadline = now() + (delay.count() < 0 ? Duration(0) : delay);
    const TimerId id = next_++;
    timers_.emplace(Key{deadline, id}, std::move(callback));
    index_.emplace(id, deadline);
    if (deadline <= now()) {
        // Due already: run from the io_context's queue, so that the caller is never re-entered.
        if (!duePosted_) {
            duePosted_ = true;
            asio::post(io_, [this, life = std::weak_ptr<int>(life_)] {
                if (life.expired()) {
                    return; // the queue is gone
                }
                duePosted_ = false;
                runDue();
            });
        }
    } else {
        arm();
    }
    return id;
}

bool TimerQueue::cancel(TimerId id)
{
    const auto it = index_.find(id);
    if (it == index_.end()) {
        return false;
    }
    timers_.erase(Key{it->second, id});
    index_.erase(it);
    return true;
}

void TimerQueue::cancel(TimerId* id)
{
    if (*id != 0) {
        cancel(*id);
        *id = 0;
    }
}

void TimerQueue::advance(Duration step)
{
    if (mode_ != Mode::Manual || stopped_) {
        return;
    }
    const Duration target = manualNow_ + (step.count() < 0 ? Duration(0) : step);
    // Each due timer runs with the clock at its own deadline, so a timer it makes is measured from there.
    while (!stopped_ && !timers_.empty() && timers_.begin()->first.first <= target) {
        const auto it = timers_.begin();
        if (it->first.first > manualNow_) {
            manualNow_ = it->first.first;
        }
        std::function<void()> callback = std::move(it->second);
        index_.erase(it->first.second);
        timers_.erase(it);
        callback();
    }
    if (!stopped_) {
        manualNow_ = target;
    }
}

void TimerQueue::shutdown()
{
    stopped_ = true;
    timers_.clear();
    index_.clear();
    waker_.cancel();
}

void TimerQueue::runDue()
{
    if (stopped_) {
        return;
    }
    const Duration current = now();
    const EventTurn turn; // what the timers send goes out when they have all run
    // Take the due timers one at a time: a callback may cancel or add others.
    while (!stopped_ && !timers_.empty() && timers_.begin()->first.first <= current) {
        const auto it = timers_.begin();
        std::function<void()> callback = std::move(it->second);
        index_.erase(it->first.second);
        timers_.erase(it);
        callback();
    }
    arm();
}

void TimerQueue::arm()
{
    if (mode_ != Mode::Real || stopped_ || timers_.empty()) {
        return;
    }
    const Duration deadline = timers_.begin()->first.first;
    if (wakerArmedFor_ && wakerDeadline_ <= deadline) {
        return; // already waking early enough; runDue re-arms for what is left
    }
    wakerArmedFor_ = true;
    wakerDeadline_ = deadline;
    waker_.expires_at(origin_ + deadline);
    waker_.async_wait([this, life = std::weak_ptr<int>(life_)](const std::error_code& ec) {
        if (ec == asio::error::operation_aborted || life.expired()) {
            return; // re-armed earlier or shut down; the new wait takes over
        }
        wakerArmedFor_ = false;
        runDue();
    });
}

} // namespace velmora::server
