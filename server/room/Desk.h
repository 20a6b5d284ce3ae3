#pragma once
// Desk: one table of four seats on a room server, and the card game played at it. It seats and stands up users,
// collects the agrees, starts rounds of its Match (the rules engine, server/game), sends each engine event to the
// seats of its audience, turns the seats' messages into moves, and keeps the table going: a seat that does not
// answer in time is answered with the engine's default, a robot (or a robot standing in for a player who dropped)
// answers after the move pause, and after the robot wait robots fill the empty seats of a desk where a player waits.
//
// A desk of the private-room server plays one private room: its rounds, the final tally, the dissolve vote.
//
// Between rounds a seated player has the agree time-out of the desk's kind: an ordinary desk stands it up, a private
// room agrees for it (its other players cannot leave). Agreeing again changes nothing and is not announced. In a
// dissolve vote robots agree at once; an absent player's vote counts only when the vote's countdown ends. Chat and
// voice are relayed to the seats as relays (ClientLink::sendRelay): a seat that reads slowly loses them first.
//
// Round flow on the wire: all four agreed -> 103/4 (the desk in the handle code) -> the engine's events under 180
// ... 67 round end -> 103/6 points of each seat (handle code 0) -> 103/5 -> (private room, last round) 121/7 tally.
//
// Thread safety: the servers' thread only.
// Lifetime: owned by its RoomServer; timers it makes are cancelled by its destructor.

#include "server/core/TimerQueue.h"
#include "server/game/Match.h"
#include "server/game/Robot.h"
#include "server/room/PrivateRoomRegistry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::server {

class RoomServer;
class ClientLink;
struct RoomUser;
class Desk;

// What a desk that plays a table of a contest reports to its contest.
class DeskContest
{
public:
    virtual ~DeskContest() = default;
    // The table has played its rounds: who sat where and the seats' totals. The desk's seats are free again.
    virtual void tableFinished(Desk& desk, const std::array<std::int32_t, game::kSeatCount>& users,
                               const game::Scores& totals) = 0;
};

class Desk
{
public:
    Desk(RoomServer& room, std::uint8_t index);
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;
    ~Desk();

    std::uint8_t index() const { return index_; }
    std::int32_t userAt(std::uint8_t seat) const { return seats_[seat].user; }
    bool seatFree(std::uint8_t seat) const { return seats_[seat].user == 0; }
    int occupied() const;
    int firstFreeSeat() const; // -1 when full
    bool hasHumans() const;    // players, connected or away
    bool hasConnectedHumans() const;
    // A round is running.
    bool playing() const { return match_ && match_->roundRunning(); }
    // The seat stays the player's when the connection drops (a robot plays it meanwhile): during a round, and for the
    // whole life of a private room.
    bool keepsSeatOnDrop() const { return playing() || privateRoomId_ != 0 || contest_ != nullptr; }
    game::GameStation station() const;
    // The user state of a seated player: playing during a round, else agreed or seated.
    std::uint8_t seatState(std::uint8_t seat) const;

    // ---- Seats (the room server has checked the request) ----
    // Seats the user; a private-room seat counts as agreed at once (the client agrees by itself only after a
    // round). Announces 102/2 (and 103/3).
    void sit(RoomUser& user, std::uint8_t seat);
    // Frees the seat and announces 102/1 unless `quiet`. The user's record becomes standing.
    void standUp(std::uint8_t seat, bool quiet = false);
    void agree(std::uint8_t seat);
    // The seat's player dropped (a robot takes over) or came back (the player gets the seat back).
    void userAway(std::uint8_t seat);
    void userBack(std::uint8_t seat);

    // ---- Messages of a seated player ----
    void move(std::uint8_t seat, const game::Action& action, ClientLink& link);
    // 150/1: the game info and the station record of this seat, at any time.
    void sendGameInfo(std::uint8_t seat, ClientLink& link);
    void chat(std::uint8_t seat, const std::uint8_t* record, std::size_t size);
    void voice(std::uint8_t seat, std::string_view voiceId);
    void askDismiss(std::uint8_t seat, ClientLink& link);
    void vote(std::uint8_t seat, bool agree, std::uint32_t roomKey, ClientLink& link);

    // ---- Contest ----
    // The desk plays `rounds` rounds for `contest`: its seats count as agreed at once, a seat that drops keeps its
    // place (a robot plays it), no coins change, and the end is reported to the contest. Before the seats are taken.
    void startContest(DeskContest& contest, int rounds);
    // The contest is over before its time: the round (if any) stops and the seats are freed quietly.
    void endContest();
    bool inContest() const { return contest_ != nullptr; }

    // ---- Private room ----
    void attach(PrivateRoom& room);
    // The registry's entry of the private room this desk plays, or null.
    PrivateRoom* privateRoom() const;
    // The private-room record (121/4) of this desk's room.
    std::vector<std::uint8_t> privateRecord() const;

private:
    struct Seat
    {
        std::int32_t user = 0; // 0 = free
        bool agreed = false;
        TimerQueue::TimerId timer = 0;      // the seat's time-out, or a robot's pending move
        TimerQueue::TimerId agreeTimer = 0; // the time a seated player has to agree to the next round
        std::optional<game::Robot> brain;
    };

    RoomUser* userOf(std::uint8_t seat) const;
    // Played by a robot: a robot's seat, or a player's who is away.
    bool robotPlays(std::uint8_t seat) const;

    void armRobotFill();
    // A seated player who has not agreed gets the agree time-out of the desk's kind (ordinary: stood up; private:
    // agreed for).
    void armAgreeTimer(std::uint8_t seat);
    void onAgreeTimeout(std::uint8_t seat);
    // A private room with no player connected closes after the private idle time.
    void armAbandon();
    void fillWithRobots();
    void robotsLeaveWhenAlone();
    void maybeBegin();
    void begin();
    void apply(std::uint8_t seat, const game::Action& action, ClientLink* link);
    void dispatch(const std::vector<game::Event>& events, int movedSeat);
    void refreshTimers(int movedSeat);
    void onSeatTimer(std::uint8_t seat);
    void endRound();
    void autoAgree();
    void finishPrivateRoom(bool dissolved);
    void release();
    void endVote(bool dissolved);
    void checkVote();
    void sendToSeats(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode,
                     const std::vector<std::uint8_t>& body, int exceptSeat = -1);
    game::MatchOptions matchOptions() const;

    RoomServer& room_;
    TimerQueue& timers_;
    std::uint8_t index_;
    std::array<Seat, game::kSeatCount> seats_{};
    std::optional<game::Match> match_;
    std::uint32_t privateRoomId_ = 0; // the private room this desk plays, 0 = none
    DeskContest* contest_ = nullptr;  // the contest this desk plays a table of, or null
    int contestRounds_ = 0;
    TimerQueue::TimerId fillTimer_ = 0;
    TimerQueue::TimerId abandonTimer_ = 0;
    std::int32_t lastHuType_ = 0; // of the last round-end event, for the round's record

    // The dissolve vote: -1 not voted, 0 refused, 1 agreed.
    bool voting_ = false;
    std::array<int, game::kSeatCount> votes_{-1, -1, -1, -1};
    TimerQueue::TimerId voteTimer_ = 0;
};

} // namespace velmora::server
