/*
 * Builds an edit box by copying the settings of a text field once, so later changes to the field
 * do not reach the box.
 */
#include "common/ui/QMEditBox.h"

namespace QM {

engine::Ptr<QMEditBox> QMEditBox::createEditBox(engine::ui::TextField* field, engine::ui::EditBoxDelegate* delegate)
{
    if (field == nullptr) {
        return nullptr;
    }
    auto box = engine::makeInit<QMEditBox>();
    box->setContentSize(field->getContentSize());
    box->setAnchorPoint(field->getAnchorPoint());
    box->setPosition(field->getPosition());
    box->setFontName(field->getFontName());
    box->setFontSize(field->getFontSize());
    box->setTextColor(field->getTextColor());
    box->setPlaceHolder(field->getPlaceHolder());
    box->setPlaceHolderColor(field->getPlaceHolderColor());
    box->setTextHorizontalAlignment(field->getTextHorizontalAlignment());
    if (field->getMaxLength() > 0) {
        box->setMaxLength(field->getMaxLength());
    }
    box->setReturnType(KeyboardReturnType::DONE);
    box->setInputMode(InputMode::SINGLE_LINE);
    box->setDelegate(delegate);
    // This is called for false too, so either way the box gets one of the two input flags set
    // below.
    box->setPasswordEnabled(field->isPasswordEnabled());
    // For a field without a parent the box is returned unattached, and the caller must add it to a
    // node and hold the returned pointer until then.
    if (engine::Node* parent = field->getParent()) {
        parent->addChild(box, field->getLocalZOrder());
    }
    return box;
}

void QMEditBox::setPasswordEnabled(bool enabled)
{
    setInputFlag(enabled ? InputFlag::PASSWORD : InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
}

} // namespace QM
