#include "tools/assetgen/SoundRecipes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

using namespace assetgen;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An MPEG audio frame header at the start (no ID3 tag before it): 11 sync bits.
bool startsWithMpegFrame(const std::string& bytes)
{
    return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0;
}

TEST(SoundRecipesTest, EffectsAndBothVoicesAreRealMp3sWithTheSameBytesEveryTime)
{
    const auto missing = missingSoundPrograms();
    if (!missing.empty()) {
        GTEST_SKIP() << missing.front() << " is not installed: run scripts/install-deps";
    }
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("velmora_sounds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::vector<FileJob> jobs = {
        effect("fx/tick.mp3", {sox({"-n", "-r", "44100", "-c", "1", "{dir}/final.wav", "synth", "0.08", "sine",
                                    "1200-600", "fade", "q", "0.001", "0.08", "0.07", "gain", "-n", "-10"})}),
        speech("voice/male.mp3", "hu2 pai2", maleVoice()),
        speech("voice/female.mp3", "hu2 pai2", femaleVoice()),
    };
    // Twice without a cache: the programs run both times and must write the same bytes.
    for (const char* run : {"a", "b"}) {
        const JobReport report = runJobs(jobs, soundJobOptions(root / run, {}, 2));
        ASSERT_TRUE(report.failed.empty()) << report.failed.front();
        EXPECT_EQ(report.made, 3);
    }
    for (const char* file : {"fx/tick.mp3", "voice/male.mp3", "voice/female.mp3"}) {
        const std::string a = readFile(root / "a" / file), b = readFile(root / "b" / file);
        EXPECT_TRUE(startsWithMpegFrame(a)) << file;
        EXPECT_GT(a.size(), 400u) << file;
        EXPECT_EQ(a, b) << file << " differs between two runs";
    }
    // Two speakers, not one voice twice; a spoken phrase lasts longer than a click.
    EXPECT_NE(readFile(root / "a/voice/male.mp3"), readFile(root / "a/voice/female.mp3"));
    EXPECT_GT(readFile(root / "a/voice/male.mp3").size(), readFile(root / "a/fx/tick.mp3").size());
    std::filesystem::remove_all(root);
}

} // namespace
