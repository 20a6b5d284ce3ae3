#pragma once
// The frame loop: the one place where UI-thread time advances.
//
// Each frame, in this order:
//   1. the Wakeups that other threads raised since the last frame run their UI-thread handlers;
//   2. the tasks posted from other threads (FrameLoop::post) run, in the order they were posted;
//   3. the scheduler runs the callbacks that are due;
//   4. the frame listeners run (the director draws here).
//
// On the wall clock, run() makes frames at the frame interval (1/60 s by default) until stop(). Under a ManualClock
// (tests) every runFrame() advances the clock by exactly one frame interval and runs one frame, so timers and
// time-outs are deterministic and a test never sleeps.
//
// pause()/resume() stop and restart the frames while the host is in the background: no callback runs while paused,
// and the first frame after resume() does not see the time spent paused.
//
// Thread safety: post() and Wakeup::raise() are safe from any thread; everything else is UI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Clock.h"
#include "engine/Scheduler.h"

namespace engine {

class Wakeup;

class FrameLoop
{
public:
    using ListenerId = std::uint64_t;

    // The process-wide loop (wall clock until a test installs a manual one); in a client context (ClientContext),
    // that client's own loop.
    static FrameLoop& shared();
    // The process-wide loop whatever context is current (services shared by every client deliver on it).
    static FrameLoop& application();

    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() { return *clock_; }

    // Replaces the clock. Installing a ManualClock makes runFrame() advance it by one interval per call.
    void setClock(std::shared_ptr<Clock> clock);
    // Installs a fresh ManualClock and returns it (tests).
    ManualClock& useManualClock();

    void setFrameInterval(double seconds);
    double frameInterval() const { return interval_; }

    // Runs one frame. Returns false (and does nothing) while paused.
    bool runFrame();
    // Runs frames until `seconds` of clock time have passed (manual clock: exactly ceil(seconds / interval) frames).
    void runFor(double seconds);
    // Runs `count` frames.
    void runFrames(int count);

    // Runs frames on the wall clock until stop() is called (from a frame or another thread). Returns 0.
    int run();
    void stop();
    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }

    void pause();
    void resume();
    bool paused() const { return paused_; }

    // Runs `task` on the UI thread at the start of the next frame. Safe from any thread.
    void post(std::function<void()> task);

    // Called at the end of each frame with the frame time. UI thread only; a listener may remove itself.
    ListenerId addFrameListener(std::function<void(float dt)> listener);
    void removeFrameListener(ListenerId id);

    // Whether the next frame has work waiting for it: a raised wake-up or a posted task. A program that runs frames
    // only when needed (the load driver's clients) asks this and the scheduler's secondsUntilNextCall() after each
    // frame. UI thread.
    bool hasPendingWork();

    std::uint64_t frameCount() const { return frames_; }
    // Seconds of frame time since the loop started (the sum of every frame's dt).
    double elapsed() const { return elapsed_; }

private:
    friend class Wakeup;
    void addWakeup(Wakeup* wakeup);
    void removeWakeup(Wakeup* wakeup);
    void runWakeups();
    void runPosted();

    Scheduler scheduler_;
    std::shared_ptr<Clock> clock_;
    double interval_ = 1.0 / 60.0;
    double lastTime_ = -1.0;
    double elapsed_ = 0.0;
    std::uint64_t frames_ = 0;
    bool paused_ = false;
    std::atomic<bool> stopRequested_{false};

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> running_;

    std::vector<Wakeup*> wakeups_; // null slots are removed ones, compacted after each frame's pass
    bool wakeupsDirty_ = false;

    struct Listener
    {
        ListenerId id;
        std::shared_ptr<std::function<void(float)>> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextListenerId_ = 1;
};

// A cross-thread wake-up of the UI thread. Any thread may raise() it; at the start of the next frame the loop runs
// the UI-thread handler once, however many times it was raised. A raise() that happens while the handler runs is
// not lost: the flag is cleared before the handler is called, so it makes the handler run again on the next frame.
// raise() never blocks and never allocates, so a socket reader may call it for every message it queues.
//
// Lifetime: construct and destroy on the UI thread. The owner must make sure that no other thread calls raise()
// once destruction has begun (a connection joins its reader first).
class Wakeup
{
public:
    explicit Wakeup(std::function<void()> handler, FrameLoop& loop = FrameLoop::shared());
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void raise() noexcept { pending_.store(true, std::memory_order_release); }
    bool pending() const noexcept { return pending_.load(std::memory_order_acquire); }

private:
    friend class FrameLoop;
    std::atomic<bool> pending_{false};
    std::function<void()> handler_;
    FrameLoop& loop_;
};

} // namespace engine
