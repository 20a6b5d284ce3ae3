#pragma once
// LoadingLayer: the waiting overlay. At most one per parent, found by its tag 99999999.
//
//   createLoading(parent, text, fontSize, picture)  the overlay (made and added at (0, 0), z-order and tag
//                                                   99999999, when the parent has none yet), with the text set
//   removeLoading(parent)                           removes it (if any)
//
// While it exists it swallows every touch that begins in the window, so nothing below can be pressed. A spinner at
// the centre (raised by half its height, z-order 2) turns by 90 degrees every 0.4 s; when the picture file exists
// the spinner shows it and the screen is shaded at once with opacity 200, otherwise the spinner is empty and there is
// no shade. The text, in the system font at `fontSize` and gold (255, 215, 72), is centred 30 points below the
// spinner. There is no time-out: the overlay stays until removeLoading.
//
// Lifetime: the overlay belongs to its parent and goes with it.
// Thread safety: UI thread only.

#include <string>

#include "common/ui/QMLayer.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace QM {

class LoadingLayer : public QMLayer
{
public:
    static constexpr int kTag = 99999999;
    static constexpr int kZOrder = 99999999;
    static constexpr float kTurnSeconds = 0.4f;
    static constexpr float kTurnDegrees = 90.0f;
    static constexpr std::uint8_t kShadeOpacity = 200;
    static constexpr float kTextGap = 30.0f;

    // None when `parent` is none, or when its child with the overlay's tag is something else.
    static LoadingLayer* createLoading(engine::Node* parent, const std::string& text, float fontSize,
                                       const std::string& picture);
    static void removeLoading(engine::Node* parent);

    void setText(const std::string& text);
    const std::string& getText() const { return label_->getString(); }
    engine::Sprite* getSpinner() const { return spinner_.get(); }
    engine::Label* getLabel() const { return label_.get(); }

private:
    bool build(float fontSize, const std::string& picture);

    engine::Ptr<engine::Sprite> spinner_;
    engine::Ptr<engine::Label> label_;
};

} // namespace QM
