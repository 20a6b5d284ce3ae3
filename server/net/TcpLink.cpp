#include "server/net/TcpLink.h"

#include "server/core/ServerLimits.h"

#include <asio/write.hpp>

namespace velmora::server {

static_assert(limits::kReadChunkBytes == 8192, "the read buffer is one read chunk");

TcpLink::TcpLink(asio::ip::tcp::socket socket, asio::io_context& io, TimerQueue& timers, MessageHandler& handler,
                 Handshake handshake, std::string name)
    : ClientLink(io, timers, handler, handshake, std::move(name)), socket_(std::move(socket))
{
    std::error_code ec;
    const asio::ip::tcp::endpoint peer = socket_.remote_endpoint(ec);
    if (!ec) {
        const asio::ip::address a = peer.address();
        std::uint32_t v4 = 0;
        if (a.is_v4()) {
            v4 = a.to_v4().to_uint();
        } else if (a.is_v6() && a.to_v6().is_v4_mapped()) {
            v4 = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_uint();
        }
        setRemote(a.to_string(), v4);
    }
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

TcpLink::~TcpLink() = default;

void TcpLink::start()
{
    sendConnectMessage();
    readMore();
}

void TcpLink::readMore()
{
    if (!isOpen()) {
        return;
    }
    auto self = std::static_pointer_cast<TcpLink>(shared_from_this());
    socket_.async_read_some(asio::buffer(readBuffer_), [self](const std::error_code& ec, std::size_t n) {
        if (ec) {
            self->close(ec == asio::error::eof ? "the client closed the connection" : "connection lost");
            return;
        }
        self->receive(self->readBuffer_.data(), n);
        self->readMore();
    });
}

void TcpLink::writeBytes(std::vector<std::uint8_t> bytes)
{
    queuedBytes_ += bytes.size();
    queue_.push_back(std::move(bytes));
    if (queuedBytes_ > limits::kMaxQueuedSendBytes) {
        close("the client does not read what it is sent");
        return;
    }
    if (!writing_) {
        writeNext();
    }
}

void TcpLink::writeNext()
{
    if (queue_.empty() || !isOpen()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto self = std::static_pointer_cast<TcpLink>(shared_from_this());
    asio::async_write(socket_, asio::buffer(queue_.front()), [self](const std::error_code& ec, std::size_t) {
        if (!self->isOpen()) {
            // Closed meanwhile: the buffer was kept for this write; nothing more goes out.
            self->writing_ = false;
            self->queue_.clear();
            self->queuedBytes_ = 0;
            return;
        }
        self->queuedBytes_ -= self->queue_.front().size();
        self->queue_.pop_front();
        if (ec) {
            self->writing_ = false;
            self->close("connection lost while sending");
            return;
        }
        self->writeNext();
    });
}

void TcpLink::shutdownTransport()
{
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    if (!writing_) {
        queue_.clear(); // a write under way still reads its buffer; its handler empties the queue
        queuedBytes_ = 0;
    }
}

} // namespace velmora::server
