#pragma once
// PasswordWorker: the password work of the servers away from the servers' thread. Checking a login's digest against
// its stored verifier, and making the verifier of a new account or guest secret, cost PBKDF2's rounds by design
// (milliseconds each); done on the one thread that serves every connection, each login would hold every table up
// for that long. The work runs on threads of its own, and its result comes back on the servers' thread through the
// io_context's queue, never inside the call that asked for it.
//
//   passwords.verify(digest, verifier, [link](bool right) { ... });   // on the servers' thread, later
//
// Inline mode (0 threads) does the work inside the call, and still delivers the result from the io_context's queue:
// for single-threaded harnesses (the fuzz target), which then poll the io_context.
//
// The secrets handed in are wiped once their work is done; results carry no secret (a verifier is none).
//
// Thread safety: verify() and make() from the servers' thread (the callbacks run there); join() from the thread that
// owns the server, once the servers' thread no longer asks for work.
// Lifetime: the io_context must outlive the worker. After join() (or the destructor) no result is queued any more;
// results already queued run when the io_context is next run or polled, so whatever their callbacks use must live
// until then (VelmoraServer polls the io_context after joining, while every server still exists).

#include "server/core/PasswordHash.h"

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::server {

class PasswordWorker
{
public:
    // `threads` 0 = inline mode.
    PasswordWorker(asio::io_context& io, int threads);
    PasswordWorker(const PasswordWorker&) = delete;
    PasswordWorker& operator=(const PasswordWorker&) = delete;
    ~PasswordWorker();

    // `done(right)`: whether `secret` matches `verifier`.
    void verify(std::string secret, PasswordVerifier verifier, std::function<void(bool)> done);
    // `done(verifier)`: the verifier of `secret` with `salt` and `iterations`.
    void make(std::string secret, std::vector<std::uint8_t> salt, int iterations,
              std::function<void(PasswordVerifier)> done);

    // Waits for the work already asked for; its results are queued on the io_context.
    void join();

private:
    void run(std::function<void()> work);

    asio::io_context& io_;
    std::unique_ptr<asio::thread_pool> pool_; // null in inline mode
};

} // namespace velmora::server
