/*
 * Runs one table of a room server: who sits where, when a round begins, whose move is awaited, and
 * what happens to points, coins and seats when the round ends. Seating or agreeing may begin a
 * round; its events go out to the seats, timers are set for the open questions, and a move or a
 * fired timer brings the next events until the round is over. The same desk serves ordinary play,
 * a private room or a contest table, and the private room id and contest pointer decide which
 * rules apply. Many calls can begin or end a round before they return, so seat and match state
 * must be read again after them.
 */
#include "server/room/Desk.h"

#include "base/QMLog.h"
#include "games/quillmar/GameMessage.h"
#include "room/QMRoomMessages.h"
#include "server/db/ServerStore.h"
#include "server/room/GameWire.h"
#include "server/room/RoomServer.h"

#include <algorithm>
#include <cstring>

namespace velmora::server {

namespace M = QM::RoomMsg;
namespace G = velmora::server::game;

namespace {
// Seats of a desk.
constexpr std::uint8_t kSeats = G::kSeatCount;
} // namespace

// The timer queue is the server's shared one, not the desk's own, so the desk has to cancel
// whatever it leaves there.
Desk::Desk(RoomServer& room, std::uint8_t index) : room_(room), timers_(room.context().timers), index_(index) {}

// The timer callbacks capture this desk, so none may remain in the queue once it is gone. A
// private room's idleTimer is not among them; release() cancels that one.
Desk::~Desk()
{
    for (Seat& s : seats_) {
        timers_.cancel(&s.timer);
        timers_.cancel(&s.agreeTimer);
    }
    timers_.cancel(&fillTimer_);
    timers_.cancel(&voteTimer_);
    timers_.cancel(&abandonTimer_);
}

// =====================================================================================================================
// State
// =====================================================================================================================

RoomUser* Desk::userOf(std::uint8_t seat) const
{
    // A seat stores the user's id, not a pointer, and looks the user up each time. The result is
    // null for an empty seat and also when the room no longer knows the id, so callers check it
    // even where a seat is taken.
    return seats_[seat].user == 0 ? nullptr : room_.user(seats_[seat].user);
}

// Looked up by id for the same reason as a seat's user: null means that no room is attached or
// that it has been removed.
PrivateRoom* Desk::privateRoom() const
{
    return privateRoomId_ == 0 ? nullptr : room_.context().privateRooms.byId(privateRoomId_);
}

int Desk::occupied() const
{
    int n = 0;
    for (const Seat& s : seats_) {
        n += s.user != 0 ? 1 : 0;
    }
    return n;
}

// Gives the lowest free seat, or -1 when the desk is full. With seats 0 and 2 taken it returns 1.
int Desk::firstFreeSeat() const
{
    for (int s = 0; s < kSeats; ++s) {
        if (seats_[static_cast<std::size_t>(s)].user == 0) {
            return s;
        }
    }
    return -1;
}

// Counts players who have lost their connection too, unlike hasConnectedHumans(). This one decides
// whether robots may leave, the other whether play may begin.
bool Desk::hasHumans() const
{
    for (std::uint8_t s = 0; s < kSeats; ++s) {
        const RoomUser* u = userOf(s);
        if (u != nullptr && !u->robot) {
            return true;
        }
    }
    return false;
}

bool Desk::hasConnectedHumans() const
{
    for (std::uint8_t s = 0; s < kSeats; ++s) {
        const RoomUser* u = userOf(s);
        if (u != nullptr && !u->robot && u->connected()) {
            return true;
        }
    }
    return false;
}

// True for a robot and for a player who is not connected, so a robot stands in for a dropped
// player without the seat changing hands. An empty seat counts as well, and callers that need a
// user check for one themselves.
bool Desk::robotPlays(std::uint8_t seat) const
{
    const RoomUser* u = userOf(seat);
    return u == nullptr || u->robot || !u->connected();
}

// Without a match, or before its first round, there is no station to ask for, so the desk reports
// Free.
G::GameStation Desk::station() const
{
    if (!match_ || match_->round() == nullptr) {
        return G::GameStation::Free;
    }
    return match_->station(0).station;
}

std::uint8_t Desk::seatState(std::uint8_t seat) const
{
    if (playing()) {
        return QM::USER_STATE_PLAYING;
    }
    return seats_[seat].agreed ? QM::USER_STATE_ARGEE : QM::USER_STATE_SIT;
}

// Starts from the game's defaults and lets the private room, then the contest, overrule them. For
// a gameSet of 0x10 the high half is set and the low half is 0, which gives LianZhong with
// Optional; 0x11 gives LianZhong with Forced.
G::MatchOptions Desk::matchOptions() const
{
    G::MatchOptions o;
    if (const PrivateRoom* room = privateRoom()) {
        // The create dialog's bits, as the private-room record carries them back: 0x10 连中, 0x01 强制胡牌.
        o.game.bankerMode = (room->gameSet & 0xF0) != 0 ? G::BankerMode::LianZhong : G::BankerMode::ZhongZhuangX2;
        o.game.huMode = (room->gameSet & 0x0F) != 0 ? G::HuMode::Forced : G::HuMode::Optional;
        o.rounds = room->rounds;
    }
    if (contest_ != nullptr) {
        o.rounds = contestRounds_;
    }
    return o;
}

// =====================================================================================================================
// Seats
// =====================================================================================================================

void Desk::sit(RoomUser& user, std::uint8_t seat)
{
    // The old timers go first because the line that resets the seat would lose their handles and
    // leave them running. The reset also drops the last sitter's agreement and robot brain.
    Seat& s = seats_[seat];
    timers_.cancel(&s.timer);
    timers_.cancel(&s.agreeTimer);
    s = Seat{};
    s.user = user.id;
    user.record.deskNo = index_;
    user.record.deskStation = seat;
    user.record.userState = QM::USER_STATE_SIT;
    PrivateRoom* room = privateRoom();
    if (room != nullptr) {
        room->members[seat] = user.id;
        // Only players' seats are written to the store; a robot's place is held in memory alone.
        if (!user.robot) {
            room_.context().store.setPrivateSeat(room->id, seat, user.id);
        }
        room_.announceCome(user); // the desk's users learn the newcomer before its seat
    }
    room_.announceSit(user);
    // In a private room, at a contest table and for robots, sitting down is agreeing. That may
    // begin the round at once, even end it, so nothing may follow the call here.
    if (room != nullptr || user.robot || contest_ != nullptr) {
        agree(seat);
        return;
    }
    armAgreeTimer(seat);
    armRobotFill();
}

// Restarts the seat's countdown to agree, or leaves it cancelled where none is needed: for robots,
// for seats that have agreed, during a round, or when the configured wait is zero or less.
void Desk::armAgreeTimer(std::uint8_t seat)
{
    Seat& s = seats_[seat];
    timers_.cancel(&s.agreeTimer);
    const RoomUser* u = userOf(seat);
    const ServerConfig& config = room_.context().config;
    const TimerQueue::Duration wait =
        privateRoomId_ != 0 || contest_ != nullptr ? config.privateAgreeTimeout : config.agreeTimeout;
    if (u == nullptr || u->robot || s.agreed || playing() || wait.count() <= 0) {
        return;
    }
    s.agreeTimer = timers_.after(wait, [this, seat] {
        seats_[seat].agreeTimer = 0;
        onAgreeTimeout(seat);
    });
}

// The seat may have changed since the timer was set, so its state is checked again before anything
// is done.
void Desk::onAgreeTimeout(std::uint8_t seat)
{
    RoomUser* u = userOf(seat);
    if (u == nullptr || seats_[seat].agreed || playing()) {
        return;
    }
    if (privateRoomId_ != 0 || contest_ != nullptr) {
        // The other three cannot leave a private room (or a contest) that has begun: a seat that does not agree is
        // agreed for.
        QM::QMLog::logInfo("desk %u: seat %u did not agree in time; it counts as agreed", index_, seat);
        agree(seat);
        return;
    }
    // At an ordinary desk the seat is freed for someone who wants to play.
    QM::QMLog::logInfo("desk %u: seat %u did not agree in time; it is stood up", index_, seat);
    standUp(seat);
}

// Frees a seat but keeps the user in the room, so callers may go on using the user afterwards.
// With quiet set the record changes in the same way and only the announcement is left out.
void Desk::standUp(std::uint8_t seat, bool quiet)
{
    Seat& s = seats_[seat];
    if (s.user == 0) {
        return;
    }
    // The user has to be looked up before the seat is reset, as the id is gone afterwards.
    RoomUser* u = userOf(seat);
    timers_.cancel(&s.timer);
    timers_.cancel(&s.agreeTimer);
    s = Seat{};
    if (PrivateRoom* room = privateRoom()) {
        room->members[seat] = 0;
    }
    if (u != nullptr) {
        u->record.deskNo = QM::kInvalidDeskNo;
        u->record.deskStation = QM::kInvalidDeskStation;
        u->record.userState = QM::USER_STATE_STAND;
        if (!quiet) {
            room_.announceStandUp(*u, index_, seat);
        }
    }
    // A vote belongs to the person, not the chair: whoever sits here next has not voted yet.
    if (voting_) {
        votes_[seat] = -1;
    }
    // Robots go before the fill is considered, so a desk left by its last player empties instead
    // of waiting for more robots.
    robotsLeaveWhenAlone();
    armRobotFill();
}

void Desk::agree(std::uint8_t seat)
{
    Seat& s = seats_[seat];
    RoomUser* u = userOf(seat);
    if (u == nullptr || playing() || s.agreed) {
        return; // agreeing again changes nothing, and is not announced again
    }
    timers_.cancel(&s.agreeTimer);
    s.agreed = true;
    u->record.userState = QM::USER_STATE_ARGEE;
    room_.announceAgree(index_, seat);
    armRobotFill();
    // This comes last because the final agreement begins the round inside this call.
    maybeBegin();
}

void Desk::userAway(std::uint8_t seat)
{
    timers_.cancel(&seats_[seat].timer);
    timers_.cancel(&seats_[seat].agreeTimer);
    // A vote running now does not count the absent player's vote until its countdown ends: dropping out on purpose
    // must not pass a dissolve at once.
    if (playing()) {
        refreshTimers(-1);
    } else if (!seats_[seat].agreed) {
        agree(seat); // the robot standing in gets ready for the next round
    }
    armRobotFill();
}

void Desk::userBack(std::uint8_t seat)
{
    RoomUser* u = userOf(seat);
    if (u == nullptr) {
        return;
    }
    timers_.cancel(&seats_[seat].timer);
    u->record.userState = seatState(seat);
    room_.announceSit(*u);
    if (playing()) {
        refreshTimers(-1);
    } else {
        armAgreeTimer(seat);
    }
    armRobotFill();
}

// Called after each change that matters to the free seats. It sets, keeps or cancels the fill
// timer according to how the desk looks now, so callers need not know which of these applies.
void Desk::armRobotFill()
{
    armAbandon(); // every change of who is at the desk passes here
    const PrivateRoom* room = privateRoom();
    const TimerQueue::Duration wait =
        room != nullptr ? room_.context().config.privateRobotWait : room_.context().config.robotWait;
    const bool finished = match_ && match_->finished();
    // A wait of 0 fills the seats as soon as the timer queue runs, and a negative wait turns
    // robots off. That differs from the agree and move waits, where 0 already means no timer.
    const bool wanted = !playing() && !finished && wait.count() >= 0 && firstFreeSeat() >= 0 && hasConnectedHumans() &&
                        contest_ == nullptr; // a contest seats its own robots
    if (!wanted) {
        timers_.cancel(&fillTimer_);
        return;
    }
    // A running countdown is kept, so each newcomer does not push the robots further away.
    if (fillTimer_ != 0) {
        return;
    }
    fillTimer_ = timers_.after(wait, [this] {
        fillTimer_ = 0;
        fillWithRobots();
    });
}

// Counts down to closing a private room that has no connected player. Anyone coming back cancels
// it; while everybody is away the first countdown goes on and is not restarted.
void Desk::armAbandon()
{
    const TimerQueue::Duration wait = room_.context().config.privateIdle;
    if (privateRoomId_ == 0 || hasConnectedHumans() || wait.count() <= 0) {
        timers_.cancel(&abandonTimer_);
        return;
    }
    if (abandonTimer_ != 0) {
        return;
    }
    abandonTimer_ = timers_.after(wait, [this] {
        abandonTimer_ = 0;
        if (privateRoomId_ != 0 && !hasConnectedHumans()) {
            QM::QMLog::logInfo("desk %u: private room %u closed, nobody came back", index_, privateRoomId_);
            finishPrivateRoom(true);
        }
    });
}

// Seats robots one by one until the desk is full. The free seat is searched again each time
// because seating a robot can change the desk.
void Desk::fillWithRobots()
{
    if (playing() || !hasConnectedHumans()) {
        return;
    }
    // Remembers the room attached at the start: if the last robot begins a round that also ends
    // the room, the id has changed and the freed seats must not be filled again.
    const std::uint32_t attached = privateRoomId_;
    for (int seat = firstFreeSeat(); seat >= 0; seat = firstFreeSeat()) {
        RoomUser& robot = room_.makeRobot();
        sit(robot, static_cast<std::uint8_t>(seat));
        // The last robot's agree may have begun a round (which may even have ended the room): stop here then.
        if (playing() || privateRoomId_ != attached || !hasConnectedHumans()) {
            break;
        }
    }
}

void Desk::robotsLeaveWhenAlone()
{
    // Robots keep a private room's (or a contest table's) seats for its life; at an ordinary desk they leave with
    // the last player.
    if (privateRoomId_ != 0 || contest_ != nullptr || playing() || hasHumans()) {
        return;
    }
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        RoomUser* u = userOf(seat);
        if (u == nullptr || !u->robot) {
            continue;
        }
        // The id is copied because removeUser() may end the life of the user behind the pointer.
        const std::int32_t id = u->id;
        timers_.cancel(&seats_[seat].timer);
        timers_.cancel(&seats_[seat].agreeTimer);
        seats_[seat] = Seat{};
        u->record.deskNo = QM::kInvalidDeskNo;
        u->record.deskStation = QM::kInvalidDeskStation;
        u->record.userState = QM::USER_STATE_STAND;
        room_.announceStandUp(*u, index_, seat);
        room_.announceLeft(*u, index_);
        room_.removeUser(id);
    }
    match_.reset(); // the next company draws its own first banker
    timers_.cancel(&fillTimer_);
}

// =====================================================================================================================
// Rounds
// =====================================================================================================================

void Desk::maybeBegin()
{
    if (playing() || voting_) {
        return;
    }
    if (match_ && match_->finished()) {
        return;
    }
    for (const Seat& s : seats_) {
        if (s.user == 0 || !s.agreed) {
            return;
        }
    }
    // Robots never play on their own: a round begins only with a player at the table.
    if (!hasConnectedHumans()) {
        return;
    }
    begin();
}

void Desk::begin()
{
    timers_.cancel(&fillTimer_);
    // The match outlives its rounds, since it holds the tally and the count of rounds played. It
    // is made only for the first round after a reset, and the options are read at that moment.
    if (!match_) {
        match_.emplace(matchOptions(), room_.context().nextSeed());
    }
    if (PrivateRoom* room = privateRoom(); room != nullptr && !room->started) {
        room->started = true;
        // Keyed by the room: however often a round begins, its cards are taken once.
        room_.context().store.spendRoomCards(room->owner, room->cardCost, "room_cards:" + std::to_string(room->id));
        room_.context().store.setPrivateRoomState(room->id, "playing");
    }
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        if (RoomUser* u = userOf(seat)) {
            u->record.userState = u->away() ? QM::USER_STATE_CUT : QM::USER_STATE_PLAYING;
        }
    }
    // The clients are told that the round begins before they receive its first events.
    room_.sendToAudience(index_, M::kMainRoom, M::kAssGameBegin, index_, nullptr, 0);
    // The events are kept in a local vector because sending them can end the round and reset the
    // match.
    const std::vector<G::Event> events = match_->startRound();
    dispatch(events, -1);
}

void Desk::move(std::uint8_t seat, const G::Action& action, ClientLink& link)
{
    if (!playing()) {
        link.refuse("a game move while no round is running");
        return;
    }
    apply(seat, action, &link);
}

// Carries out a move of a client, or of the server itself when link is null. A client's illegal
// move is refused and changes nothing; the server's own falls back to the default action, so that
// a seat does not hang.
void Desk::apply(std::uint8_t seat, const G::Action& action, ClientLink* link)
{
    G::ApplyResult result = match_->apply(seat, action);
    if (!result.ok()) {
        if (link != nullptr) {
            // The banker's client answers the he-pai question after its deal animation even when it was not asked
            // (the 强制胡牌 rule asks nothing): expected, so not worth a log line.
            if (!(result.refusal == G::Refusal::NotAsked && action.kind == G::ActionKind::HePai)) {
                link->refuse(std::string("an illegal move: ") + std::string(G::refusalText(result.refusal)));
            }
            return;
        }
        // A robot's or a time-out's move is legal by construction; should it not be, the default keeps play going.
        QM::QMLog::logError("desk %u: the server's own move was refused: %s", index_,
                            std::string(G::refusalText(result.refusal)).c_str());
        const G::Action fallback = match_->round()->defaultAction(seat);
        // Trying the same action again would only be refused again.
        if (!(fallback == action)) {
            result = match_->apply(seat, fallback);
        }
        if (!result.ok()) {
            return;
        }
    }
    dispatch(result.events, seat);
}

// Sends each event, encoded once, to the seats in its audience, then either ends the round or sets
// the timers for what is asked next. All events go out before endRound(), so the clients see the
// last move before the points.
void Desk::dispatch(const std::vector<G::Event>& events, int movedSeat)
{
    for (const G::Event& e : events) {
        const WireMessage m = GameWire::encode(e);
        for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
            if (!e.audience.includes(seat)) {
                continue;
            }
            if (const RoomUser* u = userOf(seat)) {
                room_.sendTo(*u, M::kMainGameNotify, m.assistantId, 0, m.body.data(), m.body.size());
            }
        }
        // The winning type is noted here because endRound() needs it for the round's record, after
        // the events have passed.
        if (const G::RoundEndEvent* end = e.as<G::RoundEndEvent>()) {
            lastHuType_ = static_cast<std::int32_t>(end->huType);
        }
    }
    if (!match_->roundRunning()) {
        endRound();
        return;
    }
    refreshTimers(movedSeat);
}

// Gives a timer to each seat with an open question and takes it from the others. The seat that has
// just moved starts afresh, while other seats keep the time already running, so one player's claim
// does not lengthen another's. With movedSeat -1 no seat starts afresh.
void Desk::refreshTimers(int movedSeat)
{
    const G::Round* round = match_ ? match_->round() : nullptr;
    if (round == nullptr || round->over()) {
        return;
    }
    const ServerConfig& config = room_.context().config;
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        Seat& s = seats_[seat];
        const G::Question& q = round->question(seat);
        if (seat == movedSeat || !q.pending()) {
            timers_.cancel(&s.timer);
        }
        if (!q.pending() || s.timer != 0) {
            continue;
        }
        TimerQueue::Duration wait{0};
        if (robotPlays(seat)) {
            wait = config.movePause;
        } else {
            wait = q.kind == G::Question::Kind::Play ? config.playTimeout : config.claimTimeout;
            if (wait.count() <= 0) {
                continue; // no time-out: the player is waited for
            }
        }
        s.timer = timers_.after(wait, [this, seat] { onSeatTimer(seat); });
    }
}

void Desk::onSeatTimer(std::uint8_t seat)
{
    seats_[seat].timer = 0;
    if (!playing()) {
        return;
    }
    const G::Round& round = *match_->round();
    if (!round.question(seat).pending()) {
        return;
    }
    G::Action action = round.defaultAction(seat);
    if (robotPlays(seat)) {
        Seat& s = seats_[seat];
        if (!s.brain) {
            s.brain.emplace(room_.context().nextSeed());
        }
        action = s.brain->choose(round.view(seat), round.legalActions(seat));
    }
    apply(seat, action, nullptr);
}

// Settles a finished round in a fixed order: results to the store and the clients, then the seats'
// agreements cleared, then the next step by kind of desk. A finished private room or contest frees
// the desk and returns; otherwise the seats are prepared and the next round may begin within this
// call.
void Desk::endRound()
{
    for (Seat& s : seats_) {
        timers_.cancel(&s.timer);
    }
    const G::RoundResult& result = *match_->lastResult();
    PrivateRoom* room = privateRoom();
    const RoomSettings& settings = room_.settings();
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        RoomUser* u = userOf(seat);
        if (u == nullptr) {
            continue;
        }
        RoundOutcome o;
        o.pointsDelta = result.scores[seat];
        // Coins move only at ordinary desks: a score of -8 with a base of 10 is -80 coins, while
        // in a private room or contest the same -8 changes points alone.
        o.moneyDelta = room != nullptr || contest_ != nullptr ? 0 : result.scores[seat] * settings.base;
        o.draw = result.drawn;
        // At most one seat wins; in a round that is not drawn every other seat counts as a loss,
        // whoever gave the winning tile.
        o.win = !result.drawn && result.win.seat == seat;
        o.loss = !result.drawn && !o.win;
        o.cut = u->away();
        if (!u->robot && o.moneyDelta != 0) {
            // The ledger's word on the coins: a loser pays at most what there is.
            const std::optional<std::int64_t> changed =
                room_.context().store.applyRound(u->id, o, room_.context().store.newKey("round"));
            // Without an answer from the ledger the coins count as unchanged, so the record and
            // the message to the clients do not show coins that were not moved.
            o.moneyDelta = changed.value_or(0);
        } else if (!u->robot) {
            room_.context().store.applyRound(u->id, o, std::string());
        }
        u->record.points += o.pointsDelta;
        u->record.money += o.moneyDelta;
        u->record.winCount += o.win ? 1 : 0;
        u->record.lostCount += o.loss ? 1 : 0;
        u->record.midCount += o.draw ? 1 : 0;
        u->record.cutCount += o.cut ? 1 : 0;
        QM::MSG_GR_R_UserPoint p{};
        p.dwUserID = u->id;
        p.dwPoint = o.pointsDelta;
        p.dwMoney = o.moneyDelta;
        p.bWinCount = o.win ? 1 : 0;
        p.bLostCount = o.loss ? 1 : 0;
        p.bMidCount = o.draw ? 1 : 0;
        p.bCutCount = o.cut ? 1 : 0;
        room_.sendToAudience(index_, M::kMainRoom, M::kAssUserPoint, M::kHandlePointDelta, &p, sizeof p);
    }
    room_.sendToAudience(index_, M::kMainRoom, M::kAssGameEnd, index_, nullptr, 0);
    if (room != nullptr) {
        const int winSeat = result.drawn ? G::kNoWinnerSeat : result.win.seat;
        room_.context().store.addRoundRecord(room->id, match_->roundsPlayed(), winSeat, lastHuType_, result.scores);
    }
    // Agreement holds for one round; without this reset the next would begin at once without
    // asking anybody.
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        seats_[seat].agreed = false;
        if (RoomUser* u = userOf(seat)) {
            u->record.userState = u->away() ? QM::USER_STATE_CUT : QM::USER_STATE_SIT;
        }
    }
    if (room != nullptr && match_->finished()) {
        finishPrivateRoom(false);
        return;
    }
    if (contest_ != nullptr && match_->finished()) {
        DeskContest* contest = contest_;
        // The users and totals are copied before release() empties the seats and resets the match.
        // The ids may belong to robots or absent players who are then no longer in the room.
        std::array<std::int32_t, kSeats> users{};
        for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
            users[seat] = seats_[seat].user;
        }
        const G::Scores totals = match_->tally().totalScore;
        // The desk lets go of the contest and is free before the contest is told, so the contest
        // finds it ready inside its callback.
        contest_ = nullptr;
        release();
        contest->tableFinished(*this, users, totals);
        return;
    }
    if (room == nullptr && contest_ == nullptr) {
        // At an ordinary desk a player who dropped loses the seat with the round.
        for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
            RoomUser* u = userOf(seat);
            if (u == nullptr || !u->away()) {
                continue;
            }
            const std::int32_t id = u->id;
            timers_.cancel(&seats_[seat].agreeTimer);
            seats_[seat] = Seat{};
            u->record.deskNo = QM::kInvalidDeskNo;
            u->record.deskStation = QM::kInvalidDeskStation;
            u->record.userState = QM::USER_STATE_STAND;
            room_.announceStandUp(*u, index_, seat);
            room_.announceLeft(*u, index_);
            room_.removeUser(id);
        }
    }
    robotsLeaveWhenAlone();
    autoAgree();
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        armAgreeTimer(seat);
    }
    armRobotFill();
    maybeBegin();
}

// Marks the seats directly instead of through agree(), which could begin a round in the middle of
// this loop. endRound() calls maybeBegin() once when everything is ready.
void Desk::autoAgree()
{
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        RoomUser* u = userOf(seat);
        if (u == nullptr || seats_[seat].agreed || !robotPlays(seat)) {
            continue;
        }
        seats_[seat].agreed = true;
        u->record.userState = u->away() ? QM::USER_STATE_CUT : QM::USER_STATE_ARGEE;
        room_.announceAgree(index_, seat);
    }
}

// =====================================================================================================================
// Table messages
// =====================================================================================================================

void Desk::sendToSeats(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                       const std::vector<std::uint8_t>& body, int exceptSeat)
{
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        if (seat == exceptSeat) {
            continue;
        }
        if (const RoomUser* u = userOf(seat)) {
            room_.sendTo(*u, mainId, assistantId, handleCode, body.data(), body.size());
        }
    }
}

// Gives one client the whole table as its own seat may see it, the info first and the station
// record after it. Without a match both are built from an empty view.
void Desk::sendGameInfo(std::uint8_t seat, ClientLink& link)
{
    G::StationView view;
    if (match_) {
        view = match_->station(seat);
    }
    const std::vector<std::uint8_t> info = GameWire::gameInfo(view.station);
    link.send(M::kMainGameFrame, M::kAssGameInfo, 0, info.data(), info.size());
    const std::vector<std::uint8_t> record = GameWire::station(view);
    link.send(M::kMainGameFrame, M::kAssGameStation, 0, record.data(), record.size());
}

// Passes a chat text to every seated user, the sender included. A record of another size is
// dropped before it is copied, since the copy reads exactly one full record.
void Desk::chat(std::uint8_t seat, const std::uint8_t* record, std::size_t size)
{
    const RoomUser* u = userOf(seat);
    QM::MSG_GR_RS_NormalTalk talk{};
    if (u == nullptr || size != sizeof talk) {
        return;
    }
    std::memcpy(&talk, record, sizeof talk);
    // The sender is who sent it, whatever the record says; and the text ends inside its field.
    talk.dwSendID = u->id;
    talk.dwTargetID = u->id;
    talk.szMessage[sizeof talk.szMessage - 1] = 0;
    // The stated length is cut to what the field holds besides its final zero, so it cannot point
    // past the text.
    if (talk.iLength > sizeof talk.szMessage - 1) {
        talk.iLength = static_cast<std::uint16_t>(sizeof talk.szMessage - 1);
    }
    for (std::uint8_t other = 0; other < kSeats; ++other) {
        if (const RoomUser* to = userOf(other)) {
            room_.relayTo(*to, M::kMainGameFrame, M::kAssNormalTalk, &talk, sizeof talk);
        }
    }
}

void Desk::voice(std::uint8_t seat, std::string_view voiceId)
{
    Quillmar::CMD_GameVoice v;
    v.bSeatNo = seat;
    v.iVoiceInfo = 0;
    // A voice id longer than the field is cut one byte short of its size.
    std::memcpy(v.szVoiceID, voiceId.data(), std::min(voiceId.size(), sizeof v.szVoiceID - 1));
    const auto bytes = Quillmar::RecordBytes(v);
    // The speaker has its recording; the others hear it.
    for (std::uint8_t other = 0; other < kSeats; ++other) {
        const RoomUser* to = userOf(other);
        if (other != seat && to != nullptr) {
            room_.relayTo(*to, M::kMainGameNotify, Quillmar::ASS_GAME_VOICE, bytes.data(), bytes.size());
        }
    }
}

// =====================================================================================================================
// Private room
// =====================================================================================================================

void Desk::attach(PrivateRoom& room)
{
    privateRoomId_ = room.id;
    match_.reset();
    voting_ = false;
}

// Builds the room's record for the clients as raw bytes; it is empty when no private room is
// attached. Before the first match the rounds played are 0.
std::vector<std::uint8_t> Desk::privateRecord() const
{
    const PrivateRoom* room = privateRoom();
    if (room == nullptr) {
        return {};
    }
    QM::MSG_GR_R_WeiXinRoomInfo r{};
    r.playCount = static_cast<std::uint16_t>(match_ ? match_->roundsPlayed() : 0);
    r.totalCount = static_cast<std::uint16_t>(room->rounds);
    r.ownerUserId = static_cast<std::uint32_t>(room->owner);
    r.roomKey = room->roomKey;
    r.gameType = static_cast<std::uint32_t>(room->gameSet);
    r.reserved24 = room->number;
    std::vector<std::uint8_t> body(sizeof r);
    std::memcpy(body.data(), &r, sizeof r);
    return body;
}

// Either leaves or closes a room that has not started, or opens a vote on one that has. In votes_
// -1 means not voted yet, 0 against and 1 for, and the asker counts as for.
void Desk::askDismiss(std::uint8_t seat, ClientLink& link)
{
    PrivateRoom* room = privateRoom();
    if (room == nullptr) {
        link.refuse("a dissolve request outside a private room");
        return;
    }
    if (voting_) {
        link.refuse("a dissolve request while a vote runs");
        return;
    }
    RoomUser* u = userOf(seat);
    if (u == nullptr) {
        return;
    }
    if (!room->started) {
        // Before the first round no card is spent: the owner closes the room at once, anyone else just leaves it.
        if (u->id == room->owner) {
            // The result goes out first, because closing the room frees the seats it is sent to.
            sendToSeats(M::kMainGetRoom, M::kAssDismissResult, 1, {});
            finishPrivateRoom(true);
            return;
        }
        link.send(M::kMainGetRoom, M::kAssDismissResult, 1);
        standUp(seat);
        room_.announceLeft(*u, index_);
        return;
    }
    voting_ = true;
    votes_ = {-1, -1, -1, -1};
    votes_[seat] = 1;
    sendToSeats(M::kMainGetRoom, M::kAssAskDismiss, seat, {});
    for (std::uint8_t other = 0; other < kSeats; ++other) {
        const RoomUser* o = userOf(other);
        // Robots agree at once; an absent player's vote counts only when the countdown ends.
        if (other != seat && o != nullptr && o->robot) {
            votes_[other] = 1;
            sendToSeats(M::kMainGetRoom, M::kAssDismissVote, 0, {1, other});
        }
    }
    const TimerQueue::Duration wait = room_.context().config.dissolveTimeout;
    // With a wait of zero or less there is no countdown, and the vote stays open until the players
    // have answered.
    if (wait.count() > 0) {
        voteTimer_ = timers_.after(wait, [this] {
            voteTimer_ = 0;
            // Left alone, the client's dialog agrees when its countdown ends; a silent seat counts the same.
            for (int& v : votes_) {
                v = v < 0 ? 1 : v;
            }
            checkVote();
        });
    }
    // If only robots sit with the asker, all votes are in already and the room is dissolved here.
    // The timer is set before this, so that endVote() can cancel it.
    checkVote();
}

// Takes one vote from a seat. The room key must match the attached room, and the first answer
// stands, so a vote cannot be changed.
void Desk::vote(std::uint8_t seat, bool agree, std::uint32_t roomKey, ClientLink& link)
{
    const PrivateRoom* room = privateRoom();
    if (room == nullptr || !voting_) {
        link.refuse("a dissolve vote without a vote running");
        return;
    }
    if (roomKey != room->roomKey) {
        link.refuse("a dissolve vote with a wrong room key");
        return;
    }
    if (votes_[seat] >= 0) {
        link.refuse("a second dissolve vote");
        return;
    }
    votes_[seat] = agree ? 1 : 0;
    // The body holds the answer and then the seat: seat 2 voting against is sent as 0, 2.
    sendToSeats(M::kMainGetRoom, M::kAssDismissVote, 0, {static_cast<std::uint8_t>(agree ? 1 : 0), seat});
    checkVote();
}

// A single vote against ends it at once, without waiting for the rest. It passes when every taken
// seat is for; a seat still at -1 keeps it open, and empty seats do not count.
void Desk::checkVote()
{
    if (!voting_) {
        return;
    }
    bool all = true;
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        if (seats_[seat].user == 0) {
            continue;
        }
        if (votes_[seat] == 0) {
            endVote(false);
            return;
        }
        all = all && votes_[seat] == 1;
    }
    if (all) {
        endVote(true);
    }
}

void Desk::endVote(bool dissolved)
{
    // The vote is closed before anything else, because maybeBegin() does nothing while one runs.
    voting_ = false;
    votes_ = {-1, -1, -1, -1};
    timers_.cancel(&voteTimer_);
    sendToSeats(M::kMainGetRoom, M::kAssDismissResult, dissolved ? 1 : 0, {});
    if (dissolved) {
        finishPrivateRoom(true);
    } else {
        // A round that became ready during the vote was held back, so it gets its chance now.
        maybeBegin();
    }
}

// Ends the private room in the store and at the desk. Only a room played to its end sends the
// final tally; a dissolved one does not.
void Desk::finishPrivateRoom(bool dissolved)
{
    PrivateRoom* room = privateRoom();
    if (room == nullptr) {
        return;
    }
    if (!dissolved && match_) {
        sendToSeats(M::kMainGetRoom, M::kAssOpenRoomFinish, 0, GameWire::roomFinish(match_->tally()));
    }
    // The state is stored while the room still exists, as release() removes it and the pointer is
    // no good afterwards.
    room_.context().store.setPrivateRoomState(room->id, dissolved ? "dissolved" : "finished");
    release();
}

// Prepares the desk for a contest table; the seats are filled by later calls. The desk keeps only
// a pointer, so the contest must live until its table is finished or endContest() is called. Fewer
// than one round is raised to 1.
void Desk::startContest(DeskContest& contest, int rounds)
{
    contest_ = &contest;
    contestRounds_ = rounds < 1 ? 1 : rounds;
    match_.reset();
    voting_ = false;
}

// Breaks off a contest table without reporting any result to the contest, unlike a table played to
// its end.
void Desk::endContest()
{
    if (contest_ == nullptr) {
        return;
    }
    contest_ = nullptr;
    release();
}

// Returns the desk to its empty state after a private room or contest. Robots and absent players
// are removed from the room, since nobody is there to look at the results for them.
void Desk::release()
{
    // The clients keep their table to show the results; the seats are freed without stand-up messages, and the
    // players stay in the room, standing, until they leave.
    for (Seat& s : seats_) {
        timers_.cancel(&s.timer);
        timers_.cancel(&s.agreeTimer);
    }
    timers_.cancel(&fillTimer_);
    timers_.cancel(&voteTimer_);
    timers_.cancel(&abandonTimer_);
    voting_ = false;
    // The id is kept aside because the desk forgets its room before the room itself is removed.
    const std::uint32_t id = privateRoomId_;
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        RoomUser* u = userOf(seat);
        seats_[seat] = Seat{};
        if (u == nullptr) {
            continue;
        }
        u->record.deskNo = QM::kInvalidDeskNo;
        u->record.deskStation = QM::kInvalidDeskStation;
        u->record.userState = QM::USER_STATE_STAND;
        if (u->robot || u->away()) {
            room_.removeUser(u->id);
        }
    }
    match_.reset();
    privateRoomId_ = 0;
    if (id != 0) {
        if (PrivateRoom* room = room_.context().privateRooms.byId(id)) {
            // The room's own timer is cancelled while the room can still be reached; after the
            // removal its handle would be lost.
            timers_.cancel(&room->idleTimer);
        }
        room_.context().privateRooms.remove(id);
    }
}

} // namespace velmora::server
