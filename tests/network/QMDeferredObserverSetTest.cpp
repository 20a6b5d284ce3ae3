#include "network/QMDeferredObserverSet.h"

#include "network/QMUIDelegateQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

struct Observer
{
    int id = 0;
    int calls = 0;
    std::function<void(Observer*)> onEvent; // what it does when called
};

using Set = QM::QMDeferredObserverSet<Observer*>;

// Dispatches one event that counts the call and runs the observer's action.
void fire(Set& set)
{
    set.dispatch([](Observer* o) {
        ++o->calls;
        if (o->onEvent) {
            o->onEvent(o);
        }
        return false; // the result is not used: every observer is still called
    });
}

TEST(UIDelegateQueue, HoldsEachObserverOnce)
{
    QM::QMUIDelegateQueue<Observer*> queue;
    Observer a, b;
    queue.addObserver(&a);
    queue.addObserver(&a);
    queue.addObserver(&b);
    EXPECT_EQ(queue.size(), 2u);
    queue.removeObserver(&a);
    queue.removeObserver(&a);
    EXPECT_FALSE(queue.contains(&a));
    EXPECT_TRUE(queue.contains(&b));
}

TEST(DeferredObserverSet, AddedObserverIsCalledByTheNextDispatchAndRemovedOneIsNot)
{
    Set set;
    Observer a, b;
    set.addObserver(&a);
    set.addObserver(&b);
    fire(set);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    set.removeObserver(&a);
    fire(set);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    EXPECT_FALSE(set.isObserver(&a));
}

TEST(DeferredObserverSet, AddThenRemoveBeforeADispatchLeavesNothing)
{
    Set set;
    Observer a;
    set.addObserver(&a);
    set.removeObserver(&a);
    fire(set);
    EXPECT_EQ(a.calls, 0);
    set.removeObserver(&a);
    set.addObserver(&a); // the later call wins
    fire(set);
    EXPECT_EQ(a.calls, 1);
}

TEST(DeferredObserverSet, ObserverThatRemovesItselfIsNotCalledAgain)
{
    Set set;
    Observer self;
    self.onEvent = [&set](Observer* o) { set.removeObserver(o); };
    Observer other;
    set.addObserver(&self);
    set.addObserver(&other);
    fire(set);
    fire(set);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(other.calls, 2);
}

TEST(DeferredObserverSet, ObserverRemovedByAnotherInTheSameDispatchIsSkipped)
{
    // Whoever is called first removes the other: exactly one of the two is called, whatever the set's order.
    Set set;
    Observer a, b;
    a.onEvent = [&](Observer*) { set.removeObserver(&b); };
    b.onEvent = [&](Observer*) { set.removeObserver(&a); };
    set.addObserver(&a);
    set.addObserver(&b);
    fire(set);
    EXPECT_EQ(a.calls + b.calls, 1);
}

TEST(DeferredObserverSet, ObserverAddedDuringADispatchIsFirstCalledByTheNext)
{
    Set set;
    Observer late;
    Observer adder;
    adder.onEvent = [&](Observer*) { set.addObserver(&late); };
    set.addObserver(&adder);
    fire(set);
    EXPECT_EQ(late.calls, 0);
    fire(set);
    EXPECT_EQ(late.calls, 1);
}

TEST(DeferredObserverSet, NestedDispatchNeitherRepeatsNorCallsRemovedObservers)
{
    Set set;
    Observer nester, victim, plain;
    bool nested = false;
    nester.onEvent = [&](Observer*) {
        if (!nested) {
            nested = true;
            set.removeObserver(&victim);
            fire(set); // applies the removal to the active set while the outer dispatch is walking it
        }
    };
    set.addObserver(&nester);
    set.addObserver(&victim);
    set.addObserver(&plain);
    fire(set);
    // victim: called at most once, and only if the outer walk reached it before nester removed it.
    EXPECT_LE(victim.calls, 1);
    EXPECT_EQ(nester.calls, 2) << "once by each dispatch";
    EXPECT_GE(plain.calls, 1);
    EXPECT_LE(plain.calls, 2);
    fire(set);
    EXPECT_LE(victim.calls, 1) << "never again after its removal";
}

TEST(DeferredObserverSet, ObserverCanBeDestroyedAfterRemovingItselfInItsCallback)
{
    Set set;
    auto* doomed = new Observer;
    Observer other;
    doomed->onEvent = [&set](Observer* o) { set.removeObserver(o); };
    set.addObserver(doomed);
    set.addObserver(&other);
    fire(set);
    delete doomed; // after its callback returned, as a screen that closes does
    fire(set);
    fire(set);
    EXPECT_EQ(other.calls, 3);
    EXPECT_EQ(set.observerCount(), 1u);
}

TEST(DeferredObserverSet, DispatchReportsTrueEvenWithoutObservers)
{
    Set set;
    EXPECT_TRUE(set.dispatch([](Observer*) { return true; }));
}

} // namespace
