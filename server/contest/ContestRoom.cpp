/*
 * Plays a contest as a chain of runs: newRun clears the state, stores a run and, for a timed
 * contest, sets the start timer. Sign-ups and withdrawals go to the store first, and entrants_
 * follows its answer. When the timer fires, beginTables drops absent entrants and seats the
 * others; the desks report back through tableFinished, and the last report calls finish. Both
 * finish and abort end in newRun, so whatever they need from run_, entrants_ and points_ must be
 * used before that call.
 */
#include "server/contest/ContestRoom.h"

#include "base/QMLog.h"
#include "platform/QMComRecords.h"
#include "room/QMContestMessages.h"
#include "room/QMRoomMessages.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/room/RoomServer.h"

#include <algorithm>
#include <cstring>

namespace velmora::server {

namespace C = QM::ContestMsg;
namespace M = QM::RoomMsg;

namespace {

// Entrants at one table: the room's queue-sit notice names three seats; the fourth is the house's robot.
constexpr int kEntrantsPerTable = 3;

} // namespace

// Construction opens no sign-up: run_ stays 0 until start() has stored a run. The timer queue is
// borrowed from the room's context.
ContestRoom::ContestRoom(RoomServer& room, ContestSettings settings, std::uint32_t contestId)
    : room_(room), timers_(room.context().timers), settings_(settings), contestId_(contestId)
{}

ContestRoom::~ContestRoom()
{
    // The timer's callback captures this, so it must not outlive the object.
    timers_.cancel(&startTimer_);
}

std::uint32_t ContestRoom::roomRule() const
{
    return settings_.kind == ContestSettings::Kind::Timed ? QM::kRoomRuleContestUngrouped : QM::kRoomRuleContest;
}

bool ContestRoom::entrant(std::int32_t user) const
{
    return std::find(entrants_.begin(), entrants_.end(), user) != entrants_.end();
}

void ContestRoom::start()
{
    newRun();
}

void ContestRoom::newRun()
{
    // A run can end while a start timer is pending; left alone, it would form tables for the new
    // run.
    timers_.cancel(&startTimer_);
    entrants_.clear();
    points_.clear();
    tables_.clear();
    tablesLeft_ = 0;
    state_ = State::SignUp;
    ServerContext& context = room_.context();
    const std::int64_t now = context.store.now();
    beginTime_ = 0;
    if (settings_.kind == ContestSettings::Kind::Timed) {
        // The next multiple of the period in UTC+8, as the client's begin-time texts count.
        const std::int64_t period = static_cast<std::int64_t>(settings_.periodMinutes) * 60;
        // The division needs a period above zero. With a period of 3600 and a local time of 5400,
        // the start is local 7200; at exactly 7200 it is 10800, so the delay below is never zero.
        const std::int64_t local = now + C::kLocalShiftSeconds;
        beginTime_ = (local / period + 1) * period - C::kLocalShiftSeconds;
    }
    run_ = context.lobby.newContestRun(contestId_, room_.roomId(), beginTime_, now);
    if (run_ == 0) {
        QM::QMLog::logError("contest %u: a new run cannot be stored; sign-ups are closed", contestId_);
        // Leaving SignUp makes signUp and withdraw refuse before they reach the store with run 0,
        // and no start timer is set.
        state_ = State::Playing; // nobody can sign up for a run that is not stored
        return;
    }
    if (beginTime_ != 0) {
        startTimer_ = timers_.after(std::chrono::seconds(beginTime_ - now), [this] {
            // The timer has fired, so its id is dropped before beginTables can reach newRun, which
            // cancels whatever id is held here.
            startTimer_ = 0;
            beginTables();
        });
    }
    broadcastCount();
}

// Reads the count from entrants_, so callers change the list first. The call in newRun announces
// the reset to zero.
void ContestRoom::broadcastCount()
{
    QM::tagMSG_GR_I_ContestInfo info{};
    info.iContestNum = signedUp();
    room_.sendToAudience(QM::kInvalidDeskNo, M::kMainRoom, M::kAssContestNotic, 0, &info, sizeof info);
}

// Broadcasts go out only when the count changes, so a newcomer is told the current figure
// separately.
void ContestRoom::userCame(RoomUser& user)
{
    QM::tagMSG_GR_I_ContestInfo info{};
    info.iContestNum = signedUp();
    room_.sendTo(user, M::kMainRoom, M::kAssContestNotic, 0, &info, sizeof info);
}

void ContestRoom::answer(ClientLink& link, std::int32_t code)
{
    QM::ContestApplyResult r{};
    r.code = code;
    r.signedUp = signedUp();
    link.sendRecord(M::kMainRoom, M::kAssContestApplyResult, 0, r);
}

// =====================================================================================================================
// Sign-up and withdrawal
// =====================================================================================================================

void ContestRoom::apply(RoomUser& user, ClientLink& link, const std::uint8_t* body)
{
    // Copies the record out of the raw bytes, which need not be aligned for it. The caller must
    // have checked the size, as none is passed in.
    QM::ContestApply request{};
    std::memcpy(&request, body, sizeof request);
    if (request.userId != user.id || (request.action != C::kSignUp && request.action != C::kWithdraw)) {
        answer(link, 0); // no text: not a request of this player
        return;
    }
    // The argument is evaluated first, so the count in the answer already includes this sign-up or
    // withdrawal, and the room's broadcast is queued before the answer.
    answer(link, request.action == C::kSignUp ? signUp(user) : withdraw(user));
}

std::int32_t ContestRoom::signUp(RoomUser& user)
{
    if (state_ != State::SignUp) {
        return C::kStartedNoSignUp;
    }
    if (entrant(user.id)) {
        return C::kAlreadySignedUp;
    }
    // The group size caps timed contests too, although only a WhenFull contest starts on reaching
    // it.
    if (signedUp() >= settings_.group) {
        return C::kFull;
    }
    ServerContext& context = room_.context();
    const MoneyResult paid = context.lobby.contestSignUp(run_, user.id, settings_.fee, context.store.now());
    if (paid.outcome == MoneyOutcome::Repeated) {
        entrants_.push_back(user.id); // the store knew the entry (it is the same request again)
        return C::kAlreadySignedUp;
    }
    if (paid.outcome == MoneyOutcome::Insufficient) {
        return C::kNotEnoughCoins;
    }
    // Any other failure is answered with 0, like an invalid request, and the player is not
    // entered.
    if (!paid.ok()) {
        return 0;
    }
    entrants_.push_back(user.id);
    // The balance is taken from the store's result rather than computed by subtracting the fee, so
    // the room's copy follows what was committed.
    if (!paid.after.empty()) {
        user.record.money = paid.after.front().coins;
    }
    broadcastCount();
    if (settings_.kind == ContestSettings::Kind::WhenFull && signedUp() >= settings_.group) {
        // With a group of 6, the sixth sign-up gets here. Starting refuses both sign-ups and
        // withdrawals, so the list cannot change through them during the delay.
        state_ = State::Starting;
        startTimer_ = timers_.after(context.config.services.contestStartDelay, [this] {
            startTimer_ = 0;
            beginTables();
        });
    }
    return C::kSignedUp;
}

std::int32_t ContestRoom::withdraw(RoomUser& user)
{
    if (state_ != State::SignUp) {
        return C::kStartedNoWithdraw;
    }
    if (!entrant(user.id)) {
        return C::kNotSignedUp;
    }
    ServerContext& context = room_.context();
    // The store decides first; if it refuses, the entry stays in entrants_ and the balance is left
    // alone.
    const MoneyResult back = context.lobby.contestWithdraw(run_, user.id, context.store.now());
    if (!back.ok()) {
        return C::kNotSignedUp;
    }
    entrants_.erase(std::find(entrants_.begin(), entrants_.end(), user.id));
    if (!back.after.empty()) {
        user.record.money = back.after.front().coins;
    }
    broadcastCount();
    return C::kWithdrawn;
}

void ContestRoom::userLeft(std::int32_t user)
{
    // A contest that starts when full must not wait for someone who has gone: the entry is withdrawn (the client
    // counts the fee back when it leaves). A timed contest keeps the entry: the reminder brings the player back.
    if (state_ != State::SignUp || settings_.kind != ContestSettings::Kind::WhenFull || !entrant(user)) {
        return;
    }
    ServerContext& context = room_.context();
    // Unlike withdraw, this updates no balance in a user record and sends no answer, because the
    // player's connection has closed.
    if (context.lobby.contestWithdraw(run_, user, context.store.now()).ok()) {
        entrants_.erase(std::find(entrants_.begin(), entrants_.end(), user));
        broadcastCount();
    }
}

// =====================================================================================================================
// Tables
// =====================================================================================================================

void ContestRoom::beginTables()
{
    ServerContext& context = room_.context();
    const std::int64_t now = context.store.now();
    // Who is not in the room at the start does not play: the fee goes back.
    std::vector<std::int32_t> present;
    for (const std::int32_t id : entrants_) {
        const RoomUser* u = room_.user(id);
        // Being in the room is not enough: an entrant who is disconnected or already sits at a
        // desk cannot be placed and counts as absent.
        if (u != nullptr && u->connected() && !u->seated()) {
            present.push_back(id);
        } else if (!context.lobby.contestWithdraw(run_, id, now).ok()) {
            QM::QMLog::logError("contest %u: the fee of an absent entrant cannot be given back", contestId_);
        }
    }
    // The filtered list keeps the order of signing up, which finish relies on to break ties.
    entrants_ = present;
    // With nobody left there is no table that could ever finish the run, so it is closed here and
    // the next one opened.
    if (entrants_.empty()) {
        context.lobby.setContestRunState(run_, "aborted");
        newRun();
        return;
    }
    state_ = State::Playing;
    context.lobby.setContestRunState(run_, "playing");
    // Only entrants get a points entry; tableFinished uses this to tell them from robots.
    for (const std::int32_t id : entrants_) {
        points_[id] = 0;
    }
    // Seven entrants make three tables: first is 0, 3 and 6, and the last table has one entrant
    // and two filling robots besides the house's robot.
    for (std::size_t first = 0; first < entrants_.size(); first += kEntrantsPerTable) {
        Desk* desk = nullptr;
        for (std::size_t i = 0; i < room_.deskCount(); ++i) {
            Desk& d = room_.desk(static_cast<std::uint8_t>(i));
            if (d.occupied() == 0 && !d.inContest() && !d.playing()) {
                desk = &d;
                break;
            }
        }
        if (desk == nullptr) {
            QM::QMLog::logError("contest %u: no free desk for a table", contestId_);
            // 0 stands for no leaver, so giving back the fees leaves nobody out. Tables already
            // formed in this loop are ended as well.
            abort(0);
            return;
        }
        desk->startContest(*this, context.config.services.contestRounds);
        std::array<std::int32_t, game::kSeatCount> seats{};
        for (int seat = 0; seat < kEntrantsPerTable; ++seat) {
            const std::size_t at = first + static_cast<std::size_t>(seat);
            // Past the end of the list a robot takes the seat, so the notice always names three
            // users.
            seats[seat] = at < entrants_.size() ? entrants_[at] : room_.makeRobot().id;
        }
        seats[kEntrantsPerTable] = room_.makeRobot().id;
        QM::MSG_GR_QueueUserSit notice{};
        notice.dwDeskWord = desk->index();
        for (int seat = 0; seat < kEntrantsPerTable; ++seat) {
            notice.entries[seat].dwUserID = seats[seat];
        }
        // Sent before anyone is seated, so the entrants learn their table first. Robots have no
        // client to tell.
        for (int seat = 0; seat < kEntrantsPerTable; ++seat) {
            if (const RoomUser* u = room_.user(seats[seat]); u != nullptr && !u->robot) {
                room_.sendTo(*u, M::kMainUserAction, M::kAssQueueUserSit, 0, &notice, sizeof notice);
            }
        }
        // The desk is registered before the seating below starts its play, because tableFinished
        // ignores a desk that is not in tables_.
        tables_.push_back(desk);
        ++tablesLeft_;
        // The fourth seat's agree begins the table's first round.
        for (std::uint8_t seat = 0; seat < game::kSeatCount; ++seat) {
            if (RoomUser* u = room_.user(seats[seat])) {
                desk->sit(*u, seat);
            }
        }
    }
}

void ContestRoom::tableFinished(Desk& desk, const std::array<std::int32_t, game::kSeatCount>& users,
                                const game::Scores& totals)
{
    // A desk counts once per run: a second report, or one from a desk of an aborted run, is not
    // found in tables_ and changes nothing.
    const auto it = std::find(tables_.begin(), tables_.end(), &desk);
    if (state_ != State::Playing || it == tables_.end()) {
        return;
    }
    // Finished desks leave the list, so a later abort calls endContest only on those still
    // playing.
    tables_.erase(it);
    for (std::size_t seat = 0; seat < users.size(); ++seat) {
        const auto p = points_.find(users[seat]);
        if (p != points_.end()) {
            p->second += totals[seat];
        }
    }
    if (--tablesLeft_ <= 0) {
        finish();
    }
}

void ContestRoom::finish()
{
    ServerContext& context = room_.context();
    // Ranks by points; among equal points, who signed up first.
    std::vector<std::int32_t> order = entrants_;
    // The stable sort keeps entrants_ order among equals: points 50, 80, 50 for the first, second
    // and third to sign up give ranks 2, 1 and 3. Ranks are never shared.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::int32_t a, std::int32_t b) { return points_[a] > points_[b]; });
    std::vector<ContestPlace> places;
    for (std::size_t i = 0; i < order.size(); ++i) {
        ContestPlace p;
        p.account = order[i];
        p.rank = static_cast<int>(i + 1);
        p.points = points_[order[i]];
        // Only the first three places can carry a prize, and a prize set to zero is skipped. Prize
        // type 0 pays coins, any other value lottery tickets.
        if (i < 3 && settings_.prize[i] > 0) {
            p.prize = settings_.prize[i];
            p.prizeAsset = settings_.prizeType[i] == 0 ? Asset::Coins : Asset::Lottery;
        }
        places.push_back(p);
    }
    if (!context.lobby.finishContest(run_, places, context.store.now())) {
        QM::QMLog::logError("contest %u: the places of run %lld cannot be stored", contestId_,
                            static_cast<long long>(run_));
    }
    for (const ContestPlace& p : places) {
        RoomUser* u = room_.user(p.account);
        // An entrant who is no longer in the room keeps the place in the list passed to the store
        // and only misses the notice.
        if (u == nullptr) {
            continue;
        }
        if (p.prize > 0 && p.prizeAsset == Asset::Coins) {
            u->record.money += p.prize;
        }
        QM::tagMSG_GR_ContestAward award{};
        award.iAward = static_cast<std::int32_t>(p.prize);
        const std::int32_t rank = p.rank;
        // The record has no field of its own for the rank, so it travels in the first bytes of
        // reserved1.
        std::memcpy(award.reserved1, &rank, sizeof rank);
        room_.sendTo(*u, M::kMainRoom, M::kAssContestOver, 0, &award, sizeof award);
    }
    // Has to come last, since it empties the entrants and points and replaces run_.
    newRun();
}

void ContestRoom::entrantQuit(std::int32_t user)
{
    // Standing up outside a running contest, or by someone who is not an entrant, must not end it.
    if (state_ != State::Playing || !entrant(user)) {
        return;
    }
    QM::QMLog::logInfo("contest %u: an entrant left; the contest ends", contestId_);
    abort(user);
}

void ContestRoom::abort(std::int32_t leaver)
{
    ServerContext& context = room_.context();
    for (Desk* desk : tables_) {
        desk->endContest();
    }
    tables_.clear();
    const std::int64_t now = context.store.now();
    for (const std::int32_t id : entrants_) {
        if (id != leaver && !context.lobby.contestWithdraw(run_, id, now).ok()) {
            QM::QMLog::logError("contest %u: an entrant's fee cannot be given back", contestId_);
        }
        if (RoomUser* u = room_.user(id)) {
            if (id != leaver) {
                u->record.money += settings_.fee;
            }
            QM::tagMSG_GR_ContestAward over{};
            // -1 sets an aborted contest apart from a finished one, where the same message carries
            // the prize or 0. The leaver is told too if still in the room.
            over.iAward = -1;
            room_.sendTo(*u, M::kMainRoom, M::kAssContestOver, 0, &over, sizeof over);
        }
    }
    // The state belongs to the old run, so it is written before newRun replaces run_.
    context.lobby.setContestRunState(run_, "aborted");
    newRun();
}

} // namespace velmora::server
