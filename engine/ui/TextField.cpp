/*
 * Creates text fields, reports their input events to one callback and lets the length limit be
 * switched off and on again. The attach, detach and text hooks all lead to send.
 */
#include "engine/ui/TextField.h"

namespace engine::ui {

Ptr<TextField> TextField::create()
{
    return makeInit<TextField>();
}

Ptr<TextField> TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    auto field = create();
    field->setPlaceHolder(placeholder);
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    return field;
}

void TextField::setMaxLengthEnabled(bool enabled)
{
    if (!enabled) {
        savedMaxLength_ = getMaxLength();
        setMaxLength(0);
    } else if (getMaxLength() <= 0 && savedMaxLength_ > 0) {
        // Restores the saved limit only while none is in force: with 12 saved and 8 set since,
        // enabling leaves 8.
        setMaxLength(savedMaxLength_);
    }
}

void TextField::send(EventType type)
{
    if (callback_) {
        Ptr<Node> keep = shared_from_this();
        // Runs a copy, so a handler that replaces callback_ doesn't destroy the function being
        // executed.
        auto callback = callback_;
        callback(this, type);
    }
}

Ptr<Node> TextField::createCloneInstance() const
{
    return TextField::create();
}

void TextField::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    copyEntryProperties(static_cast<const TextField&>(source));
}

} // namespace engine::ui
