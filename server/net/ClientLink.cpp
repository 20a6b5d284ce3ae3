/*
 * Carries one client connection's messages in both directions. Received bytes go through the
 * cutter, each whole message is charged to the budget, and handle() checks its code, answers the
 * connection's own messages and passes the rest to the handler. Outgoing messages get their head
 * in send(). Once open_ is false, sending, receiving and refusing do nothing, and the handler
 * hears of the close later, from the io queue.
 */
#include "server/net/ClientLink.h"

#include "base/QMLog.h"
#include "network/QMNetLimits.h"
#include "server/core/EventTurn.h"
#include "server/core/ServerLimits.h"

#include <asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace velmora::server {

namespace {

// Main id 1 on both servers: the connection's own messages.
constexpr std::uint32_t kMainConnect = 1;
constexpr std::uint32_t kAssProbe = 1;
constexpr std::uint32_t kAssHeartBeat = 2;
// The connect message's assistant id: neither the probe (1) nor the heartbeat answer (2) of the platform session.
constexpr std::uint32_t kAssConnect = 3;

// Starts at 1, so no link gets 0, and ids stay distinct in the process even for links made on
// different threads.
std::uint64_t nextLinkId()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace

ClientLink::ClientLink(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, Handshake handshake,
                       std::string name, Limits limits, LogLimiter* logs)
    : io_(io), timers_(timers), handler_(handler), handshake_(handshake), name_(std::move(name)), id_(nextLinkId()),
      cutter_(2 * (limits::kReadChunkBytes + QM::NetLimits::kMaxRecvMessageBytes)), lastReceive_(timers.now()),
      refusalWindowStart_(timers.now()), limits_(limits), logs_(logs), messages_(limits.messagesPerMinute),
      opened_(timers.now())
{}

void ClientLink::logLimited(bool warning, const std::string& kind, const std::string& text)
{
    std::uint64_t more = 0;
    // The key is name_ and kind without the link id, so links that share a name and a limiter
    // share the allowance. Without a limiter each line is written.
    if (logs_ != nullptr && !logs_->allow(name_ + ": " + kind, more)) {
        return;
    }
    const std::string line = text + LogLimiter::moreText(more);
    if (warning) {
        QM::QMLog::logWarning("%s", line.c_str());
    } else {
        QM::QMLog::logInfo("%s", line.c_str());
    }
}

ClientLink::~ClientLink() = default;

void ClientLink::setRemote(std::string address, std::uint32_t ipv4)
{
    remoteAddress_ = std::move(address);
    remoteIPv4_ = ipv4;
}

void ClientLink::send(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const void* body,
                      std::size_t size)
{
    if (!open_) {
        return;
    }
    if (size > QM::NetLimits::kMaxRecvBodyBytes) {
        QM::QMLog::logError("%s#%llu: message %u/%u of %zu bytes is longer than a client can hold; not sent",
                            name_.c_str(), static_cast<unsigned long long>(id_), mainId, assistantId, size);
        return;
    }
    std::uint8_t bytes[QM::NetLimits::kHeadBytes];
    QM::tagNetMessageHead head;
    head.uTotalSize = static_cast<std::uint32_t>(QM::NetLimits::kHeadBytes + size);
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    head.bHandleCode = handleCode;
    head.bCheckCode = 0;
    head.write(bytes);
    ++sent_;
    writeMessage(bytes, sizeof bytes, size > 0 ? body : nullptr, size);
}

// False means the message was dropped; a queue exactly at the limit still takes it. True only says
// that it reached send(), which still drops an oversized body.
bool ClientLink::sendRelay(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const void* body,
                           std::size_t size)
{
    if (!open_) {
        return false;
    }
    if (queuedBytes() > limits_.relayDropBytes) {
        ++relaysDropped_;
        return false;
    }
    send(mainId, assistantId, handleCode, body, size);
    return true;
}

void ClientLink::sendConnectMessage()
{
    // Four zero bytes, then the seed from which the client derives the code that handle() expects.
    std::uint8_t body[8] = {};
    QM::tagNetMessageHead::writeU32(body + 4, handshake_.seed);
    send(kMainConnect, kAssConnect, 0, body, sizeof body);
}

void ClientLink::sendProbe()
{
    send(kMainConnect, kAssProbe, 0);
}

void ClientLink::refuse(std::string_view reason)
{
    if (!open_) {
        return;
    }
    const std::string text(reason);
    // Each reason is offered to the log once per link, while there is room to remember it;
    // refusals that are not logged still count below.
    if (loggedRefusals_.size() < limits::kMaxLoggedRefusals &&
        std::find(loggedRefusals_.begin(), loggedRefusals_.end(), text) == loggedRefusals_.end()) {
        loggedRefusals_.push_back(text);
        logLimited(true, "refused: " + text,
                   name_ + "#" + std::to_string(id_) + " (" + remoteAddress_ + "): refused: " + text);
    }
    const TimerQueue::Duration now = timers_.now();
    if (now - refusalWindowStart_ >= limits::kRefusalWindow) {
        refusalWindowStart_ = now;
        refusalsInWindow_ = 0;
    }
    // The limit itself is still tolerated: were it 3, the fourth refusal in a window would close
    // the link.
    if (++refusalsInWindow_ > limits::kMaxRefusalsPerWindow) {
        close("too many refused messages");
    }
}

// The link must be owned by a shared_ptr: the posted task holds one, which keeps the link alive
// until the handler has been told.
void ClientLink::close(const char* reason)
{
    if (!open_) {
        return;
    }
    // Cleared first, so a nested call of close() returns at once and onClosed() is posted once.
    open_ = false;
    logLimited(false, std::string("closed: ") + reason,
               name_ + "#" + std::to_string(id_) + " (" + remoteAddress_ + "): closed: " + reason);
    cutter_.clear();
    shutdownTransport();
    // Told from the queue: the handler may be in the middle of a call on this link.
    asio::post(io_, [self = shared_from_this()] {
        const EventTurn turn;
        self->handler_.onClosed(*self);
    });
}

void ClientLink::receive(const std::uint8_t* data, std::size_t size)
{
    if (!open_) {
        return;
    }
    lastReceive_ = timers_.now();
    cutter_.append(data, size);
    QM::QMStreamCutter::Frame frame;
    // Handling a message may close the link; what is left in the buffer is then not read.
    while (open_) {
        const QM::QMStreamCutter::Result r = cutter_.cut(frame);
        if (r == QM::QMStreamCutter::Result::NeedMore) {
            return;
        }
        // Without a valid size the start of the next message is unknown, so the link is closed and
        // the message not just refused.
        if (r == QM::QMStreamCutter::Result::BadSize) {
            close("broken framing (a header announces fewer than 20 or more than 4116 bytes)");
            return;
        }
        ++received_;
        // Heartbeats are charged too. A message over the budget is dropped whole, and the loop
        // goes on with the next.
        if (!messages_.take(timers_.now())) {
            refuse("messages past the connection's budget");
            continue;
        }
        handle(frame.head, frame.body, frame.bodySize);
    }
}

void ClientLink::handle(const QM::tagNetMessageHead& head, const std::uint8_t* body, std::size_t size)
{
    if (head.bCheckCode != handshake_.code) {
        refuse("a message with a wrong check code");
        return;
    }
    // Main id 1 ends here and never reaches the handler; a probe without a body is accepted and
    // gets no answer.
    if (head.bMainID == kMainConnect) {
        if (size != 0) {
            refuse("a connection message with a body");
        } else if (head.bAssistantID == kAssHeartBeat) {
            // A peer that reads nothing gets no more answers queued for it.
            if (queuedBytes() <= limits_.relayDropBytes) {
                send(kMainConnect, kAssHeartBeat, 0);
            }
        } else if (head.bAssistantID != kAssProbe) {
            refuse("an unknown connection message");
        }
        return;
    }
    handler_.onMessage(*this, head, body, size);
}

} // namespace velmora::server
