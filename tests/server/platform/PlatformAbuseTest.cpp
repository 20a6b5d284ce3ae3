// The platform server against guessers and squatters over loopback: password guesses back off and then lock the
// account out (and are logged without the secret), a flood of logins from one address does not hold up another's,
// room passwords are throttled the same way, new guests are limited per address, a guest's serial cannot take over
// an account that is logged in, and look-alike names are one name.
#include "server/platform/PlatformServer.h"

#include "server/core/PasswordWorker.h"
#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace velmora::server::test {
namespace {

namespace P = QM::PlatformMsg;

class PlatformAbuseTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        c.loginBackoffAfter = 3;
        c.loginLockoutAfter = 6;
        c.addressLoginLockoutAfter = 1000;
        c.loginLockout = std::chrono::seconds(120);
        c.guestsPerAddressPerHour = 3;
        c.rooms.push_back(RoomSettings{0, 0, 1, 4, "open-sesame"});
    }

    std::unique_ptr<ServerTestClient> from(const char* source)
    {
        ServerTestClient::Options o;
        o.source = source;
        return std::make_unique<ServerTestClient>(server_->ports().platform, CheckRule::Platform, config_.handshakeKey,
                                                  config_.checkDivisor, o);
    }
    // One login on a new connection from `source`: its handle code (0 when there is no answer).
    std::uint32_t login(const char* source, const std::string& name, const std::string& digest)
    {
        auto c = from(source);
        c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest(gbk(name), digest));
        const std::optional<Message> answer = c->waitFor(100, 5);
        return answer ? answer->handleCode() : 0;
    }
    std::uint64_t checksStarted()
    {
        std::uint64_t n = 0;
        server_->call([&] { n = server_->passwords().started(); });
        return n;
    }
    static std::string gbk(const std::string& utf8) { return TextCodec::utf8ToGbk(utf8).value_or(""); }
    std::uint32_t registerGuest(const char* source, const std::string& serial, std::string* secret = nullptr)
    {
        auto c = from(source);
        QM::tagMSG_GP_SR_Register r{};
        r.bRegisterFlag = 1;
        r.bRegisterKind = QM::kRegisterGuest;
        QM::setRecordText(r.szSerialNumber, serial);
        c->sendRecord(P::kMainRegister, P::kAssRegister, r);
        const std::optional<Message> answer = c->waitFor(99, 0);
        if (answer && secret != nullptr) {
            *secret = QM::recordText(answer->as<QM::tagMSG_GP_SR_Register>().szMD5Pass);
        }
        return answer ? answer->handleCode() : 99;
    }
};

TEST_F(PlatformAbuseTest, PasswordGuessesBackOffThenLockTheAccountOutAndAreLoggedWithoutTheSecret)
{
    Player p = makePlayer("target", "right");
    p.platform->close();
    velmora::test::LogCapture log;
    const std::string wrong = digestOf("wrong");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(login("127.0.0.66", "target", wrong), 3u) << "guess " << i;
    }
    // Three failures: the next attempt, right or wrong, from any address, is refused unchecked for a second.
    const std::uint64_t before = checksStarted();
    EXPECT_EQ(login("127.0.0.66", "target", wrong), 3u);
    EXPECT_EQ(login("127.0.0.1", "target", p.digest), 3u) << "backing off: the right password waits too";
    EXPECT_EQ(checksStarted(), before) << "refused without a password check";
    server_->advance(std::chrono::seconds(1));
    EXPECT_EQ(login("127.0.0.1", "target", p.digest), 1u) << "the owner gets in after the pause";
    // Its success forgets the account's failures; the guesser starts again and reaches the lock-out.
    for (int i = 0; i < 6; ++i) {
        server_->advance(std::chrono::seconds(60));
        EXPECT_EQ(login("127.0.0.66", "target", wrong), 3u) << "guess " << i;
    }
    server_->advance(std::chrono::seconds(60));
    EXPECT_EQ(login("127.0.0.1", "target", p.digest), 3u) << "locked out: the right password is refused too";
    server_->advance(std::chrono::seconds(60));
    EXPECT_EQ(login("127.0.0.1", "target", p.digest), 1u) << "the lock-out has passed";
    EXPECT_TRUE(log.contains("wrong password (account " + std::to_string(p.id) + ", from 127.0.0.66)"));
    EXPECT_TRUE(log.contains("the account has failed too often"));
    EXPECT_FALSE(log.contains(wrong));
    EXPECT_FALSE(log.contains(p.digest));
}

TEST_F(PlatformAbuseTest, WrongRoomPasswordsAreThrottledAndCounted)
{
    Player p = makePlayer("door");
    const auto check = [&](const std::string& password) {
        QM::MSG_GP_S_CheckRoomPasswd request{};
        request.uRoomID = 4;
        QM::setRecordText(request.szMD5Pass, digestOf(password));
        p.platform->sendRecord(P::kMainList, P::kAssRoomPassword, request);
        const std::optional<Message> answer = p.platform->waitFor(101, 6);
        return answer ? static_cast<int>(answer->as<QM::MSG_GP_S_C_CheckRoomPasswd>().bRight) : -1;
    };
    // Time passes with the player's heartbeats, so that its connection is not idle.
    const auto pass = [&](int seconds) {
        for (int s = 0; s < seconds; s += 10) {
            p.platform->send(1, 2);
            p.platform->waitFor(1, 2);
            server_->advance(std::chrono::seconds(10));
        }
    };
    velmora::test::LogCapture log;
    for (int i = 0; i < 6; ++i) {
        pass(10); // past each back-off
        EXPECT_EQ(check("guess-" + std::to_string(i)), 0);
    }
    EXPECT_EQ(check("open-sesame"), 0) << "locked out: the right password is not even checked";
    pass(120);
    EXPECT_EQ(check("open-sesame"), 1);
    EXPECT_TRUE(log.contains("wrong room password (account " + std::to_string(p.id)));
}

// Password checks are shared by everyone: the workers take the asking addresses in turn, so another player's login
// waits for a few checks, not for a flood of logins from one address.
class LoginFloodTest : public PlatformAbuseTest
{
protected:
    void configure(ServerConfig& c) override
    {
        PlatformAbuseTest::configure(c);
        c.loginBackoffAfter = 0; // the flood is not throttled here: the queue is what is tested
        c.loginLockoutAfter = 0;
        c.addressLoginLockoutAfter = 0;
        c.passwordCost = PasswordCost{3, 16 * 1024 * 1024}; // a check lasts tens of milliseconds
    }
};

TEST_F(LoginFloodTest, AnotherAddressesLoginWaitsForAFewChecksNotForTheFlood)
{
    Player target = makePlayer("flooded");
    Player player = makePlayer("patient-player");
    target.platform->close();
    player.platform->close();
    std::vector<std::unique_ptr<ServerTestClient>> flood;
    for (int i = 0; i < 16; ++i) {
        flood.push_back(from("127.0.0.66"));
        flood.back()->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("flooded", digestOf("wrong")));
    }
    std::uint64_t before = 0;
    server_->call([&] { before = server_->passwords().started(); });
    auto c = from("127.0.0.1");
    c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest("patient-player", player.digest));
    const std::optional<Message> answer = c->waitFor(100, 5, 60s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->handleCode(), 1u);
    // The order in which the checks went to the threads: the player's came after at most a few of the flood's.
    std::deque<std::string> order;
    std::uint64_t after = 0;
    server_->call([&] {
        order = server_->passwords().recentStarts();
        after = server_->passwords().started();
    });
    ASSERT_LE(after - before, PasswordWorker::kHistory);
    const std::size_t first = order.size() - static_cast<std::size_t>(after - before);
    std::size_t floodFirst = 0;
    for (std::size_t i = first; i < order.size() && order[i] != "127.0.0.1"; ++i) {
        ++floodFirst;
    }
    ASSERT_LT(first + floodFirst, order.size()) << "the player's check was started";
    EXPECT_LE(floodFirst, 3u) << "checks of the flood started before the player's";
    for (auto& f : flood) {
        const std::optional<Message> a = f->waitFor(100, 5, 60s);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->handleCode(), 3u) << "every guess of the flood is answered as wrong";
    }
}

TEST_F(PlatformAbuseTest, NewGuestsAreLimitedPerAddressAndHour)
{
    EXPECT_EQ(registerGuest("127.0.0.66", "serial-a"), 1u);
    EXPECT_EQ(registerGuest("127.0.0.66", ""), 1u);
    EXPECT_EQ(registerGuest("127.0.0.66", ""), 1u);
    EXPECT_EQ(registerGuest("127.0.0.66", ""), 0u) << "a fourth new guest within the hour";
    EXPECT_EQ(registerGuest("127.0.0.66", "serial-b"), 0u);
    EXPECT_EQ(registerGuest("127.0.0.66", "serial-a"), 1u) << "an existing guest is no new account";
    EXPECT_EQ(registerGuest("127.0.0.1", ""), 1u) << "another address has its own count";
    server_->advance(std::chrono::minutes(20));
    EXPECT_EQ(registerGuest("127.0.0.66", "serial-b"), 1u) << "the count fills again over the hour";
}

TEST_F(PlatformAbuseTest, AGuestSerialCannotRenewTheSecretOfAnAccountThatIsLoggedIn)
{
    std::string secret;
    ASSERT_EQ(registerGuest("127.0.0.1", "device-serial", &secret), 1u);
    std::int32_t id = 0;
    server_->call([&] { id = server_->store().guestAccountId("device-serial").value_or(0); });
    ASSERT_NE(id, 0);
    std::optional<Account> account;
    server_->call([&] { account = server_->store().accountById(id); });
    auto owner = from("127.0.0.1");
    owner->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest(gbk(account->name), secret));
    ASSERT_EQ(owner->waitFor(100, 5)->handleCode(), 1u);

    std::string stolen;
    EXPECT_EQ(registerGuest("127.0.0.66", "device-serial", &stolen), 0u) << "the owner is playing";
    owner->close();
    // The owner's secret still works: it was not retired.
    std::uint32_t again = 0;
    for (int i = 0; i < 50 && again != 1; ++i) {
        again = login("127.0.0.1", account->name, secret); // 11 until the server has seen the close
    }
    EXPECT_EQ(again, 1u);
}

TEST_F(PlatformAbuseTest, LookAlikeNamesAreOneNameAndTheNameAsTypedIsShown)
{
    Player first = makePlayer("dup");
    const auto reg = [&](const std::string& name) {
        auto c = from("127.0.0.1");
        c->sendRecord(P::kMainRegister, P::kAssRegister, registration(gbk(name), digestOf("pw")));
        const std::optional<Message> answer = c->waitFor(99, 0);
        return answer ? answer->handleCode() : 99;
    };
    for (const char* lookAlike : {"dup ", " dup", "ｄｕｐ", "dup　", "　ｄｕｐ　"}) {
        EXPECT_EQ(reg(lookAlike), 2u) << "\"" << lookAlike << "\" is the name \"dup\"";
    }
    EXPECT_EQ(reg("   "), 3u) << "spaces are no name";
    EXPECT_EQ(reg("ｇｕｅｓｔ-1"), 3u) << "a reserved name in full width";
    EXPECT_EQ(reg("ｄｕｐ2"), 1u);
    // The typed form logs in to the account, which shows its name as registered.
    first.platform->close();
    std::uint32_t code = 0;
    std::optional<Message> answer;
    for (int i = 0; i < 50 && code != 1; ++i) {
        auto c = from("127.0.0.1");
        c->sendRecord(P::kMainLogin, P::kAssLoginByName, loginRequest(gbk("ｄｕｐ"), first.digest));
        answer = c->waitFor(100, 5);
        code = answer ? answer->handleCode() : 0;
    }
    ASSERT_EQ(code, 1u);
    const auto result = answer->as<QM::MSG_GP_R_LoginResult>();
    EXPECT_EQ(result.userId, first.id);
    EXPECT_EQ(QM::recordText(result.accountName), "dup");
}

} // namespace
} // namespace velmora::server::test
