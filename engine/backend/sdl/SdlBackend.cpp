#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"
#include "engine/SoftwareRenderer.h"
#include "engine/backend/sdl/SdlMedia.h"

namespace engine {

std::unique_ptr<SdlBackend> SdlBackend::create(const Options& options, std::string* error)
{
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
    if (invisible && (requested == nullptr || SDL_strcasecmp(requested, driver) != 0)) {
        if (error != nullptr) {
            *error = "no display available (set DISPLAY to a running X server, or use the headless mode)";
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    sdl::installMedia();
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    backend->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    if (backend->window_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot open a window (") + SDL_GetError() + ")";
        }
        return nullptr;
    }
    backend->renderer_ = SDL_CreateRenderer(backend->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (backend->renderer_ == nullptr) {
        backend->renderer_ = SDL_CreateRenderer(backend->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (backend->renderer_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        }
        return nullptr;
    }
    backend->texture_ = SDL_CreateTexture(backend->renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                          options.width, options.height);
    backend->frame_ = Image(options.width, options.height, {0, 0, 0, 255});
    Director::getInstance()->setFrameSize(static_cast<float>(options.width), static_cast<float>(options.height));
    backend->setUpInput();
    return backend;
}

SdlBackend::~SdlBackend()
{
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

void SdlBackend::present(const DrawList& list, bool changed)
{
    if (changed || needsShow_) {
        // A fresh black frame each time: the picture is drawn whole, not over the last one.
        frame_ = Image(frame_.width, frame_.height, {0, 0, 0, 255});
        SoftwareRenderer::render(list, frame_, Director::getInstance()->getContentScale());
        SDL_UpdateTexture(texture_, nullptr, frame_.rgba.data(), frame_.width * 4);
        show();
    }
}

void SdlBackend::show()
{
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    const float s = std::min(static_cast<float>(ww) / frame_.width, static_cast<float>(wh) / frame_.height);
    SDL_Rect dest{static_cast<int>((ww - frame_.width * s) / 2), static_cast<int>((wh - frame_.height * s) / 2),
                  static_cast<int>(frame_.width * s), static_cast<int>(frame_.height * s)};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
    needsShow_ = false;
}

bool SdlBackend::toDesign(int x, int y, float& dx, float& dy) const
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0) {
        return false;
    }
    const float s = std::min(static_cast<float>(ww) / frame_.width, static_cast<float>(wh) / frame_.height);
    const float ox = (ww - frame_.width * s) / 2, oy = (wh - frame_.height * s) / 2;
    const float fx = (static_cast<float>(x) - ox) / s;
    const float fy = (static_cast<float>(y) - oy) / s;
    const float scale = Director::getInstance()->getContentScale();
    dx = fx / scale;
    dy = (static_cast<float>(frame_.height) - fy) / scale;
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
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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

int SdlBackend::run()
{
    using clock = std::chrono::steady_clock;
    FrameLoop& loop = FrameLoop::shared();
    Director* director = Director::getInstance();
    auto next = clock::now();
    while (!quit_ && !director->isEnding()) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        if (!loop.paused()) {
            loop.runFrame();
        } else if (needsShow_) {
            show(); // the frames are paused (background), but the window still needs its picture
        }
        next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(loop.frameInterval()));
        const auto now = clock::now();
        if (next < now) {
            next = now;
        } else {
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

} // namespace engine
