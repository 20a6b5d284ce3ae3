#pragma once
// IGameMessageDelegate: what a game observer of the room session (QMRoomLogic) hears — the table logic of the game
// the player sits at (QMGameLogicBase). It takes the contest, chat and seat events of its three bases and adds its
// own, below (operations 10 to 22, after the nine contest events). Every operation has an empty default.
//
// Calls are made on the UI thread through the session's deferred observer protocol (see IRoomMessageDelegate).
// Pointers passed in point into the received message or a copy the session made, and are valid only during the call.

#include "network/tagNetMessageHead.h"
#include "room/IGameChartMessageDelegate.h"
#include "room/IGameMatchMessageDelegate.h"
#include "room/IUserActionMessageDelegate.h"
#include "room/QMRoomMessages.h"

namespace QM {

class IGameMessageDelegate : public IGameMatchMessageDelegate,
                             public IGameChartMessageDelegate,
                             public IUserActionMessageDelegate
{
public:
    // 10. The room connection is gone.
    virtual void I_R_M_DisConnect() {}
    // 11. A user at some desk agreed (103/3).
    virtual void I_R_M_UserAgree(tagMSG_GR_R_UserAgree* agree) { (void)agree; }
    // 12. A game begins at `desk` (103/4).
    virtual void I_R_M_GameBegin(unsigned char desk) { (void)desk; }
    // 13. A user point notice (103/6): the received body and its length.
    virtual void I_R_M_GamePoint(void* body, int size)
    {
        (void)body;
        (void)size;
    }
    // 14. A game ends at `desk` (103/5).
    virtual void I_R_M_GameEnd(unsigned char desk) { (void)desk; }
    // 15. The game info (150/1): the session's copy of its first bytes.
    virtual void I_R_M_GameInfo(tagMSG_GM_S_GameInfo* info) { (void)info; }
    // 16. The game station (150/2): the game's own state record, as received.
    virtual void I_R_M_GameStation(void* body, int size)
    {
        (void)body;
        (void)size;
    }
    // 17. The private-room record arrived and is stored in the session (121/4).
    virtual void I_R_M_WeiXinGetRoom() {}
    // 18. A player asks to dissolve the private room; `seat` is the asker's logical seat (121/1's handle code).
    virtual void I_R_M_Ask_DisMiss(int seat) { (void)seat; }
    // 19. The dissolve vote is over; true = the room is dissolved (121/3).
    virtual void I_R_M_QustionDisMissRoomResult(bool dissolved) { (void)dissolved; }
    // 20. The private room is finished; the body holds the final totals (121/7).
    virtual void I_R_M_OpenRoomFinish(void* body, int size)
    {
        (void)body;
        (void)size;
    }
    // 21. A message of the game (main 180, any assistant id). The result is not used.
    virtual bool onGameMessage(tagNetMessageHead* head, void* body, int size)
    {
        (void)head;
        (void)body;
        (void)size;
        return false;
    }
    // 22. One player's dissolve vote (121/2): a MSG_GR_R_DismissVote at the start of the body (at least 2 bytes).
    virtual void I_R_M_DismissRoomReply(void* body, int size)
    {
        (void)body;
        (void)size;
    }

protected:
    IGameMessageDelegate() = default;
    IGameMessageDelegate(const IGameMessageDelegate&) = default;
    IGameMessageDelegate& operator=(const IGameMessageDelegate&) = default;
    ~IGameMessageDelegate() = default;
};

} // namespace QM
