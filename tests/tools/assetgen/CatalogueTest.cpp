/*
 * Runs a Catalogue of generator jobs against a real scratch folder and checks the returned
 * counters, the files on disk and the messages on stderr. The fixture supplies the folder and
 * reads files back from it. One test covers a run in which the jobs succeed, the other a run in
 * which three of four fail. Jobs run on worker threads, so whatever their callbacks share has to
 * be atomic.
 */
#include "tools/assetgen/Catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "tools/assetgen/GlyphPainter.h"

namespace {

using namespace assetgen;

class CatalogueTest : public ::testing::Test
{
protected:
    CatalogueTest()
        : root(std::filesystem::path(::testing::TempDir()) / ("velmora_assetgen_" + std::to_string(::getpid())))
    {
        // The process id keeps parallel test processes apart; clearing here as well as in the
        // destructor removes leftovers of a run that died under the same id.
        std::filesystem::remove_all(root);
    }
    ~CatalogueTest() override { std::filesystem::remove_all(root); }

    std::string read(const std::string& name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root;
};

TEST_F(CatalogueTest, RunsEveryJobOnItsThreadsAndReportsWhatItWrote)
{
    Catalogue c;
    std::atomic<int> calls{0};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "pics/p" + std::to_string(i) + ".png";
        // i is captured by value because the job runs inside run(), after the loop variable is
        // gone; calls is shared by the workers.
        c.picture(name, [&calls, i] {
            ++calls;
            // Glyphs drawn on several threads at once: the rasterizer serialises FreeType.
            const Mask glyph = GlyphPainter(FontKind::Sans).text("胡", 12, 4 + i, 4, 0, 3);
            engine::Image image(4 + i, 4, {10, 20, 30, 255});
            image.setPixel(0, 0, {static_cast<std::uint8_t>(glyph.at(1, 1) * 255), 0, 0, 255});
            return image;
        });
    }
    c.text("data/a.json", [] { return std::string("{}\n"); });
    const auto report = c.run(root, {3, "", true});
    EXPECT_EQ(calls.load(), 12);
    EXPECT_EQ(report.jobs, 13);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.files, 13u);
    // The text file adds only 3 bytes, so the pictures must bring nearly all of the 520.
    EXPECT_GT(report.bytes, 13u * 40);
    EXPECT_EQ(read("data/a.json"), "{}\n");
    auto bytes = read("pics/p11.png");
    auto back = engine::Image::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(back);
    // Picture 11 is 4 + 11 pixels wide.
    EXPECT_EQ(back->width, 15);

    // --only runs the jobs under a prefix.
    calls = 0;
    EXPECT_EQ(c.run(root, {2, "pics/p1", true}).jobs, 3); // p1, p10, p11
    EXPECT_EQ(calls.load(), 3);
}

TEST_F(CatalogueTest, AFailingJobIsReportedAndTheOthersStillRun)
{
    Catalogue c;
    c.add("broken", [](Output& out) {
        out.fail("no paint left");
        return false;
    });
    c.add("silent", [](Output&) { return true; }); // writes nothing: a fault, not a success
    c.picture("empty.png", [] { return engine::Image(); });
    c.text("good.txt", [] { return std::string("ok"); });
    // Capturing has to start before run(), as the messages are written while the jobs run.
    testing::internal::CaptureStderr();
    const auto report = c.run(root, {2, "", true});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.failed, 3);
    EXPECT_EQ(report.files, 1u);
    EXPECT_NE(log.find("broken: no paint left"), std::string::npos) << log;
    EXPECT_NE(log.find("silent: wrote nothing"), std::string::npos) << log;
    EXPECT_NE(log.find("empty.png: cannot write"), std::string::npos) << log;
    EXPECT_EQ(read("good.txt"), "ok");
}

} // namespace
