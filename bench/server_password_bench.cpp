// The reference server's password check: one PBKDF2-HMAC-SHA-256 verify of a login's digest at the shipped round
// count, against its floor of bare SHA-256 block compressions. PBKDF2 needs two compressions per round (HMAC with
// its key pads hashed once), so a verify costs at least 2 x rounds blocks: the ratio of the two times, divided by
// the rounds, says how close to that floor it comes.
//
//   BM_Sha256Block        one 64-byte block through SHA-256: the floor
//   BM_VerifyShipped      one verify at the shipped rounds (what each platform or room login costs a worker thread)
//
// Run the release build: build/release/bench/server_password_bench

#include "server/core/PasswordHash.h"
#include "server/core/ServerConfig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using velmora::server::PasswordHash;
using velmora::server::PasswordVerifier;
using velmora::server::Sha256;

constexpr const char* kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

void BM_Sha256Block(benchmark::State& state)
{
    std::uint8_t block[64] = {1, 2, 3};
    for (auto _ : state) {
        Sha256 h;
        h.update(block, sizeof block); // one compression; finish() would add another
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_Sha256Block);

void BM_VerifyShipped(benchmark::State& state)
{
    const int rounds = velmora::server::ServerConfig{}.passwordIterations;
    const PasswordVerifier v =
        PasswordHash::make(kDigest, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, rounds);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasswordHash::verify(kDigest, v));
    }
    state.counters["rounds"] = rounds;
    state.counters["verifies/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyShipped)->Unit(benchmark::kMillisecond);

} // namespace
