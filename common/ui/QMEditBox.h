#pragma once
// QMEditBox: the edit box that takes the place of a scene file's text field.
//
// createEditBox(field, delegate) makes a box with the field's size, anchor, position, font size, font colour,
// placeholder text and colour, and maximum length (when the field sets one above 0); the return key is "done", the
// input single-line, and `delegate` is told of editing. The box is added to the field's parent at the field's
// z-order; the caller hides the field.
//
// Password mode: setPasswordEnabled(true) hides the text (one star per character); false selects the all-capitals
// input flag, which an on-screen keyboard takes as a hint to start in capitals. What the player types is kept as
// typed (account names are case-sensitive).
//
// Lifetime: the delegate is not owned and must outlive the box (the screen that owns the box is its delegate).
// Thread safety: UI thread only.

#include <string>

#include "engine/ui/EditBox.h"
#include "engine/ui/TextField.h"

namespace QM {

class QMEditBox : public engine::ui::EditBox
{
public:
    // None when `field` is none.
    static engine::Ptr<QMEditBox> createEditBox(engine::ui::TextField* field, engine::ui::EditBoxDelegate* delegate);

    std::string getString() const { return getText(); }
    // In bytes (UTF-8).
    std::size_t getStringLength() const { return getText().size(); }
    void setString(const std::string& text) { setText(text); }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return getInputFlag() == InputFlag::PASSWORD; }
};

} // namespace QM
