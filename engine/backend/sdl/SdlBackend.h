#pragma once
// The SDL2 backend: a real window, the mouse as touch 0, the keyboard (Escape is the back key, typed text goes to the
// focused text widget), 60 frames per second.
//
// Input (SdlInput.cpp): the wheel scrolls the view under the pointer; while a text widget has the focus, SDL's text
// input is on (off otherwise), so the system's input method composes into the widget (text-editing events) and
// commits into it (text-input events), with its candidate window placed at the widget's caret; the editing keys
// (arrows, Home, End, Backspace, Delete, Ctrl+A/C/X/V, Return) go to the widget, and every key also to the key
// listeners, as before. The clipboard is the desktop's.
//
// The window shows the software renderer's picture, drawn again only on frames where the picture changed; a window
// resized by the user shows the same design picture scaled to fit, letterboxed. Minimising the window calls the
// background hook and restoring it the foreground hook (the host pauses and resumes the frames there).
//
//   std::string error;
//   auto sdl = engine::SdlBackend::create({}, &error);   // none, with the reason, when there is no display
//   if (!sdl) { ...; return 3; }
//   engine::SdlBackend* window = sdl.get();
//   director->setBackend(std::move(sdl));
//   director->runWithScene(scene);
//   return window->run();
//
// Thread safety: UI thread only (the thread that created it).

#include <functional>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/Image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace engine {

class SdlBackend final : public Backend
{
public:
    struct Options
    {
        int width = 1280; // window size in pixels (also the director's frame size)
        int height = 800;
        std::string title = "Velmora";
        bool resizable = true;
    };

    // Opens the window; none (and the reason in `error`) when SDL has no video device, for example no display.
    static std::unique_ptr<SdlBackend> create(const Options& options, std::string* error);
    ~SdlBackend() override;

    const char* name() const override { return "sdl"; }
    void present(const DrawList& list, bool changed) override;

    // Runs events and frames until the window is closed or Director::end(). Returns 0.
    int run();

    Clipboard& clipboard() override;
    void startTextInput(const Rect& caret) override;
    void setTextInputRect(const Rect& caret) override;
    void stopTextInput() override;

    std::function<void()> onBackground;
    std::function<void()> onForeground;

private:
    SdlBackend() = default;
    void handle(const SDL_Event& event);
    // SdlInput.cpp: the keyboard, text input, input method and wheel events; the input method starts closed.
    void setUpInput();
    void handleInput(const SDL_Event& event);
    void show();
    bool toDesign(int x, int y, float& dx, float& dy) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Image frame_;
    bool mouseDown_ = false;
    bool quit_ = false;
    bool needsShow_ = true;
    std::unique_ptr<Clipboard> clipboard_;
};

} // namespace engine
