#pragma once
// The sounds of the UI building blocks (the button click, the dialog close): played through QMAudioEngine, which
// applies the player's effect switch. Tests put a hook in its place to see which sounds a screen plays.
//
// Thread safety: UI thread only.

#include <functional>
#include <string>

namespace QM {

class QMUiSound
{
public:
    static constexpr const char* kButton = "platform/sound/sound_button.mp3";
    static constexpr const char* kClose = "platform/sound/sound_close.mp3";

    static void play(const std::string& fileName);
    // Replaces the player (an empty hook restores QMAudioEngine).
    static void setHook(std::function<void(const std::string&)> hook);
};

} // namespace QM
