// The connection slots and the output queues of the servers against hostile peers over loopback: one address (or
// the whole process) holds only so many connections, a connection that does not log in is closed at its deadline
// whatever it sends, and a peer that reads nothing costs the server a bounded queue, not one buffer per answer.
#include "server/platform/PlatformServer.h"

#include "server/net/TcpLink.h"
#include "server/room/RoomServer.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora::server::test {
namespace {

namespace P = QM::PlatformMsg;

class ConnectionLimitsTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        c.linksPerAddress = 4;
        c.loginDeadline = std::chrono::seconds(20);
    }

    std::unique_ptr<ServerTestClient> from(const char* source, int port = 0)
    {
        ServerTestClient::Options o;
        o.source = source;
        return std::make_unique<ServerTestClient>(port == 0 ? server_->ports().platform : port, CheckRule::Platform,
                                                  config_.handshakeKey, config_.checkDivisor, o);
    }
};

TEST_F(ConnectionLimitsTest, OneAddressHoldsItsShareOfSlotsAndTheOthersStillGetIn)
{
    velmora::test::LogCapture log;
    std::vector<std::unique_ptr<ServerTestClient>> attacker;
    for (int i = 0; i < 4; ++i) {
        attacker.push_back(from("127.0.0.66"));
        ASSERT_TRUE(attacker.back()->handshaken()) << "connection " << i;
    }
    for (int i = 0; i < 3; ++i) {
        auto more = from("127.0.0.66");
        EXPECT_FALSE(more->handshaken()) << "a fifth connection from one address is closed at once";
        EXPECT_TRUE(more->closedByServer());
    }
    auto player = from("127.0.0.1");
    EXPECT_TRUE(player->handshaken()) << "another address is not shut out";
    // A slot is free again once one of the attacker's connections has gone.
    attacker.front()->close();
    attacker.erase(attacker.begin());
    bool again = false;
    for (int i = 0; i < 50 && !again; ++i) {
        again = from("127.0.0.66")->handshaken();
    }
    EXPECT_TRUE(again);
    EXPECT_TRUE(log.contains("too many connections from one address (127.0.0.66)"));
}

// A flood of refused connections writes one line per kind and window, then one line with the count of the rest.
TEST_F(ConnectionLimitsTest, AFloodOfRefusedConnectionsLogsOneLineWithACount)
{
    std::vector<std::unique_ptr<ServerTestClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(from("127.0.0.77"));
    }
    velmora::test::LogCapture log;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(from("127.0.0.77")->handshaken());
    }
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& line : log.lines()) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(count("too many connections from one address"), 1) << "one line for fifty refusals";
    // The probe round after the window writes the count of the lines left out.
    server_->advance(std::chrono::seconds(10));
    EXPECT_EQ(count("49 more lines like: platform: too many connections from one address"), 1);
}

TEST_F(ConnectionLimitsTest, HeartbeatsDoNotKeepAConnectionWithoutALoginPastItsDeadline)
{
    Player p = makePlayer("logged-in");
    auto idle = platformClient();
    ASSERT_TRUE(idle->handshaken());
    for (int second = 0; second < 20; second += 5) {
        ASSERT_TRUE(idle->send(1, 2));
        ASSERT_TRUE(idle->waitFor(1, 2)) << "answered while the deadline has not passed";
        ASSERT_TRUE(p.platform->send(1, 2));
        server_->advance(std::chrono::seconds(5));
    }
    // 20 s after it connected, heartbeats or not.
    EXPECT_TRUE(idle->closedByServer()) << "no login within 20 s: closed though it sent heartbeats";
    ASSERT_TRUE(p.platform->send(1, 2));
    EXPECT_TRUE(p.platform->waitFor(1, 2)) << "a logged-in connection stays";
}

class ProcessConnectionLimitTest : public ConnectionLimitsTest
{
protected:
    void configure(ServerConfig& c) override
    {
        ConnectionLimitsTest::configure(c);
        c.maxConnections = 16;
    }
};

TEST_F(ProcessConnectionLimitTest, TheServicesTogetherStayUnderTheProcessLimit)
{
    const char* sources[] = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"};
    std::vector<std::unique_ptr<ServerTestClient>> held;
    for (const char* source : sources) {
        for (int i = 0; i < 3; ++i) {
            held.push_back(from(source));
            ASSERT_TRUE(held.back()->handshaken());
        }
        held.push_back(from(source, server_->ports().rooms[0]));
        ASSERT_TRUE(held.back()->handshaken());
    }
    // 16 connections across the platform server and a room server: the 17th is closed, whichever service.
    EXPECT_FALSE(from("127.0.0.15")->handshaken());
    EXPECT_FALSE(from("127.0.0.15", server_->ports().privateRoom)->handshaken());
    held.pop_back();
    bool again = false;
    for (int i = 0; i < 50 && !again; ++i) {
        again = from("127.0.0.15")->handshaken();
    }
    EXPECT_TRUE(again);
}

// Every message sent to a connection during one turn of the event loop goes out in one write, with the bytes of
// each message in order.
TEST_F(ConnectionLimitsTest, MessagesOfOneTurnGoOutInOneWriteInOrder)
{
    Player p = makePlayer("gathered");
    p.platform->drain(); // the login's answers
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    const auto writes = [&] {
        std::uint64_t n = 0;
        server_->platform().service().forEachLink([&](const ClientLink& l) {
            if (const auto* tcp = dynamic_cast<const TcpLink*>(&l); tcp != nullptr && l.loggedIn()) {
                n += tcp->writes();
            }
        });
        return n;
    };
    server_->call([&] {
        before = writes();
        server_->platform().service().forEachLink([&](const ClientLink& l) {
            if (l.loggedIn()) {
                auto& link = const_cast<ClientLink&>(l);
                for (std::uint32_t i = 0; i < 100; ++i) {
                    std::uint8_t body[4];
                    QM::tagNetMessageHead::writeU32(body, i);
                    link.send(105, 77, i, body, sizeof body);
                }
            }
        });
    });
    for (std::uint32_t i = 0; i < 100; ++i) {
        const std::optional<Message> m = p.platform->read();
        ASSERT_TRUE(m.has_value()) << "message " << i;
        EXPECT_TRUE(m->is(105, 77));
        EXPECT_EQ(m->handleCode(), i);
        ASSERT_EQ(m->body.size(), 4u);
        EXPECT_EQ(QM::tagNetMessageHead::readU32(m->body.data()), i);
    }
    server_->call([&] { after = writes(); });
    EXPECT_EQ(after - before, 1u) << "one write for the hundred messages of the turn";
}

// A peer that sends heartbeats and reads nothing: its answers stop once its queue holds the relay limit, so the
// server keeps a bounded queue for it; before, every answer was queued (190,000 answers cost 10 MB per link).
class SlowReaderTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        c.messagesPerMinute = 0; // this test is about the queue, not the message budget
        c.relayDropBytes = 64 * 1024;
    }
};

TEST_F(SlowReaderTest, APeerThatReadsNothingGetsNoMoreHeartbeatAnswersQueued)
{
    ServerTestClient::Options o;
    o.receiveBuffer = 4096;
    auto c = std::make_unique<ServerTestClient>(server_->ports().platform, CheckRule::Platform, config_.handshakeKey,
                                                config_.checkDivisor, o);
    ASSERT_TRUE(c->handshaken());
    constexpr int kBeats = 200000; // 4 MB of answers: more than the kernel's buffers hold
    Bytes burst;
    for (int i = 0; i < kBeats; ++i) {
        QM::tagNetMessageHead h;
        h.uTotalSize = 20;
        h.bMainID = 1;
        h.bAssistantID = 2;
        h.bCheckCode = c->checkCode();
        const std::size_t at = burst.size();
        burst.resize(at + 20);
        h.write(burst.data() + at);
    }
    ASSERT_TRUE(c->sendRaw(burst));
    // Wait until the server has read every heartbeat (it answers none while the queue is full).
    std::uint64_t received = 0;
    std::size_t most = 0;
    for (int i = 0; i < 4000 && received < kBeats; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server_->call([&] {
            received = 0;
            most = std::max(most, server_->platform().service().mostQueuedBytes());
            server_->platform().service().forEachLink([&](const ClientLink& l) { received += l.messagesReceived(); });
        });
    }
    ASSERT_EQ(received, static_cast<std::uint64_t>(kBeats));
    EXPECT_LE(most, 256u * 1024) << "the queue of one link stays under 256 KiB";
    RecordProperty("most_queued_bytes", static_cast<int>(most));
    const std::vector<Message> answers = c->drain(300ms);
    RecordProperty("answers", static_cast<int>(answers.size()));
    EXPECT_LT(answers.size(), static_cast<std::size_t>(kBeats / 4)) << "answers stopped once the peer's queue was full";
    EXPECT_GT(answers.size(), 100u) << "answers were sent while the peer's queue had room";
}

} // namespace
} // namespace velmora::server::test
