#pragma once
// Text entry: the one widget that has the keyboard focus receives typed text.
//
// A text field or edit box attaches itself when it is tapped and detaches when it loses the focus, when another one
// attaches, or when it is destroyed. The SDL backend feeds typed text here; tests call insertText() directly.
//
// Lifetime: the client pointer is valid while attached (clients detach in their destructor).
// Thread safety: UI thread only.

#include <string>

namespace engine {

class TextInputClient
{
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // The return key ("done").
    virtual void returnPressed() = 0;
    // The focus went elsewhere.
    virtual void didDetach() {}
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

private:
    TextInputClient* client_ = nullptr;
};

} // namespace engine
