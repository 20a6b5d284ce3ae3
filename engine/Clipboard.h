#pragma once
// The clipboard that text entry copies to and pastes from.
//
// This base keeps the text in memory for the process (the headless backend and tests use it as it is); the SDL
// backend overrides it with the desktop's clipboard. Texts are UTF-8.
//
// Thread safety: UI thread only.

#include <string>

namespace engine {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // The empty text when the clipboard holds no text.
    virtual std::string text() const { return text_; }
    virtual void setText(const std::string& utf8) { text_ = utf8; }

private:
    std::string text_;
};

} // namespace engine
