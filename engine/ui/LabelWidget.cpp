/*
 * Passes a text on to a Label once setLabel() has supplied one; setLabel() itself neither hands
 * over the stored text nor takes the label's size, setString() does both.
 */
#include "engine/ui/LabelWidget.h"

namespace engine::ui {

void LabelWidget::setString(const std::string& text)
{
    text_ = text;
    if (label_) {
        label_->setString(text);
        setContentSize(label_->getContentSize());
    }
    markSceneChanged();
}

void LabelWidget::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (label_) {
        label_->draw(builder, dimmed(state));
    }
}

void LabelWidget::setLabel(Ptr<Label> label)
{
    label_ = std::move(label);
    label_->setAnchorPoint({0, 0});
}

} // namespace engine::ui
