/*
 * Checks that password hashing is queued per key, done by the worker's threads, and answered only
 * through the io_context handed to the worker. A caller passes a key, a secret and a callback. The
 * callback is posted to that context and does not run until somebody runs it, so each test decides
 * when results arrive. A work guard keeps the context alive while hashes are still on other
 * threads, and join() must come before the final poll() when a test wants every result.
 */
#include "server/core/PasswordWorker.h"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace velmora::server {
namespace {

// The two digests differ in their last character only, so a check that compared just a prefix
// would accept the wrong one.
constexpr const char* kSecret = "5f933566e6a228758725650790720349";
constexpr const char* kOther = "5f4dcc3b5aa765d61d8327deb882cf98";
// One pass over 8 KiB of memory, so that dozens of hashes do not slow the tests.
constexpr PasswordCost kCheap{1, 8 * 1024};
constexpr std::size_t kPerKey = 4;

PasswordVerifier verifierOf(const char* secret)
{
    return PasswordHash::make(secret, kCheap);
}

TEST(PasswordWorkerInline, DeliversTheResultFromTheQueueNeverInsideTheCall)
{
    asio::io_context io;
    PasswordWorker worker(io, 0, kPerKey);
    std::vector<bool> results;
    EXPECT_TRUE(worker.verify("a", kSecret, verifierOf(kSecret), [&](bool right) { results.push_back(right); }));
    EXPECT_TRUE(worker.verify("a", kOther, verifierOf(kSecret), [&](bool right) { results.push_back(right); }));
    EXPECT_TRUE(results.empty()) << "a caller is never re-entered";
    io.poll();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(PasswordWorkerThreads, ResultsRunOnTheThreadThatRunsTheQueue)
{
    asio::io_context io;
    // Without the guard, run_for() could find the queue empty while the hashes are still being
    // computed, and return before the first answer.
    auto guard = asio::make_work_guard(io);
    // The cap of 64 is above all thirteen jobs together, so none is refused and the return values
    // need no check.
    PasswordWorker worker(io, 2, 64);
    constexpr int kChecks = 12;
    int answered = 0;
    int right = 0;
    bool onQueueThread = true;
    const std::thread::id queueThread = std::this_thread::get_id();
    for (int i = 0; i < kChecks; ++i) {
        // The wrong secret goes to i = 0, 3, 6 and 9, which makes four refusals and 12 - 12 / 3 =
        // 8 right answers.
        const char* secret = i % 3 == 0 ? kOther : kSecret;
        worker.verify("key" + std::to_string(i % 5), secret, verifierOf(kSecret), [&](bool r) {
            // The counters have no lock; that holds only because callbacks run on the thread that
            // runs io, which is what this line records.
            onQueueThread = onQueueThread && std::this_thread::get_id() == queueThread;
            right += r ? 1 : 0;
            if (++answered == kChecks) {
                guard.reset();
            }
        });
    }
    PasswordVerifier made;
    worker.make("key0", kSecret, kCheap, [&](PasswordVerifier v) { made = std::move(v); });
    io.run_for(std::chrono::seconds(60)); // returns as soon as the last check has been answered
    worker.join();
    // A context that ran out of work is stopped, and poll() would run nothing until restart()
    // clears that state.
    io.restart();
    io.poll(); // the verifier, should it come after the checks
    EXPECT_EQ(answered, kChecks);
    EXPECT_EQ(right, kChecks - kChecks / 3);
    EXPECT_TRUE(onQueueThread);
    EXPECT_FALSE(made.legacy());
    EXPECT_TRUE(PasswordHash::verify(kSecret, made));
    EXPECT_FALSE(PasswordHash::verify(kOther, made));
}

TEST(PasswordWorkerThreads, JoinQueuesEveryResultOfTheWorkAskedFor)
{
    asio::io_context io;
    int answered = 0;
    {
        PasswordWorker worker(io, 2, kPerKey);
        // The keys alternate, so each gets three jobs and stays under its cap of four.
        for (int i = 0; i < 6; ++i) {
            worker.verify(i % 2 == 0 ? "a" : "b", kSecret, verifierOf(kSecret), [&](bool) { ++answered; });
        }
        EXPECT_EQ(worker.waiting(), 4u) << "two run, the others wait for a thread";
        worker.join();
        EXPECT_EQ(answered, 0) << "results wait for the queue";
    }
    // The worker is destroyed by now, yet the results it posted stay in io and are still
    // delivered.
    io.poll();
    EXPECT_EQ(answered, 6);
}

// A flood from one address does not hold up another: the names take turns for the one thread.
TEST(PasswordWorkerThreads, AddressesTakeTurnsAndEachHasACap)
{
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    PasswordWorker worker(io, 1, kPerKey);
    std::vector<std::string> order;
    const auto job = [&](const std::string& name) {
        // The first letter is the key, so a1 to a6 share one cap. The callback copies the name
        // because it runs after the argument is gone.
        return worker.verify(name.substr(0, 1), kSecret, verifierOf(kSecret),
                             [&order, name](bool) { order.push_back(name); });
    };
    for (const char* name : {"a1", "a2", "a3", "a4"}) {
        EXPECT_TRUE(job(name));
    }
    // No result has been delivered yet, so a1 to a4 all count against the cap of 4, the running
    // one included.
    EXPECT_FALSE(job("a5")) << "a fifth job of one address is refused";
    EXPECT_TRUE(job("b1"));
    EXPECT_TRUE(job("c1"));
    while (order.size() < 6) {
        // Handles at most one result per call. The guard matters here: on a stopped context the
        // call would return at once and the loop would spin.
        io.run_one_for(std::chrono::seconds(30));
    }
    // a1 ran at once and a2 was in line before b and c came; after that the names take turns.
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "b1", "c1", "a3", "a4"}))
        << "b and c wait for one turn of a, not for all of its jobs";
    EXPECT_TRUE(job("a6")) << "a's jobs are done: it may ask again";
    guard.reset();
    // Nobody runs io after this point, so a6 is tested for being accepted, not for its answer.
    worker.join();
}

} // namespace
} // namespace velmora::server
