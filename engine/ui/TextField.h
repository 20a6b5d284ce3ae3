#pragma once
// The text field of scene files: a TextEntry with the field's events (attach, detach, insert, delete). Screens
// usually hide it and put an edit box in its place (QMEditBox), which takes over its size, font, colours, placeholder
// and maximum length.
//
// Thread safety: UI thread only.

#include <functional>

#include "engine/ui/TextEntry.h"

namespace engine::ui {

class TextField : public TextEntry
{
public:
    enum class EventType
    {
        ATTACH_WITH_IME,
        DETACH_WITH_IME,
        INSERT_TEXT,
        DELETE_BACKWARD,
    };
    using Callback = std::function<void(TextField* sender, EventType type)>;

    static Ptr<TextField> create();
    static Ptr<TextField> create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return getMaxLength() > 0; }
    void addEventListener(Callback callback) { callback_ = std::move(callback); }
    using Node::addEventListener;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onAttached() override { send(EventType::ATTACH_WITH_IME); }
    void onDetached() override { send(EventType::DETACH_WITH_IME); }
    void onTextChanged(bool inserted) override { send(inserted ? EventType::INSERT_TEXT : EventType::DELETE_BACKWARD); }

private:
    void send(EventType type);
    Callback callback_;
    int savedMaxLength_ = 0;
};

} // namespace engine::ui
