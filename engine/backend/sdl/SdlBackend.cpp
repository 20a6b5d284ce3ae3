/*
 * Opens an SDL window, draws the draw list into it with GL or the software renderer, and turns
 * mouse events into touches in design points. create() settles the drawing path once, and gl_
 * being set or null then selects the branch in syncSize(), draw() and renderToImage(). Window
 * events mostly just raise needsShow_; the next present(), or show() while frames are paused, does
 * the drawing and lowers it. The drawable size kept by syncSize() feeds the director's frame size,
 * the software frame and the mouse mapping, so it must be current before any of them is used.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"
#include "engine/SoftwareRenderer.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/gl/GlRenderer.h"

namespace engine {

std::unique_ptr<SdlBackend> SdlBackend::create(const Options& options, std::string* error)
{
    // SDL counts subsystem initialisations, so this one needs exactly one matching quit: below
    // when the driver is refused, otherwise in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error != nullptr) {
            *error = std::string("no display available (") + SDL_GetError() + ")";
        }
        return nullptr;
    }
    // Without a display SDL falls back to video drivers that show nothing; a window nobody can see is refused,
    // unless such a driver was asked for by name (tests run the window path on "offscreen").
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool invisible =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                              std::strcmp(driver, "evdev") == 0);
    // With SDL_VIDEODRIVER=offscreen the offscreen driver is accepted; with the variable unset the
    // same driver is refused.
    if (invisible && (requested == nullptr || SDL_strcasecmp(requested, driver) != 0)) {
        if (error != nullptr) {
            *error = "no display available (set DISPLAY to a running X server, or use the headless mode)";
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    sdl::installMedia();
    // From here on the destructor releases whatever has been opened, so the failure paths below
    // simply return.
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    Options::Renderer choice = options.renderer;
    if (choice == Options::Renderer::Automatic) {
        // The variable is read only when the caller left the choice open; a value other than the
        // two names keeps Automatic.
        if (const char* env = std::getenv("VELMORA_RENDERER")) {
            if (SDL_strcasecmp(env, "software") == 0) {
                choice = Options::Renderer::Software;
            } else if (SDL_strcasecmp(env, "gl") == 0) {
                choice = Options::Renderer::Gl;
            }
        }
    }
    std::string glError;
    bool open = false;
    if (choice != Options::Renderer::Software) {
        open = backend->openGl(options, &glError);
        // An explicit request for GL fails here instead of falling back; only Automatic goes on to
        // the software path.
        if (!open && choice == Options::Renderer::Gl) {
            if (error != nullptr) {
                *error = "cannot draw with GL in the window (" + glError + ")";
            }
            return nullptr;
        }
        if (!open) {
            QM::QMLog::logWarning("engine: no GL in the window (%s); drawing with the software renderer",
                                  glError.c_str());
        }
    }
    if (!open && !backend->openSoftware(options, error)) {
        return nullptr;
    }
    // Needs gl_ or renderer_ to be in place. The stored size starts at 0 × 0, so this first call
    // passes the real size to the director.
    backend->syncSize();
    backend->setUpInput();
    return backend;
}

// Tries each context version with a window of its own. On success window_, glContext_ and gl_ are
// all set; on failure all three are null again, which lets openSoftware() start afresh.
bool SdlBackend::openGl(const Options& options, std::string* error)
{
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    // OpenGL ES 2.0 first, the API the Android host has too; desktop GL 2.1 (the same subset) where the driver has
    // no ES context. A stencil buffer for the clips.
    struct Attempt
    {
        int profile, major, minor;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 2, 0}, {0, 2, 1}};
    std::string reason;
    for (const Attempt& attempt : attempts) {
        // The attributes must be set before the window is created, because its pixel format is
        // chosen then. The reset keeps the ES profile of the first attempt out of the second.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height, flags);
        if (window_ == nullptr) {
            reason = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        glContext_ = SDL_GL_CreateContext(window_);
        if (glContext_ != nullptr) {
            int stencil = 0;
            SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
            // The size set above is only a request, so the context is asked what it really got.
            if (stencil >= 8) {
                gl_ = GlRenderer::create(&SDL_GL_GetProcAddress, &reason);
                if (gl_) {
                    // Wait for the display's refresh where it has one (no tearing); the frame loop paces itself too.
                    SDL_GL_SetSwapInterval(1);
                    QM::QMLog::logInfo("engine: the window draws with %s", gl_->description().c_str());
                    return true;
                }
            } else {
                reason = "the GL context has no 8-bit stencil buffer";
            }
            // The context goes before its window, and both pointers are cleared so that the
            // destructor does not release them a second time.
            SDL_GL_DeleteContext(glContext_);
            glContext_ = nullptr;
        } else {
            reason = std::string("no GL context: ") + SDL_GetError();
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

bool SdlBackend::openSoftware(const Options& options, std::string* error)
{
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (window_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot open a window (") + SDL_GetError() + ")";
        }
        return false;
    }
    // Index -1 takes the first render driver that supports the flags. If none can wait for the
    // refresh, SDL's own software renderer is tried without that demand.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        }
        // The window stays in window_ here; the destructor closes it when create() drops the
        // backend.
        return false;
    }
    return true;
}

SdlBackend::~SdlBackend()
{
    // The renderer goes first, with its context current, so that GL calls made while it is
    // destroyed reach the right context. After that each object goes before the one it was made
    // from: texture, renderer, window, then SDL's video.
    if (gl_) {
        SDL_GL_MakeCurrent(window_, glContext_);
        gl_.reset();
    }
    if (glContext_ != nullptr) {
        SDL_GL_DeleteContext(glContext_);
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const char* SdlBackend::rendererName() const
{
    return gl_ ? "gl" : "software";
}

void SdlBackend::syncSize()
{
    int w = 0, h = 0;
    if (gl_) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    } else {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    // An empty size keeps the last good one, so the software frame and the mouse mapping never get
    // a zero size from here. An unchanged size does not disturb the director.
    if (w <= 0 || h <= 0 || (w == drawableW_ && h == drawableH_)) {
        return;
    }
    drawableW_ = w;
    drawableH_ = h;
    // The frame follows the window: the fixed design width fills it, the visible height follows its shape.
    Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
    needsShow_ = true;
}

void SdlBackend::present(const DrawList& list, bool changed)
{
    // Kept even when nothing is drawn, since show() may need it later. Only the address is stored,
    // so the list must stay alive between frames.
    lastList_ = &list;
    if (changed || needsShow_) {
        draw(list);
    }
}

bool SdlBackend::renderToImage(const DrawList& list, Image& target, float scale)
{
    if (!gl_) {
        return false;
    }
    SDL_GL_MakeCurrent(window_, glContext_);
    return gl_->renderToImage(list, target, scale);
}

// Draws and shows the whole picture, records the two times and clears needsShow_.
void SdlBackend::draw(const DrawList& list)
{
    using clock = std::chrono::steady_clock;
    const float scale = Director::getInstance()->getContentScale();
    const auto start = clock::now();
    if (gl_) {
        gl_->drawFrame(list, drawableW_, drawableH_, scale);
        const auto drawn = clock::now();
        // With the swap interval at 1 this call may wait for the display, and that wait counts as
        // presentMs, not drawMs.
        SDL_GL_SwapWindow(window_);
        times_.drawMs = std::chrono::duration<double, std::milli>(drawn - start).count();
        times_.presentMs = std::chrono::duration<double, std::milli>(clock::now() - drawn).count();
    } else {
        // The texture and frame_ are replaced together, so their sizes always match for the upload
        // below.
        if (frame_.width != drawableW_ || frame_.height != drawableH_ || texture_ == nullptr) {
            if (texture_ != nullptr) {
                SDL_DestroyTexture(texture_);
            }
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, drawableW_,
                                         drawableH_);
            frame_ = Image(drawableW_, drawableH_, {0, 0, 0, 255});
        } else {
            // The picture is drawn whole over black, in the frame kept from the last time.
            for (std::size_t i = 0; i < frame_.rgba.size(); i += 4) {
                frame_.rgba[i] = frame_.rgba[i + 1] = frame_.rgba[i + 2] = 0;
                frame_.rgba[i + 3] = 255;
            }
        }
        SoftwareRenderer::render(list, frame_, scale);
        const auto drawn = clock::now();
        // The last argument is the bytes per row: 1280 pixels of 4 bytes give 5120. RGBA32 means
        // the byte order R, G, B, A on every machine, as in the image.
        SDL_UpdateTexture(texture_, nullptr, frame_.rgba.data(), frame_.width * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        times_.drawMs = std::chrono::duration<double, std::milli>(drawn - start).count();
        times_.presentMs = std::chrono::duration<double, std::milli>(clock::now() - drawn).count();
    }
    ++times_.framesDrawn;
    needsShow_ = false;
}

void SdlBackend::show()
{
    if (lastList_ != nullptr) {
        draw(*lastList_);
    }
}

// Window y runs down and design y runs up, hence the subtraction from the height. For a 1280 × 800
// window with 2560 × 1600 pixels and a content scale of 2, the point (100, 200) becomes pixel
// (200, 400) and then design (100, 600). Leaves dx and dy untouched when it returns false.
bool SdlBackend::toDesign(int x, int y, float& dx, float& dy) const
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0 || drawableW_ <= 0 || drawableH_ <= 0) {
        return false;
    }
    // Window points to drawable pixels (more of them on a high-DPI display), then pixels to design points.
    const float px = static_cast<float>(x) * static_cast<float>(drawableW_) / static_cast<float>(ww);
    const float py = static_cast<float>(y) * static_cast<float>(drawableH_) / static_cast<float>(wh);
    const float scale = Director::getInstance()->getContentScale();
    dx = px / scale;
    dy = (static_cast<float>(drawableH_) - py) / scale;
    return true;
}

void SdlBackend::handle(const SDL_Event& event)
{
    Director* director = Director::getInstance();
    EventDispatcher* events = director->getEventDispatcher();
    float x = 0, y = 0;
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && toDesign(event.button.x, event.button.y, x, y)) {
            // Set only once a touch has begun, so that hovering, or a release whose press was not
            // seen, sends no touch.
            mouseDown_ = true;
            events->dispatchTouchBegan(0, {x, y});
        }
        break;
    case SDL_MOUSEMOTION:
        if (mouseDown_ && toDesign(event.motion.x, event.motion.y, x, y)) {
            events->dispatchTouchMoved(0, {x, y});
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && mouseDown_ && toDesign(event.button.x, event.button.y, x, y)) {
            mouseDown_ = false;
            events->dispatchTouchEnded(0, {x, y});
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            if (onBackground) {
                onBackground();
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (onForeground) {
                onForeground();
            }
            needsShow_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            syncSize();
            // Raised even if syncSize() found the same size and returned early.
            needsShow_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            needsShow_ = true;
            break;
        default:
            break;
        }
        break;
    default:
        handleInput(event);
        break;
    }
}

bool SdlBackend::processEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
    // quit_ is never lowered, so after a close request every later call returns false too.
    return !quit_;
}

int SdlBackend::run()
{
    using clock = std::chrono::steady_clock;
    FrameLoop& loop = FrameLoop::shared();
    Director* director = Director::getInstance();
    auto next = clock::now();
    while (!quit_ && !director->isEnding()) {
        // Events come before the frame so that the frame already sees their input. The result is
        // not needed, as the loop condition reads quit_ itself.
        processEvents();
        if (!loop.paused()) {
            loop.runFrame();
        } else if (needsShow_) {
            show(); // the frames are paused (background), but the window still needs its picture
        }
        // The deadline moves on by one interval from the previous deadline, not from now, so small
        // sleep errors do not add up. At 1/60 s, a frame that took 5 ms sleeps about 11.7 ms.
        next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(loop.frameInterval()));
        const auto now = clock::now();
        if (next < now) {
            // After a slow frame the schedule restarts from now: a 40 ms frame is followed by the
            // next at once, with no burst to make up the lost ones.
            next = now;
        } else {
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

} // namespace engine
