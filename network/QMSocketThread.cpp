#include "network/QMSocketThread.h"

#include "engine/ClientContext.h"
#include "engine/Configuration.h"
#include "network/QMNetMessages.h"
#include "network/QMSocketPoller.h"
#include "network/QMSocketProtocolData.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace QM {

namespace {

constexpr std::size_t kReleaseGroup = NetLimits::kRecordBatch;
constexpr std::size_t kFillGroup = NetLimits::kRecordBatch;
static_assert(2 * NetLimits::kQueueHighWaterRecords <= NetLimits::kPoolMaxBlocks,
              "both connections together stay within the pool");
// Queue entries made up front: every record that can exist (the pool's maximum) plus a few connection events.
constexpr std::size_t kRingEntries = NetLimits::kPoolMaxBlocks + 16;
// Messages the buffer can hold at once: a partial message left over plus one full read, all of 20-byte messages.
constexpr std::size_t kMaxFramesPerBatch =
    (NetLimits::kMaxRecvMessageBytes + NetLimits::kReadBufferBytes) / NetLimits::kHeadBytes + 1;

// Whether the room server's game notifications (NetMsg::kMainGameNotify) are dropped: while the application is in the
// background and the web switch "bControl" asks for it.
bool backgroundDropActive()
{
    const engine::Configuration& config = engine::Configuration::shared();
    return config.getBool("bEnterBackground", false) && config.getBool("bControl", false);
}

} // namespace

QMSocketThread::QMSocketThread(ISocketEventDelegate* delegate, int idleWaits, std::chrono::milliseconds waitLength)
    : delegate_(delegate), idleWaits_(idleWaits > 0 ? idleWaits : 1),
      waitLength_(waitLength.count() > 0 ? waitLength : NetLimits::kWaitLength), ring_(kRingEntries),
      drain_(kRingEntries), drainRecords_(kReleaseGroup), context_(engine::ClientContext::current()),
      poller_(context_ != nullptr ? context_->find<QMSocketPoller>() : nullptr)
{
    frames_.reserve(kMaxFramesPerBatch);
    newRecords_.resize(kFillGroup);
    // The connect wait looks at the stop flag between slices of one wait length.
    socket_.setCancelFlag(&stop_, waitLength_);
}

QMSocketThread::~QMSocketThread()
{
    {
        std::lock_guard lock(queueMutex_);
        stop_.store(true, std::memory_order_release);
        connected_.store(false, std::memory_order_release);
    }
    if (poller_ != nullptr) {
        closeSocket();
    }
    drained_.notify_all();
    socket_.shutdown();
    if (reader_.joinable()) {
        reader_.join();
    }
    std::lock_guard lock(queueMutex_);
    discardQueueLocked();
}

void QMSocketThread::setTag(const std::string& tag)
{
    tag_ = tag;
    // The code of this client's connections of that kind (the process-wide one outside a client context).
    probeCode_.store(tag == "platform" ? &QMSocketProtocolData::platformCheckCode()
                     : tag == "game"   ? &QMSocketProtocolData::gameCheckCode()
                                       : nullptr,
                     std::memory_order_release);
}

// UI thread.
bool QMSocketThread::openWithIp(const std::string& ip, int port)
{
    return start(ip, std::string(), port);
}

// UI thread.
bool QMSocketThread::openWithHost(const std::string& host, int port)
{
    return start(std::string(), host, port);
}

// UI thread.
bool QMSocketThread::start(const std::string& ip, const std::string& host, int port)
{
    if (poller_ != nullptr) {
        return startPolled(ip, host, port);
    }
    if (connected()) {
        return true;
    }
    if (reader_.joinable()) {
        if (!stop_.load(std::memory_order_acquire)) {
            return true; // still connecting: that attempt stands
        }
        // Asked to stop (close) or ended by itself: it is gone within one wait.
        reader_.join();
    }
    {
        std::lock_guard lock(queueMutex_);
        stop_.store(false, std::memory_order_release);
    }
    host_ = host;
    if (host.empty()) {
        socket_.setIp(ip);
    } else {
        socket_.setHost(host);
    }
    socket_.setPort(port);
    cutter_.clear();
    lastReadFilled_ = false;
    {
        std::lock_guard lock(endMutex_);
        readerEnded_ = false;
    }
    reader_ = std::thread(&QMSocketThread::readerMain, this);
    return true;
}

// UI thread (the reader also answers probes through it).
int QMSocketThread::send(const void* bytes, int length)
{
    if (!connected()) {
        return -1;
    }
    return socket_.send(bytes, length);
}

// UI thread.
bool QMSocketThread::close()
{
    bool wasConnected;
    ++closeGeneration_; // a drain in progress discards the rest of its batch
    {
        std::lock_guard lock(queueMutex_);
        wasConnected = connected_.exchange(false, std::memory_order_acq_rel);
        stop_.store(true, std::memory_order_release);
        discardQueueLocked();
    }
    if (poller_ != nullptr) {
        // No reader: this thread owns the descriptor and closes it now.
        closeSocket();
        clear();
        return wasConnected;
    }
    drained_.notify_all(); // a reader waiting for room in the queue ends at once
    // Only a shutdown: the reader may be waiting on the descriptor, and it alone closes it.
    socket_.shutdown();
    return wasConnected;
}

// UI thread.
bool QMSocketThread::waitForReaderEnd(std::chrono::milliseconds timeout)
{
    if (!reader_.joinable()) {
        return true;
    }
    {
        std::unique_lock lock(endMutex_);
        if (!endCondition_.wait_for(lock, timeout, [this] { return readerEnded_; })) {
            return false;
        }
    }
    reader_.join();
    return true;
}

std::chrono::nanoseconds QMSocketThread::readerCpuTime()
{
    if (!reader_.joinable()) {
        return std::chrono::nanoseconds(0);
    }
    // Not joined yet, so the handle is valid; the clock of a reader that has already ended reads as zero.
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(reader_.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0) {
        return std::chrono::nanoseconds(0);
    }
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::size_t QMSocketThread::queuedCount() const
{
    std::lock_guard lock(queueMutex_);
    return count_;
}

// UI thread.
std::size_t QMSocketThread::takeQueued()
{
    std::lock_guard lock(queueMutex_);
    if (count_ > drain_.size()) {
        drain_.resize(ring_.size()); // only if the ring itself grew
    }
    const std::size_t count = count_;
    for (std::size_t i = 0; i < count; ++i) {
        drain_[i] = ring_[head_]; // the slot is not cleared: only count_ says what is queued
        head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
    }
    count_ = 0;
    head_ = 0;
    return count;
}

// UI thread. Gives back the records of drain_[from, to) and wakes a reader that waits for room.
void QMSocketThread::releaseDrained(std::size_t from, std::size_t to)
{
    while (from < to) {
        std::size_t records = 0;
        for (; from < to && records < kReleaseGroup; ++from) {
            if (drain_[from].record != nullptr) {
                drainRecords_[records++] = drain_[from].record;
            }
            drain_[from] = Entry{};
        }
        QMSocketMessage::releaseMessages(drainRecords_.data(), records);
        if (records == 0) {
            continue;
        }
        const std::size_t left = outstanding_.fetch_sub(records, std::memory_order_acq_rel) - records;
        // Woken once two groups fit again: the reader then queues more than one group per wake-up, and the records
        // still outstanding keep this thread busy while the reader wakes up.
        if (left + 2 * kFillGroup <= NetLimits::kQueueHighWaterRecords) {
            bool wake;
            {
                std::lock_guard lock(queueMutex_);
                wake = readerWaiting_;
            }
            if (wake) {
                drained_.notify_one();
            }
        }
    }
}

void QMSocketThread::pushLocked(const Entry& entry)
{
    if (count_ == ring_.size()) {
        std::vector<Entry> bigger(ring_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) {
            bigger[i] = ring_[(head_ + i) % ring_.size()];
        }
        ring_.swap(bigger);
        head_ = 0;
    }
    std::size_t tail = head_ + count_;
    if (tail >= ring_.size()) {
        tail -= ring_.size();
    }
    ring_[tail] = entry;
    ++count_;
}

void QMSocketThread::discardQueueLocked()
{
    for (std::size_t i = 0; i < count_; ++i) {
        Entry& entry = ring_[(head_ + i) % ring_.size()];
        if (entry.record != nullptr) {
            QMSocketMessage::releaseMessage(entry.record); // pool lock inside the queue lock: the allowed order
            outstanding_.fetch_sub(1, std::memory_order_acq_rel);
        }
        entry = Entry{};
    }
    head_ = 0;
    count_ = 0;
}

QMSocketMessage* QMSocketThread::eventRecord(emSocketStatus status)
{
    eventRecord_.messageHead = tagNetMessageHead{};
    eventRecord_.bodySize = 0;
    eventRecord_.selectorKey[0] = '\0';
    eventRecord_.status = status;
    return &eventRecord_;
}

// ---- Reader thread -------------------------------------------------------------------------------------------------

void QMSocketThread::readerMain()
{
    onSocketReadThread();
    std::lock_guard lock(endMutex_);
    readerEnded_ = true;
    endCondition_.notify_all();
}

void QMSocketThread::onSocketReadThread()
{
    if (!initSocket()) {
        return;
    }
    int idle = 0;
    for (;;) {
        if (stop_.load(std::memory_order_acquire)) {
            // A deliberate close: nothing is queued.
            socket_.close();
            clear();
            return;
        }
        // After a read that filled its 16400 bytes more is most likely waiting: read on without the wait (one
        // system call per read instead of two under load). The stop flag is still tested before every read.
        if (lastReadFilled_) {
            std::uint8_t* into = cutter_.prepare(NetLimits::kReadBufferBytes);
            const int n = socket_.recvNow(into, static_cast<int>(NetLimits::kReadBufferBytes));
            if (n > 0) {
                if (!takeChunk(static_cast<std::size_t>(n))) {
                    return;
                }
                continue;
            }
            lastReadFilled_ = false;
            if (n == 0) {
                endWithEvent(SocketStatus_Disconnect);
                return;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                endWithEvent(SocketStatus_Disconnect);
                return;
            }
        }
        const int ready = socket_.select(waitLength_);
        if (ready == 0) {
            if (++idle >= idleWaits_) {
                endWithEvent(SocketStatus_Disconnect); // the server has been silent for too long
                return;
            }
            continue;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            endWithEvent(SocketStatus_Disconnect);
            return;
        }
        idle = 0;
        std::uint8_t* into = cutter_.prepare(NetLimits::kReadBufferBytes);
        const int n = socket_.recv(into, static_cast<int>(NetLimits::kReadBufferBytes));
        if (n > 0) {
            if (!takeChunk(static_cast<std::size_t>(n))) {
                return;
            }
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        // 0: the peer closed. Any other failed read (a reset) would fail again on every wait: the connection is gone.
        endWithEvent(SocketStatus_Disconnect);
        return;
    }
}

// Reader thread: `n` bytes arrived in the cutter's prepared room. False: the reader must end.
bool QMSocketThread::takeChunk(std::size_t n)
{
    cutter_.commit(n);
    lastReadFilled_ = n == NetLimits::kReadBufferBytes;
    const bool goOn = onRead();
    // Counted once cut and queued: a test that sees the count knows the chunk's effect is in the queue.
    receivedBytes_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_acq_rel);
    return goOn;
}

// Reader thread. True when connected; otherwise the outcome has been reported (or the attempt was given up because
// of a stop request) and the reader must end.
bool QMSocketThread::initSocket()
{
    if (stop_.load(std::memory_order_acquire)) {
        clear();
        return false;
    }
    auto prepare = [this] {
        if (!socket_.create()) {
            return false;
        }
        socket_.setSoRcvbuf(NetLimits::kSocketRecvBufferBytes);
        socket_.setSoSendbuf(NetLimits::kSocketSendBufferBytes);
        socket_.setNoDelay(true);
        return true;
    };

    int result = QMSocket::kConnectFailed;
    if (host_.empty()) {
        if (!prepare()) {
            endWithEvent(SocketStatus_Error);
            return false;
        }
        result = socket_.connect();
    } else {
        // Each resolved address in the resolver's order, on a fresh socket of its family.
        bool created = false;
        for (const std::string& address : QMSocket::getIpAddress(host_)) {
            if (stop_.load(std::memory_order_acquire)) {
                result = QMSocket::kConnectCancelled;
                break;
            }
            socket_.setIp(address);
            if (!prepare()) {
                continue;
            }
            created = true;
            result = socket_.connect(address, socket_.port());
            if (result == QMSocket::kConnectOk || result == QMSocket::kConnectCancelled) {
                break;
            }
        }
        if (!created && result == QMSocket::kConnectFailed && !stop_.load(std::memory_order_acquire)) {
            // Resolved to nothing usable: no socket could be made at all.
            endWithEvent(SocketStatus_Error);
            return false;
        }
    }

    switch (result) {
    case QMSocket::kConnectOk: {
        bool dropped;
        {
            std::lock_guard lock(queueMutex_);
            // A connect that completes after a stop request is dropped: the session has given this attempt up.
            dropped = stop_.load(std::memory_order_acquire);
            if (!dropped) {
                connected_.store(true, std::memory_order_release);
            }
        }
        if (dropped) {
            socket_.close();
            clear();
            return false;
        }
        return true;
    }
    case QMSocket::kConnectFailed:
        endWithEvent(SocketStatus_Timeout);
        return false;
    case QMSocket::kConnectWaitFailed:
        endWithEvent(SocketStatus_Error);
        return false;
    default: // cancelled by a stop request: nothing to report
        socket_.close();
        clear();
        return false;
    }
}

// Reader thread. Cuts every whole message out of the buffer. Probes are answered at once; game messages may be
// dropped by the background rule; the rest are queued in arrival order, a batch per chunk (one pool lock and one
// queue lock per chunk, not per message). False: the reader must end (the loss has been reported).
bool QMSocketThread::onRead()
{
    int background = -1; // the background switches, read once per chunk and only if a game message is in it
    for (;;) {
        frames_.clear();
        QMStreamCutter::Result cut = QMStreamCutter::Result::NeedMore;
        QMStreamCutter::Frame frame;
        while (frames_.size() < kMaxFramesPerBatch && (cut = cutter_.cut(frame)) == QMStreamCutter::Result::Message) {
            const tagNetMessageHead& head = frame.head;
            if (head.bMainID == NetMsg::kMainConnect && head.bAssistantID == NetMsg::kAssProbe) {
                answerProbe(); // a probe needs no record and is never queued
                continue;
            }
            if (head.bMainID == NetMsg::kMainGameNotify) {
                if (background < 0) {
                    background = backgroundDropActive() ? 1 : 0;
                }
                if (background == 1) {
                    droppedInBackground_.store(true, std::memory_order_release);
                    continue;
                }
            }
            frames_.push_back(frame);
        }
        if (cut == QMStreamCutter::Result::BadSize) {
            // A length that no record can hold: the stream cannot be followed any further. What was cut before it
            // would be discarded with the queue anyway.
            endWithLostRecord();
            return false;
        }
        if (!frames_.empty() && !queueFrames(0, frames_.size())) {
            return false;
        }
        if (stop_.load(std::memory_order_acquire)) {
            return true; // closed meanwhile: the loop ends quietly, the rest is never cut
        }
        if (pollHeld_) {
            return true; // polled: the flow control stopped the queuing; the poller resumes it (pollResume)
        }
        if (cut == QMStreamCutter::Result::NeedMore) {
            return true;
        }
        // The batch was full: cut on.
    }
}

// Reader thread. Queues frames_ in groups: wait for room in the queue, take the group's records (one pool lock),
// fill them, queue them (one queue lock) and tell the delegate.
bool QMSocketThread::queueFrames(std::size_t from, std::size_t count)
{
    for (std::size_t first = from; first < count; first += kFillGroup) {
        const std::size_t n = count - first < kFillGroup ? count - first : kFillGroup;
        if (poller_ != nullptr) {
            // Polled: this thread is also the one that hands the records out, so it cannot wait for room. It
            // keeps the rest of the frames (the buffer is not touched while the reads are held) and stops.
            if (outstanding_.load(std::memory_order_acquire) + n > NetLimits::kQueueHighWaterRecords) {
                pollNextFrame_ = first;
                pollHeld_ = true;
                return true;
            }
        } else if (!waitForRoom(n)) {
            return true; // closed meanwhile: the loop sees the stop flag and ends quietly
        }
        const std::size_t got = QMSocketMessage::takeMessagesToFill(newRecords_.data(), n);
        if (got < n) {
            // No record for a complete message: the connection is treated as lost.
            QMSocketMessage::releaseMessages(newRecords_.data(), got);
            endWithLostRecord();
            return false;
        }
        // The records' first lines were last read by the UI thread (on another core): ask for them, for writing, a
        // few records ahead, so that those transfers overlap instead of each stalling its record's fill.
        constexpr std::size_t kAhead = 6;
        for (std::size_t i = 0; i < n && i < kAhead; ++i) {
            __builtin_prefetch(newRecords_[i], 1);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                __builtin_prefetch(newRecords_[i + kAhead], 1);
            }
            const QMStreamCutter::Frame& frame = frames_[first + i];
            QMSocketMessage* record = newRecords_[i];
            const KeySlot& key = keyOf(frame.head.bMainID, frame.head.bAssistantID);
            record->setMessage(frame.head, frame.body, frame.bodySize, key.key, key.length);
            record->status = SocketStatus_Message;
        }
        std::lock_guard lock(queueMutex_);
        if (stop_.load(std::memory_order_acquire)) {
            // Closed while this chunk was being cut: the session has given the connection up.
            QMSocketMessage::releaseMessages(newRecords_.data(), n);
            return true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            pushLocked(Entry{newRecords_[i], SocketStatus_Message});
        }
        outstanding_.fetch_add(n, std::memory_order_acq_rel);
        notifyQueued(); // under the queue lock, as for every received message
    }
    return true;
}

// Reader thread.
const QMSocketThread::KeySlot& QMSocketThread::keyOf(std::uint32_t mainId, std::uint32_t assistantId)
{
    KeySlot& slot = keys_[(mainId * 31u + assistantId) & 15u];
    if (slot.length == 0 || slot.mainId != mainId || slot.assistantId != assistantId) {
        slot.mainId = mainId;
        slot.assistantId = assistantId;
        slot.length = static_cast<std::uint8_t>(QMSocketMessage::formatSelectorKey(mainId, assistantId, slot.key));
    }
    return slot;
}

// Reader thread. Waits while `n` more records would put more than the high-water mark outstanding (queued, or
// taken by the UI thread and not yet given back); the UI thread's releases (or a close) wake it, and it looks at
// the stop flag at least once per wait length. False: a stop was requested.
bool QMSocketThread::waitForRoom(std::size_t n)
{
    std::unique_lock lock(queueMutex_.native());
    while (outstanding_.load(std::memory_order_acquire) + n > NetLimits::kQueueHighWaterRecords &&
           !stop_.load(std::memory_order_acquire)) {
        readerWaiting_ = true;
        drained_.wait_for(lock, waitLength_);
    }
    readerWaiting_ = false;
    return !stop_.load(std::memory_order_acquire);
}

// Reader thread.
void QMSocketThread::answerProbe()
{
    const std::atomic<std::int32_t>* source = probeCode_.load(std::memory_order_acquire);
    const std::int32_t code =
        source != nullptr ? source->load(std::memory_order_acquire) : QMSocketProtocolData::kNoCheckCode;
    if (code == QMSocketProtocolData::kNoCheckCode) {
        return; // before the handshake the server gets no answer
    }
    tagNetMessageHead head;
    head.uTotalSize = static_cast<std::uint32_t>(NetLimits::kHeadBytes);
    head.bMainID = NetMsg::kMainConnect;
    head.bAssistantID = NetMsg::kAssProbe;
    head.bHandleCode = 0;
    head.bCheckCode = static_cast<std::uint32_t>(code);
    std::uint8_t bytes[NetLimits::kHeadBytes];
    head.write(bytes);
    send(bytes, static_cast<int>(sizeof bytes));
}

// Reader thread: the connection ended with `status` (connect failure, or lost). Unless a stop request came first
// (a deliberate close reports nothing), the event is queued and the delegate told.
void QMSocketThread::endWithEvent(emSocketStatus status)
{
    bool queued = false;
    {
        std::lock_guard lock(queueMutex_);
        // The flags drop before the record becomes visible, so a session that reopens from inside its disconnect
        // handler is not refused as "still connected".
        connected_.store(false, std::memory_order_release);
        if (!stop_.exchange(true, std::memory_order_acq_rel)) {
            pushLocked(Entry{nullptr, status});
            queued = true;
        }
    }
    if (queued) {
        notifyQueued();
    }
    closeSocket();
    clear();
}

// Reader thread: a complete message could not be held (no record, or a length no record can hold). Every queued
// record is given back, one SocketStatus_Disconnect is queued, and the connection ends.
void QMSocketThread::endWithLostRecord()
{
    bool queued = false;
    {
        std::lock_guard lock(queueMutex_);
        connected_.store(false, std::memory_order_release);
        if (!stop_.exchange(true, std::memory_order_acq_rel)) {
            discardQueueLocked();
            pushLocked(Entry{nullptr, SocketStatus_Disconnect});
            queued = true;
        }
    }
    if (queued) {
        notifyQueued();
    }
    closeSocket();
    clear();
}

// Reader thread (or the polling thread).
void QMSocketThread::clear()
{
    connected_.store(false, std::memory_order_release);
    stop_.store(true, std::memory_order_release);
    cutter_.clear();
    frames_.clear();
    pollHeld_ = false;
    pollNextFrame_ = 0;
}

// Reader thread (or the polling thread).
void QMSocketThread::notifyQueued()
{
    if (poller_ != nullptr) {
        pollQueued_ = true;
    }
    if (delegate_ != nullptr) {
        delegate_->onReadComplete();
    }
}

// Reader thread (or the polling thread, which leaves the poller first).
void QMSocketThread::closeSocket()
{
    if (pollAttached_) {
        poller_->detach(*this, socket_.descriptor());
    }
    socket_.close();
}

// ---- Polled (the thread that calls QMSocketPoller::poll() stands in for the reader) --------------------------------

bool QMSocketThread::startPolled(const std::string& ip, const std::string& host, int port)
{
    if (connected() || pollAttached_) {
        return true; // connected, or still connecting: that attempt stands
    }
    {
        std::lock_guard lock(queueMutex_);
        stop_.store(false, std::memory_order_release);
    }
    cutter_.clear();
    frames_.clear();
    pollHeld_ = false;
    pollNextFrame_ = 0;
    std::string address = ip;
    if (!host.empty()) {
        // Resolved here, on the polling thread; the first address is the one tried.
        socket_.setHost(host);
        const std::vector<std::string> addresses = QMSocket::getIpAddress(host);
        address = addresses.empty() ? std::string() : addresses.front();
    }
    socket_.setIp(address);
    socket_.setPort(port);
    if (address.empty() || !poller_->valid() || !socket_.create()) {
        endWithEvent(SocketStatus_Error);
        return true;
    }
    socket_.setSoRcvbuf(NetLimits::kSocketRecvBufferBytes);
    socket_.setSoSendbuf(NetLimits::kSocketSendBufferBytes);
    socket_.setNoDelay(true);
    const int result = socket_.beginConnect();
    if (result == QMSocket::kConnectFailed) {
        endWithEvent(SocketStatus_Timeout);
        return true;
    }
    if (result != QMSocket::kConnectOk && result != QMSocket::kConnectPending) {
        endWithEvent(SocketStatus_Error);
        return true;
    }
    pollConnecting_ = result == QMSocket::kConnectPending;
    if (!poller_->attach(*this, socket_.descriptor(), pollConnecting_)) {
        endWithEvent(SocketStatus_Error);
        return true;
    }
    if (pollConnecting_) {
        pollDeadline_ = std::chrono::steady_clock::now() + NetLimits::kConnectTimeout;
    } else {
        pollConnected();
    }
    return true;
}

void QMSocketThread::pollConnected()
{
    {
        std::lock_guard lock(queueMutex_);
        connected_.store(true, std::memory_order_release);
    }
    pollDeadline_ = std::chrono::steady_clock::now() + idleWaits_ * waitLength_;
}

bool QMSocketThread::pollReady(bool hangUp)
{
    pollQueued_ = false;
    if (pollConnecting_) {
        pollConnecting_ = false;
        if (socket_.finishConnect() != QMSocket::kConnectOk) {
            poller_->detach(*this, -1); // closed already, which took it out of the epoll set
            endWithEvent(SocketStatus_Timeout);
            return pollQueued_;
        }
        poller_->watch(*this, socket_.descriptor(), true);
        pollConnected();
        return pollQueued_;
    }
    if (pollHeld_) {
        return false;
    }
    // Never more than one buffer's worth, with what is left of a partial message: the records of one read stay
    // within what one chunk of the reader can make.
    const std::size_t room =
        NetLimits::kReadBufferBytes - std::min(cutter_.buffered(), NetLimits::kMaxRecvMessageBytes);
    std::uint8_t* into = cutter_.prepare(room);
    const int n = socket_.recvNow(into, static_cast<int>(room));
    if (n > 0) {
        pollDeadline_ = std::chrono::steady_clock::now() + idleWaits_ * waitLength_;
        if (takeChunk(static_cast<std::size_t>(n)) && pollHeld_) {
            poller_->watch(*this, socket_.descriptor(), false); // no reads until the records are handed out
        }
        return pollQueued_;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !hangUp) {
        return false;
    }
    endWithEvent(SocketStatus_Disconnect); // the peer closed, or the connection failed
    return pollQueued_;
}

bool QMSocketThread::pollResume()
{
    if (!pollHeld_ ||
        outstanding_.load(std::memory_order_acquire) + 2 * kFillGroup > NetLimits::kQueueHighWaterRecords) {
        return false;
    }
    pollQueued_ = false;
    pollHeld_ = false;
    const std::size_t count = frames_.size();
    if (!queueFrames(pollNextFrame_, count)) {
        return pollQueued_; // lost (reported)
    }
    if (!pollHeld_ && !stop_.load(std::memory_order_acquire) && onRead() && !pollHeld_ &&
        !stop_.load(std::memory_order_acquire)) {
        // Every message of the buffer is queued: read on. The idle limit starts again, as the reader's waits do.
        poller_->watch(*this, socket_.descriptor(), true);
        pollDeadline_ = std::chrono::steady_clock::now() + idleWaits_ * waitLength_;
    }
    return pollQueued_;
}

bool QMSocketThread::pollLimits(std::chrono::steady_clock::time_point now)
{
    if (pollHeld_ || now < pollDeadline_) {
        return false;
    }
    pollQueued_ = false;
    // A connect that took too long is a time-out, as the reader's connect limit; a silent server a lost
    // connection, as the reader's idle waits.
    endWithEvent(pollConnecting_ ? SocketStatus_Timeout : SocketStatus_Disconnect);
    pollConnecting_ = false;
    return pollQueued_;
}

} // namespace QM
