/*
 * Checks text measuring and drawing with real font files, mostly the system's Chinese font. Lines
 * are rendered to coverage masks, and inkOf reduces a mask to a pixel count and a bounding box, so
 * the tests compare amounts and positions of ink, not exact pictures. The rest covers fallback for
 * missing glyphs, unusable files, size limits and the names that Media resolves to font paths.
 * Tests that need a font which is not installed are skipped.
 */
#include "engine/FreeTypeFonts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Media.h"

namespace {

using namespace engine;

// Pixels of a mask with any coverage, and the box they lie in.
struct Ink
{
    // The box starts inside out, so the first inked pixel sets all four sides; a mask without ink
    // keeps maxX and maxY at -1, below the minimums.
    int count = 0;
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

// Counts pixels strictly above the threshold: 0 takes any coverage, while 128 leaves out the faint
// smoothed edges that would blur a size check.
Ink inkOf(const Image& mask, std::uint8_t threshold = 0)
{
    Ink ink;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.pixel(x, y).a > threshold) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxX = std::max(ink.maxX, x);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

class FreeTypeFontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fonts = FreeTypeFonts::create();
        ASSERT_TRUE(fonts);
        system = Media::systemFontPath();
        // The sizes expected below are those of this font. Skipping in SetUp keeps the test body
        // from running.
        if (system.find("wqy") == std::string::npos) {
            GTEST_SKIP() << "the CJK system font (fonts-wqy-microhei) is not installed: run scripts/install-deps";
        }
    }

    std::shared_ptr<FreeTypeFonts> fonts;
    std::string system;
};

TEST_F(FreeTypeFontsTest, CjkCharactersAreDrawnOnTheBaselineInsideTheLineBox)
{
    auto masks = fonts->renderLine("碰胡", system, 40, {});
    ASSERT_TRUE(masks);
    EXPECT_TRUE(masks->outline.empty());
    const Ink ink = inkOf(masks->fill, 128);
    // Two full-width characters of about 40 × 40 pixels, mostly stroke-free paper between the strokes.
    EXPECT_GT(ink.count, 400);
    // Two solid 40 × 40 boxes would be 3200 pixels; strokes must fill less.
    EXPECT_LT(ink.count, 2 * 40 * 40);
    EXPECT_GE(ink.minX, masks->originX);
    EXPECT_LE(ink.maxX, masks->originX + 80);
    const float ascent = fonts->ascent(system, 40);
    // Rows count downwards, so maxY is the lowest ink; measured from originY, the baseline lies
    // one ascent down.
    EXPECT_LE(ink.maxY - masks->originY, static_cast<int>(ascent) + 6); // the baseline, with a little descent
    EXPECT_GT(ink.maxY - ink.minY, 30);
    EXPECT_NEAR(fonts->lineWidth("碰胡", system, 40, false), 80.0f, 2.0f);
}

TEST_F(FreeTypeFontsTest, MetricsAreLinearInTheSize)
{
    // Text measured in points and drawn at twice the pixels must fill twice the width, or wrapped lines overflow.
    for (const char* text : {"房间号:123456", "Velmora", "一二三"}) {
        const float small = fonts->lineWidth(text, system, 20, false);
        EXPECT_GT(small, 0.0f) << text;
        // The tight tolerance matters: advances rounded to whole pixels at each size could differ
        // by more than this.
        EXPECT_NEAR(fonts->lineWidth(text, system, 40, false), 2 * small, 0.01f) << text;
    }
    EXPECT_NEAR(fonts->lineHeight(system, 40), 2 * fonts->lineHeight(system, 20), 0.01f);
    EXPECT_GT(fonts->lineHeight(system, 20), 20.0f);
}

TEST_F(FreeTypeFontsTest, BoldWidensEachCharacterAndOutlineGrowsTheGlyphs)
{
    const float plain = fonts->lineWidth("胡胡胡", system, 48, false);
    // Bold adds 1/24 of the size to each character: 48 / 24 = 2 pixels, so 6 for the three.
    EXPECT_NEAR(fonts->lineWidth("胡胡胡", system, 48, true), plain + 3 * 48 / 24.0f, 0.01f);

    auto regular = fonts->renderLine("胡", system, 48, {});
    // The style is the bold flag, then the outline width in pixels.
    auto bold = fonts->renderLine("胡", system, 48, {true, 0});
    ASSERT_TRUE(regular && bold);
    EXPECT_GT(inkOf(bold->fill, 128).count, inkOf(regular->fill, 128).count * 11 / 10);

    auto outlined = fonts->renderLine("胡", system, 48, {false, 3});
    ASSERT_TRUE(outlined);
    // Both masks must have the same size, since the loop below reads them at the same coordinates.
    ASSERT_EQ(outlined->outline.width, outlined->fill.width);
    ASSERT_EQ(outlined->outline.height, outlined->fill.height);
    const Ink fill = inkOf(outlined->fill, 128), grown = inkOf(outlined->outline, 128);
    EXPECT_GT(grown.count, fill.count * 3 / 2);
    // The outline is 3 pixels wide, but only 2 are asked for, because its outermost pixel may be
    // smoothed to below the threshold.
    EXPECT_LE(grown.minX, fill.minX - 2);
    EXPECT_GE(grown.maxY, fill.maxY + 2);
    // The grown glyph covers the glyph itself everywhere.
    for (int y = 0; y < outlined->fill.height; ++y) {
        for (int x = 0; x < outlined->fill.width; ++x) {
            ASSERT_GE(outlined->outline.pixel(x, y).a, outlined->fill.pixel(x, y).a) << x << "," << y;
        }
    }
}

TEST_F(FreeTypeFontsTest, CharactersTheFontLacksComeFromTheSystemFont)
{
    const std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(latin)) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // Without this the test would prove nothing: the character has to be one that the Latin font
    // cannot draw.
    ASSERT_FALSE(fonts->hasGlyphs(latin, "碰"));
    auto masks = fonts->renderLine("碰", latin, 40, {});
    ASSERT_TRUE(masks);
    auto fromSystem = fonts->renderLine("碰", system, 40, {});
    ASSERT_TRUE(fromSystem);
    // Equal ink and equal width show that the glyph came from the system font and not from a
    // placeholder box.
    EXPECT_EQ(inkOf(masks->fill).count, inkOf(fromSystem->fill).count);
    EXPECT_NEAR(fonts->lineWidth("碰", latin, 40, false), fonts->lineWidth("碰", system, 40, false), 0.01f);
}

TEST_F(FreeTypeFontsTest, AMissingOrBrokenFontFileIsMeasuredByTheEstimateAndDrawsNothing)
{
    const std::string broken = (std::filesystem::path(::testing::TempDir()) / "velmora_broken.ttf").string();
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a font at all", f);
        std::fclose(f);
    }
    // Three ways to have no font: a path that does not exist, a file that is not a font, and an
    // empty path.
    for (const std::string& path : {std::string("/no/such/font.ttf"), broken, std::string()}) {
        // The estimate gives a Latin letter half the size and a Chinese character all of it: at
        // size 20, 10 + 10 + 20 = 40.
        EXPECT_FLOAT_EQ(fonts->lineWidth("ab胡", path, 20, false), 10 + 10 + 20) << path;
        EXPECT_FALSE(fonts->renderLine("ab胡", path, 20, {})) << path;
        EXPECT_FALSE(fonts->hasGlyphs(path, "a")) << path;
    }
    std::filesystem::remove(broken);
}

TEST_F(FreeTypeFontsTest, HugeSizesAndLongLinesAreCutNotAllocatedWithoutBound)
{
    auto wide = fonts->renderLine(std::string(3000, 'W'), system, 100, {});
    ASSERT_TRUE(wide);
    // Exactly the limit, so the line was cut there and still drawn, not refused.
    EXPECT_EQ(wide->fill.width, FreeTypeFonts::kMaxLinePixels);
    auto tall = fonts->renderLine("W", system, 50000, {});
    ASSERT_TRUE(tall);
    // The height is bounded by twice the largest allowed size, though 50000 was asked for.
    EXPECT_LE(tall->fill.height, static_cast<int>(FreeTypeFonts::kMaxPixelSize * 2));
}

TEST(FontNames, TheBrushAliasNamesTheKaiFontAndOtherNamesTheSystemFont)
{
    const std::string brush = Media::brushFontPath();
    // The brush font is recognised by its file name; any other path means neither of the two known
    // fonts was found.
    if (brush.find("WenKai") == std::string::npos && brush.find("ukai") == std::string::npos) {
        GTEST_SKIP() << "no brush font (fonts-lxgw-wenkai or fonts-arphic-ukai) is installed";
    }
    EXPECT_EQ(Media::resolveFont("brush"), brush);
    EXPECT_EQ(Media::resolveFont("Arial"), Media::systemFontPath());
    EXPECT_EQ(Media::resolveFont(""), Media::systemFontPath());
    EXPECT_EQ(Media::resolveFont("fonts/none.ttf"), Media::systemFontPath()); // no such file among the resources
    Media::shared().registerFontAlias("title", brush);
    EXPECT_EQ(Media::resolveFont("title"), brush);
    // An empty path takes the alias back, so the name falls to the system font again. It also
    // leaves the shared Media without this test's entry.
    Media::shared().registerFontAlias("title", "");
    EXPECT_EQ(Media::resolveFont("title"), Media::systemFontPath());
    // The brush font draws the characters of the cards and the operation words itself.
    auto fonts = FreeTypeFonts::create();
    // hasGlyphs answers for the given file alone, without the fallback that drawing uses, so one
    // character missing from the brush font fails this.
    EXPECT_TRUE(fonts->hasGlyphs(brush, "一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾吃碰胡过扫跑提龙点炮报警"));
}

} // namespace
