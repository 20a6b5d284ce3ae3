#pragma once
// QMSocketPoller: one epoll set that stands in for the reader threads of many connections, for a program that runs
// many clients in one thread (the load driver). The application never makes one: there every connection has its
// reader thread (QMSocketThread).
//
// A connection made while a client context that was given a poller is current (engine::ClientContext::provide)
// opens through the poller instead of starting a reader: its connect is started without waiting, and poll() does on
// the caller's thread what the reader would do — complete the connect, read a chunk, cut it into messages, answer
// the server's probes, queue the records and raise the owner's wake-up — and ends the connections whose connect took
// longer than the connect limit or that were silent for the idle limit, with the same records the reader queues.
// The records are handed out by the owner's frame, as always; the connection's flow control stops reading it while
// 448 of its records wait, and reading resumes once they are handed out.
//
// Thread safety: none; the one thread that runs the clients. Lifetime: every connection attached to the poller must
// be destroyed or ended before the poller.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QM {

class QMSocketThread;

class QMSocketPoller
{
public:
    QMSocketPoller();
    ~QMSocketPoller();
    QMSocketPoller(const QMSocketPoller&) = delete;
    QMSocketPoller& operator=(const QMSocketPoller&) = delete;

    // Whether the epoll set could be made (when not, every connect through the poller fails at once).
    bool valid() const { return epoll_ >= 0; }

    // Waits at most `timeout` for a connection to become readable or connected, handles every ready connection
    // (one read each) and the time limits. Returns how many connections queued records or events; ready() lists
    // them until the next call.
    std::size_t poll(std::chrono::microseconds timeout);
    const std::vector<QMSocketThread*>& ready() const { return ready_; }

    // Connections attached now (connecting or connected).
    std::size_t connectionCount() const { return connections_.size(); }

private:
    friend class QMSocketThread;
    // `connection` waits for its connect (writable) or for reads; detach() forgets it (before its descriptor closes).
    bool attach(QMSocketThread& connection, int fd, bool connecting);
    void watch(QMSocketThread& connection, int fd, bool reads);
    void detach(QMSocketThread& connection, int fd);
    void checkLimits(std::chrono::steady_clock::time_point now);
    // One wait of the epoll set into `events` (an epoll_event array); the number of events.
    int wait(void* events, std::chrono::microseconds timeout);

    int epoll_ = -1;
    std::vector<QMSocketThread*> connections_; // each connection knows its index (pollIndex_)
    std::vector<std::uint8_t> eventBuffer_;    // epoll_event array, kept as bytes to keep <sys/epoll.h> out of here
    std::vector<QMSocketThread*> ready_;
    std::chrono::steady_clock::time_point nextLimitCheck_{};
    bool precise_ = true; // epoll_pwait2 works here
};

} // namespace QM
