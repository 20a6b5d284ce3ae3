// velmora-gallery: the engine layer's widgets and the UI building blocks in one screen.
//
//   velmora-gallery                      in a window (SDL2); Escape quits
//   velmora-gallery --screenshot FILE    drawn headless (no display needed) into FILE as a PNG, then exits
//
// Exit status: 0 done; 1 the resources cannot be loaded or the picture cannot be written; 2 a usage error; 3 no
// window can be opened (no display, or a build without SDL).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/ui/LoadingLayer.h"
#include "engine/Director.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "host/gallery/GalleryLayer.h"

#ifdef VELMORA_GALLERY_SDL
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#endif

namespace {

// These four values are the program's whole exit status contract, and the same numbers stand in
// the header comment and in the text that usage() prints. Change all three together, because
// scripts may test for them.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;

// Seconds of frames drawn before the screenshot: the prompt's opening scale (0.2 s) is over by then.
constexpr double kSettleSeconds = 0.5;

struct Options
{
    std::string screenshot;
    // Compared as plain text in parse() and again in screenshot(), so a new choice needs a branch
    // in both. "none" has no branch in screenshot(): it simply matches nothing there and leaves
    // the screen bare.
    std::string show = "prompt"; // what the screenshot shows over the screen: prompt, question, loading, none
    int width = 1280;
    int height = 800;
};

void usage(std::FILE* out)
{
    std::fprintf(out, "usage: velmora-gallery [--screenshot FILE] [--show prompt|question|loading|none] [--size WxH]\n"
                      "\n"
                      "Shows the prompt, the loading overlay, a list view, a page view and edit boxes.\n"
                      "  --screenshot FILE  draw headless (no display needed), write FILE as a PNG and exit\n"
                      "  --show WHAT        what the screenshot shows over the screen (default: prompt)\n"
                      "  --size WxH         window or picture size in pixels (default 1280x800)\n"
                      "  --help             this text\n"
                      "Without --screenshot the gallery opens a window; Escape quits.\n"
                      "Exit status: 0 done, 1 resources or picture failed, 2 usage error, 3 no window possible.\n");
}

// Returns false on the first argument it cannot accept, and main() then prints the usage to
// stderr. The flag for help does not end the loop, so "--help --bogus" is still a usage error.
// Options already read keep their new values after a failure, which does no harm because main()
// exits.
bool parse(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option. When the option is the last argument it returns false and
        // leaves out untouched.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--screenshot") {
            // value() has to run first, since it fills the string that the second test looks at.
            // An empty FILE is refused because main() takes an empty screenshot path to mean
            // window mode.
            if (!value(options.screenshot) || options.screenshot.empty()) {
                return false;
            }
        } else if (arg == "--show") {
            if (!value(options.show) || (options.show != "prompt" && options.show != "question" &&
                                         options.show != "loading" && options.show != "none")) {
                return false;
            }
        } else if (arg == "--size") {
            std::string size;
            // Both numbers must be read and lie in 320..4096 by 200..4096. "1280x800" passes,
            // "1280" yields only one number and fails, and "300x800" is too narrow.
            if (!value(size) || std::sscanf(size.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 320 || options.height < 200 || options.width > 4096 || options.height > 4096) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Used by both modes, and it needs the director's backend to be set beforehand. On failure it has
// already printed the reason, so callers only turn the null pointer into an exit status.
engine::Ptr<gallery::GalleryLayer> buildScene()
{
    auto layer = gallery::GalleryLayer::create();
    if (!layer) {
        std::fprintf(stderr, "velmora-gallery: the gallery's resources cannot be loaded "
                             "(set VELMORA_RESOURCES to the resources folder)\n");
        return nullptr;
    }
    auto scene = engine::Scene::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    return layer;
}

int screenshot(const Options& options)
{
    engine::Director* director = engine::Director::getInstance();
    // Backend, frame size and clock are all set before buildScene(), so the layer is created and
    // the scene started with them in place.
    director->setBackend(std::make_unique<engine::HeadlessBackend>());
    director->setFrameSize(static_cast<float>(options.width), static_cast<float>(options.height));
    engine::FrameLoop::shared().useManualClock();
    auto layer = buildScene();
    if (!layer) {
        return kExitFailed;
    }
    layer->fillSampleInput();
    if (options.show == "prompt") {
        layer->showPrompt();
    } else if (options.show == "question") {
        layer->showQuestion();
    } else if (options.show == "loading") {
        layer->showLoading(0);
    }
    // Runs after the overlay has been opened, so its opening animation falls within these frames.
    // Saving straight away would catch the prompt partway through its 0.2 s scaling.
    engine::FrameLoop::shared().runFor(kSettleSeconds);
    // Resolved against the working directory, so that both messages name the full location
    // whatever relative path was given.
    const std::string path = std::filesystem::absolute(options.screenshot).string();
    if (!director->saveScreenshot(path)) {
        std::fprintf(stderr, "velmora-gallery: cannot write %s\n", path.c_str());
        return kExitFailed;
    }
    std::printf("velmora-gallery: wrote %s (%dx%d)\n", path.c_str(), options.width, options.height);
    return kExitOk;
}

// Uses only the size from the options; the choice of overlay applies to screenshots. A missing
// backend gives status 3 and missing resources give 1, while otherwise the value of run() becomes
// the exit status.
int window(const Options& options)
{
#ifdef VELMORA_GALLERY_SDL
    std::string error;
    engine::SdlBackend::Options windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.title = "Velmora gallery";
    auto backend = engine::SdlBackend::create(windowOptions, &error);
    if (!backend) {
        std::fprintf(stderr,
                     "velmora-gallery: cannot open a window: %s\n"
                     "velmora-gallery: use --screenshot FILE to draw without a display\n",
                     error.c_str());
        return kExitNoWindow;
    }
    // The plain pointer is taken before the move, because backend is null once the director owns
    // the object and run() is still to be called on it.
    engine::SdlBackend* sdl = backend.get();
    engine::Director::getInstance()->setBackend(std::move(backend));
    if (!buildScene()) {
        return kExitFailed;
    }
    return sdl->run();
#else
    (void)options;
    std::fprintf(stderr, "velmora-gallery: this build has no window backend (built with VELMORA_WITH_SDL=OFF); "
                         "use --screenshot FILE\n");
    return kExitNoWindow;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    if (!parse(argc, argv, options, help)) {
        usage(stderr);
        return kExitUsage;
    }
    if (help) {
        usage(stdout);
        return kExitOk;
    }
#ifdef VELMORA_GALLERY_SDL
    // JPEG pictures through SDL2_image (PNG and text are the core's own); it needs no display.
    engine::sdl::installMedia();
#endif
    // parse() never lets an empty path through for --screenshot, so an empty string here means the
    // option was not given.
    return options.screenshot.empty() ? window(options) : screenshot(options);
}
