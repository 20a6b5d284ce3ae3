#pragma once
// QMRoomDeskLogic: the desk list's logic in a room the player has entered: sit at a chosen desk and seat (with the
// desk's password), sit at the first free seat of a desk, quick sit, and the events that change the desk list (locks,
// users coming and going, people counts).
//
// Callbacks carry the room ID of the room session's current room, read once when the object is made. Made without a
// current room (callers never do this), it uses room ID 0 and logs that.
//
// Thread safety: UI thread only. Lifetime: owned by its screen, which outlives it; inert until start(), silent after
// stop(); the destructor takes it out of the room session's observer set.

#include "platform/QMLogicBase.h"
#include "room/IQMRoomDeskLogic.h"
#include "room/IRoomMessageDelegate.h"

#include <string>

namespace QM {

class QMRoomDeskLogic : public QMLogicBase, public IRoomMessageDelegate
{
public:
    explicit QMRoomDeskLogic(IQMRoomDeskLogic* owner);
    ~QMRoomDeskLogic() override;
    QMRoomDeskLogic(const QMRoomDeskLogic&) = delete;
    QMRoomDeskLogic& operator=(const QMRoomDeskLogic&) = delete;

    void start() override;
    void stop() override;

    // Sends the sit request (102/2) with the desk password as typed (not digested; at most 60 bytes).
    void requestSit(unsigned char deskNo, unsigned char deskStation, const std::string& password);
    // Sits at the lowest free seat of the desk with that password; failures come as onRoomSitCallback(false, ...).
    void requestSit(unsigned char deskNo, const std::string& password);
    void requestQuickSit();

    unsigned int roomID() const { return roomID_; }

    // ---- Room session events ------------------------------------------------------------------------------
    void I_R_M_UserSit(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_UserUp(tagMSG_GR_R_UserSit* answer, const tagUserInfoStruct* user) override;
    void I_R_M_SitError(const std::string& text) override;
    void I_R_M_LockDesk(unsigned char desk) override;
    void I_R_M_UnLockDesk(unsigned char desk) override;
    void I_R_M_UserCome(tagUserInfoStruct* user) override;
    void I_R_M_UserLeft(const tagUserInfoStruct* user) override;

private:
    IQMRoomDeskLogic* owner_;
    unsigned int roomID_ = 0;
};

} // namespace QM
