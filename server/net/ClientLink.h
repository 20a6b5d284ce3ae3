#pragma once
// ClientLink: one client connection as the servers see it, independent of the socket underneath: the seed and check
// code of its handshake, the cutting of its byte stream into messages, the connection-level messages (probes and
// heartbeats), the refusal of bad input, and the sending of messages. TcpLink puts it on an asio socket; tests and
// the fuzz target put it on a fake transport and feed bytes straight into receive().
//
// Input rules (one place for every server):
//   - a header announcing fewer than 20 or more than 4116 bytes breaks the stream: the link is closed;
//   - a message whose check code is not the connection's is refused;
//   - main id 1 is the link's own: 1/1 (probe answer) is noted, 1/2 (heartbeat) is answered with 1/2, any other
//     main-1 message, and any main-1 message with a body, is refused;
//   - everything else goes to the MessageHandler, which refuses what it does not know;
//   - a link that has more than limits::kMaxRefusalsPerWindow refusals within limits::kRefusalWindow is closed
//     (a flood of nonsense). Each refusal reason is logged once per link (and, across links, through the
//     LogLimiter: one line with a count for a flood of links);
//   - every message counts against the link's budget of messages per minute (Limits); a message past it is refused,
//     so a flood closes its sender;
//   - a heartbeat is not answered while the link has more than Limits::relayDropBytes unsent: a peer that reads
//     nothing gets nothing more for its heartbeats.
//
// Output: send() queues a message for the transport; sendRelay() queues a message relayed from another user (chat,
// voice), which is dropped for a receiver that has more than Limits::relayDropBytes unsent, so that a slow reader
// loses chat before it loses a game message and is not cut off by another user's talk.
//
// Thread safety: the io_context's thread only. Distinct objects: safe.
// Lifetime: links are held by shared_ptr (the service, the handler's sessions, queued callbacks); the handler and
// the timer queue must outlive every link that may still call them.

#include "network/tagNetMessageHead.h"
#include "network/QMStreamCutter.h"
#include "server/core/LogLimiter.h"
#include "server/core/RateBudget.h"
#include "server/core/TimerQueue.h"
#include "server/net/CheckCode.h"

#include <asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

class ClientLink;

class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    // A message whose check code was right and whose main id is not 1. `body` is valid only during the call.
    virtual void onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                           std::size_t size) = 0;
    // The link has closed, for any reason. Called once, from the io_context's queue (never from inside a call on the
    // link), after its last onMessage.
    virtual void onClosed(ClientLink& link) = 0;
};

// What one link may do (ServerConfig's settings of the same names; 0 = no limit).
struct LinkLimits
{
    int messagesPerMinute = 0;
    std::size_t relayDropBytes = 64 * 1024;
};

class ClientLink : public std::enable_shared_from_this<ClientLink>
{
public:
    struct Handshake
    {
        CheckRule rule = CheckRule::Room;
        std::uint32_t seed = 0;
        std::uint32_t code = 0; // what the client must put in bCheckCode
    };

    using Limits = LinkLimits;

    // `name` ("platform", "room 1", ...) prefixes the link's log lines; it is copied. `logs` (may be null) limits
    // the lines of floods.
    ClientLink(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, Handshake handshake, std::string name,
               Limits limits = {}, LogLimiter* logs = nullptr);
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;
    virtual ~ClientLink();

    std::uint64_t id() const { return id_; }
    bool isOpen() const { return open_; }
    const std::string& remoteAddress() const { return remoteAddress_; }
    // The peer's IPv4 address as a number, most significant byte first (0 for IPv6 and fakes).
    std::uint32_t remoteIPv4() const { return remoteIPv4_; }
    const Handshake& handshake() const { return handshake_; }
    TimerQueue::Duration lastReceive() const { return lastReceive_; }
    TimerQueue::Duration opened() const { return opened_; }
    // Set by the server once the link's login (or room login) is accepted: until then the link has the login
    // deadline of its service.
    void markLoggedIn() { loggedIn_ = true; }
    bool loggedIn() const { return loggedIn_; }
    // Bytes of output the transport holds and has not yet written (its buffers' memory).
    virtual std::size_t queuedBytes() const { return 0; }
    std::uint64_t relaysDropped() const { return relaysDropped_; }
    std::uint64_t messagesReceived() const { return received_; }
    std::uint64_t messagesSent() const { return sent_; }

    // Sends one message. `body` is read during the call only; a body longer than the client's 4096 bytes is a
    // programming error: it is logged and not sent. Nothing is sent on a closed link.
    void send(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const void* body,
              std::size_t size);
    void send(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode = 0)
    {
        send(mainId, assistantId, handleCode, nullptr, 0);
    }
    template <class Record>
    void sendRecord(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const Record& record)
    {
        send(mainId, assistantId, handleCode, &record, sizeof(Record));
    }

    // A message relayed from another user (chat, voice): dropped, and false, while this link has more than
    // Limits::relayDropBytes unsent.
    bool sendRelay(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const void* body,
                   std::size_t size);

    // The connect message {0, seed} (main 1, assistant 3), sent first on every link.
    void sendConnectMessage();
    // A probe (main 1, assistant 1); the client answers it with its check code.
    void sendProbe();

    // Refuses the message being handled: logs `reason` (a text without secrets) once per link and counts towards the
    // flood limit, which closes the link. Nothing is sent back.
    void refuse(std::string_view reason);

    // Closes the link; `reason` is logged. Later calls do nothing. The handler hears onClosed from the queue.
    void close(const char* reason);

    // The transport's input: bytes in stream order. Whole messages are checked and dispatched before it returns,
    // until the link closes.
    void receive(const std::uint8_t* data, std::size_t size);

protected:
    void setRemote(std::string address, std::uint32_t ipv4);
    // The transport's output side: one whole message, its header then its body (`body` may be null for 0 bytes),
    // both read during the call only.
    virtual void writeMessage(const std::uint8_t* head, std::size_t headSize, const void* body, std::size_t size) = 0;
    // Ends the transport (the link is already marked closed).
    virtual void shutdownTransport() = 0;

private:
    void handle(const QM::tagNetMessageHead& head, const std::uint8_t* body, std::size_t size);
    // Logs `text` unless the LogLimiter holds back lines of `kind`.
    void logLimited(bool warning, const std::string& kind, const std::string& text);

    asio::io_context& io_;
    TimerQueue& timers_;
    MessageHandler& handler_;
    Handshake handshake_;
    std::string name_;
    std::uint64_t id_;
    std::string remoteAddress_ = "-";
    std::uint32_t remoteIPv4_ = 0;
    QM::QMStreamCutter cutter_;
    bool open_ = true;
    TimerQueue::Duration lastReceive_{0};
    TimerQueue::Duration refusalWindowStart_{0};
    int refusalsInWindow_ = 0;
    std::vector<std::string> loggedRefusals_;
    std::uint64_t received_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t relaysDropped_ = 0;
    Limits limits_;
    LogLimiter* logs_;
    RateBudget messages_;
    TimerQueue::Duration opened_{0};
    bool loggedIn_ = false;
};

} // namespace velmora::server
