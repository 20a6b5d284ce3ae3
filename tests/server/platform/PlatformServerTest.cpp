/*
 * Drives the platform server as a client would: a test client connects, sends records and checks
 * the ids, handle code and body of each answer. The fixture owns the server and its configuration,
 * and derived fixtures change settings by overriding configure. Server time moves through advance,
 * while the store is read and written inside call, whose results the test uses once it returns.
 * Message order matters throughout, because a login brings further messages that have to be taken
 * or drained before a later wait for the same ids. Where a request should be ignored, the test
 * sends a good one afterwards on the same connection to show that the link still works.
 */
#include "server/platform/PlatformServer.h"

#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <thread>

namespace velmora::server::test {
namespace {

namespace P = QM::PlatformMsg;

class PlatformServerTest : public ServerFixture
{
protected:
    // Names travel in GBK while the tests write them in UTF-8. Text that cannot be converted
    // becomes an empty string, so a failed conversion shows up as an unexpected handle code and
    // not as an exception.
    std::string gbk(const std::string& utf8) { return TextCodec::utf8ToGbk(utf8).value_or(""); }
};

TEST_F(PlatformServerTest, ConnectMessageCarriesASeedWhoseCheckCodeTheServerAccepts)
{
    auto c = platformClient();
    ASSERT_TRUE(c->handshaken());
    EXPECT_EQ(c->connectMessage().mainId(), 1u);
    EXPECT_NE(c->connectMessage().assistantId(), 1u); // not a probe
    EXPECT_NE(c->connectMessage().assistantId(), 2u); // not a heartbeat answer
    EXPECT_NE(c->checkCode(), 0xFFFFFFFFu);           // the client would read -1 as "no handshake"
    // An answered heartbeat shows that the server accepted the code worked out from the seed,
    // since a message with a wrong code gets no answer.
    ASSERT_TRUE(c->send(1, 2));
    const std::optional<Message> beat = c->read();
    ASSERT_TRUE(beat.has_value());
    EXPECT_TRUE(beat->is(1, 2));
    EXPECT_TRUE(beat->body.empty());
}

TEST_F(PlatformServerTest, AMessageWithAWrongCheckCodeIsIgnoredAndTheConnectionStays)
{
    auto c = platformClient();
    const auto reg = registration("walter", digestOf("pw"));
    // The code, one above the right one, is the sole fault in this message. The same record with
    // the right code is then answered with 1, which also shows that the first one created nothing:
    // had it registered the name, the second would be answered with 2.
    c->send(P::kMainRegister, P::kAssRegister, &reg, sizeof reg, c->checkCode() + 1);
    EXPECT_TRUE(c->drain(150ms).empty());
    c->sendRecord(P::kMainRegister, P::kAssRegister, reg);
    const std::optional<Message> answer = c->waitFor(99, 0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 1u);
}

TEST_F(PlatformServerTest, ProbesComeAtTheIntervalAndASilentClientIsClosed)
{
    auto c = platformClient();
    server_->advance(config_.probeInterval);
    const std::optional<Message> probe = c->read(ServerTestClient::kTimeout, true);
    ASSERT_TRUE(probe.has_value());
    EXPECT_TRUE(probe->is(1, 1));
    // The client says nothing more: once the idle time-out has passed, the server closes the link.
    for (auto t = config_.probeInterval; t <= config_.idleTimeout; t += config_.probeInterval) {
        // One interval has already passed when the loop starts at t = probeInterval, so after each
        // step the time elapsed is t plus one interval. The last step has t no greater than the
        // time-out, which leaves the total just past it: with 15 s and 60 s, for example, the
        // steps at 15, 30, 45 and 60 end at 75 s.
        server_->advance(config_.probeInterval);
    }
    EXPECT_TRUE(c->closedByServer());
}

struct LoginCase
{
    const char* label;
    std::string name;
    std::string password;
    // When set, the client token that loginRequest filled in is overwritten, while name and
    // password stay right.
    bool wrongToken;
    std::uint32_t handleCode;
};

class PlatformLogin : public PlatformServerTest, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(PlatformLogin, AnswersWithTheHandleCodeOfTheCase)
{
    // Alice stays logged in for the whole test, so that the right password from a second
    // connection meets the "already logged in" refusal.
    Player alice = makePlayer("alice", "secret");
    ASSERT_NE(alice.id, 0);
    const LoginCase& lc = GetParam();
    auto c = platformClient();
    QM::MSG_GP_S_LoginByName r = loginRequest(lc.name, digestOf(lc.password));
    if (lc.wrongToken) {
        QM::setRecordText(r.szClientToken, std::string(121, 'X'));
    }
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, r);
    const std::optional<Message> answer = c->waitFor(100, 5);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), lc.handleCode);
    // A refusal has no user record, and the connection stays open for another try.
    EXPECT_TRUE(answer->body.empty());
    EXPECT_TRUE(c->isOpen());
}

// The cases also fix which refusal wins when several apply, because alice is logged in throughout.
// A wrong password gives 3 and not 11, so the login state is not revealed to someone without the
// password. A wrong token gives 12 although name and password are right and the account is in use.
INSTANTIATE_TEST_SUITE_P(Refusals, PlatformLogin,
                         ::testing::Values(LoginCase{"UnknownName", "bob", "secret", false, 2},
                                           LoginCase{"WrongPassword", "alice", "guess", false, 3},
                                           LoginCase{"AlreadyLoggedIn", "alice", "secret", false, 11},
                                           LoginCase{"NotThisDeploymentsClient", "alice", "secret", true, 12}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(PlatformServerTest, ASuccessfulLoginCarriesTheUsersRecordThenOnlineCountAndNews)
{
    auto c = platformClient();
    c->sendRecord(P::kMainRegister, P::kAssRegister, registration("carol", digestOf("pw")));
    ASSERT_TRUE(c->waitFor(99, 0));
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("carol", digestOf("pw")));
    const std::optional<Message> login = c->waitFor(100, 5);
    ASSERT_TRUE(login.has_value());
    ASSERT_EQ(login->handleCode(), 1u);
    ASSERT_EQ(login->body.size(), 1167u);
    const auto r = login->as<QM::MSG_GP_R_LoginResult>();
    // The unary plus makes a temporary copy of the value. The check macros take their arguments by
    // reference, and a reference cannot be bound to a field of a packed record; the other tests
    // use the plus for the same reason.
    EXPECT_GE(+r.userId, 10000);
    EXPECT_EQ(QM::recordText(r.accountName), "carol");
    EXPECT_EQ(QM::recordText(r.szMD5Pass), digestOf("pw")); // the room login presents it again
    EXPECT_EQ(+r.money, config_.initialMoney);
    const std::optional<Message> online = c->waitFor(119, 0);
    ASSERT_TRUE(online.has_value());
    ASSERT_EQ(online->body.size(), 4u);
    // The player who has just logged in is already counted: carol is the only one, so the count is
    // 1.
    EXPECT_EQ(QM::tagNetMessageHead::readU32(online->body.data()), 1u);
    const std::optional<Message> news = c->waitFor(103, 1);
    ASSERT_TRUE(news.has_value());
    ASSERT_EQ(news->body.size(), sizeof(QM::MSG_GR_RS_NormalTalk));
    // The configured news is UTF-8 and the message carries GBK, so the text is converted back
    // before the two are compared.
    EXPECT_EQ(TextCodec::gbkToUtf8(QM::recordText(news->as<QM::MSG_GR_RS_NormalTalk>().szMessage)), config_.news);
}

struct RegisterCase
{
    const char* label;
    std::string utf8Name;
    std::string digest;
    // -1 stands for dave's id, which is not known until the test has registered him, long after
    // this table was built. 0 means no agent.
    std::int32_t agent;
    std::uint32_t handleCode;
};

class PlatformRegister : public PlatformServerTest, public ::testing::WithParamInterface<RegisterCase>
{};

TEST_P(PlatformRegister, AnswersWithTheHandleCodeOfTheCase)
{
    // Dave serves two cases: his name is the one already taken, and his id is the agent that
    // exists.
    Player dave = makePlayer("dave");
    const RegisterCase& rc = GetParam();
    auto c = platformClient();
    const std::int32_t agent = rc.agent == -1 ? dave.id : rc.agent;
    c->sendRecord(P::kMainRegister, P::kAssRegister, registration(gbk(rc.utf8Name), rc.digest, agent));
    const std::optional<Message> answer = c->waitFor(99, 0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), rc.handleCode);
    // The answer is a full record whatever the code. It repeats the name and agent of the request,
    // but gives the digest back only when the account was made and leaves that field empty on a
    // refusal.
    ASSERT_EQ(answer->body.size(), 202u);
    const auto reply = answer->as<QM::tagMSG_GP_SR_Register>();
    EXPECT_EQ(QM::recordText(reply.szName), gbk(rc.utf8Name));
    EXPECT_EQ(+reply.iAgentID, agent);
    EXPECT_EQ(QM::recordText(reply.szMD5Pass), rc.handleCode == 1 ? rc.digest : "");
}

// Each refusal has its own code: 2 for a name in use, 3 for a reserved name, 4 for an agent that
// does not exist, and 0 for a password field that does not hold a digest. The agent case uses a
// valid new name, so that nothing but the agent can be the cause.
INSTANTIATE_TEST_SUITE_P(Codes, PlatformRegister,
                         ::testing::Values(RegisterCase{"NewAccount", "erin", digestOf("pw"), 0, 1},
                                           RegisterCase{"NewAccountWithAgent", "frank", digestOf("pw"), -1, 1},
                                           RegisterCase{"ChineseName", "张三丰", digestOf("pw"), 0, 1},
                                           RegisterCase{"NameTaken", "dave", digestOf("pw"), 0, 2},
                                           RegisterCase{"GuestPrefixIsReserved", "游客123", digestOf("pw"), 0, 3},
                                           RegisterCase{"UnknownAgent", "gina", digestOf("pw"), 99999, 4},
                                           RegisterCase{"PasswordThatIsNoDigest", "hank", "plain-text", 0, 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(PlatformServerTest, AGuestSerialKeepsItsAccountAndGetsANewSecretEachTime)
{
    // Registers a guest on a connection of its own and gives back the server's record with the
    // generated name and secret. Without an answer it returns a zeroed record, so the test records
    // a failure and goes on instead of reading an empty optional.
    const auto guest = [this](const std::string& serial) {
        auto c = platformClient();
        QM::tagMSG_GP_SR_Register r{};
        r.bRegisterFlag = 1;
        r.bRegisterKind = QM::kRegisterGuest;
        QM::setRecordText(r.szSerialNumber, serial);
        c->sendRecord(P::kMainRegister, P::kAssRegister, r);
        const std::optional<Message> answer = c->waitFor(99, 0);
        EXPECT_TRUE(answer && answer->handleCode() == 1);
        return answer ? answer->as<QM::tagMSG_GP_SR_Register>() : QM::tagMSG_GP_SR_Register{};
    };
    const auto first = guest("device-1");
    const auto second = guest("device-1");
    const auto other = guest("device-2");
    // The serial decides the account: the same serial leads to the same name and another serial to
    // another name, whereas the secret changes even for the same serial.
    EXPECT_EQ(QM::recordText(first.szName), QM::recordText(second.szName));
    EXPECT_NE(QM::recordText(first.szName), QM::recordText(other.szName));
    EXPECT_NE(QM::recordText(first.szMD5Pass), QM::recordText(second.szMD5Pass));
    EXPECT_EQ(+second.iResultValue, 1); // enters the game at once
    // Only the newest secret logs in.
    auto c = platformClient();
    c->sendRecord(P::kMainLogin, P::kAssLoginByName,
                  loginRequest(QM::recordText(second.szName), QM::recordText(first.szMD5Pass)));
    ASSERT_TRUE(c->waitFor(100, 5));
    // The last entry of the history is the answer the wait above has just taken. Code 3 is the one
    // for a wrong password, so renewing the secret has retired the first one.
    EXPECT_EQ(c->history().back().handleCode(), 3u);
    // The second attempt uses the connection that was just refused, so a failed login must not bar
    // a later good one.
    c->sendRecord(P::kMainLogin, P::kAssLoginByName,
                  loginRequest(QM::recordText(second.szName), QM::recordText(second.szMD5Pass)));
    const std::optional<Message> ok = c->waitFor(100, 5);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->handleCode(), 1u);
}

TEST_F(PlatformServerTest, NamesWithQuotesAndSqlAreStoredAsTheyAre)
{
    // Quotes of both kinds, a semicolon and a comment mark would each change the meaning of a
    // statement if the name were pasted into its text. Handled as a value, the name comes back
    // byte for byte.
    const std::string name = "o'neil\"; DROP TABLE accounts;--";
    Player tricky = makePlayer(name, "pw");
    ASSERT_NE(tricky.id, 0);
    // Registering another account afterwards shows that the table still exists and takes new rows.
    Player plain = makePlayer("plainuser", "pw");
    ASSERT_NE(plain.id, 0);
    std::optional<Account> stored;
    std::optional<Account> other;
    server_->call([&] {
        stored = server_->store().accountByName(name);
        other = server_->store().accountById(plain.id);
    });
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->id, tricky.id);
    EXPECT_EQ(stored->name, name);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->name, "plainuser");
}

TEST_F(PlatformServerTest, GameAndRoomListsComeInPacketsEndingWithTheLastPacketFlag)
{
    Player p = makePlayer("lister");
    // Clears the messages that follow a login, so that the reads below start with the answers to
    // the list request.
    p.platform->drain(50ms);
    p.platform->send(P::kMainList, P::kAssListKind);
    const std::optional<Message> kinds = p.platform->waitFor(101, 1);
    ASSERT_TRUE(kinds.has_value());
    ASSERT_EQ(kinds->body.size() % sizeof(QM::tagComKindInfo), 0u);
    const std::optional<Message> names = p.platform->waitFor(101, 2);
    ASSERT_TRUE(names.has_value());
    // Handle code 10 marks the last packet of a list; a packet with more to follow has 0.
    EXPECT_EQ(names->handleCode(), 10u);
    ASSERT_EQ(names->body.size(), sizeof(QM::tagComNameInfo));
    const auto name = names->as<QM::tagComNameInfo>();
    EXPECT_EQ(+name.uNameID, 10100104u);
    EXPECT_EQ(+name.uKindID, +kinds->as<QM::tagComKindInfo>().uKindID);
    EXPECT_NE(+name.uKindID, 0u);
    const std::optional<Message> gameCount = p.platform->waitFor(101, 4);
    ASSERT_TRUE(gameCount.has_value());
    // Two different counts share the ids 101/4, and the handle code tells them apart: it is
    // nonzero for the people per game here and 0 for the people per room further down.
    EXPECT_NE(gameCount->handleCode(), 0u);

    QM::MSG_GP_S_GetRoomList request{name.uKindID, name.uNameID};
    p.platform->sendRecord(P::kMainList, P::kAssListRoom, request);
    const std::optional<Message> rooms = p.platform->waitFor(101, 3);
    ASSERT_TRUE(rooms.has_value());
    EXPECT_EQ(rooms->handleCode(), 10u);
    // The ordinary rooms, then the contest rooms.
    const std::size_t listed = config_.rooms.size() + config_.services.contests.size();
    // The body starts with 8 bytes, the kind id and the name id of the request, and the room
    // records follow without gaps.
    ASSERT_EQ(rooms->body.size(), 8 + listed * sizeof(QM::tagComRoomInfo));
    for (std::size_t i = 0; i < config_.services.contests.size(); ++i) {
        QM::tagComRoomInfo r{};
        // The record is copied out because its place in the byte buffer need not be aligned for
        // the type. Contest records come after the ordinary ones: with two ordinary rooms of 239
        // bytes each, the first contest record would start at 8 + 2 * 239 = 486.
        std::memcpy(&r, rooms->body.data() + 8 + (config_.rooms.size() + i) * sizeof r, sizeof r);
        EXPECT_EQ(+r.uRoomID, VelmoraServer::kFirstContestRoomId + i);
        EXPECT_EQ(+r.serverPort, server_->ports().contestRooms[i]);
        EXPECT_EQ(+r.contestID, i + 1);
        EXPECT_EQ(+r.contestGroup, static_cast<std::uint32_t>(config_.services.contests[i].group));
        // The mask keeps the two bits that tell the kinds of contest apart, and the comparison
        // requires exactly one of them: 0x800000 for a timed contest, 0x100000 for any other kind.
        EXPECT_EQ(+r.roomRule & 0x900000u,
                  config_.services.contests[i].kind == ContestSettings::Kind::Timed ? 0x800000u : 0x100000u);
    }
    for (std::size_t i = 0; i < config_.rooms.size(); ++i) {
        QM::tagComRoomInfo r{};
        std::memcpy(&r, rooms->body.data() + 8 + i * sizeof r, sizeof r);
        // Room ids count from 1 in the order of the configuration, so the room at index i has the
        // id i + 1. The contest rooms have a range of ids of their own.
        EXPECT_EQ(+r.uRoomID, i + 1);
        EXPECT_EQ(+r.uNameID, 10100104u);
        EXPECT_EQ(+r.serverPort, server_->ports().rooms[i]);
        EXPECT_EQ(QM::recordText(r.serverAddress), "127.0.0.1");
        EXPECT_EQ(+r.deskPeopleCount, 4u);
        EXPECT_EQ(+r.minMoney, config_.rooms[i].minMoney);
    }
    const std::optional<Message> counts = p.platform->waitFor(101, 4);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->handleCode(), 0u);
    // Each listed room, contest rooms included, takes 12 bytes here, starting with its id and then
    // its count.
    EXPECT_EQ(counts->body.size(), listed * 12);

    // A game the server does not have still gets an answer: one packet with the last-packet flag
    // and just the 8 bytes of ids, so a client that waits for the flag is not left waiting.
    QM::MSG_GP_S_GetRoomList unknown{7, 1};
    p.platform->sendRecord(P::kMainList, P::kAssListRoom, unknown);
    const std::optional<Message> none = p.platform->waitFor(101, 3);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->handleCode(), 10u);
    EXPECT_EQ(none->body.size(), 8u);
}

// Reads the answers at fixed byte positions and not through the record types. Server and tests
// share those types, so a field moved by mistake would move on both sides and go unnoticed in the
// other tests; the numbers here would catch it.
TEST_F(PlatformServerTest, TheLoginAndRoomRecordsCarryTheirFieldsAtTheClientsOffsets)
{
    auto c = platformClient();
    c->sendRecord(P::kMainRegister, P::kAssRegister, registration("offsets", digestOf("pw")));
    const std::optional<Message> reg = c->waitFor(99, 0);
    ASSERT_TRUE(reg.has_value());
    ASSERT_EQ(reg->body.size(), 202u);
    EXPECT_EQ(reg->body[0], 1);                            // bRegisterFlag
    EXPECT_EQ(reg->body[1], QM::kRegisterAccount);         // bRegisterKind
    EXPECT_EQ(textAt(reg->body, 66, 64), "offsets");       // szName
    EXPECT_EQ(textAt(reg->body, 130, 64), digestOf("pw")); // szMD5Pass
    EXPECT_EQ(u32At(reg->body, 194), 0u);                  // iResultValue: not a guest

    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("offsets", digestOf("pw")));
    const std::optional<Message> login = c->waitFor(100, 5);
    ASSERT_TRUE(login.has_value());
    ASSERT_EQ(login->body.size(), 1167u);
    const Bytes& b = login->body;
    EXPECT_GE(u32At(b, 0), 10000u);                 // userId
    EXPECT_EQ(b[32], 1);                            // isMale
    EXPECT_EQ(textAt(b, 33, 61), "offsets");        // accountName
    EXPECT_EQ(textAt(b, 222, 50), digestOf("pw"));  // szMD5Pass
    // The registration sent no nickname to expect here: a new account shows its account name as
    // the nickname.
    EXPECT_EQ(textAt(b, 272, 32), "offsets");       // nickName
    EXPECT_EQ(i64At(b, 304), config_.initialMoney); // money
    EXPECT_EQ(i64At(b, 312), 0);                    // bankMoney

    c->send(P::kMainList, P::kAssListKind);
    const std::optional<Message> kind = c->waitFor(101, 1);
    ASSERT_TRUE(kind.has_value());
    ASSERT_EQ(kind->body.size(), 77u);
    const std::uint32_t kindId = u32At(kind->body, 8);
    const std::optional<Message> name = c->waitFor(101, 2);
    ASSERT_TRUE(name.has_value());
    ASSERT_EQ(name->body.size(), 146u);
    EXPECT_EQ(u32At(name->body, 8), kindId);
    EXPECT_EQ(u32At(name->body, 12), 10100104u);
    const std::optional<Message> people = c->waitFor(101, 4);
    ASSERT_TRUE(people.has_value());
    ASSERT_EQ(people->body.size(), 12u);
    EXPECT_EQ(u32At(people->body, 0), 10100104u);

    QM::MSG_GP_S_GetRoomList request{kindId, 10100104};
    c->sendRecord(P::kMainList, P::kAssListRoom, request);
    const std::optional<Message> rooms = c->waitFor(101, 3);
    ASSERT_TRUE(rooms.has_value());
    ASSERT_EQ(rooms->body.size(), 8 + (config_.rooms.size() + config_.services.contests.size()) * 239);
    EXPECT_EQ(u32At(rooms->body, 0), kindId);
    EXPECT_EQ(u32At(rooms->body, 4), 10100104u);
    // The second record is the useful one to check, because a wrong record size would shift it
    // while the first would still look right. It covers bytes 247 to 485 of the body, and the
    // offsets below count from its own start.
    const Bytes second(rooms->body.begin() + 8 + 239, rooms->body.begin() + 8 + 2 * 239);
    EXPECT_EQ(u32At(second, 8), 1u);         // the mark the client's records carry
    EXPECT_EQ(u32At(second, 16), 10100104u); // uNameID
    EXPECT_EQ(u32At(second, 20), 2u);        // uRoomID
    EXPECT_EQ(u32At(second, 32), 4u);        // deskPeopleCount
    EXPECT_EQ(u32At(second, 36), static_cast<std::uint32_t>(config_.rooms[1].desks));    // deskCount
    EXPECT_EQ(u32At(second, 40), static_cast<std::uint32_t>(server_->ports().rooms[1])); // serverPort
    EXPECT_EQ(textAt(second, 44, 86), "127.0.0.1");                                      // serverAddress
    EXPECT_EQ(u32At(second, 151), config_.rooms[1].minMoney);                            // minMoney
    EXPECT_EQ(u32At(second, 155), config_.rooms[1].maxMoney);                            // maxMoney
    EXPECT_EQ(second[234], 0);                                                           // no password
    const std::optional<Message> counts = c->waitFor(101, 4);
    ASSERT_TRUE(counts.has_value());
    ASSERT_EQ(counts->body.size(), (config_.rooms.size() + config_.services.contests.size()) * 12);
    EXPECT_EQ(u32At(counts->body, 12), 2u); // the second room's id, then its count
    EXPECT_EQ(u32At(counts->body, 16), 0u);
}

class ManyRoomsTest : public PlatformServerTest
{
protected:
    void configure(ServerConfig& c) override
    {
        // Twenty rooms are more than one packet holds, which makes the server split the list.
        c.rooms.assign(20, RoomSettings{0, 0, 1, 1, {}});
        c.services.contests.clear(); // twenty rooms and no more
    }
};

TEST_F(ManyRoomsTest, ARoomListLongerThanAPacketComesInPacketsAndOnlyTheLastHasTheFlag)
{
    Player p = makePlayer("manyrooms");
    p.platform->drain(50ms);
    QM::MSG_GP_S_GetRoomList request{PlatformServer::kGameKindId, 10100104};
    p.platform->sendRecord(P::kMainList, P::kAssListRoom, request);
    // The two waits take two successive packets with the same ids, so their order is the order in
    // which the server sent them.
    const std::optional<Message> first = p.platform->waitFor(101, 3);
    const std::optional<Message> last = p.platform->waitFor(101, 3);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->handleCode(), 0u);
    // Seventeen records make 8 + 17 * 239 = 4071 bytes; an eighteenth would make 4310, more than
    // the 4096 available.
    EXPECT_EQ(first->body.size(), 8 + 17 * 239u) << "a packet fits the client's 4096-byte body";
    EXPECT_EQ(last->handleCode(), 10u);
    // The remaining three records come after the same 8 bytes of ids, which are repeated in each
    // packet.
    EXPECT_EQ(last->body.size(), 8 + 3 * 239u);
    // The offset skips the 8 bytes of ids and then the 20 bytes in front of the room id inside the
    // record. The first packet ended with room 17.
    EXPECT_EQ(u32At(last->body, 8 + 20), 18u) << "the rooms go on in order";
    const std::optional<Message> counts = p.platform->waitFor(101, 4);
    ASSERT_TRUE(counts.has_value());
    // The counts are not split: twenty entries of 12 bytes take 240 bytes and fit into one
    // message.
    EXPECT_EQ(counts->body.size(), 20 * 12u);
}

TEST_F(PlatformServerTest, ListsBeforeTheLoginAreRefusedWithTheConnectionUp)
{
    auto c = platformClient();
    c->send(P::kMainList, P::kAssListKind);
    EXPECT_TRUE(c->drain(100ms).empty());
    // The silence above could also come from a closed link, so a heartbeat has to be answered
    // before the test passes.
    c->send(1, 2);
    const std::optional<Message> beat = c->read();
    ASSERT_TRUE(beat.has_value());
    EXPECT_TRUE(beat->is(1, 2));
}

TEST_F(PlatformServerTest, AMessageOfTheWrongSizeIsRefusedAndTheConnectionStays)
{
    auto c = platformClient();
    const auto r = loginRequest("nobody", digestOf("x"));
    // Copies the record without its last byte. Apart from its length the message is well formed,
    // with a header that announces the shorter size.
    std::vector<std::uint8_t> shortBody(reinterpret_cast<const std::uint8_t*>(&r),
                                        reinterpret_cast<const std::uint8_t*>(&r) + sizeof r - 1);
    c->send(P::kMainLogin, P::kAssLoginByName, shortBody);
    EXPECT_TRUE(c->drain(100ms).empty());
    // Code 2, unknown name, shows that the whole record was read and looked up. The server
    // therefore stayed in step with the message boundaries after refusing the short one.
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, r);
    const std::optional<Message> answer = c->waitFor(100, 5);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 2u);
}

struct FramingCase
{
    const char* label;
    // The length written into the header, whatever is really sent.
    std::uint32_t totalSize;
};

class PlatformFraming : public PlatformServerTest, public ::testing::WithParamInterface<FramingCase>
{};

TEST_P(PlatformFraming, AHeaderAnnouncingAnImpossibleLengthClosesTheConnection)
{
    auto c = platformClient();
    Bytes head(20, 0);
    QM::tagNetMessageHead h;
    h.uTotalSize = GetParam().totalSize;
    h.bMainID = 100;
    h.bAssistantID = 1;
    h.bCheckCode = c->checkCode();
    h.write(head.data());
    // The header goes out alone and its check code is right, so the announced length is what makes
    // the server close. It must not wait for a body that never comes.
    c->sendRaw(head);
    EXPECT_TRUE(c->closedByServer());
}

// The cases sit at both edges: 19 is one byte less than the 20-byte header, and 4117 is one more
// than a header with a 4096-byte body. The largest 32-bit value would wrap around in careless
// 32-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(Garbage, PlatformFraming,
                         ::testing::Values(FramingCase{"ShorterThanAHeader", 19}, FramingCase{"Zero", 0},
                                           FramingCase{"LongerThanAClientRecord", 4117},
                                           FramingCase{"Huge", 0xFFFFFFFFu}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(PlatformServerTest, AFloodOfUnknownMessagesClosesTheConnection)
{
    auto c = platformClient();
    // Every message has a different main id, from 200 up. In ClientLinkTest 64 refusals close a
    // link, and 80 messages go past that number; the loop ends early once the client sees the
    // close.
    for (int i = 0; i < 80 && c->isOpen(); ++i) {
        c->send(200 + static_cast<std::uint32_t>(i), 1);
    }
    EXPECT_TRUE(c->closedByServer());
}

TEST_F(PlatformServerTest, RoomPasswordCheckAnswersForTheRoom)
{
    Player p = makePlayer("checker");
    p.platform->drain(50ms);
    QM::MSG_GP_S_CheckRoomPasswd request{};
    request.uRoomID = 1;
    QM::setRecordText(request.szMD5Pass, digestOf("anything"));
    p.platform->sendRecord(P::kMainList, P::kAssRoomPassword, request);
    const std::optional<Message> answer = p.platform->waitFor(101, 6);
    ASSERT_TRUE(answer.has_value());
    // One byte for the verdict and four for the room id, with no padding between them.
    ASSERT_EQ(answer->body.size(), 5u);
    const auto a = answer->as<QM::MSG_GP_S_C_CheckRoomPasswd>();
    EXPECT_EQ(a.bRight, 1); // room 1 has no password
    EXPECT_EQ(+a.uRoomID, 1u);
    // A room that does not exist is answered like a wrong password, with 0, and not met with
    // silence.
    request.uRoomID = 77;
    p.platform->sendRecord(P::kMainList, P::kAssRoomPassword, request);
    const std::optional<Message> unknown = p.platform->waitFor(101, 6);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->as<QM::MSG_GP_S_C_CheckRoomPasswd>().bRight, 0);
}

class PasswordRoomTest : public PlatformServerTest
{
protected:
    // Index 1 is the room with id 2, which the test asks for below.
    void configure(ServerConfig& c) override { c.rooms[1].password = "open-sesame"; }
};

TEST_F(PasswordRoomTest, APasswordRoomAdmitsOnlyWhoPassedTheCheck)
{
    Player p = makePlayer("keyholder");
    p.platform->drain(50ms);
    // Makes one login on a new room connection and returns the assistant id of the first answer: 2
    // for accepted, 3 for refused, 0 when nothing came. The password check runs on the platform
    // connection, so the server has to carry its result over to the room by way of the account.
    // The connection ends with the call, so each attempt starts afresh.
    const auto tryRoom = [&]() {
        auto room = roomClient(server_->ports().rooms[1]);
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = p.id;
        QM::setRecordText(r.szMD5Pass, p.digest);
        room->sendRecord(100, 5, r);
        const std::optional<Message> m = room->read();
        return m ? m->assistantId() : 0u;
    };
    EXPECT_EQ(tryRoom(), 3u); // refused
    QM::MSG_GP_S_CheckRoomPasswd request{};
    request.uRoomID = 2;
    QM::setRecordText(request.szMD5Pass, digestOf("wrong"));
    p.platform->sendRecord(P::kMainList, P::kAssRoomPassword, request);
    ASSERT_TRUE(p.platform->waitFor(101, 6));
    EXPECT_EQ(p.platform->history().back().as<QM::MSG_GP_S_C_CheckRoomPasswd>().bRight, 0);
    // A failed check must leave the door as it was.
    EXPECT_EQ(tryRoom(), 3u);
    QM::setRecordText(request.szMD5Pass, digestOf("open-sesame"));
    p.platform->sendRecord(P::kMainList, P::kAssRoomPassword, request);
    ASSERT_TRUE(p.platform->waitFor(101, 6));
    EXPECT_EQ(p.platform->history().back().as<QM::MSG_GP_S_C_CheckRoomPasswd>().bRight, 1);
    EXPECT_EQ(tryRoom(), 2u); // accepted
}

// An account of an earlier version keeps a PBKDF2 verifier: its login still succeeds, and the verifier is then
// replaced by an Argon2id one made from the same digest.
TEST_F(PlatformServerTest, AnOldVerifierLogsInAndIsRenewedAsArgon2id)
{
    Player p = makePlayer("elder");
    // The account has to be logged out first, or the login below would be refused with 11.
    p.platform->close();
    PasswordVerifier old;
    old.legacySalt = {7, 7, 7, 7};
    old.legacyIterations = 64;
    old.legacyHash.resize(32);
    // What is hashed is the digest a client sends, not the password itself. The salt length 4, the
    // 64 iterations and the 32 bytes of output must agree with the fields set above, because the
    // server repeats the calculation from those fields when it checks the login.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(p.digest.data(), static_cast<int>(p.digest.size()), old.legacySalt.data(), 4, 64,
                                EVP_sha256(), 32, old.legacyHash.data()),
              1);
    bool replaced = false;
    server_->call([&] {
        const std::optional<PasswordVerifier> now = server_->store().verifierOf(p.id);
        // The present verifier is read and handed over together with the old-style one in the same
        // call. Without a present verifier, replaced stays false and the test stops there.
        replaced = now && server_->store().replaceVerifier(p.id, *now, old);
    });
    ASSERT_TRUE(replaced);

    auto c = platformClient();
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("elder", p.digest));
    const std::optional<Message> answer = c->waitFor(100, 5);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 1u);
    // The new verifier is made on a password worker after the answer.
    std::optional<PasswordVerifier> stored;
    // The worker runs on a thread of its own, so advancing the server's time would not help and
    // the test polls in real time. It gives up after 2000 pauses of 5 ms, about ten seconds.
    for (int i = 0; i < 2000 && !(stored && !stored->legacy()); ++i) {
        std::this_thread::sleep_for(5ms);
        server_->call([&] { stored = server_->store().verifierOf(p.id); });
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->legacy());
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for
    // the prefix.
    EXPECT_EQ(stored->encoded.rfind("$argon2id$", 0), 0u);
    c->close();
    auto again = platformClient();
    again->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("elder", p.digest));
    const std::optional<Message> second = again->waitFor(100, 5);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->handleCode(), 1u) << "the renewed verifier takes the same password";
}

// Verifiers that cost much to check: a login's check lasts far longer than a message's round trip.
class SlowPasswordTest : public PlatformServerTest
{
protected:
    void configure(ServerConfig& c) override { c.passwordCost = PasswordCost{4, 32 * 1024 * 1024}; }
};

TEST_F(SlowPasswordTest, ALoginBeingCheckedHoldsNoOtherConnectionUp)
{
    Player p = makePlayer("patient");
    auto other = platformClient();
    ASSERT_TRUE(other->handshaken());
    auto c = platformClient();
    // Both handshakes are finished before the login goes out, so connection set-up takes no time
    // away from the comparison between heartbeats and password check.
    ASSERT_TRUE(c->handshaken());
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("patient", p.digest));
    // While the check runs, the servers' thread answers the other connection's heartbeats; the login's answer has
    // not come yet (it would have, were the check made on that thread).
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(other->send(1, 2));
        const std::optional<Message> beat = other->read(60s);
        ASSERT_TRUE(beat && beat->is(1, 2)) << "heartbeat " << i;
    }
    // A wait of zero takes just what has already arrived. It has to come right after the
    // heartbeats, since the login's answer may follow at any moment.
    EXPECT_FALSE(c->read(0ms).has_value()) << "the login was answered before the heartbeats";
    const std::optional<Message> answer = c->waitFor(100, 5, 60s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 11u); // checked, then refused: the player is logged in elsewhere
}

TEST_F(SlowPasswordTest, ASecondLoginWhileTheFirstIsCheckedIsRefusedAndTheFirstIsAnswered)
{
    Player p = makePlayer("twice", "pw-2"); // stays logged in: the checked login is refused with 11
    velmora::test::LogCapture log;
    auto c = platformClient();
    const auto request = loginRequest("twice", digestOf("pw-2"));
    // The two requests go out back to back without reading in between, so the second reaches the
    // server while the costly check of the first is still running.
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, request);
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, request);
    const std::optional<Message> answer = c->waitFor(100, 5, 60s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 11u);
    // The second request leaves a line in the log but sends nothing to the client, which would
    // otherwise see two results for what it may regard as one login.
    EXPECT_TRUE(c->drain(200ms).empty()) << "one answer only";
    EXPECT_TRUE(log.contains("a login while the last one is being checked"));
    EXPECT_TRUE(c->isOpen());
}

TEST_F(SlowPasswordTest, ARoomLoginIsAnsweredOnceItsCheckIsBackAndASecondOneMeanwhileIsRefused)
{
    Player p = makePlayer("roomer");
    velmora::test::LogCapture log;
    auto room = roomClient(server_->ports().rooms[0]);
    ASSERT_TRUE(room->handshaken());
    QM::MSG_GR_S_RoomLogon r{};
    r.uNameID = 10100104;
    r.dwUserID = p.id;
    QM::setRecordText(r.szMD5Pass, p.digest);
    room->sendRecord(100, 5, r);
    room->sendRecord(100, 5, r);
    std::vector<Message> before;
    // Message 100/4 ends a successful room login. What arrived ahead of it is collected in before,
    // so that the acceptance can be counted afterwards.
    const std::optional<Message> finish = room->waitFor(100, 4, 60s, &before);
    ASSERT_TRUE(finish.has_value());
    int accepted = 0;
    for (const Message& m : before) {
        // Exactly one acceptance and no refusal message may appear: the second request neither
        // logs the player in twice nor spoils the first login.
        accepted += m.is(100, 2) ? 1 : 0;
        EXPECT_FALSE(m.is(100, 3)) << "refused with " << m.handleCode();
    }
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(log.contains("a room login while the last one is being checked"));
    EXPECT_TRUE(room->isOpen());
}

TEST_F(SlowPasswordTest, AConnectionThatClosesDuringTheCheckGetsNothingAndTheServerGoesOn)
{
    Player p = makePlayer("leaver");
    p.platform->close();
    auto gone = platformClient();
    gone->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("leaver", p.digest));
    // Closing straight after sending means that the check ends with no connection left to receive
    // its result.
    gone->close();
    auto c = platformClient();
    // This login uses the same account on purpose. If the abandoned check had still logged the
    // player in, the answer would be 11 and not 1.
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("leaver", p.digest));
    const std::optional<Message> answer = c->waitFor(100, 5, 60s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 1u) << "the closed connection's check logged nobody in";
}

} // namespace
} // namespace velmora::server::test
