#include "engine/FrameLoop.h"

#include "engine/ClientContext.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace engine {

FrameLoop& FrameLoop::shared()
{
    if (ClientContext* client = ClientContext::current()) {
        return client->instance<FrameLoop>([] { return new FrameLoop(); }, [](FrameLoop* loop) { delete loop; });
    }
    return application();
}

FrameLoop& FrameLoop::application()
{
    // Never destroyed: singletons made on first use (sessions, connections) may still unschedule from it at exit.
    static FrameLoop* instance = new FrameLoop();
    return *instance;
}

FrameLoop::FrameLoop() : clock_(std::make_shared<WallClock>()) {}

FrameLoop::~FrameLoop() = default;

void FrameLoop::setClock(std::shared_ptr<Clock> clock)
{
    clock_ = clock ? std::move(clock) : std::make_shared<WallClock>();
    lastTime_ = -1.0;
}

ManualClock& FrameLoop::useManualClock()
{
    auto manual = std::make_shared<ManualClock>();
    ManualClock& ref = *manual;
    setClock(std::move(manual));
    return ref;
}

void FrameLoop::setFrameInterval(double seconds)
{
    if (seconds > 0.0) {
        interval_ = seconds;
    }
}

bool FrameLoop::runFrame()
{
    if (paused_) {
        return false;
    }
    float dt;
    if (clock_->isManual()) {
        static_cast<ManualClock&>(*clock_).advance(interval_);
        dt = static_cast<float>(interval_);
        lastTime_ = clock_->now();
    } else {
        double now = clock_->now();
        // The first frame (and the first after a resume) stands for one interval, not for the time before it.
        dt = lastTime_ < 0.0 ? static_cast<float>(interval_) : static_cast<float>(now - lastTime_);
        lastTime_ = now;
    }
    ++frames_;
    elapsed_ += dt;

    runWakeups();
    runPosted();
    scheduler_.update(dt);

    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        auto fn = listeners_[i].fn; // a listener may remove itself (or others) while it runs
        if (fn) {
            (*fn)(dt);
        }
    }
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
    return true;
}

void FrameLoop::runFor(double seconds)
{
    const int frames = static_cast<int>(std::ceil(seconds / interval_ - 1e-9));
    runFrames(frames);
}

void FrameLoop::runFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        runFrame();
    }
}

int FrameLoop::run()
{
    using namespace std::chrono;
    stopRequested_.store(false, std::memory_order_release);
    auto next = steady_clock::now();
    while (!stopRequested()) {
        const auto step = duration_cast<steady_clock::duration>(duration<double>(interval_));
        next += step;
        if (!paused_) {
            runFrame();
        } else {
            // Background: no frames; keep the posted tasks waiting, but react to stop() promptly.
            lastTime_ = -1.0;
        }
        auto now = steady_clock::now();
        if (next < now) {
            next = now; // a slow frame does not make the following ones rush
        } else {
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

void FrameLoop::stop()
{
    stopRequested_.store(true, std::memory_order_release);
}

void FrameLoop::pause()
{
    paused_ = true;
}

void FrameLoop::resume()
{
    if (paused_) {
        paused_ = false;
        lastTime_ = -1.0;
    }
}

void FrameLoop::post(std::function<void()> task)
{
    if (!task) {
        return;
    }
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(task));
}

bool FrameLoop::hasPendingWork()
{
    for (const Wakeup* w : wakeups_) {
        if (w != nullptr && w->pending()) {
            return true;
        }
    }
    std::lock_guard lock(postMutex_);
    return !posted_.empty();
}

void FrameLoop::runPosted()
{
    {
        std::lock_guard lock(postMutex_);
        if (posted_.empty()) {
            return;
        }
        running_.swap(posted_);
    }
    // Tasks posted while these run wait for the next frame.
    for (auto& task : running_) {
        task();
    }
    running_.clear();
}

FrameLoop::ListenerId FrameLoop::addFrameListener(std::function<void(float dt)> listener)
{
    ListenerId id = nextListenerId_++;
    listeners_.push_back({id, std::make_shared<std::function<void(float)>>(std::move(listener))});
    return id;
}

void FrameLoop::removeFrameListener(ListenerId id)
{
    for (auto& l : listeners_) {
        if (l.id == id) {
            l.fn.reset();
        }
    }
}

void FrameLoop::addWakeup(Wakeup* wakeup)
{
    wakeups_.push_back(wakeup);
}

void FrameLoop::removeWakeup(Wakeup* wakeup)
{
    for (auto& slot : wakeups_) {
        if (slot == wakeup) {
            slot = nullptr;
            wakeupsDirty_ = true;
        }
    }
}

void FrameLoop::runWakeups()
{
    // Index loop: a handler may create or destroy Wakeups (a new slot is appended, a removed one becomes null).
    for (std::size_t i = 0; i < wakeups_.size(); ++i) {
        Wakeup* w = wakeups_[i];
        if (w != nullptr && w->pending_.exchange(false, std::memory_order_acq_rel)) {
            if (w->handler_) {
                w->handler_();
            }
        }
    }
    if (wakeupsDirty_) {
        std::erase(wakeups_, nullptr);
        wakeupsDirty_ = false;
    }
}

Wakeup::Wakeup(std::function<void()> handler, FrameLoop& loop) : handler_(std::move(handler)), loop_(loop)
{
    loop_.addWakeup(this);
}

Wakeup::~Wakeup()
{
    loop_.removeWakeup(this);
}

} // namespace engine
