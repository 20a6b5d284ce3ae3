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
// The window draws on the GPU: an OpenGL ES 2.0 context (desktop GL 2.1 where the driver offers no ES context) and
// the GL renderer (engine/gl/GlRenderer.h), only on frames where the picture changed (or the window must be painted
// again). Where no GL context can be had at all the window falls back to the software renderer's picture, and says
// so in the log. The frame buffer follows the window: the director's frame size is the window's drawable size in
// pixels (on a high-DPI display more pixels than the window's size in points), so a larger window draws at its own
// resolution, never a small picture scaled up. Minimising the window calls the background hook and restoring it the
// foreground hook (the host pauses and resumes the frames there).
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

#include <cstdint>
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

class GlRenderer;

class SdlBackend final : public Backend
{
public:
    struct Options
    {
        int width = 1280; // window size in pixels (also the director's frame size)
        int height = 800;
        std::string title = "Velmora";
        bool resizable = true;
        // Automatic: GL, else the software renderer. The environment variable VELMORA_RENDERER (gl or software)
        // chooses too when this is left automatic.
        enum class Renderer
        {
            Automatic,
            Gl,
            Software,
        };
        Renderer renderer = Renderer::Automatic;
    };

    // Opens the window; none (and the reason in `error`) when SDL has no video device, for example no display.
    static std::unique_ptr<SdlBackend> create(const Options& options, std::string* error);
    ~SdlBackend() override;

    const char* name() const override { return "sdl"; }
    void present(const DrawList& list, bool changed) override;
    // Through the GL renderer offscreen (screen captures, render to texture); false on the software fallback.
    bool renderToImage(const DrawList& list, Image& target, float scale) override;

    // "gl" or "software".
    const char* rendererName() const;
    GlRenderer* glRenderer() const { return gl_.get(); }
    // The window's drawable size in pixels (the director's frame size).
    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }

    // The cost of the last drawn frame: drawing (building the batches and issuing the GL calls, or the software
    // renderer) and presenting it (the buffer swap, or the texture upload and copy).
    struct FrameTimes
    {
        double drawMs = 0;
        double presentMs = 0;
        std::uint64_t framesDrawn = 0;
    };
    const FrameTimes& frameTimes() const { return times_; }

    // Runs events and frames until the window is closed or Director::end(). Returns 0.
    int run();
    // Handles the events waiting now (a host or a test that runs the frames itself). False once the window was
    // asked to close.
    bool processEvents();

    Clipboard& clipboard() override;
    void startTextInput(const Rect& caret) override;
    void setTextInputRect(const Rect& caret) override;
    void stopTextInput() override;

    std::function<void()> onBackground;
    std::function<void()> onForeground;

private:
    SdlBackend() = default;
    bool openGl(const Options& options, std::string* error);
    bool openSoftware(const Options& options, std::string* error);
    void handle(const SDL_Event& event);
    // SdlInput.cpp: the keyboard, text input, input method and wheel events; the input method starts closed.
    void setUpInput();
    void handleInput(const SDL_Event& event);
    void show();
    void draw(const DrawList& list);
    void syncSize();
    bool toDesign(int x, int y, float& dx, float& dy) const;

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    std::unique_ptr<GlRenderer> gl_;
    SDL_Renderer* renderer_ = nullptr; // the software fallback
    SDL_Texture* texture_ = nullptr;
    Image frame_;
    const DrawList* lastList_ = nullptr; // the director's list, to paint the window again while frames are paused
    int drawableW_ = 0;
    int drawableH_ = 0;
    FrameTimes times_;
    bool mouseDown_ = false;
    bool quit_ = false;
    bool needsShow_ = true;
    std::unique_ptr<Clipboard> clipboard_;
};

} // namespace engine
