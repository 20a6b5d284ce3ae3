/*
 * Checks the bookkeeping that ties a host call to its later answer, with a recording channel in
 * place of a real host. Calls go in through Operator, the channel notes what would reach the host,
 * and the tests play the host by calling the answer methods of Market directly. Both objects are
 * process-wide singletons, so the fixture clears waiting callbacks and swaps the channel before
 * and after its cases. Pay, login, share and sound callbacks wait under a key taken from the
 * arguments, while channel requests wait under an id issued by the bridge. The rules common to the
 * four keyed methods run from one table.
 */
#include "common/bridge/Market.h"

#include "common/bridge/Operator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QM::Market;
using QM::Operator;

// Records every call the bridge makes on the host; `reachable` false plays a host without the class.
class RecordingChannel final : public QM::IHostChannel
{
public:
    // Calls in order, with fields joined by '|', so a test can compare the whole history with a
    // literal.
    std::vector<std::string> calls;
    // A call is recorded even when this is false, which lets a test tell a failed attempt from no
    // attempt.
    bool reachable = true;
    // The answer given at once by requestChannel, apart from the later one that arrives through
    // responseChannel.
    std::string immediateAnswer = "immediate";

    bool pay(const std::string& identifier, const std::string& description) override
    {
        calls.push_back("pay|" + identifier + "|" + description);
        return reachable;
    }
    bool login(const std::string& channel) override
    {
        calls.push_back("Login|" + channel);
        return reachable;
    }
    bool shared(const std::string& target, const std::string& content) override
    {
        calls.push_back("Shared|" + target + "|" + content);
        return reachable;
    }
    bool sound(const std::string& key, const std::string& action, const std::string& extra) override
    {
        calls.push_back("Sound|" + key + "|" + action + "|" + extra);
        return reachable;
    }
    // The request id is written last so that a test can cut it off after the final '|'. No value
    // means the host could not be reached, which differs from an empty answer.
    std::optional<std::string> requestChannel(const std::string& module, const std::string& method,
                                              const std::string& parameters, const std::string& requestId) override
    {
        calls.push_back("requestChannel|" + module + "|" + method + "|" + parameters + "|" + requestId);
        if (!reachable) {
            return std::nullopt;
        }
        return immediateAnswer;
    }
};

class MarketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Market outlives the test, so a callback left under the same key would keep the new one
        // from being stored.
        Market::sharedMarket()->clearPending();
        Market::sharedMarket()->setChannel(channel);
    }
    void TearDown() override
    {
        // Recorded callbacks refer to vectors local to the test body, which are gone by now, so
        // none may stay behind to be run later.
        Market::sharedMarket()->clearPending();
        Market::sharedMarket()->setChannel(nullptr);
    }

    // The callback keeps a reference, so the vector must live as long as the callback can still
    // run. Each run appends one entry, so the size also counts the runs.
    QM::CALLBACK_PRAGMA recordInto(std::vector<std::string>& into)
    {
        return [&into](const std::string& data) { into.push_back(data); };
    }

    // Created with the fixture object, before SetUp installs it, so a test starts with an empty
    // call list.
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    Market& market = *Market::sharedMarket();
    Operator& op = *Operator::sharedOperator();
};

// One row per host method that keeps a callback under a key: the call, the key it waits under, the host call seen,
// and the answer that runs the callback.
struct KeyedCall
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*call)(Operator&, QM::CALLBACK_PRAGMA);
    // The argument that doubles as the key: the identifier for pay, the channel for login, the
    // target for a share, the first argument for a sound.
    const char* key;
    const char* hostCall;
    // A member pointer lets one test body deliver the answer through whichever method belongs to
    // the row.
    void (Market::*answer)(const std::string&, bool, const std::string&);
    const char* expected; // what the callback receives for a successful answer with data "DATA"
};

// Only the share row expects "1": its callback gets the success flag as text, while the other
// three pass the host's data on.
const KeyedCall kKeyedCalls[] = {
    {"pay", [](Operator& o, QM::CALLBACK_PRAGMA cb) { o.pay("gold_6", "{\"price\":6}", std::move(cb)); }, "gold_6",
     "pay|gold_6|{\"price\":6}", &Market::payCB, "DATA"},
    {"login", [](Operator& o, QM::CALLBACK_PRAGMA cb) { o.login("weixin", std::move(cb)); }, "weixin", "Login|weixin",
     &Market::LoginCB, "DATA"},
    {"share", [](Operator& o, QM::CALLBACK_PRAGMA cb) { o.Shared("friend", "come and play", std::move(cb)); }, "friend",
     "Shared|friend|come and play", &Market::SharedCB, "1"},
    {"sound", [](Operator& o, QM::CALLBACK_PRAGMA cb) { o.Sound("2", "play", "dv-1", std::move(cb)); }, "2",
     "Sound|2|play|dv-1", &Market::SoundCB, "DATA"},
};

class MarketKeyedCallTest : public MarketTest, public ::testing::WithParamInterface<KeyedCall>
{};

// Follows one key through its life: taken by the call, freed by the first answer, unknown to the
// second.
TEST_P(MarketKeyedCallTest, CallsTheHostAndRunsTheCallbackOnceForItsKey)
{
    const KeyedCall& row = GetParam();
    std::vector<std::string> got;
    row.call(op, recordInto(got));
    EXPECT_EQ(channel->calls, std::vector<std::string>{row.hostCall});
    EXPECT_TRUE(market.hasCallback(row.key));

    std::invoke(row.answer, market, row.key, true, "DATA");
    EXPECT_EQ(got, std::vector<std::string>{row.expected});
    EXPECT_FALSE(market.hasCallback(row.key));

    // A second answer for the same key finds nothing waiting.
    std::invoke(row.answer, market, row.key, true, "DATA");
    EXPECT_EQ(got.size(), 1u);
}

// The channel is reachable here, so the empty call list shows that the missing callback alone
// stops the call.
TEST_P(MarketKeyedCallTest, EmptyCallbackMakesNoHostCall)
{
    GetParam().call(op, {});
    EXPECT_TRUE(channel->calls.empty());
    EXPECT_EQ(market.pendingCallbackCount(), 0u);
}

// The host is tried once, and the failure must give the key back. No answer will come to free it,
// and a key still in use would shut out the next caller's callback.
TEST_P(MarketKeyedCallTest, UnreachableHostLeavesNothingWaiting)
{
    channel->reachable = false;
    std::vector<std::string> got;
    GetParam().call(op, recordInto(got));
    EXPECT_EQ(channel->calls.size(), 1u);
    EXPECT_FALSE(market.hasCallback(GetParam().key));
}

TEST_P(MarketKeyedCallTest, AnswerForAnotherKeyIsIgnored)
{
    const KeyedCall& row = GetParam();
    std::vector<std::string> got;
    row.call(op, recordInto(got));
    std::invoke(row.answer, market, "someone-else", true, "DATA");
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(market.hasCallback(row.key));
}

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(HostMethods, MarketKeyedCallTest, ::testing::ValuesIn(kKeyedCalls),
                         [](const auto& p) { return std::string(p.param.name); });

// The callback is valid both times, so it is the empty argument that stops the call.
TEST_F(MarketTest, PayWithAnEmptyDescriptionOrIdentifierMakesNoHostCall)
{
    std::vector<std::string> got;
    op.pay("gold_6", "", recordInto(got));
    op.pay("", "{\"price\":6}", recordInto(got));
    EXPECT_TRUE(channel->calls.empty());
    EXPECT_EQ(market.pendingCallbackCount(), 0u);
}

// The first callback keeps the key. The second call still reaches the host, but its callback is
// not stored, so the second answer finds nothing to run.
TEST_F(MarketTest, TwoSharesToOneTargetBeforeTheAnswerRunOnlyTheFirstCallbackOnce)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    op.Shared("weixin", "testshared", recordInto(first));
    op.Shared("weixin", "testshared", recordInto(second));
    EXPECT_EQ(channel->calls.size(), 2u); // the host is called both times
    market.SharedCB("weixin", true, "");
    market.SharedCB("weixin", true, "");
    EXPECT_EQ(first, std::vector<std::string>{"1"});
    EXPECT_TRUE(second.empty());
}

TEST_F(MarketTest, FailedShareReachesTheCallbackAsZero)
{
    std::vector<std::string> got;
    op.Shared("weixin", "testshared", recordInto(got));
    // The data says "1" on purpose: the result must come from the flag, not from the text.
    market.SharedCB("weixin", false, "1");
    EXPECT_EQ(got, std::vector<std::string>{"0"});
}

// The callback still runs, so the caller learns that the login has ended, but it gets an empty
// text in place of the host's message.
TEST_F(MarketTest, FailedLoginNeverHandsTheHostDataOnAsACode)
{
    std::vector<std::string> got;
    op.login("weixin", recordInto(got));
    market.LoginCB("weixin", false, "user cancelled");
    EXPECT_EQ(got, std::vector<std::string>{""});
}

// Unlike login, a failed payment keeps its data, because the status inside it is what the receiver
// reads.
TEST_F(MarketTest, FailedPaymentStillPassesTheHostDataForTheStoreToJudge)
{
    std::vector<std::string> got;
    op.pay("gold_6", "{}", recordInto(got));
    market.payCB("gold_6", false, "{\"status\":0}");
    EXPECT_EQ(got, std::vector<std::string>{"{\"status\":0}"});
}

TEST_F(MarketTest, RequestWithoutCallbackPassesAnEmptyIdAndReturnsTheImmediateAnswer)
{
    channel->immediateAnswer = "serial-123";
    EXPECT_EQ(op.requestChannel("sysmodule", "GetSerialNumber", ""), "serial-123");
    // The line ends in two bare separators: empty parameters, then the empty id that stands for
    // "no callback waiting".
    EXPECT_EQ(channel->calls, std::vector<std::string>{"requestChannel|sysmodule|GetSerialNumber||"});
    EXPECT_EQ(market.pendingChannelRequestCount(), 0u);
}

TEST_F(MarketTest, RequestWithCallbackWaitsUnderADecimalIdUntilItsAnswer)
{
    std::vector<std::string> got;
    op.requestChannel("qmphoto", "getphoto", "{\"x\":100, \"y\":100}", recordInto(got));
    ASSERT_EQ(channel->calls.size(), 1u);
    const std::string call = channel->calls[0];
    // The id holds no '|', so the text after the last one is the whole id even if the parameters
    // contain one.
    const std::string id = call.substr(call.rfind('|') + 1);
    // Needed before the digit check, which an empty text would also pass.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(market.pendingChannelRequestCount(), 1u);

    market.responseChannel(id, "/tmp/photo.png");
    EXPECT_EQ(got, std::vector<std::string>{"/tmp/photo.png"});
    EXPECT_EQ(market.pendingChannelRequestCount(), 0u);
    market.responseChannel(id, "again");
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(MarketTest, ResponseWithAnIdNeverIssuedOrMalformedChangesNothing)
{
    std::vector<std::string> got;
    op.requestChannel("qmphoto", "getphoto", "", recordInto(got));
    // One well-formed id that was not issued, then texts that are not plain decimal numbers. The
    // last is 2 to the power 64, one more than a 64-bit unsigned value holds; a parser that
    // wrapped would read it as 0.
    for (const char* id : {"999999", "", "abc", "1x", "-1", "18446744073709551616"}) {
        market.responseChannel(id, "data");
    }
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(market.pendingChannelRequestCount(), 1u);
}

TEST_F(MarketTest, UnreachableHostAnswersARequestWithTheEmptyTextAndKeepsNothing)
{
    channel->reachable = false;
    std::vector<std::string> got;
    EXPECT_EQ(op.requestChannel("sysmodule", "getversion", "", recordInto(got)), "");
    EXPECT_EQ(market.pendingChannelRequestCount(), 0u);
}

TEST_F(MarketTest, ACallbackThatThrowsIsSwallowedAndItsKeyFreed)
{
    op.Sound("1", "stop", "", [](const std::string&) { throw std::runtime_error("boom"); });
    // The exception must stop inside the bridge, since the caller of an answer method is the host.
    EXPECT_NO_THROW(market.SoundCB("1", true, "dv-1"));
    EXPECT_FALSE(market.hasCallback("1"));
}

TEST_F(MarketTest, ACallbackMayStartTheNextCallWithTheSameKey)
{
    std::vector<std::string> got;
    // The key has to be free before the callback runs. Otherwise the nested call would find "1"
    // still taken and its own callback would not be stored.
    op.Sound("1", "stop", "", [&](const std::string& data) {
        got.push_back(data);
        op.Sound("1", "play", data, recordInto(got));
    });
    // The first answer records "dv-1" and starts the second call from within the callback; the
    // next answer then records "1" through the new callback.
    market.SoundCB("1", true, "dv-1");
    ASSERT_TRUE(market.hasCallback("1"));
    market.SoundCB("1", true, "1");
    EXPECT_EQ(got, (std::vector<std::string>{"dv-1", "1"}));
}

TEST_F(MarketTest, AScreenThatGoesDropsItsLateAnswersAndFreesItsKeys)
{
    int screen = 0; // stands for the screen object that made the calls
    // Only the addresses of these two serve as owners; their values are not read.
    int lobby = 0;
    std::vector<std::string> stale;
    std::vector<std::string> fresh;
    std::vector<std::string> other;
    op.Shared("friend", "invite", recordInto(stale), &screen);
    op.requestChannel("qmphoto", "getphoto", "", recordInto(stale), &screen);
    op.login("weixin", recordInto(other), &lobby);

    // One call covers both stores, the callbacks under keys and the requests under ids.
    op.cancelPending(&screen);
    EXPECT_FALSE(market.hasCallback("friend"));
    EXPECT_EQ(market.pendingChannelRequestCount(), 0u);
    EXPECT_TRUE(market.hasCallback("weixin")); // another owner's call still waits

    // The next screen's call for the same key is not blocked by the gone one.
    op.Shared("friend", "invite", recordInto(fresh));
    market.SharedCB("friend", true, "");
    EXPECT_TRUE(stale.empty());
    EXPECT_EQ(fresh, std::vector<std::string>{"1"});
}

// The share is made without an owner, and a null owner must not be taken to match it.
TEST_F(MarketTest, CancellingWithoutAnOwnerDropsNothing)
{
    std::vector<std::string> got;
    op.Shared("friend", "invite", recordInto(got));
    op.cancelPending(nullptr);
    EXPECT_TRUE(market.hasCallback("friend"));
}

TEST_F(MarketTest, RemovingAKeyDropsItsLateAnswer)
{
    std::vector<std::string> got;
    op.Sound("3", "play", "dv-2", recordInto(got));
    market.removeCallback("3");
    market.SoundCB("3", true, "3");
    EXPECT_TRUE(got.empty());
}

// Runs without the fixture, so it removes the channel itself. The final count is for the whole
// process and relies on earlier cases having cleared what they left.
TEST(MarketWithoutHost, EveryCallDoesNothingAndRequestsAnswerEmpty)
{
    Market::sharedMarket()->setChannel(nullptr);
    std::vector<std::string> got;
    Operator::sharedOperator()->Shared("weixin", "x", [&](const std::string& d) { got.push_back(d); });
    EXPECT_EQ(Operator::sharedOperator()->requestChannel("sysmodule", "GetSerialNumber", ""), "");
    EXPECT_EQ(Market::sharedMarket()->pendingCallbackCount(), 0u);
}

} // namespace
