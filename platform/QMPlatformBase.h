#pragma once
// QMPlatformBase: a scene that hears the platform session's events while it is shown. It becomes an observer of
// QMPlatformLogic when it enters the running tree and stops being one when it leaves (or is destroyed), so a screen
// deriving from it never hears an event after it has gone.
//
// Thread safety: UI thread only.

#include "engine/Scene.h"
#include "platform/IPlatformMessageDelegate.h"

namespace QM {

class QMPlatformBase : public engine::Scene, public IPlatformMessageDelegate
{
public:
    ~QMPlatformBase() override;

    void onEnter() override;
    void onExit() override;
};

} // namespace QM
