/*
 * Counts presented and changed frames and records the last command count and the text input state,
 * drawing nothing.
 */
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

void HeadlessBackend::startTextInput(const Rect& caret)
{
    textInputActive_ = true;
    textInputRect_ = caret;
}

} // namespace engine
