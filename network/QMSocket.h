#pragma once
// QMSocket: one TCP socket (IPv4 or IPv6), a thin wrapper over the system's calls, with the connect limit, the
// kernel buffer sizes and the log lines of the transport.
//
// Thread safety: one connection's reader thread owns the descriptor: create, connect, recv, select and close are
// called on it only. send and shutdown may be called from any thread while the reader runs. A send holds the write
// lock for the whole message, so the bytes of two sends never interleave; create and close take it too, so a send
// never writes to a descriptor that was closed (or reused by another socket) under it. shutdown takes only the
// descriptor lock, which create and close also take but a send does not: a shutdown therefore never waits for a send
// that a peer which stopped reading holds up, and it ends that send. The static helpers are safe from any thread.
//
// Results are status values (see the connect results below); nothing is thrown.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace QM {

class QMSocket
{
public:
    // Results of connect() and connectWithHost().
    static constexpr int kConnectOk = 0;
    static constexpr int kConnectFailed = -1;     // timed out or refused
    static constexpr int kConnectWaitFailed = -2; // waiting for the attempt failed
    static constexpr int kConnectCancelled = -3;  // the cancel flag was raised during the wait (see setCancelFlag)
    static constexpr int kConnectPending = 1;     // beginConnect(): wait until the socket is writable

    QMSocket();
    ~QMSocket();
    QMSocket(const QMSocket&) = delete;
    QMSocket& operator=(const QMSocket&) = delete;

    // Stores the numeric address text and its family (AF_INET or AF_INET6), looked up without the name service;
    // the family is 0 when the text is no numeric address. Returns the lookup's error code (0 = success).
    int setIp(const std::string& ip);
    // Stores the host name that connectWithHost will resolve.
    void setHost(const std::string& host) { host_ = host; }
    void setPort(int port) { port_ = port; }

    // Makes a stream socket of the stored family. On failure logs "socket create: %s", closes, returns false.
    bool create();
    // Stores ip and port and connects with the 10-second limit: kConnectOk, kConnectFailed (timed out, refused),
    // kConnectWaitFailed, or kConnectCancelled. On every failure the descriptor is closed.
    int connect(const std::string& ip, int port);
    // The same with the stored ip and port.
    int connect();
    // The same connect in two steps, for a connection that waits in a poll loop instead of a reader thread (the
    // owner keeps the limit): beginConnect() starts it with the stored ip and port without waiting and gives
    // kConnectOk (connected at once), kConnectPending (wait for the descriptor to become writable, then call
    // finishConnect()), kConnectFailed (refused at once) or kConnectWaitFailed; finishConnect() gives kConnectOk
    // or kConnectFailed. A connected socket blocks again on writes, as after connect(); every failure closes the
    // descriptor.
    int beginConnect();
    int finishConnect();
    // Resolves the host and tries each address in order (a fresh socket of its family each time) until one
    // connects; returns the last result, or kConnectFailed when the host gave no address.
    int connectWithHost(const std::string& host, int port);

    // The numeric addresses of a host name for stream sockets (any family), in the resolver's order, each in its
    // own family's notation ("127.0.0.1", "::1"); empty when the name does not resolve.
    static std::vector<std::string> getIpAddress(const std::string& host);
    // Always false: every configured address goes through getIpAddress, numeric ones included.
    static bool isValidIP(const std::string& text);

    // Writes all `length` bytes (never raises SIGPIPE). Returns `length`, or -1 when a write returns 0 or fails, or
    // when there is no descriptor. An error other than EAGAIN logs "network send >> %d >> %s" and shuts the socket
    // down, so the reader ends the connection; after EAGAIN the socket stays open. Any thread.
    int send(const void* bytes, int length);
    // One read; returns the system's result. Reader thread.
    int recv(void* buffer, int size);
    // One read that does not wait: -1 with EAGAIN when nothing is there. Reader thread.
    int recvNow(void* buffer, int size);
    // Waits until the socket is readable or `timeout` passes: >0 readable, 0 timed out, <0 failed (errno set).
    // Logs "select : %d >> %s" when the wait fails for want of memory or with an invalid argument. Reader thread.
    int select(std::chrono::microseconds timeout);
    // Closes the descriptor; if that fails, shuts down the sending direction instead. Returns whether the close
    // succeeded (false when there was no descriptor). Reader thread (or any thread once no reader runs).
    bool close();
    // Shuts both directions down, which wakes a reader waiting on the socket and aborts a pending connect; the
    // descriptor stays open for its owner to close. Returns whether there was a descriptor. Any thread.
    bool shutdown();

    bool setNonblocking(bool on);
    bool setSoRcvbuf(int bytes);
    bool setSoSendbuf(int bytes);
    // Sends each message at once instead of holding a small one back until the previous one is acknowledged: every
    // message is written whole by one send, and a held-back move waits for the server's delayed ACK (up to 40 ms).
    bool setNoDelay(bool on);

    // While connect() waits, it looks at `flag` between waits of `slice` and gives kConnectCancelled as soon as it
    // is set, so a stop request ends the wait within one slice. `flag` must outlive every later connect().
    void setCancelFlag(const std::atomic<bool>* flag, std::chrono::milliseconds slice);
    // The connect limit (10 s unless changed).
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

    int family() const { return family_; }
    int port() const { return port_; }
    const std::string& ip() const { return ip_; }
    const std::string& host() const { return host_; }
    const std::vector<std::string>& addresses() const { return addresses_; }
    // The descriptor, -1 when there is none. Reader thread.
    int descriptor() const { return descriptor_; }

private:
    int connectStored();
    bool closeLocked();

    int family_ = 0;
    std::vector<std::string> addresses_;
    int port_ = -1;
    std::string host_;
    std::string ip_;
    int descriptor_ = -1;

    // Held for the whole of one send, and by create and close (a descriptor never changes under a send).
    std::mutex writeMutex_;
    // Held by create, close and shutdown (taken after writeMutex_ where both are held), never during a send.
    std::mutex descriptorMutex_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::chrono::milliseconds cancelSlice_;
    std::chrono::milliseconds connectTimeout_;
};

} // namespace QM
