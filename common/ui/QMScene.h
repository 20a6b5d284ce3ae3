#pragma once
// QMScene: a plain scene of the engine (the base of the platform session's screens).

#include "engine/Scene.h"

namespace QM {

class QMScene : public engine::Scene
{
public:
    static engine::Ptr<QMScene> create() { return engine::makeInit<QMScene>(); }
};

} // namespace QM
