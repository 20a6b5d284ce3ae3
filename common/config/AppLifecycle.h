#pragma once
// The application's reactions to the host going to the background and coming back, and the foreground callback.
//
// Background: the frame loop pauses, the background music pauses, and the configuration value "bEnterBackground"
// becomes true (the socket readers read it). Foreground: the loop resumes, the music resumes when the music switch
// is on, a debug line of 69 "+" is logged, "bEnterBackground" becomes false, and the installed foreground callback
// (if any) runs.
//
// The foreground callback: at most one is installed; installing replaces the old one. The screen that is shown
// installs its own (the lobby re-checks the head picture, the table asks for its state). A screen must remove its
// callback when it goes (uninstallForegroundCallback with the id it got), because the callback captures the screen:
// the removal only clears the callback when it is still that screen's, so a later screen's callback stays.
//
// Thread safety: UI thread only (the host's pause and resume arrive on it).

#include <cstdint>
#include <functional>

namespace engine {
class Configuration;
class FrameLoop;
} // namespace engine

namespace QM {

class AppLifecycle
{
public:
    // The background music, as the lifecycle needs it (the audio engine implements it).
    class IBackgroundMusic
    {
    public:
        virtual ~IBackgroundMusic() = default;
        virtual void pauseBackgroundMusic() = 0;
        virtual void resumeBackgroundMusic() = 0;
        // The player's music switch.
        virtual bool isMusicOn() const = 0;
    };

    using ForegroundCallback = std::function<void()>;
    // Identifies one installation; 0 is never given out.
    using CallbackId = std::uint64_t;

    // The process-wide lifecycle over the shared frame loop and configuration.
    static AppLifecycle& shared();

    // `loop` and `configuration` must outlive this object.
    AppLifecycle(engine::FrameLoop& loop, engine::Configuration& configuration);

    // Replaces the installed callback (an empty one uninstalls). Returns the id of this installation.
    CallbackId installForegroundCallback(ForegroundCallback callback);
    // Clears the callback if the installation `id` is still the current one; otherwise does nothing.
    void uninstallForegroundCallback(CallbackId id);
    bool hasForegroundCallback() const { return static_cast<bool>(callback_); }

    // `music` must stay valid until it is replaced (null: no music control).
    void setBackgroundMusic(IBackgroundMusic* music) { music_ = music; }

    void enterBackground();
    void enterForeground();

private:
    engine::FrameLoop& loop_;
    engine::Configuration& configuration_;
    IBackgroundMusic* music_ = nullptr;
    ForegroundCallback callback_;
    CallbackId callbackId_ = 0;
    CallbackId nextId_ = 1;
};

} // namespace QM
