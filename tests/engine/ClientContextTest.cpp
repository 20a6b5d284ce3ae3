/*
 * Checks how a client context keeps its own instance of each type for code running in its scope,
 * while code outside any scope gets the process-wide ones. A Scope makes a context current on its
 * thread and restores the previous one when it ends. Two small singletons write to a shared log
 * from their destructors, so the tests can compare the order in which a context destroys what it
 * made.
 */
#include "engine/ClientContext.h"

#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using engine::ClientContext;
using engine::FrameLoop;

// A singleton in the manner of the sessions: process-wide, or the current client context's own.
class Tracked
{
public:
    static Tracked& get()
    {
        if (ClientContext* client = ClientContext::current()) {
            // The first call in a context runs the maker; later calls give back the same object.
            // The deleter is a lambda written here because the destructor is private and only code
            // inside the class may use it.
            return client->instance<Tracked>([] { return new Tracked("client"); }, [](Tracked* t) { delete t; });
        }
        static Tracked* process = new Tracked("process"); // never destroyed, as the application's singletons
        return *process;
    }

    static std::vector<std::string>& log()
    {
        // Shared by both classes and kept between tests, so a test that compares the log clears it
        // first.
        static std::vector<std::string> lines;
        return lines;
    }

    std::string name;
    // Remembered at construction, so that the destructor can tell whether the same context is
    // current when it runs.
    ClientContext* madeIn = ClientContext::current();

private:
    explicit Tracked(std::string n) : name(std::move(n)) {}
    ~Tracked() { log().push_back("~Tracked in " + std::string(ClientContext::current() == madeIn ? "own" : "other")); }
};

// Made after Tracked in the tests below; its destructor reaches Tracked, which must still be there.
class NeedsTracked
{
public:
    // The context comes in as a parameter, but the destructor goes through Tracked::get(), which
    // uses the current one. The two agree only if a context is made current for its own
    // destruction.
    static NeedsTracked& get(ClientContext& client)
    {
        return client.instance<NeedsTracked>([] { return new NeedsTracked(); }, [](NeedsTracked* n) { delete n; });
    }

private:
    NeedsTracked() = default;
    ~NeedsTracked() { Tracked::log().push_back("~NeedsTracked sees " + Tracked::get().name); }
};

TEST(ClientContext, WithoutAContextTheProcessWideInstancesAreGiven)
{
    EXPECT_EQ(ClientContext::current(), nullptr);
    EXPECT_EQ(Tracked::get().name, "process");
    EXPECT_EQ(&FrameLoop::shared(), &FrameLoop::application());
}

TEST(ClientContext, EachContextHasItsOwnInstancesAndScopesNest)
{
    ClientContext a;
    ClientContext b;
    Tracked* inA = nullptr;
    FrameLoop* loopA = nullptr;
    {
        ClientContext::Scope scopeA(a);
        inA = &Tracked::get();
        loopA = &FrameLoop::shared();
        EXPECT_EQ(inA->name, "client");
        EXPECT_EQ(&Tracked::get(), inA) << "made once per context";
        {
            ClientContext::Scope scopeB(b);
            EXPECT_NE(&Tracked::get(), inA);
            EXPECT_NE(&FrameLoop::shared(), loopA);
            EXPECT_NE(&FrameLoop::shared(), &FrameLoop::application());
        }
        EXPECT_EQ(ClientContext::current(), &a) << "the inner scope gave the outer one back";
        EXPECT_EQ(&FrameLoop::shared(), loopA);
    }
    EXPECT_EQ(ClientContext::current(), nullptr);
    EXPECT_EQ(Tracked::get().name, "process");
    // No scope is needed here: find asks the context itself, whose instances outlive the scope in
    // which they were made.
    EXPECT_EQ(a.find<Tracked>(), inA);
    EXPECT_EQ(a.instanceCount(), 2u) << "the tracked object and the frame loop";
    EXPECT_EQ(b.instanceCount(), 2u);
}

TEST(ClientContext, TheContextIsCurrentOnItsOwnThreadOnly)
{
    ClientContext a;
    ClientContext::Scope scope(a);
    // Starts out non-null, so the null found after the join can only have been written by the
    // thread.
    ClientContext* seen = &a;
    std::thread([&seen] { seen = ClientContext::current(); }).join();
    EXPECT_EQ(seen, nullptr) << "another thread sees the process-wide instances";
}

TEST(ClientContext, InstancesGoLatestFirstWithTheirContextCurrent)
{
    Tracked::log().clear();
    {
        auto a = std::make_unique<ClientContext>();
        ClientContext::Scope scope(*a);
        // Made first, so it is destroyed last and is still there when the destructor of
        // NeedsTracked reaches for it.
        Tracked::get();
        NeedsTracked::get(*a);
        // Destroyed while another context is current: the destruction makes its own context current.
        ClientContext other;
        ClientContext::Scope otherScope(other);
        a.reset();
    }
    const std::vector<std::string> expected{"~NeedsTracked sees client", "~Tracked in own"};
    EXPECT_EQ(Tracked::log(), expected);
}

TEST(ClientContext, AnInstanceAskedForDuringTheDestructionIsMadeAgainAndDestroyedToo)
{
    Tracked::log().clear();
    {
        ClientContext a;
        ClientContext::Scope scope(a);
        // Made before Tracked, so destroyed after it: its destructor makes a new Tracked.
        NeedsTracked::get(a);
        // At the end of the block this one goes first. The destructor of NeedsTracked then asks
        // for it again, a second Tracked is made, and that one has to be destroyed as well: two
        // objects made here, three lines in the log.
        Tracked::get();
    }
    const std::vector<std::string> expected{"~Tracked in own", "~NeedsTracked sees client", "~Tracked in own"};
    EXPECT_EQ(Tracked::log(), expected);
}

TEST(ClientContext, ProvidedObjectsAreFoundAndNotOwned)
{
    int shared = 7;
    {
        ClientContext a;
        EXPECT_EQ(a.find<int>(), nullptr);
        a.provide<int>(&shared);
        EXPECT_EQ(a.find<int>(), &shared);
        EXPECT_EQ(a.instanceCount(), 0u);
        // Providing null takes the entry away again.
        a.provide<int>(nullptr);
        EXPECT_EQ(a.find<int>(), nullptr);
        // Provided once more so that the context ends while it still holds the address of a local
        // variable, which it must not delete.
        a.provide<int>(&shared);
    }
    EXPECT_EQ(shared, 7) << "the context went without touching it";
}

} // namespace
