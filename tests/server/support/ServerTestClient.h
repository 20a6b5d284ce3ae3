#pragma once
// ServerTestClient: a blocking client of the reference servers over loopback TCP, for tests. It reads the server's
// connect message, derives the check code with the client's rule, answers probes by itself, and sends and reads
// framed messages with time-outs, so that a test never hangs.
//
// Thread safety: one thread at a time.

#include "network/tagNetMessageHead.h"
#include "server/net/CheckCode.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velmora::server::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

struct Message
{
    QM::tagNetMessageHead head;
    Bytes body;

    std::uint32_t mainId() const { return head.bMainID; }
    std::uint32_t assistantId() const { return head.bAssistantID; }
    std::uint32_t handleCode() const { return head.bHandleCode; }
    bool is(std::uint32_t mainId, std::uint32_t assistantId) const
    {
        return head.bMainID == mainId && head.bAssistantID == assistantId;
    }
    template <class Record>
    Record as() const
    {
        Record r{};
        std::memcpy(static_cast<void*>(&r), body.data(), body.size() < sizeof r ? body.size() : sizeof r);
        return r;
    }
};

class ServerTestClient
{
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    struct Options
    {
        // The local address the connection comes from (any of 127.0.0.0/8 reaches the server on loopback), so that
        // a test can be several peers; null: the system's choice (127.0.0.1).
        const char* source = nullptr;
        // SO_RCVBUF before the connection, 0 = the system's: a small one makes a client that does not read fill
        // the server's queue for it sooner.
        int receiveBuffer = 0;
    };

    // Connects to 127.0.0.1:port and reads the connect message (check() tells whether it came).
    ServerTestClient(int port, CheckRule rule, std::int64_t key, std::int64_t divisor);
    ServerTestClient(int port, CheckRule rule, std::int64_t key, std::int64_t divisor, Options options);
    ~ServerTestClient();
    ServerTestClient(const ServerTestClient&) = delete;
    ServerTestClient& operator=(const ServerTestClient&) = delete;

    bool handshaken() const { return handshaken_; }
    std::uint32_t seed() const { return seed_; }
    std::uint32_t checkCode() const { return checkCode_; }
    const Message& connectMessage() const { return connect_; }

    // One message with the connection's check code (or `checkCode` when given).
    bool send(std::uint32_t mainId, std::uint32_t assistantId, const void* body = nullptr, std::size_t size = 0,
              std::optional<std::uint32_t> checkCode = std::nullopt);
    bool send(std::uint32_t mainId, std::uint32_t assistantId, const Bytes& body)
    {
        return send(mainId, assistantId, body.data(), body.size());
    }
    template <class Record>
    bool sendRecord(std::uint32_t mainId, std::uint32_t assistantId, const Record& r)
    {
        return send(mainId, assistantId, &r, sizeof r);
    }
    bool sendRaw(const Bytes& bytes);

    // The next message (probes are answered and skipped unless `keepProbes`); nothing on time-out or close.
    std::optional<Message> read(std::chrono::milliseconds timeout = kTimeout, bool keepProbes = false);
    // Reads until a message with these ids; the messages before it go to `skipped` when given.
    std::optional<Message> waitFor(std::uint32_t mainId, std::uint32_t assistantId,
                                   std::chrono::milliseconds timeout = kTimeout,
                                   std::vector<Message>* skipped = nullptr);
    // Every message that arrives until the connection is silent for `quiet`.
    std::vector<Message> drain(std::chrono::milliseconds quiet = 100ms);
    // True when the server closes the connection within the time-out.
    bool closedByServer(std::chrono::milliseconds timeout = kTimeout);
    bool isOpen() const { return fd_ >= 0 && !eof_; }
    void close();

    // Every message read so far (probes excluded), for conformance checks.
    const std::vector<Message>& history() const { return history_; }

private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    bool eof_ = false;
    bool handshaken_ = false;
    CheckRule rule_;
    std::int64_t key_;
    std::int64_t divisor_;
    std::uint32_t seed_ = 0;
    std::uint32_t checkCode_ = 0;
    Message connect_;
    Bytes buffer_;
    std::vector<Message> history_;
};

// The lower-case hex MD5 of a password, as the client sends it.
std::string digestOf(const std::string& password);

} // namespace velmora::server::test
