/*
 * Drives node actions through a headless app and checks when they fire, where they end, and what
 * happens when they are repeated, stopped or cloned. The tests share a fixture with one app and
 * one node: an action is attached with runAction, and nothing moves until runFrame, runFrames or
 * runFor advances the loop. Expected times rest on 60 frames per second, so 0.1 s is six frames.
 * Two parameterised suites reuse the fixture, one for end values and one for repeat counts.
 */
#include "engine/Actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ActionEase.h"
#include "engine/ActionManager.h"
#include "engine/Node.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace {

using namespace engine;

// The member order matters: the app is built first because `start` reads its frame count, and the
// node handle is released before the app is torn down.
class ActionsTest : public ::testing::Test
{
protected:
    // The frame (1-based) on which each call fired.
    std::function<void()> mark(std::vector<std::uint64_t>& frames)
    {
        // Captures the vector by reference, so it has to outlive the action that calls back; the
        // test keeps it as a local for the whole run. Subtracting `start` makes the number
        // relative to the creation of the fixture.
        return [this, &frames] { frames.push_back(app.loop().frameCount() - start); };
    }

    HeadlessApp app;
    Ptr<Node> node = Node::create();
    std::uint64_t start = app.loop().frameCount();
};

TEST_F(ActionsTest, SequenceRunsEachStepAfterThePreviousOneEnds)
{
    std::vector<std::uint64_t> frames;
    // CallFunc takes no time of its own, so each one fires on the very frame on which the timed
    // step before it ends. A frame lost at any hand-over would push the later numbers up.
    node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create(mark(frames)), MoveBy::create(0.2f, {60, 0}),
                          CallFunc::create(mark(frames)), DelayTime::create(0.5f), CallFunc::create(mark(frames))}));
    app.runFor(1.0);
    // 60 frames per second: 0.1 s = frame 6, 0.3 s = frame 18, 0.8 s = frame 48.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{6, 18, 48}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 60.0f);
    // A finished action leaves its node by itself; the run goes 0.2 s past the end of the
    // sequence.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, IntervalActionReachesItsEndValueOnItsLastFrameExactly)
{
    node->setPosition(10, 10);
    node->runAction(MoveTo::create(0.3f, {310, 110}));
    // 0.3 s is 18 frames, so 17 leave the move one step short: x is still below 310 and the action
    // still counts as running.
    app.runFrames(17);
    EXPECT_LT(node->getPositionX(), 310.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    app.runFrame();
    // Compared without a tolerance: the last step has to land on the requested point itself, not
    // on a sum of rounded steps close to it.
    EXPECT_EQ(node->getPosition(), Vec2(310, 110));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// One row of the end value suite. It stores a factory instead of an action, because the rows are
// made before any fixture and its app exist; the action is built inside the test body.
struct EndValueCase
{
    const char* name;
    std::function<Ptr<FiniteTimeAction>()> make;
    std::function<void(Node&)> check;
};

class ActionEndValues : public ActionsTest, public ::testing::WithParamInterface<EndValueCase>
{};

TEST_P(ActionEndValues, EndsAtTheRequestedValue)
{
    // The start values differ from the ends asked for, so an action that does nothing fails its
    // check. Opacity 200 is none of 0, 255, 150 or 100, and rotation 30 has to become -60 after a
    // turn by -90.
    node->setOpacity(200);
    node->setColor({255, 255, 255});
    node->setRotation(30);
    node->runAction(GetParam().make());
    // Outlasts the longest row, the 0.6 s fade inside the spawn.
    app.runFor(1.0);
    GetParam().check(*node);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEndValues,
    ::testing::Values(
        EndValueCase{"ScaleTo", [] { return ScaleTo::create(0.2f, 0.3f); },
                     [](Node& n) {
                         EXPECT_FLOAT_EQ(n.getScaleX(), 0.3f);
                         EXPECT_FLOAT_EQ(n.getScaleY(), 0.3f);
                     }},
        EndValueCase{"FadeOut", [] { return FadeOut::create(0.3f); }, [](Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        EndValueCase{"FadeIn", [] { return FadeIn::create(0.3f); }, [](Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        EndValueCase{"FadeTo", [] { return FadeTo::create(0.5f, 150); },
                     [](Node& n) { EXPECT_EQ(n.getOpacity(), 150); }},
        EndValueCase{"TintTo", [] { return TintTo::create(0.2f, Color3B(170, 170, 170)); },
                     [](Node& n) { EXPECT_EQ(n.getColor(), Color3B(170, 170, 170)); }},
        EndValueCase{"RotateBy", [] { return RotateBy::create(0.4f, -90); },
                     [](Node& n) { EXPECT_FLOAT_EQ(n.getRotation(), -60.0f); }},
        EndValueCase{"SpawnTakesTheLongest",
                     [] {
                         // The scale is done at 0.2 s and has to keep 1.1 while the fade goes on
                         // to 0.6 s.
                         return Spawn::create({ScaleTo::create(0.2f, 1.1f), FadeTo::create(0.6f, 100)});
                     },
                     [](Node& n) {
                         EXPECT_FLOAT_EQ(n.getScaleX(), 1.1f);
                         EXPECT_EQ(n.getOpacity(), 100);
                     }},
        EndValueCase{"BackInMove",
                     [] {
                         // The back curve dips below 0 on its way, yet it ends at 1, so the node
                         // still covers the whole 40.
                         return EaseBackIn::create(MoveBy::create(0.5f, {0, 40}));
                     },
                     [](Node& n) { EXPECT_FLOAT_EQ(n.getPositionY(), 40.0f); }},
        EndValueCase{"ElasticOutMove",
                     [] {
                         // The elastic curve rises above 1 in between, which carries y beyond -40
                         // before it settles; the check looks only at the value after the run.
                         return EaseElasticOut::create(MoveBy::create(0.5f, {0, -40}));
                     },
                     [](Node& n) { EXPECT_FLOAT_EQ(n.getPositionY(), -40.0f); }},
        EndValueCase{"EaseOutScale", [] { return EaseOut::create(ScaleTo::create(0.2f, 1.0f, 2.0f), 2.0f); },
                     [](Node& n) { EXPECT_FLOAT_EQ(n.getScaleY(), 2.0f); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ActionsTest, EasingsKeepTheirEndsAndOvershootInBetween)
{
    auto move = MoveBy::create(1.0f, {1, 0});
    auto backIn = EaseBackIn::create(move);
    auto elastic = EaseElasticOut::create(MoveBy::create(1.0f, {1, 0}));
    auto out = EaseOut::create(MoveBy::create(1.0f, {1, 0}), 2.0f);
    // The three easings have different types, so they are cast to their common base to fit into
    // one list.
    for (const ActionEase* e :
         {static_cast<const ActionEase*>(backIn.get()), static_cast<const ActionEase*>(elastic.get()),
          static_cast<const ActionEase*>(out.get())}) {
        // Both ends have to map to themselves, otherwise an eased action would begin with a jump
        // or stop beside its target.
        EXPECT_FLOAT_EQ(e->ease(0.0f), 0.0f);
        EXPECT_FLOAT_EQ(e->ease(1.0f), 1.0f);
    }
    EXPECT_LT(backIn->ease(0.2f), 0.0f) << "back-in pulls back first";
    float highest = 0.0f;
    // Samples 0.01 to 0.99 and leaves the ends out, so a value above 1 can only come from inside
    // the curve.
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, elastic->ease(i / 100.0f));
    }
    EXPECT_GT(highest, 1.0f) << "elastic-out overshoots";
    EXPECT_NEAR(out->ease(0.25f), 0.5f, 1e-6) << "rate 2: square root";
}

class RepeatCounts : public ActionsTest, public ::testing::WithParamInterface<unsigned>
{};

TEST_P(RepeatCounts, RepeatRunsItsActionExactlyThatManyTimes)
{
    const unsigned times = GetParam();
    int calls = 0;
    // Each round adds 10 to x and one to the count, so a skipped or extra round shows in both: 7
    // rounds give 7 calls and x = 70.
    node->runAction(
        Repeat::create(Sequence::create({MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++calls; })}), times));
    // The longest case needs 7 * 0.1 = 0.7 s; the time left over would let a round too many show
    // itself.
    app.runFor(2.0);
    EXPECT_EQ(calls, static_cast<int>(times));
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f * times);
}

INSTANTIATE_TEST_SUITE_P(Actions, RepeatCounts, ::testing::Values(1u, 4u, 7u));

TEST_F(ActionsTest, BounceOfFourRoundsEndsWhereItStarted)
{
    node->setPosition(100, 200);
    // A round is 0.25 s up and 0.25 s down, so four rounds take 2.0 s, and Hide has to wait for
    // all of them.
    node->runAction(Sequence::create(
        {Repeat::create(Sequence::create({MoveBy::create(0.25f, {0, 10}), MoveBy::create(0.25f, {0, -10})}), 4),
         Hide::create()}));
    app.runFor(1.0);
    // After 1.0 s two of the four rounds are over, so Hide must not have run yet.
    EXPECT_TRUE(node->isVisible());
    // Both runs together make exactly 2.0 s with nothing to spare: time lost between the rounds
    // would leave the node visible at the check.
    app.runFor(1.0);
    EXPECT_FLOAT_EQ(node->getPositionY(), 200.0f);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionsTest, RepeatForeverCarriesTheTimeBeyondARoundIntoTheNext)
{
    node->runAction(RepeatForever::create(RotateBy::create(0.4f, 90)));
    app.runFor(1.0);
    // Two whole rounds give 180 degrees and the remaining 0.2 s is half a round, 45, which makes
    // 225. The tolerance allows for the rounding of many small steps.
    EXPECT_NEAR(node->getRotation(), 225.0f, 0.01f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, StoppingByTargetStopsOnlyThatNodesActions)
{
    auto other = Node::create();
    node->runAction(MoveBy::create(1.0f, {100, 0}));
    node->runAction(FadeOut::create(1.0f));
    other->runAction(MoveBy::create(1.0f, {100, 0}));
    app.runFor(0.5);
    node->stopAllActions();
    app.runFor(0.5);
    // Stopping leaves the node where it stands, halfway at 50; it neither returns to 0 nor jumps
    // to 100.
    EXPECT_NEAR(node->getPositionX(), 50.0f, 0.01f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 100.0f);
}

TEST_F(ActionsTest, StopByTagAndLookUpByTag)
{
    auto move = MoveBy::create(1.0f, {100, 0});
    move->setTag(42);
    node->runAction(move);
    // Compares addresses: the lookup gives back the very action that was run, not a copy.
    EXPECT_EQ(node->getActionByTag(42), move.get());
    node->stopActionByTag(42);
    EXPECT_EQ(node->getActionByTag(42), nullptr);
    app.runFor(1.0);
    // Exactly zero, because the move was stopped before the first frame and never took a step.
    EXPECT_EQ(node->getPositionX(), 0.0f);
}

TEST_F(ActionsTest, StoppingOneActionLeavesTheOthersRunningAlsoWhenAStepStopsIt)
{
    auto move = MoveBy::create(1.0f, {100, 0});
    auto fade = FadeOut::create(1.0f);
    node->runAction(move);
    node->runAction(fade);
    app.runFor(0.5);
    node->stopAction(move.get());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    app.runFor(0.5);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 0.01f);
    EXPECT_EQ(node->getOpacity(), 0);

    // A step that stops another action of the same node by its tag: the slot is swept once the update is over.
    auto spin = RotateBy::create(10.0f, 360.0f);
    spin->setTag(7);
    node->runAction(spin);
    node->runAction(CallFunc::create([&] { node->stopActionByTag(7); }));
    app.runFrame();
    // Both actions are gone after a single frame: the spin because it was stopped from inside the
    // update, the CallFunc because it had finished.
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Whatever the spin turned before it was stopped serves as the reference, so the check holds
    // whether or not it took a step in that frame.
    const float angle = node->getRotation();
    app.runFor(0.5);
    EXPECT_EQ(node->getRotation(), angle) << "the stopped action no longer steps";
}

TEST_F(ActionsTest, ActionStartedDuringAnUpdateFirstStepsOnTheNextFrame)
{
    int calls = 0;
    // The inner action is added while the node's actions are being stepped. It has to wait its
    // turn: the count is still 0 when this frame ends and becomes 1 in the second.
    node->runAction(CallFunc::create([&] {
        node->runAction(CallFunc::create([&] { ++calls; }));
        EXPECT_EQ(calls, 0);
    }));
    app.runFrame();
    EXPECT_EQ(calls, 0);
    app.runFrame();
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, ClonedActionRunsIndependentlyOnASecondNode)
{
    auto other = Node::create();
    auto move = MoveBy::create(0.5f, {50, 0});
    node->runAction(move);
    app.runFor(0.25);
    // Cloned when the original is halfway. The clone takes over distance and duration but not the
    // elapsed time, so it needs the full 0.5 s that follows, while the original needs only half of
    // it.
    other->runAction(move->clone());
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 50.0f);
}

} // namespace
