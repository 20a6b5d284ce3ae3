// The build-step runner of the asset tools: jobs run their steps in a scratch folder, their products land under
// the output root, failures are named, and a cache keyed by the recipe (and the programs' versions) is reused.

#include "tools/assetgen/CommandJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

class CommandJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(::testing::TempDir()) / ("velmora_jobs_" + std::to_string(::getpid()));
        fs::remove_all(root);
        options.outputRoot = root / "out";
        options.cacheDir = root / "cache";
        options.threads = 3;
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string read(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A job whose product holds the process id of the shell that made it: a second run that copies from the cache
    // keeps the first run's number. (Jobs of one recipe share a cache file, so the recipe names the output.)
    static assetgen::FileJob pidJob(const std::string& output)
    {
        return {output, {{"sh", "-c", "echo $$ " + output + " > {dir}/out.txt"}}, "out.txt"};
    }

    fs::path root;
    assetgen::JobOptions options;
};

TEST_F(CommandJobsTest, ProductsLandUnderTheOutputRootAndAreReusedFromTheCache)
{
    const std::vector<assetgen::FileJob> jobs = {pidJob("a/one.txt"), pidJob("a/two.txt"), pidJob("three.txt")};
    auto report = assetgen::runJobs(jobs, options);
    EXPECT_EQ(report.made, 3);
    EXPECT_EQ(report.fromCache, 0);
    EXPECT_TRUE(report.failed.empty());
    const std::string first = read(options.outputRoot / "a/one.txt");
    ASSERT_FALSE(first.empty());

    fs::remove_all(options.outputRoot);
    report = assetgen::runJobs(jobs, options);
    EXPECT_EQ(report.made, 0);
    EXPECT_EQ(report.fromCache, 3);
    EXPECT_EQ(read(options.outputRoot / "a/one.txt"), first) << "copied, not made again";

    // Other program versions: the stamps change and the files are made anew.
    options.stampSalt = "another version";
    report = assetgen::runJobs(jobs, options);
    EXPECT_EQ(report.made, 3);
    EXPECT_NE(read(options.outputRoot / "a/one.txt"), first);
}

TEST_F(CommandJobsTest, JobsOfOneRecipeShareTheirCacheFile)
{
    // Many jobs of one recipe at once: each output is whole and all equal the one cached file.
    std::vector<assetgen::FileJob> jobs;
    for (int i = 0; i < 24; ++i) {
        jobs.push_back({"same" + std::to_string(i) + ".txt",
                        {{"sh", "-c", "i=0; while [ $i -lt 2000 ]; do echo line $i; i=$((i+1)); done > {dir}/out.txt"}},
                        "out.txt"});
    }
    options.threads = 8;
    const auto report = assetgen::runJobs(jobs, options);
    EXPECT_TRUE(report.failed.empty());
    const std::string expected = read(options.outputRoot / "same0.txt");
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2000);
    for (int i = 1; i < 24; ++i) {
        EXPECT_EQ(read(options.outputRoot / ("same" + std::to_string(i) + ".txt")), expected) << i;
    }
    std::size_t cached = 0;
    for (const auto& entry : fs::directory_iterator(options.cacheDir)) {
        EXPECT_EQ(entry.path().extension(), ".txt") << "no half-copied file is left: " << entry.path();
        EXPECT_EQ(read(entry.path()), expected) << "the cached file is whole";
        ++cached;
    }
    EXPECT_EQ(cached, 1u);
}

TEST_F(CommandJobsTest, AFailedStepNamesItsOutputAndWritesNothing)
{
    const std::vector<assetgen::FileJob> jobs = {
        {"bad.txt", {{"sh", "-c", "echo why >&2; exit 3"}, {"sh", "-c", "echo never > {dir}/out.txt"}}, "out.txt"},
        {"missing.txt", {{"velmora-no-such-program"}}, "out.txt"},
        {"noproduct.txt", {{"sh", "-c", "true"}}, "out.txt"},
        pidJob("good.txt"),
    };
    const auto report = assetgen::runJobs(jobs, options);
    EXPECT_EQ(report.made, 1);
    ASSERT_EQ(report.failed.size(), 3u);
    EXPECT_NE(report.failed[0].find("bad.txt: sh failed"), std::string::npos) << report.failed[0];
    EXPECT_NE(report.failed[0].find("why"), std::string::npos) << "the step's own message is kept";
    EXPECT_NE(report.failed[1].find("missing.txt"), std::string::npos);
    EXPECT_NE(report.failed[2].find("noproduct.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(options.outputRoot / "bad.txt"));
    EXPECT_FALSE(fs::exists(options.outputRoot / "noproduct.txt"));
    EXPECT_TRUE(fs::exists(options.outputRoot / "good.txt"));
}

TEST_F(CommandJobsTest, StampsDependOnEveryArgumentAndTheirBoundaries)
{
    const assetgen::FileJob a{"x", {{"sox", "ab", "c"}}, "out.wav"};
    const assetgen::FileJob b{"x", {{"sox", "a", "bc"}}, "out.wav"};
    const assetgen::FileJob c{"x", {{"sox", "ab"}, {"c"}}, "out.wav"};
    EXPECT_NE(assetgen::recipeStamp(a), assetgen::recipeStamp(b));
    EXPECT_NE(assetgen::recipeStamp(a), assetgen::recipeStamp(c));
    EXPECT_EQ(assetgen::recipeStamp(a), assetgen::recipeStamp(a));
    EXPECT_NE(assetgen::recipeStamp(a), assetgen::recipeStamp(a, "v2"));
}

} // namespace
} // namespace velmora::test
