/*
 * Drives the private-room flow end to end against two scripted servers: a local web API that
 * answers by request type, and a room peer that speaks the binary room protocol. A test sets the
 * web answer, calls a request method, runs frames until the owner has recorded enough callbacks,
 * then plays the peer's side: accept, login, entry, seat. The recorded callbacks are compared as
 * text, so their order and arguments are checked together. Room list, user list, stored password
 * and the sent form fields are checked beside them. The last part tests the static answer readers
 * alone, without any server.
 */
#include "room/QMPrivateRoomFlow.h"

#include "common/http/QMHttpRequest.h"
#include "engine/HttpClient.h"
#include "engine/UserDefaults.h"
#include "platform/QMGameCreator.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/room/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velmora::test::room;
using QM::QMPrivateRoomFlow;
using velmora::test::LocalHttpServer;

constexpr std::uint32_t kNameId = 10100104;
// Does not fit in one byte (777 is 0x0309), so the entry message check sees the byte order too.
constexpr std::uint32_t kPrivateId = 777;
constexpr std::uint32_t kRoomId = 55;

// Every callback of the flow, as text.
class FlowOwner final : public QM::IQMPrivateRoomFlow
{
public:
    // std::to_string has no overload for bool or unsigned char, so such arguments are promoted to
    // int: true is recorded as 1, and desk 2 as "2" rather than as a raw character. The expected
    // strings in the tests rely on this.
    void onPrivateRoomChoiceCallback(int choice) override { calls.push_back("choice(" + std::to_string(choice) + ")"); }
    void onPrivateRoomAnswerCallback(bool success, const std::string& message) override
    {
        calls.push_back("answer(" + std::to_string(success) + "," + message + ")");
    }
    void onPrivateRoomNumberCallback(int number) override { calls.push_back("number(" + std::to_string(number) + ")"); }
    void onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override
    {
        calls.push_back("login(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + ")");
    }
    void onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char desk,
                                  unsigned char seat) override
    {
        calls.push_back("sit(" + std::to_string(success) + "," + message + "," + std::to_string(roomID) + "," +
                        std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void onPrivateRoomDisConnect(const std::string& message) override
    {
        calls.push_back("disconnect(" + message + ")");
    }

    // In order of arrival and not cleared between steps, so a count given to untilCalls is the
    // total since the test began.
    std::vector<std::string> calls;
};

std::uint32_t u32At(const QM::tagComRoomInfo& record, std::size_t offset)
{
    // Reads byte by byte, lowest byte first, because the offset need not be aligned: the tests
    // read at 199, where a direct uint32 access would be misaligned. The top byte is cast to
    // unsigned before the shift so that a value of 0x80 or more does not run into the sign bit of
    // int.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&record) + offset;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The room session against the scripted room peer, and a scripted web API that answers each request "type" with the
// body the test set.
class PrivateRoomFlowTest : public RoomSessionTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the steps below use what it provides, such as the
        // folder for the stored defaults.
        RoomSessionTest::SetUp();
        web.server().Post("/public/xmlhttpuser.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a thread of the HTTP server while the test body may be changing
            // the map through answerWith, so both take the same lock.
            std::lock_guard lock(mutex);
            const auto found = answers.find(req.get_param_value("type"));
            // A type without a scripted body gets status 500. Tests use this as the failed
            // transfer, and a request nobody expected cannot pass for a good answer.
            if (found == answers.end()) {
                res.status = 500;
                return;
            }
            res.set_content(found->second, "application/json");
        });
        web.start();
        // The port is asked for after start, and the variable is set before reload, so that the
        // reloaded configuration can point at this server.
        setEnv("VELMORA_API_HOST", "127.0.0.1:" + std::to_string(web.port()));
        reload();
        engine::UserDefaults::shared().open((folder_ / "UserDefault.json").string());
        // The game is registered before it is made current. The create test expects this id back
        // as the nameId form field and again in the room login.
        QM::QMGameCreator::getInstance()->addGame(kNameId, QM::QMGameCreator::GAMETYPE_CARD, {});
        QM::QMGameCreator::getInstance()->setCurrentGame(kNameId);
        flow.start();
    }

    void TearDown() override
    {
        // The flow stops before the request object and the base fixture go away, so a test may end
        // with a request still under way, as the check test does with its last join.
        flow.stop();
        QM::QMHttpRequest::destroyInstance();
        RoomSessionTest::TearDown();
    }

    void answerWith(const std::string& type, const std::string& body)
    {
        std::lock_guard lock(mutex);
        answers[type] = body;
    }

    // An answer that names the scripted room peer.
    std::string roomAnswer(const std::string& password = "123456", const std::string& address = "")
    {
        // The numbers are written as JSON texts; the JsonIntegers case further down covers plain
        // integers. An empty address argument stands for the peer's own address, so by default the
        // client can really connect to it.
        return R"({"rs":"1","msg":"","ID":")" + std::to_string(kPrivateId) + R"(","RoomID":")" +
               std::to_string(kRoomId) + R"(","NameID":")" + std::to_string(kNameId) + R"(","Password":")" + password +
               R"(","ServerIP":")" + (address.empty() ? peer.address() : address) + R"(","SocketPort":")" +
               std::to_string(peer.port()) + R"("})";
    }

    // Runs frames until the web request has been answered and the owner heard something.
    void untilCalls(std::size_t count)
    {
        // The condition is "at least", so a surplus callback does not hang the wait; the
        // comparison of the whole list that follows in the tests is what catches it. A failed
        // ASSERT here leaves this helper only, and the calling test continues.
        ASSERT_TRUE(frames.runUntil([&] { return owner.calls.size() >= count; })) << "calls: " << owner.calls.size();
    }

    // The web requests seen so far, as their decoded form fields.
    std::vector<std::multimap<std::string, std::string>> webRequests() const
    {
        std::vector<std::multimap<std::string, std::string>> out;
        for (const auto& s : web.seen()) {
            out.push_back(s.params);
        }
        return out;
    }

    // The peer accepts the room connection, completes the handshake and answers the room login (with the own record
    // at desk/seat), then finishes it. Returns the login request's game name id.
    std::uint32_t acceptRoomLogin(std::uint8_t desk = QM::kInvalidDeskNo, std::uint8_t seat = QM::kInvalidDeskStation)
    {
        // EXPECT is used throughout because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns one. A missing login is therefore handled by hand below
        // and gives 0, which matches no game id used here.
        EXPECT_TRUE(peer.accept());
        EXPECT_TRUE(peer.sendMessage(1, 2, 0, connectBody(4242)));
        // The login goes out from the frame that handles the connect message.
        EXPECT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
        auto login = nextSent();
        EXPECT_TRUE(login);
        if (!login) {
            return 0;
        }
        EXPECT_EQ(login->head.bMainID, 100u);
        EXPECT_EQ(login->head.bAssistantID, 5u);
        auto result = zeroed<QM::MSG_GR_R_LogonResult>();
        // The same desk and seat go into the login result and into the user record after it, so
        // the two agree. With the default arguments the player is in the room but unseated, and
        // the test goes on with expectEntry and seatPlayer; with a real seat the login alone
        // brings the sit callback.
        result.pUserInfoStruct = makeUser(kMe, desk, seat, QM::USER_STATE_SIT);
        EXPECT_TRUE(peer.sendMessage(100, 2, 1, bytesOf(result)));
        EXPECT_TRUE(peer.sendMessage(101, 1, 0, bytesOf(makeUser(kMe, desk, seat, QM::USER_STATE_SIT))));
        EXPECT_TRUE(peer.sendMessage(100, 4));
        sync();
        return recordFrom<QM::MSG_GR_S_RoomLogon>(login->body).uNameID;
    }

    // The private-room entry the client sends after the room login: 6 bytes, two zero bytes and the id.
    void expectEntry()
    {
        auto entry = nextSent();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->head.bMainID, 121u);
        EXPECT_EQ(entry->head.bAssistantID, 4u);
        // The id goes out low byte first: 777 is 0x0309, so the body is 0, 0, 9, 3, 0, 0. The two
        // shifted parts cover 16 bits, so a larger kPrivateId would need the last two bytes
        // computed as well.
        EXPECT_EQ(entry->body, (Bytes{0, 0, kPrivateId & 0xFF, kPrivateId >> 8, 0, 0}));
    }

    // The room server's answer to the entry: the private-room record, then the player's seat.
    void seatPlayer(std::uint8_t desk, std::uint8_t seat)
    {
        auto info = zeroed<QM::MSG_GR_R_WeiXinRoomInfo>();
        // A non-zero value in an otherwise mostly zeroed record, so the create test can tell that
        // the session really took the record over.
        info.totalCount = 8;
        info.ownerUserId = kMe;
        info.gameType = 0x01;
        ASSERT_TRUE(peer.sendMessage(121, 4, 1, bytesOf(info)));
        deliver(102, 2, 50, sitBody(kMe, desk, seat, QM::USER_STATE_SIT));
    }

    // The mutex and the map are declared before the web server, hence destroyed after it, because
    // its handler uses both. The owner likewise comes before the flow that holds its address.
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    LocalHttpServer web;
    FlowOwner owner;
    QMPrivateRoomFlow flow{&owner};
};

// ---- Create ---------------------------------------------------------------------------------------------------------

struct CreateCase
{
    int rounds, dealer, hu;
    const char* roomCardNum;
    // The three rows fit dealer * 16 + hu: 0 and 1 give "1", 1 and 0 give "16", 1 and 1 give "17".
    // roomCardNum is the rounds value as text.
    const char* gameSet;
};

// The base fixture is already a gtest Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PrivateRoomCreate : public PrivateRoomFlowTest, public ::testing::WithParamInterface<CreateCase>
{};

TEST_P(PrivateRoomCreate, SendsTheDialogsOptionsThenEntersTheNamedRoomAndIsSeated)
{
    const CreateCase& c = GetParam();
    answerWith("WXUserOpenRoom", roomAnswer("123456"));
    ASSERT_TRUE(flow.requestCreate(c.rounds, c.dealer, c.hu));
    EXPECT_TRUE(flow.busy());
    untilCalls(2);
    // A create reports the answer first and then the number taken from its Password field. A join
    // does it the other way round, because there the number is known from the start.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"answer(1,)", "number(123456)"}));

    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::multimap<std::string, std::string> expected{{"type", "WXUserOpenRoom"},
                                                           {"uid", std::to_string(kMe)},
                                                           {"nameId", std::to_string(kNameId)},
                                                           {"roomCardNum", c.roomCardNum},
                                                           {"userNum", "4"},
                                                           {"gameSet", c.gameSet}};
    // Comparing the whole multimap also fails on an extra or a repeated field, not just on a
    // missing one.
    EXPECT_EQ(requests[0], expected);

    // The room record the answer made.
    const QM::tagComRoomInfo* room = QM::QMRoomInfoModule::getInstance()->findRoom(kRoomId);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(u32At(*room, 8), 1u);
    // The unary plus makes a temporary value. EXPECT_EQ takes its arguments by reference, and a
    // reference should not be bound to a record field that may be unaligned.
    EXPECT_EQ(+room->uNameID, kNameId);
    EXPECT_EQ(+room->serverPort, peer.port());
    EXPECT_EQ(QM::recordText(room->serverAddress), peer.address());
    EXPECT_EQ(u32At(*room, 199), kPrivateId);
    EXPECT_EQ(flow.privateRoomId(), kPrivateId);
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password"), 123456);

    // The flow has to carry the game id from the web answer through the room record into the login
    // message, which is where this value is read back.
    EXPECT_EQ(acceptRoomLogin(), kNameId);
    expectEntry();
    seatPlayer(2, 3);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"answer(1,)", "number(123456)", "login(1,连接成功,55)",
                                                     "sit(1,坐下成功,55,2,3)"}));
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(session->WeiXinRoomInfo.totalCount, 8u) << "the session keeps the private-room record";
}

INSTANTIATE_TEST_SUITE_P(Options, PrivateRoomCreate,
                         ::testing::Values(CreateCase{1, 0, 1, "1", "1"},  // the dialog at its start state
                                           CreateCase{2, 1, 0, "2", "16"}, // JuShu2, Zhuang2, HuPai1
                                           CreateCase{2, 1, 1, "2", "17"}));

TEST_F(PrivateRoomFlowTest, RefusesOptionsTheDialogCannotProduce)
{
    // Each call has one value just outside its range: rounds 0 and 3, dealer 2, hu -1, a negative
    // and a seven-digit room number, choice 4. A refusal must leave the flow idle and send
    // nothing.
    EXPECT_FALSE(flow.requestCreate(0, 0, 1));
    EXPECT_FALSE(flow.requestCreate(3, 0, 1));
    EXPECT_FALSE(flow.requestCreate(1, 2, 1));
    EXPECT_FALSE(flow.requestCreate(1, 0, -1));
    EXPECT_FALSE(flow.requestJoin(-1));
    EXPECT_FALSE(flow.requestJoin(1000000));
    EXPECT_FALSE(flow.requestCheck(4));
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(QM::QMHttpRequest::getInstance()->pendingRequests(), 0u);
}

TEST_F(PrivateRoomFlowTest, RefusedCreateReportsTheAnswersMessageAndConnectsNowhere)
{
    answerWith("WXUserOpenRoom", R"({"rs":"0","msg":"房卡不足"})");
    ASSERT_TRUE(flow.requestCreate(1, 0, 1));
    untilCalls(1);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"answer(0,房卡不足)"}));
    EXPECT_FALSE(flow.busy());
    EXPECT_FALSE(session->socketLogic().connection().hasReader());
    // No number callback and no stored password: a refused create leaves no trace of a room,
    // unlike a join, which stores the typed number before it asks.
    EXPECT_FALSE(engine::UserDefaults::shared().contains("Password"));
}

// ---- Join -----------------------------------------------------------------------------------------------------------

TEST_F(PrivateRoomFlowTest, JoinStoresTheNumberAtOnceAndEntersARecordWithRoomIdZero)
{
    // The answer's password differs from the typed 12345, so the later checks show which of the
    // two was kept.
    answerWith("WXUserEnterOpenRoom", roomAnswer("999999"));
    addUser(makeUser(5)); // a user of the lobby's last room
    ASSERT_TRUE(flow.requestJoin(12345));
    // No frame has run since the request, so this callback comes from inside requestJoin itself.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"number(12345)"})) << "the typed number, before any answer";
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password"), 12345);
    untilCalls(2);

    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::multimap<std::string, std::string>{
                               {"type", "WXUserEnterOpenRoom"}, {"uid", std::to_string(kMe)}, {"password", "12345"}}));
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->findRoom(kRoomId), nullptr) << "the join answer's RoomID is unread";
    const QM::tagComRoomInfo* room = QM::QMRoomInfoModule::getInstance()->findRoom(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(u32At(*room, 199), kPrivateId);
    // The user added above is gone: entering the new room empties the list left by the previous
    // one.
    EXPECT_EQ(QM::QMUserInfoModule::getInstance()->size(), 0u);

    acceptRoomLogin();
    expectEntry();
    seatPlayer(0, 1);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"number(12345)", "answer(1,)", "login(1,连接成功,0)",
                                                     "sit(1,坐下成功,0,0,1)"}));
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password"), 12345) << "the answer's Password is not read";
}

TEST_F(PrivateRoomFlowTest, RefusedJoinReportsTheAnswersMessage)
{
    answerWith("WXUserEnterOpenRoom", R"({"rs":"2","msg":"房间不存在"})");
    ASSERT_TRUE(flow.requestJoin(424242));
    untilCalls(2);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"number(424242)", "answer(0,房间不存在)"}));
    EXPECT_FALSE(flow.busy());
}

// ---- Check ----------------------------------------------------------------------------------------------------------

class PrivateRoomCheck : public PrivateRoomFlowTest, public ::testing::WithParamInterface<int>
{};

TEST_P(PrivateRoomCheck, APlayerNotInARoomGetsTheChoiceBackAndTheFlowIsFreeForIt)
{
    answerWith("WXIsUserInRoom", R"({"rs":"0"})");
    ASSERT_TRUE(flow.requestCheck(GetParam()));
    untilCalls(1);
    // Here rs 0 is not a refusal but means there is no room to return to, so the owner gets its
    // choice back and no answer callback.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"choice(" + std::to_string(GetParam()) + ")"}));
    EXPECT_FALSE(flow.busy());
    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The choice is not part of the request. The flow has to remember it until the answer arrives.
    EXPECT_EQ(requests[0],
              (std::multimap<std::string, std::string>{{"type", "WXIsUserInRoom"}, {"uid", std::to_string(kMe)}}));
    // Accepted only if the flow is really idle again, since a second request during an entry is
    // refused.
    EXPECT_TRUE(flow.requestJoin(1));
}

TEST_P(PrivateRoomCheck, APlayerStillInARoomGoesStraightBackWhateverTheChoice)
{
    answerWith("WXIsUserInRoom", roomAnswer("654321"));
    ASSERT_TRUE(flow.requestCheck(GetParam()));
    untilCalls(2);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"answer(1,)", "number(654321)"}));
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password"), 654321);
    // Back in a running game: the room login finishes with the seat the server kept.
    acceptRoomLogin(1, 2);
    ASSERT_TRUE(frames.runUntil([&] { return owner.calls.size() >= 3; }));
    // The seat comes from the login records alone; seatPlayer is not called. Room 55 shows that a
    // check takes the answer's RoomID, as a create does and a join does not.
    EXPECT_EQ(owner.calls.back(), "sit(1,坐下成功,55,1,2)");
    EXPECT_FALSE(flow.busy());
}

INSTANTIATE_TEST_SUITE_P(Choices, PrivateRoomCheck, ::testing::Values(1, 2, 3));

// ---- Refusals on the way --------------------------------------------------------------------------------------------

TEST_F(PrivateRoomFlowTest, ARoomAddressLongerThanTheRecordIsRefusedBeforeAnythingChanges)
{
    // One byte past the limit. The failure is reported through the login callback, with the
    // answer's room id, because the web answer itself was a good one.
    const std::string longAddress(QMPrivateRoomFlow::kMaxServerAddress + 1, '1');
    answerWith("WXUserOpenRoom", roomAnswer("123456", longAddress));
    addUser(makeUser(5));
    ASSERT_TRUE(flow.requestCreate(1, 0, 1));
    untilCalls(1);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"login(0,网络连接失败,55)"}));
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
    // The old user is still there, so the address is checked before the lists are cleared, not
    // after.
    EXPECT_EQ(QM::QMUserInfoModule::getInstance()->size(), 1u);
    EXPECT_FALSE(engine::UserDefaults::shared().contains("Password"));
    EXPECT_FALSE(session->socketLogic().connection().hasReader());
}

TEST_F(PrivateRoomFlowTest, AFailedTransferOrAnUnreadableAnswerEndsTheEntryWithTheNetworkText)
{
    // No answer is set for the type: the web server answers 500.
    ASSERT_TRUE(flow.requestCheck(2));
    untilCalls(1);
    answerWith("WXUserOpenRoom", "<html>busy</html>");
    // Being accepted shows that the failed transfer before it has freed the flow. The HTML body
    // then comes with a good status but cannot be parsed, and must end in the same text.
    ASSERT_TRUE(flow.requestCreate(1, 0, 1));
    untilCalls(2);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"answer(0,网络连接失败)", "answer(0,网络连接失败)"}));
    EXPECT_FALSE(flow.busy());
}

TEST_F(PrivateRoomFlowTest, RefusedRoomLoginEndsTheEntryWithTheSessionsText)
{
    answerWith("WXUserOpenRoom", roomAnswer());
    ASSERT_TRUE(flow.requestCreate(1, 0, 1));
    untilCalls(2);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.sendMessage(1, 2, 0, connectBody(99)));
    ASSERT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
    // The login is taken from the peer first, so the refusal answers a request that was really
    // sent.
    auto login = nextSent();
    ASSERT_TRUE(login);
    deliver(100, 3, 9);
    EXPECT_EQ(owner.calls.back(), "login(0,帐号正在使用,55)");
    EXPECT_FALSE(flow.busy());
}

TEST_F(PrivateRoomFlowTest, OneEntryAtATimeAndOtherRequestsAnswersAreIgnored)
{
    answerWith("WXUserEnterOpenRoom", R"({"rs":"0","msg":"no"})");
    answerWith("GetHeadImg", roomAnswer());
    ASSERT_TRUE(flow.requestJoin(111111));
    // The join is still waiting for its answer, so both requests are turned down and neither adds
    // a callback to the list checked below.
    EXPECT_FALSE(flow.requestCreate(1, 0, 1));
    EXPECT_FALSE(flow.requestCheck(3));
    // Another screen's answer, with room fields in it, arrives first.
    QM::QMHttpRequest::getInstance()->request("GetHeadImg", QM::QMHttpRequest::POST,
                                              QM::PlatformConfig::getWXIsUserInRoom(), "type=GetHeadImg&uid=1");
    untilCalls(2);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"number(111111)", "answer(0,no)"}));
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
}

TEST_F(PrivateRoomFlowTest, AStoppedFlowIgnoresItsLateAnswer)
{
    answerWith("WXIsUserInRoom", roomAnswer());
    ASSERT_TRUE(flow.requestCheck(1));
    flow.stop();
    // The transfer has to finish and some frames have to run before the empty list means anything;
    // otherwise the answer might merely not have arrived yet.
    ASSERT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
    frames.runFrames(3);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(QM::QMRoomInfoModule::getInstance()->getRoomCount(), 0u);
    EXPECT_FALSE(flow.requestCheck(1)) << "a stopped flow takes no request";
}

// ---- The answer readers -----------------------------------------------------------------------------------------

struct RecordCase
{
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string json;
    bool accepted;
};

// parseAnswer and roomRecord are static, so these cases need neither the servers nor the session
// fixture.
class PrivateRoomRecord : public ::testing::TestWithParam<RecordCase>
{};

TEST_P(PrivateRoomRecord, BuildsARecordOnlyFromAnAnswerThatNamesAReachableRoom)
{
    const auto answer = QMPrivateRoomFlow::parseAnswer(GetParam().json);
    // Every row must parse, including the refused ones: the decision under test belongs to
    // roomRecord, not to the JSON reader.
    ASSERT_TRUE(answer);
    const auto record = QMPrivateRoomFlow::roomRecord(*answer, true);
    EXPECT_EQ(record.has_value(), GetParam().accepted);
    if (record) {
        EXPECT_EQ(u32At(*record, 199), 9u);
        EXPECT_EQ(QM::recordText(record->serverAddress), *answer->serverIp);
        // The last byte must stay zero even for the longest accepted address, so the field can be
        // read as a terminated text.
        EXPECT_EQ(record->serverAddress[sizeof record->serverAddress - 1], '\0');
    }
}

// The arguments are raw JSON pieces, so a caller adds the quotes itself. That lets one case pass
// "9" as a text and another pass 9 as a number.
std::string answerJson(const std::string& id, const std::string& ip, const std::string& port)
{
    return R"({"rs":"1","ID":)" + id + R"(,"RoomID":"3","NameID":"10100104","ServerIP":)" + ip + R"(,"SocketPort":)" +
           port + "}";
}

// The rows sit on both sides of each limit. 85 address bytes fit and 86 do not; port 65536 is one
// more than 16 bits can hold. "50a" must not be read as 50. The NUL is written as a JSON escape
// that the parser decodes, and in the record the address would end there, as 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    Answers, PrivateRoomRecord,
    ::testing::Values(
        RecordCase{"Plain", answerJson(R"("9")", R"("127.0.0.1")", R"("5000")"), true},
        RecordCase{"JsonIntegers", answerJson("9", R"("127.0.0.1")", "5000"), true},
        RecordCase{"AddressOf85Bytes", answerJson(R"("9")", "\"" + std::string(85, 'a') + "\"", R"("1")"), true},
        RecordCase{"AddressOf86Bytes", answerJson(R"("9")", "\"" + std::string(86, 'a') + "\"", R"("1")"), false},
        RecordCase{"EmptyAddress", answerJson(R"("9")", R"("")", R"("5000")"), false},
        RecordCase{"AddressWithANul", answerJson(R"("9")", R"("127.0.0.1\u0000evil")", R"("5000")"), false},
        RecordCase{"PortZero", answerJson(R"("9")", R"("h")", R"("0")"), false},
        RecordCase{"PortTooLarge", answerJson(R"("9")", R"("h")", R"("65536")"), false},
        RecordCase{"PortWithLetters", answerJson(R"("9")", R"("h")", R"("50a")"), false},
        RecordCase{"NegativeId", answerJson(R"("-9")", R"("h")", R"("5000")"), false},
        RecordCase{"IdAsFraction", answerJson("9.5", R"("h")", R"("5000")"), false},
        RecordCase{"AddressNotAText", answerJson(R"("9")", "127", R"("5000")"), false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PrivateRoomAnswer, ReadsOnlyAJsonObject)
{
    EXPECT_FALSE(QMPrivateRoomFlow::parseAnswer(""));
    EXPECT_FALSE(QMPrivateRoomFlow::parseAnswer("[1]"));
    EXPECT_FALSE(QMPrivateRoomFlow::parseAnswer("{\"rs\":"));
    const auto answer = QMPrivateRoomFlow::parseAnswer(R"({"rs":1,"msg":"x"})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rs, 1) << "a JSON integer 1 counts as well as the text \"1\"";
    EXPECT_EQ(answer->msg, "x");
    // A text with trailing letters counts as no number at all and gives 0; reading just its
    // leading digits would give 1 and turn the answer into a success.
    EXPECT_EQ(QMPrivateRoomFlow::parseAnswer(R"({"rs":"01x"})")->rs, 0);
}

// A hostile web server's answer nested past any need: refused, whether it would overflow a recursive parser's stack
// or only exceed the readers' depth limit.
TEST(PrivateRoomAnswer, ADeeplyNestedAnswerIsRefusedWithoutCrashing)
{
    EXPECT_FALSE(QMPrivateRoomFlow::parseAnswer(std::string(300000, '[')));
    // The brackets are balanced here, so the text is well-formed JSON and only its depth can be
    // the reason for refusing it. The unclosed run above would be refused as incomplete in any
    // case.
    EXPECT_FALSE(
        QMPrivateRoomFlow::parseAnswer("{\"rs\":1,\"x\":" + std::string(300000, '[') + std::string(300000, ']') + "}"));
    // The outer object counts as one level, so 64 arrays inside it are one too many and 63 just
    // reach the limit.
    const std::string deep = std::string(64, '[') + std::string(64, ']');
    EXPECT_FALSE(QMPrivateRoomFlow::parseAnswer("{\"rs\":1,\"x\":" + deep + "}")) << "65 levels with the object";
    const std::string limit = std::string(63, '[') + std::string(63, ']');
    EXPECT_TRUE(QMPrivateRoomFlow::parseAnswer("{\"rs\":1,\"x\":" + limit + "}")) << "64 levels are read";
}

} // namespace
