#pragma once
// RateBudget: how many of something one peer may do per period (a minute unless given), as a bucket that holds at
// most a period's worth and fills again at the same rate. A burst of the whole period's worth passes at once; beyond
// it, one more per (period / count). A budget of 0 never refuses.
//
//   RateBudget chat(30);
//   if (!chat.take(timers.now())) { refuse... }
//
// Thread safety: a plain value; one thread at a time.

#include <chrono>
#include <cstdint>

namespace velmora::server {

class RateBudget
{
public:
    using Duration = std::chrono::milliseconds;

    explicit RateBudget(int perMinute = 0) : RateBudget(perMinute, std::chrono::minutes(1)) {}
    RateBudget(int count, Duration period)
        : perMinute_(count), periodMs_(period.count() > 0 ? static_cast<double>(period.count()) : 1.0),
          tokens_(static_cast<double>(count) * kScale)
    {}

    // One more at `now`: true and counted when the budget has it, false (and nothing counted) when it is spent.
    bool take(Duration now)
    {
        if (perMinute_ <= 0) {
            return true;
        }
        refill(now);
        if (tokens_ < kScale) {
            return false;
        }
        tokens_ -= kScale;
        return true;
    }
    int perMinute() const { return perMinute_; }
    // True when the bucket would be full at `now` (nothing spent in the last period): its owner may be forgotten.
    bool full(Duration now) const
    {
        if (!started_) {
            return true;
        }
        const double refilled =
            tokens_ + static_cast<double>((now - last_).count()) * static_cast<double>(perMinute_) * kScale / periodMs_;
        return refilled >= static_cast<double>(perMinute_) * kScale;
    }

private:
    // Tokens are kept in thousandths so that a slow rate still fills between two calls a few milliseconds apart.
    static constexpr double kScale = 1000.0;

    void refill(Duration now)
    {
        if (!started_) {
            started_ = true;
            last_ = now;
            return;
        }
        const auto elapsed = (now - last_).count();
        if (elapsed <= 0) {
            return;
        }
        last_ = now;
        const double full = static_cast<double>(perMinute_) * kScale;
        tokens_ += static_cast<double>(elapsed) * static_cast<double>(perMinute_) * kScale / periodMs_;
        if (tokens_ > full) {
            tokens_ = full;
        }
    }

    int perMinute_; // the count per period
    double periodMs_;
    double tokens_;
    Duration last_{0};
    bool started_ = false;
};

} // namespace velmora::server
