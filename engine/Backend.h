#pragma once
// The seam between the director and the place frames go to.
//
//   headless (engine/backend/headless): no window; nothing is drawn unless a screenshot is asked for. Tests, bots.
//   SDL (engine/backend/sdl): a window, the mouse as touch, the keyboard, 60 frames per second.
//
// Besides the frames, a backend owns what text entry needs from the system: the clipboard, and the input method,
// which it opens while a text widget has the keyboard focus (so that a Chinese input method composes into it) and
// whose candidate window it places next to that widget's caret.
//
// Thread safety: UI thread only.

#include "engine/Clipboard.h"
#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/Image.h"

namespace engine {

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Called after each frame with the current draw list; `changed` is false when it is the same picture as the
    // last frame's.
    virtual void present(const DrawList& list, bool changed) = 0;
    // Draws `list` over `target` (its pixels are the background) with this backend's own renderer, at `scale` pixels
    // per design point: screen captures and render-to-texture pictures then show what the window shows. False when
    // the backend has no renderer of its own; the caller then uses the software renderer.
    virtual bool renderToImage(const DrawList& /*list*/, Image& /*target*/, float /*scale*/) { return false; }

    // The system clipboard (by default one kept in memory).
    virtual Clipboard& clipboard() { return clipboard_; }
    // A text widget took the keyboard focus: typed text and input-method events are wanted from now on. `caret` is
    // the caret's rectangle in design points (origin bottom left).
    virtual void startTextInput(const Rect& caret) { (void)caret; }
    // The caret moved while the focus stays.
    virtual void setTextInputRect(const Rect& caret) { (void)caret; }
    // No text widget has the focus any more.
    virtual void stopTextInput() {}

private:
    Clipboard clipboard_;
};

} // namespace engine
