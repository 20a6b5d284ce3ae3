#pragma once
// IGameMatchMessageDelegate: the contest events of the room session (QMRoomLogic), shared by its room observers
// (IRoomMessageDelegate) and game observers (IGameMessageDelegate). Every operation has an empty default.
//
// Pointers passed in point into the received message or into a copy the session made of it, and are valid only
// during the call. UI thread only. The session never owns or deletes an observer (protected, non-virtual destructor).

#include "room/QMRoomMessages.h"

#include <vector>

class IGameMatchMessageDelegate
{
public:
    // 1. Never raised by the session (kept for the contest screen's own use).
    virtual void I_R_M_ContestInit(QM::NET_ROOM_CONTEST_CHANGE_RESULT* result) { (void)result; }
    // 2. Contest info (103/25): entrants signed up so far.
    virtual void I_R_M_ContestNotic(QM::tagMSG_GR_I_ContestInfo* info) { (void)info; }
    // 3. The player's contest figures changed (103/17).
    virtual void I_R_M_UserContest(QM::tagMSG_GR_ContestChange* change) { (void)change; }
    // 4. Contest over (103/20).
    virtual void I_R_M_ContestOver(QM::tagMSG_GR_ContestAward* award) { (void)award; }
    // 5. Kicked out of the contest (103/21).
    virtual void I_R_M_ContestKick() {}
    // 6. The contest's waiting is over (103/22).
    virtual void I_R_M_ContestWaitOver() {}
    // 7. Contest awards (103/26): the list holds the body's entries in reverse order (the body's first entry last).
    virtual void I_R_M_ContestAwards(std::vector<QM::NET_ROOM_CONTEST_AWARD_RESULT*>* awards) { (void)awards; }
    // 8. Never raised by the session.
    virtual void I_R_M_ContestPeople(QM::NET_ROOM_CONTEST_PEOPLE_RESULT* people) { (void)people; }
    // 9. Never raised by the session.
    virtual void I_R_M_ContestRecord(QM::NET_ROOM_CONTEST_RECORD_RESULT* record) { (void)record; }

protected:
    IGameMatchMessageDelegate() = default;
    IGameMatchMessageDelegate(const IGameMatchMessageDelegate&) = default;
    IGameMatchMessageDelegate& operator=(const IGameMatchMessageDelegate&) = default;
    ~IGameMatchMessageDelegate() = default;
};
