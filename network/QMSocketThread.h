#pragma once
// QMSocketThread: one connection to a server. It owns a QMSocket and one reader thread per open, which connects,
// waits for data in short waits, cuts the stream into messages (QMStreamCutter), answers the server's probes and
// queues records and connection events for the UI thread. The UI thread drains the queue with transform() and
// writes with send().
//
// Polled: a connection made while a client context that provides a QMSocketPoller is current (a load driver's many
// clients on one thread) starts no reader. Its connect starts without waiting, and the poller's thread — the UI
// thread of all those clients — does the reader's work (QMSocketPoller::poll): the same records, events, probe
// answers, flow control and time limits, through the same queue. That thread owns the descriptor and closes it on
// close(). A host name is resolved on that thread and only its first address is tried.
//
// Index
//   1. States and lifetime
//   2. UI-thread interface
//   3. Reader thread (private), and its polled stand-in
//
// 1. States: idle -> connecting (reader in start-up) -> connected (reader looping) -> ending -> idle. A connection
// object is reused: openWithIp() after the end starts a new reader on a fresh socket.
//   - close() (deliberate) sets the stop flag, also while connecting, and only shuts the socket down; the reader
//     sees the flag within one wait, drops a connect that completes after it, closes the descriptor and ends
//     without queuing anything. The records still queued belong to a connection the session has given up, so close()
//     discards them.
//   - The reader is joinable: the destructor stops it, shuts the socket down and joins it, so the object (and the
//     delegate's wake-up) is freed only after the reader has ended. openWithIp() right after close() joins the
//     winding-down reader (at most one wait) and starts a new one, so a session can close and reopen at once.
//   - Only the reader closes the descriptor; a send never writes to a closed or reused descriptor (QMSocket's lock).
//   - Flow control: a connection has at most 448 records outstanding (queued, or being handed out); beyond that
//     the reader stops cutting until the UI thread has given some back, and TCP holds the server back meanwhile. A
//     burst or a slow frame therefore never exhausts the record pool; the lost-connection path is left for a pool
//     emptied by other holders, and for a header announcing a length no record can hold.
//
// Thread safety: the public functions are UI thread only, except connected() and takeDroppedInBackground() (any
// thread). The queue has one lock; the reader holds it while appending a group of records (up to 64, the messages
// of one chunk) and while notifying the delegate, the UI thread only while taking what is queued (never while
// calling the callable of transform()). Pool calls are made with or without the queue lock held, never the
// other way round. Writes from both threads (sends, probe answers) are serialised by the socket's write lock, one
// whole message at a time.

#include "network/ISocketEventDelegate.h"
#include "network/QMNetLimits.h"
#include "network/QMSocket.h"
#include "network/QMSocketMessage.h"
#include "network/QMSpinMutex.h"
#include "network/QMStreamCutter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class ClientContext;
}

namespace QM {

class QMSocketPoller;

class QMSocketThread
{
public:
    // delegate: told whenever records were queued (once per group); not owned, must outlive this object.
    // idleWaits: waits in a row without data after which the connection is dropped (1000 by default).
    // waitLength: length of one wait for data, and of one slice of the connect wait (16 ms by default).
    explicit QMSocketThread(ISocketEventDelegate* delegate, int idleWaits = NetLimits::kIdleWaits,
                            std::chrono::milliseconds waitLength = NetLimits::kWaitLength);
    // Stops and joins the reader, then releases every queued record.
    ~QMSocketThread();
    QMSocketThread(const QMSocketThread&) = delete;
    QMSocketThread& operator=(const QMSocketThread&) = delete;

    // ---- 2. UI-thread interface ----------------------------------------------------------------------------------
    // "platform" or "game": chooses which check code answers a probe (of the current client context, if any). Set
    // before the first open.
    void setTag(const std::string& tag);
    const std::string& tag() const { return tag_; }

    // Starts a reader that connects to the numeric address and then reads. Does nothing while connected or while a
    // reader is still connecting. Always returns true: connect failures arrive as records (SocketStatus_Timeout,
    // SocketStatus_Error).
    bool openWithIp(const std::string& ip, int port);
    // The same with a host name, which the reader resolves and tries address by address.
    bool openWithHost(const std::string& host, int port);

    // Writes one whole message when connected; -1 (nothing written) otherwise or on a write error.
    int send(const void* bytes, int length);
    // Ends the connection deliberately (see above). Returns whether it was connected.
    bool close();

    // Drains the queue on the caller's thread, in arrival order: calls `handle(QMSocketMessage*)` for every record
    // and gives the records back to the pool; until the queue is found empty, so records queued meanwhile are
    // drained in the same call. The queue lock is never held while `handle` runs: the records are taken out in
    // batches (one lock per batch, not per record) and given back to the pool in batches. A record is valid only
    // during its call. If `handle` closes the connection, the rest of the batch (records of the connection given
    // up) is discarded unseen, exactly as close() discards what is still queued. Not re-entrant.
    template <class Handle>
    void transform(Handle&& handle);

    // True between a successful connect and the end of the connection. Any thread.
    bool connected() const { return connected_.load(std::memory_order_acquire); }
    // Whether a game message (main id 180) was dropped under the background rule since the last call; clears it.
    // Any thread.
    bool takeDroppedInBackground() { return droppedInBackground_.exchange(false, std::memory_order_acq_rel); }
    // Whether a reader of this connection exists (started and not yet joined). UI thread.
    bool hasReader() const { return reader_.joinable(); }
    // Waits up to `timeout` for the current reader to end by itself or after close(), and joins it. True when no
    // reader is left. UI thread.
    bool waitForReaderEnd(std::chrono::milliseconds timeout);
    // Records waiting in the queue. Any thread (tests).
    std::size_t queuedCount() const;
    // Bytes the readers of this object have received so far. Any thread (tests use it to know that a chunk has
    // arrived before they look for its effect).
    std::uint64_t receivedBytes() const { return receivedBytes_.load(std::memory_order_acquire); }
    // Whether this connection is read by a QMSocketPoller (its client context provided one when it was made) rather
    // than by a reader thread; and that client context (null for the application's connections).
    bool polled() const { return poller_ != nullptr; }
    engine::ClientContext* clientContext() const { return context_; }
    // CPU time the current reader thread has used so far (its thread CPU clock); zero when there is no reader. UI
    // thread (benchmarks weigh the receive path's cost with it).
    std::chrono::nanoseconds readerCpuTime();

private:
    struct Entry
    {
        QMSocketMessage* record = nullptr; // a received message, or null for a connection event
        emSocketStatus status = SocketStatus_None;
    };

    bool start(const std::string& ip, const std::string& host, int port);
    // Moves every queued entry into drain_ (one lock); returns how many.
    std::size_t takeQueued();
    void releaseDrained(std::size_t from, std::size_t to);
    void pushLocked(const Entry& entry);
    void discardQueueLocked();
    QMSocketMessage* eventRecord(emSocketStatus status);

    // ---- 3. Reader thread ----------------------------------------------------------------------------------------
    void readerMain();
    void onSocketReadThread();
    bool initSocket();
    bool takeChunk(std::size_t n);
    // Cuts what the cutter now holds and classifies it. False: the connection was lost (no record, or a broken
    // stream) and has been reported; the reader must end.
    bool onRead();
    // Takes records for the messages frames_[from, count) (one pool lock), fills them and queues them (one queue
    // lock). False as for onRead().
    bool queueFrames(std::size_t from, std::size_t count);
    bool waitForRoom(std::size_t count);
    void answerProbe();
    void endWithEvent(emSocketStatus status);
    void endWithLostRecord();
    void clear();
    // Something was queued: the delegate is told (and, polled, the poller learns it).
    void notifyQueued();
    // Closes the descriptor, leaving the poller first when polled.
    void closeSocket();

    // ---- Polled (QMSocketPoller calls these on its thread, which is also the UI thread) --------------------------
    friend class QMSocketPoller;
    bool startPolled(const std::string& ip, const std::string& host, int port);
    void pollConnected();
    // The descriptor is ready: the connect ended, or there is something to read (`hangUp`: the peer is gone). True
    // when records or an event were queued.
    bool pollReady(bool hangUp);
    // Held by the flow control: queues the kept frames and reads on once enough records were handed out.
    bool pollResume();
    // Ends a connect past its limit or a connection silent for the idle limit.
    bool pollLimits(std::chrono::steady_clock::time_point now);

    ISocketEventDelegate* const delegate_;
    const int idleWaits_;
    const std::chrono::milliseconds waitLength_;
    std::string tag_;
    // The check code that answers a probe (chosen by the tag), null for none.
    std::atomic<const std::atomic<std::int32_t>*> probeCode_{nullptr};

    // Set by close(), the destructor and the reader's own end; cleared only by openWithIp() once no reader runs.
    // Changed under queueMutex_ so that "append unless stopped" and "stop and discard" never interleave.
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> droppedInBackground_{false};
    std::atomic<std::uint64_t> receivedBytes_{0};

    mutable QMSpinMutex queueMutex_;
    // Ring of queued entries. Records come from a pool of at most 1024, so the ring is sized for that and grows
    // only if the pool's maximum is raised.
    std::vector<Entry> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    // The reader waits on this while the queue is at its high-water mark; the UI thread's drain wakes it.
    std::condition_variable drained_;
    bool readerWaiting_ = false;
    // Records queued or being handed out and not yet given back: what the reader's flow control counts.
    std::atomic<std::size_t> outstanding_{0};

    QMSocket socket_;
    std::thread reader_;
    // Set by the reader as its last act, so the UI thread can wait for its end with a time-out before joining.
    std::mutex endMutex_;
    std::condition_variable endCondition_;
    bool readerEnded_ = true;
    std::string host_; // reader: the name to resolve, empty when connecting to the socket's ip

    // Reader-thread state. The reader receives straight into the cutter's buffer (reads of 16400 bytes).
    QMStreamCutter cutter_;
    std::vector<QMStreamCutter::Frame> frames_; // messages cut from the buffer and not yet queued
    std::vector<QMSocketMessage*> newRecords_;  // records taken for them
    bool lastReadFilled_ = false;               // the last read filled its 16400 bytes: more is likely waiting
    // Selector keys made lately, by (main id, assistant id): a connection sees the same few pairs over and over.
    struct KeySlot
    {
        std::uint32_t mainId = 0;
        std::uint32_t assistantId = 0;
        std::uint8_t length = 0; // 0: empty slot (a made key is at least "0_0")
        char key[NetLimits::kSelectorKeyBytes] = {};
    };
    KeySlot keys_[16];
    const KeySlot& keyOf(std::uint32_t mainId, std::uint32_t assistantId);

    // UI-thread state.
    std::vector<Entry> drain_;                   // the batch transform() is handing out
    std::vector<QMSocketMessage*> drainRecords_; // a group of its records, gathered to go back to the pool at once
    unsigned closeGeneration_ = 0;               // counts close() calls, so transform() sees a close made by a handler
    bool draining_ = false;
    static constexpr std::size_t kReleaseBatch = NetLimits::kRecordBatch;

    // The client context of the object's making, and the poller it provided (both null in the application).
    engine::ClientContext* const context_;
    QMSocketPoller* const poller_;
    // Polled state (the polling thread only).
    std::size_t pollIndex_ = 0;     // place in the poller's list
    bool pollAttached_ = false;     // in the poller's epoll set
    bool pollConnecting_ = false;   // waiting for the connect to complete
    bool pollHeld_ = false;         // frames_[pollNextFrame_...) wait for room; no reads meanwhile
    std::size_t pollNextFrame_ = 0; // the first of the kept frames
    bool pollQueued_ = false;       // the last poll step queued something
    std::chrono::steady_clock::time_point pollDeadline_{}; // the connect limit, then the idle limit
    // The record through which transform() hands out a connection event (events never need the pool, so a lost
    // connection is reported even when every record is taken).
    QMSocketMessage eventRecord_{};
};

template <class Handle>
void QMSocketThread::transform(Handle&& handle)
{
    if (draining_) {
        return; // a handler may not drain again from inside its call
    }
    draining_ = true;
    while (const std::size_t count = takeQueued()) {
        const unsigned generation = closeGeneration_;
        std::size_t released = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // The reader filled these records on its own core: ask for the next ones' first line (everything the
            // dispatch reads) before it is needed.
            if (i + 4 < count && drain_[i + 4].record != nullptr) {
                __builtin_prefetch(drain_[i + 4].record);
            }
            const Entry& entry = drain_[i];
            handle(entry.record != nullptr ? entry.record : eventRecord(entry.status));
            if (closeGeneration_ != generation) {
                break; // closed by the handler: the rest of this batch belongs to the connection given up
            }
            // Handed-out records go back in groups as the batch proceeds, so the reader can refill meanwhile.
            if (i + 1 - released == kReleaseBatch) {
                releaseDrained(released, i + 1);
                released = i + 1;
            }
        }
        releaseDrained(released, count);
    }
    draining_ = false;
}

} // namespace QM
