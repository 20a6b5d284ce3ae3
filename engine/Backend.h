#pragma once
// The seam between the director and the place frames go to.
//
//   headless (engine/backend/headless): no window; nothing is drawn unless a screenshot is asked for. Tests, bots.
//   SDL (engine/backend/sdl): a window, the mouse as touch, the keyboard, 60 frames per second.
//
// Thread safety: UI thread only.

#include "engine/DrawList.h"

namespace engine {

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Called after each frame with the current draw list; `changed` is false when it is the same picture as the
    // last frame's.
    virtual void present(const DrawList& list, bool changed) = 0;
};

} // namespace engine
