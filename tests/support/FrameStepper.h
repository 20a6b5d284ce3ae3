#pragma once
// FrameStepper: runs frames of a frame loop on a manual clock until a condition holds or a frame budget runs out.
//
// Tests never sleep to wait for frames: each runFrame() advances the manual clock by exactly one frame interval.
// Work that arrives from other threads (socket readers, HTTP workers) reaches the UI thread through wake-ups and
// posted tasks, so runUntil() yields the processor between frames to let those threads run, and gives up after
// `maxFrames` frames so that a lost event fails the test instead of hanging it.
//
// Thread safety: UI thread (the test's thread) only.

#include "engine/FrameLoop.h"

#include <cstdint>
#include <thread>

namespace velmora::test {

class FrameStepper
{
public:
    // Frames runUntil() may run by default. Generous: an idle frame costs about a microsecond, and a loopback round
    // trip under a sanitizer can take tens of thousands of them.
    static constexpr std::uint64_t kDefaultBudget = 4'000'000;

    // Installs a fresh manual clock on `loop` (and resumes it if a test left it paused).
    explicit FrameStepper(engine::FrameLoop& loop = engine::FrameLoop::shared()) : loop_(loop)
    {
        loop_.useManualClock();
        loop_.resume();
    }

    // Runs frames until `condition()` is true (tested before the first frame and after each one) or `maxFrames`
    // frames have run. Returns whether the condition held.
    template <class Condition>
    bool runUntil(Condition&& condition, std::uint64_t maxFrames = kDefaultBudget)
    {
        for (std::uint64_t i = 0; i < maxFrames; ++i) {
            if (condition()) {
                return true;
            }
            loop_.runFrame();
            ++frames_;
            std::this_thread::yield();
        }
        return condition();
    }

    // Runs exactly `count` frames.
    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            loop_.runFrame();
            ++frames_;
        }
    }

    std::uint64_t framesRun() const { return frames_; }
    engine::FrameLoop& loop() { return loop_; }

private:
    engine::FrameLoop& loop_;
    std::uint64_t frames_ = 0;
};

} // namespace velmora::test
