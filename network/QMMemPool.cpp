/*
 * Lends out fixed-size memory blocks and keeps returned ones in a free list for reuse. A request
 * is served from that list first, and a new block is created only when the list is empty and the
 * maximum, if there is one, is not reached. One mutex guards the list, the creation count and the
 * maximum. Blocks still lent out when the pool is destroyed are not freed by it.
 */
#include "network/QMMemPool.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace QM {

QMMemPool::QMMemPool(std::size_t blockSize, std::size_t initialCount, std::size_t maxCount)
    : blockSize_(blockSize == 0 ? 1 : blockSize), maxCount_(maxCount)
{
    // A maximum of 0 means no limit; otherwise 50 initial blocks with a maximum of 20 become 20.
    if (maxCount_ != 0 && initialCount > maxCount_) {
        initialCount = maxCount_;
    }
    // With a maximum, the free list can never hold more than that: reserving it now means release() never allocates.
    free_.reserve(maxCount_ != 0 ? maxCount_ : initialCount);
    for (std::size_t i = 0; i < initialCount; ++i) {
        free_.push_back(allocateBlock());
    }
}

QMMemPool::~QMMemPool()
{
    for (void* block : free_) {
        ::operator delete(block, std::align_val_t(kBlockAlignment));
    }
}

void* QMMemPool::allocateBlock()
{
    void* block = ::operator new(blockSize_, std::align_val_t(kBlockAlignment));
    // Zeroed at creation only: a reused block still holds its last user's bytes.
    std::memset(block, 0, blockSize_);
    ++created_;
    return block;
}

void* QMMemPool::get()
{
    std::unique_lock lock(mutex_);
    if (!free_.empty()) {
        void* block = free_.back();
        free_.pop_back();
        return block;
    }
    if (maxCount_ != 0 && created_ >= maxCount_) {
        // The lock is dropped before the console output so other threads need not wait for it.
        lock.unlock();
        std::fputs("QMMemPool::get QMMemPool exhausted.\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    return allocateBlock();
}

void QMMemPool::release(void* block)
{
    if (block == nullptr) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The block must come from this pool and be returned once; a duplicate entry would be lent to
    // two users.
    free_.push_back(block);
}

std::size_t QMMemPool::get(void** out, std::size_t count)
{
    std::size_t got = 0;
    {
        std::lock_guard lock(mutex_);
        while (got < count && !free_.empty()) {
            out[got++] = free_.back();
            free_.pop_back();
        }
        // With 3 free, 8 created and a maximum of 10, a request for 6 gets 3 reused and 2 new
        // blocks, so 5 is returned and out[5] stays untouched.
        while (got < count && (maxCount_ == 0 || created_ < maxCount_)) {
            out[got++] = allocateBlock();
        }
    }
    if (got < count) {
        std::fputs("QMMemPool::get QMMemPool exhausted.\n", stdout);
        std::fflush(stdout);
    }
    return got;
}

void QMMemPool::release(void* const* blocks, std::size_t count)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        if (blocks[i] != nullptr) {
            free_.push_back(blocks[i]);
        }
    }
}

void QMMemPool::raiseMaximum(std::size_t maxCount)
{
    std::lock_guard lock(mutex_);
    // The limit only grows: an unlimited pool stays unlimited, and a smaller value or 0 is
    // ignored.
    if (maxCount_ == 0 || maxCount <= maxCount_) {
        return;
    }
    maxCount_ = maxCount;
    free_.reserve(maxCount_); // release() still never allocates
}

std::size_t QMMemPool::maxCount() const
{
    std::lock_guard lock(mutex_);
    return maxCount_;
}

std::size_t QMMemPool::createdCount() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

std::size_t QMMemPool::freeCount() const
{
    // The count may be outdated once the lock is released.
    std::lock_guard lock(mutex_);
    return free_.size();
}

} // namespace QM
