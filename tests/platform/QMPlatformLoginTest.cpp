/*
 * Runs a platform login against a test peer that plays the server, and checks both the messages
 * sent to the peer and the callbacks the screen gets. The screen keeps each callback as one line
 * of text, so a test compares the whole ordered list at once. Tests that need a ready session call
 * handshake() first; others let requestLogin() open the connection. Network answers are handled
 * while frames run, so a test runs frames until enough calls are recorded and only then compares.
 */
#include "platform/QMPlatformLogin.h"

#include "tests/platform/PlatformSessionFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMPlatformLogin;
using velmora::test::platform::Bytes;
using velmora::test::platform::connectBody;

// The screen: records every callback as text.
class LoginScreen final : public QM::IQMPlatformLogin
{
public:
    std::vector<std::string> calls;
    void onPlatformLoginCallback(bool success, const std::string& message, const std::string& name,
                                 const std::string& password) override
    {
        // The bool prints as 1 or 0, so a refusal for "player" with no password reads
        // "login(0,<message>,player,)".
        calls.push_back("login(" + std::to_string(success) + "," + message + "," + name + "," + password + ")");
    }
    void onPlatformDisConnectCallback(const std::string& message) override
    {
        calls.push_back("disconnect(" + message + ")");
    }
    void onPlatformNewsCallback(const std::string& message) override { calls.push_back("news(" + message + ")"); }
};

class PlatformLoginTest : public velmora::test::platform::PlatformSessionTest
{
protected:
    void TearDown() override
    {
        // The request member is destroyed only after TearDown returns, so it is stopped here,
        // before the base fixture starts its own cleanup.
        request.stop();
        velmora::test::platform::PlatformSessionTest::TearDown();
    }

    bool runUntilCalls(std::size_t n)
    {
        // n is the total since the test began, not the number of new calls. Extra calls also end
        // the wait, and the list comparison that follows catches them.
        return frames.runUntil([&] { return screen.calls.size() >= n; });
    }

    LoginScreen screen;
    // Declared after the screen it points to. Members are destroyed in reverse order, so the
    // request goes while its screen still exists.
    QMPlatformLogin request{&screen};
    const std::string digest = "e10adc3949ba59abbe56e057f20f883e";
};

TEST_F(PlatformLoginTest, AnEmptyNameOrPasswordCallsBackAtOnceAndSendsNothing)
{
    handshake();
    request.start();
    EXPECT_FALSE(request.requestLogin("", digest));
    EXPECT_FALSE(request.requestLogin("player", ""));
    // No frames run before this comparison, so both callbacks must have been made inside
    // requestLogin().
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"login(0,名称或者密码为空,," + digest + ")",
                                                      "login(0,名称或者密码为空,player,)"}));
    EXPECT_TRUE(peer.silentFor(100ms));
}

TEST_F(PlatformLoginTest, WhileDisconnectedItConnectsAndSendsTheLoginOnlyAfterTheConnectMessage)
{
    request.start();
    ASSERT_TRUE(request.requestLogin("player", digest));
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(peer.silentFor(100ms)); // nothing before the handshake
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    auto login = peer.readMessage();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->head.bMainID, 100u);
    EXPECT_EQ(login->head.bAssistantID, 1u);
    EXPECT_EQ(login->head.bCheckCode, static_cast<std::uint32_t>(kCheckCode));
    // Sending the login is not an outcome; the screen hears nothing until an answer or a failure
    // arrives.
    EXPECT_TRUE(screen.calls.empty());
}

TEST_F(PlatformLoginTest, AFailedConnectGivesTheNetworkText)
{
    peer.closeListener();
    request.start();
    // The request is still accepted with true, because the failed connection becomes known later
    // and is reported through the callback.
    ASSERT_TRUE(request.requestLogin("player", digest));
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"login(0,平台网络连接失败,player," + digest + ")"});
}

TEST_F(PlatformLoginTest, AStartedObjectThatAskedForNothingDoesNotLogInOnSomeoneElsesConnect)
{
    // The fixture's own request is never started in this test, so TearDown also calls stop() on an
    // object that was not running.
    QMPlatformLogin idle(&screen);
    idle.start();
    ASSERT_TRUE(idle.requestLogin("old", digest));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    ASSERT_TRUE(peer.readMessage()); // its own login
    // Drops the first Connect(1) so that the later wait can be met only by the second connect.
    recorder.events.clear();
    session().close();
    frames.runFrames(2);

    // Another screen's connect: the idle object has nothing to send.
    ASSERT_TRUE(session().connect());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    // The login for "old" already went out once. If it were still pending, it would be sent again
    // here.
    EXPECT_TRUE(peer.silentFor(100ms));
    idle.stop();
}

struct LoginAnswer
{
    std::uint32_t handleCode;
    // The start of the recorded line up to the message; the test appends ",player,<digest>)".
    const char* expected;
};

class PlatformLoginAnswer : public PlatformLoginTest, public ::testing::WithParamInterface<LoginAnswer>
{};

TEST_P(PlatformLoginAnswer, EachHandleCodeGivesItsText)
{
    handshake();
    request.start();
    ASSERT_TRUE(request.requestLogin("player", digest));
    ASSERT_TRUE(peer.readMessage());
    // Only code 1 comes with a body. The other codes arrive with an empty one, so their texts
    // depend on the code alone.
    const Bytes body = GetParam().handleCode == 1 ? Bytes(1167, 0) : Bytes();
    ASSERT_TRUE(peer.sendMessage(100, 5, GetParam().handleCode, body));
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{std::string(GetParam().expected) + ",player," + digest + ")"});
}

// Codes 5 and 0 have no text: "login(0," becomes "login(0,,player,<digest>)", a failure with an
// empty message.
INSTANTIATE_TEST_SUITE_P(Codes, PlatformLoginAnswer,
                         ::testing::Values(LoginAnswer{1, "login(1,登录成功"},
                                           LoginAnswer{2, "login(0,登陆名字错误(2)"},
                                           LoginAnswer{3, "login(0,用户密码错误(3)"},
                                           LoginAnswer{11, "login(0,帐号已经登录(11)"}, LoginAnswer{5, "login(0,"},
                                           LoginAnswer{0, "login(0,"}));

TEST_F(PlatformLoginTest, ALostConnectionIsReportedAndClosesTheSession)
{
    handshake();
    request.start();
    peer.close();
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"disconnect(网络断开连接)"});
    // No frame runs after the callback was seen, so the session must already be closed by then.
    EXPECT_FALSE(session().isConnect());
}

TEST_F(PlatformLoginTest, SystemNewsReachesTheScreenAsUtf8)
{
    handshake();
    request.start();
    // The text begins after 18 bytes, left zero here, and ends at a zero byte. Its 8 GBK bytes
    // reach the screen as 12 bytes of UTF-8.
    Bytes body(18, 0);
    const std::string gbk = "\xCF\xB5\xCD\xB3\xB9\xAB\xB8\xE6"; // 系统公告
    body.insert(body.end(), gbk.begin(), gbk.end());
    body.push_back(0);
    ASSERT_TRUE(peer.sendMessage(103, 1, 0, body));
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"news(系统公告)"});
}

TEST_F(PlatformLoginTest, AStoppedOrDestroyedObjectHearsNothing)
{
    handshake();
    request.start();
    request.stop();
    {
        LoginScreen other;
        QMPlatformLogin gone(&other);
        gone.start();
    } // destroyed while registered: it must have left the session's observers
    // A request that was still registered would answer code 3 with the wrong-password text, so an
    // empty list shows that neither object was reached.
    deliver(100, 5, 3, {});
    EXPECT_TRUE(screen.calls.empty());
}

} // namespace
