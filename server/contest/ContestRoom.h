#pragma once
// ContestRoom: the contest of one contest room server. A contest runs in turns ("runs"): entrants sign up (the entry
// fee is taken in the same transaction that enters them) and may withdraw (the fee is given back) until the run
// starts: a contest of rule bit 0x100000 when its group is full (after the client's ten-second countdown), a timed
// contest (0x800000) at its start time, the next multiple of its period (UTC+8), with whoever signed up and is in the
// room (an entrant who is not gets the fee back).
//
// Tables: three entrants and one robot at a desk (the room's queue-sit notice names three seats), a last table with
// fewer entrants filled with robots; each table plays `contestRounds` rounds. When every table has finished, the
// entrants are ranked by their points (ties: who signed up first), ranks 1 to 3 get their prizes in coins or lottery
// tickets, the places are stored with the prizes in one transaction, and each entrant hears 103/20 with its prize.
// An entrant who leaves a running contest (stands up or quits the table) ends it for everyone: 103/20 with -1, every
// other entrant's fee given back, the leaver's kept. An entrant whose connection drops keeps the seat (a robot
// plays it). A run the server was killed in is refunded at the next start (LobbyStore::abortOpenContests).
//
// Messages: 102/24 sign-up/withdrawal -> 103/24 ContestApplyResult (codes of ContestMsg); every change of the
// count -> 103/25 to the room's users; the tables -> 102/13 to their entrants.
//
// Thread safety: the servers' thread only. Lifetime: owned by its RoomServer.

#include "server/core/ServiceConfig.h"
#include "server/core/TimerQueue.h"
#include "server/room/Desk.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velmora::server {

class RoomServer;
class ClientLink;
struct RoomUser;

class ContestRoom final : public DeskContest
{
public:
    enum class State
    {
        SignUp,   // entrants sign up and withdraw
        Starting, // the group is full: the tables are about to be formed
        Playing,  // the tables play
    };

    ContestRoom(RoomServer& room, ContestSettings settings, std::uint32_t contestId);
    ~ContestRoom() override;
    ContestRoom(const ContestRoom&) = delete;
    ContestRoom& operator=(const ContestRoom&) = delete;

    // Begins the first run (after the store has refunded the runs of an earlier process).
    void start();

    const ContestSettings& settings() const { return settings_; }
    std::uint32_t contestId() const { return contestId_; }
    std::uint32_t roomRule() const;
    State state() const { return state_; }
    int signedUp() const { return static_cast<int>(entrants_.size()); }
    // A timed contest's start (seconds since 1970, UTC); 0 for a contest that starts when full.
    std::int64_t beginTime() const { return beginTime_; }
    std::int64_t run() const { return run_; }
    bool entrant(std::int32_t user) const;

    // ---- From the room server ----
    // 102/24 of a logged-in user (the body has its 8 bytes).
    void apply(RoomUser& user, ClientLink& link, const std::uint8_t* body);
    // The user logged in: it hears the count.
    void userCame(RoomUser& user);
    // The user's connection closed while it was not seated (a seated entrant keeps the seat).
    void userLeft(std::int32_t user);
    // The user stood up or quit its table while the contest plays.
    void entrantQuit(std::int32_t user);

    // DeskContest
    void tableFinished(Desk& desk, const std::array<std::int32_t, game::kSeatCount>& users,
                       const game::Scores& totals) override;

private:
    void newRun();
    void broadcastCount();
    void beginTables();
    void finish();
    void abort(std::int32_t leaver);
    void answer(ClientLink& link, std::int32_t code);
    std::int32_t signUp(RoomUser& user);
    std::int32_t withdraw(RoomUser& user);

    RoomServer& room_;
    TimerQueue& timers_;
    ContestSettings settings_;
    std::uint32_t contestId_;
    State state_ = State::SignUp;
    std::int64_t run_ = 0;
    std::int64_t beginTime_ = 0;
    std::vector<std::int32_t> entrants_; // in the order of signing up
    std::map<std::int32_t, std::int64_t> points_;
    std::vector<Desk*> tables_;
    int tablesLeft_ = 0;
    TimerQueue::TimerId startTimer_ = 0;
};

} // namespace velmora::server
