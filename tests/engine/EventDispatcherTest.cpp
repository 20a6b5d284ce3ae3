/*
 * Sends simulated taps, drags and key presses through a HeadlessApp and checks which listeners are
 * called and in what order. The touch tests build a small node tree, let the listeners append
 * "name:event" strings to a shared log, and compare the whole log, so a missing, extra or
 * reordered call fails alike. No pad is given a position, so the pads overlap and only the tree
 * and z decide who is asked first.
 */
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace {

using namespace engine;

// A square at (x, y) with a touch listener that records what it sees in `log`.
struct Pad
{
    Ptr<Node> node;
    Ptr<EventListenerTouchOneByOne> listener;
};

class EventDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::create();
        app.director().runWithScene(scene);
    }

    // `claims` is the answer to a touch inside the square; one outside is refused whatever its
    // value. Began is logged before that answer is given, so a pad that refuses still shows in the
    // log as asked.
    Pad addPad(const std::string& name, Node* parent, int z, bool swallow, bool claims = true)
    {
        Pad pad;
        pad.node = Node::create();
        pad.node->setName(name);
        pad.node->setContentSize({100, 100});
        pad.listener = EventListenerTouchOneByOne::create();
        pad.listener->setSwallowTouches(swallow);
        // Captured raw, because the listener is attached to this same node: a counted reference in
        // the callback could make the two keep each other alive.
        Node* raw = pad.node.get();
        pad.listener->onTouchBegan = [this, raw, claims](Touch* t, Event*) {
            const Vec2 p = raw->convertToNodeSpace(t->getLocation());
            const bool inside = Rect(0, 0, 100, 100).containsPoint(p);
            log.push_back(raw->getName() + ":began");
            return claims && inside;
        };
        pad.listener->onTouchMoved = [this, raw](Touch*, Event*) { log.push_back(raw->getName() + ":moved"); };
        pad.listener->onTouchEnded = [this, raw](Touch*, Event*) { log.push_back(raw->getName() + ":ended"); };
        pad.listener->onTouchCancelled = [this, raw](Touch*, Event*) { log.push_back(raw->getName() + ":cancelled"); };
        pad.node->addEventListener(pad.listener);
        parent->addChild(pad.node, z);
        return pad;
    }

    // Declared first and so destroyed last: the callbacks write here through `this`, and the app
    // and the scene go before it.
    std::vector<std::string> log;
    HeadlessApp app;
    Ptr<Scene> scene;
};

TEST_F(EventDispatcherTest, TopmostNodeIsAskedFirstAndASwallowingClaimStopsTheTouch)
{
    addPad("below", scene.get(), 0, true);
    addPad("above", scene.get(), 1, true);
    app.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"above:began", "above:ended"}));
}

TEST_F(EventDispatcherTest, ChildIsAboveItsParentAndALaterSiblingAboveAnEarlierOne)
{
    auto parent = addPad("parent", scene.get(), 0, false);
    addPad("child", parent.node.get(), 0, false);
    addPad("sibling", scene.get(), 0, false);
    app.touchDown({50, 50});
    // Every z is 0, so tree order alone decides: the exact reverse of a walk that visits parent,
    // child, sibling. No pad swallows, so the touch gets down to the last one.
    EXPECT_EQ(log, (std::vector<std::string>{"sibling:began", "child:began", "parent:began"}));
}

TEST_F(EventDispatcherTest, NonSwallowingClaimersAllFollowTheTouchAndOthersDoNot)
{
    // Lowest of the three, so it is asked only because the two claimers above do not swallow. Its
    // began is logged, but refusing keeps the move and the end from it.
    addPad("refuses", scene.get(), 0, false, false);
    addPad("low", scene.get(), 1, false);
    addPad("high", scene.get(), 2, false);
    app.touchDown({50, 50});
    app.touchMove({60, 60});
    app.touchUp({60, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"high:began", "low:began", "refuses:began", "high:moved", "low:moved",
                                             "high:ended", "low:ended"}));
}

TEST_F(EventDispatcherTest, ATouchOutsideEveryPadGoesNowhere)
{
    addPad("pad", scene.get(), 0, true);
    app.tap({500, 500});
    // The pad does its own hit test, so it is asked even here; its refusal is what keeps "ended"
    // out of the log.
    EXPECT_EQ(log, (std::vector<std::string>{"pad:began"}));
}

TEST_F(EventDispatcherTest, NodesOutsideTheRunningSceneOrPausedAreNotAsked)
{
    auto detached = Node::create();
    addPad("detached", detached.get(), 0, true);
    // Above `live` and swallowing: if the pause did not hide it from dispatch, it would take the
    // touch and `live` would log nothing.
    auto paused = addPad("paused", scene.get(), 1, true);
    paused.node->pause();
    addPad("live", scene.get(), 0, true);
    app.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"live:began", "live:ended"}));
}

TEST_F(EventDispatcherTest, ListenerOfANodeRemovedDuringDispatchIsNotCalled)
{
    auto below = addPad("below", scene.get(), 0, false);
    auto above = Node::create();
    above->setContentSize({100, 100});
    auto remover = EventListenerTouchOneByOne::create();
    remover->onTouchBegan = [&](Touch*, Event*) {
        scene->removeChild(below.node.get());
        below.node.reset(); // the last hold: the node and its listener go now
        log.push_back("remover:began");
        // Refusing lets the touch go on downwards, so only the removal can explain why `below`
        // stays silent.
        return false;
    };
    above->addEventListener(remover);
    scene->addChild(above, 5);
    app.touchDown({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"remover:began"}));
}

TEST_F(EventDispatcherTest, KeyReleaseReachesKeyboardListenersUntilOneStopsIt)
{
    std::vector<std::string> keys;
    auto makeKeys = [&](const std::string& name, int z, bool stop) {
        auto n = Node::create();
        auto l = EventListenerKeyboard::create();
        // The name and the flag are copied, since this callback runs after makeKeys has returned;
        // `keys` outlives the presses and is taken by reference.
        l->onKeyReleased = [&keys, name, stop](KeyCode key, Event* e) {
            if (key == KeyCode::Back) {
                keys.push_back(name);
            }
            if (stop) {
                e->stopPropagation();
            }
        };
        n->addEventListener(l);
        scene->addChild(n, z);
        return n;
    };
    auto lobby = makeKeys("lobby", 0, false);
    auto dialog = makeKeys("dialog", 1, false);
    app.pressKey(KeyCode::Back);
    EXPECT_EQ(keys, (std::vector<std::string>{"dialog", "lobby"}));
    keys.clear();
    dialog->removeFromParent();
    auto stopper = makeKeys("stopper", 2, true);
    app.pressKey(KeyCode::Back);
    // The lobby is still in the scene with a lower z, so its absence shows that stopPropagation
    // ended the round.
    EXPECT_EQ(keys, (std::vector<std::string>{"stopper"}));
}

TEST_F(EventDispatcherTest, TouchesAreNotDeliveredWhileATransitionRuns)
{
    auto next = Scene::create();
    addPad("next", next.get(), 0, true);
    app.director().replaceScene(TransitionCrossFade::create(0.3f, next));
    app.runFrame();
    app.tap({50, 50});
    EXPECT_TRUE(log.empty());
    // One frame of the transition has already run, so another 0.3 s takes it past its end; the
    // same tap then reaches the pad.
    app.runFor(0.3);
    app.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"next:began", "next:ended"}));
}

} // namespace
