#pragma once
// IQMPrivateRoomFlow: what the owner of a QMPrivateRoomFlow (the room-selection screen, or a headless client) hears.
// Every operation has an empty default. Texts are ready-made UTF-8 and valid during the call only. UI thread only.
//
// One entry ends in exactly one of: onPrivateRoomChoiceCallback (the player is in no private room yet),
// onPrivateRoomAnswerCallback(false, ...) (the web API refused or failed), onPrivateRoomLoginCallback(false, ...)
// (the room could not be entered), onPrivateRoomSitCallback (seated, or the sit was refused) or
// onPrivateRoomDisConnect (the room connection was lost on the way).

#include <string>

namespace QM {

class IQMPrivateRoomFlow
{
public:
    // 1. The web API says the player is in no private room: open what the choice asks for (1 the ordinary rooms, 2
    //    the create dialog, 3 the room-number keypad). The flow is idle again and takes requestCreate / requestJoin.
    virtual void onPrivateRoomChoiceCallback(int choice) { (void)choice; }
    // 2. A web answer: success when it names a room and the room entry starts (message: its "msg", often empty);
    //    failure with the answer's "msg" when it refused, or "网络连接失败" when the request failed or the answer
    //    could not be read. A failure ends the entry.
    virtual void onPrivateRoomAnswerCallback(bool success, const std::string& message)
    {
        (void)success;
        (void)message;
    }
    // 3. The six-digit number of the private room, once known (the answer's "Password", or the number joined).
    virtual void onPrivateRoomNumberCallback(int number) { (void)number; }
    // 4. The room login: success ("连接成功"; the private-room entry has been sent and the seat follows), or a refusal
    //    with its text (which ends the entry).
    virtual void onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID)
    {
        (void)success;
        (void)message;
        (void)roomID;
    }
    // 5. Seated ("坐下成功", desk and seat) — the table can start — or the sit was refused with its text. Either way
    // the
    //    entry has ended; the room connection stays open.
    virtual void onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID,
                                          unsigned char deskNo, unsigned char deskStation)
    {
        (void)success;
        (void)message;
        (void)roomID;
        (void)deskNo;
        (void)deskStation;
    }
    // 6. The room connection was lost during the entry ("网络断开连接").
    virtual void onPrivateRoomDisConnect(const std::string& message) { (void)message; }

protected:
    IQMPrivateRoomFlow() = default;
    IQMPrivateRoomFlow(const IQMPrivateRoomFlow&) = default;
    IQMPrivateRoomFlow& operator=(const IQMPrivateRoomFlow&) = default;
    ~IQMPrivateRoomFlow() = default;
};

} // namespace QM
