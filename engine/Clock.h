#pragma once
// Time sources of the frame loop.
//
// The desktop host and the bots run frames on the wall clock; tests install a ManualClock so that every timer,
// action, countdown and time-out advances only when the test steps a frame. No test sleeps to wait for a frame.
//
// Thread safety: WallClock is safe from any thread. ManualClock is read and advanced on the UI thread only.

namespace engine {

class Clock
{
public:
    virtual ~Clock() = default;
    // Monotonic time in seconds since an arbitrary origin.
    virtual double now() const = 0;
    // True for a clock that only moves when told to (the frame loop then advances it by one frame per frame).
    virtual bool isManual() const { return false; }
};

class WallClock final : public Clock
{
public:
    double now() const override;
};

class ManualClock final : public Clock
{
public:
    double now() const override { return now_; }
    bool isManual() const override { return true; }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0.0;
};

} // namespace engine
