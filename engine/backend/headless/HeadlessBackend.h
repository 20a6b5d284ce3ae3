#pragma once
// The headless backend: no window and no drawing. Frames run, the draw list is kept up to date, and pixels are made
// only when a screenshot is asked for (Director::renderFrame / saveScreenshot). Tests, bots and the gallery's
// --screenshot mode use it; it needs no display and no SDL.
//
// The clipboard is kept in memory. The input method is only recorded (whether it is open and where its candidate
// window would be), so tests can see that a text widget asks for it.
//
// Thread safety: UI thread only.

#include <cstdint>

#include "engine/Backend.h"

namespace engine {

class HeadlessBackend final : public Backend
{
public:
    const char* name() const override { return "headless"; }
    void present(const DrawList& list, bool changed) override;

    void startTextInput(const Rect& caret) override;
    void setTextInputRect(const Rect& caret) override { textInputRect_ = caret; }
    void stopTextInput() override { textInputActive_ = false; }

    // Frames presented, and how many of them showed a changed picture.
    std::uint64_t frames() const { return frames_; }
    std::uint64_t changedFrames() const { return changed_; }
    std::size_t lastCommandCount() const { return lastCommands_; }

    bool isTextInputActive() const { return textInputActive_; }
    // Where the candidate window was last asked to be (design points).
    Rect textInputRect() const { return textInputRect_; }

private:
    std::uint64_t frames_ = 0;
    std::uint64_t changed_ = 0;
    std::size_t lastCommands_ = 0;
    bool textInputActive_ = false;
    Rect textInputRect_;
};

} // namespace engine
