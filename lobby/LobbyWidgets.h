#pragma once
// Small pieces every lobby screen uses: the dark shade behind a dialog, the press feedback of buttons and cells
// (grey while pressed, white when released or cancelled, the action on release), and the closing of a dialog.
//
// Thread safety: UI thread only.

#include <cstdint>
#include <functional>

#include "engine/LayerColor.h"
#include "engine/ui/Widget.h"

namespace QM {

// A black layer of `opacity` over the whole screen. With `swallow` it takes every touch that begins anywhere, so
// nothing below the dialog can be pressed.
engine::Ptr<engine::LayerColor> makeShade(std::uint8_t opacity, bool swallow = true);

// Grey (170, 170, 170) while pressed, white when the touch is released or cancelled; `onRelease` runs for a touch
// that ends on the widget. What it captures must live as long as the widget.
void addPressFeedback(engine::ui::Widget* widget, std::function<void(engine::ui::Widget*)> onRelease);

// Scales `dialog` to `scale` over `seconds`, then removes `owner` from its parent (the dialog's layer).
void scaleOutAndRemove(engine::Node* dialog, engine::Node* owner, float seconds, float scale);

} // namespace QM
