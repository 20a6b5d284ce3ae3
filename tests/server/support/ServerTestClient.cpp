/*
 * Runs one TCP connection over a single descriptor and a single receive buffer. Incoming bytes are
 * appended to buffer_ by fill(), and read() cuts complete frames off its front; waitFor() and
 * drain() are loops over read(). Outgoing messages get their 20-byte header in send() and leave
 * through sendRaw(). The constructor has to finish the first exchange before ordinary sends make
 * sense, because the check code in each header is computed from the seed in the connect message.
 */
#include "tests/server/support/ServerTestClient.h"

#include "common/util/MD5_CTX.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::server::test {

ServerTestClient::ServerTestClient(int port, CheckRule rule, std::int64_t key, std::int64_t divisor)
    : ServerTestClient(port, rule, key, divisor, Options{})
{}

// Nothing is thrown on failure. A socket, bind or connect error leaves fd_ at -1, and a missing or
// odd first message leaves handshaken_ false, so a test has to ask handshaken(). The wait for that
// message can block for up to kTimeout.
ServerTestClient::ServerTestClient(int port, CheckRule rule, std::int64_t key, std::int64_t divisor, Options options)
    : rule_(rule), key_(key), divisor_(divisor)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The size has to be set before connect(), since TCP agrees on its window scaling while the
    // connection is set up.
    if (options.receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
    }
    if (options.source != nullptr) {
        // The port stays zero, so the system picks a free one and only the address is fixed.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, options.source, &local.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Probes are kept here, so whichever message comes first is returned and judged below instead
    // of being skipped.
    const std::optional<Message> m = read(kTimeout, true);
    if (m && m->mainId() == 1 && m->assistantId() != 1 && m->body.size() == 8) {
        connect_ = *m;
        seed_ = QM::tagNetMessageHead::readU32(m->body.data() + 4);
        checkCode_ = CheckCode::of(rule_, seed_, key_, divisor_);
        handshaken_ = true;
        // read() has already recorded the connect message; clearing makes history() start with
        // what follows it.
        history_.clear();
    }
}

ServerTestClient::~ServerTestClient()
{
    close();
}

void ServerTestClient::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Resetting the descriptor makes a second close harmless: the destructor after an explicit
        // close() cannot close a number the system has since given to something else.
        fd_ = -1;
    }
}

bool ServerTestClient::sendRaw(const Bytes& bytes)
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // The kernel may take only part: of 100 bytes it may accept 60, and the next turn sends
        // the 40 from offset 60. MSG_NOSIGNAL turns a write to a closed peer into an error instead
        // of a signal that ends the test process.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return done == bytes.size();
}

bool ServerTestClient::send(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t size,
                            std::optional<std::uint32_t> checkCode)
{
    // The announced size includes the header, so an 8-byte body gives 28.
    Bytes bytes(20 + size);
    QM::tagNetMessageHead head;
    head.uTotalSize = static_cast<std::uint32_t>(bytes.size());
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    head.bHandleCode = 0;
    head.bCheckCode = checkCode.value_or(checkCode_);
    head.write(bytes.data());
    if (size > 0) {
        std::memcpy(bytes.data() + 20, body, size);
    }
    return sendRaw(bytes);
}

// Makes at most one recv per call. False covers time-out, error and close alike; only eof_ tells a
// closed connection from a quiet one.
bool ServerTestClient::fill(std::chrono::steady_clock::time_point deadline)
{
    if (fd_ < 0 || eof_) {
        return false;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // A deadline already past becomes a zero wait, which still picks up bytes that have arrived.
    const int r = ::poll(&p, 1, left.count() < 0 ? 0 : static_cast<int>(left.count()));
    if (r <= 0) {
        return false;
    }
    std::uint8_t chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.insert(buffer_.end(), chunk, chunk + n);
    return true;
}

std::optional<Message> ServerTestClient::read(std::chrono::milliseconds timeout, bool keepProbes)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // TCP keeps no message borders. If one chunk brings frames of 28 and 22 bytes, this call
        // returns the first and the next call finds the second in the buffer; a frame with 24 of
        // its 28 bytes waits for another fill().
        while (buffer_.size() >= 20) {
            const QM::tagNetMessageHead head = QM::tagNetMessageHead::read(buffer_.data());
            if (head.uTotalSize < 20 || buffer_.size() < head.uTotalSize) {
                break;
            }
            Message m;
            m.head = head;
            m.body.assign(buffer_.begin() + 20, buffer_.begin() + head.uTotalSize);
            buffer_.erase(buffer_.begin(), buffer_.begin() + head.uTotalSize);
            // Probes are answered only while a test is reading, and never before the handshake,
            // when there is no check code yet.
            if (!keepProbes && m.is(1, 1)) {
                if (handshaken_) {
                    send(1, 1);
                }
                continue;
            }
            history_.push_back(m);
            return m;
        }
        if (!fill(deadline)) {
            return std::nullopt;
        }
    }
}

std::optional<Message> ServerTestClient::waitFor(std::uint32_t mainId, std::uint32_t assistantId,
                                                 std::chrono::milliseconds timeout, std::vector<Message>* skipped)
{
    // One deadline spans the whole wait and each read gets what is left, so a stream of other
    // messages cannot prolong it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        std::optional<Message> m = read(left);
        if (!m) {
            return std::nullopt;
        }
        if (m->is(mainId, assistantId)) {
            return m;
        }
        if (skipped != nullptr) {
            skipped->push_back(std::move(*m));
        }
    }
}

std::vector<Message> ServerTestClient::drain(std::chrono::milliseconds quiet)
{
    std::vector<Message> out;
    // The quiet time starts again after each returned message: with 100 ms and messages at 0, 80
    // and 160 ms, the call ends at about 260 ms. A probe does not restart it, as read() handles it
    // within the same deadline.
    while (std::optional<Message> m = read(quiet)) {
        out.push_back(std::move(*m));
    }
    return out;
}

bool ServerTestClient::closedByServer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof_) {
        // The end of the stream shows only after all earlier bytes are received, so pending data
        // is thrown away here and never reaches history().
        buffer_.clear();
        if (!fill(deadline) && !eof_) {
            return false;
        }
    }
    return true;
}

std::string digestOf(const std::string& password)
{
    return QM::MD5_CTX::MD5String(password);
}

} // namespace velmora::server::test
