#include "network/QMSocketThread.h"

#include "engine/Configuration.h"
#include "network/QMSocketProtocolData.h"

#include <cerrno>

namespace QM {

namespace {

// The room server's family of game notifications, dropped while the application is in the background and the
// web switch "bControl" asks for it.
constexpr std::uint32_t kGameNotifyMainId = 180;
constexpr std::uint32_t kConnectionMainId = 1;
constexpr std::uint32_t kProbeAssistantId = 1;

bool backgroundDropActive()
{
    const engine::Configuration& config = engine::Configuration::shared();
    return config.getBool("bEnterBackground", false) && config.getBool("bControl", false);
}

} // namespace

QMSocketThread::QMSocketThread(ISocketEventDelegate* delegate, int idleWaits, std::chrono::milliseconds waitLength)
    : delegate_(delegate), idleWaits_(idleWaits > 0 ? idleWaits : 1),
      waitLength_(waitLength.count() > 0 ? waitLength : NetLimits::kWaitLength), ring_(NetLimits::kPoolMaxBlocks + 16),
      readBuffer_(NetLimits::kReadBufferBytes)
{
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
    tagKind_.store(tag == "platform" ? Tag::Platform
                   : tag == "game"   ? Tag::Game
                                     : Tag::Other,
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
    {
        std::lock_guard lock(queueMutex_);
        wasConnected = connected_.exchange(false, std::memory_order_acq_rel);
        stop_.store(true, std::memory_order_release);
        discardQueueLocked();
    }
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

std::size_t QMSocketThread::queuedCount() const
{
    std::lock_guard lock(queueMutex_);
    return count_;
}

bool QMSocketThread::popFront(Entry& entry)
{
    std::lock_guard lock(queueMutex_);
    if (count_ == 0) {
        return false;
    }
    entry = ring_[head_];
    ring_[head_] = Entry{};
    head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
    --count_;
    return true;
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
        QMSocketMessage::releaseMessage(entry.record); // pool lock inside the queue lock: the allowed order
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
        const int n = socket_.recv(readBuffer_.data(), static_cast<int>(readBuffer_.size()));
        if (n > 0) {
            const bool goOn = onRead(readBuffer_.data(), static_cast<std::size_t>(n));
            // Counted once cut and queued: a test that sees the count knows the chunk's effect is in the queue.
            receivedBytes_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_acq_rel);
            if (!goOn) {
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

// Reader thread. False: the reader must end (the loss has been reported, or a stop request was seen).
bool QMSocketThread::onRead(const std::uint8_t* bytes, std::size_t length)
{
    cutter_.append(bytes, length);
    QMStreamCutter::Frame frame;
    for (;;) {
        const QMStreamCutter::Result cut = cutter_.cut(frame);
        if (cut == QMStreamCutter::Result::NeedMore) {
            return true;
        }
        if (cut == QMStreamCutter::Result::BadSize) {
            // A length that no record can hold: the stream cannot be followed any further.
            endWithLostRecord();
            return false;
        }
        QMSocketMessage* record = QMSocketMessage::getMessage();
        if (record == nullptr) {
            endWithLostRecord();
            return false;
        }
        record->setMessage(frame.head, frame.body, frame.bodySize);
        record->status = SocketStatus_Message;

        if (frame.head.bMainID == kConnectionMainId && frame.head.bAssistantID == kProbeAssistantId) {
            QMSocketMessage::releaseMessage(record);
            answerProbe();
            continue;
        }
        // The configuration is read only for the one family the rule concerns: the outcome is the same, and other
        // messages pay no lookups.
        if (frame.head.bMainID == kGameNotifyMainId && backgroundDropActive()) {
            QMSocketMessage::releaseMessage(record);
            droppedInBackground_.store(true, std::memory_order_release);
            continue;
        }
        std::lock_guard lock(queueMutex_);
        if (stop_.load(std::memory_order_acquire)) {
            // Closed while this chunk was being cut: the session has given the connection up.
            QMSocketMessage::releaseMessage(record);
            return true; // the loop sees the stop flag and ends quietly
        }
        pushLocked(Entry{record, SocketStatus_Message});
        if (delegate_ != nullptr) {
            delegate_->onReadComplete();
        }
    }
}

// Reader thread.
void QMSocketThread::answerProbe()
{
    std::int32_t code = QMSocketProtocolData::kNoCheckCode;
    switch (tagKind_.load(std::memory_order_acquire)) {
    case Tag::Platform:
        code = QMSocketProtocolData::PlatformCheckCode.load(std::memory_order_acquire);
        break;
    case Tag::Game:
        code = QMSocketProtocolData::GameCheckCode.load(std::memory_order_acquire);
        break;
    case Tag::Other:
        break;
    }
    if (code == QMSocketProtocolData::kNoCheckCode) {
        return; // before the handshake the server gets no answer
    }
    tagNetMessageHead head;
    head.uTotalSize = static_cast<std::uint32_t>(NetLimits::kHeadBytes);
    head.bMainID = kConnectionMainId;
    head.bAssistantID = kProbeAssistantId;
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
    if (queued && delegate_ != nullptr) {
        delegate_->onReadComplete();
    }
    socket_.close();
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
    if (queued && delegate_ != nullptr) {
        delegate_->onReadComplete();
    }
    socket_.close();
    clear();
}

// Reader thread.
void QMSocketThread::clear()
{
    connected_.store(false, std::memory_order_release);
    stop_.store(true, std::memory_order_release);
    cutter_.clear();
}

} // namespace QM
