/*
 * Runs a QMThread subclass that counts turns until asked to stop, and checks starting, stopping
 * and restarting.
 */
#include "network/QMThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingThread : public QM::QMThread
{
public:
    // Joins here, while the counters and the onExecute override still exist; the worker uses both
    // until it ends.
    ~CountingThread() override { stopAndJoin(); }
    void onExecute() override
    {
        while (!stopRequested()) {
            turns.fetch_add(1);
            std::this_thread::yield();
        }
        ended.store(true);
    }
    std::atomic<int> turns{0};
    std::atomic<bool> ended{false};
};

TEST(Thread, RunsOnExecuteUntilAskedToStop)
{
    CountingThread t;
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.start()) << "one worker at a time";
    // Waits for ten turns, so the stop reaches a loop that is already running.
    while (t.turns.load() < 10) {
        std::this_thread::yield();
    }
    t.stopAndJoin();
    EXPECT_TRUE(t.ended.load());
    ASSERT_TRUE(t.start()) << "a stopped worker can be started again";
    t.stopAndJoin();
}

TEST(Thread, BaseWorkerDoesNothingAndEnds)
{
    QM::QMThread t;
    ASSERT_TRUE(t.start());
    t.stopAndJoin();
}

} // namespace
