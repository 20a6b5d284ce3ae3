/*
 * Answers state and claim requests for online time, recharge rebate and daily sign-in. A login
 * opens a session entry per user, and flush() writes its elapsed seconds to the lobby store under
 * the current day. The online handlers flush before they read, so the totals they judge include
 * the running session. Rebate and sign-in keep nothing in memory: they are worked out from the
 * money store's ledger and request keys, the rebate also from the recharged total.
 */
#include "server/lobby/RewardService.h"

#include "platform/QMServiceMessages.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/net/ClientLink.h"

#include <algorithm>

namespace velmora::server {

namespace S = QM::ServiceMsg;

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kLocalShift = 28800;

// Clamps instead of wrapping: 700 seconds online against a need of 600 gives -100, which goes out
// as 0 and not as a huge wait.
std::uint32_t u32(std::int64_t v)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, UINT32_MAX));
}

} // namespace

std::int64_t RewardService::dayOf(std::int64_t seconds)
{
    // Shifting first puts the day change at 16:00 UTC: second 57600 becomes 86400, the start of
    // day 1.
    const std::int64_t local = seconds + kLocalShift;
    // Division truncates towards zero, so negative times are moved down first: local -1 gives
    // -86400 / 86400 = -1, where plain division would say day 0.
    return local >= 0 ? local / kDaySeconds : (local - kDaySeconds + 1) / kDaySeconds;
}

bool RewardService::handles(std::uint32_t mainId, std::uint32_t assistantId) const
{
    switch (mainId) {
    case S::kMainOnlineReward:
        return assistantId == S::kAssOnlineState || assistantId == S::kAssOnlineClaim;
    case S::kMainRebate:
        return assistantId == S::kAssRebateState || assistantId == S::kAssRebateClaim;
    case S::kMainSignIn:
        return assistantId == S::kAssSignInState || assistantId == S::kAssSignIn;
    default:
        return false;
    }
}

// Relies on handles() having accepted the ids: under each main id, whatever is not the state
// request runs the claim, and a main id that matches no case is taken as sign-in.
void RewardService::onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head,
                              const std::uint8_t*, std::size_t size)
{
    if (size != 0) {
        link.refuse("a reward request with a body");
        link.send(head.bMainID, head.bAssistantID, S::kHandleFailed);
        return;
    }
    switch (head.bMainID) {
    case S::kMainOnlineReward:
        head.bAssistantID == S::kAssOnlineState ? onlineState(link, user) : onlineClaim(link, user);
        return;
    case S::kMainRebate:
        head.bAssistantID == S::kAssRebateState ? rebateState(link, user) : rebateClaim(link, user);
        return;
    default:
        head.bAssistantID == S::kAssSignInState ? signInState(link, user, S::kAssSignInState) : signIn(link, user);
        return;
    }
}

void RewardService::onLogin(ClientLink& link, std::int32_t user)
{
    sessions_[user] = Session{link.id(), context_.store.now()};
}

void RewardService::onLogout(ClientLink& link, std::int32_t user)
{
    const auto it = sessions_.find(user);
    // Only the link that holds the session may end it: when a newer login has replaced the entry,
    // the older link's close must leave the newer count running.
    if (it == sessions_.end() || it->second.linkId != link.id()) {
        return;
    }
    // Before the erase, since flush() finds the start time through the entry.
    flush(user);
    sessions_.erase(user);
}

void RewardService::flush(std::int32_t user)
{
    const auto it = sessions_.find(user);
    if (it == sessions_.end()) {
        return;
    }
    const std::int64_t now = context_.store.now();
    const std::int64_t today = dayOf(now);
    // Time before today's start belongs to a day whose rewards are gone.
    const std::int64_t from = std::max(it->second.since, today * kDaySeconds - kLocalShift);
    // With since at 57000 and now at 58000, day 1 began at 57600, so 400 seconds are added. A
    // clock that went back adds nothing.
    if (now > from) {
        context_.lobby.addOnlineSeconds(user, today, now - from);
    }
    it->second.since = now;
}

// =====================================================================================================================
// Online reward
// =====================================================================================================================

void RewardService::onlineState(ClientLink& link, std::int32_t user)
{
    flush(user);
    const ServiceConfig& c = context_.config.services;
    const OnlineState s = context_.lobby.onlineState(user, dayOf(context_.store.now()));
    QM::MSG_GP_OnlineRewardState answer{};
    answer.userId = user;
    if (s.claims < c.onlineRewardDaily && c.onlineRewardAmount > 0) {
        answer.secondsLeft = u32(c.onlineRewardSeconds - s.seconds);
        answer.amount = u32(c.onlineRewardAmount);
    }
    link.sendRecord(S::kMainOnlineReward, S::kAssOnlineState, S::kHandleOk, answer);
}

void RewardService::onlineClaim(ClientLink& link, std::int32_t user)
{
    flush(user);
    const ServiceConfig& c = context_.config.services;
    const std::int64_t now = context_.store.now();
    const std::int64_t day = dayOf(now);
    const OnlineState s = context_.lobby.onlineState(user, day);
    if (s.claims >= c.onlineRewardDaily || c.onlineRewardAmount <= 0 || s.seconds < c.onlineRewardSeconds) {
        link.send(S::kMainOnlineReward, S::kAssOnlineClaim, S::kHandleFailed);
        return;
    }
    // s.claims goes along as the number of claims already made today: the first claim passes 0,
    // the second 1.
    const MoneyResult paid = context_.lobby.claimOnline(user, day, s.claims, c.onlineRewardAmount, now);
    if (!paid.ok()) {
        link.send(S::kMainOnlineReward, S::kAssOnlineClaim, S::kHandleFailed);
        return;
    }
    QM::MSG_GP_OnlineRewardClaim answer{};
    answer.userId = user;
    answer.received = u32(c.onlineRewardAmount);
    // s was read before the payment, hence the + 1: with three rewards a day, the claim made at
    // s.claims 2 is the last and leaves both fields zero.
    if (s.claims + 1 < c.onlineRewardDaily) {
        answer.secondsLeft = u32(c.onlineRewardSeconds);
        answer.nextAmount = u32(c.onlineRewardAmount);
    }
    link.sendRecord(S::kMainOnlineReward, S::kAssOnlineClaim, S::kHandleOk, answer);
}

// =====================================================================================================================
// Recharge rebate
// =====================================================================================================================

std::int64_t RewardService::rebateAvailable(std::int32_t user, std::int64_t* recharged)
{
    const std::int64_t cents = context_.lobby.rechargedCents(user);
    *recharged = cents / 100;
    // Divides before multiplying, so only whole yuan earn: 1999 cents at 10 coins a yuan give 190,
    // and with 150 already claimed 40 are left.
    const std::int64_t earned = cents / 100 * context_.config.services.rebatePerYuan;
    const std::int64_t claimed = context_.store.money().ledgerSum(user, Asset::Coins, reason::kRebate);
    // The claimed sum can exceed the earned one after the rate is lowered; that counts as nothing
    // to claim, not as a debt.
    return std::max<std::int64_t>(0, earned - claimed);
}

void RewardService::rebateState(ClientLink& link, std::int32_t user)
{
    QM::MSG_GP_RebateState answer{};
    answer.userId = user;
    // Through a local: the record is packed, so its field is no aligned int64 to write through.
    std::int64_t recharged = 0;
    answer.rebate = rebateAvailable(user, &recharged);
    answer.recharged = recharged;
    link.sendRecord(S::kMainRebate, S::kAssRebateState, S::kHandleOk, answer);
}

void RewardService::rebateClaim(ClientLink& link, std::int32_t user)
{
    std::int64_t recharged = 0;
    const std::int64_t available = rebateAvailable(user, &recharged);
    if (available <= 0) {
        link.send(S::kMainRebate, S::kAssRebateClaim, S::kHandleFailed);
        return;
    }
    // Summed again because rebateAvailable() does not return its own sum. A payment raises it, so
    // the next rebate gets a new key: paying 40 after 150 moves the key's end from 150 to 190.
    const std::int64_t claimed = context_.store.money().ledgerSum(user, Asset::Coins, reason::kRebate);
    MoneyRequest r;
    // Keyed by what was claimed before: two claims of the same rebate are one request.
    r.key = "rebate:" + std::to_string(user) + ":" + std::to_string(claimed);
    r.reason = reason::kRebate;
    r.actor = user;
    r.time = context_.store.now();
    r.postings.push_back(Posting{user, Asset::Coins, available, false});
    const MoneyResult paid = context_.store.money().apply(r);
    if (!paid.ok()) {
        link.send(S::kMainRebate, S::kAssRebateClaim, S::kHandleFailed);
        return;
    }
    QM::MSG_GP_RebateClaim answer{};
    answer.userId = user;
    answer.recharged = recharged;
    answer.received = available;
    link.sendRecord(S::kMainRebate, S::kAssRebateClaim, S::kHandleOk, answer);
}

// =====================================================================================================================
// Daily sign-in
// =====================================================================================================================

void RewardService::signInState(ClientLink& link, std::int32_t user, std::uint32_t assistant)
{
    const std::int64_t day = dayOf(context_.store.now());
    QM::MSG_GP_SignInState answer{};
    answer.userId = user;
    // The stored request is what marks a sign-in, so this key must be built exactly as in
    // signIn().
    answer.signedToday =
        context_.store.money().request("signin:" + std::to_string(user) + ":" + std::to_string(day)) ? 1 : 0;
    answer.amount = u32(context_.config.services.signInAmount);
    link.sendRecord(S::kMainSignIn, assistant, S::kHandleOk, answer);
}

void RewardService::signIn(ClientLink& link, std::int32_t user)
{
    const std::int64_t now = context_.store.now();
    MoneyRequest r;
    r.key = "signin:" + std::to_string(user) + ":" + std::to_string(dayOf(now));
    r.reason = reason::kSignIn;
    r.actor = user;
    r.time = now;
    r.postings.push_back(Posting{user, Asset::Coins, context_.config.services.signInAmount, false});
    // The amount is tested first, so a sign-in reward of zero or less never reaches the money
    // store.
    if (context_.config.services.signInAmount <= 0 || !context_.store.money().apply(r).ok()) {
        link.send(S::kMainSignIn, S::kAssSignIn, S::kHandleFailed);
        return;
    }
    signInState(link, user, S::kAssSignIn);
}

} // namespace velmora::server
