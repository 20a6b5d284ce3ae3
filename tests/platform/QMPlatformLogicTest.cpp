/*
 * Drives the platform session against a test peer: the peer's messages go in, and the tests check
 * the events recorded, the tables filled and the messages sent back. A connection has two stages.
 * After open() the link exists, but the session counts as connected once the server's connect
 * message has supplied the check code, which handshake() includes. The check code, the room and
 * game tables, the game registry and the web session token live outside the session, so several
 * tests check when they are emptied and when they are kept.
 */
#include "platform/QMPlatformLogic.h"

#include "platform/QMGameCreator.h"
#include "platform/QMGamesInfoModule.h"
#include "platform/QMRoomInfoModule.h"
#include "tests/platform/PlatformSessionFixture.h"
#include "tests/support/LogCapture.h"

#include "common/config/PlatformConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QM::QMPlatformLogic;
using QM::QMSocketProtocolData;
using velmora::test::platform::Bytes;
using velmora::test::platform::bytesOf;
using velmora::test::platform::connectBody;
using velmora::test::platform::putU32;

class PlatformLogicTest : public velmora::test::platform::PlatformSessionTest
{};

// ---- Check code ------------------------------------------------------------------------------------------------

struct CheckCodeCase
{
    std::uint32_t seed;
    std::int64_t key;
    std::int64_t divisor;
    std::int32_t expected;
};

class CheckCodeRule : public ::testing::TestWithParam<CheckCodeCase>
{};

// The first row shows the plain case: (71000 - 1000) / 7 = 10000.
TEST_P(CheckCodeRule, SeedMinusKeyOverDivisorInSignedSixtyFourBitsKeepsTheLowThirtyTwo)
{
    const CheckCodeCase& c = GetParam();
    EXPECT_EQ(QMPlatformLogic::checkCodeOf(c.seed, c.key, c.divisor), c.expected);
}

// The row with seed 0xFFFFFFFF and divisor 1 gives -1 for a signed seed too; the row with divisor
// 3 tells the readings apart, since -1 / 3 would be 0. In the last row 5 minus the smallest 64-bit
// number is 2^63 + 5, whose low 32 bits are 5.
INSTANTIATE_TEST_SUITE_P(
    Seeds, CheckCodeRule,
    ::testing::Values(CheckCodeCase{71000, 1000, 7, 10000},
                      // Truncation toward zero: -999 / 7 = -142 (not -143).
                      CheckCodeCase{1, 1000, 7, -142},
                      // A negative 64-bit quotient keeps its low 32 bits: (0 - 5872041396) / 13 = -451695492.
                      CheckCodeCase{0, 5872041396, 13, -451695492},
                      // The seed is unsigned: 0xFFFFFFFF is 4294967295, not -1.
                      CheckCodeCase{0xFFFFFFFFu, 0, 1, -1}, CheckCodeCase{0xFFFFFFFFu, 0, 3, 1431655765},
                      // A quotient beyond 32 bits: (4294967295 + 2^33) / 1 wraps to its low word.
                      CheckCodeCase{0xFFFFFFFFu, -(std::int64_t{1} << 33), 1, -1},
                      // No key makes the subtraction overflow.
                      CheckCodeCase{5, INT64_MIN, 1, 5}));

TEST_F(PlatformLogicTest, ASevenByteConnectMessageIsIgnored)
{
    open();
    Bytes seven = connectBody(kSeed);
    // Cuts one byte from a body that is otherwise correct, so its length alone makes it invalid.
    seven.pop_back();
    deliver(1, 0, 0, seven);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(QMSocketProtocolData::PlatformCheckCode.load(), QMSocketProtocolData::kNoCheckCode);
    EXPECT_FALSE(session().isConnect());
    // Nothing leaves the client before the handshake.
    EXPECT_EQ(session().login("player", "0123456789abcdef0123456789abcdef", 0), 0);
    EXPECT_TRUE(peer.silentFor(100ms));
}

TEST_F(PlatformLogicTest, TheEightByteConnectMessageSetsTheCheckCodeThatEveryMessageThenCarries)
{
    open();
    // The connect message is not tied to one assistant id: it is 7 here and 0 in the reconnect
    // test.
    ASSERT_TRUE(peer.sendMessage(1, 7, 0, connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    EXPECT_EQ(QMSocketProtocolData::PlatformCheckCode.load(), kCheckCode);
    EXPECT_TRUE(session().isConnect());
    EXPECT_EQ(session().serverAddress(), "127.0.0.1");
    EXPECT_EQ(session().serverPort(), peer.port());

    EXPECT_GT(session().sendData(133, 0, "12345678", 8), 0);
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 133u);
    EXPECT_EQ(sent->head.bHandleCode, 0u);
    // The session keeps the code signed and the message head carries it unsigned; the cast
    // compares the same 32 bits.
    EXPECT_EQ(sent->head.bCheckCode, static_cast<std::uint32_t>(kCheckCode));
    EXPECT_EQ(sent->body, Bytes({'1', '2', '3', '4', '5', '6', '7', '8'}));
}

TEST_F(PlatformLogicTest, ConnectEmptiesTheRoomAndGameTablesButKeepsTheOnlineCount)
{
    // The tables are filled before connecting, so that the connect has something to empty.
    QM::tagComRoomInfo room{};
    room.uRoomID = 3;
    QM::QMRoomInfoModule::getInstance()->addRoom(&room);
    QM::QMRoomInfoModule::getInstance()->setOnlineUserCount(17);
    QM::tagComKindInfo kind{};
    kind.uKindID = 4;
    QM::QMGamesInfoModule::getInstance()->addGameKind(&kind);
    QM::tagComNameInfo name{};
    name.uNameID = 5;
    QM::QMGamesInfoModule::getInstance()->addGameName(&name);

    // The peer has sent no connect message yet, so it is connecting itself that empties the
    // tables, not the handshake.
    open();
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
    EXPECT_EQ(QM::QMGamesInfoModule::getInstance()->getGameKindCount(), 0u);
    EXPECT_EQ(QM::QMGamesInfoModule::getInstance()->getGameNameCount(), 0);
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getOnlineUserCount(), 17u);
    // Connecting does not reset this count, so the test puts it back to zero itself.
    QM::QMRoomInfoModule::getInstance()->setOnlineUserCount(0);
}

TEST_F(PlatformLogicTest, TheCheckCodeOfTheLastConnectMessageLastsUntilTheNextOne)
{
    handshake();
    session().close();
    frames.runFrames(2);
    open(); // a reconnect: the old code stays until the server's new connect message
    EXPECT_EQ(QMSocketProtocolData::PlatformCheckCode.load(), kCheckCode);
    EXPECT_FALSE(session().isConnect());
    // A seed higher by 35 raises the code by 35 / 7 = 5, so the new code cannot be mistaken for
    // the one kept from the first connection.
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed + 7 * 5)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    EXPECT_EQ(QMSocketProtocolData::PlatformCheckCode.load(), kCheckCode + 5);
}

TEST_F(PlatformLogicTest, CloseDropsEverySelectorAndRaisesNoDisconnect)
{
    handshake();
    // One selector is registered by itself and the next comes attached to a request. Both count,
    // which gives 2, and close() must drop both kinds.
    session().addEventSelector(133, 0, [](QM::QMSocketMessage*) { return true; });
    session().sendData(121, 21, nullptr, 0, [](QM::QMSocketMessage*) { return true; });
    EXPECT_EQ(session().socketLogic().selectorCount(), 2u);
    session().close();
    EXPECT_EQ(session().socketLogic().selectorCount(), 0u);
    EXPECT_FALSE(session().isConnect());
    EXPECT_TRUE(peer.waitForClientClose());
    // Lets a late event show itself. A close by this side stays silent, whereas a close by the
    // peer raises DisConnect.
    frames.runFrames(3);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PlatformLogicTest, ARefusedConnectReportsAFailedConnectAndStaysDisconnected)
{
    peer.closeListener();
    // True means that the attempt was started. With nobody listening, the failure arrives later as
    // Connect(0), so callers cannot take this result for a connection.
    ASSERT_TRUE(session().connect());
    ASSERT_TRUE(runUntilEvent("Connect(0)"));
    EXPECT_FALSE(session().isConnect());
}

// ---- Login -----------------------------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, LoginSendsTheWholeRecordWithTheAgreedFieldsAndNoSecretInTheLog)
{
    handshake();
    // Capturing starts before the login, so the lines written while it is sent can be searched
    // below for the password digest and the client token.
    velmora::test::LogCapture log;
    const std::string digest = "e10adc3949ba59abbe56e057f20f883e";
    // The result counts the whole message: a head of 20 bytes, which is the full size of an empty
    // heartbeat, and a record of 440.
    EXPECT_EQ(session().login("player1", digest, 10100104), 460);
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 100u);
    EXPECT_EQ(sent->head.bAssistantID, 1u);
    ASSERT_EQ(sent->body.size(), sizeof(QM::MSG_GP_S_LoginByName));
    QM::MSG_GP_S_LoginByName request;
    // The body is a plain byte vector, so the record is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&request, sent->body.data(), sizeof request);
    EXPECT_EQ(+request.uVersion, 4u);
    EXPECT_EQ(QM::recordText(request.szName), "player1");
    EXPECT_EQ(QM::recordText(request.szClientToken), QM::getClientToken());
    EXPECT_EQ(QM::recordText(request.szClientToken).size(), 121u);
    EXPECT_EQ(QM::recordText(request.szMD5Pass), digest);
    EXPECT_EQ(QM::recordText(request.szMachineCode).size(), 9u);
    EXPECT_EQ(QM::recordText(request.szCPUID).size(), 9u);
    EXPECT_EQ(QM::recordText(request.szHardID).size(), 7u);
    EXPECT_EQ(QM::recordText(request.szIDCardNo), "*");
    EXPECT_EQ(QM::recordText(request.szMobileVCode), "*");
    EXPECT_EQ(+request.iClientFixed, QM::getClientFixed());
    EXPECT_EQ(+request.iUserID, -1);
    // The sender clears the record before filling it: every byte after a text's terminator is zero.
    for (std::size_t i = 4 + 7; i < 68; ++i) {
        // The version takes bytes 0 to 3 and the seven letters of the name bytes 4 to 10, so the
        // check begins at the terminator, byte 11.
        ASSERT_EQ(sent->body[i], 0) << i;
    }
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(digest), std::string::npos) << line;
        EXPECT_EQ(line.find(QM::getClientToken()), std::string::npos) << line;
    }
}

TEST_F(PlatformLogicTest, LoginNameGoesOutAsGbk)
{
    handshake();
    session().login("张三", "e10adc3949ba59abbe56e057f20f883e", 0);
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    QM::MSG_GP_S_LoginByName request;
    std::memcpy(&request, sent->body.data(), sizeof request);
    // The two characters leave as two bytes each, D5 C5 and C8 FD, so the name is converted before
    // it is written into the record.
    EXPECT_EQ(QM::recordText(request.szName), "\xD5\xC5\xC8\xFD");
}

struct LoginReply
{
    // Also becomes the test's name, so it must be unique and may hold letters, digits and
    // underscores but no spaces.
    const char* name;
    std::uint32_t assistantId;
    std::uint32_t handleCode;
    std::size_t bodySize;
    const char* expectedEvent; // "" = ignored
    bool stored;               // loginResult replaced
};

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the one from the session fixture.
class PlatformLoginReply : public PlatformLogicTest, public ::testing::WithParamInterface<LoginReply>
{};

TEST_P(PlatformLoginReply, IsHandledByItsHandleCodeAndSize)
{
    handshake();
    std::memset(&session().loginResult, 0, sizeof session().loginResult);
    // The old result is user 5 and the reply carries user 77, so this one field shows afterwards
    // whether the record was replaced.
    session().loginResult.userId = 5;
    const LoginReply& r = GetParam();
    Bytes body(r.bodySize, 0);
    // The user id is the first field, low byte first, so 77 in byte 0 of a zeroed body reads as
    // 77. The empty body has no byte to write to.
    if (r.bodySize >= 4) {
        body[0] = 77; // userId 77
    }
    deliver(100, r.assistantId, r.handleCode, body);
    if (std::string(r.expectedEvent).empty()) {
        EXPECT_TRUE(recorder.events.empty());
    } else {
        EXPECT_EQ(recorder.events, std::vector<std::string>{r.expectedEvent});
    }
    EXPECT_EQ(+session().loginResult.userId, r.stored ? 77 : 5);
}

// Handle code 1 means success and needs exactly 1167 bytes; at 1166 or 1168 there is neither an
// event nor a change to the stored record. Codes 3 and 5 are reported as Login(0,code) whatever
// the body and leave the record alone. Assistant ids 5 and 6 both carry replies, while 7 with a
// perfect body does not.
INSTANTIATE_TEST_SUITE_P(Replies, PlatformLoginReply,
                         ::testing::Values(LoginReply{"SuccessWithTheWholeRecord", 5, 1, 1167, "Login(1,1)", true},
                                           LoginReply{"SuccessOnTheSecondAssistant", 6, 1, 1167, "Login(1,1)", true},
                                           LoginReply{"SuccessOneByteShortIsIgnored", 5, 1, 1166, "", false},
                                           LoginReply{"SuccessOneByteLongIsIgnored", 5, 1, 1168, "", false},
                                           LoginReply{"WrongPasswordWithAnyBody", 5, 3, 1167, "Login(0,3)", false},
                                           LoginReply{"WrongPasswordWithoutBody", 5, 3, 0, "Login(0,3)", false},
                                           LoginReply{"UnknownCode", 5, 5, 0, "Login(0,5)", false},
                                           LoginReply{"OtherAssistantIsNoReply", 7, 1, 1167, "", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlatformLogicTest, AfterADisconnectTheSessionIsNotConnectedButKeepsItsLogin)
{
    handshake();
    // A zeroed record is enough, since the handle code and the size decide about success.
    deliver(100, 5, 1, Bytes(1167, 0));
    ASSERT_TRUE(session().isLogin());
    peer.close();
    ASSERT_TRUE(runUntilEvent("DisConnect"));
    EXPECT_FALSE(session().isConnect());
    // The two flags are independent: after a lost connection isLogin() stays true, so it says
    // nothing about whether data can be sent.
    EXPECT_TRUE(session().isLogin());
}

// The login answer's web session token: held for the web sender while the session lasts, not left in the record.
TEST_F(PlatformLogicTest, TheLoginsWebSessionTokenIsHeldUntilTheSessionEnds)
{
    handshake();
    Bytes body(sizeof(QM::MSG_GP_R_LoginResult), 0);
    const std::string token = "00112233445566778899aabbccddeeff";
    // The token is written at the field's own offset into a zeroed body, so no other field is set.
    std::copy(token.begin(), token.end(), body.begin() + offsetof(QM::MSG_GP_R_LoginResult, szWebSession));
    deliver(100, 5, 1, body);
    ASSERT_TRUE(session().isLogin());
    EXPECT_EQ(QM::PlatformConfig::webSessionToken(), token);
    EXPECT_EQ(QM::recordText(session().loginResult.szWebSession), "") << "no copy in the login record";
    peer.close();
    ASSERT_TRUE(runUntilEvent("DisConnect"));
    EXPECT_EQ(QM::PlatformConfig::webSessionToken(), "") << "the token ends with the session";

    // The disconnect has already cleared the token, so it is set again to test the other way a
    // session ends, a close from this side.
    QM::PlatformConfig::setWebSessionToken(token);
    session().close();
    EXPECT_EQ(QM::PlatformConfig::webSessionToken(), "") << "closing the session ends it too";
}

// ---- Registration ----------------------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, RegistrationRecordCarriesKindTextsAndAgentNumber)
{
    handshake();
    // The agent number is passed as text and travels as an integer: "1234" arrives as 1234.
    session().regist(QM::kRegisterAccount, 10100104, "", "newbie", "c4ca4238a0b923820dcc509a6f75849b", "1234");
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 99u);
    EXPECT_EQ(sent->head.bAssistantID, 0u);
    ASSERT_EQ(sent->body.size(), 202u);
    QM::tagMSG_GP_SR_Register request;
    std::memcpy(&request, sent->body.data(), sizeof request);
    EXPECT_EQ(+request.bRegisterFlag, 1);
    EXPECT_EQ(+request.bRegisterKind, 1);
    EXPECT_EQ(QM::recordText(request.szSerialNumber), "");
    EXPECT_EQ(QM::recordText(request.szName), "newbie");
    EXPECT_EQ(QM::recordText(request.szMD5Pass), "c4ca4238a0b923820dcc509a6f75849b");
    EXPECT_EQ(+request.iResultValue, 0);
    EXPECT_EQ(+request.iAgentID, 1234);

    // The text is read as a leading number: without digits it gives 0, reading stops at the first
    // other character, so "12x" gives 12, and a leading space is skipped.
    for (auto [agent, number] : {std::pair<const char*, int>{"", 0}, {"abc", 0}, {"12x", 12}, {" 7", 7}}) {
        session().regist(QM::kRegisterAccount, 0, "", "n", "p", agent);
        auto again = peer.readMessage();
        ASSERT_TRUE(again);
        std::memcpy(&request, again->body.data(), sizeof request);
        EXPECT_EQ(+request.iAgentID, number) << agent;
    }
}

TEST_F(PlatformLogicTest, RegistrationReplyOfTheWrongSizeIsIgnored)
{
    handshake();
    // The record has 202 bytes, so these two bodies miss it by one byte on either side. The reply
    // accepted below shows that the event carries the handle code, here 2.
    deliver(99, 0, 1, Bytes(201, 0));
    deliver(99, 0, 1, Bytes(203, 0));
    EXPECT_TRUE(recorder.events.empty());
    deliver(99, 3, 2, Bytes(202, 0)); // any assistant id
    EXPECT_EQ(recorder.events, std::vector<std::string>{"Regist(2)"});
}

// ---- Lists -----------------------------------------------------------------------------------------------------

Bytes kinds(std::initializer_list<std::uint32_t> ids)
{
    // Records are laid end to end with no count in front, so the receiver has to work out their
    // number from the size of the body.
    Bytes b;
    for (std::uint32_t id : ids) {
        QM::tagComKindInfo kind{};
        kind.uKindID = id;
        const Bytes one = bytesOf(kind);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// In each pair the name id comes first and the kind id second.
Bytes names(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> nameAndKind)
{
    Bytes b;
    for (auto [nameId, kindId] : nameAndKind) {
        QM::tagComNameInfo name{};
        name.uNameID = nameId;
        name.uKindID = kindId;
        const Bytes one = bytesOf(name);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

Bytes rooms(std::initializer_list<std::uint32_t> ids)
{
    Bytes b(8, 0xEE); // the prefix the client skips
    for (std::uint32_t id : ids) {
        QM::tagComRoomInfo room{};
        room.uRoomID = id;
        // Derived from the id so that rooms differ: room 2 gets port 4002.
        room.serverPort = 4000 + static_cast<std::int32_t>(id);
        QM::setRecordText(room.serverAddress, "127.0.0.1");
        const Bytes one = bytesOf(room);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// Each record is three 32-bit numbers, an id and two counts, which makes 12 bytes. A body of 11
// bytes therefore holds no record at all.
Bytes counts(std::initializer_list<std::array<std::uint32_t, 3>> records)
{
    Bytes b;
    for (const auto& r : records) {
        putU32(b, r[0]);
        putU32(b, r[1]);
        putU32(b, r[2]);
    }
    return b;
}

TEST_F(PlatformLogicTest, GameKindsAreStoredWholeRecordsOnlyAndRaiseNothing)
{
    handshake();
    Bytes body = kinds({1, 2});
    body.resize(body.size() + 76, 0xAB); // a partial third record
    // Handle code 10 marks the last packet for names and rooms, but for kinds even that code
    // raises no event. The 76 extra bytes do not make a third record, so the count stays 2.
    deliver(101, 1, 10, body);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(QM::QMGamesInfoModule::getInstance()->getGameKindCount(), 2u);
}

TEST_F(PlatformLogicTest, GameNamesFillTheTablesTheRegistryAndTheLastPacketRaisesGameList)
{
    handshake();
    // Registered before the names arrive, because a kind id can be stored only for a game that
    // already has an entry.
    QM::QMGameCreator::getInstance()->addGame(10100104, QM::QMGameCreator::GAMETYPE_CARD, {});
    // Handle code 0 means that more packets follow: the name is stored, but no event is raised
    // yet.
    deliver(101, 2, 0, names({{10100001, 3}}));
    EXPECT_TRUE(recorder.events.empty());
    Bytes last = names({{10100104, 9}, {10100002, 3}});
    last.resize(last.size() + 145, 0); // the remainder is ignored
    deliver(101, 2, 10, last);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"GameList"});
    // One name from the first packet and two from the last make 3, so a later packet adds to the
    // table and does not replace it.
    EXPECT_EQ(QM::QMGamesInfoModule::getInstance()->getGameNameCount(), 3);
    // The game is current since its registration, and its kind 9 came from the name record, so the
    // session passes kinds on to the registry.
    EXPECT_EQ(QM::QMGameCreator::getInstance()->getCurrentGameKindID(), 9u);
}

struct RoomPacket
{
    const char* name;
    Bytes body;
    std::uint32_t handleCode;
    // The number of rooms expected in the table after the packet.
    std::size_t rooms;
    std::vector<std::string> events;
};

class PlatformRoomPacket : public PlatformLogicTest, public ::testing::WithParamInterface<RoomPacket>
{};

TEST_P(PlatformRoomPacket, StoresWholeRoomsAndRaisesRoomListOnlyForTheLastPacket)
{
    handshake();
    const RoomPacket& p = GetParam();
    deliver(101, 3, p.handleCode, p.body);
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), p.rooms);
    EXPECT_EQ(recorder.events, p.events);
}

// Works on its own copy and appends filler bytes, to imitate a packet that ends in the middle of a
// record.
Bytes withTail(Bytes b, std::size_t extra)
{
    b.resize(b.size() + extra, 0x11);
    return b;
}

// Rooms are counted in whole records after the 8-byte prefix, so 238 extra bytes add none. A
// packet with nothing but the prefix is valid: it stores no room, yet with code 10 it still raises
// RoomList. Seven bytes do not even hold the prefix, so that packet is ignored and raises nothing
// despite its code.
INSTANTIATE_TEST_SUITE_P(Packets, PlatformRoomPacket,
                         ::testing::Values(RoomPacket{"TwoRoomsNotLast", rooms({1, 2}), 0, 2, {}},
                                           RoomPacket{"TwoRoomsLast", rooms({1, 2}), 10, 2, {"RoomList"}},
                                           RoomPacket{
                                               "PartialRoomIsCut", withTail(rooms({1}), 238), 10, 1, {"RoomList"}},
                                           RoomPacket{"OnlyThePrefixLast", rooms({}), 10, 0, {"RoomList"}},
                                           RoomPacket{"ShorterThanThePrefix", Bytes(7, 0), 10, 0, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlatformLogicTest, RoomListRequestEmptiesTheRoomTableAndSendsKindAndName)
{
    handshake();
    // Puts one room into the table first; otherwise the later count of 0 would prove nothing.
    deliver(101, 3, 10, rooms({1}));
    recorder.events.clear();
    session().getRoomList(9, 10100104);
    // The peer has not answered, so the table is emptied when the request is made. Until the new
    // list arrives there are no rooms to find.
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
    auto sent = peer.readMessage();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 101u);
    EXPECT_EQ(sent->head.bAssistantID, 3u);
    // The order on the wire is kind id, then name id, the same as the order of the arguments.
    Bytes expected;
    putU32(expected, 9);
    putU32(expected, 10100104);
    EXPECT_EQ(sent->body, expected);
}

TEST_F(PlatformLogicTest, PeopleCountsOfKnownRoomsAreStoredAndUnknownRoomsSkipped)
{
    handshake();
    // Counts are stored into rooms that already exist, so the room list has to come first.
    deliver(101, 3, 10, rooms({5, 6}));
    recorder.events.clear();
    // Unknown room 99 stands between two known ones to show that it is passed over alone and the
    // records after it are still read. Handle code 0 makes the ids room ids.
    deliver(101, 4, 0, counts({{5, 10, 2}, {99, 1, 1}, {6, 3, 4}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"RoomUserCount(5,10,2)", "RoomUserCount(6,3,4)"}));
    EXPECT_EQ(+QM::QMRoomInfoModule::getInstance()->findRoom(5)->peopleCount, 10u);
    EXPECT_EQ(+QM::QMRoomInfoModule::getInstance()->findRoom(5)->peopleCount2, 2u);
}

TEST_F(PlatformLogicTest, PeopleCountsOfGamesArePassedOnEachAndShortBodiesIgnored)
{
    handshake();
    // Handle code 1 makes the ids game ids. They are passed on without a lookup: this test puts
    // neither game into a table. The 11 extra bytes are one short of a third record and are
    // dropped.
    deliver(101, 4, 1, withTail(counts({{10100104, 7, 1}, {3, 0, 0}}), 11));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"GameUserCount(10100104,7,1)", "GameUserCount(3,0,0)"}));
    recorder.events.clear();
    // Eleven bytes are one short of a single record, so neither form of the message raises an
    // event.
    deliver(101, 4, 1, Bytes(11, 0));
    deliver(101, 4, 0, Bytes(11, 0));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PlatformLogicTest, RoomPasswordAnswerMustBeFiveBytes)
{
    handshake();
    // The answer is one byte followed by a 32-bit number, 1 + 4 = 5 bytes, and both values appear
    // in the event.
    Bytes answer{1};
    putU32(answer, 42);
    ASSERT_TRUE(peer.sendMessage(101, 6, 0, answer));
    ASSERT_TRUE(runUntilEvent("RoomPassword(1,42)"));
    recorder.events.clear();
    recorder.events.clear();
    // Six bytes now, and four in the second message: the size must match exactly, and a longer
    // body is not cut to fit.
    answer.push_back(0);
    deliver(101, 6, 0, answer);
    deliver(101, 6, 0, Bytes(4, 1));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PlatformLogicTest, OnlineCountIsStoredFromAFourByteBody)
{
    handshake();
    Bytes count;
    putU32(count, 1234);
    ASSERT_TRUE(peer.sendMessage(119, 1, 0, count));
    ASSERT_TRUE(runUntilEvent("LoginUsers(1234)"));
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getOnlineUserCount(), 1234u);
    recorder.events.clear();
    // The five bytes still begin with a readable count, so it is their length that gets them
    // refused.
    Bytes five = count;
    five.push_back(0);
    deliver(119, 1, 0, five);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getOnlineUserCount(), 1234u);
}

// ---- News ------------------------------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, NewsShorterThanNineteenBytesIsIgnored)
{
    handshake();
    // The text starts after 18 bytes, so a body of this size has no text byte at all.
    deliver(103, 1, 0, Bytes(18, 'A'));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PlatformLogicTest, NewsTextIsReadOnlyUpToTheEndOfTheBodyAndTheField)
{
    handshake();
    Bytes body(18, 0);
    const std::string text = "\xCF\xB5\xCD\xB3\xB9\xAB\xB8\xE6"; // 系统公告, GBK, no terminator sent
    // The text runs to the last byte of the body, so reading has to stop at the received size and
    // cannot wait for a zero.
    body.insert(body.end(), text.begin(), text.end());
    deliver(103, 1, 0, body);
    ASSERT_EQ(recorder.news.size(), 1u);
    EXPECT_EQ(recorder.news[0], text);

    Bytes longBody(18, 0);
    longBody.resize(18 + 600, 'x'); // longer than the record, no terminator anywhere
    deliver(103, 1, 0, longBody);
    ASSERT_EQ(recorder.news.size(), 2u);
    // Of the 600 letters sent, 500 are kept: the field sets a second limit besides the end of the
    // body.
    EXPECT_EQ(recorder.news[1], std::string(500, 'x'));
    deliver(103, 2, 0, body); // another assistant id: not news
    EXPECT_EQ(recorder.news.size(), 2u);
}

// ---- Rows without an event -------------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, MessagesOutsideTheTableRaiseNothing)
{
    // The login record and the room list below are well formed, so it is their ids that keep them
    // out; the size is not the reason.
    handshake();
    deliver(1, 1, 0, {});                // a probe that reached the session
    deliver(100, 2, 1, Bytes(1167, 0));  // not a login reply
    deliver(101, 5, 10, rooms({1}));     // not a list
    deliver(140, 3, 1, Bytes(64, 0));    // props
    deliver(150, 4, 0, Bytes(519, 'a')); // a room-server message
    deliver(103, 1, 0, Bytes(0, 0));     // news without a body
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
}

// ---- Selectors and heartbeats ----------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, ReplyWithASelectorGoesToTheSelectorInsteadOfTheSession)
{
    handshake();
    std::vector<std::uint32_t> taken;
    // The length is passed separately, so these eight zero bytes go out as data and are not taken
    // for an empty string.
    EXPECT_GT(session().sendData(133, 0, "\0\0\0\0\0\0\0\0", 8,
                                 [&](QM::QMSocketMessage* m) {
                                     taken.push_back(m->messageHead.bHandleCode);
                                     return true;
                                 }),
              0);
    auto request = peer.readMessage();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->head.bMainID, 133u);
    // The reply uses the ids of the request, 133 and 0, which is how it finds the selector given
    // to sendData(). Its handle code 4 is what the selector records.
    ASSERT_TRUE(peer.sendMessage(133, 0, 4, Bytes(8, 0)));
    ASSERT_TRUE(frames.runUntil([&] { return !taken.empty(); }));
    EXPECT_EQ(taken, std::vector<std::uint32_t>{4});

    // A selector on a pair the session handles keeps the message from it, until it is removed.
    session().addEventSelector(119, 0, [&](QM::QMSocketMessage*) {
        taken.push_back(119);
        // The message stays away from the session even when the selector returns false.
        return false;
    });
    Bytes count;
    putU32(count, 8);
    ASSERT_TRUE(peer.sendMessage(119, 0, 0, count));
    ASSERT_TRUE(frames.runUntil([&] { return taken.size() == 2; }));
    EXPECT_TRUE(recorder.events.empty());
    session().removeEventSelector(119, 0);
    // The same message again, now without a selector, reaches the session and raises its usual
    // event.
    ASSERT_TRUE(peer.sendMessage(119, 0, 0, count));
    ASSERT_TRUE(runUntilEvent("LoginUsers(8)"));
}

TEST_F(PlatformLogicTest, HeartbeatsCarryTheCheckCodeAndSixUnansweredCloseTheConnection)
{
    handshake();
    // Called directly, so the test does not wait for a timer. Each call sends one message and adds
    // one to the missed count until an answer resets it.
    session().heartBeat(1.0f);
    auto beat = peer.readMessage();
    ASSERT_TRUE(beat);
    EXPECT_EQ(beat->head.uTotalSize, 20u);
    EXPECT_EQ(beat->head.bMainID, 1u);
    EXPECT_EQ(beat->head.bAssistantID, 2u);
    EXPECT_EQ(beat->head.bCheckCode, static_cast<std::uint32_t>(kCheckCode));
    EXPECT_EQ(session().missedHeartbeats(), 1);
    deliver(1, 2, 0, {}); // the answer
    EXPECT_EQ(session().missedHeartbeats(), 0);

    // After the answer the count starts from 0. The loop stops one beat below the limit, so the
    // connection is still up; the next beat reaches the limit, closes the connection and resets
    // the count.
    for (int i = 0; i < QMPlatformLogic::kMaxMissedHeartbeats - 1; ++i) {
        session().heartBeat(1.0f);
    }
    EXPECT_TRUE(session().isConnect());
    session().heartBeat(1.0f);
    EXPECT_FALSE(session().isConnect());
    EXPECT_EQ(session().missedHeartbeats(), 0);
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(PlatformLogicTest, HeartbeatsBeforeTheHandshakeSendAndCountNothing)
{
    open(); // connected, but the connect message has not come
    // One call more than the limit, so the connection would have been closed if these beats were
    // counted.
    for (int i = 0; i < QMPlatformLogic::kMaxMissedHeartbeats + 1; ++i) {
        session().heartBeat(1.0f);
    }
    EXPECT_EQ(session().missedHeartbeats(), 0);
    EXPECT_TRUE(peer.silentFor(100ms));
    // The connection stays: only unanswered heartbeats close it.
    ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed)));
    ASSERT_TRUE(runUntilEvent("Connect(1)"));
    EXPECT_TRUE(session().isConnect());
}

// ---- Observers -------------------------------------------------------------------------------------------------

TEST_F(PlatformLogicTest, AnObserverAddedInsideACallbackFirstHearsTheNextEvent)
{
    handshake();
    velmora::test::platform::Recorder late;
    recorder.onEvent = [&](const std::string& e) {
        if (e == "Login(0,3)") {
            // Changes the set of observers while the session is going through it for this very
            // event.
            session().addObserver(&late);
        }
    };
    deliver(100, 5, 3, {});
    EXPECT_TRUE(withoutMarkers(late.events).empty());
    deliver(100, 5, 2, {});
    EXPECT_EQ(withoutMarkers(late.events), std::vector<std::string>{"Login(0,2)"});
    // Both the observer and the callback that refers to it are detached before the local object
    // goes out of scope.
    session().removeObserver(&late);
    recorder.onEvent = nullptr;
}

TEST_F(PlatformLogicTest, AnObserverRemovedInsideACallbackHearsNothingMore)
{
    handshake();
    // Each removes the other when it hears the first login reply: whichever the set calls first, the other one
    // hears neither the rest of that event nor anything later.
    velmora::test::platform::Recorder a;
    velmora::test::platform::Recorder b;
    a.onEvent = [&](const std::string& e) {
        if (e == "Login(0,3)") {
            session().removeObserver(&b);
        }
    };
    b.onEvent = [&](const std::string& e) {
        if (e == "Login(0,3)") {
            session().removeObserver(&a);
        }
    };
    session().addObserver(&a);
    session().addObserver(&b);
    deliver(100, 5, 3, {});
    // Whichever was called first heard the reply and removed the other, so together they heard one
    // event.
    EXPECT_EQ(withoutMarkers(a.events).size() + withoutMarkers(b.events).size(), 1u);
    // The order of calls is not fixed, so the removed one is recognised by its empty list.
    velmora::test::platform::Recorder& removed = withoutMarkers(a.events).empty() ? a : b;
    deliver(100, 5, 2, {});
    EXPECT_TRUE(withoutMarkers(removed.events).empty());
    // The one that stayed has now heard two events and the other none, which still makes 2.
    EXPECT_EQ(withoutMarkers(a.events).size() + withoutMarkers(b.events).size(), 2u);
    // One of the two has already been removed, so removing an observer that is no longer in the
    // set has to be accepted.
    session().removeObserver(&a);
    session().removeObserver(&b);
    // The fixture's own recorder hears both events, so removals during a callback do not cost the
    // remaining observers anything.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"Login(0,3)", "Login(0,2)"}));
}

} // namespace
