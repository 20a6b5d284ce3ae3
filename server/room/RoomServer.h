#pragma once
// RoomServer: one room (game) server: an ordinary room with its money limits and desks, or the private-room server,
// whose desks each play one private room. It speaks the room session of the client: the room login (accepted, or
// refused by handle code), the user list and desk status, users coming, leaving and dropping, sitting and standing
// up with the sit errors, quick sit and the queue, the private-room entry (121/4: only for a member of the room or a
// player whom the web API named the room to after its number), and passes a seated player's
// table messages (agree, game moves, game info, chat, voice, dissolve vote) to the player's Desk.
//
// Who sees what: in an ordinary room every user sees every user of the room (the desk list counts them); on the
// private-room server a user sees only the users of the private room it sits in.
//
// Room messages handled (client -> server) are the routes of one table in RoomServer.cpp (ids, body sizes, whether
// a login or a seat is needed, handler); everything else is refused:
//   100/5 room login (66)            102/1 stand up (0)        102/2 sit (63)         102/11 queue (0)
//   102/27 quick sit (0)             121/1 ask to dissolve (0) 121/2 vote (5)         121/4 enter private room (6)
//   150/1 game info (1)              150/3 force quit (0)      150/4 chat (519)       180/1 agree (0)
//   180/201 voice (2..256)           180/52, 53, 60, 63, 65 the card game's moves (their records' sizes)
//   102/24 contest sign-up (8, contest rooms only: see ContestRoom)
//
// What reaches other users is budgeted per connection (settings chat_per_minute, voice_per_minute,
// seat_moves_per_minute): past its budget a message is refused, which closes a flooding sender, never its victims.
// A sit on the seat the user holds is answered to the user alone.
//
// The room login's password is checked on the PasswordWorker; the login is answered when the result is back (a
// second login on the connection meanwhile is refused, a connection that closed gets nothing).
//
// Thread safety: the servers' thread only (listen() before that thread runs).
// Lifetime: the ServerContext outlives the server; stop() before destroying it.

#include "platform/QMComRecords.h"
#include "server/core/PasswordHash.h"
#include "server/core/RateBudget.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerContext.h"
#include "server/net/TcpService.h"
#include "server/core/ServiceConfig.h"
#include "server/room/Desk.h"
#include "server/room/DeskAccess.h"
#include "server/room/RoomUser.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::server {

class ContestRoom;

class RoomServer final : public MessageHandler
{
public:
    enum class Kind
    {
        Ordinary,
        Private,
    };

    // privateIndex: which private-room server this one is (Kind::Private; the rooms the registry puts on it).
    RoomServer(ServerContext& context, Kind kind, std::uint32_t roomId, RoomSettings settings, int port,
               std::uint8_t privateIndex = 0);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Makes this ordinary room a contest room (before listen()): its desks play the tables of `contest`, sign-ups
    // come by 102/24, and no player sits down by choice.
    void makeContest(const ContestSettings& contest, std::uint32_t contestId);
    ContestRoom* contest() const { return contest_.get(); }

    bool listen(std::string& error);
    void start();
    void stop();

    Kind kind() const { return kind_; }
    bool isPrivate() const { return kind_ == Kind::Private; }
    std::uint32_t roomId() const { return roomId_; }
    const RoomSettings& settings() const { return settings_; }
    int port() const { return service_.port(); }
    std::size_t userCount() const { return users_.size(); }
    std::size_t deskCount() const { return desks_.size(); }
    // The room's record for the platform's room list and the web answers.
    QM::tagComRoomInfo record() const;
    TcpService& service() { return service_; }
    ServerContext& context() { return context_; }
    Desk& desk(std::uint8_t index) { return *desks_[index]; }
    // Who may sit where (locked desks, desk passwords) and the desk status block.
    const DeskAccess& access() const { return access_; }
    // Locks or unlocks a desk (an operator's command) and tells the room's users (115). False for no such desk.
    bool lockDesk(std::uint8_t desk, bool locked);

    // MessageHandler
    void onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;
    void onClosed(ClientLink& link) override;

    // ---- For the desks ----
    RoomUser* user(std::int32_t id);
    // Sends to one user (when connected).
    void sendTo(const RoomUser& user, std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                const void* body, std::size_t size);
    // Sends to the users who follow a desk: everyone in an ordinary room, the desk's own users on the private-room
    // server.
    // Relays another user's chat or voice: dropped for a user whose connection has much unsent (ClientLink).
    void relayTo(const RoomUser& user, std::uint32_t mainId, std::uint32_t assistantId, const void* body,
                 std::size_t size);
    void sendToAudience(std::uint8_t desk, std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                        const void* body, std::size_t size);
    void announceSit(const RoomUser& user);
    void announceStandUp(const RoomUser& user, std::uint8_t desk, std::uint8_t seat);
    void announceAgree(std::uint8_t desk, std::uint8_t seat);
    void announceCome(const RoomUser& user);
    void announceLeft(const RoomUser& user, std::uint8_t desk);
    // A robot user (not yet seated), announced as come.
    RoomUser& makeRobot();
    // Takes the user out of the room (robots, and players who left or whose seat ended).
    void removeUser(std::int32_t id);
    // Sends the desk's users' records to a user who joins them (quietly, as a user list).
    void sendDeskUsers(const RoomUser& to, std::uint8_t desk);

private:
    struct Session
    {
        std::shared_ptr<ClientLink> link;
        std::int32_t user = 0; // 0 until the room login
        bool checking = false; // the room login's password is being checked (PasswordWorker)
        // What the connection may send per minute of each class that reaches other users.
        RateBudget chat;
        RateBudget voice;
        RateBudget seatMoves;
    };
    // The budget a message counts against, besides the connection's own budget of messages.
    enum class Budget
    {
        None,
        Chat,      // relayed to the desk
        Voice,     // relayed to the desk
        SeatMoves, // announced to the room
    };

    // One message as its handler gets it: the sender's session and link, its user (null before the room login), the
    // message's head and body (valid during the call only; its size is within the route's size rule).
    struct Incoming
    {
        Session& session;
        ClientLink& link;
        RoomUser* user;
        const QM::tagNetMessageHead& head;
        const std::uint8_t* body;
        std::size_t size;
    };
    // What a message needs of its connection before its handler runs.
    enum class Needs
    {
        NoLogin, // the room login: only on a connection without one
        Login,   // a logged-in user
        Seat,    // a logged-in user with a seat
    };
    // One message of the room session: its ids, the body sizes it may have, what it needs, and its handler. The table
    // of routes (route()) is the one list of the messages handled; every other message is refused.
    struct Route
    {
        std::uint32_t mainId;
        std::uint32_t assistantId;
        std::size_t minSize;
        std::size_t maxSize;
        Needs needs;
        Budget budget;
        void (RoomServer::*handle)(const Incoming&);
    };
    static const Route* route(std::uint32_t mainId, std::uint32_t assistantId);

    // ---- Handlers of the routes ----
    void onRoomLogin(const Incoming& in);
    void onStandUp(const Incoming& in);
    void onSit(const Incoming& in);
    void onQuickSit(const Incoming& in);
    void onEnterPrivateRoom(const Incoming& in);
    void onForceQuit(const Incoming& in);
    void onAskDismiss(const Incoming& in);
    void onDismissVote(const Incoming& in);
    void onGameInfo(const Incoming& in);
    void onChat(const Incoming& in);
    void onAgree(const Incoming& in);
    void onVoice(const Incoming& in);
    void onMove(const Incoming& in);
    void onContestApply(const Incoming& in);

    void login(Session& s, ClientLink& link, const std::uint8_t* body);
    // The rest of a room login once its password has been checked against `verifier`.
    void loginChecked(ClientLink& link, std::int32_t accountId, const PasswordVerifier& verifier, bool right);
    void refuseLogin(ClientLink& link, std::uint32_t handleCode);
    void standUpRequest(RoomUser& u, ClientLink& link, bool forceQuit);
    void quickSit(RoomUser& u, ClientLink& link);
    void sitError(ClientLink& link, std::uint32_t handleCode);
    Desk& deskOf(const RoomUser& u) { return *desks_[u.desk()]; }
    void sendUserList(ClientLink& link, const std::vector<const RoomUser*>& users);
    bool moneyAllowed(std::int64_t money) const;

    ServerContext& context_;
    Kind kind_;
    std::uint32_t roomId_;
    std::uint8_t privateIndex_;
    RoomSettings settings_;
    DeskAccess access_;
    int wantedPort_;
    std::string name_;
    TcpService service_;
    std::vector<std::unique_ptr<Desk>> desks_;
    std::map<std::int32_t, RoomUser> users_; // in order of id, so that lists are stable
    std::unordered_map<std::uint64_t, Session> sessions_;
    std::int32_t nextRobotId_;
    std::unique_ptr<ContestRoom> contest_;
};

} // namespace velmora::server
