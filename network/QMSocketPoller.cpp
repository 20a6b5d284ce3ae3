#include "network/QMSocketPoller.h"

#include "base/QMLog.h"
#include "network/QMNetLimits.h"
#include "network/QMSocketThread.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace QM {

namespace {

// Events taken from the kernel per wait; more ready connections are taken on the next poll().
constexpr std::size_t kEventsPerPoll = 512;

} // namespace

QMSocketPoller::QMSocketPoller()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), eventBuffer_(kEventsPerPoll * sizeof(epoll_event))
{
    if (epoll_ < 0) {
        QMLog::logError("socket poller: epoll_create1 failed (%d)", errno);
    }
}

QMSocketPoller::~QMSocketPoller()
{
    if (epoll_ >= 0) {
        ::close(epoll_);
    }
}

bool QMSocketPoller::attach(QMSocketThread& connection, int fd, bool connecting)
{
    epoll_event event{};
    event.events = connecting ? EPOLLOUT : EPOLLIN;
    event.data.ptr = &connection;
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        QMLog::logError("socket poller: a connection cannot be watched (%d)", errno);
        return false;
    }
    connection.pollIndex_ = connections_.size();
    connection.pollAttached_ = true;
    connections_.push_back(&connection);
    return true;
}

void QMSocketPoller::watch(QMSocketThread& connection, int fd, bool reads)
{
    if (!reads) {
        // Out of the set altogether: a hang-up is reported even to a descriptor that asks for nothing, and a held
        // connection must not wake every wait. It stays in the list for its resume.
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = &connection;
    if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
}

void QMSocketPoller::detach(QMSocketThread& connection, int fd)
{
    if (!connection.pollAttached_) {
        return;
    }
    if (fd >= 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); // ENOENT for a held one: it left the set already
    }
    // Swap with the last: the list has no order.
    const std::size_t index = connection.pollIndex_;
    connections_[index] = connections_.back();
    connections_[index]->pollIndex_ = index;
    connections_.pop_back();
    connection.pollAttached_ = false;
    // Its events of the running poll() (if any) are dropped there: a detached connection is skipped.
}

std::size_t QMSocketPoller::poll(std::chrono::microseconds timeout)
{
    ready_.clear();
    const auto now = std::chrono::steady_clock::now();
    // Connections held by their flow control go on as soon as their records have been handed out.
    for (std::size_t i = connections_.size(); i-- > 0;) {
        QMSocketThread* connection = connections_[i];
        if (connection->pollHeld_ && connection->pollResume()) {
            ready_.push_back(connection);
        }
    }
    if (!ready_.empty() || timeout.count() < 0) {
        timeout = std::chrono::microseconds(0);
    }
    auto* events = reinterpret_cast<epoll_event*>(eventBuffer_.data());
    const int n = wait(events, timeout);
    for (int i = 0; i < n; ++i) {
        auto* connection = static_cast<QMSocketThread*>(events[i].data.ptr);
        // A connection that an earlier event of this wait ended is no longer attached (its slot may hold another
        // connection now, but the pointer in the event is its own, and it is still alive: nothing is destroyed
        // inside poll()).
        if (!connection->pollAttached_) {
            continue;
        }
        const bool hangUp = (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
        if (connection->pollReady(hangUp)) {
            ready_.push_back(connection);
        }
    }
    const auto after = n > 0 ? std::chrono::steady_clock::now() : now;
    if (after >= nextLimitCheck_) {
        nextLimitCheck_ = after + NetLimits::kWaitLength;
        checkLimits(after);
    }
    return ready_.size();
}

int QMSocketPoller::wait(void* buffer, std::chrono::microseconds timeout)
{
    if (epoll_ < 0) {
        return 0;
    }
    auto* events = static_cast<epoll_event*>(buffer);
    // The frames of a client fall a few milliseconds apart: the wait is kept to the microsecond where the kernel
    // can (epoll_pwait2), else rounded up to the millisecond.
    if (precise_) {
        timespec limit{};
        limit.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
        limit.tv_nsec = static_cast<long>(timeout.count() % 1000000) * 1000;
        const int n = ::epoll_pwait2(epoll_, events, static_cast<int>(kEventsPerPoll), &limit, nullptr);
        if (n >= 0 || errno != ENOSYS) {
            return n < 0 ? 0 : n;
        }
        precise_ = false;
    }
    const auto ms = static_cast<int>((timeout.count() + 999) / 1000);
    const int n = ::epoll_wait(epoll_, events, static_cast<int>(kEventsPerPoll), ms);
    return n < 0 ? 0 : n;
}

void QMSocketPoller::checkLimits(std::chrono::steady_clock::time_point now)
{
    // Index walk from the back: a connection that ends leaves the list (swapped with the last one).
    for (std::size_t i = connections_.size(); i-- > 0;) {
        QMSocketThread* connection = connections_[i];
        if (connection->pollLimits(now)) {
            ready_.push_back(connection);
        }
    }
}

} // namespace QM
