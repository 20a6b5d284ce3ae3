/*
 * Runs client connections on a poller against a scripted peer, with the test's own thread doing
 * the polling. A connection built inside the scope of a context that was given the poller is
 * served by that poller and has no reader thread. Incoming bytes become queued messages, and
 * endings become queued events, only while poll runs, so tests wait through pollUntil and then
 * drain the queue. The cases cover delivery, probe answers per client, the ways a connection ends,
 * deliberate closing, and flow control.
 */
#include "network/QMSocketPoller.h"

#include "engine/ClientContext.h"
#include "network/QMNetMessages.h"
#include "network/QMSocketProtocolData.h"
#include "network/QMSocketThread.h"
#include "tests/network/NetTestUtil.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMSocketMessage;
using QM::QMSocketPoller;
using QM::QMSocketProtocolData;
using QM::QMSocketThread;
using velmora::test::ScriptedPeer;
using velmora::test::net::Seen;

// A plain int is enough for the count, because the polling that leads to the callback happens on
// the test's own thread.
class CountingDelegate : public QM::ISocketEventDelegate
{
public:
    void onReadComplete() override { ++calls; }
    int calls = 0;
};

// One client of a load driver: a context that was given the poller, and its connection.
struct Client
{
    // The poller must be in the context, and the scope active, before the connection is
    // constructed, since that is how the connection gets both. The defaults allow 1000 waits of 16
    // ms, about 16 s without data, so idling does not end a connection in the tests that don't ask
    // for it.
    Client(QMSocketPoller& poller, const std::string& tag, int idleWaits = 1000, std::chrono::milliseconds wait = 16ms)
    {
        context.provide<QMSocketPoller>(&poller);
        engine::ClientContext::Scope scope(context);
        connection = std::make_unique<QMSocketThread>(&delegate, idleWaits, wait);
        connection->setTag(tag);
    }
    // The connection is destroyed by hand so that this happens with its own context in scope; left
    // to the member destructors, it would go after the scope had ended.
    ~Client()
    {
        engine::ClientContext::Scope scope(context);
        connection.reset();
    }

    // Takes what is queued at this moment, in queue order, and returns an empty vector if nothing
    // waits. Each message is turned into a Seen inside the callback, so tests compare values and
    // keep no record pointers.
    std::vector<Seen> drain()
    {
        std::vector<Seen> seen;
        connection->transform([&seen](QMSocketMessage* m) { seen.push_back(Seen::of(m)); });
        return seen;
    }

    engine::ClientContext context;
    CountingDelegate delegate;
    std::unique_ptr<QMSocketThread> connection;
};

class SocketPoller : public ::testing::Test
{
protected:
    // Polls (this thread stands in for the readers) until `condition` holds or 10 s pass.
    template <class Condition>
    bool pollUntil(Condition&& condition, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            // The condition is tested before the deadline, so a result produced by the last poll
            // still counts as success.
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            poller.poll(1ms);
        }
        return true;
    }

    // A true result from openWithIp means only that the attempt began. The connection reports
    // connected after the poller has run, which is why polling follows the accept.
    void connect(Client& client, ScriptedPeer& server)
    {
        ASSERT_TRUE(client.connection->openWithIp(server.address(), server.port()));
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(pollUntil([&] { return client.connection->connected(); }));
    }

    // Clients are locals of the test bodies, so they are destroyed before this poller that serves
    // them.
    QMSocketPoller poller;
    ScriptedPeer peer;
};

TEST_F(SocketPoller, ReadsAndQueuesOnThePollingThreadWithoutAReader)
{
    ASSERT_TRUE(poller.valid());
    Client client(poller, "game");
    EXPECT_TRUE(client.connection->polled());
    EXPECT_EQ(client.connection->clientContext(), &client.context);
    connect(client, peer);
    EXPECT_FALSE(client.connection->hasReader());
    EXPECT_EQ(poller.connectionCount(), 1u);

    // Both frames go out in a single write, 28 + 50 = 78 bytes, so the receiving side has to cut
    // the messages apart by their sizes.
    auto chunk = ScriptedPeer::frame(180, 5, 1, velmora::test::net::bytes(8));
    const auto second = ScriptedPeer::frame(150, 2, 0, velmora::test::net::bytes(30, 9));
    chunk.insert(chunk.end(), second.begin(), second.end());
    ASSERT_TRUE(peer.sendRaw(chunk));
    bool listed = false;
    ASSERT_TRUE(pollUntil([&] {
        // The finding is kept across rounds, because the two messages may be queued by different
        // polls and the list is looked at afresh each time.
        listed = listed || std::find(poller.ready().begin(), poller.ready().end(), client.connection.get()) !=
                               poller.ready().end();
        return client.connection->queuedCount() == 2;
    }));
    EXPECT_TRUE(listed) << "the poll that queued them names the connection";
    // The number of callbacks depends on how the bytes arrive, so only one is required for the two
    // messages.
    EXPECT_GE(client.delegate.calls, 1);
    const std::vector<Seen> seen = client.drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].key, "180_5");
    EXPECT_EQ(seen[0].body, velmora::test::net::bytes(8));
    EXPECT_EQ(seen[1].key, "150_2");
    EXPECT_EQ(seen[1].body, velmora::test::net::bytes(30, 9));

    // Messages the client writes go out as ever.
    const std::uint8_t move[4] = {1, 2, 3, 4};
    QM::QMSocketProtocolData data;
    ASSERT_TRUE(data.build(180, 1, 77, move, sizeof move));
    EXPECT_EQ(client.connection->send(data.data, data.dataSize), data.dataSize);
    const auto got = peer.readMessage();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->head.bAssistantID, 1u);
    EXPECT_EQ(got->body, ScriptedPeer::Bytes(move, move + 4));
}

TEST_F(SocketPoller, EachClientAnswersProbesWithItsOwnCheckCode)
{
    ScriptedPeer otherPeer;
    Client first(poller, "platform");
    Client second(poller, "platform");
    // Three different values are in play, 5, 1111 and 2222, so an answer that used the wrong
    // source shows up in the comparison.
    QMSocketProtocolData::PlatformCheckCode.store(5); // the application's: neither client's
    {
        engine::ClientContext::Scope scope(first.context);
        // platformCheckCode() resolves through the context in scope, so this store reaches the
        // first client alone.
        QMSocketProtocolData::platformCheckCode().store(1111);
    }
    {
        engine::ClientContext::Scope scope(second.context);
        QMSocketProtocolData::platformCheckCode().store(2222);
    }
    connect(first, peer);
    connect(second, otherPeer);
    ASSERT_TRUE(peer.sendMessage(QM::NetMsg::kMainConnect, QM::NetMsg::kAssProbe));
    ASSERT_TRUE(otherPeer.sendMessage(QM::NetMsg::kMainConnect, QM::NetMsg::kAssProbe));
    // Answered while the probe is cut, before its bytes are counted.
    ASSERT_TRUE(
        pollUntil([&] { return first.connection->receivedBytes() >= 20 && second.connection->receivedBytes() >= 20; }));
    const auto a = peer.readMessage();
    const auto b = otherPeer.readMessage();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->head.bCheckCode, 1111u);
    EXPECT_EQ(b->head.bCheckCode, 2222u);
    EXPECT_EQ(first.connection->queuedCount(), 0u) << "a probe is answered, never queued";
    // This value is static and outlives the test, so it is set back to keep 5 from reaching later
    // tests.
    QMSocketProtocolData::PlatformCheckCode.store(-1);
}

struct EndCase
{
    const char* name;
    // What ends the connection (after it connected, unless `refused`).
    enum class How
    {
        Refused,
        PeerCloses,
        Silent
    } how;
    QM::emSocketStatus expected;
};

// GoogleTest finds this by argument lookup and shows the case name in place of the raw bytes of
// the struct.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SocketPollerEnd : public SocketPoller, public ::testing::WithParamInterface<EndCase>
{};

// However the connection ends, the client sees exactly one queued event carrying the status, and
// the poller lets go of the connection.
TEST_P(SocketPollerEnd, QueuesTheReadersEvent)
{
    const EndCase& c = GetParam();
    // Three waits of 10 ms without data are the idle limit here.
    Client client(poller, "game", 3, 10ms);
    if (c.how == EndCase::How::Refused) {
        // Opening towards a port where nobody listens still returns true; the failure arrives
        // later as a queued event.
        ASSERT_TRUE(client.connection->openWithIp("127.0.0.1", ScriptedPeer::unusedPort()));
    } else {
        connect(client, peer);
        if (c.how == EndCase::How::PeerCloses) {
            peer.close();
        }
    }
    // The silent case needs no action of its own: polling for about 30 ms without data reaches the
    // idle limit, well inside the 5 s allowed.
    ASSERT_TRUE(pollUntil([&] { return client.connection->queuedCount() == 1; }, 5s));
    const std::vector<Seen> seen = client.drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, c.expected);
    EXPECT_FALSE(client.connection->connected());
    EXPECT_EQ(poller.connectionCount(), 0u) << "an ended connection leaves the poller";

    // The object opens again, as a reader's connection does after its end.
    ScriptedPeer again;
    connect(client, again);
    EXPECT_EQ(poller.connectionCount(), 1u);
}

// A connection that was never made reports Timeout, while one lost after connecting reports
// Disconnect, whether the peer closed or just went quiet.
INSTANTIATE_TEST_SUITE_P(Cases, SocketPollerEnd,
                         ::testing::Values(EndCase{"Refused", EndCase::How::Refused, QM::SocketStatus_Timeout},
                                           EndCase{"PeerCloses", EndCase::How::PeerCloses, QM::SocketStatus_Disconnect},
                                           EndCase{"Silent", EndCase::How::Silent, QM::SocketStatus_Disconnect}),
                         [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST_F(SocketPoller, CloseDiscardsWhatWaitsAndLeavesThePoller)
{
    Client client(poller, "game");
    connect(client, peer);
    ASSERT_TRUE(peer.sendMessage(180, 5));
    ASSERT_TRUE(pollUntil([&] { return client.connection->queuedCount() == 1; }));
    EXPECT_TRUE(client.connection->close());
    EXPECT_EQ(client.connection->queuedCount(), 0u);
    EXPECT_EQ(poller.connectionCount(), 0u);
    EXPECT_TRUE(client.drain().empty());
    // Gives a late event the chance to appear before the queue is checked again.
    poller.poll(20ms);
    EXPECT_TRUE(client.drain().empty()) << "a deliberate close reports nothing";
}

TEST_F(SocketPoller, FlowControlHoldsTheReadsAndResumesInOrder)
{
    Client client(poller, "game");
    connect(client, peer);
    // 1,000 messages in one write: more than a connection may have waiting.
    constexpr std::uint32_t kCount = 1000;
    ScriptedPeer::Bytes all;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // The index travels as the assistant id, which is unique, and also seeds the body, where
        // it wraps: 256 gives the same bytes as 0.
        const auto one = ScriptedPeer::frame(180, i, 0, velmora::test::net::bytes(4, static_cast<std::uint8_t>(i)));
        all.insert(all.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(peer.sendRaw(all));
    ASSERT_TRUE(pollUntil([&] { return client.connection->queuedCount() > 0; }));
    // Nothing is drained during these 20 polls, so the queue must stop at its high-water mark
    // although the peer has sent more.
    for (int i = 0; i < 20; ++i) {
        poller.poll(1ms);
        EXPECT_LE(client.connection->queuedCount(), QM::NetLimits::kQueueHighWaterRecords);
    }
    std::vector<Seen> seen;
    // Each round drains first and polls afterwards; emptying the queue is what lets reading go on.
    ASSERT_TRUE(pollUntil([&] {
        const std::vector<Seen> batch = client.drain();
        seen.insert(seen.end(), batch.begin(), batch.end());
        // Waiting for at least kCount lets a surplus end the loop, and the exact comparison below
        // then catches it.
        return seen.size() >= kCount;
    }));
    ASSERT_EQ(seen.size(), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(seen[i].assistantId, i) << "in the order sent";
        ASSERT_EQ(seen[i].body, velmora::test::net::bytes(4, static_cast<std::uint8_t>(i)));
    }
}

} // namespace
