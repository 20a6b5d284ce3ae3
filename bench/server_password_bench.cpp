// The reference server's password check: one Argon2id verify of a login's digest at the shipped cost (libsodium),
// against the PBKDF2-HMAC-SHA-256 verify at 4,096 rounds that earlier versions shipped (and still check for old
// accounts), measured in the same run. The target for a verify is 20-50 ms on one worker thread: slow enough that a
// stolen database costs an attacker Argon2id's time and memory per guess, fast enough that the two password
// workers serve a crowd of logins. Also: the verifies per second of the two workers together.
//
// Printed: ms per verify of each (median of rounds), their ratio (Argon2id / PBKDF2), the verifies per second of two
// threads, and whether the shipped cost is inside its target.
//
// Run the release build: build/release/bench/server_password_bench

#include "server/core/PasswordHash.h"
#include "server/core/ServerLimits.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using velmora::server::PasswordCost;
using velmora::server::PasswordHash;
using velmora::server::PasswordVerifier;
using Clock = std::chrono::steady_clock;

constexpr const char* kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";
constexpr int kLegacyRounds = 4096;

PasswordVerifier legacyVerifier()
{
    PasswordVerifier v;
    v.legacySalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    v.legacyIterations = kLegacyRounds;
    v.legacyHash.resize(velmora::server::limits::kVerifierBytes);
    PKCS5_PBKDF2_HMAC(kDigest, 32, v.legacySalt.data(), static_cast<int>(v.legacySalt.size()), kLegacyRounds,
                      EVP_sha256(), static_cast<int>(v.legacyHash.size()), v.legacyHash.data());
    return v;
}

// Milliseconds per verify over `count` verifies.
double msPerVerify(const PasswordVerifier& v, int count)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (!PasswordHash::verify(kDigest, v)) {
            std::fprintf(stderr, "server_password_bench: a verify failed\n");
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    const PasswordCost shipped;
    const PasswordVerifier argon = PasswordHash::make(kDigest, shipped);
    const PasswordVerifier legacy = legacyVerifier();
    std::printf("server_password_bench: Argon2id t=%llu m=%zu KiB against PBKDF2-HMAC-SHA-256 at %d rounds\n",
                shipped.passes, shipped.memoryBytes / 1024, kLegacyRounds);

    std::vector<double> argonMs;
    std::vector<double> legacyMs;
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        const double l = msPerVerify(legacy, 20);
        const double a = msPerVerify(argon, 10);
        legacyMs.push_back(l);
        argonMs.push_back(a);
        ratios.push_back(a / l);
        std::printf("  round %d: PBKDF2 %.2f ms, Argon2id %.2f ms, ratio %.1f\n", round + 1, l, a, a / l);
    }

    // The two password workers together.
    const int threads = velmora::server::limits::kPasswordThreads;
    std::atomic<int> done{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                done += PasswordHash::verify(kDigest, argon) ? 1 : 0;
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    const double a = median(argonMs);
    std::printf("Argon2id verify: %.1f ms (target 20-50 ms: %s)\n", a, a >= 20 && a <= 50 ? "inside" : "OUTSIDE");
    std::printf("PBKDF2 verify (baseline): %.2f ms\n", median(legacyMs));
    std::printf("ratio Argon2id / PBKDF2: %.1f (median of rounds)\n", median(ratios));
    std::printf("%d workers: %.0f verifies/s\n", threads, done.load() / seconds);
    return 0;
}
