#include "engine/Scheduler.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace engine {

Scheduler::TimerId Scheduler::schedule(Callback callback, const Options& options)
{
    if (!callback || options.calls == 0) {
        return 0;
    }
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->callback = std::make_shared<Callback>(std::move(callback));
    entry->owner = options.owner;
    entry->interval = std::max(0.0f, options.interval);
    entry->delay = std::max(0.0f, options.delay);
    entry->callsLeft = options.calls;
    entry->paused = options.paused;
    entry->started = entry->delay <= 0.0f;
    TimerId id = entry->id;
    byId_[id] = entry.get();
    // Appending never disturbs an update in progress: it walks by index up to the size it saw when it began.
    entries_.push_back(std::move(entry));
    return id;
}

Scheduler::TimerId Scheduler::scheduleEveryFrame(Callback callback, const void* owner, bool paused)
{
    Options options;
    options.owner = owner;
    options.paused = paused;
    return schedule(std::move(callback), options);
}

Scheduler::TimerId Scheduler::scheduleEvery(Callback callback, float interval, unsigned calls, const void* owner)
{
    Options options;
    options.interval = interval;
    options.calls = calls;
    options.owner = owner;
    return schedule(std::move(callback), options);
}

Scheduler::TimerId Scheduler::scheduleOnce(Callback callback, float delay, const void* owner)
{
    Options options;
    options.delay = delay;
    options.calls = 1;
    options.owner = owner;
    // A one-shot with no delay runs on the next update.
    return schedule(std::move(callback), options);
}

Scheduler::Entry* Scheduler::find(TimerId id)
{
    auto it = byId_.find(id);
    return it == byId_.end() || it->second->dead ? nullptr : it->second;
}

const Scheduler::Entry* Scheduler::find(TimerId id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() || it->second->dead ? nullptr : it->second;
}

void Scheduler::unschedule(TimerId id)
{
    if (Entry* entry = find(id)) {
        entry->dead = true;
        needsSweep_ = true;
        if (updating_ == 0) {
            sweep();
        }
    }
}

void Scheduler::unscheduleAll(const void* owner)
{
    for (auto& entry : entries_) {
        if (entry->owner == owner && !entry->dead) {
            entry->dead = true;
            needsSweep_ = true;
        }
    }
    if (updating_ == 0) {
        sweep();
    }
}

void Scheduler::pause(TimerId id)
{
    if (Entry* entry = find(id)) {
        entry->paused = true;
    }
}

void Scheduler::resume(TimerId id)
{
    if (Entry* entry = find(id)) {
        entry->paused = false;
    }
}

void Scheduler::pauseAll(const void* owner)
{
    for (auto& entry : entries_) {
        if (entry->owner == owner) {
            entry->paused = true;
        }
    }
}

void Scheduler::resumeAll(const void* owner)
{
    for (auto& entry : entries_) {
        if (entry->owner == owner) {
            entry->paused = false;
        }
    }
}

bool Scheduler::isScheduled(TimerId id) const
{
    return find(id) != nullptr;
}

bool Scheduler::isPaused(TimerId id) const
{
    const Entry* entry = find(id);
    return entry != nullptr && entry->paused;
}

std::size_t Scheduler::count() const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry->dead; }));
}

float Scheduler::secondsUntilNextCall() const
{
    float next = std::numeric_limits<float>::infinity();
    for (const auto& entry : entries_) {
        if (entry->dead || entry->paused) {
            continue;
        }
        float left;
        if (!entry->started) {
            left = entry->delay - entry->elapsed;
        } else if (entry->interval <= 0.0f) {
            left = 0.0f;
        } else {
            left = entry->interval - entry->elapsed;
        }
        next = std::min(next, std::max(0.0f, left));
        if (next == 0.0f) {
            break;
        }
    }
    return next;
}

void Scheduler::fire(Entry& entry, float dt)
{
    if (entry.callsLeft != kForever) {
        --entry.callsLeft;
        if (entry.callsLeft == 0) {
            // Marked before the call so that the callback sees itself as ended (and may schedule a successor).
            entry.dead = true;
            needsSweep_ = true;
        }
    }
    // Hold the callable: the callback may unschedule itself, which must not destroy the code that is running.
    std::shared_ptr<Callback> keep = entry.callback;
    (*keep)(dt);
}

void Scheduler::update(float dt)
{
    ++updating_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Entries are never moved while updating_ > 0 (sweeps wait), so the index and the pointer stay valid.
        Entry* entry = entries_[i].get();
        if (entry->dead || entry->paused) {
            continue;
        }
        if (!entry->started) {
            entry->elapsed += dt;
            if (entry->elapsed < entry->delay) {
                continue;
            }
            entry->elapsed -= entry->delay;
            entry->started = true;
            fire(*entry, entry->delay);
            // Time beyond the delay counts towards the first interval, not towards another immediate call.
            if (entry->interval <= 0.0f) {
                entry->elapsed = 0.0f;
            }
            continue;
        }
        if (entry->interval <= 0.0f) {
            fire(*entry, dt);
            continue;
        }
        entry->elapsed += dt;
        // A long frame (a debugger stop, a slow machine) catches up every call that fell due, each standing for
        // one interval, unless the callback ends, pauses or removes itself on the way.
        while (entry->elapsed >= entry->interval && !entry->dead && !entry->paused) {
            entry->elapsed -= entry->interval;
            fire(*entry, entry->interval);
        }
    }
    --updating_;
    if (updating_ == 0 && needsSweep_) {
        sweep();
    }
}

void Scheduler::sweep()
{
    assert(updating_ == 0);
    needsSweep_ = false;
    // Ended entries are taken out first and destroyed last: destroying a callable can release the object it
    // captured, whose destructor may in turn unschedule its own callbacks.
    std::vector<std::unique_ptr<Entry>> ended;
    for (auto& entry : entries_) {
        if (entry->dead) {
            byId_.erase(entry->id);
            ended.push_back(std::move(entry));
        }
    }
    std::erase(entries_, nullptr);
}

void Scheduler::clear()
{
    if (updating_ > 0) {
        for (auto& entry : entries_) {
            entry->dead = true;
        }
        needsSweep_ = true;
        return;
    }
    std::vector<std::unique_ptr<Entry>> ended = std::move(entries_);
    entries_.clear();
    byId_.clear();
}

} // namespace engine
