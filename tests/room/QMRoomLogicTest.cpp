/*
 * Drives a room session with scripted server messages and checks what it sends, which records it
 * changes and which observers it tells. A typical test connects, puts users in the table, delivers
 * a message given by main id, assistant id, handle code and body, and then compares the event log
 * with the exact strings expected. Room, game and platform-side observers write to the same log,
 * so its sequence proves the order of calls between them. The session, user table and platform
 * record are singletons, so a value set on them can outlive a test. Many tests also deliver a body
 * that is too short, which must leave no event and no changed record.
 */
#include "room/QMRoomLogic.h"

#include "network/QMSocketMessage.h"
#include "platform/QMGameTableUsersData.h"
#include "platform/QMRoomSessionLink.h"
#include "tests/room/RoomTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmora::test::room;
using QM::QMRoomLogic;
using velmora::test::ScriptedPeer;

using RoomSession = RoomSessionTest;

// ---- Handshake -------------------------------------------------------------------------------------------------

class RoomHandshake : public RoomSessionTest, public ::testing::WithParamInterface<std::uint32_t>
{};

// Runs once per seed. The connect message only opens the way: it sets the check code and the
// connected flag, while the logged-in flag stays false until the server accepts the login sent
// here.
TEST_P(RoomHandshake, DerivesTheCheckCodeInUnsigned32BitArithmeticAndSendsTheLoginWithIt)
{
    const std::uint32_t seed = GetParam();
    connectSession(seed);
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), expectedCheckCode(seed));
    EXPECT_TRUE(session->isConnect());
    EXPECT_FALSE(session->isLogin());

    session->login(10100104);
    auto sent = nextSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 100u);
    EXPECT_EQ(sent->head.bAssistantID, 5u);
    EXPECT_EQ(static_cast<std::int32_t>(sent->head.bCheckCode), expectedCheckCode(seed));
    ASSERT_EQ(sent->body.size(), 66u);
    const auto request = recordFrom<QM::MSG_GR_S_RoomLogon>(sent->body);
    // The unary plus makes a temporary copy of the field, so EXPECT_EQ does not bind a reference
    // to a member inside the wire record. It also promotes byte-sized fields to int, which then
    // print as numbers in a failure message.
    EXPECT_EQ(+request.uNameID, 10100104u);
    EXPECT_EQ(+request.dwUserID, kMe);
    EXPECT_EQ(QM::recordText(request.szMD5Pass), kDigest);
    // Bytes 8 to 15 of the 66-byte login go out as zeros, so leftover memory there would fail the
    // test.
    EXPECT_TRUE(std::all_of(sent->body.begin() + 8, sent->body.begin() + 16, [](std::uint8_t b) { return b == 0; }));
}

// A seed below the key's low 32 bits wraps round (unsigned), a large one does not reach the sign bit in signed terms.
INSTANTIATE_TEST_SUITE_P(Seeds, RoomHandshake, ::testing::Values(0u, 12345u, 0x9E3779B9u, 0xFFFFFFFFu));

// The second case uses the key 2^32 + 10: cut to its low 32 bits it is 10, and (100 - 10) / 9 =
// 10. With the full 64-bit key the subtraction would give a quite different result.
TEST(RoomCheckCode, IsComputedOnTheLow32BitsOfTheKeyWithoutSign)
{
    // (5 - 7) wraps to 0xFFFFFFFE; / 2 = 0x7FFFFFFF.
    EXPECT_EQ(QMRoomLogic::checkCodeOf(5, 7, 2), 0x7FFFFFFF);
    // Only the low 32 bits of the key count.
    EXPECT_EQ(QMRoomLogic::checkCodeOf(100, (std::int64_t{1} << 32) + 10, 9), 10);
}

// The session must reject a connect body of seven bytes before it reads the seed. The check code
// therefore stays at -1, its value while no server has supplied one, and no observer hears of a
// connection.
TEST_F(RoomSession, ConnectMessageOfSevenBytesIsIgnored)
{
    ASSERT_TRUE(session->connect(peer.address(), peer.port()));
    ASSERT_TRUE(peer.accept());
    deliver(1, 2, 0, Bytes(7, 1));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), -1);
    EXPECT_FALSE(session->isConnect());
}

TEST_F(RoomSession, AddressThatResolvesToNothingReportsConnectFailureAndOpensNothing)
{
    // A reader still winding down from an earlier connection would make the last check fail, so
    // the test waits for it to end before it starts.
    ASSERT_TRUE(session->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(10)));
    // A failed lookup is reported inside the call itself: connect returns false and the event is
    // in the log before any frame has run.
    EXPECT_FALSE(session->connect("", peer.port()));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:Connect(0)"}));
    EXPECT_FALSE(session->socketLogic().connection().hasReader());
}

TEST_F(RoomSession, RefusedConnectReportsConnectFailure)
{
    // Here connect returns true, because the attempt has merely been started. The refusal arrives
    // later and reaches the observer while frames run, so a caller must not take true for an open
    // connection.
    ASSERT_TRUE(session->connect("127.0.0.1", ScriptedPeer::unusedPort()));
    ASSERT_TRUE(frames.runUntil([&] { return roomObserver.connectFailures > 0; }));
    EXPECT_FALSE(session->isConnect());
}

// The second connect drops the connected flag at once. It comes back when the new server's connect
// message has been handled, which is why the test waits for a count of two connects and then
// checks that the first server saw its socket closed.
TEST_F(RoomSession, ConnectWhileConnectedClosesFirstSoTheNewServerSpeaksAgain)
{
    connectSession();
    ScriptedPeer second;
    ASSERT_TRUE(session->connect(second.address(), second.port()));
    EXPECT_FALSE(session->isConnect());
    ASSERT_TRUE(second.accept());
    ASSERT_TRUE(second.sendMessage(1, 2, 0, connectBody(77)));
    ASSERT_TRUE(frames.runUntil([&] { return roomObserver.connects == 2; }));
    EXPECT_TRUE(peer.waitForClientClose());
}

// The check code belongs to one server. If it survived the switch, a login sent before the new
// server's connect message would carry a code derived from the old seed, so connect resets it to
// -1 and login refuses to build anything meanwhile.
TEST_F(RoomSession, ConnectToAnotherServerForgetsTheOldCheckCodeUntilItsConnectMessage)
{
    connectSession(0x9E3779B9u);
    ScriptedPeer second;
    ASSERT_TRUE(session->connect(second.address(), second.port()));
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), -1);
    ASSERT_TRUE(second.accept());
    // Waiting until the socket is up matters: without it, login could return 0 merely because
    // there was no connection, and the test would not show that the missing check code holds the
    // message back.
    ASSERT_TRUE(frames.runUntil([&] { return session->socketLogic().connected(); }));
    EXPECT_EQ(session->login(1), 0) << "nothing is built before this server's connect message";

    ASSERT_TRUE(second.sendMessage(1, 2, 0, connectBody(77)));
    ASSERT_TRUE(frames.runUntil([&] { return roomObserver.connects == 2; }));
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), expectedCheckCode(77));
    session->login(5);
    // The first frame the new server receives must be the login with value 5. Had the earlier
    // login been queued instead of refused, its value 1 would be read here.
    auto sent = velmora::test::room::nextSent(second);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 100u);
    EXPECT_EQ(recordFrom<QM::MSG_GR_S_RoomLogon>(sent->body).uNameID, 5u) << "the login of value 1 never left";
    EXPECT_EQ(static_cast<std::int32_t>(sent->head.bCheckCode), expectedCheckCode(77));
}

// The first peer never accepts or speaks in this test, so the single connect event can come from
// the second server alone. Port and check code confirm that the later attempt won.
TEST_F(RoomSession, ConnectWhileAnEarlierAttemptIsUnderWayGivesThatAttemptUp)
{
    ScriptedPeer second;
    // Back to back: the first attempt has not connected yet, or has only just done so.
    ASSERT_TRUE(session->connect(peer.address(), peer.port()));
    ASSERT_TRUE(session->connect(second.address(), second.port()));
    ASSERT_TRUE(second.accept()) << "the second server is dialled";
    ASSERT_TRUE(second.sendMessage(1, 2, 0, connectBody(77)));
    ASSERT_TRUE(frames.runUntil([&] { return roomObserver.connects == 1; }));
    EXPECT_EQ(session->serverPort(), second.port());
    EXPECT_EQ(QM::QMSocketProtocolData::GameCheckCode.load(), expectedCheckCode(77));
}

// A handler registered through sendData is tied to the pair of main and assistant id and keeps
// taking replies until it is removed. The pair 115/3 is chosen because the normal routing would
// lock desk 3 for it, which makes the difference visible in the log.
TEST_F(RoomSession, SendDataWithAHandlerTakesTheReplyOfItsPairAwayFromTheRoutingUntilRemoved)
{
    connectSession(555);
    int taken = 0;
    const std::uint8_t body[3] = {7, 8, 9};
    // The return value counts the whole frame: 20 bytes of head, the total size used for a message
    // without a body, plus the 3 body bytes give 23.
    EXPECT_EQ(session->sendData(115, 3, body, sizeof body,
                                [&taken](QM::QMSocketMessage*) {
                                    ++taken;
                                    // Returning true tells the session that the message is used
                                    // up, so it does not go on to the room's own routing.
                                    return true;
                                }),
              23);
    auto sent = nextSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 115u);
    EXPECT_EQ(sent->head.bAssistantID, 3u);
    EXPECT_EQ(static_cast<std::int32_t>(sent->head.bCheckCode), expectedCheckCode(555));
    EXPECT_EQ(sent->body, (Bytes{7, 8, 9}));

    deliver(115, 3, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(log.events.empty()) << "the handler took it: no lock";
    EXPECT_FALSE(session->isDeskLocked(3));

    session->removeEventSelector(115, 3);
    deliver(115, 3, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:LockDesk(3)"}));
}

// Closing on purpose and losing the connection end differently. A deliberate close clears the
// connected flag but keeps the logged-in flag and raises no event, so code that reads isLogin
// after close still gets true.
TEST_F(RoomSession, CloseEndsTheConnectionKeepsTheLoggedInFlagAndTellsNobody)
{
    connectSession();
    deliver(100, 2, 1, bytesOf(zeroed<QM::MSG_GR_R_LogonResult>()));
    log.clear();
    session->close();
    EXPECT_FALSE(session->isConnect());
    EXPECT_TRUE(session->isLogin()) << "only a lost connection clears it";
    EXPECT_TRUE(peer.waitForClientClose());
    // The extra frames give a late disconnect event the chance to show up. Checking the log
    // straight after close would pass even if one were still on its way.
    frames.runFrames(20);
    EXPECT_TRUE(log.events.empty()) << "a deliberate close is no disconnect";
}

// This time the server goes away. Both flags are cleared, and room observers hear of it before
// game observers, the reverse of the order used for sit and stand-up answers.
TEST_F(RoomSession, LostConnectionTellsRoomObserversBeforeGameObserversAndClearsBothFlags)
{
    connectSession();
    auto result = zeroed<QM::MSG_GR_R_LogonResult>();
    deliver(100, 2, 1, bytesOf(result));
    ASSERT_TRUE(session->isLogin());
    log.clear();
    peer.close();
    ASSERT_TRUE(frames.runUntil([&] { return log.events.size() >= 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:DisConnect", "game:DisConnect"}));
    EXPECT_FALSE(session->isConnect());
    EXPECT_FALSE(session->isLogin());
}

// ---- Login answers --------------------------------------------------------------------------------------------

struct LoginAnswerCase
{
    // For an acceptance the assistant id is 2 and the handle code decides the logged-in flag. For
    // id 3 the handle code picks the refusal text.
    std::uint32_t assistant;
    std::uint32_t handle;
    std::size_t bodySize;
    // An empty list means the answer must be ignored. The text below is then not compared, since
    // no observer call has set one.
    std::vector<std::string> events;
    std::string text;
    bool loggedIn;
};

class RoomLoginAnswer : public RoomSessionTest, public ::testing::WithParamInterface<LoginAnswerCase>
{};

// The body is filled with a real record just when its size matches the accepted-login struct; the
// other cases send zeros of the stated length. That lets one test cover acceptance, refusal and
// wrong-sized answers.
TEST_P(RoomLoginAnswer, ReportsItsTextAndSetsTheLoggedInFlagOnlyForAcceptanceWithCode1)
{
    const LoginAnswerCase& c = GetParam();
    connectSession();
    Bytes body(c.bodySize, 0);
    if (c.bodySize == sizeof(QM::MSG_GR_R_LogonResult)) {
        auto result = zeroed<QM::MSG_GR_R_LogonResult>();
        // This flag bit is what makes getIsWeiXinKaiFang true below. In the cases without a full
        // record the function has to stay false.
        result.dwRoomFlags = 0x100;
        result.pUserInfoStruct = makeUser(kMe, 3, 1, QM::USER_STATE_SIT, "me");
        body = bytesOf(result);
    }
    deliver(100, c.assistant, c.handle, body);
    EXPECT_EQ(log.events, c.events);
    if (!c.events.empty()) {
        EXPECT_EQ(roomObserver.lastText, c.text);
    }
    EXPECT_EQ(session->isLogin(), c.loggedIn);
    // The condition leaves out the handle code on purpose of the case {2, 0, 1260}: the room flags
    // and the own record are taken from any full-sized answer, even when code 0 leaves the player
    // not logged in.
    if (c.assistant == 2 && c.bodySize == 1260) {
        EXPECT_TRUE(QMRoomLogic::getIsWeiXinKaiFang());
        EXPECT_EQ(+session->ownUser().deskNo, 3);
        EXPECT_EQ(QM::recordText(session->ownUser().nickName), "me");
    } else {
        EXPECT_FALSE(QMRoomLogic::getIsWeiXinKaiFang());
    }
}

// In the event Login(a,b), a is 1 for an acceptance and 0 for a refusal, and b is the handle code.
// Size 1259 is one byte short of the record and yields nothing, while a refusal is reported with
// an empty body or with 4 bytes, as its body is not needed. Code 11 shows the fallback text for a
// code without its own.
INSTANTIATE_TEST_SUITE_P(Answers, RoomLoginAnswer,
                         ::testing::Values(LoginAnswerCase{2, 1, 1260, {"room:Login(1,1)"}, "房间登录成功", true},
                                           LoginAnswerCase{2, 0, 1260, {"room:Login(1,0)"}, "房间登录成功", false},
                                           LoginAnswerCase{2, 1, 1259, {}, "", false},
                                           LoginAnswerCase{3, 3, 0, {"room:Login(0,3)"}, "用户密码错误", false},
                                           LoginAnswerCase{3, 8, 0, {"room:Login(0,8)"}, "正在其他房间", false},
                                           LoginAnswerCase{3, 9, 4, {"room:Login(0,9)"}, "帐号正在使用", false},
                                           LoginAnswerCase{3, 10, 0, {"room:Login(0,10)"}, "房间人数已经满", false},
                                           LoginAnswerCase{3, 11, 0, {"room:Login(0,11)"}, "未知登录错误", false},
                                           LoginAnswerCase{3, 13, 0, {"room:Login(0,13)"}, "暂停登陆服务", false},
                                           LoginAnswerCase{3, 15, 0, {"room:Login(0,15)"}, "连接超时", false},
                                           LoginAnswerCase{7, 2, 0, {"room:Login(0,2)"}, "异地登录", false},
                                           LoginAnswerCase{8, 5, 0, {"room:Login(0,5)"}, "设备锁定", false},
                                           LoginAnswerCase{4, 0, 0, {"room:LoginFinish"}, "", false},
                                           LoginAnswerCase{6, 1, 0, {}, "", false}));

// A refusal that arrives after an accepted login does not log the player out. The flag falls when
// the connection is lost, not through answers with assistant ids 3, 7 or 8.
TEST_F(RoomSession, RefusalsAfterAnAcceptedLoginLeaveTheLoggedInFlag)
{
    connectSession();
    deliver(100, 2, 1, bytesOf(zeroed<QM::MSG_GR_R_LogonResult>()));
    deliver(100, 3, 3);
    deliver(100, 7, 0);
    deliver(100, 8, 0);
    EXPECT_TRUE(session->isLogin());
}

// ---- Texts ----------------------------------------------------------------------------------------------------

struct SitErrorCase
{
    std::uint32_t handle;
    const char* text;
};

// Needs no connection, so it works on the singleton directly instead of using the session fixture.
class RoomSitErrorText : public ::testing::TestWithParam<SitErrorCase>
{};

TEST_P(RoomSitErrorText, IsTheTextOfTheHandleCode)
{
    QMRoomLogic* s = QMRoomLogic::getInstance();
    // Code 59 builds its text from this value, hence the 500 in the expected sentence. It is set
    // for the other codes too, where it must not matter.
    s->loginResult.dwMinPoint = 500;
    EXPECT_EQ(s->getSitErrorReason(GetParam().handle), GetParam().text);
    // The singleton outlives this test, so the minimum is put back to 0. EXPECT_EQ does not leave
    // the function on failure, so this line is reached in that case as well.
    s->loginResult.dwMinPoint = 0;
}

// Codes 51 to 69 run through without a gap. 63 gives the unknown-error text just as 70 and 0 do,
// which lie outside that range.
INSTANTIATE_TEST_SUITE_P(
    Codes, RoomSitErrorText,
    ::testing::Values(
        SitErrorCase{51, "坐下此位置失败,游戏已经开始了!"}, SitErrorCase{52, "坐下此位置失败,下次动作快一点喔!"},
        SitErrorCase{53, "游戏桌密码错误,请在游戏设置中重新设置您的携带密码!"},
        SitErrorCase{54, "同桌玩家不允许有相同 IP 地址的玩家一起进行游戏!"},
        SitErrorCase{55, "同桌玩家认为您的逃跑率太高,不愿意和您游戏!"},
        SitErrorCase{56, "本桌玩家设置的进入条件，您不符合本桌进入条件!"},
        SitErrorCase{57, "本桌玩家设置的进入条件，您不符合本桌进入条件!"}, SitErrorCase{58, "此桌有您不欢迎的玩家!"},
        SitErrorCase{59, "此游戏桌需要至少 500 的游戏积分, 您的积分不够, 不能游戏!"},
        SitErrorCase{60, "您正在游戏中..."}, SitErrorCase{61, "您不能加入此游戏桌游戏!"},
        SitErrorCase{62, "您的比赛已经结束了,不能继续参加比赛!"}, SitErrorCase{63, "未知错误"},
        SitErrorCase{64, "比赛排队中"}, SitErrorCase{65, "同桌玩家不允许有 IP 地址前３位相同的玩家一起进行游戏!"},
        SitErrorCase{66, "同桌玩家不允许有IP 地址前４位相同的玩家一起进行游戏!"}, SitErrorCase{67, "不允许旁观游戏!"},
        SitErrorCase{68, "桌子座位满了，无法分配座位给玩家"}, SitErrorCase{69, "快速坐下失败！"},
        SitErrorCase{70, "未知错误"}, SitErrorCase{0, "未知错误"}));

TEST(RoomSitErrorLog, WritesTheHandleCodeToTheDebugLog)
{
    // The capture has to exist before the call, since it can hold only what is logged during its
    // lifetime.
    velmora::test::LogCapture capture;
    (void)QMRoomLogic::getInstance()->getSitErrorReason(53);
    EXPECT_TRUE(capture.contains("handleCode======53"));
}

// ---- Lists ----------------------------------------------------------------------------------------------------

TEST_F(RoomSession, UserListAddsAndUpdatesWholeRecordsAndIgnoresATrailingPart)
{
    // Three things are checked with one body: a user already in the table is updated rather than
    // added twice, a new one is added, and the 100 bytes after the second record are dropped
    // without spoiling the two whole ones. A list raises no observer event.
    connectSession();
    addUser(makeUser(7, 1, 1, QM::USER_STATE_SIT, "old"));
    Bytes body;
    for (const auto& u : {makeUser(7, 2, 0, QM::USER_STATE_SIT, "new"), makeUser(8)}) {
        const Bytes b = bytesOf(u);
        body.insert(body.end(), b.begin(), b.end());
    }
    body.resize(body.size() + 100, 0xEE); // a partial third record
    deliver(101, 1, 0, body);
    EXPECT_EQ(QM::QMUserInfoModule::getInstance()->size(), 2u);
    ASSERT_NE(user(7), nullptr);
    EXPECT_EQ(QM::recordText(user(7)->nickName), "new");
    EXPECT_NE(user(8), nullptr);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RoomSession, DeskStatusIsTakenOnlyWhole)
{
    // In the 700-byte body the password bits start at byte 100 and the lock bits at byte 600. A
    // desk is found at byte desk / 8, bit desk % 8, so 0x01 at byte 100 is the password of desk 0
    // and 0x02 at byte 600 the lock of desk 1.
    connectSession();
    Bytes status(700, 0);
    status[100] = 0x01;
    status[600] = 0x02;
    deliver(101, 3, 0, status);
    EXPECT_TRUE(session->isDeskPassword(0));
    EXPECT_TRUE(session->isDeskLocked(1));
    // One byte short and filled with ones: if any part of it were copied, desk 1 would gain a
    // password and desk 0 a lock.
    Bytes shortStatus(699, 0xFF);
    deliver(101, 3, 0, shortStatus);
    EXPECT_FALSE(session->isDeskPassword(1));
    EXPECT_FALSE(session->isDeskLocked(0));
}

// ---- Sit, stand up, cut, left ----------------------------------------------------------------------------------

TEST_F(RoomSession, SitUpdatesTheTableThePasswordBitAndTellsGameBeforeRoomBeforeThePlatformSide)
{
    // Stands for the platform side, which hears of sit answers through the session link instead of
    // the room or game observer lists. It writes to the shared log so that its place in the order
    // can be compared.
    struct SitWatcher final : QM::IQMRoomSitObserver
    {
        explicit SitWatcher(EventLog& l) : log(l) {}
        void I_R_M_UserSit(const QM::QMRoomSitAnswer* a, const QM::tagUserInfoStruct* u) override
        {
            // The record pointer is null when the user is not in the table, so an observer has to
            // test it before use. The answer itself still carries the ids.
            log.add("link:UserSit(" + std::to_string(a->userId) + "," + std::to_string(a->deskNo) + "," +
                    std::to_string(a->deskStation) + "," + (u ? "rec" : "null") + ")");
        }
        void I_R_M_SitError(const std::string&) override { log.add("link:SitError"); }
        EventLog& log;
    } watcher(log);
    QM::QMRoomSessionLink::getInstance()->addSitObserver(&watcher);

    connectSession();
    addUser(makeUser(7));
    // Handle code 50 marks a successful sit. The last argument of the body is the desk's lock
    // flag, which drives the password bit of that desk.
    deliver(102, 2, 50, sitBody(7, 9, 2, QM::USER_STATE_SIT, 1));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserSit(7,9,2,rec)", "room:UserSit(7,9,2,rec)",
                                                    "link:UserSit(7,9,2,rec)"}));
    EXPECT_EQ(session->deskStatus.bDeskPassBits[101 - 100], 0x02) << "desk 9 is bit 1 of byte 101";
    EXPECT_EQ(+user(7)->deskNo, 9);
    EXPECT_EQ(+user(7)->deskStation, 2);
    EXPECT_EQ(+user(7)->userState, QM::USER_STATE_SIT);
    EXPECT_EQ(roomObserver.lastUserDesk, 9) << "the observers see the record after the change";

    // The lock flag 0 clears the bit again; the player's own answer also moves the own record.
    log.clear();
    // Assistant id 4 is handled like 2. The player is not in the table here, so the observers get
    // null, yet the own record still moves to desk 9, station 3.
    deliver(102, 4, 50, sitBody(kMe, 9, 3, QM::USER_STATE_SIT, 0));
    EXPECT_EQ(session->deskStatus.bDeskPassBits[1], 0);
    EXPECT_EQ(+session->ownUser().deskNo, 9);
    EXPECT_EQ(+session->ownUser().deskStation, 3);
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserSit(1001,9,3,null)", "room:UserSit(1001,9,3,null)",
                                                    "link:UserSit(1001,9,3,null)"}));
    // The watcher lives on this function's stack while the link is a singleton; left registered,
    // it would be called through a dangling pointer by a later sit answer.
    QM::QMRoomSessionLink::getInstance()->removeSitObserver(&watcher);
}

// Desk 255 means no desk. Treated as a real one it would set bit 7 of byte 31 (255 / 8 = 31, 255 %
// 8 = 7), so the bit update has to be skipped while the user's record still takes the value.
TEST_F(RoomSession, SitAnswerForDesk255ChangesNoBitAndOtherHandleCodesAreIgnored)
{
    connectSession();
    addUser(makeUser(7));
    deliver(102, 2, 50, sitBody(7, 255, 255, QM::USER_STATE_STAND, 1));
    EXPECT_TRUE(std::all_of(std::begin(session->deskStatus.bDeskPassBits), std::end(session->deskStatus.bDeskPassBits),
                            [](std::uint8_t b) { return b == 0; }));
    log.clear();
    // Code 49 is not the success code and the next message is too short for an answer. Neither may
    // move user 7 to desk 3 or raise an event.
    deliver(102, 2, 49, sitBody(7, 3, 1, QM::USER_STATE_SIT, 1));
    deliver(102, 2, 50, Bytes(8, 0));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(7)->deskNo, 255);
}

// The events repeat the answer, desk 4 and station 1, so observers can tell which seat became
// free. The stored record is set to 255 for both, which is how a user without a seat is kept.
TEST_F(RoomSession, StandUpMovesTheUserOffTheDeskAndTellsGameBeforeRoom)
{
    connectSession();
    addUser(makeUser(7, 4, 1, QM::USER_STATE_SIT));
    deliver(102, 3, 50, sitBody(7, 4, 1, QM::USER_STATE_STAND, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserUp(7,4,1,rec)", "room:UserUp(7,4,1,rec)"}));
    EXPECT_EQ(+user(7)->deskNo, 255);
    EXPECT_EQ(+user(7)->deskStation, 255);
    EXPECT_EQ(+user(7)->userState, QM::USER_STATE_STAND);
}

// Desk 6 and station 2 differ from the seat held before, so the result shows where each value
// comes from: the own record takes the answer's 6 and 2, whereas the table record for the same
// player is cleared to 255.
TEST_F(RoomSession, PlayersStandUpCopiesTheAnswerIntoTheOwnRecordAndSetsThePasswordBit)
{
    connectSession();
    addUser(makeUser(kMe, 4, 1, QM::USER_STATE_SIT));
    session->ownUser().deskNo = 4;
    session->ownUser().deskStation = 1;
    session->ownUser().userState = QM::USER_STATE_SIT;
    deliver(102, 1, 50, sitBody(kMe, 6, 2, QM::USER_STATE_STAND, 1));
    EXPECT_TRUE(session->isDeskPassword(6));
    EXPECT_EQ(+session->ownUser().deskNo, 6);
    EXPECT_EQ(+session->ownUser().deskStation, 2);
    EXPECT_EQ(+session->ownUser().userState, QM::USER_STATE_STAND);
    EXPECT_EQ(+user(kMe)->deskNo, 255) << "the table record leaves the desk whatever the answer says";
    EXPECT_EQ(+user(kMe)->deskStation, 255);

    deliver(102, 3, 50, sitBody(kMe, 6, 2, QM::USER_STATE_STAND, 0));
    EXPECT_FALSE(session->isDeskPassword(6)) << "a lock flag of 0 clears the bit";
}

// The short answer carries lock flag 1, so acting on it would show three ways: in the log, in the
// user's desk and in the password bit of desk 4. Only a whole answer is passed on, and for user
// 77, who is not in the table, it comes with a null record.
TEST_F(RoomSession, StandUpWithAShortBodyIsIgnoredAndOneForAStrangerCarriesNoRecord)
{
    connectSession();
    addUser(makeUser(7, 4, 1, QM::USER_STATE_SIT));
    Bytes shortAnswer = sitBody(7, 4, 1, QM::USER_STATE_STAND, 1);
    shortAnswer.pop_back();
    deliver(102, 1, 50, shortAnswer);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(7)->deskNo, 4);
    EXPECT_FALSE(session->isDeskPassword(4));

    deliver(102, 3, 50, sitBody(77, 4, 1, QM::USER_STATE_STAND));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserUp(77,4,1,null)", "room:UserUp(77,4,1,null)"}));
}

// The same message id serves for success and refusal; the handle code tells them apart. Code 53
// goes down the sit-error path, so the observers receive its text and user 7 keeps the seat.
TEST_F(RoomSession, RefusedStandUpIsASitErrorAndChangesNoRecord)
{
    connectSession();
    addUser(makeUser(7, 4, 1, QM::USER_STATE_SIT));
    deliver(102, 1, 53, sitBody(7, 4, 1, QM::USER_STATE_STAND, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:SitError", "room:SitError"}));
    EXPECT_EQ(roomObserver.lastText, "游戏桌密码错误,请在游戏设置中重新设置您的携带密码!");
    EXPECT_EQ(+user(7)->deskNo, 4);
}

TEST_F(RoomSession, SitErrorTellsGameBeforeRoom)
{
    connectSession();
    // The text comes from handle code 68 alone. Three bytes are no whole answer, but the error is
    // still reported because the body is not used.
    deliver(102, 8, 68, Bytes(3, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:SitError", "room:SitError"}));
    EXPECT_EQ(gameObserver.lastText, "桌子座位满了，无法分配座位给玩家");
}

// The user is marked as cut but not removed from the table, so the record stays there with its new
// state.
TEST_F(RoomSession, CutMarksTheUserAndTellsGameBeforeRoom)
{
    connectSession();
    addUser(makeUser(7, 4, 1, QM::USER_STATE_PLAYING));
    deliver(102, 7, 0, cutBody(7, 4, 1));
    EXPECT_EQ(+user(7)->userState, QM::USER_STATE_CUT);
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserCut(7,4,1)", "room:UserCut(7,4,1)"}));
}

TEST_F(RoomSession, CutOfAUserOutsideTheTableStillReachesTheObserversAndAShortOneIsIgnored)
{
    connectSession();
    const Bytes cut = cutBody(77, 2, 3);
    // The short message goes first. If it were accepted, the log would hold four entries instead
    // of the two raised by the whole one.
    const Bytes shortCut(cut.begin(), cut.end() - 1);
    deliver(102, 7, 0, shortCut);
    deliver(102, 7, 0, cut);
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserCut(77,2,3)", "room:UserCut(77,2,3)"}));
}

// Room observers are called while the record still exists, which is how the nickname can be read
// in the callback; removal follows. An observer that keeps the pointer would hold a record that
// has since left the table. A user who is not stored causes no event.
TEST_F(RoomSession, UserLeftShowsTheStoredRecordToRoomObserversOnlyThenRemovesIt)
{
    connectSession();
    addUser(makeUser(7, 255, 255, QM::USER_STATE_STAND, "leaver"));
    auto left = zeroed<QM::MSG_GR_R_UserLeft>();
    left.dwUserID = 7;
    deliver(102, 6, 0, bytesOf(left));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:UserLeft(7)"}));
    EXPECT_EQ(roomObserver.lastLeftNick, "leaver");
    EXPECT_EQ(user(7), nullptr);

    left.dwUserID = 8; // not in the table
    log.clear();
    deliver(102, 6, 0, bytesOf(left));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RoomSession, UserComeAddsTheRecordAndTellsRoomObservers)
{
    connectSession();
    deliver(102, 5, 0, bytesOf(makeUser(9, 255, 255, QM::USER_STATE_STAND, "x")));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:UserCome(9)"}));
    EXPECT_NE(user(9), nullptr);
    log.clear();
    deliver(102, 5, 0, Bytes(766, 0));
    EXPECT_TRUE(log.events.empty());
}

// The desk view is created before user 7 has a seat, so it must follow the table's later changes
// rather than keep a list taken at construction.
TEST_F(RoomSession, SeatChangesReachTheDeskViewsOfTheUserTable)
{
    connectSession();
    QM::QMGameTableUsersData desk(4);
    addUser(makeUser(7));
    deliver(102, 2, 50, sitBody(7, 4, 2, QM::USER_STATE_SIT));
    EXPECT_NE(desk.getUserByDeskStation(2), nullptr) << "a user who sat down later is in the desk's view";
    deliver(102, 1, 50, sitBody(7, 4, 2, QM::USER_STATE_STAND));
    EXPECT_EQ(desk.getUserByDeskStation(2), nullptr);
}

// ---- Queue sit ------------------------------------------------------------------------------------------------

Bytes queueBody(std::uint8_t desk, std::int32_t a, std::int32_t b, std::int32_t c, std::size_t size = 40)
{
    auto q = zeroed<QM::MSG_GR_QueueUserSit>();
    // The upper byte is filled with 0xAB so that a session reading the whole word, not just its
    // low byte, would report a wrong desk.
    q.dwDeskWord = 0xAB00u | desk;
    const std::int32_t ids[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // The values depend on the position: entry 1 carries 101 and 201. The test can thus tell
        // whether a user received the values of the right entry.
        q.entries[i] = {ids[i], 100 + i, 200 + i};
    }
    Bytes body = bytesOf(q);
    // Cuts or pads the record to the wanted length; 39 gives a body one byte short of the default
    // 40.
    body.resize(size, 0);
    return body;
}

// A user's station is the position in the message: 5 sits at 0, the player at 1 and 9 at 2. User 9
// is listed for the game observers although the table has no such record. Room observers get the
// desk and the number of users.
TEST_F(RoomSession, QueueSitWithThePlayerSeatsAllThreeAndListsThem)
{
    connectSession();
    addUser(makeUser(5));
    addUser(makeUser(kMe));
    deliver(102, 13, 0, queueBody(6, 5, kMe, 9));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:QueueUserSit(6,5@0,1001@1,9@2)", "room:QueueUserSit(6,3)"}));
    ASSERT_NE(user(kMe), nullptr);
    EXPECT_EQ(+user(kMe)->deskNo, 6);
    EXPECT_EQ(+user(kMe)->deskStation, 1);
    EXPECT_EQ(+user(kMe)->userState, QM::USER_STATE_ARGEE);
    EXPECT_EQ(+user(kMe)->contestValue3, 101);
    EXPECT_EQ(+user(kMe)->contestValue4, 201);
    EXPECT_EQ(+user(5)->deskStation, 0);
}

// When the player is not among the three ids, the message concerns another table. The observers
// are still called, but with an empty list, and the stored user 5 is not seated although that id
// is in the message.
TEST_F(RoomSession, QueueSitWithoutThePlayerListsNobodyAndChangesNothing)
{
    connectSession();
    addUser(makeUser(5));
    deliver(102, 13, 0, queueBody(6, 5, 6, 9));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:QueueUserSit(6)", "room:QueueUserSit(6,0)"}));
    EXPECT_EQ(+user(5)->deskNo, 255);
}

TEST_F(RoomSession, QueueSitShorterThanItsRecordIsIgnored)
{
    connectSession();
    addUser(makeUser(kMe));
    deliver(102, 13, 0, queueBody(6, 5, kMe, 9, 39));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(kMe)->deskNo, 255);
}

// ---- Agree, begin, end ----------------------------------------------------------------------------------------

TEST_F(RoomSession, AgreeMarksTheUserAtTheSeatAndReachesGameObserversEvenWithoutOne)
{
    // The user is looked up by desk and station, not by id. Station 0 of desk 2 is empty, so no
    // record changes, but the game observers still hear of it; the two-byte body is dropped.
    connectSession();
    addUser(makeUser(7, 2, 3, QM::USER_STATE_SIT));
    auto agree = zeroed<QM::tagMSG_GR_R_UserAgree>();
    agree.bDeskNO = 2;
    agree.bDeskStation = 3;
    deliver(103, 3, 0, bytesOf(agree));
    EXPECT_EQ(+user(7)->userState, QM::USER_STATE_ARGEE);
    agree.bDeskStation = 0;
    deliver(103, 3, 0, bytesOf(agree));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserAgree(2,3)", "game:UserAgree(2,0)"}));
    deliver(103, 3, 0, Bytes(2, 0));
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(RoomSession, GameBeginSetsEveryUserAtTheDeskPlaying)
{
    connectSession();
    addUser(makeUser(7, 4, 0, QM::USER_STATE_ARGEE));
    addUser(makeUser(8, 4, 1, QM::USER_STATE_SIT));
    addUser(makeUser(9, 5, 0, QM::USER_STATE_SIT));
    // The desk is the low byte of the handle code: 0x0304 gives 4. Users 7 and 8 switch to playing
    // from different states, while user 9 at desk 5 is left alone.
    deliver(103, 4, 0x0304, {});
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:GameBegin(4)"}));
    EXPECT_EQ(+user(7)->userState, QM::USER_STATE_PLAYING);
    EXPECT_EQ(+user(8)->userState, QM::USER_STATE_PLAYING);
    EXPECT_EQ(+user(9)->userState, QM::USER_STATE_SIT);
}

struct GameEndCase
{
    // Room rule bits decide whether the end of a game clears the desk: 0x40000 and 0x100000 do so,
    // 0x10000 and 0 leave everybody seated and playing.
    std::uint32_t rule;
    bool standsUp;
};

class RoomGameEnd : public RoomSessionTest, public ::testing::WithParamInterface<GameEndCase>
{};

TEST_P(RoomGameEnd, StandsEverybodyAtTheDeskUpAfterTheObserversInQueueAndContestRooms)
{
    connectSession();
    session->roomRule = GetParam().rule;
    addUser(makeUser(7, 4, 0, QM::USER_STATE_PLAYING));
    addUser(makeUser(8, 4, 1, QM::USER_STATE_PLAYING));
    int deskSeenByObserver = -1;
    // Reads the desk number during the callback. It must still be 4 there, so game observers can
    // look up who sat at the desk before the users are stood up.
    gameObserver.onGameEnd = [&] { deskSeenByObserver = user(7)->deskNo; };
    deliver(103, 5, 4, {});
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:GameEnd(4)"}));
    EXPECT_EQ(deskSeenByObserver, 4);
    for (int id : {7, 8}) {
        EXPECT_EQ(+user(id)->deskNo, GetParam().standsUp ? 255 : 4);
        EXPECT_EQ(+user(id)->deskStation, GetParam().standsUp ? 255 : (id == 7 ? 0 : 1));
        EXPECT_EQ(+user(id)->userState, GetParam().standsUp ? QM::USER_STATE_STAND : QM::USER_STATE_PLAYING);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RoomGameEnd,
                         ::testing::Values(GameEndCase{0x40000, true}, GameEndCase{0x100000, true},
                                           GameEndCase{0x10000, false}, GameEndCase{0, false}));

// ---- Points, instant update, bank -----------------------------------------------------------------------------

struct PointCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores, as GoogleTest demands.
    const char* name;
    std::uint32_t handle;
    Bytes body;
    std::int32_t userId;
    std::uint32_t rule;
    bool observed;
    // The four values below are the state expected after the message, not the amounts it carries.
    std::int64_t points;
    std::int64_t money;
    std::int64_t platformMoney;
    std::uint32_t wins;
};

Bytes pointValue(std::int32_t id, std::int64_t v)
{
    auto p = zeroed<QM::MSG_GR_R_UserPointValue>();
    p.dwUserID = id;
    p.iValue = v;
    return bytesOf(p);
}

Bytes pointDelta(std::int32_t id, std::int64_t dPoint, std::int64_t dMoney)
{
    auto p = zeroed<QM::MSG_GR_R_UserPoint>();
    p.dwUserID = id;
    p.dwPoint = dPoint;
    p.dwMoney = dMoney;
    // Four different counts, so that a mix-up between won, lost, drawn and cut games shows in the
    // record.
    p.bWinCount = 1;
    p.bLostCount = 2;
    p.bMidCount = 3;
    p.bCutCount = 4;
    return bytesOf(p);
}

class RoomUserPoint : public RoomSessionTest, public ::testing::WithParamInterface<PointCase>
{};

// The player starts with 100 points, 1000 coins (and 5000 in the platform record).
TEST_P(RoomUserPoint, ChangesTheRecordByHandleCodeAndTellsRoomBeforeGame)
{
    const PointCase& c = GetParam();
    connectSession();
    session->roomRule = c.rule;
    auto me = makeUser(kMe);
    me.points = 100;
    me.money = 1000;
    addUser(me);
    // Handle code 10 replaces the money, 11 replaces the points, and 0 adds the deltas and counts.
    // Another code changes no record but is still passed to the observers, room before game.
    deliver(103, 6, c.handle, c.body);
    if (c.observed) {
        const std::string size = std::to_string(c.body.size());
        EXPECT_EQ(log.events,
                  (std::vector<std::string>{"room:GamePoint(" + size + ")", "game:GamePoint(" + size + ")"}));
    } else {
        EXPECT_TRUE(log.events.empty());
    }
    EXPECT_EQ(+user(kMe)->points, c.points);
    EXPECT_EQ(+user(kMe)->money, c.money);
    EXPECT_EQ(+user(kMe)->winCount, c.wins);
    // The platform record follows the player's money unless the room rule holds 0x2000 or
    // 0x100000. For the delta case that is 5000 - 300 = 4700; with 0x2000 it stays at 5000 while
    // the table record still drops to 700.
    EXPECT_EQ(+QM::QMPlatformLogic::getInstance()->loginResult.money, c.platformMoney);
    if (c.observed && (c.handle == 0 || c.handle == 10 || c.handle == 11) && c.userId == kMe) {
        EXPECT_EQ(+session->ownUser().money, c.money) << "the own record is refreshed from the table";
    }
}

// The refused cases expect the starting values: 100 points, 1000 coins and 5000 in the platform
// record. The value -5 for code 11 shows that points are signed and not held at zero.
INSTANTIATE_TEST_SUITE_P(
    HandleCodes, RoomUserPoint,
    ::testing::Values(
        PointCase{"money", 10, pointValue(kPlayerId, 777), kPlayerId, 0, true, 100, 777, 777, 0},
        PointCase{"moneyNoPlatform", 10, pointValue(kPlayerId, 777), kPlayerId, 0x2000, true, 100, 777, 5000, 0},
        PointCase{"moneyContest", 10, pointValue(kPlayerId, 777), kPlayerId, 0x100000, true, 100, 777, 5000, 0},
        PointCase{"points", 11, pointValue(kPlayerId, -5), kPlayerId, 0, true, -5, 1000, 5000, 0},
        PointCase{"delta", 0, pointDelta(kPlayerId, 20, -300), kPlayerId, 0, true, 120, 700, 4700, 1},
        PointCase{"deltaNoPlatform", 0, pointDelta(kPlayerId, 20, -300), kPlayerId, 0x2000, true, 120, 700, 5000, 1},
        PointCase{"shortMoney", 10, Bytes(11, 0), kPlayerId, 0, false, 100, 1000, 5000, 0},
        PointCase{"shortDelta", 0, Bytes(68, 0), kPlayerId, 0, false, 100, 1000, 5000, 0},
        PointCase{"unknownUser", 10, pointValue(4242, 1), 4242, 0, false, 100, 1000, 5000, 0},
        PointCase{"otherCode", 7, Bytes(3, 0), kPlayerId, 0, true, 100, 1000, 5000, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RoomSession, DeltaPointsAddTheFourCountsInOrder)
{
    connectSession();
    addUser(makeUser(7));
    deliver(103, 6, 0, pointDelta(7, 1, 1));
    EXPECT_EQ(+user(7)->winCount, 1u);
    EXPECT_EQ(+user(7)->lostCount, 2u);
    EXPECT_EQ(+user(7)->midCount, 3u);
    EXPECT_EQ(+user(7)->cutCount, 4u);
}

// Works like a delta of points but in silence: 10 - 3 = 7 points and 10 + 40 = 50 coins. The own
// record is refreshed to 50, and the platform record grows by the delta to 5040, with no observer
// called.
TEST_F(RoomSession, InstantUpdateAddsBothDeltasWithoutAnyEvent)
{
    connectSession();
    auto me = makeUser(kMe);
    me.points = 10;
    me.money = 10;
    addUser(me);
    auto update = zeroed<QM::MSG_GR_R_InstantUpdate>();
    update.dwUserID = kMe;
    update.dwPoint = -3;
    update.dwMoney = 40;
    deliver(103, 10, 0, bytesOf(update));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(kMe)->points, 7);
    EXPECT_EQ(+user(kMe)->money, 50);
    EXPECT_EQ(+session->ownUser().money, 50);
    EXPECT_EQ(+QM::QMPlatformLogic::getInstance()->loginResult.money, 5040);
}

// Assistant id 3 moves money from hand to bank: 1000 - 300 = 700 and 50 + 300 = 350. Id 2 moves it
// back, and doing so twice gives 1300 and -250, so the bank amount is not held at zero. The own
// and platform records stay as they were, and id 4 changes nothing.
TEST_F(RoomSession, BankNoticeMovesTheAmountBetweenHandAndBankOfTheTableRecordOnly)
{
    connectSession();
    auto u = makeUser(kMe);
    u.money = 1000;
    u.bankMoney = 50;
    addUser(u);
    auto notice = zeroed<QM::MSG_GR_R_BankNotice>();
    notice.dwUserID = kMe;
    notice.iMoney = 300;
    deliver(107, 3, 0, bytesOf(notice));
    EXPECT_EQ(+user(kMe)->money, 700);
    EXPECT_EQ(+user(kMe)->bankMoney, 350);
    deliver(107, 2, 0, bytesOf(notice));
    deliver(107, 2, 0, bytesOf(notice));
    EXPECT_EQ(+user(kMe)->money, 1300);
    EXPECT_EQ(+user(kMe)->bankMoney, -250);
    EXPECT_EQ(+QM::QMPlatformLogic::getInstance()->loginResult.money, 5000);
    EXPECT_EQ(+session->ownUser().money, 0);
    deliver(107, 4, 0, bytesOf(notice));
    EXPECT_EQ(+user(kMe)->money, 1300);
    EXPECT_TRUE(log.events.empty());
}

// Being the player is not enough: without a record in the table, neither the own record nor the
// platform record may change. User 7 is stored, but gets messages one byte short.
TEST_F(RoomSession, NoticesForAUserOutsideTheTableOrOfTheWrongSizeChangeNothing)
{
    connectSession();
    addUser(makeUser(7));
    auto update = zeroed<QM::MSG_GR_R_InstantUpdate>();
    update.dwUserID = kMe; // the player, but not in the table
    update.dwMoney = 40;
    deliver(103, 10, 0, bytesOf(update));
    update.dwUserID = 7;
    Bytes shortUpdate = bytesOf(update);
    shortUpdate.pop_back();
    deliver(103, 10, 0, shortUpdate);
    auto notice = zeroed<QM::MSG_GR_R_BankNotice>();
    notice.dwUserID = 7;
    notice.iMoney = 300;
    Bytes shortNotice = bytesOf(notice);
    shortNotice.pop_back();
    deliver(107, 3, 0, shortNotice);
    notice.dwUserID = kMe;
    deliver(107, 3, 0, bytesOf(notice));
    deliver(103, 6, 0, pointDelta(kMe, 5, 5));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(7)->money, 0);
    EXPECT_EQ(+user(7)->bankMoney, 0);
    EXPECT_EQ(+session->ownUser().money, 0);
    EXPECT_EQ(+QM::QMPlatformLogic::getInstance()->loginResult.money, 5000);
}

// ---- Contests -------------------------------------------------------------------------------------------------

Bytes contestChange(std::int32_t id)
{
    auto c = zeroed<QM::tagMSG_GR_ContestChange>();
    c.dwUserID = id;
    // The server's rank counts from 0 and the record's from 1, so a 4 here is expected as contest
    // rank 5.
    c.iRankNum = 4;
    c.iContestValue1 = 11;
    c.iContestValue2 = 12;
    c.iContestValue3 = 13;
    c.iContestValue4 = 14;
    return bytesOf(c);
}

// Both records are updated, but the event is raised for the player's own change alone. A display
// of other users' ranks cannot rely on this callback.
TEST_F(RoomSession, ContestChangeUpdatesTheRecordAndTellsGameObserversOnlyForThePlayer)
{
    connectSession();
    addUser(makeUser(kMe));
    addUser(makeUser(7));
    deliver(103, 17, 0, contestChange(7));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(7)->contestRank, 5);
    EXPECT_EQ(+user(7)->contestValue1, 11);
    EXPECT_EQ(+user(7)->contestValue4, 14);
    deliver(103, 17, 0, contestChange(kMe));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:UserContest(1001)"}));
}

// The first message comes before the player is in the table and raises no event. The two short
// ones test both assistant ids, 17 and 23, against the same record size.
TEST_F(RoomSession, ContestChangeOutsideTheTableOrOfTheWrongSizeRaisesNothing)
{
    connectSession();
    deliver(103, 17, 0, contestChange(kMe)); // the player, but not in the table
    addUser(makeUser(kMe));
    Bytes shortChange = contestChange(kMe);
    shortChange.pop_back();
    deliver(103, 17, 0, shortChange);
    deliver(103, 23, 0, shortChange);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(kMe)->contestRank, 0);
}

// Assistant id 23 uses the same body as 17 but takes less from it: values 1 and 2 are sent as 11
// and 12 and still have to read 0 afterwards. No event is raised, even for the player.
TEST_F(RoomSession, ContestInitialValuesSetRankAndTheLastTwoValuesOnly)
{
    connectSession();
    addUser(makeUser(kMe));
    deliver(103, 23, 0, contestChange(kMe));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(kMe)->contestRank, 5);
    EXPECT_EQ(+user(kMe)->contestValue1, 0);
    EXPECT_EQ(+user(kMe)->contestValue2, 0);
    EXPECT_EQ(+user(kMe)->contestValue3, 13);
    EXPECT_EQ(+user(kMe)->contestValue4, 14);
}

// Over and info notices go to room observers first and then to game observers, whereas kick and
// wait-over reach game observers alone. The award of -1 passes through as a signed value, and the
// seven-byte info is dropped.
TEST_F(RoomSession, ContestNoticesReachTheirObserversInOrder)
{
    connectSession();
    auto over = zeroed<QM::tagMSG_GR_ContestAward>();
    over.iAward = -1;
    deliver(103, 20, 0, bytesOf(over));
    auto info = zeroed<QM::tagMSG_GR_I_ContestInfo>();
    info.iContestNum = 12;
    deliver(103, 25, 0, bytesOf(info));
    deliver(103, 21, 0, {});
    deliver(103, 22, 0, {});
    deliver(103, 25, 0, Bytes(7, 0));
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"room:ContestOver(-1)", "game:ContestOver(-1)", "room:ContestNotic(12)",
                                        "game:ContestNotic(12)", "game:ContestKick", "game:ContestWaitOver"}));
}

// The entries arrive as 1, 2, 3 and are handed over as 3, 2, 1, so an observer must not take the
// first element for the first one sent. Eleven bytes are less than one entry of 12 and raise
// nothing.
TEST_F(RoomSession, ContestAwardsAreListedInReverseOrder)
{
    connectSession();
    Bytes body;
    for (std::int32_t v : {1, 2, 3}) {
        QM::NET_ROOM_CONTEST_AWARD_RESULT award{{v, 0, 0}};
        const Bytes b = bytesOf(award);
        body.insert(body.end(), b.begin(), b.end());
    }
    deliver(103, 26, 0, body);
    deliver(103, 26, 0, Bytes(11, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:ContestAwards(3;2;1;)"}));
}

// The length must be a multiple of 12. Two entries make 24 bytes; 25, 30 and 35 are refused
// outright, and the exact 24 are then accepted.
TEST_F(RoomSession, ContestAwardsThatAreNotAWholeNumberOfEntriesAreIgnored)
{
    connectSession();
    Bytes body;
    for (std::int32_t v : {4, 5}) {
        QM::NET_ROOM_CONTEST_AWARD_RESULT award{{v, 0, 0}};
        const Bytes b = bytesOf(award);
        body.insert(body.end(), b.begin(), b.end());
    }
    // One to eleven bytes past the entries: none of them is a list, not even cut to its whole entries.
    for (std::size_t extra : {1u, 6u, 11u}) {
        Bytes longer = body;
        longer.resize(body.size() + extra, 9);
        deliver(103, 26, 0, longer);
    }
    EXPECT_TRUE(log.events.empty());
    deliver(103, 26, 0, body);
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:ContestAwards(5;4;)"}));
}

// ---- Desk manage ----------------------------------------------------------------------------------------------

TEST_F(RoomSession, ManageMessageLocksAndUnlocksTheDeskOfTheAssistantIdsLowByte)
{
    connectSession();
    // 260 is 0x0104, whose low byte is 4, so desk 4 is meant. Handle code 1 locks it, setting bit
    // 4 (0x10) of the first lock byte, and 2 unlocks it; the body plays no part.
    deliver(115, 260, 1, {});
    EXPECT_TRUE(session->isDeskLocked(4));
    EXPECT_EQ(session->deskStatus.bDeskLockBits[0], 0x10);
    deliver(115, 4, 2, Bytes(3, 0));
    EXPECT_FALSE(session->isDeskLocked(4));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:LockDesk(4)", "room:UnLockDesk(4)"}));
}

// ---- Private room ---------------------------------------------------------------------------------------------

TEST_F(RoomSession, PrivateRoomRecordIsCopiedFieldByFieldOnlyWithHandleCode1And28Bytes)
{
    connectSession();
    // Different values in the fields make a swapped copy visible. The record is 28 bytes long, and
    // the length has to match exactly, so one byte more is refused too.
    auto record = zeroed<QM::MSG_GR_R_WeiXinRoomInfo>();
    record.playCount = 3;
    record.totalCount = 8;
    record.reserved4 = 9;
    record.ownerUserId = 77;
    record.roomKey = 0xCAFEBABE;
    record.gameType = 0x11;
    record.reserved24 = 5;
    {
        velmora::test::LogCapture capture;
        // The log line is written before the handle code is checked, so it appears even though
        // code 0 means the record is not taken.
        deliver(121, 4, 0, bytesOf(record));
        EXPECT_TRUE(capture.contains("messageHead->bAssistantID======4=====0===="));
    }
    Bytes longer = bytesOf(record);
    longer.push_back(0);
    deliver(121, 4, 1, longer);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(session->WeiXinRoomInfo.totalCount, 0);

    deliver(121, 4, 1, bytesOf(record));
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:WeiXinGetRoom"}));
    EXPECT_EQ(session->WeiXinRoomInfo.playCount, 3);
    EXPECT_EQ(session->WeiXinRoomInfo.totalCount, 8);
    EXPECT_EQ(session->WeiXinRoomInfo.reserved4, 9);
    EXPECT_EQ(session->WeiXinRoomInfo.ownerUserId, 77u);
    EXPECT_EQ(session->WeiXinRoomInfo.roomKey, 0xCAFEBABEu);
    EXPECT_EQ(session->WeiXinRoomInfo.gameType, 0x11u);
    EXPECT_EQ(session->WeiXinRoomInfo.reserved24, 5u);
    // The number of rounds played is kept a second time outside the record and must be set from
    // the same message.
    EXPECT_EQ(session->playedRounds, 3);
}

TEST_F(RoomSession, DissolveMessagesReachGameObservers)
{
    connectSession();
    deliver(121, 1, 2, {});
    {
        velmora::test::LogCapture capture;
        deliver(121, 2, 0, Bytes{1, 3});
        EXPECT_TRUE(capture.contains("Again===Succes==1====3"));
    }
    // A vote needs two bytes, so this one leaves no entry between the reply and the two results.
    deliver(121, 2, 0, Bytes{1}); // no seat: no vote
    deliver(121, 3, 1, {});
    deliver(121, 3, 0, {});
    deliver(121, 7, 0, Bytes(44, 0));
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"game:AskDisMiss(2)", "game:DismissReply(1,3,2)", "game:DisMissResult(1)",
                                        "game:DisMissResult(0)", "game:OpenRoomFinish(44)"}));
}

// ---- Game frame and game messages -----------------------------------------------------------------------------

TEST_F(RoomSession, GameInfoNeedsItsThreeBytes)
{
    connectSession();
    deliver(150, 1, 0, Bytes{4, 22, 6, 9});
    deliver(150, 1, 0, Bytes{4, 22});
    EXPECT_EQ(log.events, (std::vector<std::string>{"game:GameInfo(4,22,6)"}));
}

// The session does not interpret these bodies: bytes and length arrive unchanged, and an empty
// game message is passed on as well. For main id 180 the assistant id goes along, so the game can
// tell its messages apart.
TEST_F(RoomSession, GameStationAndGameMessagesArePassedOnWhole)
{
    connectSession();
    deliver(150, 2, 0, Bytes{1, 2, 3});
    EXPECT_EQ(gameObserver.lastBody, (Bytes{1, 2, 3}));
    deliver(180, 59, 0, Bytes{9, 8});
    EXPECT_EQ(gameObserver.lastBody, (Bytes{9, 8}));
    deliver(180, 0, 0, {});
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"game:GameStation(3)", "game:GameMessage(59,2)", "game:GameMessage(0,0)"}));
}

TEST_F(RoomSession, ChatShorterThanItsTextOffsetIsIgnoredAndItsTextEndsWithinTheField)
{
    connectSession();
    // The text begins at byte 18, so a body of 18 bytes has no text and is dropped.
    deliver(150, 4, 0, Bytes(18, 'a'));
    EXPECT_TRUE(log.events.empty());

    // Of 600 bytes, 519 are taken: 18 before the text and 501 for it. The text reads as 500
    // characters, so it ends inside its field although the sender set no terminator.
    Bytes full(600, 'x'); // no terminator anywhere
    deliver(150, 4, 0, full);
    ASSERT_EQ(log.events, (std::vector<std::string>{"game:NormalTalk(519)"}));
    EXPECT_EQ(QM::recordText(gameObserver.lastTalk.szMessage).size(), 500u);

    // Two characters and again no terminator. The preceding message filled the field with x, so
    // text left over from it would show up behind "hi".
    Bytes shortChat(20, 0);
    shortChat[18] = 'h';
    shortChat[19] = 'i';
    deliver(150, 4, 0, shortChat);
    EXPECT_EQ(QM::recordText(gameObserver.lastTalk.szMessage), "hi");
}

TEST_F(RoomSession, MessagesWithoutARowAreIgnored)
{
    connectSession();
    addUser(makeUser(7, 1, 1, QM::USER_STATE_SIT));
    // The body is a valid sit answer for user 7. If one of these pairs were routed by mistake, an
    // event or a move to desk 2 would show it.
    for (auto [m, a] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {999, 1}, {100, 99}, {101, 9}, {102, 99}, {103, 99}, {107, 1}, {121, 99}, {150, 99}, {1, 1}}) {
        deliver(m, a, 1, sitBody(7, 2, 2, QM::USER_STATE_SIT));
    }
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(+user(7)->deskNo, 1);
}

TEST_F(RoomSession, EveryRoutedMessageIsLoggedByIdsButAProbeIsNot)
{
    connectSession();
    // Created after the connection is up, so that the connect message, which has main id 1 itself,
    // cannot upset the check on that id below.
    velmora::test::LogCapture capture;
    deliver(115, 3, 1);
    EXPECT_TRUE(capture.contains("==========mainid:115, assistid:3=========="));

    // A probe is answered by the reader and never queued; handed to the session anyway, it leaves no trace.
    QM::QMSocketMessage* probe = QM::QMSocketMessage::getMessage();
    ASSERT_NE(probe, nullptr);
    QM::tagNetMessageHead head{};
    head.uTotalSize = 20;
    head.bMainID = 1;
    head.bAssistantID = 1;
    ASSERT_TRUE(probe->setMessage(head, nullptr, 0));
    probe->status = QM::SocketStatus_Message;
    // Hands the message over directly, as the normal path through the reader would answer the
    // probe and not queue it. The test obtained the message and so releases it afterwards.
    session->onSocketMessage(probe);
    QM::QMSocketMessage::releaseMessage(probe);
    // The comma is needed: "mainid:1" alone would also match the logged "mainid:115".
    EXPECT_FALSE(capture.contains("mainid:1,"));
    EXPECT_EQ(log.events, (std::vector<std::string>{"room:LockDesk(3)"}));
}

// ---- Observers ------------------------------------------------------------------------------------------------

// Both orders of the set: the victim is called before the remover or not at all.
TEST_F(RoomSession, AnObserverRemovedDuringADispatchIsNotCalledAndOneAddedIsCalledFromTheNextOn)
{
    connectSession();
    // Changes the observer set from inside a callback: it takes one observer out and puts another
    // in while the session is still going through the set.
    struct Remover final : QM::IRoomMessageDelegate
    {
        QM::QMRoomLogic* s = nullptr;
        QM::IRoomMessageDelegate* victim = nullptr;
        QM::IRoomMessageDelegate* newcomer = nullptr;
        bool victimCalledFirst = false;
        const EventLog* victimLog = nullptr;
        void I_R_M_LockDesk(unsigned char) override
        {
            // After the first event the victim is cleared, so the second event passes here without
            // removing or adding anything again.
            if (victim == nullptr) {
                return;
            }
            // The set's order is not fixed, so the remover notes whether the victim's log already
            // holds this event. The expected count is then 1 or 0 accordingly.
            victimCalledFirst = !victimLog->events.empty();
            s->removeRoomObserver(victim);
            s->addRoomObserver(newcomer);
            victim = nullptr;
        }
    };
    // Each observer has its own log, since the test has to know who was called and not just how
    // often.
    EventLog victimLog, newcomerLog;
    RecordingRoomObserver victim(victimLog), newcomer(newcomerLog);
    session->removeRoomObserver(&roomObserver);
    Remover remover;
    remover.s = session;
    remover.victim = &victim;
    remover.newcomer = &newcomer;
    remover.victimLog = &victimLog;
    session->addRoomObserver(&victim);
    session->addRoomObserver(&remover);
    deliver(115, 1, 1, {});
    // The count must stay the same after the second event too, which proves that the removal lasts
    // beyond the dispatch in which it was made.
    EXPECT_EQ(victimLog.events.size(), remover.victimCalledFirst ? 1u : 0u)
        << "removed before its turn: not called for the rest of the event";
    EXPECT_TRUE(newcomerLog.events.empty()) << "added during the event: not called for it";
    deliver(115, 2, 1, {});
    EXPECT_EQ(victimLog.events.size(), remover.victimCalledFirst ? 1u : 0u);
    EXPECT_EQ(newcomerLog.events, (std::vector<std::string>{"room:LockDesk(2)"}));
    // Both observers are locals, and the session lives on after them, so they have to be taken out
    // before they go out of scope. The victim was already removed during the first event.
    session->removeRoomObserver(&remover);
    session->removeRoomObserver(&newcomer);
}

} // namespace
