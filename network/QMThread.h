#pragma once
// QMThread: a small general-purpose worker thread. start() runs onExecute() on a new thread; stop() asks it to end
// (onExecute polls stopRequested()).
//
// The thread is joinable, not detached: a detached thread could still be inside onExecute() while its object is
// destroyed. A derived class must call stopAndJoin() in its own destructor (the base destructor does it too, but by
// then the derived part is gone and onExecute must no longer run).
//
// Thread safety: start, stopAndJoin and the destructor on the owning thread; stop and stopRequested from any thread.

#include <atomic>
#include <thread>

namespace QM {

class QMThread
{
public:
    QMThread() = default;
    virtual ~QMThread();
    QMThread(const QMThread&) = delete;
    QMThread& operator=(const QMThread&) = delete;

    // The worker's body; empty in the base.
    virtual void onExecute() {}

    // Starts the worker; false (and nothing happens) while a worker of this object is still joinable.
    bool start();
    void stop() { stop_.store(true, std::memory_order_release); }
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
    // stop(), then waits for the worker to end.
    void stopAndJoin();

private:
    static void socketWorkThread(QMThread* self);

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace QM
