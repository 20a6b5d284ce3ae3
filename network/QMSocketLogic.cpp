#include "network/QMSocketLogic.h"

#include "network/QMSocketProtocolData.h"

namespace QM {

// UI thread.
QMSocketLogic::QMSocketLogic(ISocketMessageDelegate* delegate, const std::string& tag, int idleWaits,
                             std::chrono::milliseconds waitLength)
    : delegate_(delegate), loop_(engine::FrameLoop::shared()),
      wakeup_([this] { loop_.scheduler().resume(dispatchTimer_); }, loop_),
      connection_(std::make_unique<QMSocketThread>(this, idleWaits, waitLength))
{
    connection_->setTag(tag);
    dispatchTimer_ =
        loop_.scheduler().scheduleEveryFrame([this](float) { socketDataDispatch(); }, this, /*paused*/ true);
}

// UI thread.
QMSocketLogic::~QMSocketLogic()
{
    loop_.scheduler().unschedule(dispatchTimer_);
    selectors_.clear();
    // Stop and join the reader now, while the wake-up it raises still exists.
    connection_.reset();
}

int QMSocketLogic::send(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode, const void* body,
                        std::size_t length)
{
    if (!connection_->connected()) {
        return -1;
    }
    QMSocketProtocolData data;
    if (!data.build(mainId, assistantId, checkCode, body, length)) {
        return 0;
    }
    return connection_->send(data.data, data.dataSize);
}

int QMSocketLogic::heartBeat(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode)
{
    return send(mainId, assistantId, checkCode, nullptr, 0);
}

void QMSocketLogic::addEventSelector(std::uint32_t mainId, std::uint32_t assistantId, Selector callable)
{
    selectors_.add(mainId, assistantId, std::move(callable));
}

void QMSocketLogic::removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId)
{
    selectors_.remove(mainId, assistantId);
}

bool QMSocketLogic::hasEventSelector(std::uint32_t mainId, std::uint32_t assistantId) const
{
    return selectors_.contains(mainId, assistantId);
}

bool QMSocketLogic::close()
{
    resetData();
    return connection_->close();
}

bool QMSocketLogic::dispatchPaused() const
{
    return loop_.scheduler().isPaused(dispatchTimer_);
}

// UI thread, from the frame scheduler after a wake-up.
void QMSocketLogic::socketDataDispatch()
{
    connection_->transform([this](QMSocketMessage* record) { dispatchRecord(record); });
    loop_.scheduler().pause(dispatchTimer_);
}

// UI thread. `record` is valid only during this call.
void QMSocketLogic::dispatchRecord(QMSocketMessage* record)
{
    switch (record->status) {
    case SocketStatus_Timeout:
        // The selectors stay: the session may simply try again.
        if (delegate_ != nullptr) {
            delegate_->onConnected(false, SocketStatus_Timeout);
        }
        break;
    case SocketStatus_Message: {
        // Held for the call: the selector may replace or remove itself, or reset every selector.
        // The pair of ids is the record's selectorKey, looked up without its text.
        QMSocketSelector::ItemPtr selector =
            selectors_.find(record->messageHead.bMainID, record->messageHead.bAssistantID);
        if (selector) {
            (*selector)(record);
        } else if (delegate_ != nullptr) {
            delegate_->onSocketMessage(record);
        }
        break;
    }
    case SocketStatus_Disconnect:
        resetData();
        if (delegate_ != nullptr) {
            delegate_->onDisConnect();
        }
        break;
    case SocketStatus_Error:
        resetData();
        if (delegate_ != nullptr) {
            delegate_->onConnected(false, SocketStatus_Error);
        }
        break;
    case SocketStatus_Connected:
    case SocketStatus_None:
        break;
    }
}

} // namespace QM
