#pragma once
// The frame scheduler: per-frame callbacks and timed callbacks.
//
// A callback is scheduled with an interval (0 = every frame), a number of calls (kForever by default), and a delay
// before its first call. Each callback can be paused and resumed; a paused callback keeps its progress and does not
// see the time that passed while it was paused. Callbacks can be grouped by an owner pointer (a node, a screen) so
// that everything an object scheduled is paused, resumed or removed with one call.
//
// Re-entrancy: a callback may schedule, unschedule, pause or resume any callback, itself included, while the
// scheduler runs. A callback added during an update first runs on the next update; a callback removed during an
// update is not called again, not even later in the same update. The callable of a running callback stays alive until
// its call returns, even when it unschedules itself.
//
// Thread safety: UI thread only. Other threads hand work to the UI thread through FrameLoop::post or a Wakeup.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler
{
public:
    // Identifies one scheduled callback; 0 is never a valid id.
    using TimerId = std::uint64_t;
    // The callback receives the time in seconds that it stands for: the frame time for per-frame callbacks, the
    // interval (or the delay for the first call) for timed ones.
    using Callback = std::function<void(float dt)>;

    static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

    struct Options
    {
        float interval = 0.0f;     // seconds between calls; 0 = every frame
        unsigned calls = kForever; // total number of calls before the callback ends by itself
        float delay = 0.0f;        // seconds before the first call (0 = first call after one interval)
        bool paused = false;       // start paused
        const void* owner = nullptr;
    };

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    TimerId schedule(Callback callback, const Options& options);
    // Every frame, forever.
    TimerId scheduleEveryFrame(Callback callback, const void* owner = nullptr, bool paused = false);
    // Every `interval` seconds, `calls` times (kForever by default).
    TimerId scheduleEvery(Callback callback, float interval, unsigned calls = kForever, const void* owner = nullptr);
    // Once, after `delay` seconds.
    TimerId scheduleOnce(Callback callback, float delay, const void* owner = nullptr);

    void unschedule(TimerId id);
    void unscheduleAll(const void* owner);
    void pause(TimerId id);
    void resume(TimerId id);
    void pauseAll(const void* owner);
    void resumeAll(const void* owner);

    bool isScheduled(TimerId id) const;
    bool isPaused(TimerId id) const;
    // Number of callbacks that are scheduled (paused ones included).
    std::size_t count() const;
    // Seconds of frame time until the next call of a callback that is not paused: 0 when a per-frame callback runs
    // or one is due; infinity when nothing would run. A loop that skips frames without work asks it.
    float secondsUntilNextCall() const;

    // Runs the callbacks that are due after `dt` more seconds. Called once per frame by the frame loop.
    void update(float dt);

    // Removes every callback (tests use it between cases).
    void clear();

private:
    struct Entry
    {
        TimerId id = 0;
        std::shared_ptr<Callback> callback;
        const void* owner = nullptr;
        float interval = 0.0f;
        float delay = 0.0f;
        float elapsed = 0.0f;
        unsigned callsLeft = kForever;
        bool started = false; // the delay has passed
        bool paused = false;
        bool dead = false;
    };

    Entry* find(TimerId id);
    const Entry* find(TimerId id) const;
    void fire(Entry& entry, float dt);
    void sweep();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<TimerId, Entry*> byId_;
    TimerId nextId_ = 1;
    int updating_ = 0;
    bool needsSweep_ = false;
};

} // namespace engine
