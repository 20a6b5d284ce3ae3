// The web API against slow and idle peers over loopback: a request that is sent slowly (a header line every so
// often) is closed at its deadline, one address holds only so many connections, and however many slow or idle peers
// there are, another player's request is answered at once.
#include "server/web/WebServer.h"

#include "tests/server/support/ServerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace velmora::server::test {
namespace {

// A raw connection to the web port from a chosen local address.
class RawPeer
{
public:
    RawPeer(int port, const char* source)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawPeer()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& text)
    {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Everything the server sends until it closes, or until `timeout` passes (then `closed` is false).
    std::string readToEnd(std::chrono::milliseconds timeout, bool& closed)
    {
        std::string out;
        closed = false;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

const std::string kNotices = "GET /Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=1&pageindex=1 HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n\r\n";

class WebSlowClientsTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        c.webLinksPerAddress = 4;
        c.webRequestDeadline = std::chrono::seconds(3);
    }
    int port() const { return server_->ports().web; }
};

TEST_F(WebSlowClientsTest, ASlowRequestIsClosedAtItsDeadline)
{
    RawPeer slow(port(), "127.0.0.66");
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.send("POST /public/xmlhttpuser.aspx HTTP/1.1\r\n"));
    // One header line every 100 ms, for up to 10 s: the server closes the connection at 3 s.
    int lines = 0;
    bool closed = false;
    for (; lines < 100 && !closed; ++lines) {
        slow.readToEnd(std::chrono::milliseconds(100), closed);
        if (!closed && !slow.send("X-Line-" + std::to_string(lines) + ": x\r\n")) {
            closed = true;
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(lines, 80) << "the request was given far more than its deadline";
    std::uint64_t expired = 0;
    server_->call([&] { expired = server_->web().expiredRequests(); });
    EXPECT_GE(expired, 1u);
}

TEST_F(WebSlowClientsTest, SlowAndIdlePeersDoNotHoldUpAnotherPlayersRequest)
{
    // Four slow requests from one address, and forty idle connections from forty others.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<RawPeer>(port(), "127.0.0.66"));
        ASSERT_TRUE(peers.back()->send("POST /public/xmlhttpuser.aspx HTTP/1.1\r\nX-Slow: 1\r\n"));
    }
    for (int i = 0; i < 40; ++i) {
        const std::string source = "127.0.1." + std::to_string(10 + i);
        peers.push_back(std::make_unique<RawPeer>(port(), source.c_str()));
        ASSERT_TRUE(peers.back()->connected());
    }
    // A fifth connection of the slow address is refused at once.
    RawPeer fifth(port(), "127.0.0.66");
    bool closed = false;
    const std::string refused = fifth.readToEnd(std::chrono::seconds(5), closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << refused;

    // Another player's request is answered while all of them are still there.
    RawPeer player(port(), "127.0.0.1");
    ASSERT_TRUE(player.send(kNotices));
    const std::string answer = player.readToEnd(std::chrono::seconds(5), closed);
    EXPECT_TRUE(closed) << "answered and closed";
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"rs\":\"1\""), std::string::npos) << answer;
    std::size_t open = 0;
    server_->call([&] { open = server_->web().connections(); });
    EXPECT_GE(open, 44u) << "the slow and idle peers were still connected";
}

struct BadRequest
{
    const char* name;
    std::string text;
    const char* status;
};

class WebBadRequests : public WebSlowClientsTest, public ::testing::WithParamInterface<BadRequest>
{};

TEST_P(WebBadRequests, AreAnsweredWithTheirStatusAndClosed)
{
    RawPeer peer(port(), "127.0.0.1");
    ASSERT_TRUE(peer.send(GetParam().text));
    bool closed = false;
    const std::string answer = peer.readToEnd(std::chrono::seconds(5), closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + GetParam().status, 0), 0u) << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WebBadRequests,
    ::testing::Values(
        BadRequest{"NotHttp", "HELLO\r\n\r\n", "400"},
        BadRequest{"BodyTooLarge", "POST /public/xmlhttpuser.aspx HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", "413"},
        BadRequest{"HeadersTooLarge", "GET / HTTP/1.1\r\nX-Big: " + std::string(9000, 'x') + "\r\n\r\n", "431"},
        BadRequest{"Chunked", "POST /public/xmlhttpuser.aspx HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
        BadRequest{"LengthNotANumber", "POST /public/xmlhttpuser.aspx HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "400"},
        BadRequest{"UnknownPath", "GET /nothing HTTP/1.0\r\n\r\n", "404"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace velmora::server::test
