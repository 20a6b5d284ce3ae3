#include "common/util/QMEventManeger.h"

namespace QM {

namespace {

std::unique_ptr<QMEventManeger>& instanceSlot()
{
    static std::unique_ptr<QMEventManeger> instance;
    return instance;
}

} // namespace

QMEventManeger* QMEventManeger::getInstance()
{
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new QMEventManeger());
    }
    return slot.get();
}

void QMEventManeger::deleteInstance()
{
    instanceSlot().reset();
}

void QMEventManeger::ObserveEvent(int eventId, Handler handler)
{
    if (!handler) {
        return;
    }
    handlers_.push_back({eventId, std::make_shared<Handler>(std::move(handler))});
}

void QMEventManeger::DispatchEvent(std::unique_ptr<GEvent> event)
{
    if (!event) {
        return;
    }
    // The matching handlers are taken before the first call: a handler may register others (which reallocates the
    // list) or dispatch a further event, and neither may disturb this pass.
    std::vector<std::shared_ptr<Handler>> matching;
    for (const auto& entry : handlers_) {
        if (entry.eventId == event->getId()) {
            matching.push_back(entry.handler);
        }
    }
    for (const auto& handler : matching) {
        (*handler)(event->getId(), event->getData());
    }
    // `event` is freed here, once.
}

} // namespace QM
