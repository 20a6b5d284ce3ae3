/*
 * Sends real requests through QMHttpRequest to a local HTTP server and checks both what the server
 * saw and what the observers heard. An answer takes two steps: HttpClient completes the request,
 * and a later frame of the shared FrameLoop hands the result to the observers, so a test waits for
 * the client and then runs a frame. The sender is a singleton that each test gets fresh and
 * TearDown destroys. Many tests change the observer list, or destroy the sender, in the middle of
 * a delivery; the last two cover the log and the session header.
 */
#include "common/http/QMHttpRequest.h"

#include "base/QMLog.h"
#include "common/config/PlatformConfig.h"
#include "common/config/QMSettings.h"
#include "common/http/QMWebApi.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

using QM::QMHttpDelegate;
using QM::QMHttpRequest;
using QM::QMWebApi;
using velmora::test::LocalHttpServer;

struct Answer
{
    std::string name;
    bool succeeded;
    std::string data;
};

// An observer that records what it hears and can run a reaction inside onHttpResponse.
struct Observer : QMHttpDelegate
{
    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override
    {
        // Stored before the reaction runs, so the answer is counted even when the reaction removes
        // this observer or destroys the sender.
        answers.push_back({name, succeeded, data});
        if (reaction) {
            reaction();
        }
    }
    std::vector<Answer> answers;
    std::function<void()> reaction;
};

class QMHttpRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::FrameLoop::shared().useManualClock();
        server.server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"rs\":1}", "application/json");
        });
        server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server.server().Get("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        server.server().Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back until openGate(), which keeps a request in flight for as long
            // as a test needs it.
            server.waitAtGate();
            res.set_content("late", "text/plain");
        });
        server.start();
        sender = QMHttpRequest::getInstance();
    }
    void TearDown() override { QMHttpRequest::destroyInstance(); }

    // Sends one GET and delivers its answer.
    void answer(const std::string& name, const std::string& path = "/a")
    {
        sender->request(name, QMHttpRequest::GET, server.url(path), "");
        deliverAll();
    }
    void deliverAll()
    {
        // The wait has to come before the frame, or the frame could run with no answer ready. A
        // timeout ends only this helper, not the test that called it, because ASSERT returns from
        // the function it stands in.
        ASSERT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
        engine::FrameLoop::shared().runFrame();
    }

    LocalHttpServer server;
    QMHttpRequest* sender = nullptr;
};

TEST_F(QMHttpRequestTest, EveryObserverHearsEveryAnswerWithItsName)
{
    Observer a, b;
    sender->addObserver(&a);
    sender->addObserver(&b);
    sender->addObserver(&a); // once only
    answer("GetUserProps");
    answer("module", "/fail");
    for (Observer* o : {&a, &b}) {
        ASSERT_EQ(o->answers.size(), 2u);
        EXPECT_EQ(o->answers[0].name, "GetUserProps");
        EXPECT_TRUE(o->answers[0].succeeded);
        EXPECT_EQ(o->answers[0].data, "{\"rs\":1}");
        EXPECT_EQ(o->answers[1].name, "module");
        EXPECT_FALSE(o->answers[1].succeeded);
        EXPECT_EQ(o->answers[1].data, "HTTP status 503") << "a failure carries the client's error text";
    }
    // The sender holds plain pointers to the observers, so a local observer has to be removed
    // before it goes out of scope. TearDown would be too late, as it runs after the locals are
    // gone.
    sender->removeObserver(&a);
    sender->removeObserver(&b);
}

TEST_F(QMHttpRequestTest, ObserversAreCalledInTheOrderTheyJoined)
{
    std::vector<int> order;
    Observer first, second, third;
    first.reaction = [&] { order.push_back(1); };
    second.reaction = [&] { order.push_back(2); };
    third.reaction = [&] { order.push_back(3); };
    // They join as second, first, third, so the expected order is 2, 1, 3 and differs from the
    // order of declaration.
    sender->addObserver(&second);
    sender->addObserver(&first);
    sender->addObserver(&third);
    answer("x");
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    for (Observer* o : {&first, &second, &third}) {
        sender->removeObserver(o);
    }
}

TEST_F(QMHttpRequestTest, ObserverAddedDuringADeliveryHearsTheNextAnswerNotThisOne)
{
    Observer a, late;
    // This runs again with the second answer; adding an observer that is already listed changes
    // nothing, so `late` hears that answer once.
    a.reaction = [&] { sender->addObserver(&late); };
    sender->addObserver(&a);
    answer("first");
    EXPECT_TRUE(late.answers.empty());
    // The addition counts at once for isObserver(), although the answer being delivered passed the
    // new observer by.
    EXPECT_TRUE(sender->isObserver(&late));
    answer("second");
    ASSERT_EQ(late.answers.size(), 1u);
    EXPECT_EQ(late.answers[0].name, "second");
    sender->removeObserver(&a);
    sender->removeObserver(&late);
}

TEST_F(QMHttpRequestTest, ObserverRemovedDuringADeliveryHearsNothingMore)
{
    // `a` reacts to the first answer by removing and destroying `b`, which comes after it in the list; `b` must not
    // be called for the rest of that answer (it is gone: ASan would report the call).
    auto b = std::make_unique<Observer>();
    Observer a;
    a.reaction = [&] {
        // Removal comes before destruction, so the list does not keep a pointer to an object that
        // is gone.
        sender->removeObserver(b.get());
        b.reset();
        // With no reaction left, the second answer does not try to remove `b` again.
        a.reaction = nullptr;
    };
    sender->addObserver(&a);
    sender->addObserver(b.get());
    answer("first");
    EXPECT_FALSE(b);
    answer("second");
    EXPECT_EQ(a.answers.size(), 2u);
    sender->removeObserver(&a);
}

TEST_F(QMHttpRequestTest, ObserverMayRemoveItselfInsideItsCallback)
{
    Observer self;
    // The list changes while the delivery is at this very entry; the delivery has to cope with
    // that, and the second answer must no longer arrive here.
    self.reaction = [&] { sender->removeObserver(&self); };
    sender->addObserver(&self);
    answer("first");
    answer("second");
    ASSERT_EQ(self.answers.size(), 1u);
    EXPECT_FALSE(sender->isObserver(&self));
}

TEST_F(QMHttpRequestTest, AdditionAndRemovalBeforeAnyAnswerCancelOut)
{
    Observer o;
    sender->addObserver(&o);
    sender->removeObserver(&o);
    answer("x");
    EXPECT_TRUE(o.answers.empty());
    // Removing an observer that is not in the list does nothing, and it does not get in the way of
    // the addition that follows.
    sender->removeObserver(&o);
    sender->addObserver(&o);
    answer("y");
    EXPECT_EQ(o.answers.size(), 1u);
    sender->removeObserver(&o);
}

TEST_F(QMHttpRequestTest, AnswersArriveOnlyWhenFramesRun)
{
    Observer o;
    sender->addObserver(&o);
    sender->request(QMWebApi::module(server.url("/echo")));
    ASSERT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
    EXPECT_TRUE(o.answers.empty());
    // The client has finished, but the request counts as pending until a frame has handed its
    // answer over.
    EXPECT_EQ(sender->pendingRequests(), 1u);
    engine::FrameLoop::shared().runFrame();
    ASSERT_EQ(o.answers.size(), 1u);
    // /echo returns the body it was sent, so this is the form text that QMWebApi::module() puts
    // into the request.
    EXPECT_EQ(o.answers[0].data, "action=GetConfigByKey");
    EXPECT_EQ(sender->pendingRequests(), 0u);
    sender->removeObserver(&o);
}

TEST_F(QMHttpRequestTest, GetIgnoresItsParamsAndAnEmptyPostSendsNoBody)
{
    Observer o;
    sender->addObserver(&o);
    // The params given here must show up neither in the address nor in the body that the server
    // records.
    sender->request("get", QMHttpRequest::GET, server.url("/a?Type=GetSystemMsg"), "uid=7&secret=1");
    deliverAll();
    sender->request("empty", QMHttpRequest::POST, server.url("/echo"), "");
    deliverAll();
    sender->request("form", QMHttpRequest::POST, server.url("/echo"), "type=GetUserProps&uid=42");
    deliverAll();
    const auto seen = server.seen();
    // Each request is completed before the next is sent, so the server's records stand in the
    // order of the calls above.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/a?Type=GetSystemMsg") << "the address is sent as given";
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "");
    // A POST without a body may leave out Content-Length or send 0; both are accepted.
    EXPECT_TRUE(seen[1].contentLength.empty() || seen[1].contentLength == "0") << seen[1].contentLength;
    EXPECT_EQ(seen[2].body, "type=GetUserProps&uid=42");
    EXPECT_EQ(seen[2].contentType, "application/x-www-form-urlencoded");
    ASSERT_EQ(o.answers.size(), 3u);
    EXPECT_EQ(o.answers[1].name, "empty");
    EXPECT_EQ(o.answers[1].data, "");
    EXPECT_EQ(o.answers[2].data, "type=GetUserProps&uid=42");
    sender->removeObserver(&o);
}

TEST_F(QMHttpRequestTest, DestroyingTheSenderDropsAnswersInFlight)
{
    Observer o;
    sender->addObserver(&o);
    sender->request("late", QMHttpRequest::GET, server.url("/hold"), "");
    // Waits until the handler stands at the gate. Without this the sender could be destroyed
    // before the request has reached the server, and the test would not cover an answer in flight.
    ASSERT_TRUE(server.waitForWaiters(1));
    QMHttpRequest::destroyInstance();
    server.openGate();
    ASSERT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
    // The request has completed by now, so these frames would deliver its answer if anything still
    // pointed to the old sender's observers.
    engine::FrameLoop::shared().runFrames(2);
    EXPECT_TRUE(o.answers.empty());
    sender = QMHttpRequest::getInstance(); // TearDown destroys the fresh one
}

TEST_F(QMHttpRequestTest, SenderDestroyedInsideADeliveryFinishesSafely)
{
    Observer a, b;
    // `a` is called first and destroys the sender while its delivery is still on the call stack.
    // The delivery has to notice this and stop before it reaches `b`.
    a.reaction = [&] { QMHttpRequest::destroyInstance(); };
    sender->addObserver(&a);
    sender->addObserver(&b);
    answer("x");
    EXPECT_EQ(a.answers.size(), 1u);
    EXPECT_TRUE(b.answers.empty()) << "a destroyed sender delivers no further";
    sender = QMHttpRequest::getInstance();
}

// No line of the log shows a query value, a body or a secret, whatever the outcome of the request.
TEST_F(QMHttpRequestTest, LogsShowNameAndAddressButNoSecret)
{
    std::mutex m;
    std::vector<std::string> lines;
    QM::QMLog::setSink([&](QM::QMLog::Level, const std::string& line) {
        // Lets lines be added from whichever thread does the logging.
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    // Nothing listens on this port, so the connection fails and the log lines of a failed request
    // are searched as well.
    const std::string refused = "http://127.0.0.1:" + std::to_string(velmora::test::closedLoopbackPort()) + "/?";
    const std::vector<std::string> secrets = {"AUTHCODE0042", "RECEIPT7777", "pass9word", "110101199001011234"};

    sender->request(QMWebApi::getLoginCode(server.url("/a?"), "AUTHCODE0042"));
    sender->request(QMWebApi::getLoginCode(refused, "AUTHCODE0042"));
    sender->request(QMWebApi::iapPaid("IAPGetMoney", server.url("/echo"), "pass9word", "RECEIPT7777", "O1", 6.0));
    QM::QMSpreaderForm form;
    form.idCardNo = "110101199001011234";
    sender->request(QMWebApi::beSpreader(server.url("/echo"), form));
    // The server answers this one with 503, so the requests cover success, an HTTP error and a
    // refused connection. Here the secret stands in the address itself.
    sender->request("raw", QMHttpRequest::GET, server.url("/fail?password=pass9word"), "");
    deliverAll();
    // The sink is removed before the search, which reads `lines` without taking the lock.
    QM::QMLog::setSink({});

    // An empty log would pass the search for secrets, so at least one line has to show the address
    // and the name of a request.
    bool sawAddress = false;
    for (const auto& line : lines) {
        for (const auto& s : secrets) {
            EXPECT_EQ(line.find(s), std::string::npos) << line;
        }
        // Not a secret in itself, but finding it would mean that part of a query had reached the
        // log.
        EXPECT_EQ(line.find("type=WeLogin"), std::string::npos) << line;
        if (line.find("requesturl:http://127.0.0.1") != std::string::npos &&
            line.find("name:getLoginCode") != std::string::npos) {
            sawAddress = true;
        }
    }
    EXPECT_TRUE(sawAddress) << "the request is still logged by name and address";
    EXPECT_EQ(QMHttpRequest::logLine("n", "http://h/p?code=1"), "requesturl:http://h/p name:n");
}

// The platform login's session token goes with every request to the API host, and to no other host: addresses of
// head and prize pictures come from the web API's answers and may name any server.
TEST_F(QMHttpRequestTest, TheSessionTokenGoesToTheApiHostOnly)
{
    // The port belongs to the configured host, so it takes part in the comparison with a request's
    // address.
    const std::string apiHost = "127.0.0.1:" + std::to_string(server.port());
    ::setenv("VELMORA_API_HOST", apiHost.c_str(), 1);
    QM::QMSettings::getInstance().reload();
    QM::PlatformConfig::setWebSessionToken("0123456789abcdef0123456789abcdef");
    answer("api");
    // The same server and port under another name: the request arrives, but the host differs from
    // the configured one, so the token stays behind.
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/a";
    sender->request("picture", QMHttpRequest::GET, elsewhere, "");
    deliverAll();
    EXPECT_EQ(QMHttpRequest::headersFor("http://" + apiHost + "/x").size(), 1u);
    // Comparing only the beginning of the address would accept this line and the next. Here the
    // host name goes on after the configured text, and in the next line that text is user
    // information before the "@", so the real host is evil.example. The third address has the
    // right host but is not an HTTP address.
    EXPECT_TRUE(QMHttpRequest::headersFor("http://" + apiHost + ".evil.example/a").empty());
    EXPECT_TRUE(QMHttpRequest::headersFor("http://" + apiHost + "@evil.example/a").empty());
    EXPECT_TRUE(QMHttpRequest::headersFor("ftp://" + apiHost + "/a").empty());
    QM::PlatformConfig::clearWebSessionToken();
    answer("after-logout");
    ::unsetenv("VELMORA_API_HOST");
    // The settings are shared by the whole process, so the changed API host is undone here for the
    // tests that follow.
    QM::QMSettings::getInstance().reload();

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].session, "0123456789abcdef0123456789abcdef") << "the API host gets the token";
    EXPECT_EQ(seen[1].session, "") << "another host does not";
    EXPECT_EQ(seen[2].session, "") << "no session, no token";
}

} // namespace
