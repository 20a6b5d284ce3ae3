#pragma once
// Text entry: the one widget that has the keyboard focus receives typed text, input-method compositions and the
// editing keys.
//
// A text field or edit box attaches itself when it is tapped and detaches when it loses the focus, when another one
// attaches, or when it is destroyed. While a client is attached the backend keeps the input method open and its
// candidate window next to the client's caret (Backend::startTextInput / setTextInputRect / stopTextInput).
//
// The backends feed this one seam: the SDL backend its key, text-input and text-editing events, tests the same
// calls through HeadlessApp. A composition is the input method's pre-edit text (a Chinese input method shows the
// pinyin or the candidate being built there); it is shown by the client but is not part of its text until the input
// method commits it through insertText().
//
// Lifetime: the client pointer is valid while attached (clients detach in their destructor); the backend pointer is
// set by the director and valid until it sets another.
// Thread safety: UI thread only.

#include <cstddef>
#include <string>

#include "engine/Clipboard.h"
#include "engine/Geometry.h"

namespace engine {

class Backend;

// The keys that edit text. The SDL backend maps Backspace, Delete, the arrows, Home and End (with Shift: extend the
// selection), Ctrl+A, Ctrl+C / Ctrl+Insert, Ctrl+X / Shift+Delete, Ctrl+V / Shift+Insert and Return / Enter.
enum class EditKey
{
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Return,
};

class TextInputClient
{
public:
    virtual ~TextInputClient() = default;
    // Committed text, inserted at the caret (over the selection).
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // The return key ("done").
    virtual void returnPressed() = 0;
    // The focus went elsewhere.
    virtual void didDetach() {}
    // The input method's pre-edit text, shown at the caret; `cursor` is the input method's cursor inside it, in
    // characters. The empty text ends the composition without committing anything.
    virtual void setComposition(const std::string& utf8, std::size_t cursor)
    {
        (void)utf8;
        (void)cursor;
    }
    // An editing key other than Backspace and Return; `extend` (Shift held) makes caret moves extend the
    // selection. True when the key did something.
    virtual bool editKey(EditKey key, bool extend)
    {
        (void)key;
        (void)extend;
        return false;
    }
    // The caret's rectangle in design points, for the input method's candidate window.
    virtual Rect caretRect() const { return {}; }
};

class TextInput
{
public:
    void attach(TextInputClient* client);
    void detach(TextInputClient* client);
    TextInputClient* client() const { return client_; }

    // No effect without an attached client.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void returnPressed();
    void setComposition(const std::string& utf8, std::size_t cursor);
    // Backspace and Return go to deleteBackward() and returnPressed(). True when the client did something.
    bool editKey(EditKey key, bool extend = false);

    // The attached client's caret moved: the input method's candidate window follows it.
    void caretMoved();

    // The backend's clipboard; one kept in memory while there is no backend.
    Clipboard& clipboard();

    // Set by the director with its backend (none: no input method, the memory clipboard).
    void setBackend(Backend* backend);

private:
    TextInputClient* client_ = nullptr;
    Backend* backend_ = nullptr;
    Clipboard fallbackClipboard_;
};

} // namespace engine
