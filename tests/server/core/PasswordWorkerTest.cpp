#include "server/core/PasswordWorker.h"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>

#include <chrono>
#include <thread>
#include <vector>

namespace velmora::server {
namespace {

constexpr const char* kSecret = "5f4dcc3b5aa765d61d8327deb882cf99";
constexpr const char* kOther = "5f4dcc3b5aa765d61d8327deb882cf98";

PasswordVerifier verifierOf(const char* secret)
{
    return PasswordHash::make(secret, {9, 8, 7, 6}, 64);
}

TEST(PasswordWorkerInline, DeliversTheResultFromTheQueueNeverInsideTheCall)
{
    asio::io_context io;
    PasswordWorker worker(io, 0);
    std::vector<bool> results;
    worker.verify(kSecret, verifierOf(kSecret), [&](bool right) { results.push_back(right); });
    worker.verify(kOther, verifierOf(kSecret), [&](bool right) { results.push_back(right); });
    EXPECT_TRUE(results.empty()) << "a caller is never re-entered";
    io.poll();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(PasswordWorkerThreads, ResultsRunOnTheThreadThatRunsTheQueue)
{
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    PasswordWorker worker(io, 2);
    constexpr int kChecks = 12;
    int answered = 0;
    int right = 0;
    bool onQueueThread = true;
    const std::thread::id queueThread = std::this_thread::get_id();
    for (int i = 0; i < kChecks; ++i) {
        const char* secret = i % 3 == 0 ? kOther : kSecret;
        worker.verify(secret, verifierOf(kSecret), [&](bool r) {
            onQueueThread = onQueueThread && std::this_thread::get_id() == queueThread;
            right += r ? 1 : 0;
            if (++answered == kChecks) {
                guard.reset();
            }
        });
    }
    PasswordVerifier made;
    worker.make(kSecret, {1, 2, 3}, 32, [&](PasswordVerifier v) { made = std::move(v); });
    io.run_for(std::chrono::seconds(60)); // returns as soon as the last check has been answered
    worker.join();
    io.restart();
    io.poll(); // the verifier, should it come after the checks
    EXPECT_EQ(answered, kChecks);
    EXPECT_EQ(right, kChecks - kChecks / 3);
    EXPECT_TRUE(onQueueThread);
    EXPECT_EQ(made.iterations, 32);
    EXPECT_EQ(made.salt, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(PasswordHash::verify(kSecret, made));
    EXPECT_FALSE(PasswordHash::verify(kOther, made));
}

TEST(PasswordWorkerThreads, JoinQueuesEveryResultOfTheWorkAskedFor)
{
    asio::io_context io;
    int answered = 0;
    {
        PasswordWorker worker(io, 2);
        for (int i = 0; i < 6; ++i) {
            worker.verify(kSecret, verifierOf(kSecret), [&](bool) { ++answered; });
        }
        worker.join();
        EXPECT_EQ(answered, 0) << "results wait for the queue";
    }
    io.poll();
    EXPECT_EQ(answered, 6);
}

} // namespace
} // namespace velmora::server
