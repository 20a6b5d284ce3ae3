/*
 * Draws text labels with the headless backend and checks them by counting coloured pixels around
 * the label. The fixture puts a scene on the director, each test adds a label and changes its font
 * or effects, and a newly rendered frame shows the outcome. Most checks compare a count or size
 * before and after a change, so they depend little on the exact shape of a glyph. Without the
 * expected CJK font the tests are skipped.
 */
#include "engine/Label.h"

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Media.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace {

using namespace engine;

// Pure colours, so that solid outline and shadow pixels fall clearly into the red and blue counts
// below.
const Color4B kRed{255, 0, 0, 255};
const Color4B kBlue{0, 0, 255, 255};

// Pixels of a frame region by what they show.
struct Census
{
    int lit = 0;   // bright (the text's fill)
    int red = 0;   // mostly red
    int blue = 0;  // mostly blue
    int other = 0; // anything not black
};

// The right and bottom bounds are excluded: 540 to 740 by 350 to 450 covers 200 × 100 = 20000
// pixels.
Census census(const Image& frame, int x0, int y0, int x1, int y1)
{
    Census c;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color4B p = frame.pixel(x, y);
            // Each pixel is counted at most once, by the first test that fits. A half-dark edge
            // such as (128, 0, 0) is not red enough and lands in other; a pixel with no channel
            // above 20 is background and is not counted.
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                ++c.lit;
            } else if (p.r > 150 && p.g < 60 && p.b < 60) {
                ++c.red;
            } else if (p.b > 150 && p.r < 60 && p.g < 60) {
                ++c.blue;
            } else if (p.r > 20 || p.g > 20 || p.b > 20) {
                ++c.other;
            }
        }
    }
    return c;
}

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Media::systemFontPath().find("wqy") == std::string::npos) {
            // Skipping in SetUp returns at once and keeps the test body from running, so the null
            // scene is never used.
            GTEST_SKIP() << "the CJK system font (fonts-wqy-microhei) is not installed: run scripts/install-deps";
        }
        scene = Scene::create();
        app.director().runWithScene(scene);
    }

    // A white 48-point label centred at (640, 400).
    Ptr<Label> show(const std::string& text, const std::string& font = "")
    {
        auto label = Label::createWithSystemFont(text, font, 48);
        label->setPosition(640, 400);
        scene->addChild(label);
        return label;
    }

    // The frame around the label's centre, 200 × 100 pixels.
    Census around() { return census(app.director().renderFrame(), 540, 350, 740, 450); }

    HeadlessApp app;
    Ptr<Scene> scene;
};

TEST_F(LabelTest, TheHeadlessBackendDrawsCjkGlyphs)
{
    auto label = show("碰胡");
    // Two full-width glyphs at 48 points each give 2 × 48 = 96.
    EXPECT_NEAR(label->getContentSize().width, 96.0f, 2.0f);
    const Census c = around();
    EXPECT_GT(c.lit, 500);
    EXPECT_EQ(c.red + c.blue, 0);
}

TEST_F(LabelTest, AnOutlineSurroundsTheGlyphsWithoutChangingTheLayout)
{
    auto label = show("胡");
    const Size plain = label->getContentSize();
    const Census before = around();
    label->enableOutline(kRed, 3);
    EXPECT_EQ(label->getContentSize(), plain);
    EXPECT_GE(label->getEffectMargin(), 3.0f);
    // The picture reaches past the content rectangle by the margin on each side.
    const DrawCommand& cmd = app.director().getDrawList().commands.back();
    // The label is centred on x = 640, so a content width of 48 and a margin of 3 would put the
    // left edge at 640 - 24 - 3 = 613.
    const float m = label->getEffectMargin();
    EXPECT_NEAR(cmd.corners[0].x, 640 - plain.width / 2 - m, 0.01f);
    EXPECT_NEAR(cmd.corners[2].y, 400 + plain.height / 2 + m, 0.01f);
    const Census after = around();
    EXPECT_GT(after.red, before.lit / 2);
    EXPECT_NEAR(after.lit, before.lit, before.lit / 20); // the fill stays white, on top of the outline
}

TEST_F(LabelTest, AShadowFallsDownRightAndFollowsTheTextColour)
{
    auto label = show("一");
    // The offset's y axis points up while image rows count downwards, so (6, -6) moves the shadow
    // right and down. A blur of 0 keeps it sharp.
    label->enableShadow(kBlue, Size(6, -6), 0);
    const Image frame = app.director().renderFrame();
    // The stroke of 一 is a horizontal bar: its shadow shows just below it, never just above.
    int rowOfBar = -1;
    // Walks down the centre column to the first row with a strong red channel. White text has one
    // and the blue shadow does not, so this is the top of the bar; -1 means that none was found.
    for (int y = 350; y < 450 && rowOfBar < 0; ++y) {
        if (frame.pixel(640, y).r > 200) {
            rowOfBar = y;
        }
    }
    ASSERT_GE(rowOfBar, 0);
    const Census below = census(frame, 560, rowOfBar, 720, rowOfBar + 30);
    const Census above = census(frame, 560, rowOfBar - 30, 720, rowOfBar);
    EXPECT_GT(below.blue, 50);
    EXPECT_EQ(above.blue, 0);

    // With effects the colours are part of the picture: a new text colour redraws it.
    label->setTextColor(kRed);
    const Census red = around();
    EXPECT_GT(red.red, 50);
    // No white may remain after the change, while the shadow keeps its own blue.
    EXPECT_EQ(red.lit, 0);
    EXPECT_GT(red.blue, 50);
}

TEST_F(LabelTest, BoldTextIsWiderAndHeavier)
{
    auto label = show("胡胡");
    const float width = label->getContentSize().width;
    const int ink = around().lit;
    label->enableBold();
    // Bold widens each glyph by 48 / 24 = 2, so two glyphs add 4.
    EXPECT_NEAR(label->getContentSize().width, width + 2 * 48 / 24.0f, 0.5f);
    EXPECT_GT(around().lit, ink * 11 / 10);
    label->disableEffects();
    EXPECT_FLOAT_EQ(label->getContentSize().width, width);
}

TEST_F(LabelTest, TheBrushFontIsLoadedByItsName)
{
    if (Media::brushFontPath() == Media::systemFontPath()) {
        GTEST_SKIP() << "no brush font (fonts-lxgw-wenkai or fonts-arphic-ukai) is installed";
    }
    auto brush = show("胡", "brush");
    const Image brushFrame = app.director().renderFrame();
    // The same label is drawn again with only its font name changed, so differing pixels come from
    // the typeface and not from position or text.
    brush->setSystemFontName("");
    const Image systemFrame = app.director().renderFrame();
    int differing = 0;
    for (int y = 350; y < 450; ++y) {
        for (int x = 590; x < 690; ++x) {
            differing += brushFrame.pixel(x, y) != systemFrame.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 300); // another typeface, not the same glyph again
}

TEST_F(LabelTest, ACloneKeepsTheEffects)
{
    auto label = show("胡");
    label->enableOutline(kRed, 2);
    label->enableShadow(kBlue, Size(3, -3), 1);
    label->enableBold();
    // The cast is unchecked and relies on clone producing a real Label.
    auto copy = std::static_pointer_cast<Label>(label->clone());
    EXPECT_FLOAT_EQ(copy->getOutlineWidth(), 2.0f);
    EXPECT_EQ(copy->getOutlineColor(), kRed);
    EXPECT_TRUE(copy->isShadowEnabled());
    EXPECT_EQ(copy->getShadowOffset(), Size(3, -3));
    EXPECT_TRUE(copy->isBold());
    EXPECT_EQ(copy->getContentSize(), label->getContentSize());
}

} // namespace
