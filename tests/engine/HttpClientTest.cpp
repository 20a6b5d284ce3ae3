/*
 * Exercises the HTTP client against a small server on the local machine. A request is carried out
 * on a worker thread, but its completion is only posted to the frame loop and runs on the thread
 * that runs the next frame. The tests therefore send, wait with waitIdle until the worker has
 * nothing left, and then run a frame before looking at the result. A request lives only as long as
 * its handle, so each test keeps the handle in scope until it has finished checking. The fixture
 * holds the loop, the server and the client; the address test at the end needs none of them.
 */
#include "engine/HttpClient.h"

#include "base/QMLog.h"
#include "engine/ClientContext.h"
#include "engine/ServiceLimits.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using engine::FrameLoop;
using engine::HttpClient;
using engine::HttpFailure;
using engine::HttpHandle;
using engine::HttpMethod;
using engine::HttpRequest;
using engine::HttpResponse;
using velmora::test::LocalHttpServer;

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The routes below are registered before the server starts, so no request can meet a
        // half-built table.
        loop.useManualClock();
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi there", "text/plain");
        });
        server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server.server().Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        server.server().Get("/status/404", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // The handler blocks on the server's side until a test opens the gate, which keeps a
        // transfer in flight for as long as a test needs. The TimeOut case relies on the gate
        // staying shut.
        server.server().Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            server.waitAtGate();
            res.set_content("late", "text/plain");
        });
        server.server().Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        server.server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // One byte over the limit is the smallest body that has to be rejected.
            res.set_content(std::string(engine::limits::kHttpMaxBodyBytes + 1, 'x'), "application/octet-stream");
        });
        server.start();
    }

    // Runs the request to its end on the worker, then one frame, and returns what the completion received.
    std::optional<HttpResponse> run(HttpRequest request)
    {
        std::optional<HttpResponse> got;
        // The handle looks unused but must stay a named local: destroying a handle cancels its
        // request, and the completion would then never fill the result. A failed wait does not
        // stop this helper; it returns an empty optional, which callers catch with ASSERT_TRUE.
        HttpHandle handle = client.send(std::move(request), [&](const HttpResponse& r) { got = r; });
        EXPECT_TRUE(client.waitIdle(10.0));
        loop.runFrame();
        return got;
    }

    // Members are destroyed in reverse order, so the client goes first, while the server and the
    // loop it was built with still exist.
    FrameLoop loop;
    LocalHttpServer server;
    HttpClient client{loop};
};

TEST_F(HttpClientTest, GetDeliversTheBodyOnTheNextFrameOnly)
{
    std::optional<HttpResponse> got;
    std::thread::id ranOn;
    HttpRequest rq;
    rq.url = server.url("/hello");
    rq.tag = "hello";
    HttpHandle handle = client.send(rq, [&](const HttpResponse& r) {
        got = r;
        // Recorded to show that the completion ran on the thread that runs frames and not on the
        // worker.
        ranOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(client.waitIdle(10.0));
    EXPECT_FALSE(got) << "a completion runs only when a frame runs";
    // Pending covers the wait for the frame too: it turns false once the completion has run, not
    // when the transfer ends.
    EXPECT_TRUE(handle.pending());
    loop.runFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->statusCode, 200);
    EXPECT_EQ(got->body, "hi there");
    EXPECT_EQ(got->tag, "hello");
    EXPECT_FALSE(handle.pending());
}

TEST_F(HttpClientTest, ARequestOfAClientContextCompletesInThatContext)
{
    // A load driver's clients share one client (one worker); each answer runs in the context of its sender.
    engine::ClientContext first;
    engine::ClientContext second;
    std::vector<engine::ClientContext*> seen;
    HttpRequest rq;
    rq.url = server.url("/hello");
    // Declared outside the scope blocks, because a handle destroyed at the end of its block would
    // cancel the request before it was answered.
    HttpHandle a;
    HttpHandle b;
    {
        engine::ClientContext::Scope scope(first);
        a = client.send(rq, [&](const HttpResponse&) { seen.push_back(engine::ClientContext::current()); });
    }
    {
        engine::ClientContext::Scope scope(second);
        b = client.send(rq, [&](const HttpResponse&) { seen.push_back(engine::ClientContext::current()); });
    }
    HttpHandle plain = client.send(rq, [&](const HttpResponse&) { seen.push_back(engine::ClientContext::current()); });
    ASSERT_TRUE(client.waitIdle(10.0));
    loop.runFrame(); // outside any context
    ASSERT_EQ(seen.size(), 3u);
    // The order in which the three answers arrive is not fixed, so both lists are sorted before
    // they are compared. The null entry belongs to the request sent outside any context.
    std::sort(seen.begin(), seen.end());
    std::vector<engine::ClientContext*> expected{nullptr, &first, &second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    // The context set for a completion must be taken back afterwards and not leak into the code
    // that runs the frame.
    EXPECT_EQ(engine::ClientContext::current(), nullptr);
}

TEST_F(HttpClientTest, PostSendsTheBodyAsAForm)
{
    HttpRequest rq;
    rq.method = HttpMethod::Post;
    rq.url = server.url("/echo");
    rq.body = "type=GetUserProps&uid=7";
    auto got = run(rq);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->body, "type=GetUserProps&uid=7");
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The request names no content type, so the form type has to come from the client itself.
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, PostWithAnEmptyBodySendsNoBodyAndGetIgnoresItsBody)
{
    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = server.url("/echo");
    ASSERT_TRUE(run(post));
    HttpRequest get;
    get.url = server.url("/hello");
    get.body = "ignored=1";
    ASSERT_TRUE(run(get));
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, "");
    // A POST without a body still announces a length of 0, whereas the GET below shows no length
    // at all, even though its request carried a body.
    EXPECT_EQ(seen[0].contentLength, "0");
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].body, "");
    EXPECT_EQ(seen[1].contentLength, "");
}

struct FailureCase
{
    const char* label;
    // A function rather than a string, because the parameters are built before a fixture has
    // started its server, and the address is known only then. The lambdas below capture nothing,
    // so they convert to this pointer type.
    std::string (*address)(const LocalHttpServer&);
    // Used for both the whole request and the connection. Cases that are not about time pass 0.0
    // and must fail for their own reason, not with a timeout.
    double timeoutSeconds;
    HttpFailure failure;
    // Zero when no answer came. A request given up after the headers arrived keeps their status:
    // 302 for the refused redirect, 200 for the oversized body.
    long status;
};

// googletest finds this overload by the argument's type and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class HttpClientFailure : public HttpClientTest, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(HttpClientFailure, ReportsTheFailureWithAReason)
{
    const FailureCase& c = GetParam();
    HttpRequest rq;
    rq.url = c.address(server);
    rq.timeoutSeconds = c.timeoutSeconds;
    rq.connectTimeoutSeconds = c.timeoutSeconds;
    auto got = run(rq);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->succeeded);
    EXPECT_EQ(got->failure, c.failure) << got->error;
    EXPECT_EQ(got->statusCode, c.status);
    EXPECT_FALSE(got->error.empty());
}

// The last lambda turns each label into part of the test name, for example
// Cases/HttpClientFailure.ReportsTheFailureWithAReason/TimeOut. Labels must therefore be unique
// and made of characters that a test name accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFailure,
    ::testing::Values(
        FailureCase{"ServerError", [](const LocalHttpServer& s) { return s.url("/status/500"); }, 0.0,
                    HttpFailure::Status, 500},
        FailureCase{"NotFound", [](const LocalHttpServer& s) { return s.url("/status/404"); }, 0.0, HttpFailure::Status,
                    404},
        FailureCase{"ConnectionRefused",
                    [](const LocalHttpServer&) {
                        return "http://127.0.0.1:" + std::to_string(velmora::test::closedLoopbackPort()) + "/x";
                    },
                    0.0, HttpFailure::Connect, 0},
        FailureCase{"TimeOut", [](const LocalHttpServer& s) { return s.url("/hold"); }, 0.2, HttpFailure::Timeout, 0},
        FailureCase{"LocalFileAddress", [](const LocalHttpServer&) { return std::string("file:///etc/passwd"); }, 0.0,
                    HttpFailure::Refused, 0},
        FailureCase{"RedirectToLocalFile", [](const LocalHttpServer& s) { return s.url("/redirect-file"); }, 0.0,
                    HttpFailure::Refused, 302},
        FailureCase{"AnswerOverTheLimit", [](const LocalHttpServer& s) { return s.url("/huge"); }, 0.0,
                    HttpFailure::TooLarge, 200}),
    [](const auto& param) { return std::string(param.param.label); });

// A bad status counts as a failure, yet the body is still handed over, so a caller can read what
// the server said.
TEST_F(HttpClientTest, ErrorStatusKeepsTheBody)
{
    HttpRequest rq;
    rq.url = server.url("/status/500");
    auto got = run(rq);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "broken");
    EXPECT_EQ(got->error, "HTTP status 500");
}

// A requester that keeps its handle as a member and writes into itself on completion (ASan sees any late call).
struct Requester
{
    // The completion captures this, so the object must stay at one address; the tests hold it
    // through a unique_ptr. The counter lives in the test and can still be read after the
    // requester has gone.
    explicit Requester(HttpClient& client, const std::string& url, int& calls)
    {
        HttpRequest rq;
        rq.url = url;
        handle = client.send(rq, [this, &calls](const HttpResponse& r) {
            body = r.body;
            ++calls;
        });
    }
    std::string body;
    // Declared last and so destroyed first: the request is cancelled while the body it would write
    // to still exists.
    HttpHandle handle;
};

TEST_F(HttpClientTest, RequesterDestroyedWhileTheTransferRunsGetsNothing)
{
    int calls = 0;
    auto requester = std::make_unique<Requester>(client, server.url("/hold"), calls);
    // Makes sure the request has reached the server and is blocked there, so that the reset hits a
    // running transfer and not a queued one.
    ASSERT_TRUE(server.waitForWaiters(1));
    requester.reset(); // cancels: the worker drops the transfer without waiting for the server
    // The gate is still shut here, so the client can become idle only because the cancel ended the
    // transfer.
    ASSERT_TRUE(client.waitIdle(10.0));
    server.openGate();
    loop.runFrames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, RequesterDestroyedAfterTheAnswerArrivedButBeforeTheFrameGetsNothing)
{
    int calls = 0;
    auto requester = std::make_unique<Requester>(client, server.url("/hello"), calls);
    ASSERT_TRUE(client.waitIdle(10.0)); // the completion is posted to the loop now
    // The transfer is over, so the cancel has to hold back a completion that is already waiting in
    // the loop.
    requester.reset();
    loop.runFrames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, DestroyedClientDropsPostedCompletions)
{
    int calls = 0;
    HttpHandle handle;
    {
        HttpClient local(loop);
        HttpRequest rq;
        rq.url = server.url("/hello");
        handle = local.send(rq, [&](const HttpResponse&) { ++calls; });
        ASSERT_TRUE(local.waitIdle(10.0));
    } // the handle outlives its client
    loop.runFrames(3);
    EXPECT_EQ(calls, 0);
    // The handle no longer counts as pending although its completion never ran, because its client
    // is gone.
    EXPECT_FALSE(handle.pending());
    handle.cancel(); // harmless after the client has gone
}

TEST_F(HttpClientTest, ManyRequestsAllComplete)
{
    constexpr int kCount = 40; // more than run at once, so some wait in the queue
    int done = 0;
    std::vector<HttpHandle> handles;
    for (int i = 0; i < kCount; ++i) {
        HttpRequest rq;
        rq.url = server.url("/hello");
        // The handles are collected so that none is cancelled early. The counter needs no lock,
        // since completions run inside runFrame on this thread.
        handles.push_back(client.send(rq, [&](const HttpResponse& r) { done += r.succeeded ? 1 : 0; }));
    }
    ASSERT_TRUE(client.waitIdle(30.0));
    // A single frame has to deliver all 40 completions.
    loop.runFrame();
    EXPECT_EQ(done, kCount);
}

TEST(HttpClientAddress, LogFormDropsQueryFragmentAndUserInformation)
{
    struct Case
    {
        const char* url;
        const char* logged;
    };
    // Path case and port are kept. User information ends at the last @ before the host, so
    // a@b@host becomes host, and a query that follows the host directly is cut as well.
    const Case cases[] = {
        {"http://host/public/xmlhttpuser.aspx?type=WeLogin&code=SECRET", "http://host/public/xmlhttpuser.aspx"},
        {"https://user:pw@host:8080/a/b#frag", "https://host:8080/a/b"},
        {"http://host?x=1", "http://host"},
        {"http://host/Public/XmlHttpUser.aspx?", "http://host/Public/XmlHttpUser.aspx"},
        {"http://a@b@host/p", "http://host/p"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpClient::redactedAddress(c.url), c.logged) << c.url;
    }
}

} // namespace
