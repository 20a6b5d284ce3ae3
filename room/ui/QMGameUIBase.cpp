/*
 * Drives a table screen's load and unload hooks. init() calls loadUI(); cleanup(), the factory's
 * deleter and the destructor all go through unloadOnce(). Two flags there keep unLoadUI() from
 * running early or twice.
 */
#include "room/ui/QMGameUIBase.h"

#include "base/QMLog.h"
#include "room/QMRoomLogic.h"
#include "room/ui/QMDissolveVoteUI.h"

namespace QM {

QMGameUIBase::~QMGameUIBase()
{
    if (loaded_ && !unloaded_) {
        // Only this base is left: the game's own unLoadUI() can no longer run (see create).
        QMLog::logWarning("QMGameUIBase: a table screen not made by create() was destroyed before its cleanup");
        unloadOnce();
    }
}

bool QMGameUIBase::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    IQMDissolveVoteUI::setShared(&QMDissolveVoteUI::shared());
    loaded_ = true;
    loadUI();
    return true;
}

void QMGameUIBase::cleanup()
{
    unloadOnce();
    QMLayer::cleanup();
}

void QMGameUIBase::unloadOnce()
{
    if (loaded_ && !unloaded_) {
        // Set before the hook, so a nested call from within unLoadUI() finds nothing left to do.
        unloaded_ = true;
        unLoadUI();
    }
}

void QMGameUIBase::loadUI() {}

void QMGameUIBase::unLoadUI() {}

int QMGameUIBase::sendData(unsigned int mainId, unsigned int assistantId, void* body, int size)
{
    // A negative size would turn into a huge std::size_t, so it becomes 0.
    return QMRoomLogic::getInstance()->sendData(mainId, assistantId, body,
                                                size > 0 ? static_cast<std::size_t>(size) : 0);
}

} // namespace QM
