#pragma once
// QMSpinMutex: a std::mutex that spins briefly before it sleeps.
//
// The receive path's locks (the record pool's, a connection's queue) are held for a few hundred nanoseconds at a
// time by the reader thread and the UI thread. When one thread finds the lock taken, the other is about to let go:
// sleeping in the kernel and being woken again costs both threads microseconds, far more than the wait itself.
// lock() therefore tries again for up to kSpins short pauses, then waits like a std::mutex. Uncontended it costs what
// a std::mutex costs.
//
// Thread safety: a mutex (BasicLockable and Lockable), for std::lock_guard and std::unique_lock; a
// std::condition_variable waits with a std::unique_lock on native().

#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace QM {

class QMSpinMutex
{
public:
    // Tries before sleeping: about a microsecond of pauses, longer than the receive path's critical sections.
    static constexpr int kSpins = 128;

    void lock()
    {
        for (int i = 0; i < kSpins; ++i) {
            if (mutex_.try_lock()) {
                return;
            }
            pause();
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

    // The mutex itself, for a std::condition_variable: a wait goes to sleep anyway, so its lock need not spin.
    std::mutex& native() { return mutex_; }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    }

    std::mutex mutex_;
};

} // namespace QM
