/*
 * Runs the sessions of one game room, public, contest or private. onMessage() looks a packet up in
 * a route table, checks login, seat, size and rate, and calls a handler, which passes table
 * matters to the user's Desk. Users live in users_ and connections in sessions_; a player whose
 * link drops in a kept seat stays in users_ without a link and is picked up again by the next
 * login. Login runs in two halves, login() before the password check and loginChecked() after it.
 * onClosed() undoes a session, and the announce methods tell other clients what changed.
 */
#include "server/room/RoomServer.h"

#include "common/config/AppConfig.h"
#include "base/QMLog.h"
#include "games/quillmar/GameMessage.h"
#include "room/QMContestMessages.h"
#include "room/QMRoomMessages.h"
#include "server/core/ServerLimits.h"
#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "server/contest/ContestRoom.h"
#include "server/room/GameWire.h"

#include <cstring>

namespace velmora::server {

namespace M = QM::RoomMsg;

namespace {

// Room login refusals (100/3) and sit errors (102/8 and refused stand-ups) by handle code; the client shows its own
// text for each.
constexpr std::uint32_t kLoginWrongPassword = 3; // "用户密码错误"
constexpr std::uint32_t kLoginInOtherRoom = 8;   // "正在其他房间"
constexpr std::uint32_t kLoginInUse = 9;         // "帐号正在使用"
constexpr std::uint32_t kLoginRoomFull = 10;     // "房间人数已经满"
constexpr std::uint32_t kLoginNotAllowed = 0;    // "未知登录错误": another game, or money outside the limits
constexpr std::uint32_t kSitGameStarted = 51;    // "坐下此位置失败,游戏已经开始了!"
constexpr std::uint32_t kSitTaken = 52;          // "坐下此位置失败,下次动作快一点喔!"
constexpr std::uint32_t kSitWrongDeskPassword = 53; // "游戏桌密码错误,请在游戏设置中重新设置您的携带密码!"
constexpr std::uint32_t kSitConditions = 56;  // "本桌玩家设置的进入条件，您不符合本桌进入条件!"
constexpr std::uint32_t kSitPlaying = 60;     // "您正在游戏中..."
constexpr std::uint32_t kSitNotAllowed = 61;  // "您不能加入此游戏桌游戏!"
constexpr std::uint32_t kSitNoSeat = 68;      // "桌子座位满了，无法分配座位给玩家"
constexpr std::uint32_t kSitQuickFailed = 69; // "快速坐下失败！"

// Seats of a desk.
constexpr std::uint8_t kSeats = game::kSeatCount;

// Builds the record that the user lists carry for a newly entered user. It starts zeroed, with the
// invalid desk and seat markers and the standing state, so the user counts as unseated until a
// Desk places them.
QM::tagUserInfoStruct recordOf(const Account& a, std::uint32_t ipv4)
{
    QM::tagUserInfoStruct r{};
    r.userId = a.id;
    r.points = a.points;
    r.money = a.money;
    r.bankMoney = a.bank;
    r.winCount = a.wins;
    r.lostCount = a.losses;
    r.cutCount = a.cuts;
    r.midCount = a.draws;
    r.deskNo = QM::kInvalidDeskNo;
    r.deskStation = QM::kInvalidDeskStation;
    r.userState = QM::USER_STATE_STAND;
    r.userIP = ipv4;
    r.isMale = a.male ? 1 : 0;
    QM::setRecordText(r.nickName, TextCodec::gbkForField(a.nick, sizeof r.nickName));
    return r;
}

} // namespace

// Robot ids start at an offset taken from the last two digits of the room id: room 203 gives 3, so
// its robots start 3000000 above kFirstRobotUserId. Rooms 103 and 203 therefore start at the same
// id.
RoomServer::RoomServer(ServerContext& context, Kind kind, std::uint32_t roomId, RoomSettings settings, int port,
                       std::uint8_t privateIndex)
    : context_(context), kind_(kind), roomId_(roomId), privateIndex_(privateIndex), settings_(std::move(settings)),
      access_(settings_), wantedPort_(port),
      name_(kind == Kind::Private ? std::string("private room") : "room " + std::to_string(roomId)),
      service_(context.io, context.timers, *this, CheckRule::Room,
               TcpService::Keys{context.config.handshakeKey, context.config.checkDivisor}, name_, context.nextSeed(),
               context.serviceOptions(), &context.connections, &context.logs),
      nextRobotId_(limits::kFirstRobotUserId + static_cast<std::int32_t>(roomId % 100) * 1000000)
{
    const int desks = kind == Kind::Private ? context.config.privateDesks : settings_.desks;
    // A desk's index is its position in desks_ and travels as one byte, so the vector must keep
    // its order while users hold desk numbers.
    for (int i = 0; i < desks && i < limits::kMaxDesks; ++i) {
        desks_.push_back(std::make_unique<Desk>(*this, static_cast<std::uint8_t>(i)));
    }
}

RoomServer::~RoomServer()
{
    // The service was given this object as its handler, so it is stopped before the desks and
    // users are destroyed.
    stop();
}

void RoomServer::makeContest(const ContestSettings& contest, std::uint32_t contestId)
{
    // A table seats three entrants: enough desks for a full group, and one to spare.
    const int desks = contest.group / 3 + 1;
    // Replaces the desks built by the constructor, so this must run before anyone sits: user
    // records hold desk indexes, not pointers. A group of 30 gives 30 / 3 + 1 = 11 desks, unless
    // kMaxDesks is lower.
    desks_.clear();
    for (int i = 0; i < desks && i < limits::kMaxDesks; ++i) {
        desks_.push_back(std::make_unique<Desk>(*this, static_cast<std::uint8_t>(i)));
    }
    // Zero for both lifts the money limits: moneyAllowed() reads a maximum of 0 as none, and a
    // minimum of 0 turns away only a negative balance.
    settings_.minMoney = 0;
    settings_.maxMoney = 0;
    contest_ = std::make_unique<ContestRoom>(*this, contest, contestId);
}

bool RoomServer::listen(std::string& error)
{
    return service_.listen(context_.config.bindAddress, wantedPort_, error);
}

void RoomServer::start()
{
    // The contest starts before the service does, so it is already running when the service begins
    // its work.
    if (contest_) {
        contest_->start();
    }
    service_.start(context_.config.probeInterval, context_.config.idleTimeout);
}

void RoomServer::stop()
{
    service_.stop();
}

QM::tagComRoomInfo RoomServer::record() const
{
    QM::tagComRoomInfo r{};
    r.reserved0[8] = 1; // the web-built record carries 1 at offset 8; the list's records do too
    r.uNameID = QM::AppConfig::kGameNameId;
    r.uRoomID = roomId_;
    // Counts whatever is in users_, which includes robots and players whose connection dropped but
    // whose seat is kept.
    r.peopleCount = static_cast<std::uint32_t>(users_.size());
    r.deskPeopleCount = 4;
    r.deskCount = static_cast<std::uint32_t>(desks_.size());
    r.serverPort = service_.port();
    QM::setRecordText(r.serverAddress, context_.config.publicHost());
    r.minMoney = settings_.minMoney;
    r.maxMoney = settings_.maxMoney;
    if (contest_) {
        r.roomRule = contest_->roomRule();
        r.contestID = contest_->contestId();
        r.contestGroup = static_cast<std::uint32_t>(contest_->settings().group);
    } else if (settings_.kind == RoomSettings::Kind::Queue) {
        // How the room seats its players.
        r.roomRule |= QM::kRoomRuleQueue;
    } else if (settings_.kind == RoomSettings::Kind::AutoDesk) {
        r.roomRule |= QM::kRoomRuleAutoDesk;
    }
    // Byte 234 of the record marks a room with a password (the room list then asks for it).
    r.reserved3[234 - offsetof(QM::tagComRoomInfo, reserved3)] = settings_.password.empty() ? 0 : 1;
    return r;
}

// Both ends are inclusive and a maximum of 0 means no upper limit: with 1000 and 0, a balance of
// 1000 or 5000 passes and 999 does not. The limits are cast to the signed type so that a negative
// balance compares as negative.
bool RoomServer::moneyAllowed(std::int64_t money) const
{
    if (money < static_cast<std::int64_t>(settings_.minMoney)) {
        return false;
    }
    return settings_.maxMoney == 0 || money <= static_cast<std::int64_t>(settings_.maxMoney);
}

RoomUser* RoomServer::user(std::int32_t id)
{
    const auto it = users_.find(id);
    return it == users_.end() ? nullptr : &it->second;
}

// =====================================================================================================================
// Sending
// =====================================================================================================================

void RoomServer::sendTo(const RoomUser& u, std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                        const void* body, std::size_t size)
{
    // Robots and dropped players have no connection, so callers may pass any user without checking
    // first.
    if (u.connected()) {
        u.link->send(mainId, assistantId, handleCode, body, size);
    }
}

void RoomServer::relayTo(const RoomUser& u, std::uint32_t mainId, std::uint32_t assistantId, const void* body,
                         std::size_t size)
{
    if (u.connected()) {
        u.link->sendRelay(mainId, assistantId, 0, body, size);
    }
}

// Sends to everyone connected in a public or contest room, since those clients see all the desks.
// On the private-room server only users whose record names this desk get it, which leaves out
// anyone who has already stood up.
void RoomServer::sendToAudience(std::uint8_t desk, std::uint32_t mainId, std::uint32_t assistantId,
                                std::uint32_t handleCode, const void* body, std::size_t size)
{
    for (auto& [id, u] : users_) {
        if (!u.connected()) {
            continue;
        }
        if (isPrivate() && u.desk() != desk) {
            continue;
        }
        u.link->send(mainId, assistantId, handleCode, body, size);
    }
}

// Reads the desk, seat and state from the user's record, so the record must already hold the new
// seat. On the private-room server that same desk number also picks the audience.
void RoomServer::announceSit(const RoomUser& u)
{
    QM::tagMSG_GR_R_UserSit r{};
    r.dwUserID = u.id;
    r.bLock = access_.hasPassword(u.desk()) ? 1 : 0;
    r.bDeskIndex = u.desk();
    r.bDeskStation = u.seat();
    r.bUserState = u.state();
    sendToAudience(u.desk(), M::kMainUserAction, M::kAssUserSit, M::kHandleSitSuccess, &r, sizeof r);
}

void RoomServer::announceStandUp(const RoomUser& u, std::uint8_t desk, std::uint8_t seat)
{
    // Relies on the seat having been released already: an occupied() of 0 then means that the last
    // player has gone, and the lock flag sent below shows the cleared password.
    if (desk < desks_.size() && desks_[desk]->occupied() == 0) {
        access_.emptied(desk); // a password the first player gave goes with the last one
    }
    QM::tagMSG_GR_R_UserSit r{};
    r.dwUserID = u.id;
    r.bLock = access_.hasPassword(desk) ? 1 : 0;
    r.bDeskIndex = desk; // the desk and seat left: the client matches the answer to its desk by them
    r.bDeskStation = seat;
    r.bUserState = QM::USER_STATE_STAND;
    sendToAudience(desk, M::kMainUserAction, M::kAssUserUp, M::kHandleSitSuccess, &r, sizeof r);
    if (isPrivate()) {
        sendTo(u, M::kMainUserAction, M::kAssUserUp, M::kHandleSitSuccess, &r, sizeof r); // no longer in the audience
    }
}

void RoomServer::announceAgree(std::uint8_t desk, std::uint8_t seat)
{
    QM::tagMSG_GR_R_UserAgree r{};
    r.bDeskNO = desk;
    r.bDeskStation = seat;
    r.bAgreeGame = 1;
    sendToAudience(desk, M::kMainRoom, M::kAssUserAgree, 0, &r, sizeof r);
}

// On the private-room server an arrival is shown just to the users at the same desk, and only once
// the newcomer is seated. A first login there has no seat yet, so it is announced to nobody; in
// other rooms everyone connected hears of it.
void RoomServer::announceCome(const RoomUser& u)
{
    for (auto& [id, other] : users_) {
        if (id == u.id || !other.connected()) {
            continue;
        }
        if (isPrivate() && (other.desk() != u.desk() || !u.seated())) {
            continue;
        }
        other.link->send(M::kMainUserAction, M::kAssUserCome, 0, &u.record, sizeof u.record);
    }
}

// The desk is a parameter because the user's own record may have lost it by now: the callers stand
// the user up first and pass the index they kept.
void RoomServer::announceLeft(const RoomUser& u, std::uint8_t desk)
{
    if (isPrivate() && desk == QM::kInvalidDeskNo) {
        return; // on the private-room server only the users of one's own room are seen
    }
    QM::MSG_GR_R_UserLeft r{};
    r.dwUserID = u.id;
    for (auto& [id, other] : users_) {
        if (id == u.id || !other.connected()) {
            continue;
        }
        if (isPrivate() && other.desk() != desk) {
            continue;
        }
        other.link->send(M::kMainUserAction, M::kAssUserLeft, 0, &r, sizeof r);
    }
}

// Packs the raw records back to back and sends a packet whenever kUsersPerPacket are collected.
// With a limit of n, 2n + 1 users go out as n, n and 1; an exact multiple leaves no empty packet
// at the end, and an empty list sends nothing.
void RoomServer::sendUserList(ClientLink& link, const std::vector<const RoomUser*>& list)
{
    std::vector<std::uint8_t> body;
    std::size_t inPacket = 0;
    for (const RoomUser* u : list) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&u->record);
        body.insert(body.end(), p, p + sizeof u->record);
        if (++inPacket == limits::kUsersPerPacket) {
            link.send(M::kMainUserList, M::kAssUserList, 0, body.data(), body.size());
            body.clear();
            inPacket = 0;
        }
    }
    if (!body.empty()) {
        link.send(M::kMainUserList, M::kAssUserList, 0, body.data(), body.size());
    }
}

void RoomServer::sendDeskUsers(const RoomUser& to, std::uint8_t desk)
{
    if (!to.connected()) {
        return;
    }
    std::vector<const RoomUser*> list;
    for (const auto& [id, u] : users_) {
        // Leaves out the receiver but keeps robots and dropped players, since they hold seats at
        // the desk that the client has to draw.
        if (id != to.id && u.desk() == desk) {
            list.push_back(&u);
        }
    }
    sendUserList(*to.link, list);
}

// Adds a standing robot to users_ and announces it; seating it is left to the caller. A robot gets
// no link, so the send methods pass over it, and it is not entered in context_.users, which is why
// removeUser() treats it apart.
RoomUser& RoomServer::makeRobot()
{
    std::int32_t id = nextRobotId_++;
    if (nextRobotId_ < limits::kFirstRobotUserId) {
        nextRobotId_ = limits::kFirstRobotUserId; // wrapped
    }
    // An id may still belong to a robot in the room, and users_[id] would then hand back that
    // robot's entry instead of a fresh one.
    while (users_.count(id) != 0) {
        id = nextRobotId_++;
    }
    RoomUser& r = users_[id];
    r.id = id;
    r.robot = true;
    r.record.userId = id;
    // Starts 100000 above the room's minimum, so a new robot meets the lower money limit. The
    // maximum is not consulted.
    r.record.money = static_cast<std::int64_t>(settings_.minMoney) + 100000;
    r.record.deskNo = QM::kInvalidDeskNo;
    r.record.deskStation = QM::kInvalidDeskStation;
    r.record.userState = QM::USER_STATE_STAND;
    r.record.isMale = static_cast<std::uint8_t>(id & 1);
    // The name uses the last four digits of the id without leading zeros: an id ending in 0045
    // becomes 机器人45. Two robots whose ids differ by 10000 share a name.
    QM::setRecordText(r.record.nickName,
                      TextCodec::gbkForField("机器人" + std::to_string(id % 10000), sizeof r.record.nickName));
    announceCome(r);
    return r;
}

// Forgets a user in three places: the shared user registry, the session and users_. The erase
// comes last because the steps before it still read the entry; references to the RoomUser are dead
// once this returns. An unknown id does nothing.
void RoomServer::removeUser(std::int32_t id)
{
    const auto it = users_.find(id);
    if (it == users_.end()) {
        return;
    }
    if (!it->second.robot) {
        context_.users.leaveRoom(id, roomId_);
    }
    if (it->second.link) {
        // A connection that is still open keeps its session, but with user 0 it counts as not
        // logged in and may log in again. After onClosed() the link is already reset and this step
        // is skipped.
        const auto s = sessions_.find(it->second.link->id());
        if (s != sessions_.end()) {
            s->second.user = 0;
        }
    }
    users_.erase(it);
}

// =====================================================================================================================
// Receiving
// =====================================================================================================================

const RoomServer::Route* RoomServer::route(std::uint32_t mainId, std::uint32_t assistantId)
{
    using N = Needs;
    using B = Budget;
    // Every message of the room session, with the sizes of its record; a message that is not here is refused.
    static constexpr Route kRoutes[] = {
        {M::kMainLogin, M::kAssRoomLogin, sizeof(QM::MSG_GR_S_RoomLogon), sizeof(QM::MSG_GR_S_RoomLogon), N::NoLogin,
         B::None, &RoomServer::onRoomLogin},
        {M::kMainUserAction, M::kAssUserUp, 0, 0, N::Login, B::SeatMoves, &RoomServer::onStandUp},
        {M::kMainUserAction, M::kAssUserSit, sizeof(QM::MSG_GR_S_UserSit), sizeof(QM::MSG_GR_S_UserSit), N::Login,
         B::SeatMoves, &RoomServer::onSit},
        {M::kMainUserAction, M::kAssJoinQueue, 0, 0, N::Login, B::SeatMoves, &RoomServer::onQuickSit},
        {M::kMainUserAction, M::kAssQuickSit, 0, 0, N::Login, B::SeatMoves, &RoomServer::onQuickSit},
        {M::kMainUserAction, M::kAssContestApply, sizeof(QM::ContestApply), sizeof(QM::ContestApply), N::Login,
         B::SeatMoves, &RoomServer::onContestApply},
        {M::kMainGetRoom, M::kAssWeiXinGetRoom, sizeof(QM::MSG_GR_S_EnterOpenRoom), sizeof(QM::MSG_GR_S_EnterOpenRoom),
         N::Login, B::SeatMoves, &RoomServer::onEnterPrivateRoom},
        {M::kMainGameFrame, M::kAssForceQuit, 0, 0, N::Login, B::SeatMoves, &RoomServer::onForceQuit},
        {M::kMainGetRoom, M::kAssAskDismiss, 0, 0, N::Seat, B::None, &RoomServer::onAskDismiss},
        {M::kMainGetRoom, M::kAssDismissVote, sizeof(QM::MSG_GR_S_DismissVote), sizeof(QM::MSG_GR_S_DismissVote),
         N::Seat, B::None, &RoomServer::onDismissVote},
        {M::kMainGameFrame, M::kAssGameInfo, QM::kGameInfoRequestBytes, QM::kGameInfoRequestBytes, N::Seat, B::None,
         &RoomServer::onGameInfo},
        {M::kMainGameFrame, M::kAssNormalTalk, sizeof(QM::MSG_GR_RS_NormalTalk), sizeof(QM::MSG_GR_RS_NormalTalk),
         N::Seat, B::Chat, &RoomServer::onChat},
        {M::kMainGameNotify, M::kAssAgreeGame, 0, 0, N::Seat, B::None, &RoomServer::onAgree},
        // One identifier text and its terminator.
        {M::kMainGameNotify, Quillmar::ASS_GAME_VOICE, 2, limits::kVoiceIdBytes, N::Seat, B::Voice,
         &RoomServer::onVoice},
        {M::kMainGameNotify, Quillmar::ASS_HE_PAI, sizeof(Quillmar::CMD_C_HePaiChoice),
         sizeof(Quillmar::CMD_C_HePaiChoice), N::Seat, B::None, &RoomServer::onMove},
        {M::kMainGameNotify, Quillmar::ASS_FAN_PAI, sizeof(Quillmar::CMD_C_HePaiChoice),
         sizeof(Quillmar::CMD_C_HePaiChoice), N::Seat, B::None, &RoomServer::onMove},
        {M::kMainGameNotify, Quillmar::ASS_OUT_CARD, sizeof(Quillmar::CMD_C_OutCard), sizeof(Quillmar::CMD_C_OutCard),
         N::Seat, B::None, &RoomServer::onMove},
        {M::kMainGameNotify, Quillmar::ASS_USER_OPERATE, sizeof(Quillmar::CMD_C_UserOperate),
         sizeof(Quillmar::CMD_C_UserOperate), N::Seat, B::None, &RoomServer::onMove},
        {M::kMainGameNotify, Quillmar::ASS_BAO_JING, sizeof(Quillmar::CMD_C_BaoJing), sizeof(Quillmar::CMD_C_BaoJing),
         N::Seat, B::None, &RoomServer::onMove},
    };
    // The main and assistant id together name a message. Fixed records have equal minimum and
    // maximum sizes, so their handlers may copy the whole record without a length check; the voice
    // message alone has a range, from one character and its terminator up to kVoiceIdBytes.
    for (const Route& r : kRoutes) {
        if (r.mainId == mainId && r.assistantId == assistantId) {
            return &r;
        }
    }
    return nullptr;
}

// Gate for all incoming messages. The checks run from the route to the login state, the seat, the
// size and the rate budget, and the first that fails refuses the message, so a handler can rely on
// what its route demands.
void RoomServer::onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                           std::size_t size)
{
    Session& s = sessions_[link.id()];
    // The first message of a connection creates its session here, with rate budgets of its own.
    // onClosed() removes it, so a reconnecting player starts with fresh budgets.
    if (!s.link) {
        s.link = link.shared_from_this();
        const ServerConfig& c = context_.config;
        s.chat = RateBudget(c.chatPerMinute);
        s.voice = RateBudget(c.voicePerMinute);
        s.seatMoves = RateBudget(c.seatMovesPerMinute);
    }
    const Route* r = route(head.bMainID, head.bAssistantID);
    if (r == nullptr) {
        link.refuse("an unknown room message");
        return;
    }
    RoomUser* u = nullptr;
    if (r->needs == Needs::NoLogin) {
        if (s.user != 0) {
            link.refuse("a second room login on one connection");
            return;
        }
    } else {
        if (s.user == 0) {
            link.refuse("a room message before the room login");
            return;
        }
        u = user(s.user);
        // The session's user id alone is not enough: the user must still exist and still be tied
        // to this very connection, otherwise an old session could act for a player who has come
        // back on another one.
        if (u == nullptr || u->link.get() != &link) {
            link.refuse("a message on a connection whose user has gone");
            return;
        }
        // This lets the table handlers index desks_ through the user's desk number without testing
        // it again.
        if (r->needs == Needs::Seat && (!u->seated() || u->desk() >= desks_.size())) {
            link.refuse("a table message from a user without a seat");
            return;
        }
    }
    if (size < r->minSize || size > r->maxSize) {
        link.refuse("a room message of the wrong size");
        return;
    }
    RateBudget* budget = r->budget == Budget::Chat        ? &s.chat
                         : r->budget == Budget::Voice     ? &s.voice
                         : r->budget == Budget::SeatMoves ? &s.seatMoves
                                                          : nullptr;
    // Taken after the other checks, so a message refused above costs nothing. Routes with
    // Budget::None leave the pointer null and are not limited here.
    if (budget != nullptr && !budget->take(context_.timers.now())) {
        link.refuse(r->budget == Budget::Chat    ? "chat past its budget"
                    : r->budget == Budget::Voice ? "voice past its budget"
                                                 : "seat moves past their budget");
        return;
    }
    (this->*(r->handle))(Incoming{s, link, u, head, body, size});
}

void RoomServer::onRoomLogin(const Incoming& in)
{
    // The user id stays 0 until the password check ends, so the login test in onMessage() does not
    // catch a second attempt made meanwhile; this flag does.
    if (in.session.checking) {
        in.link.refuse("a room login while the last one is being checked");
        return;
    }
    login(in.session, in.link, in.body);
}

void RoomServer::onStandUp(const Incoming& in)
{
    standUpRequest(*in.user, in.link, false);
}

void RoomServer::onForceQuit(const Incoming& in)
{
    // Takes the same path as a plain stand-up. The flag changes nothing but the refusal text for a
    // user without a seat, so a running round holds the player here as well.
    standUpRequest(*in.user, in.link, true);
}

// Serves both the join-queue and the quick-sit message; the route table sends the two here.
void RoomServer::onQuickSit(const Incoming& in)
{
    quickSit(*in.user, in.link);
}

void RoomServer::onAskDismiss(const Incoming& in)
{
    deskOf(*in.user).askDismiss(in.user->seat(), in.link);
}

void RoomServer::onDismissVote(const Incoming& in)
{
    // Copied into a local record because the body is a plain byte buffer with no promise of
    // alignment. The route has already fixed the size, so the copy stays inside the body.
    QM::MSG_GR_S_DismissVote v{};
    std::memcpy(&v, in.body, sizeof v);
    if (v.bAgree > 1) {
        in.link.refuse("a dissolve vote that is neither yes nor no");
        return;
    }
    // The room key sent with the vote goes along unchecked; comparing it is left to the desk,
    // which also gets the link to answer on.
    deskOf(*in.user).vote(in.user->seat(), v.bAgree == 1, v.roomKey, in.link);
}

void RoomServer::onGameInfo(const Incoming& in)
{
    deskOf(*in.user).sendGameInfo(in.user->seat(), in.link);
}

void RoomServer::onChat(const Incoming& in)
{
    deskOf(*in.user).chat(in.user->seat(), in.body, in.size);
}

void RoomServer::onAgree(const Incoming& in)
{
    Desk& d = deskOf(*in.user);
    // Agreeing belongs to the time between rounds, so it must not reach the desk while one is
    // being played.
    if (d.playing()) {
        in.link.refuse("an agree while the round is running");
        return;
    }
    d.agree(in.user->seat());
}

void RoomServer::onVoice(const Incoming& in)
{
    // The last byte must be the only zero: "ab" plus its terminator (3 bytes) passes, while a zero
    // in the middle or a missing terminator is refused. The route's minimum of 2 keeps size - 1 at
    // 1 or more, so the text is not empty. The desk receives it without the terminator.
    if (in.body[in.size - 1] != 0 || std::memchr(in.body, 0, in.size - 1) != nullptr) {
        in.link.refuse("a voice message that is not one identifier text");
        return;
    }
    deskOf(*in.user).voice(in.user->seat(), std::string_view(reinterpret_cast<const char*>(in.body), in.size - 1));
}

void RoomServer::onMove(const Incoming& in)
{
    // The seat comes from the server's own record of the user, and decode() refuses a message that
    // names another one, so a client can move for its own seat alone.
    const std::uint8_t seat = in.user->seat();
    const DecodedMove m = GameWire::decode(in.head.bAssistantID, in.body, in.size, seat);
    switch (m.refusal) {
    case MoveRefusal::None:
        deskOf(*in.user).move(seat, m.action, in.link);
        return;
    case MoveRefusal::UnknownMessage:
        in.link.refuse("an unknown game message");
        return;
    case MoveRefusal::WrongSize:
        in.link.refuse("a game message of the wrong size");
        return;
    case MoveRefusal::WrongSeat:
        in.link.refuse("a game move for another seat");
        return;
    case MoveRefusal::BadValue:
        in.link.refuse("a game move with a value out of range");
        return;
    }
}

// =====================================================================================================================
// Login
// =====================================================================================================================

void RoomServer::refuseLogin(ClientLink& link, std::uint32_t handleCode)
{
    link.send(M::kMainLogin, M::kAssLoginError, handleCode);
}

// First half of the login: reads the request, applies the cheap checks and hands the password to
// context_.passwords. Except for a refusal here, the answer comes later from loginChecked(). The
// digest is wiped on each way out, so this copy of the secret does not stay in memory.
void RoomServer::login(Session& s, ClientLink& link, const std::uint8_t* body)
{
    QM::MSG_GR_S_RoomLogon request{};
    std::memcpy(&request, body, sizeof request);
    std::string digest(TextCodec::fieldText(request.szMD5Pass, sizeof request.szMD5Pass));
    ::explicit_bzero(&request.szMD5Pass, sizeof request.szMD5Pass);
    if (request.uNameID != QM::AppConfig::kGameNameId) {
        ::explicit_bzero(digest.data(), digest.size());
        refuseLogin(link, kLoginNotAllowed);
        return;
    }
    // Looked up before the throttle so that failures are counted per account. An unknown id is
    // counted under 0, together with the sender's address.
    const std::optional<Account> account = context_.store.accountById(request.dwUserID);
    std::optional<PasswordVerifier> verifier =
        account ? context_.store.verifierOf(account->id) : std::optional<PasswordVerifier>();
    SecretThrottle& throttle = context_.throttles.logins;
    const TimerQueue::Duration now = context_.timers.now();
    // Asked before any password work is spent. A blocked attempt is not itself counted as a
    // failure, and it gets the same answer as a wrong password, so the client cannot tell the two
    // apart.
    if (throttle.check(account ? account->id : 0, link.remoteAddress(), now) != FailureThrottle::Verdict::Allowed) {
        ::explicit_bzero(digest.data(), digest.size());
        std::uint64_t more = 0;
        if (context_.logs.allow(name_ + ": room login refused unchecked", more)) {
            QM::QMLog::logWarning("%s: room login refused unchecked: too many failures (account %d, from %s)%s",
                                  name_.c_str(), request.dwUserID, link.remoteAddress().c_str(),
                                  LogLimiter::moreText(more).c_str());
        }
        refuseLogin(link, kLoginWrongPassword);
        return;
    }
    // An unknown account, a malformed digest and a missing verifier each count as a failure and
    // get the wrong-password answer, so the reply does not reveal whether the account exists.
    if (!account || !PasswordHash::isDigestText(digest) || !verifier) {
        ::explicit_bzero(digest.data(), digest.size());
        throttle.failed(account ? account->id : 0, link.remoteAddress(), now);
        refuseLogin(link, kLoginWrongPassword);
        return;
    }
    s.checking = true;
    // The callback holds the link so that it outlives the wait. The session is not captured,
    // because it may be erased meanwhile; loginChecked() finds it again by the link's id.
    const std::shared_ptr<ClientLink> held = link.shared_from_this();
    const std::int32_t id = account->id;
    // A copy is needed because the original is moved into verify(); loginChecked() compares this
    // one with the verifier stored by then.
    PasswordVerifier checked = *verifier;
    const bool taken = context_.passwords.verify(
        link.remoteAddress(), digest, std::move(*verifier),
        [this, held, id, checked = std::move(checked)](bool right) { loginChecked(*held, id, checked, right); });
    ::explicit_bzero(digest.data(), digest.size());
    if (!taken) {
        // This address has as many password checks waiting as it may: refused unchecked.
        s.checking = false;
        refuseLogin(link, kLoginWrongPassword);
    }
}

// Second half of the login, run once the password check has an answer. Time has passed since
// login(), so the session, verifier and account are looked up anew before the player is admitted.
void RoomServer::loginChecked(ClientLink& link, std::int32_t accountId, const PasswordVerifier& verifier, bool right)
{
    const auto session = sessions_.find(link.id());
    if (session == sessions_.end() || !link.isOpen()) {
        return; // the connection closed meanwhile
    }
    Session& s = session->second;
    s.checking = false;
    // Only the verifier stored now counts (a guest's secret is new at each registration).
    const std::optional<PasswordVerifier> current = context_.store.verifierOf(accountId);
    // A right answer against a verifier that was replaced during the check is refused too, but is
    // not counted as a failure, since the password given was right when it was read.
    const bool unchanged = current && *current == verifier;
    const std::optional<Account> account = context_.store.accountById(accountId);
    if (!right) {
        context_.throttles.logins.failed(accountId, link.remoteAddress(), context_.timers.now());
        std::uint64_t more = 0;
        if (context_.logs.allow(name_ + ": wrong password", more)) {
            QM::QMLog::logWarning("%s: wrong password at the room login (account %d, from %s)%s", name_.c_str(),
                                  accountId, link.remoteAddress().c_str(), LogLimiter::moreText(more).c_str());
        }
    }
    if (!right || !unchanged || !account) {
        refuseLogin(link, kLoginWrongPassword);
        return;
    }
    // Recorded as soon as the password proves right, so a refusal further down, such as a full
    // room, does not count against the account.
    context_.throttles.logins.succeeded(accountId);
    // A room with a password admits whoever passed the platform's password check for it.
    if (!settings_.password.empty() && !context_.users.granted(account->id, roomId_)) {
        refuseLogin(link, kLoginWrongPassword);
        return;
    }
    const std::optional<std::uint32_t> inRoom = context_.users.room(account->id);
    // Being registered in this same room is allowed, because a player whose seat was kept after a
    // drop is still listed here and is coming back.
    if (inRoom && *inRoom != roomId_) {
        refuseLogin(link, kLoginInOtherRoom);
        return;
    }
    RoomUser* existing = user(account->id);
    // An entry without a connection is a dropped player returning; one with a live connection
    // means that the account is already playing here, and the newcomer is turned away rather than
    // the old connection.
    if (existing != nullptr && existing->connected()) {
        refuseLogin(link, kLoginInUse);
        return;
    }
    // Only newcomers face the capacity and money limits. A returning player is already counted in
    // users_ and may have lost money in the round they are rejoining. Robots and dropped players
    // use up capacity as well.
    if (existing == nullptr) {
        if (users_.size() >= desks_.size() * static_cast<std::size_t>(limits::kUsersPerDesk)) {
            refuseLogin(link, kLoginRoomFull);
            return;
        }
        if (!isPrivate() && !moneyAllowed(account->money)) {
            refuseLogin(link, kLoginNotAllowed);
            return;
        }
    }

    // Accepted.
    const bool back = existing != nullptr;
    // A returning player keeps the old record with its desk and seat, and just the address is
    // refreshed; a newcomer gets a record built from the account as it was re-read above.
    RoomUser& u = back ? *existing : users_[account->id];
    if (!back) {
        u.id = account->id;
        u.record = recordOf(*account, link.remoteIPv4());
    } else {
        u.record.userIP = link.remoteIPv4();
    }
    // From here the link, the session and the shared registry name each other. onMessage() needs
    // the first two to agree, and onClosed() uses the same pair to find whom it has lost.
    u.link = link.shared_from_this();
    s.user = u.id;
    link.markLoggedIn();
    context_.users.enterRoom(u.id, roomId_);
    // The state was set to cut when the link dropped. It is corrected before the record is copied
    // into the login answer, so the client does not see itself as cut.
    if (back && u.seated()) {
        u.record.userState = desks_[u.desk()]->seatState(u.seat()); // no longer cut
    }

    // The client is led in by a fixed run of messages: login success with its own record, the user
    // list, the desk states, the private room's record if it returns to one, and the finish mark.
    // The desk and the other users hear of the login after that.
    QM::MSG_GR_R_LogonResult result{};
    result.dwRoomFlags = isPrivate() ? QM::kRoomFlagOpenRoom : 0;
    result.dwMinPoint = 0;
    result.pUserInfoStruct = u.record;
    link.send(M::kMainLogin, M::kAssLoginSuccess, M::kHandleLoginSuccess, &result, sizeof result);

    std::vector<const RoomUser*> list;
    for (const auto& [id, other] : users_) {
        // The user's own record is in the list in either case. On the private-room server the rest
        // are the people at the same desk, if the player came back to a seat; elsewhere the list
        // is the whole room.
        if (!isPrivate() || id == u.id || (u.seated() && other.desk() == u.desk())) {
            list.push_back(&other);
        }
    }
    sendUserList(link, list);
    // Drops passwords still held for desks that have emptied, before the status is built, so the
    // client does not see an empty desk as locked by them.
    for (const auto& d : desks_) {
        if (d->occupied() == 0) {
            access_.emptied(d->index());
        }
    }
    const QM::MSG_GR_DeskStatus status = access_.status();
    link.send(M::kMainUserList, M::kAssDeskStatus, 0, &status, sizeof status);
    if (back && u.seated() && isPrivate()) {
        const std::vector<std::uint8_t> record = desks_[u.desk()]->privateRecord();
        if (!record.empty()) {
            link.send(M::kMainGetRoom, M::kAssWeiXinGetRoom, M::kHandleWeiXinRoomInfo, record.data(), record.size());
        }
    }
    link.send(M::kMainLogin, M::kAssLoginFinish, 0);

    // A returning player takes the seat back through the desk, and no arrival is announced, since
    // the others still have the entry. Newcomers are announced instead.
    if (back && u.seated()) {
        desks_[u.desk()]->userBack(u.seat());
    } else if (!back) {
        announceCome(u);
    }
    if (contest_) {
        contest_->userCame(u);
    }
}

void RoomServer::onContestApply(const Incoming& in)
{
    if (!contest_) {
        in.link.refuse("a contest sign-up outside a contest room");
        return;
    }
    // The body goes on raw; its size was already matched to the sign-up record by the route.
    contest_->apply(*in.user, in.link, in.body);
}

// =====================================================================================================================
// Seats
// =====================================================================================================================

void RoomServer::sitError(ClientLink& link, std::uint32_t handleCode)
{
    link.send(M::kMainUserAction, M::kAssSitError, handleCode);
}

// Handles a request for a particular seat. Each check answers with its own error and changes no
// seat, so a player who asks to move and is refused keeps the old place.
void RoomServer::onSit(const Incoming& in)
{
    RoomUser& u = *in.user;
    ClientLink& link = in.link;
    QM::MSG_GR_S_UserSit request{};
    std::memcpy(&request, in.body, sizeof request);
    // Private and contest rooms place their players themselves, so picking a seat is refused there
    // whatever the request names. The range checks guard the indexing of desks_ below.
    if (isPrivate() || contest_ || request.bDeskIndex >= desks_.size() || request.bDeskStation >= kSeats) {
        sitError(link, kSitNotAllowed);
        return;
    }
    if (u.seated()) {
        if (u.desk() == request.bDeskIndex && u.seat() == request.bDeskStation) {
            // Already there: the answer again, to the user alone (a room-wide announcement for each repeat was a
            // way to flood every other user of the room).
            QM::tagMSG_GR_R_UserSit r{};
            r.dwUserID = u.id;
            r.bDeskIndex = u.desk();
            r.bDeskStation = u.seat();
            r.bUserState = u.state();
            link.send(M::kMainUserAction, M::kAssUserSit, M::kHandleSitSuccess, &r, sizeof r);
            return;
        }
        // A seated player may move to another place, but not out of a round that is being played.
        if (desks_[u.desk()]->playing()) {
            sitError(link, kSitPlaying);
            return;
        }
    }
    Desk& d = *desks_[request.bDeskIndex];
    // A password left from earlier players must not bar the first one at an empty desk, so it is
    // cleared before the check.
    if (d.occupied() == 0) {
        access_.emptied(d.index());
    }
    const std::string password = QM::recordText(request.szPassword);
    switch (access_.check(d.index(), password)) {
    case DeskAccess::Verdict::Locked:
        sitError(link, kSitNotAllowed);
        return;
    case DeskAccess::Verdict::WrongPassword:
        sitError(link, kSitWrongDeskPassword);
        return;
    case DeskAccess::Verdict::Allowed:
        break;
    }
    if (d.playing()) {
        sitError(link, kSitGameStarted);
        return;
    }
    if (!d.seatFree(request.bDeskStation)) {
        sitError(link, kSitTaken);
        return;
    }
    if (!moneyAllowed(u.record.money)) {
        sitError(link, kSitConditions);
        return;
    }
    // The old seat is given up only here, after the last check. For a lone player changing places
    // at one desk, occupied() below is read after this and so treats them as its first player
    // again.
    if (u.seated()) {
        desks_[u.desk()]->standUp(u.seat());
    }
    // Must come before sit(): once the player counts as an occupant, occupied() can no longer show
    // that they are the first, whose password becomes the desk's.
    access_.seated(d.index(), password, d.occupied() == 0);
    d.sit(u, request.bDeskStation);
}

// Returns whether such a desk exists here, not whether its lock changed: locking a locked desk
// returns true and sends nothing. The private-room server always returns false.
bool RoomServer::lockDesk(std::uint8_t desk, bool locked)
{
    if (isPrivate() || desk >= desks_.size()) {
        return false;
    }
    if (access_.lock(desk, locked)) {
        for (const auto& [id, u] : users_) {
            // The desk number travels in the assistant id and the message has no body; handle code
            // 0 stands for unlocked.
            sendTo(u, M::kMainManage, desk, locked ? M::kHandleLockDesk : 0, nullptr, 0);
        }
    }
    return true;
}

void RoomServer::standUpRequest(RoomUser& u, ClientLink& link, bool forceQuit)
{
    if (!u.seated()) {
        link.refuse(forceQuit ? "a force quit without a seat" : "a stand-up without a seat");
        return;
    }
    Desk& d = *desks_[u.desk()];
    // Tested before the running-round rule, so quitting a contest table works even in the middle
    // of a round.
    if (contest_ && d.inContest()) {
        // Leaving a contest table ends the contest for everyone.
        contest_->entrantQuit(u.id);
        return;
    }
    const PrivateRoom* room = d.privateRoom();
    // A private room counts as running from its first round on, so its players cannot leave in the
    // pause between rounds either.
    if (d.playing() || (room != nullptr && room->started)) {
        // Leaving a running round (or a private room that has begun) is not allowed: its seat plays on.
        link.send(M::kMainUserAction, M::kAssUserUp, kSitPlaying);
        return;
    }
    d.standUp(u.seat());
    if (isPrivate()) {
        // On the private-room server, giving up the seat also means leaving the room, so the
        // tablemates are told so. The user stays logged in. The index comes from the desk because
        // the user's record no longer has to name it.
        announceLeft(u, d.index());
    }
}

void RoomServer::quickSit(RoomUser& u, ClientLink& link)
{
    if (isPrivate() || contest_) {
        sitError(link, kSitQuickFailed);
        return;
    }
    if (u.seated()) {
        sitError(link, kSitPlaying);
        return;
    }
    if (!moneyAllowed(u.record.money)) {
        sitError(link, kSitConditions);
        return;
    }
    // The fullest desk that still has a seat and is not playing.
    Desk* best = nullptr;
    for (auto& d : desks_) {
        // Checking with an empty password leaves out desks that ask for one, and locked desks too,
        // since the player was not asked for anything.
        if (d->playing() || d->firstFreeSeat() < 0 || access_.check(d->index(), "") != DeskAccess::Verdict::Allowed) {
            continue;
        }
        // Only a strictly fuller desk replaces the best one: with 1, 3, 3 and 4 players the fourth
        // is full and skipped, and the second is chosen.
        if (best == nullptr || d->occupied() > best->occupied()) {
            best = d.get();
        }
    }
    if (best == nullptr) {
        sitError(link, kSitNoSeat);
        return;
    }
    // The loop accepted only desks with a free seat, so the value is not negative and fits the
    // cast.
    best->sit(u, static_cast<std::uint8_t>(best->firstFreeSeat()));
}

// Brings a player to the desk of a private room named by its id. The seat is the first free one;
// the client does not choose it.
void RoomServer::onEnterPrivateRoom(const Incoming& in)
{
    RoomUser& u = *in.user;
    ClientLink& link = in.link;
    QM::MSG_GR_S_EnterOpenRoom request{};
    std::memcpy(&request, in.body, sizeof request);
    if (!isPrivate()) {
        sitError(link, kSitNotAllowed);
        return;
    }
    PrivateRoom* room = context_.privateRooms.byId(request.dwRoomID);
    // Only whom the web API named the room to (after its number) enters it: its id alone admits nobody.
    if (room == nullptr || room->server != privateIndex_ || room->desk >= desks_.size() || !room->mayEnter(u.id)) {
        sitError(link, kSitNotAllowed);
        return;
    }
    Desk& d = *desks_[room->desk];
    if (u.seated()) {
        // A player already seated in another private room has to leave that one first; asking
        // again for the same room just repeats the answers.
        if (u.desk() != room->desk) {
            sitError(link, kSitPlaying);
            return;
        }
        // Already in: the record and the seat again.
        const std::vector<std::uint8_t> record = d.privateRecord();
        link.send(M::kMainGetRoom, M::kAssWeiXinGetRoom, M::kHandleWeiXinRoomInfo, record.data(), record.size());
        announceSit(u);
        return;
    }
    // The first player to arrive ties the desk to its room. The record sent below is built from
    // that tie, so this must come first.
    if (d.privateRoom() == nullptr) {
        d.attach(*room);
    }
    const int seat = d.firstFreeSeat();
    if (seat < 0) {
        sitError(link, kSitNoSeat);
        return;
    }
    // The order matters to the client: it learns the room, then who sits there, and only then is
    // the player seated.
    const std::vector<std::uint8_t> record = d.privateRecord();
    link.send(M::kMainGetRoom, M::kAssWeiXinGetRoom, M::kHandleWeiXinRoomInfo, record.data(), record.size());
    sendDeskUsers(u, d.index());
    d.sit(u, static_cast<std::uint8_t>(seat));
}

// =====================================================================================================================
// Connections that end
// =====================================================================================================================

void RoomServer::onClosed(ClientLink& link)
{
    // A connection that closed without sending a message has no session, and there is nothing to
    // undo.
    const auto it = sessions_.find(link.id());
    if (it == sessions_.end()) {
        return;
    }
    // The id is copied out because the session holding it is erased next. A login still being
    // checked finds no session afterwards and stops.
    const std::int32_t id = it->second.user;
    sessions_.erase(it);
    RoomUser* u = user(id);
    // Covers a connection that never logged in, and a user now tied to a different connection, who
    // must not be removed because the old one closed.
    if (u == nullptr || u->link.get() != &link) {
        return;
    }
    // Cleared first, so the messages sent below pass over this user and removeUser() finds no
    // session to reset.
    u->link.reset();
    if (u->seated() && u->desk() < desks_.size()) {
        Desk& d = *desks_[u->desk()];
        if (d.keepsSeatOnDrop()) {
            // The seat stays the player's; a robot plays it until the player logs in again.
            u->record.userState = QM::USER_STATE_CUT;
            QM::MSG_GR_R_UserCut cut{};
            cut.dwUserID = u->id;
            cut.bDeskNO = u->desk();
            cut.bDeskStation = u->seat();
            // The user stays in users_ and in the shared registry, which is what lets
            // loginChecked() recognise the return; the audience just sees the seat marked as cut.
            sendToAudience(u->desk(), M::kMainUserAction, M::kAssUserCut, 0, &cut, sizeof cut);
            d.userAway(u->seat());
            return;
        }
        // Kept in a local because standing up clears the desk from the user's record, and
        // announceLeft() needs it to find the tablemates on the private-room server.
        const std::uint8_t desk = u->desk();
        d.standUp(u->seat());
        announceLeft(*u, desk);
        removeUser(id);
        return;
    }
    if (contest_) {
        contest_->userLeft(id);
    }
    // The user had no seat. In public and contest rooms everyone hears of the departure; on the
    // private-room server the invalid desk number makes announceLeft() return without sending.
    announceLeft(*u, QM::kInvalidDeskNo);
    removeUser(id);
}

} // namespace velmora::server
