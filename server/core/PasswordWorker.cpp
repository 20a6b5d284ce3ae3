/*
 * Queues password jobs per name and feeds them to a thread pool in turn. verify() and make() wrap
 * the hashing in a Work and submit() it; the Work runs on a pool thread and posts its result to
 * the io_context, where Turns::finished() frees the slot and starts the next job before the
 * caller's callback runs. The counters and queues in Turns are touched from the servers' thread,
 * not by the pool threads, and so carry no lock.
 */
#include "server/core/PasswordWorker.h"

#include "server/core/EventTurn.h"

#include <asio/post.hpp>

#include <cstring>
#include <utility>

namespace velmora::server {

namespace {

void wipe(std::string& secret)
{
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

PasswordWorker::PasswordWorker(asio::io_context& io, int threads, std::size_t maxPerKey)
    : io_(io), pool_(threads > 0 ? std::make_unique<asio::thread_pool>(static_cast<std::size_t>(threads)) : nullptr),
      turns_(std::make_shared<Turns>())
{
    // Turns borrows the pool. The destructor's join() sets this pointer to null before the pool
    // goes, so a result that runs later finds nothing to start.
    turns_->pool = pool_.get();
    turns_->threads = threads;
    turns_->maxPerKey = maxPerKey;
}

PasswordWorker::~PasswordWorker()
{
    join();
}

void PasswordWorker::join()
{
    Turns& t = *turns_;
    t.joined = true;
    t.pool = nullptr; // nothing takes turns any more: every waiting job goes to the threads now
    if (!pool_) {
        return;
    }
    // These jobs bypass `running` and the turns; the pool queues them itself, and pool_->join()
    // returns once they are done.
    for (auto& [key, works] : t.waiting) {
        for (Work& w : works) {
            ++t.started;
            asio::post(*pool_, std::move(w));
        }
    }
    t.waiting.clear();
    t.order.clear();
    t.waitingCount = 0;
    pool_->join();
}

bool PasswordWorker::submit(const std::string& key, Work work)
{
    Turns& t = *turns_;
    std::size_t& jobs = t.jobs[key];
    if ((t.maxPerKey > 0 && jobs >= t.maxPerKey) || t.joined) {
        // The lookup above created an entry for an unknown name; a refusal must not leave it in
        // the map.
        if (jobs == 0) {
            t.jobs.erase(key);
        }
        return false;
    }
    ++jobs;
    if (!pool_) {
        ++t.started;
        work(); // inline: the result is queued on the io_context all the same
        return true;
    }
    std::deque<Work>& queue = t.waiting[key];
    // A name enters `order` when its queue stops being empty, so it stands there once however many
    // jobs it has. startWaiting() relies on this when it looks the name up.
    if (queue.empty()) {
        t.order.push_back(key);
    }
    queue.push_back(std::move(work));
    ++t.waitingCount;
    t.startWaiting();
    return true;
}

// One thread, jobs A1, A2, A3, then B1: A1 starts at once, `order` becomes [A, B], and the rest
// run as A2, B1, A3.
void PasswordWorker::Turns::startWaiting()
{
    while (pool != nullptr && running < threads && !order.empty()) {
        const std::string key = std::move(order.front());
        order.pop_front();
        const auto it = waiting.find(key);
        Work work = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty()) {
            waiting.erase(it);
        } else {
            order.push_back(key); // its next job waits for the other names' turns
        }
        --waitingCount;
        ++running;
        ++started;
        history.push_back(key);
        if (history.size() > kHistory) {
            history.pop_front();
        }
        asio::post(*pool, std::move(work));
    }
}

void PasswordWorker::Turns::finished(const std::string& key)
{
    const auto it = jobs.find(key);
    if (it != jobs.end() && --it->second == 0) {
        jobs.erase(it);
    }
    // Inline jobs and those posted by join() were never counted in `running`, so it may be 0 here
    // already.
    if (running > 0) {
        --running;
    }
    startWaiting();
}

bool PasswordWorker::verify(const std::string& key, std::string secret, PasswordVerifier verifier,
                            std::function<void(bool)> done)
{
    // std::function needs a copyable callable. Sharing one string means that copies of the job do
    // not copy the secret, and a single wipe reaches it.
    auto shared = std::make_shared<std::string>(std::move(secret));
    const bool taken =
        submit(key, [&io = io_, turns = turns_, key, shared, verifier = std::move(verifier), done = std::move(done)]() {
            const bool right = PasswordHash::verify(*shared, verifier);
            wipe(*shared);
            asio::post(io, [turns, key, done, right] {
                // Before done(), so that a callback asking for another job under this name finds
                // its slot free.
                turns->finished(key);
                done(right);
            });
        });
    if (!taken) {
        wipe(*shared); // a job that was taken wipes it once its work is done
    }
    return taken;
}

bool PasswordWorker::make(const std::string& key, std::string secret, PasswordCost cost,
                          std::function<void(PasswordVerifier)> done)
{
    auto shared = std::make_shared<std::string>(std::move(secret));
    const bool taken = submit(key, [&io = io_, turns = turns_, key, shared, cost, done = std::move(done)]() {
        PasswordVerifier v = PasswordHash::make(*shared, cost);
        wipe(*shared);
        asio::post(io, [turns, key, done, v = std::move(v)]() mutable {
            const EventTurn turn;
            turns->finished(key);
            done(std::move(v));
        });
    });
    if (!taken) {
        wipe(*shared);
    }
    return taken;
}

} // namespace velmora::server
