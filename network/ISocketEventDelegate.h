#pragma once
// ISocketEventDelegate: told by a connection (QMSocketThread) that it queued a record.
//
// onReadComplete() is called on the connection's reader thread, sometimes while the reader holds its queue lock. An
// implementation must therefore only signal (raise a wake-up): no allocation, no lock the UI thread may hold while
// it drains, no touching of selectors or sessions.

namespace QM {

class ISocketEventDelegate
{
public:
    virtual ~ISocketEventDelegate() = default;
    // A record was queued. Reader thread.
    virtual void onReadComplete() = 0;
};

} // namespace QM
