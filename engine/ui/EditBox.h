#pragma once
// An edit box: a TextEntry with an input mode, an input flag (password, or capitals for every character), a return
// key type and a delegate told when editing begins, when the text changes, when the return key is pressed and when
// editing ends. Single-line.
//
// The input mode, the return key type and every input flag except PASSWORD are hints for an on-screen keyboard (a
// phone's keyboard starts in capitals for INITIAL_CAPS_ALL_CHARACTERS); they never change what is typed. Account
// names are case-sensitive on the server, so a box that turned "player01" into "PLAYER01" could not log that
// player in.
//
// Lifetime: the delegate is not owned and must outlive the box (or be cleared with setDelegate(nullptr)).
// Thread safety: UI thread only.

#include <string>

#include "engine/ui/TextEntry.h"

namespace engine::ui {

class EditBox;

class EditBoxDelegate
{
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*box*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*box*/) {}
    virtual void editBoxTextChanged(EditBox* /*box*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public TextEntry
{
public:
    enum class InputMode
    {
        ANY,
        EMAIL_ADDRESS,
        NUMERIC,
        PHONE_NUMBER,
        URL,
        DECIMAL,
        SINGLE_LINE,
    };
    enum class InputFlag
    {
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS,
        LOWERCASE_ALL_CHARACTERS,
    };
    enum class KeyboardReturnType
    {
        DEFAULT,
        DONE,
        SEND,
        SEARCH,
        GO,
    };

    static Ptr<EditBox> create(const Size& size);

    void setText(const std::string& text) { setString(text); }
    const std::string& getText() const { return getString(); }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    // PASSWORD shows one star per character; the other flags are keyboard hints only (see above).
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onAttached() override;
    void onDetached() override;
    void onTextChanged(bool inserted) override;
    void onReturn() override;

private:
    InputMode inputMode_ = InputMode::SINGLE_LINE;
    InputFlag inputFlag_ = InputFlag::INITIAL_CAPS_SENTENCE;
    KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
    EditBoxDelegate* delegate_ = nullptr;
};

} // namespace engine::ui
