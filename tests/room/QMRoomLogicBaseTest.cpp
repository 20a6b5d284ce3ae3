/*
 * Drives the room-entry, desk and room-list request objects against a scripted peer, checking the
 * frames they send and the callbacks they make. The recording owners turn callbacks into strings,
 * so comparing one vector checks order, arguments and the absence of extra calls. A typical test
 * adds a room, runs enterRoom, perhaps acceptLogin, then either reads requests with nextSent or
 * feeds answers with deliver. The session, room table, user table and platform logic are shared
 * state reached outside the request objects, so set-up there has to come before the request that
 * reads it.
 */
#include "room/QMRoomLogicBase.h"

#include "common/util/MD5_CTX.h"
#include "platform/QMPlatformRoomList.h"
#include "room/QMRoomDeskLogic.h"
#include "tests/room/RoomTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora::test::room;
using QM::QMRoomLogicBase;

// The expected callback texts spell this ID out as 42, so changing it here means changing those
// strings too.
constexpr std::uint32_t kRoomId = 42;
constexpr std::uint32_t kNameId = 10100104;

// Every callback of the room-entry logic, as text.
class EntryOwner final : public QM::IQMRoomLogicBase
{
public:
    void onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override
    {
        // std::to_string takes the bool as an int, so success reads as 1 or 0 in the expected
        // texts.
        calls.push_back("login(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + ")");
    }
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char desk,
                           unsigned char seat) override
    {
        // Desk and seat are promoted to int, so they print as numbers: an invalid seat shows up as
        // 255, not as a raw character.
        calls.push_back("sit(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + "," +
                        std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                unsigned char desk) override
    {
        calls.push_back("queue(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + "," +
                        std::to_string(desk) + ")");
    }
    void onRoomSitUpCallback(bool success, const std::string& message, unsigned char desk, unsigned char seat) override
    {
        calls.push_back("up(" + std::to_string(success) + "," + message + "," + std::to_string(desk) + "," +
                        std::to_string(seat) + ")");
    }
    void onRoomUserCome(int id) override { calls.push_back("come(" + std::to_string(id) + ")"); }
    void onRoomUserLeft(int id) override { calls.push_back("left(" + std::to_string(id) + ")"); }
    void onRoomDisConnect(const std::string& message) override { calls.push_back("disconnect(" + message + ")"); }
    void onPlatformRoomPassEnter(bool success, unsigned int roomID) override
    {
        calls.push_back("password(" + std::to_string(success) + "," + std::to_string(roomID) + ")");
    }

    // Holds the calls in arrival order. Tests clear it between phases, because they compare the
    // whole vector and earlier calls would otherwise count.
    std::vector<std::string> calls;
};

// Records the desk object's callbacks. The user-count callback has no arguments, so "count" tells
// that something changed but not at which desk.
class DeskOwner final : public QM::IQMRoomDeskLogic
{
public:
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char desk,
                           unsigned char seat) override
    {
        calls.push_back("sit(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + "," +
                        std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void onRoomDeskLock(unsigned char desk) override { calls.push_back("lock(" + std::to_string(desk) + ")"); }
    void onRoomDeskUnLock(unsigned char desk) override { calls.push_back("unlock(" + std::to_string(desk) + ")"); }
    void onRoomUserCome(int id) override { calls.push_back("come(" + std::to_string(id) + ")"); }
    void onRoomUserLeft(int id) override { calls.push_back("left(" + std::to_string(id) + ")"); }
    void onRoomDeskUserCountChanged() override { calls.push_back("count"); }

    std::vector<std::string> calls;
};

// Fixture with a started room logic on top of the room session. The logic is constructed together
// with the fixture, before SetUp, but start() waits until the base set-up has run.
class RoomEntry : public RoomSessionTest
{
protected:
    void SetUp() override
    {
        RoomSessionTest::SetUp();
        logic.start();
    }
    void TearDown() override
    {
        // Stops the logic before the base is torn down, the reverse of SetUp.
        logic.stop();
        RoomSessionTest::TearDown();
    }

    // A room of the room table served by the peer.
    QM::tagComRoomInfo& addRoom(std::uint32_t minMoney = 0, std::uint32_t maxMoney = 0, std::uint32_t seats = 4)
    {
        auto room = zeroed<QM::tagComRoomInfo>();
        room.uNameID = kNameId;
        room.uRoomID = kRoomId;
        room.deskPeopleCount = seats;
        room.deskCount = 10;
        // Address and port are the scripted peer's, so a login to this room connects to the test
        // itself.
        room.serverPort = peer.port();
        QM::setRecordText(room.serverAddress, peer.address());
        room.minMoney = minMoney;
        room.maxMoney = maxMoney;
        room.roomRule = 0x10000;
        QM::QMRoomInfoModule::getInstance()->addRoom(&room);
        // Gives out the record found in the table, not the local one, so a test can still change
        // the room afterwards, as FailedConnectReportsNetworkFailure does with the port.
        return *QM::QMRoomInfoModule::getInstance()->findRoom(kRoomId);
    }

    // requestLogin, the handshake and the room login request on the wire; the login answer is the test's.
    void enterRoom(std::uint32_t seed = 4242)
    {
        // A failed ASSERT in this helper leaves the helper but not the calling test, which then
        // runs on.
        ASSERT_TRUE(logic.requestLogin(kRoomId));
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.sendMessage(1, 2, 0, connectBody(seed)));
        // The room login goes out after the handshake has been handled, and handling happens while
        // frames run, hence the wait before the request is read.
        ASSERT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
        // Taking the login request off the wire here means that a test's next nextSent() returns
        // the frame of its own request.
        auto login = nextSent();
        ASSERT_TRUE(login);
        ASSERT_EQ(login->head.bMainID, 100u);
        ASSERT_EQ(login->head.bAssistantID, 5u);
        // The unary plus makes a plain value of the field, so EXPECT_EQ need not bind a reference
        // into the record, which a packed field would not allow.
        EXPECT_EQ(+recordFrom<QM::MSG_GR_S_RoomLogon>(login->body).uNameID, kNameId);
    }

    // The login answer with the own record at the given desk and seat, then the login finish.
    void acceptLogin(std::uint8_t desk = QM::kInvalidDeskNo, std::uint8_t seat = QM::kInvalidDeskStation)
    {
        auto result = zeroed<QM::MSG_GR_R_LogonResult>();
        result.pUserInfoStruct = makeUser(kMe, desk, seat, QM::USER_STATE_SIT);
        ASSERT_TRUE(peer.sendMessage(100, 2, 1, bytesOf(result)));
        ASSERT_TRUE(peer.sendMessage(101, 1, 0, bytesOf(makeUser(kMe, desk, seat, QM::USER_STATE_SIT))));
        deliver(100, 4);
    }

    // Declared before logic, which keeps a pointer to it: members are destroyed in reverse order,
    // so the owner outlives the logic.
    EntryOwner owner;
    QMRoomLogicBase logic{&owner};
};

struct MoneyCase
{
    std::uint32_t minMoney;
    // Zero means no upper limit: with 0 a balance of 1'000'000'000'000 is accepted. A minMoney of
    // 0 is still a limit and refuses -5.
    std::uint32_t maxMoney;
    // Signed and 64 bits wide, so that the cases can hold both a negative balance and one beyond
    // 32 bits.
    std::int64_t money;
    const char* refusal; // null: accepted
};

class RoomEntryMoney : public RoomEntry, public ::testing::WithParamInterface<MoneyCase>
{};

TEST_P(RoomEntryMoney, RefusesMoneyOutsideTheRoomsLimitsWithoutConnecting)
{
    const MoneyCase& c = GetParam();
    addRoom(c.minMoney, c.maxMoney);
    // The balance is taken from the platform login result, so it has to be set before
    // requestLogin.
    QM::QMPlatformLogic::getInstance()->loginResult.money = c.money;
    // A leftover user, so that the empty user table checked on acceptance proves a clearing and
    // not just a table that was empty before.
    addUser(makeUser(5));
    const bool accepted = logic.requestLogin(kRoomId);
    if (c.refusal != nullptr) {
        EXPECT_FALSE(accepted);
        // The refusal is reported from within requestLogin, with room 0 and not the requested 42.
        EXPECT_EQ(owner.calls, (std::vector<std::string>{std::string("login(0,") + c.refusal + ",0)"}));
        EXPECT_FALSE(session->socketLogic().connection().hasReader());
        EXPECT_EQ(session->getCurrentRoom(), nullptr);
    } else {
        EXPECT_TRUE(accepted);
        // Acceptance just starts the connect. The login callback follows when the peer has
        // answered, so nothing is recorded yet.
        EXPECT_TRUE(owner.calls.empty());
        EXPECT_TRUE(peer.accept());
        ASSERT_NE(session->getCurrentRoom(), nullptr);
        EXPECT_EQ(session->getCurrentRoom()->uRoomID, kRoomId);
        EXPECT_EQ(session->roomRule, 0x10000u);
        EXPECT_EQ(logic.roomID(), kRoomId);
        EXPECT_EQ(QM::QMUserInfoModule::getInstance()->size(), 0u) << "the user table is emptied for the new room";
    }
}

// The pairs sit on both sides of each limit and show that the limits themselves are allowed: 999
// fails and 1000 passes for a minimum of 1000, 5001 fails and 5000 passes for a maximum of 5000.
// The texts name the limit, not the player's balance.
INSTANTIATE_TEST_SUITE_P(Limits, RoomEntryMoney,
                         ::testing::Values(MoneyCase{1000, 0, 999, "您的金币小于1000, 不能进入房间, 请到商店充值。"},
                                           MoneyCase{1000, 0, 1000, nullptr},
                                           MoneyCase{0, 0, -5, "您的金币小于0, 不能进入房间, 请到商店充值。"},
                                           MoneyCase{0, 0, 1'000'000'000'000, nullptr},
                                           MoneyCase{0, 5000, 5001, "您的金币大于5000, 不能进入房间,超过最大买入。"},
                                           MoneyCase{0, 5000, 5000, nullptr}));

TEST_F(RoomEntry, UnknownRoomIsRefusedWithTheStoredRoomId)
{
    // No room was added, so 7 is not in the table. The callback carries the logic's own room ID,
    // still 0, and not the 7 asked for.
    EXPECT_FALSE(logic.requestLogin(7));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(0,房间Id错误,0)"}));
}

TEST_F(RoomEntry, RunsFromRequestLoginToSeatedAtTheFirstFreeSeat)
{
    addRoom();
    enterRoom();
    acceptLogin();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(1,连接成功,42)"}));
    EXPECT_TRUE(session->isLogin());

    // Desk 3: seat 0 playing, seat 1 watching, seat 2 agreed; the first free seat is 1.
    addUser(makeUser(5, 3, 0, QM::USER_STATE_PLAYING));
    addUser(makeUser(6, 3, 1, QM::USER_STATE_WATCH));
    addUser(makeUser(7, 3, 2, QM::USER_STATE_ARGEE));
    // With a desk alone, the logic looks for the seat itself in the user table.
    logic.requestSit(3);
    auto sit = nextSent();
    ASSERT_TRUE(sit);
    EXPECT_EQ(sit->head.bMainID, 102u);
    EXPECT_EQ(sit->head.bAssistantID, 2u);
    // Desk and seat take one byte each and the password starts at index 2. That leaves 61 bytes,
    // room for the 60 bytes of text seen in the desk tests and an ending zero.
    ASSERT_EQ(sit->body.size(), 63u);
    EXPECT_EQ(sit->body[0], 3);
    EXPECT_EQ(sit->body[1], 1);
    EXPECT_EQ(sit->body[2], 0) << "no desk password";

    owner.calls.clear();
    deliver(102, 2, 50, sitBody(kMe, 3, 1, QM::USER_STATE_SIT));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(1,坐下成功,42,3,1)"}));
}

TEST_F(RoomEntry, LoginFinishWithAnExistingSeatReportsSeatedInsteadOfLoggedIn)
{
    addRoom();
    enterRoom();
    // The own record already holds desk 3, seat 1, so the finish yields one sit callback and no
    // login callback.
    acceptLogin(3, 1);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(1,坐下成功,42,3,1)"}));
}

TEST_F(RoomEntry, RefusedLoginReportsTheSessionsText)
{
    addRoom();
    enterRoom();
    deliver(100, 3, 9);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(0,帐号正在使用,42)"}));
}

TEST_F(RoomEntry, FailedConnectReportsNetworkFailure)
{
    auto& room = addRoom();
    room.serverPort = velmora::test::ScriptedPeer::unusedPort();
    // requestLogin still returns true for a dead port: the failure becomes known later, while
    // frames run, and arrives through the callback.
    ASSERT_TRUE(logic.requestLogin(kRoomId));
    ASSERT_TRUE(frames.runUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(0,网络连接失败,42)"}));
}

TEST_F(RoomEntry, ConnectWithoutACurrentRoomReportsNoRoom)
{
    // Connecting the session directly skips requestLogin, which would have set the current room.
    // The handshake then succeeds with no room to log in to.
    ASSERT_TRUE(session->connect(peer.address(), peer.port()));
    ASSERT_TRUE(peer.accept());
    deliver(1, 2, 0, connectBody(5));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(0,房间信息为空,0)"}));
}

TEST_F(RoomEntry, SitErrorCarriesRoomIdMinusOne)
{
    addRoom();
    enterRoom();
    deliver(102, 8, 51);
    // 4294967295 is -1 turned into an unsigned int, and 255,255 stands for no desk and no seat.
    // The desk object reports the real room ID for the same message.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(0,坐下此位置失败,游戏已经开始了!,4294967295,255,255)"}));
}

TEST_F(RoomEntry, PlayersSitAnswerWithoutAUserRecordFailsAndClosesTheRoom)
{
    addRoom();
    enterRoom();
    // The room is closed by the answer, so no marker can follow it.
    ASSERT_TRUE(peer.sendMessage(102, 2, 50, sitBody(kMe, 3, 1, QM::USER_STATE_SIT)));
    ASSERT_TRUE(frames.runUntil([&] { return !owner.calls.empty(); }));
    // The answer named desk 3, seat 1, but acceptLogin was not run and no record for kMe exists.
    // The failure therefore carries 255,255, though still the real room ID.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(0,坐下失败,42,255,255)"}));
    EXPECT_FALSE(session->isConnect());
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(RoomEntry, OtherUsersSitAnswerIsNotTheOwnersAndAnyStandUpIsReported)
{
    addRoom();
    enterRoom();
    // User 5 is in the table, so the silence after the sit answer comes from the ID not being kMe
    // and not from a missing record.
    addUser(makeUser(5, 255, 255));
    deliver(102, 2, 50, sitBody(5, 3, 1, QM::USER_STATE_SIT));
    EXPECT_TRUE(owner.calls.empty());
    deliver(102, 1, 50, sitBody(5, 3, 1, QM::USER_STATE_STAND));
    // Same message and code as before, but desk 255 is not a desk, and that turns the report into
    // a failure.
    deliver(102, 1, 50, sitBody(5, 255, 2, QM::USER_STATE_STAND));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"up(1,站起成功,3,1)", "up(0,站起失败,255,2)"}));
}

TEST_F(RoomEntry, QueueAnswersAreReportedByDeskAndPlayer)
{
    addRoom();
    enterRoom();
    // Builds a queue answer for a desk. The first entry decides whether the player is among the
    // queued users, since 5 and 6 are others.
    auto queue = [](std::uint8_t desk, std::int32_t first) {
        auto q = zeroed<QM::MSG_GR_QueueUserSit>();
        q.dwDeskWord = desk;
        q.entries[0].dwUserID = first;
        q.entries[1].dwUserID = 5;
        q.entries[2].dwUserID = 6;
        return bytesOf(q);
    };
    deliver(102, 13, 0, queue(4, kMe));
    deliver(102, 13, 0, queue(4, 9));
    // The player is in this queue, yet the report is the desk error: an invalid desk outweighs a
    // matching entry.
    deliver(102, 13, 0, queue(255, kMe));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"queue(1,成功进入游戏,42,4)", "queue(0,未发现玩家,42,4)",
                                                     "queue(0,座位号错误,42,255)"}));
}

TEST_F(RoomEntry, JoinQueueAndQuickSitGoOutWithoutABody)
{
    addRoom();
    enterRoom();
    logic.requestJoinQueue();
    logic.requestQuickSit();
    // Naming the seat sends the request as given, 2 and 3, without a search for a free one.
    logic.requestSit(2, 3);
    auto queue = nextSent();
    auto quick = nextSent();
    auto sit = nextSent();
    ASSERT_TRUE(queue && quick && sit);
    EXPECT_EQ(queue->head.bAssistantID, 11u);
    EXPECT_TRUE(queue->body.empty());
    EXPECT_EQ(quick->head.bAssistantID, 27u);
    EXPECT_TRUE(quick->body.empty());
    EXPECT_EQ(sit->body[0], 2);
    EXPECT_EQ(sit->body[1], 3);
}

TEST_F(RoomEntry, UsersComingAndGoingAndTheLostConnectionAreReported)
{
    addRoom();
    enterRoom();
    deliver(102, 5, 0, bytesOf(makeUser(8)));
    auto left = zeroed<QM::MSG_GR_R_UserLeft>();
    left.dwUserID = 8;
    deliver(102, 6, 0, bytesOf(left));
    peer.close();
    // The loss of the connection is noticed while frames run, so the test waits for the third call
    // before comparing.
    ASSERT_TRUE(frames.runUntil([&] { return owner.calls.size() == 3; }));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"come(8)", "left(8)", "disconnect(网络断开连接)"}));
}

struct FreeSeatCase
{
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::uint32_t seats;
    std::vector<QM::tagUserInfoStruct> users;
    int expectedSeat; // -1: nothing sent, "房间没有空座"
};

class RoomEntryFreeSeat : public RoomEntry, public ::testing::WithParamInterface<FreeSeatCase>
{};

TEST_P(RoomEntryFreeSeat, SitsAtTheLowestSeatNoSeatedUserHolds)
{
    const FreeSeatCase& c = GetParam();
    addRoom(0, 0, c.seats);
    enterRoom();
    for (const auto& u : c.users) {
        addUser(u);
    }
    logic.requestSit(3);
    // Sends a frame in any case, so nextSent has something to return when requestSit sent nothing.
    // Assistant ID 27 coming first then proves that no sit request went out.
    logic.requestQuickSit(); // marker
    auto first = nextSent();
    ASSERT_TRUE(first);
    if (c.expectedSeat < 0) {
        EXPECT_EQ(first->head.bAssistantID, 27u) << "no sit request";
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(0,房间没有空座,42,3,255)"}));
    } else {
        ASSERT_EQ(first->head.bAssistantID, 2u);
        EXPECT_EQ(first->body[1], c.expectedSeat);
    }
}

// A watcher leaves the seat free while a cut user keeps it: with seat 0 cut and seat 1 seated,
// seat 2 is chosen. A user at desk 4 does not block seat 0 of desk 3, and a desk with no seats
// counts as full.
INSTANTIATE_TEST_SUITE_P(
    Desks, RoomEntryFreeSeat,
    ::testing::Values(
        FreeSeatCase{"lookerSeatIsFree",
                     3,
                     {makeUser(5, 3, 0, QM::USER_STATE_PLAYING), makeUser(6, 3, 1, QM::USER_STATE_WATCH)},
                     1},
        FreeSeatCase{
            "cutUserHoldsSeat", 3, {makeUser(5, 3, 0, QM::USER_STATE_CUT), makeUser(6, 3, 1, QM::USER_STATE_SIT)}, 2},
        FreeSeatCase{
            "fullDesk", 2, {makeUser(5, 3, 0, QM::USER_STATE_SIT), makeUser(6, 3, 1, QM::USER_STATE_ARGEE)}, -1},
        FreeSeatCase{"otherDeskDoesNotCount", 2, {makeUser(5, 4, 0, QM::USER_STATE_SIT)}, 0},
        // A server seat beyond the desk is skipped rather than written outside the seat list.
        FreeSeatCase{"seatBeyondTheDeskIsSkipped",
                     2,
                     {makeUser(5, 3, 200, QM::USER_STATE_SIT), makeUser(6, 3, 0, QM::USER_STATE_SIT)},
                     1},
        FreeSeatCase{"noSeats", 0, {}, -1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RoomEntry, FirstFreeSeatWithoutACurrentRoomReportsNoRoom)
{
    // Without a login there is no room to give the number of seats. The callback repeats the
    // requested desk, with room 0 and seat 255.
    logic.requestSit(5);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"sit(0,房间信息为空,0,5,255)"}));
}

// ---- Room password check on the platform connection ---------------------------------------------------------

TEST_F(RoomEntry, RoomPasswordCheckSendsTheDigestAndReportsTheAnswer)
{
    velmora::test::ScriptedPeer platformPeer;
    // Points the platform connection at the second peer. Both variables have to be set before
    // reload(), and reload() has to run before connect().
    setEnv("VELMORA_PLATFORM_HOST", "127.0.0.1");
    setEnv("VELMORA_PLATFORM_PORT", std::to_string(platformPeer.port()));
    reload();
    QM::QMPlatformLogic* platform = QM::QMPlatformLogic::getInstance();
    const QM::MSG_GP_R_LoginResult saved = platform->loginResult; // connect() keeps it
    ASSERT_TRUE(platform->connect());
    ASSERT_TRUE(platformPeer.accept());
    ASSERT_TRUE(platformPeer.sendMessage(1, 0, 0, connectBody(99999)));
    ASSERT_TRUE(frames.runUntil([&] { return platform->isConnect(); }));
    platform->loginResult = saved;

    logic.requestRoomPasword(77, "secret");
    std::optional<velmora::test::ScriptedPeer::Message> check;
    // Skips messages with main ID 1 that come ahead of the check. The loop also ends when no
    // message is read, and the assertion below then fails.
    do {
        check = platformPeer.readMessage();
    } while (check && check->head.bMainID == 1);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->head.bMainID, 101u);
    EXPECT_EQ(check->head.bAssistantID, 6u);
    ASSERT_EQ(check->body.size(), 54u);
    const auto request = recordFrom<QM::MSG_GP_S_CheckRoomPasswd>(check->body);
    EXPECT_EQ(+request.uRoomID, 77u);
    // The password travels as its MD5 text, not as typed, unlike the desk password in the desk
    // tests.
    EXPECT_EQ(QM::recordText(request.szMD5Pass), QM::MD5_CTX::MD5String("secret"));

    // One byte for success, then the room ID in four bytes with the lowest first: 77, 0, 0, 0 is
    // 77.
    ASSERT_TRUE(platformPeer.sendMessage(101, 6, 0, Bytes{1, 77, 0, 0, 0}));
    ASSERT_TRUE(frames.runUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"password(1,77)"}));
    // Closing first lets the reader finish. The wait then makes sure it has ended before the local
    // peer goes away, as the platform logic lives on after this test.
    platform->close();
    EXPECT_TRUE(platform->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
}

// ---- Desk logic -----------------------------------------------------------------------------------------------

class DeskLogic : public RoomEntry
{};

TEST_F(DeskLogic, MadeWithoutACurrentRoomUsesRoomIdZeroAndSaysSo)
{
    // Has to exist before the desk object, whose constructor writes the message looked for below.
    velmora::test::LogCapture capture;
    DeskOwner deskOwner;
    QM::QMRoomDeskLogic desk(&deskOwner);
    EXPECT_EQ(desk.roomID(), 0u);
    EXPECT_TRUE(capture.contains("without a current room"));
    desk.requestSit(1, "pw");
    EXPECT_EQ(deskOwner.calls, (std::vector<std::string>{"sit(0,房间信息为空,0,1,255)"}));
}

TEST_F(DeskLogic, SitsWithTheDeskPasswordAsTypedAndReportsWithTheRealRoomId)
{
    addRoom(0, 0, 2);
    enterRoom();
    acceptLogin();
    DeskOwner deskOwner;
    // Made after enterRoom, because the object takes its room ID from the current room when
    // constructed.
    QM::QMRoomDeskLogic desk(&deskOwner);
    desk.start();
    EXPECT_EQ(desk.roomID(), kRoomId);

    addUser(makeUser(5, 6, 0, QM::USER_STATE_SIT));
    // The room has two seats and user 5 holds seat 0 of desk 6, so seat 1 is sent.
    desk.requestSit(6, "open sesame");
    // Seventy characters, to show the cut to 60 in the frame read as second.
    desk.requestSit(1, 1, std::string(70, 'p'));
    auto first = nextSent();
    auto second = nextSent();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body[0], 6);
    EXPECT_EQ(first->body[1], 1);
    EXPECT_EQ(QM::recordText(recordFrom<QM::MSG_GR_S_UserSit>(first->body).szPassword), "open sesame");
    EXPECT_EQ(QM::recordText(recordFrom<QM::MSG_GR_S_UserSit>(second->body).szPassword), std::string(60, 'p'));

    addUser(makeUser(6, 6, 1, QM::USER_STATE_SIT));
    // Users 5 and 6 now fill both seats, so the request ends in a callback.
    desk.requestSit(6, "");
    EXPECT_EQ(deskOwner.calls, (std::vector<std::string>{"sit(0,房间没有空座,42,6,255)"}));

    deskOwner.calls.clear();
    // Puts user 9 in the table, since sit answers for unknown users are passed over.
    addUser(makeUser(9));
    deliver(102, 2, 50, sitBody(9, 2, 0, QM::USER_STATE_SIT));
    deliver(102, 2, 50, sitBody(kMe, 2, 1, QM::USER_STATE_SIT));
    deliver(102, 1, 50, sitBody(9, 2, 0, QM::USER_STATE_STAND));
    deliver(102, 8, 52);
    // No body is sent with 115: desk 3 comes from the second argument, and the code picks lock for
    // 1 and unlock for 0.
    deliver(115, 3, 1);
    deliver(115, 3, 0);
    // Another user's sit or stand-up gives "count", while the player's own sit gives the sit
    // callback alone. The fixture's own logic hears these messages too, but reports to owner.
    EXPECT_EQ(deskOwner.calls,
              (std::vector<std::string>{"count", "sit(1,坐下成功,42,2,1)", "count",
                                        "sit(0,坐下此位置失败,下次动作快一点喔!,42,255,255)", "lock(3)", "unlock(3)"}));

    // The player's answer without a seat, or for a user outside the table, says nothing; comings and goings do.
    deskOwner.calls.clear();
    deliver(102, 2, 50, sitBody(kMe, 2, 255, QM::USER_STATE_SIT));
    deliver(102, 2, 50, sitBody(4242, 2, 3, QM::USER_STATE_SIT));
    deliver(102, 5, 0, bytesOf(makeUser(12)));
    auto left = zeroed<QM::MSG_GR_R_UserLeft>();
    left.dwUserID = 12;
    deliver(102, 6, 0, bytesOf(left));
    EXPECT_EQ(deskOwner.calls, (std::vector<std::string>{"come(12)", "left(12)"}));
    desk.stop();
}

TEST_F(DeskLogic, PasswordIsCutOnACharacterBoundary)
{
    addRoom();
    enterRoom();
    // 59 ASCII bytes and a three-byte character: the character does not fit into 60 bytes and is left out whole.
    const std::string password = std::string(59, 'a') + "码";
    // 59 + 3 is 62 bytes, two too many. A plain cut at 60 would leave the first byte of the
    // character behind, which is not valid text.
    QMRoomLogicBase::sendSitRequest(1, 1, password);
    auto sit = nextSent();
    ASSERT_TRUE(sit);
    EXPECT_EQ(QM::recordText(recordFrom<QM::MSG_GR_S_UserSit>(sit->body).szPassword), std::string(59, 'a'));
}

// ---- The platform's room list request object through the room session ----------------------------------------

class RoomListOwner final : public QM::IQMPlatformRoomList
{
public:
    void onRoomSitCallback(bool success, const std::string& message, int userId, unsigned char desk,
                           unsigned char seat) override
    {
        // The third value here is a user ID, where the other two owners record a room ID.
        calls.push_back("sit(" + std::to_string(success) + "," + message + "," + std::to_string(userId) + "," +
                        std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    std::vector<std::string> calls;
};

TEST_F(RoomEntry, PlatformRoomListConnectsTheCurrentRoomAndHearsItsSitAnswers)
{
    RoomListOwner listOwner;
    QM::QMPlatformRoomList list(&listOwner);
    list.start();
    // requestRoomLogin takes no room, so the current one has to be set first. The pointer stays
    // valid because addRoom returns the table's record.
    session->setCurrentRoom(&addRoom());
    ASSERT_TRUE(list.requestRoomLogin());
    ASSERT_TRUE(peer.accept());
    deliver(1, 2, 0, connectBody(1));
    addUser(makeUser(5));
    deliver(102, 2, 50, sitBody(5, 3, 2, QM::USER_STATE_SIT));
    deliver(102, 2, 50, sitBody(6, 3, 1, QM::USER_STATE_SIT)); // not in the table: no callback
    deliver(102, 8, 60);
    // User 5 is not kMe and is still reported, so this object passes on the sits of other known
    // users. A refusal names no user, hence -1.
    EXPECT_EQ(listOwner.calls,
              (std::vector<std::string>{"sit(1,坐下成功,5,3,2)", "sit(0,您正在游戏中...,-1,255,255)"}));
    list.stop();
}

} // namespace
