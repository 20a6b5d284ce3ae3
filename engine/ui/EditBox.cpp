#include "engine/ui/EditBox.h"

#include <cctype>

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
    setPasswordEnabled(flag == InputFlag::PASSWORD);
}

std::string EditBox::filterInput(const std::string& utf8) const
{
    std::string out = utf8;
    if (inputFlag_ == InputFlag::INITIAL_CAPS_ALL_CHARACTERS) {
        for (char& c : out) {
            if (static_cast<unsigned char>(c) < 0x80) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
    } else if (inputFlag_ == InputFlag::LOWERCASE_ALL_CHARACTERS) {
        for (char& c : out) {
            if (static_cast<unsigned char>(c) < 0x80) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
    }
    return out;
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
    delegate_ = s.delegate_;
}

} // namespace engine::ui
