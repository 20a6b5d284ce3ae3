// velmora: the desktop host of the client. It opens an SDL window of 1280 × 800 (resizable), runs the client's start
// sequence (the login screen), and puts the desktop channel behind the host bridge. The mouse is the finger, Escape
// the back key; minimising the window is the host going to the background and restoring it the foreground.
//
//   velmora                          the window, on the login screen
//   velmora --splash                 the splash (the launch video) first
//   velmora --script FILE            runs a UI script (docs/ui-script.md) in the window; the exit status is its result
//   velmora --script FILE --headless the same without a window (no display needed)
//   velmora --quick-play             a guest straight to a private room (the reference server fills it with robots
//                                    when its private_robot_wait_ms says so), past the login screen
//   velmora --autoplay               the table played for the person, by touches as a player makes them
//
// The servers are the ones the deployment settings name (QMSettings: VELMORA_PLATFORM_HOST, ...), or --platform and
// --web.
// Exit status: 0 done (or every script step passed); 1 a script step failed, or the screens cannot be built; 2 a
// usage error; 3 no window can be opened (no display, or a build without SDL).

#include <chrono>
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
#include "common/config/QMSettings.h"
#include "common/ui/GamePromptLayer.h"
#include "host/desktop/AutoPlayer.h"
#include "host/desktop/QuickPlay.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"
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
    bool quickPlay = false;
    bool autoplay = false;
    std::optional<std::string> platform; // HOST:PORT
    std::optional<std::string> web;      // HOST[:PORT]
    std::string script;
    std::string shots;
    int width = 1280;
    int height = 800;
};

void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: velmora [--splash] [--quick-play] [--autoplay] [--script FILE [--headless] [--shots DIR]]\n"
                 "               [--size WxH] [--platform HOST:PORT] [--web HOST[:PORT]]\n"
                 "\n"
                 "The Velmora client in a window, on the login screen.\n"
                 "  --splash        show the splash (the launch video) before the login screen\n"
                 "  --quick-play    log in as a guest and open a private room at once (the reference server\n"
                 "                  fills it with robots when its private_robot_wait_ms is set)\n"
                 "  --autoplay      play the table for the person, by touches as a player makes them\n"
                 "  --script FILE   run a UI script (a JSON list of steps, see docs/ui-script.md); the exit status\n"
                 "                  is 0 when every step passed and 1 at the first that failed\n"
                 "  --headless      with --script: no window (no display needed)\n"
                 "  --shots DIR     where the script's relative screenshot names go (default: the current folder)\n"
                 "  --size WxH      the window's size in pixels (default 1280x800)\n"
                 "  --platform HOST:PORT  the platform server instead of the settings' one\n"
                 "  --web HOST[:PORT]     the web API instead of the settings' one\n"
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
        } else if (arg == "--quick-play") {
            options.quickPlay = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--platform") {
            std::string address;
            const std::size_t colon = value(address) ? address.rfind(':') : std::string::npos;
            if (colon == std::string::npos || colon == 0 || colon + 1 == address.size() ||
                address.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
                return false;
            }
            options.platform = address;
        } else if (arg == "--web") {
            std::string address;
            if (!value(address)) {
                return false;
            }
            options.web = address;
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

// The command line's addresses become the environment's settings, which beat the settings file.
void applyAddresses(const Options& options)
{
    if (options.platform) {
        const std::size_t colon = options.platform->rfind(':');
        ::setenv(QM::QMSettings::kPlatformHost.envName, options.platform->substr(0, colon).c_str(), 1);
        ::setenv(QM::QMSettings::kPlatformPort.envName, options.platform->substr(colon + 1).c_str(), 1);
    }
    if (options.web) {
        std::string web = *options.web;
        for (const std::string scheme : {"http://", "https://"}) {
            if (web.rfind(scheme, 0) == 0) {
                web = web.substr(scheme.size());
            }
        }
        ::setenv(QM::QMSettings::kApiHost.envName, web.c_str(), 1);
        ::setenv(QM::QMSettings::kWebHost.envName, web.c_str(), 1);
    }
    QM::QMSettings::getInstance().reload();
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
    applyAddresses(options);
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

    // Past the login screen to a private room; a refusal is shown over the login screen.
    velmora::desktop::QuickPlay quickPlay(
        [](const std::string& text, bool failed) {
            QM::QMLog::logInfo("velmora: %s", text.c_str());
            if (failed) {
                if (engine::Ptr<QM::GamePromptLayer> prompt = QM::GamePromptLayer::create()) {
                    prompt->showPrompt(text);
                }
            }
        },
        [](unsigned char deskNo) {
            QM::QMGameCreator* games = QM::QMGameCreator::getInstance();
            return games->startGameClient(games->getCurrentGameNameID(), deskNo, true);
        });
    if (options.quickPlay) {
        quickPlay.start();
    }
    velmora::desktop::AutoPlayer autoplay;
    if (options.autoplay) {
        autoplay.start();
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
    autoplay.stop();
    quickPlay.stop();
    // The window is closed: the table's connection goes as the table would leave it, and the readers end before the
    // process does.
    QM::QMRoomLogic* room = QM::QMRoomLogic::getInstance();
    QM::QMPlatformLogic* platform = QM::QMPlatformLogic::getInstance();
    room->close();
    platform->close();
    room->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(5));
    platform->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(5));
    QM::Market::sharedMarket()->setChannel(nullptr);
    return status;
}
