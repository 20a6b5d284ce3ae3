// The load run's clients in one process against the reference servers in this process, on free loopback ports:
// two tables play private rooms of three rounds on this thread (or on two), every client in its own context.

#include "bots/LoadSwarm.h"

#include "network/QMSocketProtocolData.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using velmora::bot::LoadSwarm;
using velmora::bot::LoadSwarmOptions;
using velmora::bot::LoadSwarmResult;

constexpr int kRounds = 3;

class LoadSwarmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        velmora::server::ServerConfig config = velmora::server::ServerConfig::forTests();
        config.privateRounds[0] = kRounds;
        config.privateRounds[1] = kRounds;
        config.initialRoomCards = 1000;
        server_ = std::make_unique<velmora::server::VelmoraServer>(config);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        options_.platformPort = server_->ports().platform;
        options_.webHost = "127.0.0.1:" + std::to_string(server_->ports().web);
        options_.tables = 2;
        options_.seconds = 1;
        options_.timeoutSeconds = 120;
        options_.finishLimit = 120s;
        options_.workFolder = folder_.path();
        LoadSwarm::prepareProcess(options_);
    }

    void TearDown() override { server_->stop(); }

    velmora::test::TempDir folder_;
    std::unique_ptr<velmora::server::VelmoraServer> server_;
    LoadSwarmOptions options_;
};

// Driver threads: one (both tables on this thread), or two (a table each, sharing only the process's services).
class LoadSwarmThreads : public LoadSwarmTest, public ::testing::WithParamInterface<int>
{};

TEST_P(LoadSwarmThreads, TwoTablesPlayTheirRoomsToTheEndWithoutTouchingTheApplicationsSessions)
{
    options_.threads = GetParam();
    LoadSwarm swarm(options_);
    const LoadSwarmResult r = swarm.run();
    for (const std::string& note : r.errorNotes) {
        ADD_FAILURE() << note;
    }
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.lostGames, 0);
    EXPECT_FALSE(r.interrupted);
    EXPECT_GE(r.roomsStarted, 2) << "both tables";
    EXPECT_EQ(r.roomsFinished, r.roomsStarted) << "a room started before the deadline is played to its end";
    EXPECT_EQ(r.rounds, kRounds * r.roomsFinished) << "every round of every room, each counted once";
    EXPECT_GE(r.latencies.size(), static_cast<std::size_t>(r.rounds)) << "the clients' moves were timed";
    EXPECT_EQ(r.clientsMost, 8) << "the second table started once the first one sat, and both played at once";
    EXPECT_GT(r.rssFirstTableKb, r.rssBeforeKb);
    EXPECT_GT(r.frames, 0);

    // Each client had its own sessions: the process-wide ones never connected, logged in or got a check code.
    EXPECT_FALSE(QM::QMPlatformLogic::getInstance()->isLogin());
    EXPECT_EQ(QM::QMPlatformLogic::getInstance()->loginResult.userId, 0);
    EXPECT_FALSE(QM::QMRoomLogic::getInstance()->isLogin());
    EXPECT_EQ(QM::QMSocketProtocolData::PlatformCheckCode.load(), QM::QMSocketProtocolData::kNoCheckCode);
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), QM::QMSocketProtocolData::kNoCheckCode);
}

INSTANTIATE_TEST_SUITE_P(Threads, LoadSwarmThreads, ::testing::Values(1, 2));

TEST_F(LoadSwarmTest, AStopFromOutsideEndsEveryClientAtOnce)
{
    volatile std::sig_atomic_t stop = 0;
    options_.stopFlag = &stop;
    options_.seconds = 60;
    LoadSwarm swarm(options_);
    const auto start = std::chrono::steady_clock::now();
    // The sample comes about once a second: the third one stops the run while the rooms play.
    const LoadSwarmResult r = swarm.run([&stop, samples = 0]() mutable {
        if (++samples == 3) {
            stop = 1;
        }
    });
    EXPECT_TRUE(r.interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "no room is played to its end after the stop";
    EXPECT_GE(r.errors, 1) << "the stopped clients report it";
    EXPECT_EQ(r.roomsFinished + r.lostGames, r.roomsStarted);
}

} // namespace
