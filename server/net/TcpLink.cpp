/*
 * Moves a link's bytes over an asio socket. One read is outstanding at a time: its handler passes
 * the chunk to receive() and then starts the next. Output gathers in pending_ through
 * writeMessage() until endOfTurn() calls flush(), which swaps it into writing_ and writes it; the
 * write's handler flushes again, so whatever gathered meanwhile follows. Closing ends both chains,
 * and the shared_ptr held by each handler keeps the object alive until that handler has run.
 */
#include "server/net/TcpLink.h"

#include "server/core/ServerLimits.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

namespace velmora::server {

static_assert(limits::kReadChunkBytes == 8192, "the read buffer is one read chunk");

TcpLink::TcpLink(asio::ip::tcp::socket socket, asio::io_context& io, TimerQueue& timers, MessageHandler& handler,
                 Handshake handshake, std::string name, Limits limits, LogLimiter* logs, std::size_t sendLimit)
    : ClientLink(io, timers, handler, handshake, std::move(name), limits, logs), io_(io), socket_(std::move(socket)),
      sendLimit_(sendLimit)
{
    std::error_code ec;
    const asio::ip::tcp::endpoint peer = socket_.remote_endpoint(ec);
    // A peer that has already gone has no endpoint: the link then keeps "-" and 0 as its address.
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
    // A fixed kernel send buffer: the kernel would otherwise grow it to megabytes for a peer that reads nothing,
    // memory that no queue limit of ours sees.
    socket_.set_option(asio::socket_base::send_buffer_size(static_cast<int>(limits::kSocketSendBufferBytes)), ec);
}

TcpLink::~TcpLink() = default;

// The link must already be owned by a shared_ptr, because readMore() calls shared_from_this(); the
// constructor could not do this.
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
        {
            // The turn's scope closes before the next read starts, so the answers that receive()
            // produced go out together.
            EventTurn turn;
            self->receive(self->readBuffer_.data(), n);
        }
        self->readMore();
    });
}

void TcpLink::writeMessage(const std::uint8_t* head, std::size_t headSize, const void* body, std::size_t size)
{
    pending_.insert(pending_.end(), head, head + headSize);
    if (size > 0) {
        const auto* p = static_cast<const std::uint8_t*>(body);
        pending_.insert(pending_.end(), p, p + size);
    }
    // Capacity is counted, so a link can be closed while its unsent bytes are still below the
    // limit.
    if (queuedBytes() > sendLimit_) {
        close("the client does not read what it is sent");
        return;
    }
    // A write in flight flushes again when it finishes, and a flush already posted takes this
    // message along, so neither case needs another.
    if (!inFlight_ && !flushPosted_) {
        // Everything sent until this turn of the event loop ends goes out in the same write.
        flushPosted_ = true;
        auto self = std::static_pointer_cast<TcpLink>(shared_from_this());
        if (EventTurn::active()) {
            EventTurn::atEnd(self);
        } else {
            asio::post(io_, [self] { self->endOfTurn(); });
        }
    }
}

void TcpLink::endOfTurn()
{
    flushPosted_ = false;
    flush();
}

void TcpLink::flush()
{
    // One write at a time: a second async_write started before the first completes could mix their
    // bytes in the stream.
    if (inFlight_ || pending_.empty() || !isOpen()) {
        return;
    }
    inFlight_ = true;
    // writing_ is empty here, so pending_ takes over its kept allocation and starts again from
    // nothing.
    writing_.swap(pending_);
    pending_.clear();
    ++writes_;
    auto self = std::static_pointer_cast<TcpLink>(shared_from_this());
    asio::async_write(socket_, asio::buffer(writing_), [self](const std::error_code& ec, std::size_t) {
        self->inFlight_ = false;
        self->writing_.clear();
        if (self->writing_.capacity() > limits::kKeptSendBufferBytes) {
            std::vector<std::uint8_t>().swap(self->writing_); // a burst's buffer is not kept for ever
        }
        if (!self->isOpen()) {
            std::vector<std::uint8_t>().swap(self->pending_);
            return;
        }
        if (ec) {
            self->close("connection lost while sending");
            return;
        }
        self->flush();
    });
}

void TcpLink::shutdownTransport()
{
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    std::vector<std::uint8_t>().swap(pending_);
    if (!inFlight_) {
        std::vector<std::uint8_t>().swap(writing_); // a write under way still reads its buffer; its handler frees it
    }
}

} // namespace velmora::server
