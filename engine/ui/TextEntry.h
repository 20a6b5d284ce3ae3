#pragma once
// What a text field and an edit box share: the typed text, a placeholder shown while it is empty, the font and the
// colours, a maximum length in characters, password display (one "*" per character), and the keyboard focus.
//
// A touch that ends on the widget gives it the focus (the engine's text input then sends it the typed text); the
// focus goes when another entry takes it, when the return key is pressed, or when the widget leaves the screen.
// Input is single line: line breaks are dropped.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Label.h"
#include "engine/TextInput.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class TextEntry : public Widget, public TextInputClient
{
public:
    ~TextEntry() override;
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    // 0 or less: no limit.
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return password_; }
    void setTextHorizontalAlignment(TextHAlignment align);
    TextHAlignment getTextHorizontalAlignment() const { return hAlign_; }

    // What is drawn: the text, its stars in password mode, or the placeholder while empty.
    const std::string& getShownText() const { return label_->getString(); }

    void attachWithIME();
    void detachWithIME();
    bool isAttached() const;

    // TextInputClient
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnPressed() override;
    void didDetach() override;

    void onExit() override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    void releaseUpEvent() override;
    void onSizeChanged() override { refresh(); }
    void copyEntryProperties(const TextEntry& source);

    // Hooks for the subclasses' events.
    virtual void onAttached() {}
    virtual void onDetached() {}
    virtual void onTextChanged(bool inserted) { (void)inserted; }
    virtual void onReturn() {}

    void refresh();

private:
    std::string text_;
    std::string placeholder_;
    Color4B placeholderColor_{160, 160, 160, 255};
    Color4B textColor_{255, 255, 255, 255};
    float fontSize_ = 24;
    std::string fontName_;
    int maxLength_ = 0;
    bool password_ = false;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    Ptr<Label> label_;
};

} // namespace engine::ui
