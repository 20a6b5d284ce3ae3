#include "engine/backend/headless/HeadlessBackend.h"

namespace engine {

void HeadlessBackend::present(const DrawList& list, bool changed)
{
    ++frames_;
    if (changed) {
        ++changed_;
    }
    lastCommands_ = list.commands.size();
}

} // namespace engine
