#include "platform/QMPlatformBase.h"

#include "platform/QMPlatformLogic.h"

namespace QM {

QMPlatformBase::~QMPlatformBase()
{
    // A scene dropped without leaving the tree (never shown, or torn down by a reset) must not stay registered.
    QMPlatformLogic::getInstance()->removeObserver(this);
}

void QMPlatformBase::onEnter()
{
    engine::Scene::onEnter();
    QMPlatformLogic::getInstance()->addObserver(this);
}

void QMPlatformBase::onExit()
{
    QMPlatformLogic::getInstance()->removeObserver(this);
    engine::Scene::onExit();
}

} // namespace QM
