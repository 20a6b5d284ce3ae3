/*
 * Checks a store of named settings that can be written as one kind and read as another, gives a
 * fallback for missing names, and can be read on one thread while another writes.
 */
#include "engine/Configuration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using engine::Configuration;

TEST(Configuration, ReadsConvertBetweenKinds)
{
    Configuration c;
    c.setBool("b", true);
    c.setInt("i", 0);
    c.setString("s", "false");
    c.setString("n", "42");
    EXPECT_TRUE(c.getBool("b"));
    // The fallback is true, so the false has to come from the stored 0.
    EXPECT_FALSE(c.getBool("i", true));
    EXPECT_FALSE(c.getBool("s", true));
    EXPECT_TRUE(c.getBool("n"));
    EXPECT_EQ(c.getInt("n"), 42);
    // Text that is not a number gives the fallback, whereas "42" is converted.
    EXPECT_EQ(c.getInt("s", -1), -1);
    EXPECT_EQ(c.getInt("b"), 1);
    EXPECT_EQ(c.getString("i"), "0");
    EXPECT_EQ(c.getString("b"), "true");
}

TEST(Configuration, MissingNamesGiveTheFallback)
{
    Configuration c;
    EXPECT_FALSE(c.getBool("bEnterBackground"));
    EXPECT_TRUE(c.getBool("nothing", true));
    EXPECT_EQ(c.getInt("nothing", 9), 9);
    EXPECT_EQ(c.getString("nothing", "x"), "x");
    c.setBool("x", true);
    c.remove("x");
    EXPECT_FALSE(c.has("x"));
}

TEST(Configuration, ConcurrentReadersSeeWholeValues)
{
    // Readers (socket threads) and a writer (the UI thread toggling the background flag). Meaningful under TSan.
    Configuration c;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The last round is i = 4999, an odd number, so the flag ends as false, which the check
        // after the joins relies on.
        for (int i = 0; i < 5000; ++i) {
            c.setBool("bEnterBackground", i % 2 == 0);
            c.setString("bControl", i % 3 == 0 ? "true" : "0");
        }
        done = true;
    });
    std::thread reader([&] {
        // Keeps reading until the writer is done, so that reads and writes overlap.
        while (!done) {
            (void)c.getBool("bEnterBackground");
            (void)c.getBool("bControl");
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(c.getBool("bEnterBackground"));
}

} // namespace
