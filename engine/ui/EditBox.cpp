/*
 * Passes the text entry's editing hooks on to an optional delegate and does nothing when none is
 * set.
 */
#include "engine/ui/EditBox.h"

namespace engine::ui {

Ptr<EditBox> EditBox::create(const Size& size)
{
    auto box = makeInit<EditBox>();
    box->setContentSize(size);
    return box;
}

void EditBox::setInputFlag(InputFlag flag)
{
    inputFlag_ = flag;
    // Any flag other than PASSWORD switches the masking off again.
    setPasswordEnabled(flag == InputFlag::PASSWORD);
}

void EditBox::onAttached()
{
    if (delegate_ != nullptr) {
        delegate_->editBoxEditingDidBegin(this);
    }
}

void EditBox::onDetached()
{
    if (delegate_ != nullptr) {
        delegate_->editBoxEditingDidEnd(this);
    }
}

void EditBox::onTextChanged(bool /*inserted*/)
{
    if (delegate_ != nullptr) {
        delegate_->editBoxTextChanged(this, getString());
    }
}

void EditBox::onReturn()
{
    if (delegate_ != nullptr) {
        delegate_->editBoxReturn(this);
    }
}

Ptr<Node> EditBox::createCloneInstance() const
{
    // No size is given here, unlike in create().
    return makeInit<EditBox>();
}

void EditBox::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const EditBox&>(source);
    copyEntryProperties(s);
    inputMode_ = s.inputMode_;
    inputFlag_ = s.inputFlag_;
    returnType_ = s.returnType_;
    // The clone reports to the same delegate, which therefore has to outlive both boxes; the box
    // passed to each call tells them apart.
    delegate_ = s.delegate_;
}

} // namespace engine::ui
