/*
 * Answers a player's bank requests: opening, deposit and withdrawal, transfer, and change of the
 * bank password. onMessage() picks the handler, which checks size, owner and fields and replies
 * with a code. Requests that need the password go through check(), which gives the comparison to
 * the password worker and finishes in a callback, so anything that may have changed meanwhile is
 * tested again there. Money moves as one MoneyRequest with two postings that cancel out. Wrong
 * passwords are counted per account in memory, and the resulting lock covers withdrawals,
 * transfers and password changes alike.
 */
#include "server/bank/BankService.h"

#include "base/QMLog.h"
#include "room/QMBankMessages.h"
#include "server/core/TextCodec.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/net/ClientLink.h"

#include <cstring>

namespace velmora::server {

namespace B = QM::BankMsg;

namespace {

// The seconds of the UTC+8 day.
constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kLocalShift = 28800;

// Takes the size because a fixed-width field may be filled to its last byte. The result is a copy
// of its own, so it survives the wiping of the field it came from.
std::string digestOf(const char* field, std::size_t size)
{
    return std::string(TextCodec::fieldText(field, size));
}

} // namespace

// Has to list the same ids as the switch in onMessage(): one missing here is not claimed by this
// service, and one missing there is refused as unknown.
bool BankService::handles(std::uint32_t mainId, std::uint32_t assistantId) const
{
    return mainId == B::kMainBank && (assistantId == B::kAssOpen || assistantId == B::kAssOperate ||
                                      assistantId == B::kAssTransfer || assistantId == B::kAssPassword);
}

// Looks at the assistant id alone, so it relies on handles() having matched the main id. `user` is
// the account to act for; the handlers compare the id in the body with it.
void BankService::onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head,
                            const std::uint8_t* body, std::size_t size)
{
    switch (head.bAssistantID) {
    case B::kAssOpen:
        open(link, user, size);
        return;
    case B::kAssOperate:
        operate(link, user, body, size);
        return;
    case B::kAssTransfer:
        transfer(link, user, body, size);
        return;
    case B::kAssPassword:
        changePassword(link, user, body, size);
        return;
    default:
        link.refuse("an unknown bank message");
        return;
    }
}

// Gives the UTC second at which the UTC+8 day containing `seconds` began. For 100000: local is
// 128800, which is 42400 into its day, so the result is 128800 - 42400 - 28800 = 57600, or 16:00
// UTC. The second modulo keeps the remainder from being negative for times before 1970.
std::int64_t BankService::dayStart(std::int64_t seconds)
{
    const std::int64_t local = seconds + kLocalShift;
    return local - ((local % kDaySeconds) + kDaySeconds) % kDaySeconds - kLocalShift;
}

// A lock ends by itself when the timers' clock reaches its time; the old entry stays in the map
// and no longer matters.
bool BankService::locked(std::int32_t user) const
{
    const auto it = lockedUntil_.find(user);
    return it != lockedUntil_.end() && context_.timers.now() < it->second;
}

// Counts wrong passwords in a sliding window. With 3 attempts and a window of 60 s, errors at 0,
// 50 and 70 s do not lock, because the first has dropped out by 70 s; one more at 80 s makes three
// and locks. A right password does not reset the count.
void BankService::noteWrong(std::int32_t user)
{
    const ServiceConfig& c = context_.config.services;
    const Duration now = context_.timers.now();
    std::deque<Duration>& times = wrong_[user];
    times.push_back(now);
    // The test for empty is needed: with a window of 0 even the entry just added is removed.
    while (!times.empty() && now - times.front() >= c.bankPasswordWindow) {
        times.pop_front();
    }
    if (static_cast<int>(times.size()) >= c.bankPasswordAttempts) {
        lockedUntil_[user] = now + c.bankPasswordLock;
        // The count starts again from zero, so after the lock has ended a single error does not
        // lock the account at once.
        times.clear();
        QM::QMLog::logWarning("bank: account %d: too many wrong bank passwords, locked for %lld ms", user,
                              static_cast<long long>(c.bankPasswordLock.count()));
    }
}

// Returns whether the worker took the job. On false the callers send the answer themselves; on
// true `then` does it later. Wrong passwords are counted here, so a caller must not count them
// again in `then`.
bool BankService::check(ClientLink& link, std::int32_t user, std::string digest, const PasswordVerifier& verifier,
                        std::function<void(bool)> then)
{
    // Keeps the link object alive until the result comes, even if the connection has closed by
    // then. The plain reference may be dangling at that point.
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    const bool taken = context_.passwords.verify(
        link.remoteAddress(), std::move(digest), verifier, [this, held, user, then = std::move(then)](bool right) {
            if (!held->isOpen()) {
                return; // the connection closed meanwhile: nothing was asked of the store
            }
            if (!right) {
                noteWrong(user);
            }
            then(right);
        });
    return taken;
}

// =====================================================================================================================
// 121/21 opening
// =====================================================================================================================

void BankService::open(ClientLink& link, std::int32_t user, std::size_t size)
{
    if (size != 0) {
        link.refuse("a bank opening with a body");
        return;
    }
    const std::optional<Account> a = context_.store.accountById(user);
    // A guest and an account that is not found get the same answer, that there is no bank.
    if (!a || a->guest) {
        link.send(B::kMainBank, B::kAssOpen, B::kOpenNoBank);
        return;
    }
    // Zeroed first, so a field that is not filled in below goes out as zero and not as leftover
    // memory.
    QM::TMSG_GP_BankInfo info{};
    info.userId = user;
    info.bankMoney = a->bank;
    info.walletMoney = a->money;
    link.sendRecord(B::kMainBank, B::kAssOpen, B::kOpenOk, info);
}

// =====================================================================================================================
// 121/23 deposit and withdrawal
// =====================================================================================================================

void BankService::operate(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size)
{
    // Holds a plain reference to the link, so it is for use within this call only. The password
    // callback sends through `held` instead.
    const auto answer = [&link](std::uint32_t code) { link.send(B::kMainBank, B::kAssOperate, code); };
    // The exact size is required before the copy below, which would otherwise read past the end of
    // a short body.
    if (size != sizeof(QM::BankOperateRequest)) {
        link.refuse("a bank operation of the wrong size");
        answer(B::kOperateInvalid);
        return;
    }
    QM::BankOperateRequest r{};
    std::memcpy(&r, body, sizeof r);
    // The digest is taken out and its field wiped at once, because `r` is later captured by the
    // callback and sent back to the client as the confirmation.
    std::string digest = digestOf(r.md5Pass, sizeof r.md5Pass);
    ::explicit_bzero(r.md5Pass, sizeof r.md5Pass);
    // The sign matters as much as the owner: a deposit of -500 would post +500 coins and -500
    // bank, a withdrawal without the password.
    if (r.userId != user || (r.operation != B::kDeposit && r.operation != B::kWithdraw) || r.amount <= 0) {
        answer(B::kOperateInvalid);
        return;
    }
    if (context_.users.room(user)) {
        answer(B::kOperateInRoom);
        return;
    }
    if (r.operation == B::kDeposit) {
        MoneyRequest m;
        m.key = context_.store.newKey("bank");
        m.reason = reason::kDeposit;
        m.actor = user;
        m.time = context_.store.now();
        // A deposit of 500 posts -500 coins and +500 bank in one request, so the player's total
        // stays the same. Whether the coins suffice is not tested beforehand; the outcome of
        // apply() tells.
        m.postings = {{user, Asset::Coins, -r.amount, false}, {user, Asset::Bank, r.amount, false}};
        const MoneyResult done = context_.store.money().apply(m);
        if (!done.ok()) {
            answer(done.outcome == MoneyOutcome::Insufficient ? B::kOperateNotEnoughInHand : B::kOperateInvalid);
            return;
        }
        link.sendRecord(B::kMainBank, B::kAssOperate, B::kOperateOk, r);
        return;
    }
    // A withdrawal needs the bank password.
    const std::optional<PasswordVerifier> verifier = context_.lobby.bankVerifier(user);
    if (!verifier) {
        answer(B::kOperateInvalid);
        return;
    }
    // Tested before any hashing, so a locked account costs no password work. The code is the one
    // for a wrong password, and tries made during the lock do not prolong it.
    if (locked(user)) {
        answer(B::kOperateWrongPassword);
        return;
    }
    // Text that is not in digest form cannot match, so it is answered without the worker. As
    // check() is not reached, the error is counted here.
    if (!PasswordHash::isDigestText(digest)) {
        noteWrong(user);
        answer(B::kOperateWrongPassword);
        return;
    }
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    const bool started = check(link, user, std::move(digest), *verifier, [this, held, user, r](bool right) {
        if (!right) {
            held->send(B::kMainBank, B::kAssOperate, B::kOperateWrongPassword);
            return;
        }
        withdrawChecked(*held, user, r);
    });
    // The worker did not take the job. The client gets the wrong-password code, but the try does
    // not count towards the lock.
    if (!started) {
        answer(B::kOperateWrongPassword);
    }
}

// Runs when the password has proved right, which may be well after the request came in. The
// balance may have changed too, and apply() reports Insufficient if the bank no longer covers the
// amount.
void BankService::withdrawChecked(ClientLink& link, std::int32_t user, const QM::BankOperateRequest& r)
{
    // The player may have entered a room while the password was checked.
    if (context_.users.room(user)) {
        link.send(B::kMainBank, B::kAssOperate, B::kOperateInRoom);
        return;
    }
    MoneyRequest m;
    m.key = context_.store.newKey("bank");
    m.reason = reason::kWithdrawal;
    m.actor = user;
    m.time = context_.store.now();
    m.postings = {{user, Asset::Bank, -r.amount, false}, {user, Asset::Coins, r.amount, false}};
    const MoneyResult done = context_.store.money().apply(m);
    if (!done.ok()) {
        link.send(B::kMainBank, B::kAssOperate,
                  done.outcome == MoneyOutcome::Insufficient ? B::kOperateNotEnoughInBank : B::kOperateInvalid);
        return;
    }
    link.sendRecord(B::kMainBank, B::kAssOperate, B::kOperateOk, r);
}

// =====================================================================================================================
// 121/24 transfer
// =====================================================================================================================

void BankService::transfer(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size)
{
    const auto answer = [&link](std::uint32_t code) { link.send(B::kMainBank, B::kAssTransfer, code); };
    if (size != sizeof(QM::BankTransferRequest)) {
        link.refuse("a bank transfer of the wrong size");
        answer(B::kTransferError);
        return;
    }
    QM::BankTransferRequest r{};
    std::memcpy(&r, body, sizeof r);
    std::string digest = digestOf(r.md5Pass, sizeof r.md5Pass);
    ::explicit_bzero(r.md5Pass, sizeof r.md5Pass);
    // byUserId is 1 for a target given by id and 0 for one given by nick name. A switched-off
    // transfer service gets the same code as a malformed request.
    if (r.userId != user || r.amount <= 0 || r.byUserId > 1 || !context_.config.lobby.transferSwitch) {
        answer(B::kTransferError);
        return;
    }
    const std::optional<PasswordVerifier> verifier = context_.lobby.bankVerifier(user);
    if (!verifier) {
        answer(B::kTransferError);
        return;
    }
    if (locked(user)) {
        answer(B::kTransferWrongPassword);
        return;
    }
    if (!PasswordHash::isDigestText(digest)) {
        noteWrong(user);
        answer(B::kTransferWrongPassword);
        return;
    }
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    // The request is captured by value, since `body` belongs to the caller and `r` to this frame;
    // both may be gone when the callback runs.
    const bool started = check(link, user, std::move(digest), *verifier, [this, held, user, r](bool right) {
        if (!right) {
            held->send(B::kMainBank, B::kAssTransfer, B::kTransferWrongPassword);
            return;
        }
        transferChecked(*held, user, r);
    });
    if (!started) {
        answer(B::kTransferWrongPassword);
    }
}

// Moves money from bank to bank and leaves the coins in hand alone; unlike a withdrawal it has no
// test for being in a room. The order of the tests decides which code the player sees. With a
// minimum of 100, a multiple of 100 and 5000 in the bank, 150 is "not a multiple" and 6000 is "not
// enough". `r` is a copy because the target's id is written into it.
void BankService::transferChecked(ClientLink& link, std::int32_t user, QM::BankTransferRequest r)
{
    const auto answer = [&link](std::uint32_t code) { link.send(B::kMainBank, B::kAssTransfer, code); };
    const ServiceConfig& c = context_.config.services;

    // The target, by id or by its GBK nick name (exactly one account of that name).
    std::optional<Account> target;
    if (r.byUserId == 1) {
        target = r.targetUserId > 0 ? context_.store.accountById(r.targetUserId) : std::nullopt;
    } else {
        const std::optional<std::string> nick =
            TextCodec::gbkToUtf8(TextCodec::fieldText(r.targetNickName, sizeof r.targetNickName));
        if (nick && !nick->empty()) {
            // Two results are enough to tell a unique name from a shared one. A shared name leaves
            // the target empty, so money does not go to a guessed account.
            const std::vector<std::int32_t> ids = context_.store.accountIdsByNick(*nick, 2);
            if (ids.size() == 1) {
                target = context_.store.accountById(ids.front());
            }
        }
    }
    // A guest has no bank to receive into.
    if (!target || target->guest) {
        answer(B::kTransferNoTarget);
        return;
    }
    // Can be tested only after the lookup, since a player may also give their own nick name.
    if (target->id == user) {
        answer(B::kTransferError);
        return;
    }
    const std::optional<Balances> mine = context_.store.money().balances(user);
    if (!mine) {
        answer(B::kTransferError);
        return;
    }
    if (mine->bank < c.transferMinBank) {
        answer(B::kTransferBankTooSmall);
        return;
    }
    if (r.amount < c.transferMin) {
        answer(B::kTransferTooLittle);
        return;
    }
    // The setting must not be 0, as a remainder by zero is undefined.
    if (r.amount % c.transferMultiple != 0) {
        answer(B::kTransferNotMultiple);
        return;
    }
    if (mine->bank < r.amount) {
        answer(B::kTransferNotEnough);
        return;
    }
    // Read once, so that the day that is counted and the time written in the request agree even
    // around midnight.
    const std::int64_t now = context_.store.now();
    // With transferDaily at 3, a count of 3 since the start of the UTC+8 day refuses the next
    // transfer.
    if (context_.store.money().countRequests(user, reason::kTransfer, dayStart(now)) >= c.transferDaily) {
        answer(B::kTransferTooOften);
        return;
    }
    MoneyRequest m;
    m.key = context_.store.newKey("transfer");
    m.reason = reason::kTransfer;
    m.actor = user;
    m.time = now;
    m.postings = {{user, Asset::Bank, -r.amount, false}, {target->id, Asset::Bank, r.amount, false}};
    // Written as JSON by hand; the id is a number and needs no escaping. Target 42 gives
    // {"to":42}.
    m.note = "{\"to\":" + std::to_string(target->id) + "}";
    const MoneyResult done = context_.store.money().apply(m);
    if (!done.ok()) {
        // The balance test above only chooses an early answer; apply() has the last word, so
        // Insufficient is handled here as well.
        answer(done.outcome == MoneyOutcome::Insufficient ? B::kTransferNotEnough : B::kTransferError);
        return;
    }
    // The confirmation carries the id that was found, also when the client gave only a nick name.
    r.targetUserId = target->id;
    link.sendRecord(B::kMainBank, B::kAssTransfer, B::kTransferOk, r);
}

// =====================================================================================================================
// 121/28 password change
// =====================================================================================================================

void BankService::changePassword(ClientLink& link, std::int32_t user, const std::uint8_t* body, std::size_t size)
{
    const auto answer = [&link](std::uint32_t code) { link.send(B::kMainBank, B::kAssPassword, code); };
    if (size != sizeof(QM::BankPasswordRequest)) {
        link.refuse("a bank password change of the wrong size");
        answer(B::kPasswordInvalid);
        return;
    }
    QM::BankPasswordRequest r{};
    std::memcpy(&r, body, sizeof r);
    std::string oldDigest = digestOf(r.oldMd5Pass, sizeof r.oldMd5Pass);
    std::string newDigest = digestOf(r.newMd5Pass, sizeof r.newMd5Pass);
    // Kept aside because the whole request, with both digests in it, is wiped on the next line.
    const std::int32_t forUser = r.userId;
    ::explicit_bzero(&r, sizeof r);
    const auto wipe = [&] {
        ::explicit_bzero(oldDigest.data(), oldDigest.size());
        ::explicit_bzero(newDigest.data(), newDigest.size());
    };
    const std::optional<PasswordVerifier> verifier = context_.lobby.bankVerifier(user);
    // The new digest is tested before the old one, so a malformed new password is answered as
    // invalid and does not count as a wrong try.
    if (forUser != user || !verifier || !PasswordHash::isDigestText(newDigest)) {
        wipe();
        answer(B::kPasswordInvalid);
        return;
    }
    if (locked(user)) {
        wipe();
        answer(B::kPasswordWrong);
        return;
    }
    if (!PasswordHash::isDigestText(oldDigest)) {
        wipe();
        noteWrong(user);
        answer(B::kPasswordWrong);
        return;
    }
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    // A copy of the verifier that was checked, carried through both worker jobs for the comparison
    // at the end. If two changes start from the same password, the first to finish replaces it and
    // the second finds a different one and is answered as wrong.
    const PasswordVerifier old = *verifier;
    // Takes a copy of the new digest, which outlives the wipe() at the end of this function;
    // `mutable` lets the callback overwrite that copy.
    const bool started = check(link, user, oldDigest, old, [this, held, user, old, newDigest](bool right) mutable {
        if (!right) {
            ::explicit_bzero(newDigest.data(), newDigest.size());
            held->send(B::kMainBank, B::kAssPassword, B::kPasswordWrong);
            return;
        }
        // A second worker job, started once the old password is proved, makes the new verifier. It
        // is given a copy of the digest, so the captured one can be wiped right after the call.
        const bool making = context_.passwords.make(
            held->remoteAddress(), newDigest, context_.store.passwordCost(),
            [this, held, user, old](PasswordVerifier made) {
                if (!held->isOpen()) {
                    return;
                }
                // Stored only while the old password is still the one that was checked.
                const bool stored = context_.lobby.replaceBankVerifier(user, old, made);
                held->send(B::kMainBank, B::kAssPassword, stored ? B::kPasswordChanged : B::kPasswordWrong);
            });
        ::explicit_bzero(newDigest.data(), newDigest.size());
        // The worker did not take this job, so nothing is stored and the old password stays in
        // force.
        if (!making) {
            held->send(B::kMainBank, B::kAssPassword, B::kPasswordWrong);
        }
    });
    // check() and the callback hold their own copies by now, so the digests in this frame can be
    // wiped whether or not the job was taken.
    wipe();
    if (!started) {
        answer(B::kPasswordWrong);
    }
}

} // namespace velmora::server
