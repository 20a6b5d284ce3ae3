/*
 * Gives server tests their lifecycle, their clients and their checks on raw messages. SetUp()
 * fills config_, passes it through configure() and starts the server; TearDown() stops it.
 * makePlayer() has to come first for a player: it yields the id and digest that enterRoom() sends,
 * and it files the session token in webTokens_, which web() hands to its clients. The client
 * helpers read their keys from the same config_ the server was built with, so both sides agree.
 * The byte readers and conformance() need no server.
 */
#pragma once
// ServerFixture: a real VelmoraServer on free loopback ports with the manual clock, and the steps every test of the
// servers takes: an account, a platform login, a room login. conformance() checks a room message's body size
// against the client's record of that message.

#include "server/VelmoraServer.h"
#include "tests/server/support/ServerTestClient.h"
#include "tests/server/support/WebTestClient.h"

#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"
#include "platform/QMPlatformMessages.h"
#include "room/QMRoomMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace velmora::server::test {

// Can be moved but not copied, since it owns its two connections. digest is kept because the room
// login sends it again. After a failed login id stays 0 and webToken stays empty; room is null
// until enterRoom().
struct Player
{
    std::string name;
    std::string digest;
    std::int32_t id = 0;
    QM::MSG_GP_R_LoginResult login{};
    std::string webToken; // the web session token of the login
    std::unique_ptr<ServerTestClient> platform;
    std::unique_ptr<ServerTestClient> room;
};

// Little-endian numbers and texts at the offsets of the client's records, read from the server's bytes: tests write
// the offsets out rather than take them from the shared records.
inline std::uint32_t u32At(const Bytes& b, std::size_t offset)
{
    // No reader here checks bounds: the caller makes sure that the body reaches past offset plus
    // the width of the number.
    return QM::tagNetMessageHead::readU32(b.data() + offset);
}

inline std::uint16_t u16At(const Bytes& b, std::size_t offset)
{
    // The low byte comes first: 34 12 in hexadecimal reads as 0x1234.
    return static_cast<std::uint16_t>(b[offset] | b[offset + 1] << 8);
}

inline std::int64_t i64At(const Bytes& b, std::size_t offset)
{
    // Both halves are widened as unsigned values before they are joined: this keeps the low half
    // from spreading a sign into the high one, and a 32-bit value could not be shifted by 32.
    // Eight bytes of FF read as -1.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(u32At(b, offset)) |
                                     static_cast<std::uint64_t>(u32At(b, offset + 4)) << 32);
}

inline std::string textAt(const Bytes& b, std::size_t offset, std::size_t field)
{
    const char* p = reinterpret_cast<const char*>(b.data() + offset);
    // strnlen stops at the field's width, so a text that fills its field without a closing NUL is
    // returned whole and the next field is not read.
    return std::string(p, strnlen(p, field));
}

// Empty when the message has the size the client's record of it has; otherwise what is wrong.
inline std::string conformance(const Message& m)
{
    namespace M = QM::RoomMsg;
    const std::size_t n = m.body.size();
    // Shared by the fixed-size cases. A body of 4 bytes where 8 are due gives a text ending in
    // "has 4 bytes, the client's record 8", with the message's two ids in front.
    const auto want = [&](std::size_t expected) {
        return n == expected
                   ? std::string()
                   : "message " + std::to_string(m.mainId()) + "/" + std::to_string(m.assistantId()) + " has " +
                         std::to_string(n) + " bytes, the client's record " + std::to_string(expected);
    };
    switch (m.mainId()) {
    case 1:
        return m.assistantId() == 1 || m.assistantId() == 2 ? want(0) : want(8);
    case M::kMainLogin:
        return m.assistantId() == M::kAssLoginSuccess ? want(sizeof(QM::MSG_GR_R_LogonResult)) : want(0);
    case M::kMainUserList:
        if (m.assistantId() == M::kAssDeskStatus) {
            return want(sizeof(QM::MSG_GR_DeskStatus));
        }
        // A list has no fixed size: it must hold at least one whole record, no partial one, and
        // stay within 4096 bytes.
        return n > 0 && n % sizeof(QM::tagUserInfoStruct) == 0 && n <= 4096 ? std::string()
                                                                            : "a user list of " + std::to_string(n);
    case M::kMainUserAction:
        switch (m.assistantId()) {
        case M::kAssUserUp:
        case M::kAssUserSit:
            // The handle code decides the size: only a successful sit or stand-up carries a
            // record, and with another code the body must be empty.
            return m.handleCode() == M::kHandleSitSuccess ? want(sizeof(QM::tagMSG_GR_R_UserSit)) : want(0);
        case M::kAssUserCome:
            return want(sizeof(QM::tagUserInfoStruct));
        case M::kAssUserLeft:
            return want(sizeof(QM::MSG_GR_R_UserLeft));
        case M::kAssUserCut:
            return want(sizeof(QM::MSG_GR_R_UserCut));
        case M::kAssSitError:
            return want(0);
        case M::kAssQueueUserSit:
            return want(sizeof(QM::MSG_GR_QueueUserSit));
        default:
            // An id without a case is reported as wrong, so a new server message has to be added
            // to this switch before tests that check it can pass.
            return "an unknown user action " + std::to_string(m.assistantId());
        }
    case M::kMainRoom:
        switch (m.assistantId()) {
        case M::kAssUserAgree:
            return want(sizeof(QM::tagMSG_GR_R_UserAgree));
        case M::kAssGameBegin:
        case M::kAssGameEnd:
            return want(0);
        case M::kAssUserPoint:
            // Two records share this id, and the handle code tells which one the body holds.
            return m.handleCode() == M::kHandlePointDelta ? want(sizeof(QM::MSG_GR_R_UserPoint))
                                                          : want(sizeof(QM::MSG_GR_R_UserPointValue));
        case M::kAssContestOver:
            return want(sizeof(QM::tagMSG_GR_ContestAward));
        case M::kAssContestApplyResult:
            return want(8);
        case M::kAssContestNotic:
            return want(sizeof(QM::tagMSG_GR_I_ContestInfo));
        default:
            return "an unknown room message " + std::to_string(m.assistantId());
        }
    case M::kMainGetRoom:
        switch (m.assistantId()) {
        case M::kAssAskDismiss:
        case M::kAssDismissResult:
            return want(0);
        case M::kAssDismissVote:
            return want(sizeof(QM::MSG_GR_R_DismissVote));
        case M::kAssWeiXinGetRoom:
            return want(sizeof(QM::MSG_GR_R_WeiXinRoomInfo));
        case M::kAssOpenRoomFinish:
            return want(sizeof(Quillmar::CMD_S_RoomFinish));
        default:
            return "an unknown private-room message " + std::to_string(m.assistantId());
        }
    case M::kMainGameFrame:
        switch (m.assistantId()) {
        case M::kAssGameInfo:
            return want(sizeof(QM::tagMSG_GM_S_GameInfo));
        case M::kAssGameStation:
            // The emptiness check must come first, because the next step reads body[0].
            if (n == 0) {
                return "an empty station";
            }
            // The first byte of the body selects the expected size: 20 means 108 bytes, 21 means
            // 540, and other values mean 34. The sizes are written as numbers, so a changed shared
            // record shows up here as a mismatch.
            return m.body[0] == 20 ? want(108) : m.body[0] == 21 ? want(540) : want(34);
        case M::kAssNormalTalk:
            return want(sizeof(QM::MSG_GR_RS_NormalTalk));
        default:
            return "an unknown game frame message " + std::to_string(m.assistantId());
        }
    case M::kMainGameNotify:
        if (m.assistantId() == Quillmar::ASS_GAME_VOICE) {
            return want(sizeof(Quillmar::CMD_GameVoice));
        }
        // Game messages other than voice leave the size rule to AcceptsServerBody, which judges
        // the id and the length together.
        return Quillmar::AcceptsServerBody(m.assistantId(), n)
                   ? std::string()
                   : "game message " + std::to_string(m.assistantId()) + " of " + std::to_string(n) + " bytes";
    default:
        return "an unknown main id " + std::to_string(m.mainId());
    }
}

// Derive from this class and override configure() to change settings; an override of SetUp() would
// have to call this one, or no server is started.
class ServerFixture : public ::testing::Test
{
protected:
    // Tests change the configuration here before the server starts.
    virtual void configure(ServerConfig&) {}

    void SetUp() override
    {
        // The order matters: configure() has to see the test defaults and change them before the
        // server is constructed from config_.
        config_ = ServerConfig::forTests();
        configure(config_);
        server_ = std::make_unique<VelmoraServer>(config_, VelmoraServer::Clock::Manual);
        std::string error;
        // A fatal failure in SetUp() makes gtest skip the test body, so tests may use server_
        // without checking it. TearDown() still runs.
        ASSERT_TRUE(server_->start(error)) << error;
    }

    void TearDown() override
    {
        // Null when SetUp() ended before the server was constructed.
        if (server_) {
            server_->stop();
        }
    }

    std::unique_ptr<ServerTestClient> platformClient()
    {
        // The port is known from the running server, so this can be called only after SetUp(). The
        // platform and the room use different check rules but the same key and divisor.
        return std::make_unique<ServerTestClient>(server_->ports().platform, CheckRule::Platform, config_.handshakeKey,
                                                  config_.checkDivisor);
    }
    std::unique_ptr<ServerTestClient> roomClient(int port)
    {
        return std::make_unique<ServerTestClient>(port, CheckRule::Room, config_.handshakeKey, config_.checkDivisor);
    }

    static QM::tagMSG_GP_SR_Register registration(const std::string& gbkName, const std::string& digest,
                                                  std::int32_t agent = 0)
    {
        // The braces zero every field, so whatever is not set below goes out as zero. The password
        // field takes the digest, not the password.
        QM::tagMSG_GP_SR_Register r{};
        r.bRegisterFlag = 1;
        r.bRegisterKind = QM::kRegisterAccount;
        QM::setRecordText(r.szName, gbkName);
        QM::setRecordText(r.szMD5Pass, digest);
        r.iAgentID = agent;
        return r;
    }

    QM::MSG_GP_S_LoginByName loginRequest(const std::string& gbkName, const std::string& digest) const
    {
        QM::MSG_GP_S_LoginByName r{};
        r.uVersion = 4;
        QM::setRecordText(r.szName, gbkName);
        // The client token and clientFixed come from the configuration, which is why this method
        // is not static like registration().
        QM::setRecordText(r.szClientToken, config_.clientToken);
        QM::setRecordText(r.szMD5Pass, digest);
        QM::setRecordText(r.szMachineCode, "123456789");
        QM::setRecordText(r.szCPUID, "123456789");
        QM::setRecordText(r.szHardID, "1234567");
        QM::setRecordText(r.szIDCardNo, "*");
        QM::setRecordText(r.szMobileVCode, "*");
        r.iClientFixed = config_.clientFixed;
        r.iUserID = -1;
        return r;
    }

    // Registers `name` (ASCII) with `password` and logs in; the platform connection stays open.
    Player makePlayer(const std::string& name, const std::string& password = "secret")
    {
        // The checks are EXPECT because gtest's ASSERT works only in functions that return void. A
        // failed step therefore lets the rest run and returns an incomplete player.
        Player p;
        p.name = name;
        p.digest = digestOf(password);
        p.platform = platformClient();
        EXPECT_TRUE(p.platform->handshaken());
        p.platform->sendRecord(QM::PlatformMsg::kMainRegister, QM::PlatformMsg::kAssRegister,
                               registration(name, p.digest));
        // The registration has to be answered before the login is sent, since the login needs the
        // account to exist.
        const std::optional<Message> reg = p.platform->waitFor(99, 0);
        EXPECT_TRUE(reg && reg->handleCode() == 1) << "registration of " << name;
        p.platform->sendRecord(100, 1, loginRequest(name, p.digest));
        const std::optional<Message> login = p.platform->waitFor(100, 5);
        EXPECT_TRUE(login && login->handleCode() == 1 && login->body.size() == sizeof p.login) << "login of " << name;
        // The size is tested again because EXPECT does not stop: a missing or short answer must
        // not be read as a login record.
        if (login && login->body.size() == sizeof p.login) {
            p.login = login->as<QM::MSG_GP_R_LoginResult>();
            p.id = p.login.userId;
            p.webToken = QM::recordText(p.login.szWebSession);
            // web() passes the address of this map, not the tokens in it, so an entry can be added
            // after a client was made.
            webTokens_[p.id] = p.webToken;
        }
        return p;
    }

    // Logs the player into the room server at `port`; returns the login result's own record.
    QM::tagUserInfoStruct enterRoom(Player& p, int port)
    {
        // Replaces the connection of an earlier room login, if there was one.
        p.room = roomClient(port);
        EXPECT_TRUE(p.room->handshaken());
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = p.id;
        QM::setRecordText(r.szMD5Pass, p.digest);
        p.room->sendRecord(100, 5, r);
        // Waits for the login result first and then for the message that ends the login, so a test
        // that goes on from here starts after both.
        const std::optional<Message> ok = p.room->waitFor(100, 2);
        EXPECT_TRUE(ok && ok->handleCode() == 1) << "room login of " << p.name;
        const std::optional<Message> finish = p.room->waitFor(100, 4);
        EXPECT_TRUE(finish.has_value());
        // Without a login result the caller gets a zeroed record, and the EXPECT above has already
        // failed the test.
        return ok ? ok->as<QM::MSG_GR_R_LogonResult>().pUserInfoStruct : QM::tagUserInfoStruct{};
    }

    // A web client that sends each logged-in player's session token with that player's calls.
    WebTestClient web() const { return WebTestClient(server_->ports().web, &webTokens_); }

    ServerConfig config_;
    // Held by pointer because it can be built only after configure() has run, not when the fixture
    // is constructed.
    std::unique_ptr<VelmoraServer> server_;
    // Keyed by user id. Tests read it with operator[], which gives an empty token for an id that
    // never logged in and adds an entry for it.
    std::map<std::int32_t, std::string> webTokens_; // of the players made by makePlayer
};

} // namespace velmora::server::test
