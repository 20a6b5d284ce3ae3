#pragma once
// ScriptedPeer: a server end for tests, over real loopback TCP. It listens on 127.0.0.1 (or ::1) on a port the
// system picks, accepts connections, writes framed messages or raw bytes in chosen chunks, reads and parses what
// the client sent (with time-outs, so a test never hangs), and closes or resets the connection.
//
// It speaks the framing of the platform and room servers (20-byte little-endian header, then the body), so the
// platform and room session tests drive their sessions with it too.
//
// Thread safety: one peer is used from one thread at a time (the test's, or one peer thread in a benchmark), with
// one exception: while a connection is open, one thread may write (sendMessage, sendRaw, sendChunks) while another
// reads, as a real server does. Every blocking call takes a time-out; none waits on frames.

#include "network/tagNetMessageHead.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class ScriptedPeer
{
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class Family
    {
        IPv4,
        IPv6
    };

    struct Message
    {
        QM::tagNetMessageHead head;
        Bytes body;
    };

    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    // Listens at once. backlog: the listen queue (0 lets a test fill it, so that a further connect stays pending).
    explicit ScriptedPeer(Family family = Family::IPv4, int backlog = 16);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // A loopback port nobody listens on: one a peer listened on and has closed again (for a refused connect).
    static int unusedPort()
    {
        ScriptedPeer closed;
        return closed.port();
    }

    // Whether the listening socket could be made (::1 may be missing on some machines).
    bool listening() const { return listener_ >= 0; }
    int port() const { return port_; }
    // "127.0.0.1" or "::1".
    std::string address() const;

    // Accepts the next connection (closing the previous one). False on time-out.
    bool accept(std::chrono::milliseconds timeout = kDefaultTimeout);
    bool hasConnection() const { return connection_ >= 0; }
    // Stops listening (a later connect is refused).
    void closeListener();
    // Sets the kernel receive buffer of the connections accepted from now on (call before accept). A small buffer
    // that is never read makes the client's writes block soon, as a server that stopped reading does.
    bool setReceiveBuffer(int bytes);

    // ---- Writing ------------------------------------------------------------------------------------------------
    // The wire bytes of one message: {20 + body, main, assistant, handle, check} and the body.
    static Bytes frame(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode = 0,
                       const Bytes& body = {}, std::uint32_t checkCode = 0);
    // The wire bytes of a header with any uTotalSize (to announce impossible lengths), without a body.
    static Bytes rawHead(std::uint32_t totalSize, std::uint32_t mainId, std::uint32_t assistantId);
    // Writes one framed message in one write.
    bool sendMessage(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode = 0,
                     const Bytes& body = {});
    // Writes bytes exactly as given (all of them; TCP_NODELAY is on).
    bool sendRaw(const Bytes& bytes);
    bool sendRaw(const void* bytes, std::size_t length);
    // Writes `bytes` as consecutive writes of the given sizes (the rest, if any, in a last write).
    bool sendChunks(const Bytes& bytes, const std::vector<std::size_t>& chunkSizes);

    // ---- Reading ------------------------------------------------------------------------------------------------
    // The next message the client sent, or nothing when none is complete within the time-out or the client closed.
    std::optional<Message> readMessage(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Exactly n bytes, or fewer when the time-out passes or the client closes.
    Bytes readBytes(std::size_t n, std::chrono::milliseconds timeout = kDefaultTimeout);
    // True when the client sent nothing for `window` (the connection may stay open).
    bool silentFor(std::chrono::milliseconds window);
    // True when the client closes (or shuts down) its sending side within the time-out; the bytes that arrived
    // before are dropped.
    bool waitForClientClose(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Bytes received so far on the current connection.
    std::size_t bytesRead() const { return bytesRead_; }

    // ---- Ending -------------------------------------------------------------------------------------------------
    // An orderly close (FIN).
    void close();
    // An abortive close (SO_LINGER 0: RST), as a crashed or rebooted server looks.
    void reset();

private:
    int waitReadable(std::chrono::steady_clock::time_point deadline);

    Family family_;
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
    std::size_t bytesRead_ = 0;
    Bytes pending_; // read ahead of a partial message
};

} // namespace velmora::test
