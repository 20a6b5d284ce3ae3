/*
 * Runs the socket wrapper against real loopback connections, from address lookup through
 * connecting, sending and receiving to shutdown and close. The usual order of calls is setIp,
 * which fixes the address family, then create, which needs that family, then connect;
 * connectWithHost does all of this itself. ScriptedPeer plays the server side within the same
 * process, and LogCapture collects the log text so that failure tests can check what was reported.
 * After a failed or cancelled connect the descriptor is -1, whereas a failed send leaves it in
 * place for its owner to close.
 */
#include "network/QMSocket.h"

#include "tests/network/NetTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using QM::QMSocket;
using velmora::test::LogCapture;
using velmora::test::ScriptedPeer;

bool isIPv4Text(const std::string& s)
{
    in_addr a;
    // inet_pton returns 1 only when the text is a complete numeric address of the family; 0 means
    // it is not one, so a plain truth test on -1 would mislead.
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool isIPv6Text(const std::string& s)
{
    in6_addr a;
    return inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

TEST(Socket, IsValidIPIsAlwaysFalse)
{
    // Well-formed addresses of both families give false just like names and nonsense, so a caller
    // cannot use this method to tell a numeric address from a host name.
    for (const char* text : {"127.0.0.1", "::1", "localhost", "", "10.0.0.300"}) {
        EXPECT_FALSE(QMSocket::isValidIP(text)) << text;
    }
}

struct LookupCase
{
    const char* host;
    std::vector<std::string> expected;
};

class SocketGetIpAddress : public ::testing::TestWithParam<LookupCase>
{};

TEST_P(SocketGetIpAddress, ListsTheNumericAddresses)
{
    EXPECT_EQ(QMSocket::getIpAddress(GetParam().host), GetParam().expected);
}

// The result is text made from the resolved address, not the input handed back: the long form
// 0:0:0:0:0:0:0:1 comes out as "::1". An empty host and a name under the reserved "invalid"
// domain, which never resolves, both give an empty list.
INSTANTIATE_TEST_SUITE_P(Hosts, SocketGetIpAddress,
                         ::testing::Values(LookupCase{"127.0.0.1", {"127.0.0.1"}}, LookupCase{"::1", {"::1"}},
                                           LookupCase{"0:0:0:0:0:0:0:1", {"::1"}}, LookupCase{"", {}},
                                           LookupCase{"no-such-host.invalid", {}}));

TEST(Socket, GetIpAddressWritesEachAddressInItsOwnNotation)
{
    // Numeric hosts resolve to themselves in their own notation, whatever the machine's name service holds.
    EXPECT_EQ(QMSocket::getIpAddress("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(QMSocket::getIpAddress("::1"), std::vector<std::string>{"::1"});
    // A name with results of both families needs the machine to know "localhost" (a bare build chroot may not).
    const auto list = QMSocket::getIpAddress("localhost");
    if (list.empty()) {
        GTEST_SKIP() << "this machine does not resolve localhost";
    }
    bool hasLoopback = false;
    for (const std::string& a : list) {
        EXPECT_TRUE(isIPv4Text(a) || isIPv6Text(a)) << a;
        // A colon appears in IPv6 text and never in dotted IPv4 text, so this ties the notation of
        // each entry to its family and would catch an address printed with the wrong one.
        EXPECT_EQ(isIPv4Text(a), a.find(':') == std::string::npos) << a;
        hasLoopback = hasLoopback || a == "127.0.0.1" || a == "::1";
    }
    EXPECT_TRUE(hasLoopback);
}

struct FamilyCase
{
    const char* ip;
    int family;
    bool ok;
};

class SocketSetIp : public ::testing::TestWithParam<FamilyCase>
{};

TEST_P(SocketSetIp, StoresTheFamilyOfANumericAddress)
{
    QMSocket socket;
    // setIp returns 0 on success. On failure the family becomes 0, yet the text is still stored,
    // so ip() alone does not tell whether the address was usable.
    const int error = socket.setIp(GetParam().ip);
    EXPECT_EQ(error == 0, GetParam().ok);
    EXPECT_EQ(socket.family(), GetParam().family);
    EXPECT_EQ(socket.ip(), GetParam().ip);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SocketSetIp,
                         ::testing::Values(FamilyCase{"127.0.0.1", AF_INET, true}, FamilyCase{"::1", AF_INET6, true},
                                           FamilyCase{"localhost", 0, false}, FamilyCase{"", 0, false},
                                           FamilyCase{"1.2.3.4.5", 0, false}));

TEST(Socket, CreateFailsWithoutAFamilyAndLogsIt)
{
    LogCapture log;
    QMSocket socket;
    socket.setIp("not an address");
    // The failed setIp left family 0, so there is nothing to create a socket for: create returns
    // false, and the descriptor keeps the value -1 that stands for no socket.
    EXPECT_FALSE(socket.create());
    EXPECT_EQ(socket.descriptor(), -1);
    EXPECT_TRUE(log.contains("socket create: "));
}

class SocketConnect : public ::testing::TestWithParam<ScriptedPeer::Family>
{};

TEST_P(SocketConnect, ConnectsToAListeningPeerAndExchangesBytes)
{
    ScriptedPeer peer(GetParam());
    if (!peer.listening()) {
        GTEST_SKIP() << "no loopback address of this family here";
    }
    QMSocket socket;
    ASSERT_EQ(socket.setIp(peer.address()), 0);
    ASSERT_TRUE(socket.create());
    ASSERT_EQ(socket.connect(peer.address(), peer.port()), QMSocket::kConnectOk);
    EXPECT_EQ(socket.port(), peer.port());
    // The kernel completes the handshake from the listen queue, so connect can return before the
    // peer accepts. That is what lets one thread play both sides in this order.
    ASSERT_TRUE(peer.accept());

    const std::uint8_t out[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(socket.send(out, 5), 5);
    EXPECT_EQ(peer.readBytes(5), ScriptedPeer::Bytes(out, out + 5));

    // select returns 0 when the time runs out with nothing to read and a positive value once data
    // is there. The 5 seconds below are an upper bound, not a delay.
    EXPECT_EQ(socket.select(std::chrono::microseconds(1000)), 0) << "nothing to read yet";
    ASSERT_TRUE(peer.sendRaw(out, 3));
    EXPECT_GT(socket.select(std::chrono::seconds(5)), 0);
    std::uint8_t in[16];
    // recv hands over what has arrived, 3 bytes, and does not wait to fill the 16-byte buffer.
    EXPECT_EQ(socket.recv(in, sizeof in), 3);

    EXPECT_TRUE(socket.close());
    EXPECT_FALSE(socket.close()) << "nothing left to close";
    EXPECT_TRUE(peer.waitForClientClose());
}

INSTANTIATE_TEST_SUITE_P(Families, SocketConnect,
                         ::testing::Values(ScriptedPeer::Family::IPv4, ScriptedPeer::Family::IPv6));

TEST(Socket, RefusedConnectFailsAndClosesTheSocket)
{
    LogCapture log;
    QMSocket socket;
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    // No listener holds that port, so loopback answers at once with a refusal; this checks the
    // error path and not the time limit.
    EXPECT_EQ(socket.connect("127.0.0.1", ScriptedPeer::unusedPort()), QMSocket::kConnectFailed);
    EXPECT_EQ(socket.descriptor(), -1);
    EXPECT_TRUE(log.contains(", error = " + std::to_string(ECONNREFUSED) + " << 3")) << "the attempt's error";
    EXPECT_TRUE(log.contains("connect network outtime: Connection refused"));
}

// A listener whose queue is full: a further connect stays pending (its SYN is not answered).
struct FullListener
{
    // Members are built in declaration order, so the peer is listening and has its port before the
    // constructor body connects the filler to it. The filler holds its place in the queue as long
    // as nobody accepts it.
    ScriptedPeer peer{ScriptedPeer::Family::IPv4, 0};
    QMSocket filler;
    FullListener()
    {
        filler.setIp("127.0.0.1");
        filler.create();
        filler.connect("127.0.0.1", peer.port());
    }
};

TEST(Socket, ConnectThatNeverCompletesTimesOut)
{
    FullListener full;
    LogCapture log;
    QMSocket socket;
    // The limit has to be set before connect, which waits for it. With 50 ms the test ends quickly
    // although the peer never answers.
    socket.setConnectTimeout(std::chrono::milliseconds(50));
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    EXPECT_EQ(socket.connect("127.0.0.1", full.peer.port()), QMSocket::kConnectFailed);
    // A wait that ended with 0 means time ran out, which tells this failure apart in the log from
    // a refused connect.
    EXPECT_TRUE(log.contains("ret = 0 >> 2"));
    EXPECT_TRUE(log.contains("connect network outtime: "));
    EXPECT_EQ(socket.descriptor(), -1);
}

TEST(Socket, RaisedCancelFlagEndsAPendingConnect)
{
    FullListener full;
    // The flag is already raised when connect starts, so the pending attempt must end by itself
    // with its own result code. The socket is given the flag's address; being declared first, the
    // flag is destroyed after the socket.
    std::atomic<bool> cancel{true};
    QMSocket socket;
    socket.setCancelFlag(&cancel, std::chrono::milliseconds(5));
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    EXPECT_EQ(socket.connect("127.0.0.1", full.peer.port()), QMSocket::kConnectCancelled);
    EXPECT_EQ(socket.descriptor(), -1);
}

TEST(Socket, ConnectWithHostTriesTheResolvedAddresses)
{
    ScriptedPeer peer;
    QMSocket socket;
    // No setIp or create comes first: this call resolves the host, keeps the list for addresses()
    // and makes the socket for the address it tries.
    EXPECT_EQ(socket.connectWithHost("127.0.0.1", peer.port()), QMSocket::kConnectOk);
    EXPECT_EQ(socket.addresses(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(socket.host(), "127.0.0.1");
    EXPECT_TRUE(peer.accept());
    QMSocket none;
    // A name that gives no addresses leaves nothing to try, and that counts as a failed connect
    // rather than a separate result.
    EXPECT_EQ(none.connectWithHost("no-such-host.invalid", peer.port()), QMSocket::kConnectFailed);
}

TEST(Socket, WritingToAResetPeerFailsWithoutEndingTheProcess)
{
    ScriptedPeer peer;
    LogCapture log;
    QMSocket socket;
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    ASSERT_EQ(socket.connect("127.0.0.1", peer.port()), QMSocket::kConnectOk);
    ASSERT_TRUE(peer.accept());
    peer.reset();
    // The first write may still be accepted by the kernel; the reset shows on a later one (EPIPE or ECONNRESET,
    // which would raise SIGPIPE without MSG_NOSIGNAL).
    std::vector<std::uint8_t> bytes(1000, 1);
    int result = 0;
    // Up to 1000 writes of 1000 bytes give the reset time to show; the loop stops at the first -1,
    // and the bound keeps it from running forever if no error came.
    for (int i = 0; i < 1000 && result != -1; ++i) {
        result = socket.send(bytes.data(), static_cast<int>(bytes.size()));
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(log.contains("network send >> ")) << "the error is logged";
    // The socket was shut down, not closed: its owner still holds the descriptor and closes it.
    EXPECT_NE(socket.descriptor(), -1);
    // After the shutdown further sends keep failing, but close still returns true because there is
    // a descriptor left to release.
    EXPECT_EQ(socket.send(bytes.data(), 10), -1);
    EXPECT_TRUE(socket.close());
}

TEST(Socket, ShutdownEndsASendThatAPeerReadingNothingHoldsUp)
{
    // The peer never reads and has a small receive buffer, so a large send blocks in the kernel while it holds the
    // write lock. A shutdown from another thread (the owner's close) must not wait for that send: it ends it.
    ScriptedPeer peer;
    ASSERT_TRUE(peer.setReceiveBuffer(4096));
    LogCapture log;
    QMSocket socket;
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    ASSERT_TRUE(socket.setSoSendbuf(16400)); // as a connection has it; the kernel could otherwise queue megabytes
    ASSERT_EQ(socket.connect("127.0.0.1", peer.port()), QMSocket::kConnectOk);
    ASSERT_TRUE(peer.accept());
    // 8 MiB is far more than the 4096-byte receive buffer and the 16400-byte send buffer can take
    // in together, so the send cannot finish by itself.
    const std::vector<std::uint8_t> big(8 * 1024 * 1024, 7);
    std::atomic<int> result{0};
    std::thread sender([&] { result = socket.send(big.data(), static_cast<int>(big.size())); });
    // Bytes waiting in the send queue: the send has begun, and 8 MiB cannot all leave towards a peer that reads
    // nothing, so it stays blocked.
    const auto queued = [&socket] {
        // SIOCOUTQ gives the number of bytes still in the socket's send queue. Looking at it
        // avoids guessing with a sleep whether the other thread has entered send.
        int n = 0;
        return ::ioctl(socket.descriptor(), SIOCOUTQ, &n) == 0 && n > 0;
    };
    ASSERT_TRUE(velmora::test::net::waitFor(queued)) << "the send never started";
    // The shutdown runs on its own thread so that one which blocks shows up as a timeout here
    // instead of hanging the test.
    auto shutdown = std::async(std::launch::async, [&socket] { return socket.shutdown(); });
    const bool returned = shutdown.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        peer.reset(); // end the send some other way, so that the test can finish and report
    }
    // The sender is joined before its result is read, so the value checked below is the final one:
    // -1 from the ended send, not the initial 0.
    sender.join();
    EXPECT_TRUE(returned) << "the shutdown waited for the blocked send";
    EXPECT_TRUE(shutdown.get());
    EXPECT_EQ(result.load(), -1) << "the shut down send fails";
    EXPECT_TRUE(log.contains("network send >> "));
    EXPECT_TRUE(socket.close());
}

TEST(Socket, SendWithoutADescriptorWritesNothing)
{
    QMSocket socket;
    const std::uint8_t b = 0;
    // Without a descriptor both calls report failure through their return values, so a caller may
    // use them on a socket that was never created.
    EXPECT_EQ(socket.send(&b, 1), -1);
    EXPECT_FALSE(socket.shutdown());
}

TEST(Socket, SetsTheKernelBufferSizes)
{
    QMSocket socket;
    socket.setIp("127.0.0.1");
    ASSERT_TRUE(socket.create());
    EXPECT_TRUE(socket.setSoRcvbuf(102400));
    EXPECT_TRUE(socket.setSoSendbuf(16400));
    int size = 0;
    socklen_t len = sizeof size;
    ASSERT_EQ(getsockopt(socket.descriptor(), SOL_SOCKET, SO_RCVBUF, &size, &len), 0);
    // Linux doubles the requested size for its own bookkeeping, so 102400 may read back as 204800.
    // The test therefore asks for at least the requested size, not an exact match.
    EXPECT_GE(size, 102400);
    EXPECT_TRUE(socket.setNoDelay(true));
    int noDelay = 0;
    // getsockopt writes the length it used back into len, so it is set again before the next call.
    len = sizeof noDelay;
    ASSERT_EQ(getsockopt(socket.descriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_NE(noDelay, 0);
}

TEST(Socket, FailedOptionsAreLogged)
{
    LogCapture log;
    QMSocket socket; // no descriptor: every call fails
    // Each setter returns false and logs the name of the system call that failed. The two
    // setNonblocking calls log different texts, one for each flag value.
    EXPECT_FALSE(socket.setSoRcvbuf(1));
    EXPECT_FALSE(socket.setSoSendbuf(1));
    EXPECT_FALSE(socket.setNonblocking(true));
    EXPECT_FALSE(socket.setNonblocking(false));
    EXPECT_FALSE(socket.setNoDelay(true));
    EXPECT_TRUE(log.contains("setsockopt(IPPROTO_TCP, TCP_NODELAY) >> "));
    EXPECT_TRUE(log.contains("setsockopt(SOL_SOCKET, SO_RCVBUF) >> "));
    EXPECT_TRUE(log.contains("setsockopt(SOL_SOCKET, SO_SNDBUF) >> "));
    EXPECT_TRUE(log.contains("fcntl(F_SETFL, O_NONBLOCK) "));
    EXPECT_TRUE(log.contains("fcntl(F_SETFL, 0) "));
}

} // namespace
