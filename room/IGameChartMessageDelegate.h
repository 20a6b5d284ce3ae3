#pragma once
// IGameChartMessageDelegate: the chat event of the room session (QMRoomLogic), shared by its room and game observers.
// The empty default lets an observer ignore it.
//
// `body` is a MSG_GR_RS_NormalTalk record (platform/QMPlatformMessages.h): the session's own zero-filled copy of the
// received body, with the text terminated within its field; `size` is the received body's length (at least
// kMinTalkBodyBytes). Valid only during the call. UI thread only.

class IGameChartMessageDelegate
{
public:
    virtual void I_R_M_NormalTalk(void* body, int size)
    {
        (void)body;
        (void)size;
    }

protected:
    IGameChartMessageDelegate() = default;
    IGameChartMessageDelegate(const IGameChartMessageDelegate&) = default;
    IGameChartMessageDelegate& operator=(const IGameChartMessageDelegate&) = default;
    ~IGameChartMessageDelegate() = default;
};
