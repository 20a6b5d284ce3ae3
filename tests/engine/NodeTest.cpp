/*
 * Checks the scene graph's nodes: finding and ordering children, cascading colour, transforms,
 * cloning, and how long a node lives. Time passes only when a test steps the headless app with
 * runFor or runFrame. The ownership tests create a probe node in an inner block, so that the
 * test's own pointer is gone afterwards, and then read a flag that the probe sets when it is
 * destroyed. What still keeps the node alive at that point is its parent, a running action or a
 * scheduled callback.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include "tests/engine/SceneTestSupport.h"
#include "engine/ActionManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace {

using engine::Node;
using engine::Ptr;
using engine::Vec2;
using velmora::test::scene::ProbeNode;

Ptr<Node> named(const std::string& name, int z = 0)
{
    auto n = Node::create();
    n->setName(name);
    n->setLocalZOrder(z);
    return n;
}

// googletest builds a new fixture for each test, so each one starts with its own app and no
// actions left from another.
class NodeTest : public ::testing::Test
{
protected:
    engine::HeadlessApp app;
};

TEST_F(NodeTest, FindsChildrenByNameAtAnyDepthInChildOrder)
{
    auto root = named("root");
    auto a = named("a");
    auto b = named("b");
    auto deepTarget = named("target");
    // Both targets share a name and a depth, so only the order of their parents decides: a and b
    // have equal z-order and a was added first.
    auto laterTarget = named("target");
    root->addChild(a);
    root->addChild(b);
    a->addChild(deepTarget);
    b->addChild(laterTarget);

    EXPECT_EQ(root->findChildByName("target"), deepTarget.get()); // depth first: a's subtree before b
    EXPECT_EQ(root->getChildByName("target"), nullptr);           // not a direct child
    EXPECT_EQ(root->getChildByName("b"), b.get());
    EXPECT_EQ(root->findChildByName("missing"), nullptr);
    EXPECT_EQ(root->findChildByName(""), nullptr);
}

TEST_F(NodeTest, ChildrenAreOrderedByZOrderThenByArrival)
{
    auto root = named("root");
    // Added out of order on purpose. The -1 child comes first, the two with 0 keep their order of
    // arrival, and 1 comes last.
    root->addChild(named("late", 1));
    root->addChild(named("first", 0));
    root->addChild(named("second", 0));
    root->addChild(named("below", -1));
    std::vector<std::string> order;
    for (const auto& c : root->getChildren()) {
        order.push_back(c->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"below", "first", "second", "late"}));

    // Changing the z-order of a child already in the tree moves it: 5 is now above the 1 of
    // "late".
    root->getChildByName("first")->setLocalZOrder(5);
    EXPECT_EQ(root->getChildren().back()->getName(), "first");
}

TEST_F(NodeTest, OpacityAndColourCascadeDownTheTree)
{
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    parent->setColor({170, 170, 170});
    // The displayed value multiplies the two opacities: 128 × 128 / 255 is about 64. The child's
    // own opacity, checked below, stays 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), engine::Color3B(170, 170, 170));
    EXPECT_EQ(child->getOpacity(), 128);
}

TEST_F(NodeTest, AnchorSitsAtThePositionAndRotationIsClockwise)
{
    auto node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(200, 300);
    // With an anchor of (0.5, 0.5) on a 100 × 50 node, local (50, 25) is the anchor itself and
    // must land on the position.
    Vec2 centre = node->convertToWorldSpace({50, 25});
    EXPECT_NEAR(centre.x, 200, 1e-4);
    EXPECT_NEAR(centre.y, 300, 1e-4);

    node->setRotation(90); // clockwise: the local +x axis points down on screen
    // This point lies 50 to the right of the anchor. A clockwise quarter turn puts it 50 below,
    // and as y points up, 300 becomes 250.
    Vec2 right = node->convertToWorldSpace({100, 25});
    EXPECT_NEAR(right.x, 200, 1e-3);
    EXPECT_NEAR(right.y, 250, 1e-3);

    node->setRotation(0);
    node->setScale(2.0f, 0.5f);
    // The corner is (-50, -25) from the anchor. Scaled by 2 and 0.5 that is (-100, -12.5), which
    // gives (100, 287.5).
    Vec2 corner = node->convertToWorldSpace({0, 0});
    EXPECT_NEAR(corner.x, 100, 1e-4);
    EXPECT_NEAR(corner.y, 287.5, 1e-4);
    EXPECT_NEAR(node->convertToNodeSpace(corner).x, 0, 1e-4);
}

TEST_F(NodeTest, LayerLikeNodeIgnoresTheAnchorForItsPosition)
{
    auto node = Node::create();
    node->setContentSize({100, 100});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setIgnoreAnchorPointForPosition(true);
    node->setPosition(10, 20);
    // The position now places the lower left corner, not the anchor.
    EXPECT_NEAR(node->convertToWorldSpace({0, 0}).x, 10, 1e-4);
    node->setScale(0.5f); // still around the centre
    // The centre stays at 10 + 50 = 60 while the halved width puts the corner at 60 - 25 = 35.
    EXPECT_NEAR(node->convertToWorldSpace({50, 50}).x, 60, 1e-4);
    EXPECT_NEAR(node->convertToWorldSpace({0, 0}).x, 35, 1e-4);
}

TEST_F(NodeTest, CloneCopiesPropertiesAndChildrenButNotRunningActions)
{
    auto original = named("Panel_Cell");
    original->setTag(7);
    original->setPosition(5, 6);
    original->setContentSize({30, 40});
    original->setVisible(false);
    original->addChild(named("Text_Say", 2));
    // Gives the original a running action, without which the zero count on the copy would show
    // nothing.
    original->runAction(engine::MoveBy::create(1.0f, {10, 0}));

    auto copy = original->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "Panel_Cell");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getContentSize(), engine::Size(30, 40));
    EXPECT_FALSE(copy->isVisible());
    ASSERT_NE(copy->getChildByName("Text_Say"), nullptr);
    EXPECT_EQ(copy->getChildByName("Text_Say")->getLocalZOrder(), 2);
    // The child must be a copy as well, not the same node shared by both parents.
    EXPECT_NE(copy->getChildByName("Text_Say"), original->getChildByName("Text_Say"));
    EXPECT_EQ(copy->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(copy->getParent(), nullptr);
}

TEST_F(NodeTest, AddingANodeThatHasAParentIsRefused)
{
    auto a = Node::create();
    auto b = Node::create();
    auto child = Node::create();
    a->addChild(child);
    // The second add does not move the child: it stays with its first parent and b remains empty.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a.get());
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

// Ownership ------------------------------------------------------------------------------------------------------

TEST_F(NodeTest, NodeRemovedWithoutCleanupStaysAliveUntilItsActionEnds)
{
    bool destroyed = false;
    auto parent = Node::create();
    {
        auto card = ProbeNode::create(&destroyed);
        parent->addChild(card);
        card->runAction(engine::MoveBy::create(0.5f, {100, 0}));
        // Passing false leaves the action running, and after this block the action is the node's
        // only owner.
        card->removeFromParent(false);
    }
    app.runFor(0.25);
    EXPECT_FALSE(destroyed) << "the running action holds the removed node";
    // The two steps add up to the action's 0.5 seconds, so the node is freed here and not before.
    app.runFor(0.25);
    EXPECT_TRUE(destroyed) << "released when the action ended";
}

TEST_F(NodeTest, RemovingWithCleanupStopsTheSubtreesActionsAndFreesIt)
{
    bool parentGone = false, childGone = false;
    auto root = Node::create();
    {
        auto dialog = ProbeNode::create(&parentGone);
        auto spinner = ProbeNode::create(&childGone);
        dialog->addChild(spinner);
        root->addChild(dialog);
        // Neither the endless action nor the repeating callback would finish by itself, so either
        // could hold the spinner for good if the cleanup did not reach children.
        spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.4f, 90)));
        spinner->schedule([](float) {}, 1.0f, "tick");
        root->removeChild(dialog.get());
    }
    // No frame has run since the removal, so both nodes must be freed at once.
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
    EXPECT_EQ(app.director().getActionManager()->targetCount(), 0u);
}

TEST_F(NodeTest, NodeThatRemovesItselfFromItsOwnActionIsFreedAfterTheStep)
{
    bool destroyed = false;
    bool aliveDuringCall = false;
    auto root = Node::create();
    {
        auto card = ProbeNode::create(&destroyed);
        root->addChild(card);
        // A raw pointer adds no owner, so the card has to be kept alive by the engine while its
        // own action is being stepped.
        ProbeNode* raw = card.get();
        card->runAction(engine::Sequence::create({engine::DelayTime::create(0.1f), engine::CallFunc::create([&, raw] {
                                                      raw->removeFromParent();
                                                      // The flag is tested first, so the node is not read
                                                      // here if it has already been destroyed.
                                                      aliveDuringCall = !destroyed && raw->getParent() == nullptr;
                                                  })}));
    }
    app.runFor(0.2);
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ScheduledCallbackKeepsItsNodeAliveUntilItEnds)
{
    bool destroyed = false;
    int calls = 0;
    {
        auto node = ProbeNode::create(&destroyed);
        // The 2 counts repeats after the first call: calls at about 0.1, 0.2 and 0.3 seconds make
        // three, all within the 0.35 seconds run below.
        node->schedule([&](float) { ++calls; }, 0.1f, 2, 0.0f, "three times");
    }
    app.runFor(0.35);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(destroyed);
}

TEST_F(NodeTest, ScheduleWithTheSameKeyReplacesTheEarlierCallback)
{
    auto node = Node::create();
    int first = 0, second = 0;
    node->schedule([&](float) { ++first; }, 0.1f, "delay");
    // Takes over the key before the first callback is due at 0.1 seconds, so that one never fires.
    // The new one fires once at 0.3 and then frees the key.
    node->scheduleOnce([&](float) { ++second; }, 0.3f, "delay");
    app.runFor(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(node->isScheduled("delay"));
}

TEST_F(NodeTest, PausedNodeKeepsItsActionsAndCallbacksWaiting)
{
    auto node = Node::create();
    int calls = 0;
    node->runAction(engine::MoveBy::create(0.5f, {100, 0}));
    node->schedule([&](float) { ++calls; }, 0.1f, "tick");
    node->pause();
    // Longer than the whole move, so an action or callback that ignored the pause would show.
    app.runFor(1.0);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(calls, 0);
    node->resume();
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    // Paused time is not made up for: half a second at 0.1 second intervals gives five calls.
    EXPECT_EQ(calls, 5);
    // The tick repeats without end and holds its node, so it has to be stopped explicitly for the
    // node to be released.
    node->cleanup();
}

TEST_F(NodeTest, ReplacedSceneIsReleasedWithItsForeverActionsAndCallbacks)
{
    bool sceneGone = false, childGone = false;
    {
        auto scene = engine::Scene::create();
        auto layer = ProbeNode::create(&childGone);
        // Endless work on a child must not keep it alive once its scene has been replaced.
        layer->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.4f, 90)));
        layer->schedule([](float) {}, 1.0f, "countdown");
        scene->addChild(layer);
        // A probe as a child that records the scene's own release.
        scene->addChild(ProbeNode::create(&sceneGone));
        app.director().runWithScene(scene);
    }
    app.runFrames(3);
    app.director().replaceScene(engine::Scene::create());
    // The release is checked only after a frame has followed the replacement.
    app.runFrame();
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(sceneGone);
}

} // namespace
