#pragma once
// What a text field and an edit box share: the typed text on one line, a placeholder shown while it is empty, the
// font and the colours, a maximum length in characters, password display, and the keyboard focus with a caret, a
// selection and the input method's composition.
//
// Focus: a touch that ends on the widget gives it the focus (the engine's text input then sends it typed text,
// editing keys and compositions) and puts the caret where it ended; the focus goes when another entry takes it,
// when the return key is pressed, or when the widget leaves the screen. While focused, a press puts the caret under
// the finger and dragging from there selects.
//
// Editing: text is inserted at the caret, over the selection when there is one. Backspace and Delete remove the
// selection or the character before / after the caret; the arrows, Home and End move the caret (with Shift they
// extend the selection); select-all, copy, cut and paste work with the backend's clipboard. Positions are whole
// characters (UTF-8 code points), never inside one. Line breaks, other control characters and broken UTF-8 are
// dropped from what is typed or pasted. The maximum length counts characters: text beyond it is cut off, a paste
// keeps the part that fits.
//
// Composition: the input method's pre-edit text is drawn at the caret, underlined, with the input method's cursor
// in it; it is not part of the text (getString) until it is committed. Editing keys are left to the input method
// while it composes.
//
// Drawing: one line, vertically centred, clipped to the widget. A text wider than the widget scrolls horizontally
// so that the caret stays inside; a text that fits is aligned by the horizontal alignment. Password mode draws one
// mark per character, for the composition too, and copy and cut do nothing in it. The caret blinks every
// kBlinkSeconds on the scheduler while the widget has the focus, and shows at once after every change.
//
// Thread safety: UI thread only.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/Label.h"
#include "engine/TextInput.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class TextEntry : public Widget, public TextInputClient
{
public:
    static constexpr float kBlinkSeconds = 0.5f;
    static constexpr float kCaretWidth = 2.0f; // points
    static constexpr char kPasswordMark = '*';

    ~TextEntry() override;
    bool init() override;

    // Replaces the text (line breaks dropped, cut to the maximum length); the caret goes to its end.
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

    // What is drawn: the part of the text (with the composition) inside the widget, as marks in password mode, or
    // the placeholder while both are empty.
    const std::string& getShownText() const { return label_->getString(); }

    // Caret and selection, in characters of the text.
    std::size_t getCaretIndex() const;
    // The selected characters [first, last); first == last when nothing is selected.
    std::pair<std::size_t, std::size_t> getSelection() const;
    std::string getSelectedText() const;
    bool hasSelection() const { return caret_ != anchor_; }
    // Both keep the index inside the text. setSelection puts the caret at `last`.
    void setCaretIndex(std::size_t index);
    void setSelection(std::size_t first, std::size_t last);
    void selectAll();
    // The input method's pre-edit text, empty when it is not composing.
    const std::string& getComposition() const { return composition_; }
    // True while the caret is drawn: the widget has the focus and the blink is in its visible half.
    bool isCaretShown() const;
    // How far the text is scrolled to the left, in points.
    float getScrollOffset() const { return scroll_; }

    void attachWithIME();
    void detachWithIME();
    bool isAttached() const;
    // A box made read-only (disabled) while it has the focus gives the focus up: it takes no more typing.
    void setEnabled(bool enabled) override;

    // TextInputClient
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnPressed() override;
    void didDetach() override;
    void setComposition(const std::string& utf8, std::size_t cursor) override;
    bool editKey(EditKey key, bool extend) override;
    // The caret's rectangle on screen (design points); the composition's caret while composing.
    Rect caretRect() const override;

    void onEnter() override;
    void onExit() override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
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
    // Replaces the selection (or nothing, at the caret) by `add`, cut to what the maximum length leaves room for.
    // True when the text changed.
    bool replaceSelection(const std::string& add);
    bool deleteForward();
    void moveCaret(std::size_t offset, bool extend);
    void caretChanged();
    void restartBlink();
    void stopBlink();
    // Where a world point falls in the text, as a byte offset at a character boundary.
    std::size_t offsetAt(const Vec2& world) const;
    // The x of the text's start in the widget.
    float originX() const;
    std::size_t caretDisplayIndex() const;
    std::string displayed(const std::string& text) const;

    std::string text_;
    std::size_t caret_ = 0;  // byte offset at a character boundary
    std::size_t anchor_ = 0; // the other end of the selection
    std::string composition_;
    std::size_t compositionCursor_ = 0; // characters
    std::string placeholder_;
    Color4B placeholderColor_{160, 160, 160, 255};
    Color4B textColor_{255, 255, 255, 255};
    float fontSize_ = 24;
    std::string fontName_;
    int maxLength_ = 0;
    bool password_ = false;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    Ptr<Label> label_;

    // Layout of what is drawn: the displayed line (text with the composition at the caret, or marks), the x of
    // every character boundary in it, and where the label with the visible part of it stands.
    std::string display_;
    std::string measuredFont_;
    float measuredSize_ = 0;
    std::vector<float> boundaries_;
    float lineHeight_ = 0;
    float scroll_ = 0;
    float labelX_ = 0;
    bool caretOn_ = false;
    bool pressedWhileAttached_ = false;
};

} // namespace engine::ui
