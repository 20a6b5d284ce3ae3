#pragma once
// The engine's random numbers: SplitMix64, with an unbiased bounded draw. We use our own generator and draw
// instead of <random>'s distributions because those are not specified bit for bit, and a seeded round must play
// the same on every standard library.
//
// Thread safety: distinct objects: safe; shared objects: unsafe.

#include <cstdint>

namespace velmora::server::game {

class Random
{
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n); n must be at least 1. Rejection of the short last stretch keeps it unbiased.
    std::uint64_t below(std::uint64_t n)
    {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t v = next();
        while (v >= limit) {
            v = next();
        }
        return v % n;
    }

private:
    std::uint64_t state_;
};

} // namespace velmora::server::game
