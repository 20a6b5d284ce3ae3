#pragma once
// QMMemPool: a pool of fixed-size blocks with an optional maximum.
//
// Blocks (each aligned to 64 bytes) are made on demand up to the maximum and never given back to the system while the
// pool lives, so once the pool has grown to the working set, get() and release() never allocate. A fresh block is
// zero-filled. get() hands out the most recently released block first (it is the one most likely still in cache).
//
// Thread safety: get() and release() are safe from any thread (one lock). The pool must outlive every block taken
// from it. Lock order: a caller may hold its own lock (a connection's queue lock) while calling the pool, never the
// other way round: the pool calls nothing while it holds its lock.

#include <cstddef>
#include "network/QMSpinMutex.h"

#include <mutex>
#include <vector>

namespace QM {

class QMMemPool
{
public:
    // Every block starts on a cache line (64 bytes): records filled on one thread and read on another share no line.
    static constexpr std::size_t kBlockAlignment = 64;

    // blockSize: bytes per block; initialCount: blocks made now; maxCount: blocks that may exist (0 = no maximum).
    QMMemPool(std::size_t blockSize, std::size_t initialCount, std::size_t maxCount);
    // Frees the blocks on the free list (blocks still taken are the takers' to give back first).
    ~QMMemPool();
    QMMemPool(const QMMemPool&) = delete;
    QMMemPool& operator=(const QMMemPool&) = delete;

    // A block of blockSize() bytes, or null when the maximum is reached and none is free; then prints
    // "QMMemPool::get QMMemPool exhausted." and a line end on the standard output.
    void* get();
    // Gives a block back; null is ignored.
    void release(void* block);

    // Batch forms, one lock for all (a connection's reader takes the records of a whole chunk at once, the UI
    // thread gives a whole drain back). get() fills `out` with up to `count` blocks and returns how many it got;
    // fewer than asked means the maximum was reached, and the exhausted line is printed once. release() skips nulls.
    std::size_t get(void** out, std::size_t count);
    void release(void* const* blocks, std::size_t count);

    // Raises the maximum to `maxCount` (a lower value, or a pool without maximum, is left as it is): a program that
    // runs many clients in one process gives the pool their share. Any thread.
    void raiseMaximum(std::size_t maxCount);

    std::size_t blockSize() const { return blockSize_; }
    std::size_t maxCount() const;
    // Blocks made so far (free or taken).
    std::size_t createdCount() const;
    // Blocks on the free list.
    std::size_t freeCount() const;

private:
    void* allocateBlock();

    const std::size_t blockSize_;
    std::size_t maxCount_; // guarded by mutex_ (raiseMaximum)
    std::size_t created_ = 0;
    std::vector<void*> free_; // a stack: the back is the most recently released block
    mutable QMSpinMutex mutex_;
};

} // namespace QM
