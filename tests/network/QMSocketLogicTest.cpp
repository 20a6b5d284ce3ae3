/*
 * Drives the socket logic over real TCP connections to a scripted peer and checks where each
 * message ends up: with the selector registered for its key, such as "100_5" for main id 100 and
 * assistant id 5, or with the session. A message takes two steps: a reader thread queues it, and
 * the dispatch drains the queue when a frame runs. The tests therefore use waitFor for the
 * reader's work and run frames for whatever the callbacks should see. Further tests cover
 * connection reports, sending, and the shared record pool when it runs short.
 */
#include "network/QMSocketLogic.h"

#include "engine/Configuration.h"
#include "network/QMSocketProtocolData.h"
#include "tests/network/NetTestUtil.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMSocketLogic;
using QM::QMSocketMessage;
using velmora::test::FrameStepper;
using velmora::test::ScriptedPeer;
using velmora::test::net::Seen;
using velmora::test::net::waitFor;

// The session behind the socket logic: records every call.
class Session : public QM::ISocketMessageDelegate
{
public:
    // Copies the message before running the hook, because the record is valid only during this
    // call. A hook therefore finds its message already in `messages`.
    void onSocketMessage(QMSocketMessage* message) override
    {
        messages.push_back(Seen::of(message));
        if (onMessage) {
            onMessage(message);
        }
    }
    void onConnected(bool connected, QM::emSocketStatus status) override { connects.emplace_back(connected, status); }
    // Counts first, so the count is already right when the hook reopens the connection.
    void onDisConnect() override
    {
        ++disconnects;
        if (onDisconnect) {
            onDisconnect();
        }
    }

    std::vector<Seen> messages;
    std::vector<std::pair<bool, QM::emSocketStatus>> connects;
    int disconnects = 0;
    // Both hooks are empty by default; a test sets one to act from inside the session's callback.
    std::function<void(QMSocketMessage*)> onMessage;
    std::function<void()> onDisconnect;
};

class SocketLogic : public ::testing::Test
{
protected:
    // The configuration is shared by the whole process. Flags left behind by one test would make
    // the logic drop messages in the next.
    void TearDown() override
    {
        engine::Configuration::shared().remove("bEnterBackground");
        engine::Configuration::shared().remove("bControl");
    }

    // Opens the connection and returns once both ends have it: the peer has accepted, and the
    // logic, whose state changes on another thread, says it is connected. It runs no frames, and
    // it can be called again after a connection was lost.
    void connect()
    {
        ASSERT_TRUE(logic->openWithIp(peer.address(), peer.port()));
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(waitFor([this] { return logic->connected(); }));
    }

    // Runs frames until the session has seen `n` messages.
    bool runUntilMessages(std::size_t n)
    {
        // `n` is the total since the start of the test, not the number of new messages.
        return frames.runUntil([&] { return session.messages.size() >= n; });
    }

    FrameStepper frames;
    Session session;
    ScriptedPeer peer;
    // Declared last and so destroyed first, while the session it points to and the peer still
    // exist.
    std::unique_ptr<QMSocketLogic> logic = std::make_unique<QMSocketLogic>(&session, "game");
};

TEST_F(SocketLogic, MessageWithoutSelectorGoesToTheSession)
{
    connect();
    ASSERT_TRUE(peer.sendMessage(102, 3, 1, velmora::test::net::bytes(12)));
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(session.messages[0].key, "102_3");
    EXPECT_EQ(session.messages[0].status, QM::SocketStatus_Message);
    EXPECT_EQ(session.messages[0].handleCode, 1u);
    EXPECT_EQ(session.messages[0].body, velmora::test::net::bytes(12));
}

// The parameter is what the selector returns; both values have to lead to the same result.
class SocketLogicSelectorResult : public SocketLogic, public ::testing::WithParamInterface<bool>
{};

TEST_P(SocketLogicSelectorResult, SelectedMessageNeverReachesTheSessionWhateverTheSelectorReturns)
{
    std::vector<Seen> taken;
    logic->addEventSelector(100, 5, [&](QMSocketMessage* m) {
        taken.push_back(Seen::of(m));
        return GetParam();
    });
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5, 0, velmora::test::net::bytes(4)));
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(peer.sendMessage(100, 6)); // marker: no selector
    // Messages are dispatched in the order sent, so once the marker is here, both selected
    // messages have been dealt with.
    ASSERT_TRUE(runUntilMessages(1));
    ASSERT_EQ(taken.size(), 2u) << "the selector stays registered after its call";
    EXPECT_EQ(taken[0].body, velmora::test::net::bytes(4));
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0].key, "100_6");
    EXPECT_TRUE(logic->hasEventSelector(100, 5));
}

INSTANTIATE_TEST_SUITE_P(Results, SocketLogicSelectorResult, ::testing::Bool());

TEST_F(SocketLogic, SecondCallableForAKeyReplacesTheFirst)
{
    int first = 0;
    int second = 0;
    // The comma expression counts the call and returns true.
    logic->addEventSelector(100, 5, [&](QMSocketMessage*) { return ++first, true; });
    logic->addEventSelector(100, 5, [&](QMSocketMessage*) { return ++second, true; });
    logic->addEventSelector(100, 5, nullptr); // an empty callable changes nothing
    EXPECT_EQ(logic->selectorCount(), 1u);
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5));
    // A call of the first callable would not end this wait: it ends only when the second has run.
    ASSERT_TRUE(frames.runUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
}

TEST_F(SocketLogic, RemovedSelectorsMessagesGoToTheSession)
{
    logic->addEventSelector(100, 5, [](QMSocketMessage*) { return true; });
    logic->addEventSelector(100, 6, [](QMSocketMessage*) { return true; });
    logic->removeEventSelector(100, 5);
    logic->removeEventSelector(1, 1); // none: nothing happens
    EXPECT_FALSE(logic->hasEventSelector(100, 5));
    EXPECT_TRUE(logic->hasEventSelector(100, 6));
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(session.messages[0].key, "100_5");
    // Removes the selector for 100_6, the one still registered.
    logic->resetData();
    EXPECT_EQ(logic->selectorCount(), 0u);
}

TEST_F(SocketLogic, AfterADisconnectAKeyThatHadASelectorGoesToTheSession)
{
    int selected = 0;
    logic->addEventSelector(100, 5, [&](QMSocketMessage*) { return ++selected, true; });
    connect();
    // The peer ends the connection, which counts as a loss; compare the deliberate close further
    // down, which reports nothing.
    peer.close();
    ASSERT_TRUE(frames.runUntil([&] { return session.disconnects == 1; }));
    EXPECT_EQ(logic->selectorCount(), 0u) << "a lost connection removes every selector";
    // The same object connects again, but without its selectors: whoever wants them has to
    // register them after each loss.
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(session.messages[0].key, "100_5");
}

TEST_F(SocketLogic, RefusedConnectReportsOneTimeoutAndKeepsTheSelectors)
{
    logic->addEventSelector(100, 1, [](QMSocketMessage*) { return true; });
    // Nothing listens on the port, so the attempt is refused. This is reported with the timeout
    // status, not the error status.
    logic->openWithIp("127.0.0.1", ScriptedPeer::unusedPort());
    ASSERT_TRUE(frames.runUntil([&] { return !session.connects.empty(); }));
    // After the reader has ended, nothing more can be queued, so the three extra frames would
    // bring out a second report if there were one.
    ASSERT_TRUE(logic->connection().waitForReaderEnd(10s));
    frames.runFrames(3);
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(session.connects[0], std::make_pair(false, QM::SocketStatus_Timeout));
    // Unlike a lost connection or a failed socket, a refused connect leaves the selectors in place
    // for another attempt.
    EXPECT_EQ(logic->selectorCount(), 1u);
    EXPECT_EQ(session.disconnects, 0);
}

TEST_F(SocketLogic, FailedSocketReportsOneErrorAndRemovesTheSelectors)
{
    logic->addEventSelector(100, 1, [](QMSocketMessage*) { return true; });
    // The text is no IP address, so it fails before a connection is tried, and the selectors go as
    // they do after a loss.
    logic->openWithIp("no address", peer.port());
    ASSERT_TRUE(frames.runUntil([&] { return !session.connects.empty(); }));
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(session.connects[0], std::make_pair(false, QM::SocketStatus_Error));
    EXPECT_EQ(logic->selectorCount(), 0u);
}

TEST_F(SocketLogic, SelectorThatRemovesItselfStaysIntactUntilItsCallReturns)
{
    // The captured text lives in the callable: if removing the selector destroyed the running callable, reading
    // the text afterwards would read freed memory (the sanitizer build catches it).
    std::string after;
    // The text is shared with the callable so that its lifetime shows whether the callable still
    // exists.
    auto text = std::make_shared<std::string>("still here");
    logic->addEventSelector(100, 5, [this, text, &after](QMSocketMessage*) {
        logic->removeEventSelector(100, 5);
        after = *text;
        return true;
    });
    // Drops the test's own reference. From here on the callable's capture alone keeps the text
    // alive.
    text.reset();
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(peer.sendMessage(100, 5));
    // The first message goes to the selector, so the one message that the session gets is the
    // second.
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(after, "still here");
    EXPECT_EQ(session.messages[0].key, "100_5") << "the second message found no selector";
}

TEST_F(SocketLogic, SelectorMayReplaceItselfOrCloseTheConnectionInItsCall)
{
    std::vector<std::string> calls;
    auto tag = std::make_shared<std::string>("first");
    logic->addEventSelector(100, 5, [this, tag, &calls](QMSocketMessage*) {
        // Registers under the key whose callable is running. The new one takes effect with the
        // next message, and the running one has to survive until it returns.
        logic->addEventSelector(100, 5, [&calls](QMSocketMessage*) {
            calls.emplace_back("second");
            return true;
        });
        calls.push_back(*tag); // the replaced callable is still alive
        return true;
    });
    logic->addEventSelector(100, 9, [this, tag, &calls](QMSocketMessage*) {
        logic->close(); // resets every selector, this one included
        calls.push_back(*tag + " closed");
        return true;
    });
    // Leaves the text to the two callables. The one for 100_9 has its own copy of the pointer, so
    // it still reads "first" after the callable for 100_5 was replaced.
    tag.reset();
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(peer.sendMessage(100, 5));
    ASSERT_TRUE(peer.sendMessage(100, 9));
    ASSERT_TRUE(peer.sendMessage(100, 5)); // may or may not be queued yet: the close discards it either way
    // The three calls are the old callable, its replacement, and the one that closes.
    ASSERT_TRUE(frames.runUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first closed"}));
    EXPECT_TRUE(peer.waitForClientClose());
    // Had the last message survived the close, these frames would deliver it.
    frames.runFrames(10);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(session.disconnects, 0) << "a deliberate close reports no disconnect";
}

TEST_F(SocketLogic, SelectorAddedInACallTakesTheNextMessage)
{
    int taken = 0;
    logic->addEventSelector(100, 1, [&](QMSocketMessage*) {
        // Both messages may be in the same drain, so the selector has to be looked up for each
        // message and not once for the whole batch. `taken` belongs to the test, so the inner
        // callable may outlive the outer call.
        logic->addEventSelector(100, 2, [&](QMSocketMessage*) { return ++taken, true; });
        return true;
    });
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 1));
    ASSERT_TRUE(peer.sendMessage(100, 2));
    ASSERT_TRUE(frames.runUntil([&] { return taken == 1; }));
    EXPECT_TRUE(session.messages.empty());
}

TEST_F(SocketLogic, DeliberateCloseRemovesSelectorsAndDiscardsQueuedMessages)
{
    logic->addEventSelector(100, 1, [](QMSocketMessage*) { return true; });
    connect();
    ASSERT_TRUE(peer.sendMessage(101, 1));
    // No frame has run yet, so the record is sure to be still in the queue when close() comes.
    ASSERT_TRUE(waitFor([&] { return logic->connection().queuedCount() == 1; }));
    EXPECT_TRUE(logic->close());
    EXPECT_EQ(logic->selectorCount(), 0u);
    EXPECT_FALSE(logic->connected());
    // Once the reader has ended it can't queue anything more, so the frames that follow show
    // whether anything was left to dispatch.
    ASSERT_TRUE(logic->connection().waitForReaderEnd(5s));
    frames.runFrames(10);
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(session.disconnects, 0);
}

TEST_F(SocketLogic, SessionCanReconnectFromInsideItsDisconnectHandler)
{
    // Runs inside the disconnect report. The old connection must already count as closed by then,
    // or the new open would be turned down.
    session.onDisconnect = [this] { logic->openWithIp(peer.address(), peer.port()); };
    connect();
    peer.close();
    ASSERT_TRUE(frames.runUntil([&] { return session.disconnects == 1; }));
    ASSERT_TRUE(peer.accept()) << "the reopen was not refused as 'still connected'";
    ASSERT_TRUE(peer.sendMessage(100, 3));
    ASSERT_TRUE(runUntilMessages(1));
}

// One call of send() and its expected result: the bytes of the whole message when it went out, 0
// when it was refused, -1 without a connection. A check code of -1 stands for one not yet set.
struct SendCase
{
    std::string name;
    bool connected;
    std::int32_t checkCode;
    std::size_t bodyLength;
    int result;
};

class SocketLogicSend : public SocketLogic, public ::testing::WithParamInterface<SendCase>
{};

TEST_P(SocketLogicSend, PutsOnTheWireExactlyWhatWasBuilt)
{
    const SendCase& c = GetParam();
    if (c.connected) {
        connect();
    }
    const auto body = velmora::test::net::bytes(c.bodyLength, 3);
    EXPECT_EQ(logic->send(100, 4, c.checkCode, body.data(), body.size()), c.result);
    // Without a connection the result is all there is to check: the peer has nothing to read from.
    if (!c.connected) {
        return;
    }
    if (c.result > 0) {
        auto m = peer.readMessage();
        ASSERT_TRUE(m.has_value());
        // The size in the head equals the returned count, so both include the 20 bytes of the
        // head.
        EXPECT_EQ(m->head.uTotalSize, static_cast<std::uint32_t>(c.result));
        EXPECT_EQ(m->head.bMainID, 100u);
        EXPECT_EQ(m->head.bAssistantID, 4u);
        EXPECT_EQ(m->head.bHandleCode, 0u);
        EXPECT_EQ(m->head.bCheckCode, static_cast<std::uint32_t>(c.checkCode));
        EXPECT_EQ(m->body, body);
    }
    // After a refused send this shows that not even part of a message was written; after a good
    // one, that it was written once.
    EXPECT_TRUE(peer.silentFor(100ms)) << "nothing else went out";
}

// Small: 10 + 20 = 30. The largest message has 10240 bytes, which leaves 10220 for the body, so
// 10221 is refused with 0. The missing connection is checked first: with an unset check code as
// well, the result is still -1.
INSTANTIATE_TEST_SUITE_P(Cases, SocketLogicSend,
                         ::testing::Values(SendCase{"NotConnected", false, 7, 10, -1},
                                           SendCase{"NotConnectedNoCheckCode", false, -1, 10, -1},
                                           SendCase{"UnsetCheckCode", true, -1, 10, 0},
                                           SendCase{"Small", true, 7, 10, 30},
                                           SendCase{"LargestBody", true, 7, 10220, 10240},
                                           SendCase{"BodyOneByteTooLong", true, 7, 10221, 0}),
                         [](const auto& tp) { return tp.param.name; });

TEST_F(SocketLogic, HeartBeatIsATwentyByteMessage)
{
    connect();
    EXPECT_EQ(logic->heartBeat(1, 2, 99), 20);
    auto m = peer.readMessage();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->head.uTotalSize, 20u);
    EXPECT_EQ(m->head.bMainID, 1u);
    EXPECT_EQ(m->head.bAssistantID, 2u);
    EXPECT_EQ(m->head.bCheckCode, 99u);
    // The same rule as for send(): without a check code nothing goes out, and the result is 0.
    EXPECT_EQ(logic->heartBeat(1, 2, -1), 0);
}

TEST_F(SocketLogic, ProbeIsAnsweredAndNeverSeenByTheSession)
{
    // The answer to a probe carries this code, which is shared by the whole process.
    QM::QMSocketProtocolData::GameCheckCode.store(4321);
    connect();
    ASSERT_TRUE(peer.sendMessage(1, 1));
    ASSERT_TRUE(peer.sendMessage(1, 2)); // the heartbeat answer is a message like any other
    // 1_2 was sent after the probe 1_1, so when it arrives, the probe has been dealt with as well.
    ASSERT_TRUE(runUntilMessages(1));
    auto answer = peer.readMessage();
    // Set back before the first check that can leave the test, so a failure here does not pass the
    // code on to other tests.
    QM::QMSocketProtocolData::GameCheckCode.store(-1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->head.bCheckCode, 4321u);
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0].key, "1_2");
}

TEST_F(SocketLogic, OneDrainDispatchesEverythingQueuedInOneFrame)
{
    connect();
    ScriptedPeer::Bytes burst;
    // The assistant id numbers the messages, and the body grows from 0 to 49 bytes, so an empty
    // body is among them.
    for (std::uint32_t i = 0; i < 50; ++i) {
        auto m = ScriptedPeer::frame(103, i, 0, velmora::test::net::bytes(i));
        burst.insert(burst.end(), m.begin(), m.end());
    }
    ASSERT_TRUE(peer.sendRaw(burst));
    // Waits for all 50 without running a frame, so that a single drain has to deal with them
    // together.
    ASSERT_TRUE(waitFor([&] { return logic->connection().queuedCount() == 50; }));
    EXPECT_TRUE(logic->dispatchPaused()) << "nothing ran yet: no frame since the wake-up";
    frames.runFrames(1);
    ASSERT_EQ(session.messages.size(), 50u);
    for (std::uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(session.messages[i].assistantId, i);
    }
    EXPECT_TRUE(logic->dispatchPaused()) << "paused again after the drain";
}

TEST_F(SocketLogic, DispatchStaysPausedOnFramesWithoutTraffic)
{
    connect();
    // The logic is connected but nothing arrives, so none of these frames has a reason to wake the
    // dispatch.
    frames.runFrames(100);
    EXPECT_TRUE(logic->dispatchPaused());
    EXPECT_TRUE(session.messages.empty());
}

TEST_F(SocketLogic, NoWakeUpIsLostWhileReaderAndFramesRace)
{
    // The peer writes each message on its own, at its own pace, while frames run back to back. A record queued just
    // after a drain found the queue empty must still be dispatched: if it were not, the last messages would stay
    // queued and the frame budget would run out.
    connect();
    constexpr std::uint32_t kMessages = 20000;
    // The writer stays at most 256 messages ahead of the dispatch, so the queue is often found empty and the
    // wake-up races every drain (bursts against the high-water mark are the next test).
    std::atomic<std::uint32_t> dispatched{0};
    // Runs after the session has stored its copy. The release here pairs with the acquire in the
    // writer, which only uses the count to limit its lead.
    session.onMessage = [&dispatched](QMSocketMessage*) { dispatched.fetch_add(1, std::memory_order_release); };
    std::thread writer([this, &dispatched] {
        for (std::uint32_t i = 0; i < kMessages; ++i) {
            // The count can't pass `i`, the number sent so far, so the unsigned difference does
            // not wrap.
            while (i - dispatched.load(std::memory_order_acquire) > 256) {
                std::this_thread::yield();
            }
            peer.sendMessage(104, i, 0, velmora::test::net::bytes(i % 64));
            if (i % 7 == 0) {
                std::this_thread::yield();
            }
        }
    });
    const bool all = frames.runUntil([&] { return session.messages.size() >= kMessages; });
    // Joined before the check that may leave the test, since destroying a thread that is still
    // joinable ends the program.
    writer.join();
    ASSERT_TRUE(all) << session.messages.size() << " of " << kMessages;
    for (std::uint32_t i = 0; i < kMessages; ++i) {
        ASSERT_EQ(session.messages[i].assistantId, i);
        // Sizes from 0 to 63 make a record that kept the size of an earlier message show up.
        ASSERT_EQ(session.messages[i].bodySize, static_cast<std::int32_t>(i % 64));
    }
}

TEST_F(SocketLogic, NoWakeUpIsLostWhenBurstsMeetTheHighWaterMark)
{
    // Bursts of 1 to 700 messages, written as fast as TCP takes them, while frames run back to back: the reader
    // alternates between finding room, waiting at its high-water mark for the drain to give records back, and
    // finding the queue empty. Every message must arrive, in order, on the connection that stays open.
    connect();
    constexpr std::uint32_t kMessages = 30000;
    // Writes from its own thread: the peer's writes can block while the reader holds back, and the
    // frames that make room run on the test's thread.
    std::thread writer([this] {
        std::uint32_t next = 0;
        std::uint32_t burst = 1;
        while (next < kMessages) {
            ScriptedPeer::Bytes bytes;
            // Ends at the burst's length or at the last message, whichever comes first, so the
            // final burst may be shorter.
            for (std::uint32_t i = 0; i < burst && next < kMessages; ++i, ++next) {
                auto m = ScriptedPeer::frame(104, next, 0, velmora::test::net::bytes(next % 97));
                bytes.insert(bytes.end(), m.begin(), m.end());
            }
            ASSERT_TRUE(peer.sendRaw(bytes));
            // 701 is prime and 37 is not a multiple of it, so the value stays between 1 and 700. A
            // 0 would make the loop send empty bursts for good.
            burst = burst * 37 % 701; // 1, 37, 668, ... : small and large bursts mixed
            if (burst % 5 == 0) {
                std::this_thread::yield();
            }
        }
    });
    const bool all = frames.runUntil([&] { return session.messages.size() >= kMessages; });
    writer.join();
    ASSERT_TRUE(all) << session.messages.size() << " of " << kMessages;
    for (std::uint32_t i = 0; i < kMessages; ++i) {
        ASSERT_EQ(session.messages[i].assistantId, i);
        // Compares whole bodies, not just sizes, so bytes mixed up where one read ends and the
        // next begins would be noticed.
        ASSERT_EQ(session.messages[i].body, velmora::test::net::bytes(i % 97));
    }
    EXPECT_TRUE(logic->connected());
    EXPECT_EQ(session.disconnects, 0);
    EXPECT_EQ(QM::gMemPool.freeCount(), QM::gMemPool.createdCount()) << "every record went back";
}

TEST_F(SocketLogic, BurstLargerThanThePoolReachesTheSelectorsThroughFrames)
{
    // 5000 messages in one write, more than the whole pool: the reader holds back at its high-water mark, the
    // dispatch drains what is queued frame by frame, and nothing is lost or reported as a lost connection.
    std::uint32_t selected = 0;
    // All messages share the key 180_7, so the handle code carries the running number, which is
    // compared with the count before it goes up.
    bool inOrder = true;
    logic->addEventSelector(180, 7, [&](QMSocketMessage* m) {
        inOrder = inOrder && m->messageHead.bHandleCode == selected;
        ++selected;
        return true;
    });
    connect();
    ScriptedPeer::Bytes burst;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        auto m = ScriptedPeer::frame(180, 7, i, velmora::test::net::bytes(i % 300));
        burst.insert(burst.end(), m.begin(), m.end());
    }
    // Such a large write can block once the reader stops reading, so it gets its own thread and
    // leaves this one free to run frames.
    std::thread writer([&] { peer.sendRaw(burst); });
    // No frame runs until the reader has stopped at its high-water mark: it then waits for the drain to give
    // records back, and each later group it queues must wake the dispatch again.
    ASSERT_TRUE(waitFor([&] {
        // The reader queues in groups, so it may stop less than one group short of the mark;
        // waiting for the exact mark could wait in vain.
        return logic->connection().queuedCount() > QM::NetLimits::kQueueHighWaterRecords - QM::NetLimits::kRecordBatch;
    }));
    EXPECT_LE(logic->connection().queuedCount(), QM::NetLimits::kQueueHighWaterRecords);
    const bool all = frames.runUntil([&] { return selected >= 5000; });
    writer.join();
    ASSERT_TRUE(all) << selected << " of 5000";
    EXPECT_TRUE(inOrder);
    // The one selector took all of them, so nothing was passed on to the session.
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(session.disconnects, 0);
    EXPECT_TRUE(logic->connected());
    EXPECT_LE(QM::gMemPool.createdCount(), QM::gMemPool.maxCount());
}

TEST_F(SocketLogic, RecordsHeldElsewhereAcrossFramesExhaustThePoolAndEndTheConnectionOnce)
{
    // Every record of the pool is held outside this connection (another connection's records, a test's) across
    // frames: the reader's own flow control does not count them, so the next complete message finds no record and
    // takes the lost-connection path: one disconnect, the selectors removed, the line on standard output.
    int selected = 0;
    logic->addEventSelector(100, 1, [&](QMSocketMessage*) { return ++selected, true; });
    std::vector<QMSocketMessage*> held;
    // Takes records until the pool is at its maximum. This works only if no other record is in use
    // at this point; otherwise the assertion in the loop fails.
    while (held.size() < QM::gMemPool.maxCount()) {
        held.push_back(QMSocketMessage::getMessage());
        ASSERT_NE(held.back(), nullptr) << held.size();
    }
    connect();
    frames.runFrames(10); // frames go on while the records stay held
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(peer.sendMessage(100, 1));
    // Kept in a variable and asserted further down, so that a failure does not leave the test
    // while the output is still captured.
    const bool ended = frames.runUntil([&] { return session.disconnects == 1; });
    // The line about the exhausted pool may come from the reader's thread, so that thread has to
    // end before the captured text is fetched.
    ASSERT_TRUE(logic->connection().waitForReaderEnd(10s));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_NE(out.find("QMMemPool::get QMMemPool exhausted.\n"), std::string::npos);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(logic->selectorCount(), 0u);
    EXPECT_FALSE(logic->connected());
    EXPECT_TRUE(peer.waitForClientClose());
    // The dead connection gets more frames, in which a repeated report would be counted.
    frames.runFrames(10);
    EXPECT_EQ(session.disconnects, 1) << "reported once";

    // Once the records are given back, the same object connects again and delivers.
    for (QMSocketMessage* m : held) {
        QMSocketMessage::releaseMessage(m);
    }
    connect();
    ASSERT_TRUE(peer.sendMessage(100, 2));
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(session.messages[0].key, "100_2");
}

TEST_F(SocketLogic, BackgroundDropIsNotedForTheTable)
{
    // With both flags set, a message of main id 180 is dropped, while others still go through.
    engine::Configuration::shared().setBool("bEnterBackground", true);
    engine::Configuration::shared().setBool("bControl", true);
    connect();
    ASSERT_TRUE(peer.sendMessage(180, 60));
    ASSERT_TRUE(peer.sendMessage(102, 1));
    // 102_1 was sent second, so its arrival shows that 180_60 was already dropped and is not just
    // late.
    ASSERT_TRUE(runUntilMessages(1));
    EXPECT_EQ(session.messages[0].key, "102_1");
    // Reading the note clears it, so the second call returns false.
    EXPECT_TRUE(logic->takeDroppedInBackground());
    EXPECT_FALSE(logic->takeDroppedInBackground());

    // `bControl` stays set: leaving the background is enough for messages of main id 180 to be
    // delivered again.
    engine::Configuration::shared().setBool("bEnterBackground", false);
    ASSERT_TRUE(peer.sendMessage(180, 61));
    // Counts the 102_1 from before, so 2 means one new message.
    ASSERT_TRUE(runUntilMessages(2));
    EXPECT_EQ(session.messages[1].key, "180_61");
    EXPECT_FALSE(logic->takeDroppedInBackground());
}

TEST_F(SocketLogic, DestructionUnschedulesTheDispatchAndEndsTheConnection)
{
    auto& scheduler = engine::FrameLoop::shared().scheduler();
    // Taken before the second object exists; what else is scheduled doesn't matter, only the
    // difference of one.
    const std::size_t before = scheduler.count();
    // A second object beside the fixture's, so that the test chooses when it is destroyed.
    auto other = std::make_unique<QMSocketLogic>(&session, "platform", 1000, 16ms);
    EXPECT_TRUE(other->init());
    EXPECT_EQ(scheduler.count(), before + 1);
    EXPECT_TRUE(other->dispatchPaused()) << "registered paused";
    EXPECT_EQ(other->tag(), "platform");
    ASSERT_TRUE(other->openWithIp(peer.address(), peer.port()));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(waitFor([&] { return other->connected(); }));
    ASSERT_TRUE(peer.sendMessage(100, 1)); // queued and raised, never dispatched
    ASSERT_TRUE(waitFor([&] { return other->connection().queuedCount() == 1; }));
    // Destroys the object while it is connected, with a record in its queue and its dispatch
    // already woken.
    other.reset();
    EXPECT_EQ(scheduler.count(), before);
    EXPECT_TRUE(peer.waitForClientClose());
    frames.runFrames(5); // the wake-up went with the object: nothing runs on its behalf
    EXPECT_TRUE(session.messages.empty());
    // The record that was never dispatched has to go back to the pool too, or fewer would be free
    // than created.
    EXPECT_EQ(QM::gMemPool.freeCount(), QM::gMemPool.createdCount());
}

} // namespace
