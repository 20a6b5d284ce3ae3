/*
 * Pins down when a scheduler runs its callbacks and what may be done to them while it is running
 * them. Time moves only when a test calls update with a frame length, so the results do not hang
 * on a real clock. Two tables of cases cover the frames on which calls fall and the reported wait
 * until the next call. Single tests cover pausing, grouping by owner, and adding or removing
 * callbacks from inside a callback.
 */
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::Scheduler;

constexpr float kFrame = 1.0f / 60.0f;

void runFrames(Scheduler& s, int n, float dt = kFrame)
{
    for (int i = 0; i < n; ++i) {
        s.update(dt);
    }
}

TEST(Scheduler, EveryFrameCallbackRunsOncePerUpdateWithTheFrameTime)
{
    Scheduler s;
    std::vector<float> seen;
    s.scheduleEveryFrame([&](float dt) { seen.push_back(dt); });
    runFrames(s, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], kFrame);
}

// One row of the timing table. A frame number appears in expectedFrames once for every call made
// on it, so it may repeat.
struct TimingCase
{
    const char* name;
    Scheduler::Options options;
    float frame;
    int frames;
    std::vector<int> expectedFrames; // 1-based frame numbers on which the callback ran
};

// GoogleTest picks this overload up by argument type and prints the case's name in place of its
// raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SchedulerTiming : public ::testing::TestWithParam<TimingCase>
{};

TEST_P(SchedulerTiming, CallsFallOnTheExpectedFrames)
{
    const TimingCase& c = GetParam();
    Scheduler s;
    std::vector<int> calls;
    int frame = 0;
    s.schedule([&](float) { calls.push_back(frame); }, c.options);
    // The loop must reuse the outer variable, which the callback holds by reference; a new one
    // declared here would leave the callback recording 0.
    for (frame = 1; frame <= c.frames; ++frame) {
        s.update(c.frame);
    }
    EXPECT_EQ(calls, c.expectedFrames);
}

Scheduler::Options opts(float interval, unsigned calls, float delay)
{
    Scheduler::Options o;
    o.interval = interval;
    o.calls = calls;
    o.delay = delay;
    return o;
}

// An interval of 1 s is 4 frames of 0.25 s, hence 4, 8, 12. A delay takes the place of the first
// interval: 0.5 s puts the first call on frame 2, and the interval then gives 6 and 10, where the
// limit of 3 ends it. In catchUp one frame of 2 s holds four intervals of 0.5 s, so frame 1 is
// recorded four times.
INSTANTIATE_TEST_SUITE_P(Cases, SchedulerTiming,
                         ::testing::Values(
                             // 0.25 s frames keep the arithmetic exact.
                             TimingCase{"interval", opts(1.0f, Scheduler::kForever, 0.0f), 0.25f, 12, {4, 8, 12}},
                             TimingCase{"limitedCalls", opts(0.5f, 2, 0.0f), 0.25f, 12, {2, 4}},
                             TimingCase{"delayThenInterval", opts(1.0f, 3, 0.5f), 0.25f, 12, {2, 6, 10}},
                             TimingCase{"onceAfterDelay", opts(0.0f, 1, 0.75f), 0.25f, 8, {3}},
                             TimingCase{
                                 "delayedEveryFrame", opts(0.0f, Scheduler::kForever, 0.5f), 0.25f, 4, {2, 3, 4}},
                             // One long frame (2 s) catches up every call that fell due.
                             TimingCase{"catchUp", opts(0.5f, Scheduler::kForever, 0.0f), 2.0f, 1, {1, 1, 1, 1}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Scheduler, PausedCallbackKeepsItsProgressAndSkipsThePausedTime)
{
    Scheduler s;
    int calls = 0;
    auto id = s.scheduleEvery([&](float) { ++calls; }, 1.0f);
    runFrames(s, 3, 0.25f); // 0.75 s of progress
    s.pause(id);
    EXPECT_TRUE(s.isPaused(id));
    // Ten seconds pass while paused. If they counted, calls would fall due here or pile up for the
    // resume.
    runFrames(s, 40, 0.25f);
    EXPECT_EQ(calls, 0);
    s.resume(id);
    // The 0.75 s kept from before the pause plus this 0.25 s make up the interval of 1 s, so
    // exactly one call is due.
    s.update(0.25f);
    EXPECT_EQ(calls, 1);
}

TEST(Scheduler, CallbackAddedDuringUpdateFirstRunsOnTheNextUpdate)
{
    Scheduler s;
    std::vector<std::string> log;
    s.scheduleEveryFrame([&](float) {
        log.push_back("outer");
        // True only on the first call, so a single inner callback is added and not one more on
        // each update.
        if (log.size() == 1) {
            s.scheduleEveryFrame([&](float) { log.push_back("inner"); });
        }
    });
    s.update(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"outer"}));
    s.update(kFrame);
    // The second update runs the older callback first and then the one added during the first
    // update.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer", "inner"}));
}

TEST(Scheduler, CallbackRemovedByAnEarlierOneInTheSameUpdateIsNotCalled)
{
    Scheduler s;
    // Declared ahead of the first callback, which holds it by reference, and filled in once the
    // second callback has its id. By the time of the update it names the right one.
    Scheduler::TimerId second = 0;
    int secondCalls = 0;
    s.scheduleEveryFrame([&](float) { s.unschedule(second); });
    second = s.scheduleEveryFrame([&](float) { ++secondCalls; });
    s.update(kFrame);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_FALSE(s.isScheduled(second));
    EXPECT_EQ(s.count(), 1u);
}

TEST(Scheduler, CallbackCanUnscheduleItselfAndItsCapturesLiveUntilItReturns)
{
    Scheduler s;
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    Scheduler::TimerId id = 0;
    int seen = 0;
    // The token is moved into the callable, which makes that its only owner; the weak pointer then
    // shows when the callable is released. The id is held by reference because it is assigned only
    // after this lambda has been built.
    id = s.scheduleEveryFrame([&, token = std::move(token)](float) {
        s.unschedule(id);
        seen = *token; // still alive: the running callable is held until it returns
    });
    s.update(kFrame);
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(watch.expired()); // released once the update has finished
    s.update(kFrame);
    EXPECT_EQ(s.count(), 0u);
}

TEST(Scheduler, OwnerGroupsArePausedResumedAndRemovedTogether)
{
    Scheduler s;
    int a = 0, b = 0, other = 0;
    // Owners are told apart by address alone, so the values of these two variables play no part.
    int ownerTag = 0, otherTag = 0;
    s.scheduleEveryFrame([&](float) { ++a; }, &ownerTag);
    s.scheduleEvery([&](float) { ++b; }, kFrame, Scheduler::kForever, &ownerTag);
    s.scheduleEveryFrame([&](float) { ++other; }, &otherTag);
    s.pauseAll(&ownerTag);
    s.update(kFrame);
    EXPECT_EQ(a + b, 0);
    s.resumeAll(&ownerTag);
    s.update(kFrame);
    EXPECT_EQ(a, 1);
    s.unscheduleAll(&ownerTag);
    s.update(kFrame);
    EXPECT_EQ(a, 1);
    // The other owner's callback ran in all three updates: during the pause, after the resume and
    // after the removal.
    EXPECT_EQ(other, 3);
    EXPECT_EQ(s.count(), 1u);
}

TEST(Scheduler, DestructorOfACapturedObjectMayUnscheduleDuringTheSweep)
{
    Scheduler s;
    struct Guard
    {
        Scheduler& s;
        const void* owner;
        ~Guard() { s.unscheduleAll(owner); }
    };
    int ownerTag = 0;
    s.scheduleEveryFrame([](float) {}, &ownerTag);
    auto guard = std::make_shared<Guard>(Guard{s, &ownerTag});
    s.scheduleOnce([guard](float) {}, 0.0f);
    // The test gives up its own reference, so from here the guard lives only as long as the
    // scheduled callable that holds a copy.
    guard.reset();
    s.update(kFrame); // the one-shot ends; releasing it runs ~Guard inside the sweep
    EXPECT_EQ(s.count(), 0u);
}

TEST(Scheduler, EmptyCallbackOrZeroCallsSchedulesNothing)
{
    Scheduler s;
    // An id of 0 means that nothing was scheduled; the count below confirms that no entry was left
    // behind.
    EXPECT_EQ(s.scheduleEveryFrame({}), 0u);
    EXPECT_EQ(s.schedule([](float) {}, opts(1.0f, 0, 0.0f)), 0u);
    EXPECT_EQ(s.count(), 0u);
}

struct NextCallCase
{
    const char* name;
    std::vector<Scheduler::Options> callbacks;
    int framesFirst; // frames of kFrame run before asking
    float expected;  // seconds (infinity: nothing would run)
};

void PrintTo(const NextCallCase& c, std::ostream* os)
{
    *os << c.name;
}

// The default values let a case name only what it changes. A one-shot has to spell out the delay
// and the pause flag to reach the call limit at the end.
Scheduler::Options timed(float interval, float delay = 0.0f, bool paused = false, unsigned calls = Scheduler::kForever)
{
    Scheduler::Options o;
    o.interval = interval;
    o.delay = delay;
    o.paused = paused;
    o.calls = calls;
    return o;
}

class SchedulerNextCall : public ::testing::TestWithParam<NextCallCase>
{};

TEST_P(SchedulerNextCall, SaysWhenTheNextCallFallsDue)
{
    const NextCallCase& c = GetParam();
    Scheduler s;
    for (const Scheduler::Options& o : c.callbacks) {
        s.schedule([](float) {}, o);
    }
    runFrames(s, c.framesFirst);
    if (std::isinf(c.expected)) {
        // Infinity needs a check of its own: the difference of two infinities is not a number, so
        // EXPECT_NEAR would fail even on the right answer.
        EXPECT_TRUE(std::isinf(s.secondsUntilNextCall()));
    } else {
        EXPECT_NEAR(s.secondsUntilNextCall(), c.expected, 1e-5f);
    }
}

// Thirty frames of 1/60 s use up half of a 1 s interval and leave 0.5. Sixty frames use up one
// second of a 2 s delay and leave 1, with the interval not yet counted. Of two callbacks the
// nearer one decides: 0.25 against 3. Paused and finished callbacks give infinity, as an empty
// scheduler does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerNextCall,
    ::testing::Values(
        NextCallCase{"nothing", {}, 0, std::numeric_limits<float>::infinity()},
        NextCallCase{"per frame", {timed(0.0f)}, 0, 0.0f},
        NextCallCase{"paused per frame", {timed(0.0f, 0.0f, true)}, 0, std::numeric_limits<float>::infinity()},
        NextCallCase{"interval", {timed(1.0f)}, 0, 1.0f}, NextCallCase{"interval part way", {timed(1.0f)}, 30, 0.5f},
        NextCallCase{"delay first", {timed(1.0f, 2.0f)}, 60, 1.0f},
        NextCallCase{"the soonest of two", {timed(3.0f), timed(0.5f, 0.25f)}, 0, 0.25f},
        NextCallCase{"ended oneshot", {timed(0.0f, 0.0f, false, 1)}, 1, std::numeric_limits<float>::infinity()}),
    [](const ::testing::TestParamInfo<NextCallCase>& param) {
        std::string name = param.param.name;
        for (char& ch : name) {
            // GoogleTest allows no spaces in the names of parameterized tests, so "per frame"
            // becomes "per_frame".
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

} // namespace
