/*
 * Checks the order and the moment in which timer callbacks run. In manual mode the clock stands
 * still until advance() moves it, so deadlines can be tested exactly and without waiting; the real
 * mode is driven by the io_context. In both modes after() only registers a callback and does not
 * call it.
 */
#include "server/core/TimerQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::server {
namespace {

using namespace std::chrono_literals;

class ManualTimers : public ::testing::Test
{
protected:
    asio::io_context io;
    // Declared after io, which it refers to, so it is built later and destroyed first.
    TimerQueue timers{io, TimerQueue::Mode::Manual};
    std::vector<std::string> log;
};

TEST_F(ManualTimers, RunInDeadlineOrderOnlyWhenAdvanced)
{
    timers.after(300ms, [this] { log.push_back("c"); });
    timers.after(100ms, [this] { log.push_back("a"); });
    timers.after(200ms, [this] { log.push_back("b"); });
    timers.advance(150ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // The clock reaches exactly 300 ms, and a deadline equal to the current time counts as due.
    timers.advance(150ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(timers.now(), 300ms);
}

TEST_F(ManualTimers, ATimerMadeByACallbackIsMeasuredFromItsOwnDeadline)
{
    timers.after(100ms, [this] {
        log.push_back("first at " + std::to_string(timers.now().count()));
        // While the callback runs, now() is its deadline of 100, not the target of 160. The new
        // timer is therefore due at 150 and still fires within the same advance().
        timers.after(50ms, [this] { log.push_back("second at " + std::to_string(timers.now().count())); });
    });
    timers.advance(160ms);
    EXPECT_EQ(log, (std::vector<std::string>{"first at 100", "second at 150"}));
}

TEST_F(ManualTimers, ADueTimerRunsFromTheQueueNotInsideAfter)
{
    timers.after(0ms, [this] { log.push_back("due"); });
    EXPECT_TRUE(log.empty());
    // Runs the timer although the clock has not moved, since a delay of zero is already due.
    io.poll();
    EXPECT_EQ(log, (std::vector<std::string>{"due"}));
}

TEST_F(ManualTimers, ACancelledTimerNeverRuns)
{
    TimerQueue::TimerId id = timers.after(10ms, [this] { log.push_back("x"); });
    EXPECT_TRUE(timers.pending(id));
    // Given a pointer, cancel() also sets the id to 0, so a second cancel finds nothing and
    // returns false.
    timers.cancel(&id);
    EXPECT_EQ(id, 0u);
    timers.advance(20ms);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(timers.cancel(id));
}

TEST_F(ManualTimers, ShutdownDropsEveryTimerAndRefusesNewOnes)
{
    timers.after(10ms, [this] { log.push_back("x"); });
    timers.shutdown();
    // An id of 0 stands for no timer and tells the caller that the request was refused.
    EXPECT_EQ(timers.after(1ms, [this] { log.push_back("y"); }), 0u);
    timers.advance(20ms);
    io.poll();
    EXPECT_TRUE(log.empty());
}

TEST(RealTimers, FireOnTheIoContext)
{
    asio::io_context io;
    TimerQueue timers(io, TimerQueue::Mode::Real);
    std::vector<int> order;
    timers.after(20ms, [&] { order.push_back(2); });
    timers.after(5ms, [&] { order.push_back(1); });
    io.run_for(2s);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace velmora::server
