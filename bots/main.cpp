// velmora-bot: a headless client of the card game on the client's own libraries (no window, no audio).
//
// Settings (the deployment settings file and the environment, as the client reads them; the command line overrides
// the platform and web addresses):
//   bot_frame_rate / VELMORA_BOT_FRAME_RATE   frames per second of the bot's loop, 10 to 1000 (default 60, as the
//                                             client): messages are handled at frame starts, so a higher rate
//                                             answers sooner (tests and the load run use more)
//   bot_log_level / VELMORA_BOT_LOG_LEVEL     the client's log on standard error: debug, info (default), warning,
//                                             error
// See BotOptions.h for the command line and BotClient.h for the run.

#include "bots/BotClient.h"
#include "bots/BotOptions.h"
#include "bots/BotReport.h"
#include "common/config/AppConfig.h"
#include "common/bridge/Market.h"
#include "host/desktop/QMDesktopChannel.h"
#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "engine/FrameLoop.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitSignal = 4;

constexpr QM::QMSettings::Name kFrameRateSetting{"bot_frame_rate", "VELMORA_BOT_FRAME_RATE"};
constexpr QM::QMSettings::Name kLogLevelSetting{"bot_log_level", "VELMORA_BOT_LOG_LEVEL"};
constexpr std::int64_t kDefaultFrameRate = 60;
// A reader that does not end within this long after its connection was closed is left to the process exit.
constexpr auto kReaderEndWait = std::chrono::seconds(5);
// Between frames while a move waits for the server's answer.
constexpr auto kPollWhileAwaiting = std::chrono::microseconds(100);

volatile std::sig_atomic_t gSignal = 0;

extern "C" void onSignal(int signal)
{
    gSignal = signal;
}

QM::QMLog::Level logLevel(const std::string& name)
{
    if (name == "debug") {
        return QM::QMLog::Debug;
    }
    if (name == "warning") {
        return QM::QMLog::Warning;
    }
    if (name == "error") {
        return QM::QMLog::Error;
    }
    return QM::QMLog::Info;
}

// The command line's addresses become the environment's settings, which beat the settings file.
void applyOverrides(const velmora::bot::BotOptions& options)
{
    if (options.platformHost) {
        ::setenv(QM::QMSettings::kPlatformHost.envName, options.platformHost->c_str(), 1);
        ::setenv(QM::QMSettings::kPlatformPort.envName, std::to_string(*options.platformPort).c_str(), 1);
    }
    if (options.webHost) {
        ::setenv(QM::QMSettings::kApiHost.envName, options.webHost->c_str(), 1);
        ::setenv(QM::QMSettings::kWebHost.envName, options.webHost->c_str(), 1);
    }
    QM::QMSettings::getInstance().reload();
}

// The frame loop at its frame rate, except while a move of the bot waits for the server's next table message: then
// frames follow each other closely, so that the answer is handled (and its delay measured) when it arrives rather
// than at the next frame of the rate. The waits are short, so this costs little.
void runFrames(engine::FrameLoop& loop, const velmora::bot::BotClient& client, double interval)
{
    using namespace std::chrono;
    const auto step = duration_cast<steady_clock::duration>(duration<double>(interval));
    auto next = steady_clock::now();
    while (!loop.stopRequested() && !client.done()) {
        loop.runFrame();
        if (client.awaitingTableMessage()) {
            std::this_thread::sleep_for(kPollWhileAwaiting);
            next = steady_clock::now(); // the rate's frames go on from here
            continue;
        }
        next += step;
        const auto now = steady_clock::now();
        if (next < now) {
            next = now; // a slow frame does not make the following ones rush
        } else {
            std::this_thread::sleep_until(next);
        }
    }
}

void closeConnections()
{
    QM::QMRoomLogic* room = QM::QMRoomLogic::getInstance();
    QM::QMPlatformLogic* platform = QM::QMPlatformLogic::getInstance();
    room->close();
    platform->close();
    room->socketLogic().connection().waitForReaderEnd(kReaderEndWait);
    platform->socketLogic().connection().waitForReaderEnd(kReaderEndWait);
}

} // namespace

int main(int argc, char** argv)
{
    // A peer that closes its end must never kill the bot: writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* environmentPassword = std::getenv(velmora::bot::kPasswordEnvironment);
    velmora::bot::BotOptionsResult parsed = velmora::bot::parseBotOptions(
        arguments, environmentPassword != nullptr ? std::optional<std::string>(environmentPassword) : std::nullopt);
    if (!parsed.options) {
        std::fprintf(stderr, "velmora-bot: %s\n", parsed.error.c_str());
        return kExitUsage;
    }
    if (parsed.options->help) {
        std::fputs(velmora::bot::botUsage().c_str(), stdout);
        return 0;
    }
    std::string passwordError;
    if (!velmora::bot::loadPasswordFile(*parsed.options, std::cin, passwordError)) {
        std::fprintf(stderr, "velmora-bot: %s\n", passwordError.c_str());
        return kExitUsage;
    }
    const velmora::bot::BotOptions& options = *parsed.options;

    applyOverrides(options);
    QM::QMSettings& settings = QM::QMSettings::getInstance();
    QM::QMLog::setMinimumLevel(logLevel(settings.getString(kLogLevelSetting, "info")));
    const std::int64_t frameRate = settings.getInt64(kFrameRateSetting, kDefaultFrameRate, 10, 1000);

    // The host's services: the desktop channel answers the guest serial (kept in the data folder); no voice device.
    QM::QMDesktopChannel::Options channel;
    channel.voice = nullptr;
    QM::Market::sharedMarket()->setChannel(std::make_shared<QM::QMDesktopChannel>(channel));
    // The one game this client carries, as the start sequence registers it.
    QM::QMGameCreator::getInstance()->addGame(QM::AppConfig::kGameNameId, QM::QMGameCreator::GAMETYPE_CARD, {});

    engine::FrameLoop& loop = engine::FrameLoop::shared();
    loop.setFrameInterval(1.0 / static_cast<double>(frameRate));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    velmora::bot::BotReport report(options.json, stdout);
    velmora::bot::BotClient client(options, report);
    loop.addFrameListener([&client](float) {
        if (gSignal != 0 && !client.done()) {
            client.fail("stopped by signal " + std::to_string(static_cast<int>(gSignal)), kExitSignal);
        }
    });
    loop.scheduler().scheduleOnce(
        [&client, &options](float) {
            client.fail("time-out after " + std::to_string(options.timeoutSeconds) + " s",
                        velmora::bot::BotClient::kExitTimeout);
        },
        static_cast<float>(options.timeoutSeconds));

    client.start();
    runFrames(loop, client, 1.0 / static_cast<double>(frameRate));
    const int code = client.exitCode();
    closeConnections();
    return code;
}
