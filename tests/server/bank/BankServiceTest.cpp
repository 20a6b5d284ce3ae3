/*
 * Drives the bank through real client connections: a request record goes out on a player's
 * platform connection, the answer with the same ids is read back, and its code is compared with
 * the expected one. The stored amounts are then read from the server's own store, so an answer
 * that claims success without the money moving is caught too. The fixture fixes the limits and
 * builds the records, and every number in the tests follows from those limits. Steps inside a test
 * share one player's balances, daily count and wrong passwords, so their order matters. Time
 * passes only by moving the server's clock.
 */
#include "server/bank/BankService.h"

#include "room/QMBankMessages.h"
#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <limits>

namespace velmora::server::test {
namespace {

namespace B = QM::BankMsg;

// Holds the bank's limits, the builders for request records and the two views into the store,
// balances and ledger. The builders fill in a valid request by default; tests spoil one field at a
// time so that a refusal has a single cause.
class BankServiceTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // The amount in hand of every new player; the expected balances below are worked out from
        // it.
        c.initialMoney = 50000;
        // The tests move the clock by minutes and days; the connections are not to time out meanwhile.
        c.probeInterval = std::chrono::hours(100);
        c.idleTimeout = std::chrono::hours(200);
        // The bounds are inclusive: a bank of exactly 10000 may still send, one of 9900 may not,
        // and a transfer of exactly 1000 is accepted while 999 is too little.
        c.services.transferMinBank = 10000;
        c.services.transferMin = 1000;
        c.services.transferMultiple = 100;
        c.services.transferDaily = 3;
        // The fifth wrong password within the window starts the lock. A test that sends wrong
        // passwords for another purpose must stay under five, or its later steps are refused for
        // the lock instead.
        c.services.bankPasswordAttempts = 5;
        c.services.bankPasswordWindow = std::chrono::minutes(10);
        c.services.bankPasswordLock = std::chrono::minutes(10);
    }

    // Reads the stored amounts through the server's call, not from an answer. An account without
    // balances gives -1 in each field, which cannot be mistaken for an empty bank's 0.
    Balances balances(std::int32_t id)
    {
        Balances b{-1, -1, -1, -1};
        server_->call([&] { b = server_->store().money().balances(id).value_or(b); });
        return b;
    }

    // Checks the ledger as a whole, for the end of a test that moved money. It finds a movement
    // booked on one side only, which the balances of a single player may not show.
    void expectLedgerConsistent()
    {
        MoneyAudit a;
        server_->call([&] { a = server_->store().money().audit(); });
        EXPECT_TRUE(a.mismatched.empty());
        EXPECT_EQ(a.emptyRequests, 0);
        EXPECT_EQ(a.orphanRows, 0);
        // What leaves the hand must arrive in the bank: a deposit of 30000 adds -30000 to the
        // coins total and 30000 to the bank total of the same reason.
        EXPECT_EQ(a.reasonTotal(reason::kDeposit, Asset::Coins), -a.reasonTotal(reason::kDeposit, Asset::Bank));
        EXPECT_EQ(a.reasonTotal(reason::kWithdrawal, Asset::Coins), -a.reasonTotal(reason::kWithdrawal, Asset::Bank));
        // A transfer stays within one asset, so the sender's minus and the receiver's plus cancel
        // to zero over all accounts.
        EXPECT_EQ(a.reasonTotal(reason::kTransfer, Asset::Bank), 0);
    }

    // The amount is passed on unchecked, so tests can send zero, negative and extreme numbers.
    // Without a password the digest field stays zeroed, which is enough for a deposit but not for
    // a withdrawal.
    static QM::BankOperateRequest operation(const Player& p, std::int32_t op, std::int64_t amount,
                                            const std::string& password = "")
    {
        QM::BankOperateRequest r{};
        r.operation = op;
        r.userId = p.id;
        r.amount = amount;
        if (!password.empty()) {
            QM::setRecordText(r.md5Pass, digestOf(password));
        }
        return r;
    }

    // Sends a record and returns the answer of the same ids.
    template <class Record>
    std::optional<Message> ask(Player& p, std::uint32_t assistant, const Record& r)
    {
        p.platform->sendRecord(B::kMainBank, assistant, r);
        return p.platform->waitFor(B::kMainBank, assistant);
    }

    // Sends raw bytes with a size of the caller's choice, for bodies that are not a whole record.
    // When no answer comes it returns 0xFFFFFFFF, so the caller's comparison decides and no empty
    // optional is read.
    std::uint32_t code(Player& p, std::uint32_t assistant, const void* body, std::size_t size)
    {
        p.platform->send(B::kMainBank, assistant, body, size);
        const std::optional<Message> m = p.platform->waitFor(B::kMainBank, assistant);
        return m ? m->handleCode() : 0xFFFFFFFFu;
    }

    // Builds a transfer whose target is named by id, marked by byUserId 1. The sender's own nick
    // name is encoded as GBK and fitted to the field's size.
    QM::BankTransferRequest transferById(const Player& from, std::int32_t to, std::int64_t amount,
                                         const std::string& password = "secret")
    {
        QM::BankTransferRequest r{};
        r.userId = from.id;
        r.targetUserId = to;
        r.amount = amount;
        r.byUserId = 1;
        QM::setRecordText(r.md5Pass, digestOf(password));
        QM::setRecordText(r.nickName, TextCodec::gbkForField(from.name, sizeof r.nickName));
        return r;
    }

    // Starts from the record by id with target 0 and switches the mode, so the server has only the
    // nick name to find the target by. The name must already be GBK; plain ASCII is the same in
    // both encodings.
    QM::BankTransferRequest transferByNick(const Player& from, const std::string& gbkNick, std::int64_t amount)
    {
        QM::BankTransferRequest r = transferById(from, 0, amount);
        r.byUserId = 0;
        // Copies at most one byte less than the field holds. The record began zeroed, so the last
        // byte remains the terminator even for a name that is too long.
        std::memcpy(r.targetNickName, gbkNick.data(), std::min(gbkNick.size(), sizeof r.targetNickName - 1));
        return r;
    }
};

TEST_F(BankServiceTest, TheOpeningShowsBothAmountsAndAGuestHasNoBank)
{
    Player p = makePlayer("anna");
    p.platform->send(B::kMainBank, B::kAssOpen);
    const std::optional<Message> info = p.platform->waitFor(B::kMainBank, B::kAssOpen);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->handleCode(), B::kOpenOk);
    ASSERT_EQ(info->body.size(), 74u);
    // The body carries the bank first and the hand second; a new player has everything in hand.
    EXPECT_EQ(i64At(info->body, 4), 0);      // bank
    EXPECT_EQ(i64At(info->body, 12), 50000); // hand

    auto guest = platformClient();
    QM::tagMSG_GP_SR_Register reg{};
    reg.bRegisterFlag = 1;
    reg.bRegisterKind = QM::kRegisterGuest;
    QM::setRecordText(reg.szSerialNumber, "bank-guest");
    guest->sendRecord(99, 0, reg);
    // The server chooses the guest's name and password digest, and the login must use the ones
    // from this answer. The digest is sent as received, not digested again.
    const auto made = guest->waitFor(99, 0)->as<QM::tagMSG_GP_SR_Register>();
    guest->sendRecord(100, 1, loginRequest(QM::recordText(made.szName), QM::recordText(made.szMD5Pass)));
    ASSERT_EQ(guest->waitFor(100, 5)->handleCode(), 1u);
    guest->send(B::kMainBank, B::kAssOpen);
    const std::optional<Message> none = guest->waitFor(B::kMainBank, B::kAssOpen);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->handleCode(), B::kOpenNoBank);
    EXPECT_TRUE(none->body.empty());
}

// Each step's answer and the amounts after it; a refused step changes nothing.
TEST_F(BankServiceTest, DepositsAndWithdrawalsAnswerWithTheirCodesAndChangeOnlyWhenDone)
{
    // Starts with 50000 in hand and an empty bank.
    Player p = makePlayer("bert");
    struct Step
    {
        const char* what;
        QM::BankOperateRequest request;
        std::uint32_t code;
        std::int64_t hand;
        std::int64_t bank;
    };
    // A valid deposit except for the user id, which is not that of the connection's player.
    QM::BankOperateRequest otherUser = operation(p, B::kDeposit, 100);
    otherUser.userId = p.id + 1;
    // The balances run on from row to row: 50000 - 30000 leaves 20000 in hand, and the last
    // withdrawal gives 20000 + 12345 = 32345 and 30000 - 12345 = 17655. The amounts 20001 and
    // 30001 are one more than is there. The largest and smallest 64-bit numbers would show
    // arithmetic that overflows before the amount is checked.
    const std::vector<Step> steps = {
        {"deposit", operation(p, B::kDeposit, 30000), B::kOperateOk, 20000, 30000},
        {"deposit more than in hand", operation(p, B::kDeposit, 20001), B::kOperateNotEnoughInHand, 20000, 30000},
        {"deposit the largest number", operation(p, B::kDeposit, std::numeric_limits<std::int64_t>::max()),
         B::kOperateNotEnoughInHand, 20000, 30000},
        {"deposit nothing", operation(p, B::kDeposit, 0), B::kOperateInvalid, 20000, 30000},
        {"deposit a negative amount", operation(p, B::kDeposit, -500), B::kOperateInvalid, 20000, 30000},
        {"deposit the smallest number", operation(p, B::kDeposit, std::numeric_limits<std::int64_t>::min()),
         B::kOperateInvalid, 20000, 30000},
        {"for another account", otherUser, B::kOperateInvalid, 20000, 30000},
        {"an unknown operation", operation(p, 7, 100), B::kOperateInvalid, 20000, 30000},
        {"withdraw with a wrong password", operation(p, B::kWithdraw, 100, "wrong"), B::kOperateWrongPassword, 20000,
         30000},
        {"withdraw without a password", operation(p, B::kWithdraw, 100), B::kOperateWrongPassword, 20000, 30000},
        {"withdraw more than in the bank", operation(p, B::kWithdraw, 30001, "secret"), B::kOperateNotEnoughInBank,
         20000, 30000},
        {"withdraw", operation(p, B::kWithdraw, 12345, "secret"), B::kOperateOk, 32345, 17655},
    };
    for (const Step& s : steps) {
        const std::optional<Message> m = ask(p, B::kAssOperate, s.request);
        ASSERT_TRUE(m.has_value()) << s.what;
        EXPECT_EQ(m->handleCode(), s.code) << s.what;
        // A completed operation answers with the request's record, the amount in its last eight
        // bytes (62 to 69 of 70); a refusal answers with the code alone.
        if (s.code == B::kOperateOk) {
            ASSERT_EQ(m->body.size(), 70u) << s.what;
            EXPECT_EQ(u32At(m->body, 0), static_cast<std::uint32_t>(s.request.operation)) << s.what;
            EXPECT_EQ(i64At(m->body, 62), std::int64_t{s.request.amount}) << s.what; // packed: read as a value
            EXPECT_EQ(textAt(m->body, 12, 50), "") << "the password does not come back";
        } else {
            EXPECT_TRUE(m->body.empty()) << s.what;
        }
        const Balances b = balances(p.id);
        EXPECT_EQ(b.coins, s.hand) << s.what;
        EXPECT_EQ(b.bank, s.bank) << s.what;
    }
    // A body of the wrong size is answered as not valid.
    const QM::BankOperateRequest r = operation(p, B::kDeposit, 100);
    // One byte short, though the fields are otherwise those of a deposit the player could afford,
    // so only the size can refuse it.
    EXPECT_EQ(code(p, B::kAssOperate, &r, sizeof r - 1), B::kOperateInvalid);
    EXPECT_EQ(balances(p.id).coins, 32345);
    expectLedgerConsistent();
}

// The room rule is checked before the amount: the bank is still empty when the withdrawal is
// tried, yet the answer names the room and not the missing money.
TEST_F(BankServiceTest, NoDepositOrWithdrawalWhileThePlayerIsInARoom)
{
    Player p = makePlayer("cleo");
    enterRoom(p, server_->ports().rooms[0]);
    const std::optional<Message> m = ask(p, B::kAssOperate, operation(p, B::kDeposit, 100));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->handleCode(), B::kOperateInRoom);
    EXPECT_EQ(balances(p.id).coins, 50000);
    // A withdrawal too, even with the right password.
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(), B::kOperateInRoom);
}

// Each refusal has its own code, and the rows also fix which rule wins when several are broken:
// 999 is both too little and not a multiple of 100, and is answered as too little.
TEST_F(BankServiceTest, TransfersKeepTheirRulesInTheirOrder)
{
    Player a = makePlayer("dora");
    Player b = makePlayer("emil");
    ASSERT_EQ(ask(a, B::kAssOperate, operation(a, B::kDeposit, 40000))->handleCode(), B::kOperateOk);
    struct Step
    {
        const char* what;
        QM::BankTransferRequest request;
        std::uint32_t code;
        std::int64_t aBank;
        std::int64_t bBank;
    };
    QM::BankTransferRequest wrongSender = transferById(a, b.id, 1000);
    wrongSender.userId = b.id;
    QM::BankTransferRequest badMode = transferById(a, b.id, 1000);
    badMode.byUserId = 2;
    // Only completed transfers count for the day: twelve refusals lie between the second and the
    // third, and the third still passes. It leaves exactly 10000, the minimum, so the fourth is
    // refused for the daily limit and not for a small bank. 37100 is a multiple of 100, so only
    // the balance of 37000 stands against it.
    const std::vector<Step> steps = {
        {"by id", transferById(a, b.id, 1000), B::kTransferOk, 39000, 1000},
        {"by nick name", transferByNick(a, "emil", 2000), B::kTransferOk, 37000, 3000},
        {"to oneself", transferById(a, a.id, 1000), B::kTransferError, 37000, 3000},
        {"to nobody", transferById(a, 99999, 1000), B::kTransferNoTarget, 37000, 3000},
        {"to no nick name", transferByNick(a, "nobody", 1000), B::kTransferNoTarget, 37000, 3000},
        {"to a nick name that is SQL", transferByNick(a, "emil' OR '1'='1", 1000), B::kTransferNoTarget, 37000, 3000},
        {"with a wrong password", transferById(a, b.id, 1000, "wrong"), B::kTransferWrongPassword, 37000, 3000},
        {"nothing", transferById(a, b.id, 0), B::kTransferError, 37000, 3000},
        {"a negative amount", transferById(a, b.id, -1000), B::kTransferError, 37000, 3000},
        {"for another sender", wrongSender, B::kTransferError, 37000, 3000},
        {"neither by id nor by name", badMode, B::kTransferError, 37000, 3000},
        {"too little", transferById(a, b.id, 999), B::kTransferTooLittle, 37000, 3000},
        {"not a multiple", transferById(a, b.id, 1050), B::kTransferNotMultiple, 37000, 3000},
        {"more than in the bank", transferById(a, b.id, 37100), B::kTransferNotEnough, 37000, 3000},
        {"the third of the day", transferById(a, b.id, 27000), B::kTransferOk, 10000, 30000},
        {"the fourth of the day", transferById(a, b.id, 1000), B::kTransferTooOften, 10000, 30000},
    };
    for (const Step& s : steps) {
        const std::optional<Message> m = ask(a, B::kAssTransfer, s.request);
        ASSERT_TRUE(m.has_value()) << s.what;
        EXPECT_EQ(m->handleCode(), s.code) << s.what;
        if (s.code == B::kTransferOk) {
            ASSERT_EQ(m->body.size(), 183u) << s.what;
            EXPECT_EQ(i64At(m->body, 8), s.request.amount) << s.what;
            // Matters most for the transfer by nick name, whose request carried target id 0: the
            // server puts in the id it found.
            EXPECT_EQ(static_cast<std::int32_t>(u32At(m->body, 4)), b.id) << "the target's id is filled in";
        }
        EXPECT_EQ(balances(a.id).bank, s.aBank) << s.what;
        EXPECT_EQ(balances(b.id).bank, s.bBank) << s.what;
    }
    // The next day counts again; a bank under the minimum may not send.
    server_->advance(std::chrono::hours(24));
    // Takes the bank from 10000 to 9900, just under the minimum for sending.
    ASSERT_EQ(ask(a, B::kAssOperate, operation(a, B::kWithdraw, 100, "secret"))->handleCode(), B::kOperateOk);
    EXPECT_EQ(ask(a, B::kAssTransfer, transferById(a, b.id, 1000))->handleCode(), B::kTransferBankTooSmall);
    EXPECT_EQ(ask(b, B::kAssTransfer, transferById(b, a.id, 1000))->handleCode(), B::kTransferOk);
    // The wrong size is an error and changes nothing.
    const QM::BankTransferRequest r = transferById(a, b.id, 1000);
    // A valid transfer with one extra zero byte. The sender now has 9900 + 1000 = 10900 and has
    // sent nothing today, so no other rule can refuse it.
    std::vector<std::uint8_t> longer(sizeof r + 1, 0);
    std::memcpy(longer.data(), &r, sizeof r);
    EXPECT_EQ(code(a, B::kAssTransfer, longer.data(), longer.size()), B::kTransferError);
    EXPECT_EQ(balances(a.id).bank, 10900);
    expectLedgerConsistent();
}

TEST_F(BankServiceTest, TheBankPasswordStartsAsTheLoginPasswordAndChangesToASaltedVerifier)
{
    Player p = makePlayer("fritz");
    ASSERT_EQ(ask(p, B::kAssOperate, operation(p, B::kDeposit, 5000))->handleCode(), B::kOperateOk);
    // The old password is digested here but the new one is taken as it is, so a test can send text
    // that is no digest.
    const auto change = [&p](const std::string& oldPassword, const std::string& newDigest) {
        QM::BankPasswordRequest r{};
        r.userId = p.id;
        QM::setRecordText(r.oldMd5Pass, digestOf(oldPassword));
        QM::setRecordText(r.newMd5Pass, newDigest);
        return r;
    };
    EXPECT_EQ(ask(p, B::kAssPassword, change("wrong", digestOf("vault")))->handleCode(), B::kPasswordWrong);
    EXPECT_EQ(ask(p, B::kAssPassword, change("secret", "not-a-digest"))->handleCode(), B::kPasswordInvalid);
    EXPECT_EQ(ask(p, B::kAssPassword, change("secret", digestOf("vault")))->handleCode(), B::kPasswordChanged);
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(),
              B::kOperateWrongPassword);
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "vault"))->handleCode(), B::kOperateOk);
    // The login password is unchanged, and the bank's digest is stored nowhere.
    std::int64_t found = -1;
    // Searches for the digest anywhere inside the verifier, so one stored with a salt before or
    // after it would be found as well. A query without a row gives -1 and fails the check.
    server_->call([&] {
        Statement s =
            server_->store().database().prepare("SELECT COUNT(*) FROM bank_passwords WHERE instr(verifier, ?1) > 0");
        s.bind(1, digestOf("vault"));
        found = s.step() ? s.integer(0) : -1;
    });
    EXPECT_EQ(found, 0);
    auto again = platformClient();
    again->sendRecord(100, 1, loginRequest("fritz", digestOf("secret")));
    // (the first session still holds the login: the answer is "already logged in", not "wrong password")
    EXPECT_EQ(again->waitFor(100, 5)->handleCode(), 11u);
}

// Withdrawals and transfers count towards the same limit, and a correct password in between does
// not reset it. Refused tries during the lock do not lengthen it.
TEST_F(BankServiceTest, FiveWrongPasswordsInTenMinutesCloseThePasswordOperationsForTenMinutes)
{
    Player p = makePlayer("greta");
    ASSERT_EQ(ask(p, B::kAssOperate, operation(p, B::kDeposit, 20000))->handleCode(), B::kOperateOk);
    // Wrong passwords at minutes 0, 2, 4 and 6; the clock stands at minute 8 afterwards.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "guess"))->handleCode(),
                  B::kOperateWrongPassword);
        server_->advance(std::chrono::minutes(2));
    }
    // Four in eight minutes: still open.
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(), B::kOperateOk);
    // Nobody has the target id, yet the answer is the wrong password: the password is checked
    // before the target is looked up. At minute 8 all five failures lie within the ten-minute
    // window.
    EXPECT_EQ(ask(p, B::kAssTransfer, transferById(p, 12345, 1000, "guess"))->handleCode(),
              B::kTransferWrongPassword); // the fifth
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(), B::kOperateWrongPassword)
        << "the right password is refused while locked";
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kDeposit, 100))->handleCode(), B::kOperateOk)
        << "a deposit needs no password";
    // Minute 17, nine minutes into the lock, which still holds; one more minute completes the ten
    // and opens it.
    server_->advance(std::chrono::minutes(9));
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(),
              B::kOperateWrongPassword);
    server_->advance(std::chrono::minutes(1));
    EXPECT_EQ(ask(p, B::kAssOperate, operation(p, B::kWithdraw, 100, "secret"))->handleCode(), B::kOperateOk);
    // The first withdrawal, the deposit made during the lock and the last withdrawal; the two
    // refused withdrawals take nothing.
    EXPECT_EQ(balances(p.id).bank, 20000 - 100 + 100 - 100);
    expectLedgerConsistent();
}

TEST_F(BankServiceTest, ABurstOfDepositsNeverSpendsTheSameCoinsTwice)
{
    Player p = makePlayer("hans");
    // Requests sent back to back are answered one after the other, each against the balance the one before it
    // committed.
    std::vector<QM::BankOperateRequest> burst(20, operation(p, B::kDeposit, 3000));
    // All requests go out before any answer is read, so they can queue up at the server.
    for (const auto& r : burst) {
        p.platform->sendRecord(B::kMainBank, B::kAssOperate, r);
    }
    int done = 0;
    int refused = 0;
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const std::optional<Message> m = p.platform->waitFor(B::kMainBank, B::kAssOperate);
        ASSERT_TRUE(m.has_value());
        (m->handleCode() == B::kOperateOk ? done : refused) += 1;
    }
    // The sixteenth deposit leaves 2000 in hand, less than the 3000 the remaining four ask for.
    // More than 16 accepted would mean that a deposit was checked against an outdated balance.
    EXPECT_EQ(done, 16); // 16 x 3000 of 50000
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(balances(p.id).coins, 2000);
    EXPECT_EQ(balances(p.id).bank, 48000);
    expectLedgerConsistent();
}

} // namespace
} // namespace velmora::server::test
