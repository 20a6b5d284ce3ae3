#pragma once
// TcpLink: a ClientLink on an asio TCP socket. Reads in chunks into the link's cutter. Writes are gathered: every
// message sent during one turn of the event loop (EventTurn) is appended to one buffer, and the buffer goes out in
// one write when the turn ends (or when the write before it has finished), so a burst of messages to a client costs
// one system call instead of one each, and the bytes and their order are exactly those of the messages one after
// another.
//
// Memory: the link holds at most two buffers (one being written, one filling); queuedBytes() counts what they hold
// (their capacity, not only their contents), and a link whose count passes its send limit is closed as a client that
// does not read what it is sent. A buffer that grew past limits::kKeptSendBufferBytes is given back once written.
//
// Thread safety: the io_context's thread only (start() may also be called before that thread runs).
// Lifetime: kept alive by its own pending reads and writes and by its owners' shared_ptrs.

#include "server/core/EventTurn.h"
#include "server/net/ClientLink.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <vector>

namespace velmora::server {

class TcpLink final : public ClientLink, public EventTurn::Flushable
{
public:
    // `sendLimit`: bytes of unsent output (queuedBytes()) past which the link is closed.
    TcpLink(asio::ip::tcp::socket socket, asio::io_context& io, TimerQueue& timers, MessageHandler& handler,
            Handshake handshake, std::string name, Limits limits, LogLimiter* logs, std::size_t sendLimit);
    ~TcpLink() override;

    // Sends the connect message and starts reading.
    void start();

    std::size_t queuedBytes() const override { return pending_.capacity() + writing_.capacity(); }
    // Writes handed to the socket since the start (for the benchmarks and tests of the gathering).
    std::uint64_t writes() const { return writes_; }

protected:
    void writeMessage(const std::uint8_t* head, std::size_t headSize, const void* body, std::size_t size) override;
    void shutdownTransport() override;

private:
    void readMore();
    void flush();
    void endOfTurn() override;

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    std::size_t sendLimit_;
    std::array<std::uint8_t, 8192> readBuffer_{};
    std::vector<std::uint8_t> pending_; // messages sent since the last write began
    std::vector<std::uint8_t> writing_; // the bytes of the write in flight
    bool inFlight_ = false;             // a write is in flight
    bool flushPosted_ = false;
    std::uint64_t writes_ = 0;
};

} // namespace velmora::server
