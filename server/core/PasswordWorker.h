#pragma once
// PasswordWorker: the password work of the servers away from the servers' thread. Checking a login's digest against
// its stored verifier, and making the verifier of a new account or guest secret, cost Argon2id's time and memory by
// design (tens of milliseconds each); done on the one thread that serves every connection, each login would hold
// every table up for that long. The work runs on threads of its own, and its result comes back on the servers'
// thread through the io_context's queue, never inside the call that asked for it.
//
//   passwords.verify(link.remoteAddress(), digest, verifier, [link](bool right) { ... });   // later, same thread
//
// Fairness: each job names who asked (the client's address). Jobs wait in one queue per name and the threads take
// the names in turn, so that a flood of logins from one address delays the others by about one job per thread;
// a name may have at most `maxPerKey` jobs waiting or running (0 = no limit), and a job beyond that is refused (the
// call returns false and `done` is never called).
//
// Inline mode (0 threads) does the work inside the call, and still delivers the result from the io_context's queue:
// for single-threaded harnesses (the fuzz target), which then poll the io_context.
//
// The secrets handed in are wiped once their work is done; results carry no secret (a verifier is none).
//
// Thread safety: verify(), make() and the counters from the servers' thread (the callbacks run there); join() from
// the thread that owns the server, once the servers' thread has stopped.
// Lifetime: the io_context must outlive the worker. join() hands every waiting job to the threads and waits for them
// all; their results are queued on the io_context and run when it is next run or polled, so whatever their
// callbacks use must live until then (VelmoraServer polls the io_context after joining, while every server still
// exists). After join() nothing more is started.

#include "server/core/PasswordHash.h"

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora::server {

class PasswordWorker
{
public:
    // `threads` 0 = inline mode; `maxPerKey` 0 = no limit per name.
    PasswordWorker(asio::io_context& io, int threads, std::size_t maxPerKey);
    PasswordWorker(const PasswordWorker&) = delete;
    PasswordWorker& operator=(const PasswordWorker&) = delete;
    ~PasswordWorker();

    // `done(right)`: whether `secret` matches `verifier`. False when `key` has too many jobs already.
    bool verify(const std::string& key, std::string secret, PasswordVerifier verifier, std::function<void(bool)> done);
    // `done(verifier)`: a new verifier of `secret` at `cost`. False when `key` has too many jobs already.
    bool make(const std::string& key, std::string secret, PasswordCost cost,
              std::function<void(PasswordVerifier)> done);

    // Jobs waiting for a thread, and jobs handed to a thread since the start.
    std::size_t waiting() const { return turns_->waitingCount; }
    std::uint64_t started() const { return turns_->started; }
    // The names of the last jobs handed to a thread, oldest first (at most kHistory): the order of the turns.
    static constexpr std::size_t kHistory = 64;
    const std::deque<std::string>& recentStarts() const { return turns_->history; }

    // Starts every waiting job, waits for them all; their results are queued on the io_context.
    void join();

private:
    // The job's work on a thread; it queues its own result, which calls Turns::finished().
    using Work = std::function<void()>;

    // Who waits and who runs. Shared with the queued results, which may run after the worker is gone.
    struct Turns
    {
        asio::thread_pool* pool = nullptr; // null in inline mode and once joined
        int threads = 0;
        std::size_t maxPerKey = 0;
        std::map<std::string, std::deque<Work>> waiting;
        std::deque<std::string> order;           // the names with waiting jobs, in the order they take turns
        std::map<std::string, std::size_t> jobs; // jobs waiting or running, per name
        std::size_t waitingCount = 0;
        int running = 0;
        std::uint64_t started = 0;
        std::deque<std::string> history;
        bool joined = false;

        void startWaiting();
        void finished(const std::string& key);
    };

    bool submit(const std::string& key, Work work);

    asio::io_context& io_;
    std::unique_ptr<asio::thread_pool> pool_; // null in inline mode
    std::shared_ptr<Turns> turns_;
};

} // namespace velmora::server
