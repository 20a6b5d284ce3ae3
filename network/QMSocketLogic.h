#pragma once
// QMSocketLogic: what a session holds to talk to one server. It owns the connection (QMSocketThread), builds the
// outgoing messages, and on the UI thread hands every received record either to the selector registered for its
// (main id, assistant id) pair or, when there is none, to the session (ISocketMessageDelegate).
//
// Dispatch: socketDataDispatch is a per-frame callback of the frame scheduler, registered paused when the object is
// made. The connection's reader calls onReadComplete() for every queued record; that only raises an engine::Wakeup
// (no allocation, no lock, nothing of the session is touched on the reader thread). At the start of the next frame
// the wake-up's UI-thread handler resumes the dispatch, which then runs in the same frame's scheduler pass, drains
// every queued record and pauses itself again. The wake-up flag is cleared before its handler runs, so a record
// queued after a drain found the queue empty raises it again and is dispatched on the next frame: no wake-up is
// lost, and frames without traffic cost nothing.
//
// Lifetime: the session (delegate) must outlive this object. The object must not be destroyed from inside its own
// dispatch (a handler may close, reopen, add or remove selectors, but not delete the logic). The destructor
// unschedules the dispatch and joins the reader before the wake-up goes.
//
// Thread safety: UI thread only, except onReadComplete() (reader thread) and connected() (any thread).

#include "network/ISocketEventDelegate.h"
#include "network/ISocketMessageDelegate.h"
#include "network/QMNetLimits.h"
#include "network/QMSocketMessage.h"
#include "network/QMSocketSelector.h"
#include "network/QMSocketThread.h"

#include "engine/FrameLoop.h"
#include "engine/Scheduler.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QM {

class QMSocketLogic : public ISocketEventDelegate
{
public:
    using Selector = QMSocketSelectorItem::Callable;

    // delegate: the session (not owned). tag: "platform" or "game" (chooses the check code of probe answers).
    // idleWaits / waitLength: passed to the connection (defaults 1000 waits of 16 ms).
    QMSocketLogic(ISocketMessageDelegate* delegate, const std::string& tag, int idleWaits = NetLimits::kIdleWaits,
                  std::chrono::milliseconds waitLength = NetLimits::kWaitLength);
    ~QMSocketLogic() override;
    QMSocketLogic(const QMSocketLogic&) = delete;
    QMSocketLogic& operator=(const QMSocketLogic&) = delete;

    bool init() { return true; }

    bool openWithIp(const std::string& ip, int port) { return connection_->openWithIp(ip, port); }
    bool openWithHost(const std::string& host, int port) { return connection_->openWithHost(host, port); }
    bool connected() const { return connection_->connected(); }

    // Builds {length + 20, main, assistant, 0, check code} + body and writes it. Returns the bytes written; -1 when
    // not connected or on a write error; 0 on a connected connection when nothing was built (check code -1, or a
    // body over 10220 bytes). `body` is read for exactly `length` bytes during the call; it may be null for 0.
    int send(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode, const void* body,
             std::size_t length);
    // The same with no body: a 20-byte message.
    int heartBeat(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode);

    // Registers (or replaces) the selector of the pair; an empty callable is ignored. The callable must stay valid
    // (what it captures must live) until it is removed or the selectors are reset.
    void addEventSelector(std::uint32_t mainId, std::uint32_t assistantId, Selector callable);
    void removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId);
    bool hasEventSelector(std::uint32_t mainId, std::uint32_t assistantId) const;
    std::size_t selectorCount() const { return selectors_.size(); }
    // Removes every selector.
    void resetData() { selectors_.clear(); }

    // resetData(), then ends the connection deliberately: no SocketStatus_Disconnect follows, and records still
    // queued are discarded. Returns whether it was connected.
    bool close();

    // Whether a game message (main id 180) was dropped under the background rule since the last call; clears the
    // note. The table screen uses it to ask for the table state again on return to the foreground.
    bool takeDroppedInBackground() { return connection_->takeDroppedInBackground(); }

    // A record was queued. Reader thread: only raises the wake-up.
    void onReadComplete() override { wakeup_.raise(); }

    // Tests and diagnostics.
    bool dispatchPaused() const;
    const std::string& tag() const { return connection_->tag(); }
    QMSocketThread& connection() { return *connection_; }

private:
    void socketDataDispatch();
    void dispatchRecord(QMSocketMessage* record);

    ISocketMessageDelegate* const delegate_;
    // The loop the dispatch runs on: the frame loop of the object's making (a client context's own, in a load driver).
    engine::FrameLoop& loop_;
    QMSocketSelector selectors_;
    engine::Scheduler::TimerId dispatchTimer_ = 0;
    // Declared before the connection: the connection (and with it the reader that raises the wake-up) is destroyed
    // first.
    engine::Wakeup wakeup_;
    std::unique_ptr<QMSocketThread> connection_;
};

} // namespace QM
