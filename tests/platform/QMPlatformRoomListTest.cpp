/*
 * Tests the room list and game list requests on one session, along with the sit events that reach
 * the room request through QMRoomSessionLink and not from the peer. One screen takes the callbacks
 * of both requests as text, so news or a lost connection is recorded once per started request. The
 * room request takes its game and kind id from QMGameCreator. That object and the link are shared
 * singletons, so a test sets up the game it needs and TearDown removes the room connector.
 */
#include "platform/QMPlatformRoomList.h"

#include "platform/QMGameCreator.h"
#include "platform/QMPlatformGameList.h"
#include "platform/QMRoomSessionLink.h"
#include "tests/platform/PlatformSessionFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMGameCreator;
using QM::QMPlatformGameList;
using QM::QMPlatformRoomList;
using QM::QMRoomSessionLink;
using velmora::test::platform::Bytes;
using velmora::test::platform::bytesOf;
using velmora::test::platform::putU32;

// Used both as the game id in QMGameCreator and as the name id in game list records.
constexpr std::uint32_t kCardGame = 10100104;

// A single override of the news and disconnect callbacks serves both interfaces, so the recorded
// text does not tell which request made the call.
class ListScreen final : public QM::IQMPlatformRoomList, public QM::IQMPlatformGameList
{
public:
    std::vector<std::string> calls;
    void onPlatformRoomListCallback(bool success, const std::string& message) override
    {
        calls.push_back("rooms(" + std::to_string(success) + "," + message + ")");
    }
    void onPlatformRoomUserCountCallback(unsigned roomId, unsigned count) override
    {
        calls.push_back("roomCount(" + std::to_string(roomId) + "," + std::to_string(count) + ")");
    }
    void onRoomSitCallback(bool success, const std::string& message, int userId, unsigned char desk,
                           unsigned char seat) override
    {
        // std::to_string turns the unsigned char desk and seat into numbers, so a missing seat
        // reads 255 and not as a raw character.
        calls.push_back("sit(" + std::to_string(success) + "," + message + "," + std::to_string(userId) + "," +
                        std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void onPlatformGameListCallback(bool success, const std::string& message) override
    {
        calls.push_back("games(" + std::to_string(success) + "," + message + ")");
    }
    void onPlatformGameUserCountCallback(unsigned nameId, unsigned count) override
    {
        calls.push_back("gameCount(" + std::to_string(nameId) + "," + std::to_string(count) + ")");
    }
    void onPlatformDisConnectCallback(const std::string& message) override
    {
        calls.push_back("disconnect(" + message + ")");
    }
    void onPlatformNewsCallback(const std::string& message) override { calls.push_back("news(" + message + ")"); }
};

class PlatformRoomListTest : public velmora::test::platform::PlatformSessionTest
{
protected:
    void TearDown() override
    {
        rooms.stop();
        games.stop();
        // The connector set by the room login test captures a local variable by reference. An
        // empty function replaces it before another test could call it.
        QMRoomSessionLink::getInstance()->setRoomConnector({});
        velmora::test::platform::PlatformSessionTest::TearDown();
    }

    bool runUntilCalls(std::size_t n)
    {
        return frames.runUntil([&] { return screen.calls.size() >= n; });
    }

    ListScreen screen;
    QMPlatformRoomList rooms{&screen};
    QMPlatformGameList games{&screen};
};

TEST_F(PlatformRoomListTest, WithoutAKindIdTheRequestFailsWithoutTouchingTheNetwork)
{
    handshake();
    rooms.start();
    QMGameCreator::getInstance()->addGame(kCardGame, QMGameCreator::GAMETYPE_CARD, {}); // kind id 0 for now
    rooms.requestRoomList();
    QMGameCreator::getInstance()->setCurrentGame(1); // no current game: kind id -1
    rooms.requestRoomList();
    // Kind ids 0 and -1 are refused alike with one text. No frames run in between, so both answers
    // come from inside requestRoomList().
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"rooms(0,游戏id或kindid错误)", "rooms(0,游戏id或kindid错误)"}));
    EXPECT_TRUE(peer.silentFor(100ms));
}

TEST_F(PlatformRoomListTest, TheRoomListOfTheCurrentGameIsAnsweredAfterTheLastPacket)
{
    handshake();
    rooms.start();
    QMGameCreator::getInstance()->addGame(kCardGame, QMGameCreator::GAMETYPE_CARD, {});
    // The kind id is set on a game that was already added; without it the request would be refused
    // as in the test above.
    QMGameCreator::getInstance()->setGameKindId(kCardGame, 9);
    rooms.requestRoomList();
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 101u);
    EXPECT_EQ(sent->head.bAssistantID, 3u);
    Bytes expected;
    // The request body is the kind id followed by the game id, four bytes each.
    putU32(expected, 9);
    putU32(expected, kCardGame);
    EXPECT_EQ(sent->body, expected);

    // Room records start after 8 bytes, which are left zero here.
    Bytes body(8, 0);
    QM::tagComRoomInfo room{};
    room.uRoomID = 31;
    const Bytes one = bytesOf(room);
    body.insert(body.end(), one.begin(), one.end());
    // Handle code 10 marks the last packet, so this single packet already completes the list and
    // triggers the callback.
    ASSERT_TRUE(peer.sendMessage(101, 3, 10, body));
    ASSERT_TRUE(runUntilCalls(1));
    // The count message holds the room id and two numbers that are added up: 12 + 3 is reported as
    // 15.
    Bytes count;
    putU32(count, 31);
    putU32(count, 12);
    putU32(count, 3);
    ASSERT_TRUE(peer.sendMessage(101, 4, 0, count));
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"rooms(1,获取成功)", "roomCount(31,15)"}));
}

TEST_F(PlatformRoomListTest, TheGameListRequestAsksForTheListAndAnswersWithItsText)
{
    handshake();
    games.start();
    games.requestGameList();
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 101u);
    EXPECT_EQ(sent->head.bAssistantID, 1u);
    EXPECT_TRUE(sent->body.empty());
    QM::tagComNameInfo name{};
    name.uNameID = kCardGame;
    name.uKindID = 9;
    // The answer comes under assistant id 2 although the request used 1, and its records start at
    // the first byte, with no leading 8 bytes as in the room list.
    ASSERT_TRUE(peer.sendMessage(101, 2, 10, bytesOf(name)));
    ASSERT_TRUE(runUntilCalls(1));
    Bytes count;
    putU32(count, kCardGame);
    putU32(count, 20);
    putU32(count, 5);
    // Message 101/4 serves both lists. Handle code 2 makes it a game count, while the room test
    // sends 0; here 20 + 5 gives 25.
    ASSERT_TRUE(peer.sendMessage(101, 4, 2, count));
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"games(1,获取游戏列表成功)", "gameCount(10100104,25)"}));
}

TEST_F(PlatformRoomListTest, EveryStartedRequestReportsNewsAndTheLostConnection)
{
    handshake();
    rooms.start();
    games.start();
    Bytes news(18, 0);
    const std::string gbk = "\xCD\xA3\xB7\xFE"; // 停服, GBK
    news.insert(news.end(), gbk.begin(), gbk.end());
    news.push_back(0);
    ASSERT_TRUE(peer.sendMessage(103, 1, 0, news));
    // One news message gives two calls, one from each started request.
    ASSERT_TRUE(runUntilCalls(2));
    peer.close();
    ASSERT_TRUE(runUntilCalls(4));
    // Two further frames give a repeated report time to show up. Both requests deal with the same
    // loss, and each may report it only once.
    frames.runFrames(2);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"news(停服)", "news(停服)", "disconnect(网络断开连接)",
                                                      "disconnect(网络断开连接)"}));
    EXPECT_FALSE(session().isConnect());
}

struct SitCase
{
    // Becomes part of the test's name, so it must be unique and use only letters and digits.
    const char* name;
    // False passes a null answer to the link; the next field does the same for the user record.
    bool answer;
    bool user;
    // 255 means no desk, and likewise no seat in the next field.
    std::uint8_t desk;
    std::uint8_t seat;
    // An empty list means the screen must not be called at all, not even with a failure.
    std::vector<std::string> expected;
};

class RoomSitAnswer : public PlatformRoomListTest, public ::testing::WithParamInterface<SitCase>
{};

TEST_P(RoomSitAnswer, OnlyAWholeAnswerWithADeskAndASeatIsASit)
{
    // No handshake is needed, because the event is handed straight to the link and the callback is
    // made before dispatchUserSit() returns.
    rooms.start();
    const SitCase& c = GetParam();
    QM::QMRoomSitAnswer answer;
    answer.userId = 1001;
    answer.deskNo = c.desk;
    answer.deskStation = c.seat;
    QM::tagUserInfoStruct user{};
    user.userId = 1001;
    QMRoomSessionLink::getInstance()->dispatchUserSit(c.answer ? &answer : nullptr, c.user ? &user : nullptr);
    EXPECT_EQ(screen.calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, RoomSitAnswer,
                         ::testing::Values(SitCase{"Seated", true, true, 4, 2, {"sit(1,坐下成功,1001,4,2)"}},
                                           SitCase{"NoDesk", true, true, 255, 2, {}},
                                           SitCase{"NoSeat", true, true, 4, 255, {}},
                                           SitCase{"UserNotInTheTable", true, false, 4, 2, {}},
                                           SitCase{"NoAnswer", false, true, 4, 2, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlatformRoomListTest, ASitErrorIsReportedWithItsTextAndNoSeat)
{
    rooms.start();
    QMRoomSessionLink::getInstance()->dispatchSitError("游戏桌密码错误");
    // An error has no seat to report, so the user id is -1 and desk and seat are both 255.
    EXPECT_EQ(screen.calls, std::vector<std::string>{"sit(0,游戏桌密码错误,-1,255,255)"});
}

TEST_F(PlatformRoomListTest, AStoppedRequestHearsNoSitEvents)
{
    rooms.start();
    rooms.stop();
    QMRoomSessionLink::getInstance()->dispatchSitError("x");
    {
        // Destroyed without stop(), so the destructor itself must leave the link; otherwise the
        // next dispatch would call a dead object.
        QMPlatformRoomList gone(&screen);
        gone.start();
    }
    QMRoomSessionLink::getInstance()->dispatchSitError("y");
    EXPECT_TRUE(screen.calls.empty());
}

TEST_F(PlatformRoomListTest, RoomLoginRunsTheRoomSessionsConnector)
{
    // Without a connector there is nothing to run, so the login returns false.
    EXPECT_FALSE(rooms.requestRoomLogin()); // no room session yet
    int connects = 0;
    QMRoomSessionLink::getInstance()->setRoomConnector([&] {
        ++connects;
        return true;
    });
    EXPECT_TRUE(rooms.requestRoomLogin());
    // A count of 1 shows that the login ran the connector exactly once, and not merely that one
    // was set.
    EXPECT_EQ(connects, 1);
}

} // namespace
