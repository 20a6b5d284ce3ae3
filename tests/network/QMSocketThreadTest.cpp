/*
 * Drives a whole connection from opening to its end against a scripted loopback server. A reader
 * thread resolves, connects, cuts the incoming bytes into messages, answers probes and queues
 * records taken from a shared pool; the test thread takes them out with transform, and sends can
 * come from other threads. Because records arrive on another thread, tests wait on queuedCount,
 * receivedBytes or waitForReaderEnd before they drain. A lost or failed connection is reported as
 * one event in the same queue, while a deliberate close reports nothing. The pool, the check codes
 * and the configuration switches are process-wide, so tests must put them back.
 */
#include "network/QMSocketThread.h"

#include "engine/Configuration.h"
#include "network/QMSocketProtocolData.h"
#include "tests/network/NetTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMSocketMessage;
using QM::QMSocketProtocolData;
using QM::QMSocketThread;
using velmora::test::ScriptedPeer;
using velmora::test::net::Seen;
using velmora::test::net::waitFor;

// Counts the notifications. They come from the reader thread while the test thread reads the
// count, hence the atomic; relaxed order is enough because no other data is passed along with it.
class CountingDelegate : public QM::ISocketEventDelegate
{
public:
    void onReadComplete() override { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> calls{0};
};

// Copies what each record holds while the callback runs. A record belongs to the pool again once
// transform is done with it, so a test must not keep the pointer; the returned copies can be
// inspected at leisure.
std::vector<Seen> drain(QMSocketThread& connection)
{
    std::vector<Seen> seen;
    connection.transform([&seen](QMSocketMessage* m) { seen.push_back(Seen::of(m)); });
    return seen;
}

class SocketThread : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The value -1 means unset. Without this reset, a code stored by one test would make the
        // reader of a later test answer probes.
        QMSocketProtocolData::PlatformCheckCode.store(-1);
        QMSocketProtocolData::GameCheckCode.store(-1);
        engine::Configuration::shared().remove("bEnterBackground");
        engine::Configuration::shared().remove("bControl");
    }

    // The connection is dropped after idleWaits waits in a row without data. The defaults allow
    // 1000 waits of 16 ms, about 16 seconds, so ordinary tests never reach that limit by pausing.
    std::unique_ptr<QMSocketThread> make(const std::string& tag = "platform", int idleWaits = 1000,
                                         std::chrono::milliseconds wait = 16ms)
    {
        auto c = std::make_unique<QMSocketThread>(&delegate, idleWaits, wait);
        c->setTag(tag);
        return c;
    }

    void connect(QMSocketThread& c, ScriptedPeer& p)
    {
        // openWithIp returns before the connect has completed, so its true only means the attempt
        // was started. The connection is usable once connected() turns true, which the last wait
        // makes sure of.
        ASSERT_TRUE(c.openWithIp(p.address(), p.port()));
        ASSERT_TRUE(p.accept());
        ASSERT_TRUE(waitFor([&c] { return c.connected(); }));
    }

    // Waits until the reader has taken in `total` bytes and queued what they complete.
    void waitReceived(QMSocketThread& c, std::uint64_t total)
    {
        // Counting bytes lets a test prove that nothing was queued: after 19 received bytes an
        // empty queue means an incomplete message, not a reader that has not run yet.
        ASSERT_TRUE(waitFor([&] { return c.receivedBytes() >= total; }));
        EXPECT_EQ(c.receivedBytes(), total);
    }

    // Members are destroyed in reverse order: the connection goes first and ends its reader, so
    // the delegate that the reader calls is still there until then. Keep the delegate declared
    // before the connection.
    CountingDelegate delegate;
    ScriptedPeer peer;
    std::unique_ptr<QMSocketThread> connection = make();
};

TEST_F(SocketThread, CutsTwoMessagesArrivingInOneChunk)
{
    connect(*connection, peer);
    auto two = ScriptedPeer::frame(100, 5, 1, velmora::test::net::bytes(8));
    auto second = ScriptedPeer::frame(101, 2, 0, velmora::test::net::bytes(30, 9));
    two.insert(two.end(), second.begin(), second.end());
    // The frames are 28 and 50 bytes long and go out in one write of 78. The stream has no
    // boundaries, so only the total size in each header shows where the second message starts.
    ASSERT_TRUE(peer.sendRaw(two));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 2; }));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 2u);
    // The key is the main id and the assistant id joined by an underscore, so 100 and 5 give
    // "100_5".
    EXPECT_EQ(seen[0].key, "100_5");
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Message);
    EXPECT_EQ(seen[0].handleCode, 1u);
    EXPECT_EQ(seen[0].body, velmora::test::net::bytes(8));
    EXPECT_EQ(seen[1].key, "101_2");
    EXPECT_EQ(seen[1].body, velmora::test::net::bytes(30, 9));
    EXPECT_GE(delegate.calls.load(), 1) << "told at least once per chunk that queued records";
}

TEST_F(SocketThread, ReaderCpuTimeIsTheReaderThreadsOwnAndZeroWithoutOne)
{
    EXPECT_EQ(connection->readerCpuTime().count(), 0) << "no reader yet";
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendRaw(ScriptedPeer::frame(100, 5, 1, velmora::test::net::bytes(8))));
    // 28 bytes are the 20-byte header and the 8-byte body. Once they are counted, the reader must
    // have spent some CPU time.
    waitReceived(*connection, 28);
    const auto atStart = connection->readerCpuTime();
    EXPECT_GT(atStart.count(), 0) << "the reader has run";

    // This thread burns 50 ms of its own CPU while the reader waits for data: the reader's clock hardly moves.
    timespec t{};
    const auto ownNow = [&t] {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto ownStart = ownNow();
    // The loop spins on purpose: sleeping would use no CPU and could not show whose clock is being
    // read.
    while (ownNow() - ownStart < 50ms) {
    }
    // If readerCpuTime measured the calling thread or the whole process, the difference would be
    // at least the 50 ms burnt above. Half of that leaves room for the reader's own idle waits.
    EXPECT_LT(connection->readerCpuTime() - atStart, 25ms);

    connection->close();
    ASSERT_TRUE(connection->waitForReaderEnd(std::chrono::seconds(10)));
    EXPECT_EQ(connection->readerCpuTime().count(), 0) << "the reader is gone";
    drain(*connection);
}

TEST_F(SocketThread, MessageSplitOverThreeChunksBecomesOneRecordAfterTheThird)
{
    connect(*connection, peer);
    const auto m = ScriptedPeer::frame(180, 61, 0, velmora::test::net::bytes(300));
    // The frame is 320 bytes. The first 10 end inside the header, the next 100 end inside the body
    // at offset 110, and the last 210 complete it, so the reader has to keep a partial header as
    // well as a partial body.
    ASSERT_TRUE(peer.sendRaw(m.data(), 10));
    waitReceived(*connection, 10);
    EXPECT_EQ(connection->queuedCount(), 0u);
    ASSERT_TRUE(peer.sendRaw(m.data() + 10, 100));
    waitReceived(*connection, 110);
    EXPECT_EQ(connection->queuedCount(), 0u);
    ASSERT_TRUE(peer.sendRaw(m.data() + 110, m.size() - 110));
    waitReceived(*connection, m.size());
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bodySize, 300);
    EXPECT_EQ(seen[0].body, velmora::test::net::bytes(300));
}

TEST_F(SocketThread, NineteenBytesYieldNothingAndTheTwentiethAnEmptyBody)
{
    connect(*connection, peer);
    const auto m = ScriptedPeer::frame(1, 2);
    // The header alone is 20 bytes, so 19 cannot even be judged as a message. The twentieth
    // completes a valid message whose body size is 0.
    ASSERT_TRUE(peer.sendRaw(m.data(), 19));
    waitReceived(*connection, 19);
    EXPECT_EQ(connection->queuedCount(), 0u);
    ASSERT_TRUE(peer.sendRaw(m.data() + 19, 1));
    waitReceived(*connection, 20);
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "1_2");
    EXPECT_EQ(seen[0].bodySize, 0);
}

TEST_F(SocketThread, ConnectsOverIPv6)
{
    ScriptedPeer peer6(ScriptedPeer::Family::IPv6);
    if (!peer6.listening()) {
        GTEST_SKIP() << "no ::1 here";
    }
    auto c = make();
    connect(*c, peer6);
    ASSERT_TRUE(peer6.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return c->queuedCount() == 1; }));
    EXPECT_EQ(drain(*c)[0].key, "100_1");
}

// One probe and the answer expected for it. answerCode is compared only when answered is true, so
// the unanswered cases just carry 0.
struct ProbeCase
{
    std::string tag;
    std::int32_t platformCode;
    std::int32_t gameCode;
    bool answered;
    std::uint32_t answerCode;
};

class SocketThreadProbe : public SocketThread, public ::testing::WithParamInterface<ProbeCase>
{};

TEST_P(SocketThreadProbe, AnswersWithTheCheckCodeOfItsTagAndNeverQueuesTheProbe)
{
    const ProbeCase& c = GetParam();
    QMSocketProtocolData::PlatformCheckCode.store(c.platformCode);
    QMSocketProtocolData::GameCheckCode.store(c.gameCode);
    auto conn = make(c.tag);
    connect(*conn, peer);
    // A message with main id 1 and assistant id 1 is the probe. The reader handles it itself,
    // which is why the count below must become 1, for the marker, and not 2.
    ASSERT_TRUE(peer.sendMessage(1, 1));
    ASSERT_TRUE(peer.sendMessage(100, 9)); // a marker: once it is queued, the probe has been handled
    ASSERT_TRUE(waitFor([&] { return conn->queuedCount() == 1; }));
    auto seen = drain(*conn);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "100_9");
    if (c.answered) {
        auto answer = peer.readMessage();
        ASSERT_TRUE(answer.has_value());
        // The answer is a bare header of 20 bytes that repeats the probe's ids and carries the
        // check code.
        EXPECT_EQ(answer->head.uTotalSize, 20u);
        EXPECT_EQ(answer->head.bMainID, 1u);
        EXPECT_EQ(answer->head.bAssistantID, 1u);
        EXPECT_EQ(answer->head.bHandleCode, 0u);
        EXPECT_EQ(answer->head.bCheckCode, c.answerCode);
    }
    // The answer, if any, was written before the marker was queued: nothing else follows.
    EXPECT_TRUE(peer.silentFor(100ms));
}

// The two codes differ so that a mix-up would show. A tag whose own code is -1 gets no answer even
// when the other code is set, and neither does a tag that is not one of the two. Other negative
// codes go out as their bits: -5 becomes 0xFFFFFFFB.
INSTANTIATE_TEST_SUITE_P(
    Tags, SocketThreadProbe,
    ::testing::Values(ProbeCase{"platform", -1, 222, false, 0}, ProbeCase{"platform", 111, 222, true, 111},
                      ProbeCase{"game", 111, -1, false, 0}, ProbeCase{"game", 111, 222, true, 222},
                      ProbeCase{"game", 111, -5, true, 0xFFFFFFFBu}, ProbeCase{"other", 111, 222, false, 0}),
    [](const auto& tp) {
        return tp.param.tag + (tp.param.answered ? "_Answered" : "_Unanswered") + std::to_string(tp.index);
    });

struct BackgroundCase
{
    const char* name;
    bool background;
    bool control;
    bool delivered;
};

class SocketThreadBackground : public SocketThread, public ::testing::WithParamInterface<BackgroundCase>
{};

TEST_P(SocketThreadBackground, DropsGameMessagesOnlyWhenBothSwitchesAreOn)
{
    const BackgroundCase& c = GetParam();
    // The switches are stored before the peer sends, because the reader decides about a message
    // when it arrives, not when it is drained.
    engine::Configuration::shared().setBool("bEnterBackground", c.background);
    engine::Configuration::shared().setBool("bControl", c.control);
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(180, 52));
    ASSERT_TRUE(peer.sendMessage(100, 1)); // other families are never dropped
    // Two empty messages are 40 bytes. Waiting for the byte count as well as a record makes sure
    // both have been handled, so a missing 180_52 was really dropped and is not merely late.
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() >= 1 && connection->receivedBytes() >= 40; }));
    auto seen = drain(*connection);
    std::vector<std::string> keys;
    for (const Seen& s : seen) {
        keys.push_back(s.key);
    }
    if (c.delivered) {
        EXPECT_EQ(keys, (std::vector<std::string>{"180_52", "100_1"}));
    } else {
        EXPECT_EQ(keys, (std::vector<std::string>{"100_1"}));
    }
    EXPECT_EQ(connection->takeDroppedInBackground(), !c.delivered) << "a drop is noted";
    EXPECT_FALSE(connection->takeDroppedInBackground()) << "taking the note clears it";
}

// Only the case with both switches on loses the game message; turning either one off is enough to
// have it delivered.
INSTANTIATE_TEST_SUITE_P(Switches, SocketThreadBackground,
                         ::testing::Values(BackgroundCase{"BothOn", true, true, false},
                                           BackgroundCase{"ForegroundOnly", false, true, true},
                                           BackgroundCase{"ControlOff", true, false, true},
                                           BackgroundCase{"BothOff", false, false, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(SocketThread, BackgroundSwitchesStoredAsTextAreReadAsBooleans)
{
    // The text "true" and the integer 1 count as on just as a stored boolean does, so the writer
    // of these keys may use any of the three types.
    engine::Configuration::shared().setString("bEnterBackground", "true");
    engine::Configuration::shared().setInt("bControl", 1);
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(180, 1));
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    EXPECT_EQ(drain(*connection)[0].key, "100_1");
    EXPECT_TRUE(connection->takeDroppedInBackground());
}

TEST_F(SocketThread, RefusedConnectYieldsExactlyOneTimeout)
{
    // The failure reaches the caller as a queued event, not through this return value, because the
    // connect is attempted in the reader thread.
    connection->openWithIp("127.0.0.1", ScriptedPeer::unusedPort());
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Timeout);
    // An event is not a message from the server, so it has an empty key and is recognised by its
    // status alone.
    EXPECT_EQ(seen[0].key, "");
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(delegate.calls.load(), 1);
}

TEST_F(SocketThread, AddressWithoutAFamilyYieldsExactlyOneError)
{
    velmora::test::LogCapture log;
    connection->openWithIp("not.a.numeric.address", peer.port());
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    // The address has no family, so creating the socket fails before any connect is tried. That is
    // reported as an error, whereas a failed connect attempt is reported as a timeout.
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Error);
    EXPECT_TRUE(log.contains("socket create: "));
}

TEST_F(SocketThread, SilentPeerIsDroppedAfterTheIdleWaitsWithOneDisconnect)
{
    // 5 waits of 2 ms let the connection go after about 10 ms of silence.
    auto c = make("platform", 5, 2ms);
    connect(*c, peer);
    ASSERT_TRUE(c->waitForReaderEnd(10s));
    auto seen = drain(*c);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Disconnect);
    EXPECT_FALSE(c->connected());
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(SocketThread, TrafficResetsTheIdleCount)
{
    // 50 waits of 2 ms allowed; messages keep coming for longer than 50 empty waits would last.
    auto c = make("platform", 50, 2ms);
    connect(*c, peer);
    // 30 rounds of at least 20 ms last 600 ms, well over the 100 ms that 50 empty waits take. Each
    // pause alone covers only about 10 waits, so the connection survives only if the count starts
    // again with each message.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(peer.sendMessage(100, static_cast<std::uint32_t>(i)));
        // Nothing is drained here, so the queue grows by one per round, from 1 after the first
        // message to 30 after the last.
        ASSERT_TRUE(waitFor([&] { return c->queuedCount() == static_cast<std::size_t>(i + 1); }));
        // Wait for some idle waits to pass: the count must start again after every message.
        ASSERT_TRUE(peer.silentFor(20ms));
        ASSERT_TRUE(c->connected()) << "dropped after message " << i;
    }
}

struct EndCase
{
    const char* name;
    bool reset;
    std::size_t partialBytes; // bytes of a message sent before the end
};

class SocketThreadPeerEnd : public SocketThread, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(SocketThreadPeerEnd, PeerEndingTheConnectionYieldsOneDisconnectAfterWhatArrived)
{
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 1));
    const auto m = ScriptedPeer::frame(180, 5, 0, velmora::test::net::bytes(500));
    if (GetParam().partialBytes > 0) {
        ASSERT_TRUE(peer.sendRaw(m.data(), GetParam().partialBytes));
    }
    // The whole message and the partial one must have been taken in before the peer ends the
    // connection; otherwise the test would depend on whether the bytes or the end came first.
    waitReceived(*connection, 20 + GetParam().partialBytes);
    if (GetParam().reset) {
        peer.reset();
    } else {
        peer.close();
    }
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    // A message cut short leaves no record behind: only the complete one and the event are there,
    // with the event last.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].key, "100_1");
    EXPECT_EQ(seen[1].status, QM::SocketStatus_Disconnect);
    EXPECT_FALSE(connection->connected());
}

// The partial message would be 520 bytes long. 200 bytes stop inside its body and 7 inside its
// header, while 0 ends the connection between two messages.
INSTANTIATE_TEST_SUITE_P(Ends, SocketThreadPeerEnd,
                         ::testing::Values(EndCase{"ResetMidMessage", true, 200}, EndCase{"ResetBetween", true, 0},
                                           EndCase{"CloseMidMessage", false, 7}, EndCase{"CloseBetween", false, 0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(SocketThread, ExhaustedPoolEmptiesTheQueueReportsOneDisconnectAndCloses)
{
    // Every record but three is held elsewhere; three messages take those, the fourth finds none.
    std::vector<QMSocketMessage*> held;
    // 1021 of the 1024 records are taken here and kept out of the pool until the end of the test.
    for (std::size_t i = 0; i < 1024 - 3; ++i) {
        held.push_back(QMSocketMessage::getMessage());
        ASSERT_NE(held.back(), nullptr) << i;
    }
    connect(*connection, peer);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.sendMessage(100, i));
    }
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 3; }));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(peer.sendMessage(100, 3));
    // The result is kept and asserted only after the captured output has been fetched, because an
    // early return at this point would leave standard output redirected for later tests.
    const bool ended = connection->waitForReaderEnd(10s);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_NE(out.find("QMMemPool::get QMMemPool exhausted.\n"), std::string::npos);
    auto seen = drain(*connection);
    // The queue held three messages when the fourth found no record. They are discarded and their
    // records returned, and the event takes their place.
    ASSERT_EQ(seen.size(), 1u) << "the three queued records were given back";
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Disconnect);
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(peer.waitForClientClose());
    // The records must go back, since the pool is shared by the whole process and later tests need
    // it full.
    for (QMSocketMessage* m : held) {
        QMSocketMessage::releaseMessage(m);
    }
    EXPECT_EQ(QM::gMemPool.freeCount(), QM::gMemPool.createdCount()) << "no record lost";
}

TEST_F(SocketThread, WithEveryRecordHeldTheNextMessageStillEndsTheConnectionWithOneDisconnect)
{
    // All 1024 records are taken elsewhere: the event is still reported (events need no record).
    std::vector<QMSocketMessage*> held;
    // Not even one message can be queued now, so the first one from the peer is enough to run into
    // the empty pool.
    while (held.size() < 1024) {
        held.push_back(QMSocketMessage::getMessage());
        ASSERT_NE(held.back(), nullptr) << held.size();
    }
    connect(*connection, peer);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(peer.sendMessage(100, 1));
    const bool ended = connection->waitForReaderEnd(10s);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_NE(out.find("QMMemPool::get QMMemPool exhausted.\n"), std::string::npos);
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Disconnect);
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(peer.waitForClientClose());
    for (QMSocketMessage* m : held) {
        QMSocketMessage::releaseMessage(m);
    }
}

TEST_F(SocketThread, BurstLargerThanThePoolIsHeldBackNotDropped)
{
    // 3000 messages arrive while nobody drains: the reader stops at its high-water mark instead of taking every
    // record of the pool (which would end the connection), and delivers the rest as the queue is drained.
    connect(*connection, peer);
    ScriptedPeer::Bytes burst;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // Body lengths run from 0 to 39, so the message boundaries fall at changing places in the
        // chunks the reader receives.
        auto m = ScriptedPeer::frame(180, i, 0, velmora::test::net::bytes(i % 40));
        burst.insert(burst.end(), m.begin(), m.end());
    }
    // The write needs its own thread: once the reader stops reading, the kernel buffers can fill
    // and block it until this thread drains the queue.
    std::thread writer([&] { peer.sendRaw(burst); });
    // The wait accepts a count up to 64 below the mark, since the reader may pause before reaching
    // it exactly. The next check makes sure the mark is not exceeded.
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() >= QM::NetLimits::kQueueHighWaterRecords - 64; }));
    EXPECT_LE(connection->queuedCount(), QM::NetLimits::kQueueHighWaterRecords);
    std::vector<std::uint32_t> order;
    // Every look drains what is there, which makes room and lets the reader continue, so the burst
    // passes through in portions. 3000 messages fit through 1024 records only because each record
    // is given back after its callback.
    ASSERT_TRUE(waitFor([&] {
        connection->transform([&](QMSocketMessage* m) {
            EXPECT_EQ(m->status, QM::SocketStatus_Message);
            order.push_back(m->messageHead.bAssistantID);
        });
        return order.size() >= 3000;
    }));
    writer.join();
    ASSERT_EQ(order.size(), 3000u);
    // The assistant id is the sending order, so this shows that holding the reader back neither
    // loses, repeats nor reorders a message.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(order[i], i);
    }
    EXPECT_TRUE(connection->connected());
}

TEST_F(SocketThread, CloseWhileTheReaderWaitsForRoomEndsItAtOnce)
{
    connect(*connection, peer);
    ScriptedPeer::Bytes burst;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        auto m = ScriptedPeer::frame(100, i);
        burst.insert(burst.end(), m.begin(), m.end());
    }
    ASSERT_TRUE(peer.sendRaw(burst));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() >= QM::NetLimits::kQueueHighWaterRecords - 64; }));
    // The reader is now waiting for room that nobody will make. Close has to wake it, as there is
    // no drain to do so.
    connection->close();
    ASSERT_TRUE(connection->waitForReaderEnd(5s));
    EXPECT_TRUE(drain(*connection).empty());
    // Equal counts mean that the records of the discarded queue and one the reader may have had in
    // hand have all gone back to the pool.
    EXPECT_EQ(QM::gMemPool.freeCount(), QM::gMemPool.createdCount());
}

class SocketThreadBadSize : public SocketThread, public ::testing::WithParamInterface<std::uint32_t>
{};

TEST_P(SocketThreadBadSize, ImpossibleLengthTakesTheLostConnectionPath)
{
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    // Only a header is sent, with the length field under test. The reader must reject it from the
    // length alone and not wait for the body it promises.
    ASSERT_TRUE(peer.sendRaw(ScriptedPeer::rawHead(GetParam(), 180, 1)));
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u) << "the queued message was discarded";
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Disconnect);
    EXPECT_TRUE(peer.waitForClientClose());
}

// 0 and 19 are shorter than the 20-byte header. 4117 is one more than the largest message, 20 +
// 4096 = 4116. 0xFFFFFFFF would turn into -1 if the length were handled as a signed number.
INSTANTIATE_TEST_SUITE_P(Lengths, SocketThreadBadSize, ::testing::Values(0u, 19u, 4117u, 0xFFFFFFFFu));

TEST_F(SocketThread, LargestBodyIsDelivered)
{
    connect(*connection, peer);
    // This is the accepted side of the length limit: 4096 body bytes make a message of 4116.
    ASSERT_TRUE(peer.sendMessage(2, 3, 0, velmora::test::net::bytes(4096)));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    EXPECT_EQ(drain(*connection)[0].body, velmora::test::net::bytes(4096));
}

TEST_F(SocketThread, OpenWithHostResolvesTheNameInTheReaderAndConnects)
{
    ASSERT_TRUE(connection->openWithHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(waitFor([&] { return connection->connected(); }));
    ASSERT_TRUE(peer.sendMessage(100, 8));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    EXPECT_EQ(drain(*connection)[0].key, "100_8");
}

TEST_F(SocketThread, OpenWithHostThatResolvesToNothingYieldsExactlyOneError)
{
    // True here only says that the attempt was started. The name is looked up in the reader
    // thread, so an unknown host shows up later as an event.
    ASSERT_TRUE(connection->openWithHost("velmora-no-such-host.invalid", peer.port()));
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Error);
    EXPECT_FALSE(connection->connected());
    // No address came out of the lookup, so the given port must not be tried on any other host.
    EXPECT_FALSE(peer.accept(100ms));
}

TEST_F(SocketThread, OpenWhileConnectedDoesNothingAndReturnsTrue)
{
    connect(*connection, peer);
    ScriptedPeer other;
    // The new address is ignored although the call returns true, so a caller who wants to change
    // servers has to close first.
    EXPECT_TRUE(connection->openWithIp(other.address(), other.port()));
    EXPECT_FALSE(other.accept(100ms)) << "no second connection was made";
    ASSERT_TRUE(peer.sendMessage(100, 2));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    EXPECT_TRUE(connection->connected());
}

TEST_F(SocketThread, SendBeforeTheConnectCompletedReturnsMinusOne)
{
    const std::uint8_t b[20] = {};
    EXPECT_EQ(connection->send(b, 20), -1);
    connect(*connection, peer);
    // send writes the bytes as they are and returns their number; the 20 zeros are not checked as
    // a message.
    EXPECT_EQ(connection->send(b, 20), 20);
    EXPECT_EQ(peer.readBytes(20).size(), 20u);
}

// A listener whose queue is full, so that a connect to it stays pending.
struct FullListener
{
    // The peer is declared first, so it is already listening when the constructor body connects
    // the filler that takes up the queue.
    ScriptedPeer peer{ScriptedPeer::Family::IPv4, 0};
    QM::QMSocket filler;
    FullListener()
    {
        filler.setIp("127.0.0.1");
        filler.create();
        filler.connect("127.0.0.1", peer.port());
    }
};

TEST_F(SocketThread, CloseWhileConnectingEndsTheAttemptWithoutALateConnection)
{
    FullListener full;
    // The attempt counts as opened while it is still pending, so close has to cope with a reader
    // that has no connection yet.
    ASSERT_TRUE(connection->openWithIp("127.0.0.1", full.peer.port()));
    const std::uint8_t b[20] = {};
    EXPECT_EQ(connection->send(b, 20), -1) << "still connecting";
    EXPECT_FALSE(connection->close()) << "was not connected";
    // The reader gives the attempt up within one wait; it does not sit out the 10-second limit.
    ASSERT_TRUE(connection->waitForReaderEnd(5s));
    // Room in the listen queue now: a connect still under way would complete.
    ASSERT_TRUE(full.peer.accept());
    EXPECT_FALSE(full.peer.accept(200ms)) << "no late connection";
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(drain(*connection).empty()) << "a deliberate close reports nothing";
    // The delegate is not called either: whoever closed the connection already knows about it.
    EXPECT_EQ(delegate.calls.load(), 0);
}

TEST_F(SocketThread, DeliberateCloseQueuesNoDisconnectAndDiscardsWhatWasQueued)
{
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    // close returns true because there was a connection to end; in the test with the pending
    // connect it returns false.
    EXPECT_TRUE(connection->close());
    EXPECT_FALSE(connection->connected());
    ASSERT_TRUE(connection->waitForReaderEnd(5s));
    EXPECT_TRUE(drain(*connection).empty());
    EXPECT_TRUE(peer.waitForClientClose());
    EXPECT_EQ(QM::gMemPool.freeCount(), QM::gMemPool.createdCount()) << "the discarded record went back";
}

TEST_F(SocketThread, CloseThenImmediateReopenServesTheNewConnectionOnly)
{
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    ScriptedPeer second;
    // The old reader's end is deliberately not waited for. The reopen must work while that reader
    // may still be finishing, and nothing it does may reach the new connection's queue.
    connection->close();
    ASSERT_TRUE(connection->openWithIp(second.address(), second.port()));
    ASSERT_TRUE(second.accept());
    ASSERT_TRUE(waitFor([&] { return connection->connected(); }));
    ASSERT_TRUE(second.sendMessage(200, 2));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "200_2") << "nothing of the first connection, not even a disconnect";
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(SocketThread, ReopenAfterTheConnectionWasLostStartsANewReader)
{
    connect(*connection, peer);
    peer.close();
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    // The disconnect event is taken out here, otherwise the wait for one queued record further
    // down would be met by it and not by the new message.
    ASSERT_EQ(drain(*connection).size(), 1u);
    // The peer closed only the accepted connection and still listens, so the same port can take
    // the second connect.
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 7));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    EXPECT_EQ(drain(*connection)[0].key, "100_7");
}

TEST_F(SocketThread, SendToAResetPeerFailsAndTheReaderReportsTheLoss)
{
    connect(*connection, peer);
    peer.reset();
    std::vector<std::uint8_t> b(1000, 0);
    int result = 0;
    for (int i = 0; i < 1000 && result != -1; ++i) {
        result = connection->send(b.data(), static_cast<int>(b.size()));
    }
    // The failed send reports only through its return value. The disconnect event comes from the
    // reader, so the loss is queued once even though both threads notice it.
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(connection->waitForReaderEnd(10s));
    auto seen = drain(*connection);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, QM::SocketStatus_Disconnect);
}

TEST_F(SocketThread, DrainDeliversRecordsQueuedWhileItRuns)
{
    connect(*connection, peer);
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
    std::vector<std::string> keys;
    connection->transform([&](QMSocketMessage* m) {
        // The key is copied into a string, because the record must not be used after its callback
        // returns.
        keys.emplace_back(m->selectorKey);
        if (keys.size() == 1) {
            // The queue lock is not held here: the reader queues the next record meanwhile.
            ASSERT_TRUE(peer.sendMessage(100, 2));
            // A count of 1 means the record being handled has already left the queue and the
            // second has arrived. The running transform then delivers that one too, without a
            // second call.
            ASSERT_TRUE(waitFor([&] { return connection->queuedCount() == 1; }));
        }
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"100_1", "100_2"}));
}

TEST_F(SocketThread, SendsAndProbeAnswersNeverInterleave)
{
    // The code has to be set for the reader to answer the probes at all; 77 is also what the check
    // below expects in each answer.
    QMSocketProtocolData::PlatformCheckCode.store(77);
    connect(*connection, peer);
    constexpr int kProbes = 300;
    constexpr int kSends = 300;
    // Three threads at once: the peer sends probes (which the reader answers), a sender writes 1000-byte messages
    // on the same connection, and this thread reads and parses everything the client writes.
    std::thread prober([&] {
        for (int i = 0; i < kProbes; ++i) {
            peer.sendMessage(1, 1);
        }
    });
    const auto body = velmora::test::net::bytes(980);
    std::atomic<int> sent{0};
    std::thread sender([&] {
        for (int i = 0; i < kSends; ++i) {
            QMSocketProtocolData data;
            // The 20-byte header and the 980-byte body make 1000 bytes, the number a complete send
            // must return.
            data.build(100, static_cast<std::uint32_t>(i), 5, body.data(), body.size());
            if (connection->send(data.data, data.dataSize) == 1000) {
                sent.fetch_add(1);
            }
        }
    });
    int probes = 0;
    int sends = 0;
    bool wellFormed = true;
    while ((probes < kProbes || sends < kSends) && wellFormed) {
        // Messages are cut by the length in their headers, so if an answer were written into the
        // middle of another message, the next header or body would not match and the loop would
        // stop.
        auto m = peer.readMessage();
        if (!m.has_value()) {
            break;
        }
        if (m->head.bMainID == 1) {
            wellFormed = m->head.uTotalSize == 20u && m->head.bAssistantID == 1u && m->head.bCheckCode == 77u;
            ++probes;
        } else {
            // The assistant id must equal the number of messages seen so far, which checks the
            // order of the sends as well as their bytes.
            wellFormed =
                m->head.bMainID == 100u && m->head.bAssistantID == static_cast<std::uint32_t>(sends) && m->body == body;
            ++sends;
        }
    }
    // Both threads are joined before the checks, so the sent count is final and neither thread
    // uses the connection or the peer after the test.
    prober.join();
    sender.join();
    EXPECT_TRUE(wellFormed) << "after " << probes << " probe answers and " << sends << " messages";
    EXPECT_EQ(sent.load(), kSends);
    EXPECT_EQ(probes, kProbes);
    EXPECT_EQ(sends, kSends);
}

TEST_F(SocketThread, CloseEndsAReaderBlockedAnsweringProbesOfAPeerThatReadsNothing)
{
    // The server sends thousands of probes and reads none of the answers: the reader's answer blocks once the
    // buffers are full, holding the write lock. A close must still return at once and end the reader.
    ScriptedPeer stuck;
    ASSERT_TRUE(stuck.setReceiveBuffer(4096));
    // Without a code the probes would be left unanswered and the reader could never block in a
    // write.
    QMSocketProtocolData::PlatformCheckCode.store(9);
    connect(*connection, stuck);
    ScriptedPeer::Bytes probes;
    for (int i = 0; i < 6000; ++i) {
        const auto probe = ScriptedPeer::frame(1, 1);
        probes.insert(probes.end(), probe.begin(), probe.end());
    }
    ASSERT_TRUE(stuck.sendRaw(probes)); // 120 KB: the client's receive buffer takes what its reader leaves
    // Wait until the reader is stuck in an answer: the bytes it has handled stop short of what was sent and stay
    // put over several looks (the answers cannot all fit in the two kernel buffers, so it must get stuck).
    std::uint64_t last = 0;
    int steady = 0;
    ASSERT_TRUE(waitFor([&] {
        const std::uint64_t now = connection->receivedBytes();
        // Five looks in a row with the same count, 20 ms apart, are taken as stuck. Requiring a
        // count above 0 keeps the time before the first byte from passing for it.
        steady = (now == last && now > 0) ? steady + 1 : 0;
        last = now;
        std::this_thread::sleep_for(20ms); // another thread's state, not a frame
        return steady >= 5;
    }));
    ASSERT_LT(last, probes.size()) << "the reader handled every probe: it never got stuck";
    // As close itself could block, it runs on another thread, and the time limit turns a hang into
    // a failed check.
    auto closing = std::async(std::launch::async, [this] { return connection->close(); });
    const bool returned = closing.wait_for(10s) == std::future_status::ready;
    if (!returned) {
        stuck.reset(); // unblock the answer so that the test can end and report
    }
    EXPECT_TRUE(returned) << "close waited for the blocked probe answer";
    // The result is true because the connection was still up when it was closed, even though its
    // reader was stuck.
    EXPECT_TRUE(closing.get());
    EXPECT_TRUE(connection->waitForReaderEnd(5s));
    EXPECT_TRUE(drain(*connection).empty()) << "a deliberate close reports nothing";
}

TEST_F(SocketThread, DestroyingAConnectedObjectEndsItsReader)
{
    auto c = make();
    connect(*c, peer);
    // No close comes first, so the destructor has to end the reader and release the socket itself;
    // the peer sees that as the client closing.
    c.reset();
    EXPECT_TRUE(peer.waitForClientClose());
}

} // namespace
