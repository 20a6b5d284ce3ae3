// velmora: the desktop host of the client. It opens an SDL window of 1280 × 800 (resizable), runs the client's start
// sequence (the login screen), and puts the desktop channel behind the host bridge. The mouse is the finger, Escape
// the back key; minimising the window is the host going to the background and restoring it the foreground.
//
//   velmora                          the window, on the login screen
//   velmora --splash                 the splash (the launch video) first
//   velmora --script FILE            runs a UI script (docs/ui-script.md) in the window; the exit status is its result
//   velmora --script FILE --headless the same without a window (no display needed)
//
// The servers are the ones the deployment settings name (QMSettings: VELMORA_PLATFORM_HOST, ...).
// Exit status: 0 done (or every script step passed); 1 a script step failed, or the screens cannot be built; 2 a
// usage error; 3 no window can be opened (no display, or a build without SDL).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/QMLog.h"
#include "common/bridge/Market.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/UiScript.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "host/app/AppDelegate.h"
#include "host/desktop/DesktopGames.h"
#include "host/desktop/DesktopWindow.h"
#include "host/desktop/QMDesktopChannel.h"
#include "lobby/GameExitLayer.h"
#include "lobby/QMUpdate.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;

struct Options
{
    bool splash = false;
    bool headless = false;
    std::string script;
    std::string shots;
    int width = 1280;
    int height = 800;
};

void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: velmora [--splash] [--script FILE [--headless] [--shots DIR]] [--size WxH]\n"
                 "\n"
                 "The Velmora client in a window, on the login screen.\n"
                 "  --splash        show the splash (the launch video) before the login screen\n"
                 "  --script FILE   run a UI script (a JSON list of steps, see docs/ui-script.md); the exit status\n"
                 "                  is 0 when every step passed and 1 at the first that failed\n"
                 "  --headless      with --script: no window (no display needed)\n"
                 "  --shots DIR     where the script's relative screenshot names go (default: the current folder)\n"
                 "  --size WxH      the window's size in pixels (default 1280x800)\n"
                 "  --help          this text\n"
                 "The servers are the ones the settings name (VELMORA_PLATFORM_HOST, VELMORA_PLATFORM_PORT,\n"
                 "VELMORA_WEB_HOST, VELMORA_API_HOST or the settings file). Escape is the back key.\n"
                 "Exit status: 0 done, 1 a script step failed or the screens cannot be built, 2 usage error,\n"
                 "3 no window possible.\n");
}

bool parse(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return !out.empty();
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--splash") {
            options.splash = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--script") {
            if (!value(options.script)) {
                return false;
            }
        } else if (arg == "--shots") {
            if (!value(options.shots)) {
                return false;
            }
        } else if (arg == "--size") {
            std::string size;
            if (!value(size) || std::sscanf(size.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 320 || options.height < 200 || options.width > 4096 || options.height > 4096) {
                return false;
            }
        } else {
            return false;
        }
    }
    return !(options.headless && options.script.empty());
}

std::optional<std::vector<engine::UiStep>> loadScript(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "velmora: cannot read the script %s\n", path.c_str());
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto steps = engine::parseUiScript(text, &error);
    if (!steps) {
        std::fprintf(stderr, "velmora: the script %s: %s\n", path.c_str(), error.c_str());
    }
    return steps;
}

// The host's services: the desktop channel, the package folder of version updates, quitting.
void installHost()
{
    QM::Market::sharedMarket()->setChannel(
        std::make_shared<QM::QMDesktopChannel>(QM::QMDesktopChannel::optionsFromSettings()));
    const std::string data = engine::FileUtils::shared().writablePath();
    if (!data.empty()) {
        QM::QMUpdate::setPackageFolder(data + "/update");
    }
    // "Quit" in the exit dialog ends the frames; the program then leaves main normally.
    QM::GameExitLayer::setQuitHandler([] { engine::FrameLoop::shared().stop(); });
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
    std::optional<std::vector<engine::UiStep>> steps;
    if (!options.script.empty()) {
        steps = loadScript(options.script);
        if (!steps) {
            return kExitUsage;
        }
    }
    velmora::desktop::installMedia();

    std::unique_ptr<velmora::desktop::DesktopWindow> window;
    engine::Director* director = engine::Director::getInstance();
    if (options.headless) {
        director->setBackend(std::make_unique<engine::HeadlessBackend>());
        director->setFrameSize(static_cast<float>(options.width), static_cast<float>(options.height));
    } else {
        std::string error;
        window = velmora::desktop::DesktopWindow::open(options.width, options.height, &error);
        if (!window) {
            std::fprintf(stderr,
                         "velmora: cannot open a window: %s\n"
                         "velmora: use --script FILE --headless to run without a display\n",
                         error.c_str());
            return kExitNoWindow;
        }
    }
    installHost();

    QM::AppDelegate::Options appOptions;
    appOptions.tableCreator = velmora::desktop::tableCreator();
    appOptions.splash = options.splash;
    QM::AppDelegate app(appOptions);
    if (window) {
        window->onBackground([&app] { app.applicationDidEnterBackground(); });
        window->onForeground([&app] { app.applicationWillEnterForeground(); });
    }
    app.applicationDidFinishLaunching();
    if (director->getRunningScene() == nullptr || director->getRunningScene()->getChildrenCount() == 0) {
        std::fprintf(stderr, "velmora: the first screen cannot be built (set VELMORA_RESOURCES to the resources)\n");
        return kExitFailed;
    }

    int status = kExitOk;
    std::unique_ptr<engine::UiScriptRunner> runner;
    if (steps) {
        engine::UiScriptRunner::Options runOptions;
        runOptions.shotFolder = options.shots;
        runOptions.onStep = [](std::size_t index, const engine::UiStep& step) {
            if (step.kind == engine::UiStep::Kind::Wait) {
                std::fprintf(stderr, "velmora: step %zu: waiting for %s\n", index, step.name.c_str());
            }
        };
        runner = std::make_unique<engine::UiScriptRunner>(std::move(*steps), runOptions);
        runner->attach([&status, &runner](engine::UiScriptRunner::Status result) {
            if (result == engine::UiScriptRunner::Status::Failed) {
                std::fprintf(stderr, "velmora: %s\n", runner->failure().c_str());
                status = kExitFailed;
            } else {
                std::fprintf(stderr, "velmora: the script passed (%zu steps)\n", runner->stepCount());
            }
            engine::Director::getInstance()->end();
            engine::FrameLoop::shared().stop();
        });
    }
    if (window) {
        window->run();
    } else {
        engine::FrameLoop::shared().run();
    }
    QM::Market::sharedMarket()->setChannel(nullptr);
    return status;
}
