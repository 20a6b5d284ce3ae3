#pragma once
// ISocketMessageDelegate: the session behind a QMSocketLogic. Every call is made on the UI thread from the socket
// logic's per-frame dispatch.

#include "network/emSocketStatus.h"

namespace QM {

struct QMSocketMessage;

class ISocketMessageDelegate
{
public:
    virtual ~ISocketMessageDelegate() = default;
    // A received message that no selector took. `message` is valid only during the call; copy what you keep.
    virtual void onSocketMessage(QMSocketMessage* message) = 0;
    // A connect attempt ended without a connection: status SocketStatus_Timeout or SocketStatus_Error.
    virtual void onConnected(bool connected, emSocketStatus status) = 0;
    // The connection is gone (the selectors were removed just before).
    virtual void onDisConnect() = 0;
};

} // namespace QM
