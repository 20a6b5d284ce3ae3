/*
 * Checks platform registration from both ends: the record sent for a guest or an account, and the
 * line of values the screen receives. A guest's record carries a serial number asked from the host
 * channel, which the fixture installs in the shared Market so that each test can choose the
 * serial. readRequest() takes the sent message from the peer, checks its head and returns the body
 * as a record. Server replies are sent through the peer and reach the screen once frames run.
 */
#include "platform/QMPlatformRegist.h"

#include "common/bridge/Market.h"
#include "tests/platform/PlatformSessionFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMPlatformRegist;
using QM::tagMSG_GP_SR_Register;
using velmora::test::platform::Bytes;
using velmora::test::platform::bytesOf;

class RegistScreen final : public QM::IQMPlatformRegist
{
public:
    std::vector<std::string> calls;
    void onPlatformRegistCallback(bool success, bool guest, const std::string& message, const std::string& name,
                                  const std::string& password, const std::string& agent, int value) override
    {
        // The order is success, guest, message, name, password, agent, value. A guest whose
        // connection fails gives "0,1,平台网络连接失败,,,,0", with three empty texts before the value.
        calls.push_back(std::to_string(success) + "," + std::to_string(guest) + "," + message + "," + name + "," +
                        password + "," + agent + "," + std::to_string(value));
    }
};

// A host that answers the device serial at once.
class SerialHost final : public QM::IHostChannel
{
public:
    // Without a value the host counts as unreachable, which is also the state a test starts in
    // when it sets nothing.
    std::optional<std::string> serial;
    bool pay(const std::string&, const std::string&) override { return false; }
    bool login(const std::string&) override { return false; }
    bool shared(const std::string&, const std::string&) override { return false; }
    bool sound(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> requestChannel(const std::string& module, const std::string& method, const std::string&,
                                              const std::string&) override
    {
        if (module == "sysmodule" && method == "GetSerialNumber") {
            return serial;
        }
        // An empty string is still an answer from the host, unlike nullopt.
        return std::string();
    }
};

class PlatformRegistTest : public velmora::test::platform::PlatformSessionTest
{
protected:
    void SetUp() override
    {
        velmora::test::platform::PlatformSessionTest::SetUp();
        QM::Market::sharedMarket()->setChannel(host);
    }
    void TearDown() override
    {
        request.stop();
        // Market is shared by the whole process, so the channel is taken out again to keep later
        // tests from using this host. The request is stopped first and cannot ask for it any more.
        QM::Market::sharedMarket()->setChannel(nullptr);
        velmora::test::platform::PlatformSessionTest::TearDown();
    }

    tagMSG_GP_SR_Register readRequest()
    {
        // Zeroed so that a missing or short message leaves blank fields to compare, not undefined
        // bytes.
        tagMSG_GP_SR_Register r{};
        auto sent = peer.readMessage();
        // EXPECT is used because ASSERT needs a function returning void; the check below then
        // skips the body when no message came.
        EXPECT_TRUE(sent);
        if (sent) {
            EXPECT_EQ(sent->head.bMainID, 99u);
            EXPECT_EQ(sent->head.bAssistantID, 0u);
            EXPECT_EQ(sent->body.size(), sizeof r);
            // The smaller of the two sizes bounds the copy, so a body of the wrong length fails
            // the size check without running past either buffer.
            std::memcpy(&r, sent->body.data(), std::min(sent->body.size(), sizeof r));
        }
        return r;
    }

    bool runUntilCalls(std::size_t n)
    {
        return frames.runUntil([&] { return screen.calls.size() >= n; });
    }

    std::shared_ptr<SerialHost> host = std::make_shared<SerialHost>();
    RegistScreen screen;
    QMPlatformRegist request{&screen};
};

TEST_F(PlatformRegistTest, AccountRegistrationWithAnEmptyTextCallsBackAtOnceAndSendsNothing)
{
    handshake();
    request.start();
    // The refusal hands back what the caller typed, including the agent as text, and 0 as the
    // value: "0,0,名称或密码为空,,digest,7,0".
    EXPECT_FALSE(request.requestRegist("", "digest", "7", false));
    EXPECT_FALSE(request.requestRegist("name", "", "7", false));
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"0,0,名称或密码为空,,digest,7,0", "0,0,名称或密码为空,name,,7,0"}));
    EXPECT_TRUE(peer.silentFor(100ms));
}

TEST_F(PlatformRegistTest, GuestRegistrationWithAllTextsEmptySendsTheHostsSerial)
{
    handshake();
    host->serial = "SERIAL-0042";
    request.start();
    EXPECT_TRUE(request.requestRegist("", "", "", true));
    const tagMSG_GP_SR_Register r = readRequest();
    // The unary plus passes a copy of the value instead of a reference into the record, and makes
    // a byte-sized field print as a number.
    EXPECT_EQ(+r.bRegisterFlag, 1);
    // Kind 0 is a guest; the account test expects 1.
    EXPECT_EQ(+r.bRegisterKind, 0);
    EXPECT_EQ(QM::recordText(r.szSerialNumber), "SERIAL-0042");
    EXPECT_EQ(QM::recordText(r.szName), "");
    EXPECT_EQ(QM::recordText(r.szMD5Pass), "");
    // The empty agent text is sent as the number 0.
    EXPECT_EQ(+r.iAgentID, 0);
}

TEST_F(PlatformRegistTest, GuestRegistrationIsSentEvenWhenTheHostHasNoSerial)
{
    handshake();
    host->serial = std::nullopt; // the host class cannot be reached
    request.start();
    // The missing serial does not stop the request: it returns true and the record goes out with
    // that field blank.
    EXPECT_TRUE(request.requestRegist("", "", "", true));
    const tagMSG_GP_SR_Register r = readRequest();
    EXPECT_EQ(+r.bRegisterKind, 0);
    EXPECT_EQ(QM::recordText(r.szSerialNumber), "");
}

TEST_F(PlatformRegistTest, AccountRegistrationConnectsFirstAndSendsItsTexts)
{
    request.start();
    EXPECT_TRUE(request.requestRegist("newbie", "c4ca4238a0b923820dcc509a6f75849b", "88", false));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, velmora::test::platform::connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    // The peer can read the record only after the connect message was handled; requestRegist()
    // itself had just opened the connection.
    const tagMSG_GP_SR_Register r = readRequest();
    EXPECT_EQ(+r.bRegisterKind, 1);
    EXPECT_EQ(QM::recordText(r.szSerialNumber), "");
    EXPECT_EQ(QM::recordText(r.szName), "newbie");
    EXPECT_EQ(QM::recordText(r.szMD5Pass), "c4ca4238a0b923820dcc509a6f75849b");
    // The agent is given as the text "88" and travels as the number 88.
    EXPECT_EQ(+r.iAgentID, 88);
}

TEST_F(PlatformRegistTest, AFailedConnectGivesTheNetworkText)
{
    peer.closeListener();
    request.start();
    // The call returns true although nobody listens; the failure arrives later as a callback with
    // the guest flag still 1.
    ASSERT_TRUE(request.requestRegist("", "", "", true));
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"0,1,平台网络连接失败,,,,0"});
}

struct RegistAnswer
{
    std::uint32_t handleCode;
    const char* expected; // success and text
};

class PlatformRegistAnswer : public PlatformRegistTest, public ::testing::WithParamInterface<RegistAnswer>
{};

TEST_P(PlatformRegistAnswer, EveryHandleCodeIsAnsweredWithTheRepliesTextsAndValue)
{
    handshake();
    request.start();
    // The typed texts differ from those in the reply on purpose, so the comparison shows that the
    // callback takes its name, password and agent from the reply.
    ASSERT_TRUE(request.requestRegist("typed", "typed-digest", "1", false));
    // Takes the request off the peer's connection and checks its head before the reply is sent.
    readRequest();
    tagMSG_GP_SR_Register reply{};
    QM::setRecordText(reply.szName, "\xD5\xC5\xC8\xFD"); // 张三 in GBK
    QM::setRecordText(reply.szMD5Pass, "0cc175b9c0f1b6a831c399e269772661");
    // This value comes last in the screen's line and the agent just before it, so the two numbers
    // end it as "301,7".
    reply.iResultValue = 7;
    reply.iAgentID = 301;
    // The same full record goes with each code, so failures too must pass on its name, password,
    // agent and value.
    ASSERT_TRUE(peer.sendMessage(99, 0, GetParam().handleCode, bytesOf(reply)));
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(screen.calls, std::vector<std::string>{std::string(GetParam().expected) +
                                                     ",张三,0cc175b9c0f1b6a831c399e269772661,301,7"});
}

INSTANTIATE_TEST_SUITE_P(Codes, PlatformRegistAnswer,
                         ::testing::Values(RegistAnswer{0, "0,0,注册失败"}, RegistAnswer{1, "1,0,注册成功"},
                                           RegistAnswer{2, "0,0,用户名已存在"}, RegistAnswer{3, "0,0,包含敏感词汇"},
                                           RegistAnswer{4, "0,0,推荐员不存在"},
                                           // Unknown codes still answer, so the waiting screen is released.
                                           RegistAnswer{5, "0,0,"}, RegistAnswer{255, "0,0,"}));

} // namespace
