/*
 * Turns a seed, key and divisor into a check code by one of two rules, and draws random seeds
 * until the chosen rule gives a code other than 0xFFFFFFFF.
 */
#include "server/net/CheckCode.h"

namespace velmora::server {

std::uint32_t CheckCode::platformCode(std::uint32_t seed, std::int64_t key, std::int64_t divisor)
{
    // The subtraction wraps as the client's does (done unsigned), so that no key overflows it.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)) -
                                                      static_cast<std::uint64_t>(key));
    // Seed 10, key 25 and divisor 4 give -15 / 4 = -3, returned as 0xFFFFFFFD.
    const std::int64_t quotient = difference / (divisor > 0 ? divisor : 1);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(quotient) & 0xFFFFFFFFu);
}

std::uint32_t CheckCode::roomCode(std::uint32_t seed, std::int64_t key, std::int64_t divisor)
{
    const auto low = static_cast<std::uint32_t>(key);
    // Tested after the cut to 32 bits: a divisor of 2^32 would otherwise divide by zero.
    const auto d = static_cast<std::uint32_t>(divisor) == 0 ? 1u : static_cast<std::uint32_t>(divisor);
    return static_cast<std::uint32_t>(seed - low) / d;
}

std::uint32_t CheckCode::of(CheckRule rule, std::uint32_t seed, std::int64_t key, std::int64_t divisor)
{
    return rule == CheckRule::Platform ? platformCode(seed, key, divisor) : roomCode(seed, key, divisor);
}

std::uint32_t CheckCode::chooseSeed(std::mt19937_64& rng, CheckRule rule, std::int64_t key, std::int64_t divisor)
{
    while (true) {
        const auto seed = static_cast<std::uint32_t>(rng());
        // For the platform rule with key 25 and divisor 4, seeds 18 to 21 give -1 and are drawn
        // again.
        if (of(rule, seed, key, divisor) != 0xFFFFFFFFu) {
            return seed;
        }
    }
}

} // namespace velmora::server
