#pragma once
// TcpLink: a ClientLink on an asio TCP socket. Reads in chunks into the link's cutter, writes queued messages one
// after another, and closes the link on any socket error or when the client reads so slowly that more than
// limits::kMaxQueuedSendBytes wait to be sent.
//
// Thread safety: the io_context's thread only (start() may also be called before that thread runs).
// Lifetime: kept alive by its own pending reads and writes and by its owners' shared_ptrs.

#include "server/net/ClientLink.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <deque>

namespace velmora::server {

class TcpLink final : public ClientLink
{
public:
    TcpLink(asio::ip::tcp::socket socket, asio::io_context& io, TimerQueue& timers, MessageHandler& handler,
            Handshake handshake, std::string name);
    ~TcpLink() override;

    // Sends the connect message and starts reading.
    void start();

protected:
    void writeBytes(std::vector<std::uint8_t> bytes) override;
    void shutdownTransport() override;

private:
    void readMore();
    void writeNext();

    asio::ip::tcp::socket socket_;
    std::array<std::uint8_t, 8192> readBuffer_{};
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
};

} // namespace velmora::server
