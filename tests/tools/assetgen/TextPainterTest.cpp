/*
 * Renders real glyphs and judges them by their pixels: the colours of fill, outline and shadow,
 * centring on a point, fitting into a box and placement between whole pixels. The tests depend on
 * two installed fonts, which the fixture probes before each test. Drawing goes through
 * renderText() and drawText(), while GlyphPainter supplies the plain masks and measurements.
 */
#include "tools/assetgen/TextPainter.h"

#include <gtest/gtest.h>

#include "engine/Media.h"
#include "tools/assetgen/GlyphPainter.h"
#include "tools/assetgen/Look.h"

namespace {

using namespace assetgen;
using engine::Color4B;
using engine::Image;

class TextPainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GlyphPainter(FontKind::Sans).ok() || !GlyphPainter(FontKind::Brush).ok()) {
            // GTEST_SKIP returns from SetUp(), and gtest then leaves out the test's body, so no
            // test draws with a missing font.
            GTEST_SKIP() << "the CJK fonts (fonts-wqy-microhei, fonts-lxgw-wenkai) are missing: run "
                            "scripts/install-deps";
        }
    }
};

// Opaque pixels close to a colour.
int count(const Image& image, Color4B colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Color4B p = image.pixel(x, y);
            // The alpha limit drops most smoothed edge pixels, and each channel is compared on its
            // own: with the default tolerance (30, 230, 20) still counts as pure green.
            n += p.a > 200 && std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                         std::abs(p.b - colour.b) <= tolerance
                     ? 1
                     : 0;
        }
    }
    return n;
}

TEST_F(TextPainterTest, OutlineShadowAndGradientAreDrawnInTheirColours)
{
    TextStyle style;
    style.size = 60;
    // Fill, outline and shadow get colours far apart, so that count() can tell them from each
    // other.
    style.top = Rgba{1, 0, 0, 1};
    style.bottom = Rgba{0, 0, 1, 1};
    style.outline = Rgba{0, 1, 0, 1};
    style.outlineWidth = 3;
    style.shadow = Rgba{0, 0, 0, 1};
    style.shadowDx = 5;
    style.shadowDy = 5;
    const TextImage t = renderText("三", style);
    ASSERT_GT(t.image.width(), 0);
    const Image img = t.image.toImage();
    EXPECT_GT(count(img, Color4B(0, 255, 0, 255)), 200);
    // The tighter tolerance keeps dark blends with neighbouring colours from counting as shadow.
    EXPECT_GT(count(img, Color4B(0, 0, 0, 255), 10), 100);
    // 三's top stroke is red-ish, its bottom stroke blue-ish: the gradient runs over the ink's height.
    auto strokeColour = [&](bool top) {
        // Walks up to 20 pixels inwards along the ink's middle column and returns the first pixel
        // made of red and blue. The limit on green steps over the outline.
        const int x = static_cast<int>((t.ink.x0 + t.ink.x1) / 2);
        // y1 is the end of the ink box, so its last row is one less.
        const int y0 = static_cast<int>(top ? t.ink.y0 : t.ink.y1 - 1);
        for (int k = 0; k < 20; ++k) {
            const Color4B p = img.pixel(x, top ? y0 + k : y0 - k);
            if (p.r + p.b > 200 && p.g < 60) {
                return p;
            }
        }
        // When no stroke is found all channels are 0, and both comparisons below fail.
        return Color4B(0, 0, 0, 0);
    };
    const Color4B up = strokeColour(true), down = strokeColour(false);
    EXPECT_GT(up.r, up.b);
    EXPECT_GT(down.b, down.r);
    // The shadow lies below and right of the ink, never above-left of it.
    int aboveLeft = 0;
    // Stopping 4 pixels short of the ink leaves room for the outline, which is 3 wide and may lie
    // there.
    for (int y = 0; y < static_cast<int>(t.ink.y0) - 4; ++y) {
        for (int x = 0; x < static_cast<int>(t.ink.x0) - 4; ++x) {
            aboveLeft += img.pixel(x, y).a > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(aboveLeft, 0);
}

TEST_F(TextPainterTest, TheInkCentreAnchorCentresTheGlyphsOnThePoint)
{
    for (const char* text : {"胡", "七", "10"}) {
        Canvas c(200, 200);
        TextStyle style = look::goldBrush(90);
        // A visible shadow would stretch the bounds to one side and move the measured centre.
        style.shadow.a = 0;
        drawText(c, text, style, 80, 120);
        const Image img = c.toImage();
        // The bounds start inverted. If nothing were drawn, the centre would come out as 100.5,
        // which fails for both 80 and 120.
        int minX = 200, maxX = 0, minY = 200, maxY = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (img.pixel(x, y).a > 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        // The + 1 turns the last column into its right edge: columns 70 to 89 give (70 + 89 + 1) /
        // 2 = 80.
        EXPECT_NEAR((minX + maxX + 1) / 2.0, 80, 1.5) << text;
        EXPECT_NEAR((minY + maxY + 1) / 2.0, 120, 1.5) << text;
    }
}

TEST_F(TextPainterTest, FitSizeMakesTheInkWithItsOutlineFitTheBox)
{
    TextStyle style = look::goldBrush(200);
    style.outlineWidth = 2;
    const GlyphPainter brush(FontKind::Brush);
    for (float box : {30.0f, 50.0f, 72.0f}) {
        style.size = 200;
        const float size = fitSize("胡", style, box, box);
        const TextBox ink = brush.measure("胡", size);
        // measure() gives the ink alone, so the outline of 2 is added on both sides. For a box of
        // 50 the larger side with outline must end up between 45 and 50.5.
        EXPECT_LE(ink.width() + 4, box + 0.5f) << box;
        EXPECT_LE(ink.height() + 4, box + 0.5f) << box;
        EXPECT_GT(std::max(ink.width(), ink.height()) + 4, box * 0.9f) << box; // and is not much smaller
    }
}

TEST_F(TextPainterTest, GlyphMasksLandAtSubPixelPenPositions)
{
    // The same text a third of a pixel further right moves its ink's centre by a third of a pixel.
    const GlyphPainter sans(FontKind::Sans);
    auto centreX = [&](float pen) {
        // Only the pen's x changes; the result is the coverage-weighted mean of the pixel centres.
        const Mask m = sans.text("I", 40, 64, 64, pen, 48);
        double sum = 0, weight = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                sum += m.at(x, y) * (x + 0.5);
                weight += m.at(x, y);
            }
        }
        return sum / weight;
    };
    // Taking differences cancels the glyph's own offset from the pen. Smoothing makes the
    // fractional step less exact than the whole pixel below, hence the wider tolerance.
    EXPECT_NEAR(centreX(20.33f) - centreX(20.0f), 0.33, 0.08);
    EXPECT_NEAR(centreX(21.0f) - centreX(20.0f), 1.0, 0.02);
}

} // namespace
