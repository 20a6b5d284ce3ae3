/*
 * Plays the remote end of a client's TCP connection on the loopback interface, using blocking
 * sockets. The constructor opens the listener, accept() takes one connection at a time from it,
 * and the send and read methods work on that connection until close() or reset(). Reads and waits
 * are bounded by a time-out, sends are not. Bytes of a message that did not arrive whole go back
 * into pending_, which later reads empty before they touch the socket.
 */
#include "tests/support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora::test {

namespace {

// The floor of 0 matters because poll() takes a negative time-out as waiting without limit.
// Fractions are cut: 2.9 ms left gives 2.
int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

ScriptedPeer::ScriptedPeer(Family family, int backlog) : family_(family)
{
    const int af = family == Family::IPv6 ? AF_INET6 : AF_INET;
    int fd = ::socket(af, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Large enough for either family. It starts zeroed, so the port is 0 and bind() lets the
    // system pick a free one.
    sockaddr_storage storage{};
    socklen_t length;
    if (af == AF_INET6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    // The chosen port exists only after bind(), so getsockname() reads it back into the same
    // storage. The first failing step skips the rest, and the descriptor is closed here because
    // the object does not own it yet.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        ::close(fd);
        return;
    }
    port_ = af == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                           : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // Set last: after a failed step, port_ and listener_ keep their initial values.
    listener_ = fd;
}

ScriptedPeer::~ScriptedPeer()
{
    close();
    closeListener();
}

std::string ScriptedPeer::address() const
{
    return family_ == Family::IPv6 ? "::1" : "127.0.0.1";
}

bool ScriptedPeer::accept(std::chrono::milliseconds timeout)
{
    // An earlier connection ends even when no new client arrives, so a false result leaves none
    // open.
    close();
    if (listener_ < 0) {
        return false;
    }
    pollfd p{listener_, POLLIN, 0};
    // accept4() alone would block without limit; poll() applies the time-out first.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Without this option, small pieces such as those of sendChunks() could be held back until
    // earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connection_ = fd;
    // The count and the put-back bytes belong to one connection; leftovers would otherwise be read
    // as the start of the new one.
    bytesRead_ = 0;
    pending_.clear();
    return true;
}

bool ScriptedPeer::setReceiveBuffer(int bytes)
{
    // Set on the listening socket, so that an accepted connection has it from its first byte (no window grown by
    // the kernel before the option applies).
    return listener_ >= 0 && ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

// An accepted connection has its own descriptor and stays open. A second call does nothing.
void ScriptedPeer::closeListener()
{
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

ScriptedPeer::Bytes ScriptedPeer::frame(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                                        const Bytes& body, std::uint32_t checkCode)
{
    QM::tagNetMessageHead head;
    // The total includes the head: a body of 8 bytes gives kHeadBytes + 8.
    head.uTotalSize = static_cast<std::uint32_t>(QM::NetLimits::kHeadBytes + body.size());
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    head.bHandleCode = handleCode;
    head.bCheckCode = checkCode;
    Bytes bytes(QM::NetLimits::kHeadBytes + body.size());
    head.write(bytes.data());
    std::copy(body.begin(), body.end(), bytes.begin() + QM::NetLimits::kHeadBytes);
    return bytes;
}

// totalSize is written as given, so a test can announce a size that does not match what follows.
ScriptedPeer::Bytes ScriptedPeer::rawHead(std::uint32_t totalSize, std::uint32_t mainId, std::uint32_t assistantId)
{
    QM::tagNetMessageHead head;
    head.uTotalSize = totalSize;
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    Bytes bytes(QM::NetLimits::kHeadBytes);
    head.write(bytes.data());
    return bytes;
}

bool ScriptedPeer::sendMessage(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                               const Bytes& body)
{
    return sendRaw(frame(mainId, assistantId, handleCode, body));
}

bool ScriptedPeer::sendRaw(const Bytes& bytes)
{
    return sendRaw(bytes.data(), bytes.size());
}

bool ScriptedPeer::sendRaw(const void* bytes, std::size_t length)
{
    if (connection_ < 0) {
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t done = 0;
    while (done < length) {
        // send() may take only part of the data: if 6000 of 10000 bytes go out, the next turn
        // sends 4000 from offset 6000. MSG_NOSIGNAL turns a closed connection into an error return
        // instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(connection_, p + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedPeer::sendChunks(const Bytes& bytes, const std::vector<std::size_t>& chunkSizes)
{
    std::size_t offset = 0;
    for (std::size_t size : chunkSizes) {
        // Cutting to what is left keeps offset within the data. For 10 bytes, sizes {3, 0, 20}
        // send 3, skip the 0 and send 7; sizes {3, 4} leave 3 for the final send.
        size = std::min(size, bytes.size() - offset);
        if (size > 0 && !sendRaw(bytes.data() + offset, size)) {
            return false;
        }
        offset += size;
    }
    return offset == bytes.size() || sendRaw(bytes.data() + offset, bytes.size() - offset);
}

// Returns what poll() returns: positive when recv() will not block, which includes end of stream,
// 0 at the deadline, negative on error. The time left is recomputed after a signal, so
// interruptions do not lengthen the wait.
int ScriptedPeer::waitReadable(std::chrono::steady_clock::time_point deadline)
{
    pollfd p{connection_, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return r;
    }
}

// A result shorter than n means time-out, end of stream or error. Those bytes are already
// consumed, so a caller that needs them later must put them back.
ScriptedPeer::Bytes ScriptedPeer::readBytes(std::size_t n, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes out;
    const std::size_t fromPending = std::min(n, pending_.size());
    out.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(fromPending));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(fromPending));
    while (out.size() < n && connection_ >= 0) {
        if (waitReadable(deadline) <= 0) {
            break;
        }
        std::uint8_t buffer[4096];
        // Asking for no more than is missing leaves the next message's bytes in the socket.
        ssize_t got = ::recv(connection_, buffer, std::min(sizeof buffer, n - out.size()), 0);
        if (got <= 0) {
            break;
        }
        // Put-back bytes are not counted again, as they were counted when first received.
        bytesRead_ += static_cast<std::size_t>(got);
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

std::optional<ScriptedPeer::Message> ScriptedPeer::readMessage(std::chrono::milliseconds timeout)
{
    // One deadline covers head and body, so a slow head shortens the time for the body.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes head = readBytes(QM::NetLimits::kHeadBytes, timeout);
    if (head.size() < QM::NetLimits::kHeadBytes) {
        pending_.insert(pending_.begin(), head.begin(), head.end());
        return std::nullopt;
    }
    Message message;
    message.head = QM::tagNetMessageHead::read(head.data());
    const std::size_t total = message.head.uTotalSize;
    if (total < QM::NetLimits::kHeadBytes) {
        return message; // a client never sends this; hand it to the test to fail on
    }
    const std::size_t bodySize = total - QM::NetLimits::kHeadBytes;
    message.body = readBytes(
        bodySize, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                      deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
    if (message.body.size() < bodySize) {
        // The body goes in first and the head in front of it, which restores the original order
        // for the next call.
        pending_.insert(pending_.begin(), message.body.begin(), message.body.end());
        pending_.insert(pending_.begin(), head.begin(), head.end());
        return std::nullopt;
    }
    return message;
}

bool ScriptedPeer::silentFor(std::chrono::milliseconds window)
{
    if (!pending_.empty()) {
        return false;
    }
    if (connection_ < 0) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + window;
    if (waitReadable(deadline) <= 0) {
        return true;
    }
    // Readable: either bytes, or the end of the stream (which is silence too).
    std::uint8_t byte;
    // MSG_PEEK leaves the byte in the socket, so a later readMessage() still gets the whole
    // message.
    return ::recv(connection_, &byte, 1, MSG_PEEK) <= 0;
}

bool ScriptedPeer::waitForClientClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Unread data is thrown away here and in the loop, because the end of the stream shows only
    // after the bytes before it are read.
    pending_.clear();
    while (connection_ >= 0) {
        if (waitReadable(deadline) <= 0) {
            return false;
        }
        std::uint8_t buffer[4096];
        ssize_t got = ::recv(connection_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return true;
        }
        bytesRead_ += static_cast<std::size_t>(got);
    }
    return false;
}

void ScriptedPeer::close()
{
    // pending_ is kept, so readBytes() can still hand out put-back bytes until the next accept().
    if (connection_ >= 0) {
        ::close(connection_);
        connection_ = -1;
    }
}

void ScriptedPeer::reset()
{
    if (connection_ >= 0) {
        // Lingering with a time of zero makes close() drop unsent data and reset the connection,
        // so the client sees an error instead of an orderly end.
        linger hard{1, 0};
        ::setsockopt(connection_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(connection_);
        connection_ = -1;
    }
}

} // namespace velmora::test
