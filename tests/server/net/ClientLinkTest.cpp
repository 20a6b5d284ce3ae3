// A ClientLink on a transport that holds what it is given: the output rules for slow readers (relayed chat and
// voice are dropped first, heartbeats are not answered) and the connection's budget of messages.
#include "server/net/ClientLink.h"

#include "network/tagNetMessageHead.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <memory>
#include <vector>

namespace velmora::server {
namespace {

class CountingHandler final : public MessageHandler
{
public:
    void onMessage(ClientLink&, const QM::tagNetMessageHead&, const std::uint8_t*, std::size_t) override { ++messages; }
    void onClosed(ClientLink&) override { ++closed; }
    int messages = 0;
    int closed = 0;
};

// Holds every message written; `unsent` stands for the bytes a real transport could not yet write.
class HoldingLink final : public ClientLink
{
public:
    using ClientLink::ClientLink;
    std::size_t queuedBytes() const override { return unsent; }
    std::size_t unsent = 0;
    std::vector<std::uint32_t> written; // assistant ids under main 1, main * 1000 + assistant otherwise

protected:
    void writeMessage(const std::uint8_t* head, std::size_t, const void*, std::size_t) override
    {
        const QM::tagNetMessageHead h = QM::tagNetMessageHead::read(head);
        written.push_back(h.bMainID * 1000 + h.bAssistantID);
    }
    void shutdownTransport() override {}
};

class ClientLinkTest : public ::testing::Test
{
protected:
    std::shared_ptr<HoldingLink> make(LinkLimits limits)
    {
        ClientLink::Handshake h;
        h.code = 77;
        return std::make_shared<HoldingLink>(io, timers, handler, h, "test", limits, nullptr);
    }
    static std::vector<std::uint8_t> message(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t check)
    {
        std::vector<std::uint8_t> bytes(20);
        QM::tagNetMessageHead h;
        h.uTotalSize = 20;
        h.bMainID = mainId;
        h.bAssistantID = assistantId;
        h.bCheckCode = check;
        h.write(bytes.data());
        return bytes;
    }

    asio::io_context io;
    TimerQueue timers{io, TimerQueue::Mode::Manual};
    CountingHandler handler;
};

TEST_F(ClientLinkTest, ASlowReaderLosesRelayedTalkAndHeartbeatAnswersBeforeAnyGameMessage)
{
    LinkLimits limits;
    limits.relayDropBytes = 1000;
    auto link = make(limits);
    EXPECT_TRUE(link->sendRelay(150, 4, 0, nullptr, 0));
    link->receive(message(1, 2, 77).data(), 20);
    EXPECT_EQ(link->written, (std::vector<std::uint32_t>{150004, 1002}));

    link->unsent = 1001; // the peer has stopped reading
    EXPECT_FALSE(link->sendRelay(180, 201, 0, nullptr, 0)) << "voice is dropped";
    link->receive(message(1, 2, 77).data(), 20);
    link->send(180, 60, 0);
    EXPECT_EQ(link->written, (std::vector<std::uint32_t>{150004, 1002, 180060}))
        << "no heartbeat answer and no relay; the game message goes out";
    EXPECT_EQ(link->relaysDropped(), 1u);
    EXPECT_TRUE(link->isOpen()) << "a slow reader is not closed for what others say";
}

TEST_F(ClientLinkTest, MessagesPastTheBudgetAreRefusedAndAFloodClosesTheLink)
{
    LinkLimits limits;
    limits.messagesPerMinute = 100;
    auto link = make(limits);
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 100; ++i) {
        const auto m = message(150, 1, 77);
        burst.insert(burst.end(), m.begin(), m.end());
    }
    link->receive(burst.data(), burst.size());
    EXPECT_EQ(handler.messages, 100) << "a minute's worth at once";
    EXPECT_TRUE(link->isOpen());
    link->receive(burst.data(), burst.size());
    EXPECT_EQ(handler.messages, 100) << "past the budget nothing reaches the server";
    EXPECT_FALSE(link->isOpen()) << "64 refusals in the window close the link";

    // A link within its rate keeps going: the budget fills again with time.
    auto steady = make(limits);
    for (int second = 0; second < 120; ++second) {
        const auto m = message(150, 1, 77);
        steady->receive(m.data(), m.size());
        timers.advance(std::chrono::milliseconds(600)); // 100 per minute
    }
    EXPECT_TRUE(steady->isOpen());
    EXPECT_EQ(handler.messages, 220);
}

} // namespace
} // namespace velmora::server
