#include "common/config/AppLifecycle.h"

#include "base/QMLog.h"
#include "engine/ClientContext.h"
#include "engine/Configuration.h"
#include "engine/FrameLoop.h"

#include <utility>

namespace QM {

AppLifecycle& AppLifecycle::shared()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        // One of several clients in a load driver: its foreground callback and its frame loop are its own.
        return client->instance<AppLifecycle>(
            [] { return new AppLifecycle(engine::FrameLoop::shared(), engine::Configuration::shared()); },
            [](AppLifecycle* lifecycle) { delete lifecycle; });
    }
    static AppLifecycle instance(engine::FrameLoop::application(), engine::Configuration::shared());
    return instance;
}

AppLifecycle::AppLifecycle(engine::FrameLoop& loop, engine::Configuration& configuration)
    : loop_(loop), configuration_(configuration)
{}

AppLifecycle::CallbackId AppLifecycle::installForegroundCallback(ForegroundCallback callback)
{
    callback_ = std::move(callback);
    callbackId_ = nextId_++;
    return callbackId_;
}

void AppLifecycle::uninstallForegroundCallback(CallbackId id)
{
    if (id != 0 && id == callbackId_) {
        callback_ = nullptr;
        callbackId_ = 0;
    }
}

void AppLifecycle::enterBackground()
{
    loop_.pause();
    if (music_ != nullptr) {
        music_->pauseBackgroundMusic();
    }
    configuration_.setBool("bEnterBackground", true);
}

void AppLifecycle::enterForeground()
{
    loop_.resume();
    if (music_ != nullptr && music_->isMusicOn()) {
        music_->resumeBackgroundMusic();
    }
    QMLog::logDebug("+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++");
    configuration_.setBool("bEnterBackground", false);
    if (callback_) {
        // A copy runs, so the callback may install another (or uninstall itself) while it runs.
        ForegroundCallback callback = callback_;
        callback();
    }
}

} // namespace QM
