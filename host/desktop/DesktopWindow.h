#pragma once
// The desktop host's window: the SDL backend installed in the director, its background and foreground hooks, and
// its event loop. A build without SDL has no window (open() says so) and no glyph drawing beyond the engine's own.
//
// Thread safety: UI thread only.

#include <functional>
#include <memory>
#include <string>

namespace velmora::desktop {

// The pictures and fonts of the window's libraries (SDL2_image, SDL2_ttf); nothing in a build without SDL.
void installMedia();

class DesktopWindow
{
public:
    // Opens the window titled "Velmora" and installs it as the director's backend; none, with the reason, when no
    // window can be opened.
    static std::unique_ptr<DesktopWindow> open(int width, int height, std::string* error);
    virtual ~DesktopWindow() = default;

    // Minimising and restoring the window.
    virtual void onBackground(std::function<void()> hook) = 0;
    virtual void onForeground(std::function<void()> hook) = 0;
    // Events and frames until the window is closed or the director ends.
    virtual int run() = 0;
};

} // namespace velmora::desktop
