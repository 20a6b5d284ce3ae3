/*
 * Checks how the event manager picks handlers by id, in what order it runs them and when it frees
 * events. The tests register lambdas that log to a shared list, dispatch events and compare the
 * log. The manager is a single shared instance, so the fixture deletes it after each test.
 * Dispatching hands the event over, and counted events show that it is destroyed exactly once.
 */
#include "common/util/QMEventManeger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QM::GEvent;
using QM::QMEventManeger;

// An event that counts its destructions.
class CountedEvent : public GEvent
{
public:
    CountedEvent(int id, void* data, int& destroyed) : GEvent(id, data), destroyed_(destroyed) {}
    ~CountedEvent() override { ++destroyed_; }

private:
    // Refers to the test's counter, which must therefore outlive the event.
    int& destroyed_;
};

class QMEventManegerTest : public ::testing::Test
{
protected:
    // The handlers capture the fixture, so they must be dropped before it is destroyed and the
    // next test begins.
    void TearDown() override { QMEventManeger::deleteInstance(); }
    std::vector<std::string> calls_;
};

TEST_F(QMEventManegerTest, EveryMatchingHandlerRunsInRegistrationOrder)
{
    auto* events = QMEventManeger::getInstance();
    int payload = 42;
    events->ObserveEvent(7, [this](int id, void* data) {
        // The payload travels as an untyped pointer, so sender and handler must agree on its type.
        calls_.push_back("first " + std::to_string(id) + " " + std::to_string(*static_cast<int*>(data)));
    });
    events->ObserveEvent(8, [this](int, void*) { calls_.push_back("other"); });
    events->ObserveEvent(7, [this](int id, void*) { calls_.push_back("second " + std::to_string(id)); });

    int destroyed = 0;
    events->DispatchEvent(std::make_unique<CountedEvent>(7, &payload, destroyed));
    EXPECT_EQ(calls_, (std::vector<std::string>{"first 7 42", "second 7"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(QMEventManegerTest, EventWithoutHandlerIsFreedOnce)
{
    auto* events = QMEventManeger::getInstance();
    events->ObserveEvent(1, [this](int, void*) { calls_.push_back("one"); });
    int destroyed = 0;
    // This raw-pointer form takes ownership as well, so the test must not delete the event.
    events->DispatchEvent(new CountedEvent(2, nullptr, destroyed));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(destroyed, 1);
}

TEST_F(QMEventManegerTest, HandlerAddedDuringDispatchWaitsForTheNextEvent)
{
    auto* events = QMEventManeger::getInstance();
    events->ObserveEvent(3, [this, events](int, void*) {
        calls_.push_back("outer");
        // Enough registrations to make the list grow while the outer handler is running.
        for (int i = 0; i < 16; ++i) {
            events->ObserveEvent(3, [this](int, void*) { calls_.push_back("late"); });
        }
    });
    events->DispatchEvent(std::make_unique<GEvent>(3, nullptr));
    EXPECT_EQ(calls_, std::vector<std::string>{"outer"});

    calls_.clear();
    events->DispatchEvent(std::make_unique<GEvent>(3, nullptr));
    // The outer handler and its 16 additions make 17. The outer one registers 16 more during this
    // dispatch, and running those as well would give 33.
    ASSERT_EQ(calls_.size(), 17u);
    EXPECT_EQ(calls_.front(), "outer");
}

TEST_F(QMEventManegerTest, HandlerMayDispatchAnotherEvent)
{
    auto* events = QMEventManeger::getInstance();
    int destroyedInner = 0;
    events->ObserveEvent(1, [&](int, void*) {
        calls_.push_back("one");
        events->DispatchEvent(std::make_unique<CountedEvent>(2, nullptr, destroyedInner));
    });
    events->ObserveEvent(2, [this](int, void*) { calls_.push_back("two"); });
    int destroyedOuter = 0;
    events->DispatchEvent(std::make_unique<CountedEvent>(1, nullptr, destroyedOuter));
    EXPECT_EQ(calls_, (std::vector<std::string>{"one", "two"}));
    // Both events are handled and freed by the time the outer dispatch returns.
    EXPECT_EQ(destroyedInner, 1);
    EXPECT_EQ(destroyedOuter, 1);
}

TEST_F(QMEventManegerTest, DeleteInstanceDropsTheHandlers)
{
    QMEventManeger::getInstance()->ObserveEvent(5, [this](int, void*) { calls_.push_back("old"); });
    QMEventManeger::deleteInstance();
    // The instance is fetched again because the old pointer is invalid after the deletion.
    QMEventManeger::getInstance()->DispatchEvent(std::make_unique<GEvent>(5, nullptr));
    EXPECT_TRUE(calls_.empty());
}

} // namespace
