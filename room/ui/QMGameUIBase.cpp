#include "room/ui/QMGameUIBase.h"

#include "room/ui/QMDissolveVoteUI.h"
#include "room/QMRoomLogic.h"

namespace QM {

bool QMGameUIBase::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    IQMDissolveVoteUI::setShared(&QMDissolveVoteUI::shared());
    loadUI();
    return true;
}

void QMGameUIBase::cleanup()
{
    if (!unloaded_) {
        unloaded_ = true;
        unLoadUI();
    }
    QMLayer::cleanup();
}

void QMGameUIBase::loadUI() {}

void QMGameUIBase::unLoadUI() {}

int QMGameUIBase::sendData(unsigned int mainId, unsigned int assistantId, void* body, int size)
{
    return QMRoomLogic::getInstance()->sendData(mainId, assistantId, body,
                                                size > 0 ? static_cast<std::size_t>(size) : 0);
}

} // namespace QM
