#pragma once
// The check code of a connection, derived from the seed of the server's connect message by the client's own rule,
// and the seeds the server hands out.
//
//   platform connection: (signed 64-bit seed - key) / divisor, truncating, low 32 bits
//   room connection:     (seed - low 32 bits of key) / divisor, all in unsigned 32-bit arithmetic
//
// A seed whose code comes out as 0xFFFFFFFF is never handed out: the client reads -1 as "no handshake yet" and would
// send nothing on that connection.
//
// Thread safety: stateless functions.

#include <cstdint>
#include <random>

namespace velmora::server {

enum class CheckRule
{
    Platform,
    Room,
};

class CheckCode
{
public:
    static std::uint32_t platformCode(std::uint32_t seed, std::int64_t key, std::int64_t divisor);
    static std::uint32_t roomCode(std::uint32_t seed, std::int64_t key, std::int64_t divisor);
    static std::uint32_t of(CheckRule rule, std::uint32_t seed, std::int64_t key, std::int64_t divisor);

    // A random seed whose code is not 0xFFFFFFFF.
    static std::uint32_t chooseSeed(std::mt19937_64& rng, CheckRule rule, std::int64_t key, std::int64_t divisor);
};

} // namespace velmora::server
