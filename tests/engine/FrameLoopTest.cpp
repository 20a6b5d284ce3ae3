/*
 * Drives a FrameLoop and checks when, in what order and on which thread its work runs. Timers,
 * frame listeners, posted tasks and Wakeup handlers all run inside a frame; posts and raises may
 * come from other threads. All tests but the last use the manual clock, so time moves only with
 * the frames and the results do not depend on the machine's speed.
 */
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using engine::FrameLoop;
using engine::Wakeup;

TEST(FrameLoop, ManualClockAdvancesOneIntervalPerFrame)
{
    FrameLoop loop;
    auto& clock = loop.useManualClock();
    std::vector<float> dts;
    loop.scheduler().scheduleEveryFrame([&](float dt) { dts.push_back(dt); });
    loop.runFrames(3);
    EXPECT_EQ(dts.size(), 3u);
    // Three frames of 1/60 s make 0.05 s.
    EXPECT_NEAR(clock.now(), 3.0 / 60.0, 1e-12);
    EXPECT_EQ(loop.frameCount(), 3u);
}

TEST(FrameLoop, RunForRunsExactlyTheFramesThatCoverTheTime)
{
    FrameLoop loop;
    loop.useManualClock();
    int fired = 0;
    loop.scheduler().scheduleOnce([&](float) { ++fired; }, 1.0f);
    loop.runFor(0.99);
    EXPECT_EQ(fired, 0);
    // The total is now 1.01 s, so the two checks hold the one-second timer between 0.99 s and 1.01
    // s.
    loop.runFor(0.02);
    EXPECT_EQ(fired, 1);
}

TEST(FrameLoop, PausedLoopRunsNothingAndResumeDoesNotReplayThePause)
{
    FrameLoop loop;
    loop.useManualClock();
    int frames = 0;
    loop.scheduler().scheduleEveryFrame([&](float) { ++frames; });
    loop.pause();
    EXPECT_FALSE(loop.runFrame());
    EXPECT_EQ(frames, 0);
    loop.resume();
    EXPECT_TRUE(loop.runFrame());
    EXPECT_EQ(frames, 1);
}

TEST(FrameLoop, OrderWithinAFrameIsWakeupsPostedSchedulerListeners)
{
    FrameLoop loop;
    loop.useManualClock();
    std::vector<std::string> order;
    // Declared after the loop it refers to, so it is destroyed before it. The four kinds of work
    // are also set up in an order unlike the expected one, so setup order cannot pass the test by
    // chance.
    Wakeup wake([&] { order.push_back("wakeup"); }, loop);
    loop.scheduler().scheduleEveryFrame([&](float) { order.push_back("scheduler"); });
    loop.addFrameListener([&](float) { order.push_back("listener"); });
    loop.post([&] { order.push_back("posted"); });
    wake.raise();
    loop.runFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"wakeup", "posted", "scheduler", "listener"}));
}

TEST(FrameLoop, TaskPostedByATaskRunsOnTheNextFrame)
{
    FrameLoop loop;
    loop.useManualClock();
    int second = 0;
    // The inner task must wait for the next frame; otherwise a task that keeps posting itself
    // would never let a frame end.
    loop.post([&] { loop.post([&] { ++second; }); });
    loop.runFrame();
    EXPECT_EQ(second, 0);
    loop.runFrame();
    EXPECT_EQ(second, 1);
}

TEST(FrameLoop, ListenerMayRemoveItself)
{
    FrameLoop loop;
    loop.useManualClock();
    int calls = 0;
    // Taken by reference below: the callback reads it during a frame, when addFrameListener has
    // already stored the real id.
    FrameLoop::ListenerId id = 0;
    id = loop.addFrameListener([&](float) {
        ++calls;
        loop.removeFrameListener(id);
    });
    loop.runFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST(FrameLoop, PendingWorkIsARaisedWakeupOrAPostedTask)
{
    FrameLoop loop;
    loop.useManualClock();
    Wakeup wake([] {}, loop);
    EXPECT_FALSE(loop.hasPendingWork());
    wake.raise();
    EXPECT_TRUE(loop.hasPendingWork());
    loop.runFrame();
    EXPECT_FALSE(loop.hasPendingWork());
    loop.post([] {});
    EXPECT_TRUE(loop.hasPendingWork());
    loop.runFrame();
    EXPECT_FALSE(loop.hasPendingWork()) << "a timer is the scheduler's to tell (secondsUntilNextCall)";
}

TEST(Wakeup, ManyRaisesBeforeAFrameRunTheHandlerOnce)
{
    FrameLoop loop;
    loop.useManualClock();
    int handled = 0;
    Wakeup wake([&] { ++handled; }, loop);
    wake.raise();
    wake.raise();
    loop.runFrame();
    // The second frame would show a raise left over from the first.
    loop.runFrame();
    EXPECT_EQ(handled, 1);
}

TEST(Wakeup, RaiseDuringTheHandlerIsNotLost)
{
    FrameLoop loop;
    loop.useManualClock();
    int handled = 0;
    Wakeup* self = nullptr;
    Wakeup wake(
        [&] {
            ++handled;
            // Raises again only on the first run, so exactly two runs are expected; without this
            // test the handler would keep itself raised for ever.
            if (handled == 1) {
                self->raise(); // as a reader thread would, between the flag test and the end of the drain
            }
        },
        loop);
    self = &wake;
    wake.raise();
    // Three frames leave room for the second run to come in the same frame or a later one; the
    // test asks only that it comes, and comes once.
    loop.runFrame();
    loop.runFrame();
    loop.runFrame();
    EXPECT_EQ(handled, 2);
}

TEST(Wakeup, RaisesFromAnotherThreadAreAllSeen)
{
    // Every item the producer publishes before raising is consumed by some handler run: the invariant that the
    // socket dispatch relies on. Run under TSan as well.
    FrameLoop loop;
    loop.useManualClock();
    std::atomic<int> produced{0};
    // A plain int is enough: the handler writes it inside runFrame, on the same thread that reads
    // it in the loop below.
    int consumed = 0;
    Wakeup wake([&] { consumed = produced.load(std::memory_order_acquire); }, loop);
    constexpr int kItems = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            // Counted before raising. The other way round, the handler could run between the two
            // steps and miss the last item, with no raise left to bring it back.
            produced.fetch_add(1, std::memory_order_release);
            wake.raise();
        }
    });
    // Ends only when a handler run has seen the last item, so a lost final raise shows as a test
    // that hangs.
    while (consumed < kItems) {
        loop.runFrame();
    }
    producer.join();
    loop.runFrame();
    EXPECT_EQ(consumed, kItems);
}

TEST(FrameLoop, PostFromManyThreadsRunsEveryTaskOnTheLoopThread)
{
    FrameLoop loop;
    loop.useManualClock();
    const auto uiThread = std::this_thread::get_id();
    // Atomic, unlike `ran`, so that tasks run on wrong threads could still be counted correctly.
    std::atomic<int> wrongThread{0};
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                loop.post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != uiThread) {
                        ++wrongThread;
                    }
                });
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    loop.runFrame();
    // 4 threads × 500 tasks, all posted before the join and all run by a single frame.
    EXPECT_EQ(ran, 2000);
    EXPECT_EQ(wrongThread.load(), 0);
}

TEST(FrameLoop, StopFromAFrameEndsRunOnTheWallClock)
{
    FrameLoop loop;
    int frames = 0;
    loop.scheduler().scheduleEveryFrame([&](float) {
        if (++frames == 3) {
            loop.stop();
        }
    });
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(frames, 3);
}

} // namespace
