/*
 * Checks what callers of the block pool may rely on: when blocks are made, which one comes next,
 * when one is refused, and that several threads can share a pool. Each test builds its own pool
 * from a block size, an initial count and a maximum, where a maximum of 0 sets no limit.
 */
#include "network/QMMemPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using QM::QMMemPool;

TEST(MemPool, MakesItsInitialBlocksAtOnce)
{
    QMMemPool pool(64, 8, 16);
    EXPECT_EQ(pool.createdCount(), 8u);
    EXPECT_EQ(pool.freeCount(), 8u);
}

TEST(MemPool, HandsOutTheMostRecentlyReleasedBlockFirst)
{
    QMMemPool pool(64, 2, 0);
    void* a = pool.get();
    void* b = pool.get();
    pool.release(a);
    pool.release(b);
    // `b` was given back last, so it comes first: free blocks are used like a stack.
    EXPECT_EQ(pool.get(), b);
    EXPECT_EQ(pool.get(), a);
    pool.release(a);
    pool.release(b);
}

TEST(MemPool, FreshBlocksAreZero)
{
    QMMemPool pool(256, 0, 0);
    auto* p = static_cast<unsigned char*>(pool.get());
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(p[i], 0);
    }
    pool.release(p);
}

TEST(MemPool, RefusesABlockAtItsMaximumAndSaysSoOnStandardOutput)
{
    QMMemPool pool(32, 1, 3);
    std::vector<void*> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(pool.get());
        ASSERT_NE(taken.back(), nullptr);
    }
    // A set drops duplicates, so a size of 3 shows that no block was handed out twice.
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), 3u);
    ::testing::internal::CaptureStdout();
    void* none = pool.get();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(out, "QMMemPool::get QMMemPool exhausted.\n");
    EXPECT_EQ(pool.createdCount(), 3u);

    pool.release(taken.back());
    taken.pop_back();
    void* again = pool.get();
    EXPECT_NE(again, nullptr) << "a released block can be had again";
    pool.release(again);
    for (void* p : taken) {
        pool.release(p);
    }
}

TEST(MemPool, WithoutMaximumGrowsOnDemandAndNeverShrinks)
{
    QMMemPool pool(16, 0, 0);
    std::vector<void*> taken;
    for (int i = 0; i < 100; ++i) {
        taken.push_back(pool.get());
    }
    EXPECT_EQ(pool.createdCount(), 100u);
    for (void* p : taken) {
        pool.release(p);
    }
    EXPECT_EQ(pool.freeCount(), 100u);
    // Releasing null is ignored: it adds nothing to the free blocks.
    pool.release(nullptr);
    EXPECT_EQ(pool.freeCount(), 100u);
}

TEST(MemPool, ThreadsShareOnePoolWithoutLosingBlocks)
{
    QMMemPool pool(128, 4, 64);
    // Each thread fills its block with its own tag, 1 to 4, so a block held by two threads at once
    // would show a foreign value.
    auto worker = [&pool](unsigned char tag) {
        for (int i = 0; i < 20000; ++i) {
            auto* p = static_cast<unsigned char*>(pool.get());
            if (p == nullptr) {
                continue; // at the maximum for a moment
            }
            std::memset(p, tag, 128);
            // Nobody else may write into a block we hold.
            for (int j = 0; j < 128; j += 31) {
                ASSERT_EQ(p[j], tag);
            }
            pool.release(p);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned char t = 1; t <= 4; ++t) {
        threads.emplace_back(worker, t);
    }
    for (auto& t : threads) {
        t.join();
    }
    // Counted after the joins, when no thread holds a block; a lost block would leave fewer free
    // than created.
    EXPECT_EQ(pool.freeCount(), pool.createdCount());
    EXPECT_LE(pool.createdCount(), 64u);
}

} // namespace
