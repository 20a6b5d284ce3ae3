#pragma once
// LabelWidget: what the text atlas and bitmap font widgets share: a text shown through a Label that the widget makes
// from its own properties (a char map, a font file), drawn at the widget's lower left, with the widget's size
// following the text. Until a label is made the text is kept and nothing is drawn.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class LabelWidget : public Widget
{
public:
    // Shows `text` (when a label is there, the size follows it).
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    // Takes `label` (not null) as the label of the widget, anchored at its lower left.
    void setLabel(Ptr<Label> label);

    std::string text_;
    Ptr<Label> label_;
};

} // namespace engine::ui
