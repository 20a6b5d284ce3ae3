/*
 * Opens, uses and closes one TCP socket on poll and non-blocking connect. A connection normally
 * runs setIp (text to family), create (descriptor of that family), then connect or the
 * beginConnect/finishConnect pair; connectWithHost runs the first three for each resolved address.
 * What these steps share is descriptor_, where -1 means no socket, so a failed step leaves the
 * object ready for another create. Failures come back as status values, with errno carrying the
 * reason as far as the log line.
 */
#include "network/QMSocket.h"

#include "base/QMLog.h"
#include "network/QMNetLimits.h"
#include "network/strError.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QM {

namespace {

// Fills `storage` with the address of `ip` in `family`; false when the text is no address of that family.
bool makeAddress(int family, const std::string& ip, int port, sockaddr_storage& storage, socklen_t& length)
{
    // Clears the fields not set below, such as the IPv6 flow and scope numbers. The length must be
    // that of the family's own structure, not of the storage.
    std::memset(&storage, 0, sizeof storage);
    if (family == AF_INET6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
        return inet_pton(AF_INET6, ip.c_str(), &a6->sin6_addr) == 1;
    }
    auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in);
    return inet_pton(AF_INET, ip.c_str(), &a4->sin_addr) == 1;
}

// The system's text of an error number (strerror_r: two readers may log at once).
std::string errorText(int error)
{
    // The returned pointer is used, not the buffer: this form of strerror_r may hand back a
    // constant string and leave the buffer untouched.
    char buffer[128];
    return std::string(::strerror_r(error, buffer, sizeof buffer));
}

// Gives poll's result unchanged. A positive value also covers error and hang-up events, so it
// means "something happened", not "succeeded"; a negative timeout would wait without limit.
int pollFor(int fd, short events, int timeoutMs)
{
    pollfd p{};
    p.fd = fd;
    p.events = events;
    return ::poll(&p, 1, timeoutMs);
}

} // namespace

QMSocket::QMSocket() : cancelSlice_(NetLimits::kWaitLength), connectTimeout_(NetLimits::kConnectTimeout) {}

QMSocket::~QMSocket()
{
    close();
}

// The text is kept even when the lookup fails, but the family then becomes 0. A lookup that
// succeeds with no result is turned into EAI_NONAME, so 0 is returned only with a usable family.
int QMSocket::setIp(const std::string& ip)
{
    ip_ = ip;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* result = nullptr;
    int error = ::getaddrinfo(ip.c_str(), nullptr, &hints, &result);
    if (error != 0 || result == nullptr) {
        family_ = 0;
        return error != 0 ? error : EAI_NONAME;
    }
    family_ = result->ai_family;
    ::freeaddrinfo(result);
    return 0;
}

// An earlier descriptor is closed under the same locks that install the new one, so a send on
// another thread sees either the old socket or the new one, never a closed number. SOCK_CLOEXEC
// keeps the socket out of programs started by exec.
bool QMSocket::create()
{
    int error = 0;
    {
        std::scoped_lock lock(writeMutex_, descriptorMutex_);
        closeLocked();
        int fd = ::socket(family_, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            descriptor_ = fd;
            return true;
        }
        // Copied at once, since later calls may overwrite errno before the text is made.
        error = errno;
    }
    // Logged outside the write lock: the log has a lock of its own, and ours are never held around it.
    QMLog::logError("socket create: %s", errorText(error).c_str());
    return false;
}

// Does not look up the family again: ip must belong to the family that setIp stored and create
// used, otherwise the attempt ends with EINVAL and kConnectWaitFailed.
int QMSocket::connect(const std::string& ip, int port)
{
    ip_ = ip;
    port_ = port;
    return connectStored();
}

int QMSocket::connect()
{
    return connectStored();
}

int QMSocket::connectStored()
{
    sockaddr_storage address;
    socklen_t length = 0;
    if (descriptor_ < 0 || !makeAddress(family_, ip_, port_, address, length)) {
        // No socket, or a text that is no address of the socket's family: nothing can connect.
        errno = descriptor_ < 0 ? EBADF : EINVAL;
        QMLog::logError("connect network error: %s", errorText(errno).c_str());
        close();
        return kConnectWaitFailed;
    }

    // In blocking mode the system's connect could wait far beyond the limit and would not notice
    // the cancel flag.
    setNonblocking(true);
    int result = kConnectOk;
    if (::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // After EINTR the attempt goes on in the background, just as after EINPROGRESS, so both
        // are waited for rather than started again.
        if (errno != EINPROGRESS && errno != EINTR) {
            // Refused at once (loopback does this): the same outcome as a refusal seen after the wait.
            QMLog::logError("err = %d, error = %d << 3", -1, errno);
            result = kConnectFailed;
        } else {
            // Waited in slices so that a stop request of the owner ends the wait within one slice.
            const auto deadline = std::chrono::steady_clock::now() + connectTimeout_;
            result = kConnectFailed;
            for (;;) {
                // Tested before the deadline, so a stop request that arrives together with the
                // timeout is reported as cancelled.
                if (cancel_ != nullptr && cancel_->load(std::memory_order_acquire)) {
                    result = kConnectCancelled;
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline) {
                    QMLog::logError("ret = %d >> 2", 0);
                    // A poll that times out sets no errno; this gives the log line below its
                    // reason.
                    errno = ETIMEDOUT;
                    result = kConnectFailed;
                    break;
                }
                // The cast drops the fraction, so one millisecond is added: with 0.4 ms left the
                // wait is 1 ms instead of 0, which would spin until the deadline.
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                            std::chrono::milliseconds(1);
                // Without a cancel flag one poll may cover all the remaining time. With a 16 ms
                // slice, a remaining 10 s is cut to 16 ms and the loop comes round again.
                if (cancel_ != nullptr && wait > cancelSlice_) {
                    wait = cancelSlice_;
                }
                int ret = pollFor(descriptor_, POLLOUT, static_cast<int>(wait.count()));
                if (ret < 0) {
                    // The next round computes the wait from the fixed deadline, so repeated
                    // signals do not lengthen the limit.
                    if (errno == EINTR) {
                        continue;
                    }
                    QMLog::logError("ret = %d >> 1", ret);
                    result = kConnectWaitFailed;
                    break;
                }
                if (ret == 0) {
                    continue; // one slice passed; test the cancel flag and the deadline again
                }
                // A refused attempt also wakes the poll, so only SO_ERROR tells success from
                // failure. Reading it clears it, hence the copy into errno for the log.
                int pending = 0;
                socklen_t pendingLength = sizeof pending;
                int err = ::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &pending, &pendingLength);
                if (err != 0 || pending != 0) {
                    QMLog::logError("err = %d, error = %d << 3", err, pending);
                    errno = pending != 0 ? pending : errno;
                    result = kConnectFailed;
                } else {
                    result = kConnectOk;
                }
                break;
            }
        }
    }
    // Restoring the blocking mode makes system calls and may log, either of which can change the
    // errno that the lines below print.
    const int savedErrno = errno;
    setNonblocking(false);
    errno = savedErrno;

    if (result == kConnectFailed) {
        QMLog::logError("connect network outtime: %s", errorText(errno).c_str());
        close();
    } else if (result == kConnectWaitFailed) {
        QMLog::logError("connect network error: %s", errorText(errno).c_str());
        close();
    } else if (result == kConnectCancelled) {
        close();
    }
    return result;
}

// On kConnectPending the descriptor is left non-blocking, and finishConnect restores it. Nothing
// here watches the time or the cancel flag.
int QMSocket::beginConnect()
{
    sockaddr_storage address;
    socklen_t length = 0;
    if (descriptor_ < 0 || !makeAddress(family_, ip_, port_, address, length)) {
        errno = descriptor_ < 0 ? EBADF : EINVAL;
        QMLog::logError("connect network error: %s", errorText(errno).c_str());
        close();
        return kConnectWaitFailed;
    }
    setNonblocking(true);
    if (::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        setNonblocking(false);
        return kConnectOk;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
        return kConnectPending;
    }
    QMLog::logError("connect network outtime: %s", errorText(errno).c_str());
    close();
    return kConnectFailed;
}

// Call only once the descriptor has become writable: while the attempt is still running SO_ERROR
// reads 0, which would pass for success.
int QMSocket::finishConnect()
{
    int pending = 0;
    socklen_t pendingLength = sizeof pending;
    const int err = ::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &pending, &pendingLength);
    if (err != 0 || pending != 0) {
        errno = pending != 0 ? pending : errno;
        QMLog::logError("connect network outtime: %s", errorText(errno).c_str());
        close();
        return kConnectFailed;
    }
    setNonblocking(false);
    return kConnectOk;
}

// Every attempt has its own full time limit, so a host with three silent addresses can take 30 s
// at the default. A failed create or connect moves on to the next address; a cancel ends the whole
// round.
int QMSocket::connectWithHost(const std::string& host, int port)
{
    host_ = host;
    addresses_ = getIpAddress(host);
    int result = kConnectFailed;
    for (const std::string& address : addresses_) {
        if (cancel_ != nullptr && cancel_->load(std::memory_order_acquire)) {
            return kConnectCancelled;
        }
        setIp(address);
        if (!create()) {
            result = kConnectWaitFailed;
            continue;
        }
        result = connect(address, port);
        if (result == kConnectOk || result == kConnectCancelled) {
            break;
        }
    }
    return result;
}

std::vector<std::string> QMSocket::getIpAddress(const std::string& host)
{
    std::vector<std::string> list;
    addrinfo hints{};
    // The stream hint keeps the resolver from listing the same address once for each socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) {
        return list;
    }
    for (addrinfo* it = result; it != nullptr; it = it->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        // Points into the resolver's list, so the text must be made before that list is freed.
        const void* raw = nullptr;
        if (it->ai_family == AF_INET) {
            raw = &reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr;
        } else if (it->ai_family == AF_INET6) {
            raw = &reinterpret_cast<const sockaddr_in6*>(it->ai_addr)->sin6_addr;
        } else {
            continue;
        }
        if (::inet_ntop(it->ai_family, raw, text, sizeof text) != nullptr) {
            list.emplace_back(text);
        }
    }
    ::freeaddrinfo(result);
    return list;
}

bool QMSocket::isValidIP(const std::string& /*text*/)
{
    return false;
}

// A length of 0 returns 0 without touching the socket, provided there is a descriptor.
int QMSocket::send(const void* bytes, int length)
{
    int error = 0;
    {
        std::lock_guard lock(writeMutex_);
        if (descriptor_ < 0 || length < 0) {
            return -1;
        }
        const auto* p = static_cast<const char*>(bytes);
        int written = 0;
        while (written < length) {
            // The kernel may take only part: of 10240 bytes it might accept 6000, and the next
            // round sends the remaining 4240 from offset 6000.
            ssize_t n = ::send(descriptor_, p + written, static_cast<std::size_t>(length - written), MSG_NOSIGNAL);
            if (n > 0) {
                written += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A write that returns 0 sets no errno, so 0 is logged and the socket is shut down
            // like after an error.
            error = n == 0 ? 0 : errno;
            break;
        }
        if (written == length) {
            return written;
        }
        if (error == EAGAIN) {
            return -1; // the socket stays open
        }
        // Only shut down: the reader owns the descriptor, sees the end of the stream and closes it.
        ::shutdown(descriptor_, SHUT_RDWR);
    }
    QMLog::logError("network send >> %d >> %s\n", error, strError(error));
    return -1;
}

// 0 means the peer has ended its stream, -1 that the read failed.
int QMSocket::recv(void* buffer, int size)
{
    return static_cast<int>(::recv(descriptor_, buffer, static_cast<std::size_t>(size), 0));
}

int QMSocket::recvNow(void* buffer, int size)
{
    return static_cast<int>(::recv(descriptor_, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT));
}

// Rounds up to whole milliseconds: 1500 us becomes 2 ms and 1 us becomes 1 ms, so a short wait
// does not turn into a busy loop. Zero stays zero and only tests.
int QMSocket::select(std::chrono::microseconds timeout)
{
    // poll rather than select(2): an fd_set cannot hold a descriptor number of FD_SETSIZE or more.
    const int ms = static_cast<int>((timeout.count() + 999) / 1000);
    int ret = pollFor(descriptor_, POLLIN, ms);
    // An interrupted wait (EINTR) returns -1 without a log line.
    if (ret < 0 && (errno == ENOMEM || errno == EINVAL)) {
        QMLog::logError("select : %d >> %s", errno, errorText(errno).c_str());
    }
    return ret;
}

// Waits for a send in progress, as that holds the write lock. Call shutdown first when the peer
// may have stopped reading.
bool QMSocket::close()
{
    std::scoped_lock lock(writeMutex_, descriptorMutex_);
    return closeLocked();
}

// The caller holds both locks. The member is cleared before the system call, so whatever that
// returns, the number is not used again and a second close returns false.
bool QMSocket::closeLocked()
{
    if (descriptor_ < 0) {
        return false;
    }
    int fd = descriptor_;
    descriptor_ = -1;
    if (::close(fd) != 0) {
        ::shutdown(fd, SHUT_WR);
        return false;
    }
    return true;
}

bool QMSocket::shutdown()
{
    // Not the write lock: a send blocked on a peer that reads nothing holds it, and this shutdown is what ends it.
    std::lock_guard lock(descriptorMutex_);
    // The lock held here keeps the descriptor from being closed, and its number reused, between
    // this test and the call.
    if (descriptor_ < 0) {
        return false;
    }
    ::shutdown(descriptor_, SHUT_RDWR);
    return true;
}

bool QMSocket::setNonblocking(bool on)
{
    // Reads the flags first so that changing the one bit keeps the others.
    int flags = ::fcntl(descriptor_, F_GETFL, 0);
    if (flags < 0) {
        flags = 0;
    }
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(descriptor_, F_SETFL, flags) != 0) {
        if (on) {
            QMLog::logError("fcntl(F_SETFL, O_NONBLOCK) %d >>> %s", errno, errorText(errno).c_str());
        } else {
            QMLog::logError("fcntl(F_SETFL, 0) %d >>> %s", errno, errorText(errno).c_str());
        }
        return false;
    }
    return true;
}

// The option belongs to the descriptor, not to this object, so it is lost at the next create.
// connectWithHost makes its own sockets; set options after it returns.
bool QMSocket::setSoRcvbuf(int bytes)
{
    if (::setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) {
        QMLog::logError("setsockopt(SOL_SOCKET, SO_RCVBUF) >> %d >> %s", errno, errorText(errno).c_str());
        return false;
    }
    return true;
}

bool QMSocket::setSoSendbuf(int bytes)
{
    if (::setsockopt(descriptor_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
        QMLog::logError("setsockopt(SOL_SOCKET, SO_SNDBUF) >> %d >> %s", errno, errorText(errno).c_str());
        return false;
    }
    return true;
}

bool QMSocket::setNoDelay(bool on)
{
    int flag = on ? 1 : 0;
    if (::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag) != 0) {
        QMLog::logError("setsockopt(IPPROTO_TCP, TCP_NODELAY) >> %d >> %s", errno, errorText(errno).c_str());
        return false;
    }
    return true;
}

// The pointer is kept, not the value; null turns the check off. A slice of 0 would make the
// connect wait spin and a negative one would make poll wait without limit, so both fall back to 16
// ms.
void QMSocket::setCancelFlag(const std::atomic<bool>* flag, std::chrono::milliseconds slice)
{
    cancel_ = flag;
    cancelSlice_ = slice.count() > 0 ? slice : NetLimits::kWaitLength;
}

} // namespace QM
