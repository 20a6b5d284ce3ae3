// The software renderer on hand-made draw lists: each case draws a few commands into a small picture and checks the
// pixels that show a rule (blending, the whole-texel path against filtering, clips nesting and cut to their bounds,
// mipmaps, see-through targets).

#include "engine/SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/Texture.h"

namespace {

using namespace engine;

// Corners run from (x, y) along the bottom edge and back along the top, with y pointing up. The
// default white leaves a picture's own colours unchanged.
DrawCommand quad(DrawCommand::Kind kind, float x, float y, float w, float h, Color4B color = {255, 255, 255, 255})
{
    DrawCommand cmd;
    cmd.kind = kind;
    cmd.color = color;
    cmd.corners[0] = {x, y};
    cmd.corners[1] = {x + w, y};
    cmd.corners[2] = {x + w, y + h};
    cmd.corners[3] = {x, y + h};
    return cmd;
}

// The source is the whole texture in texels, so w and h against the texture's size set the scale:
// 32 texels on 32 units is a plain copy, 48 on 16 a reduction to a third.
DrawCommand picture(const Ptr<Texture>& texture, float x, float y, float w, float h,
                    Color4B color = {255, 255, 255, 255})
{
    DrawCommand cmd = quad(DrawCommand::Kind::TexturedQuad, x, y, w, h, color);
    cmd.texture = texture;
    cmd.source = Rect(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    return cmd;
}

// Carries no geometry: it takes off the latest clip, so a list needs one pop for each clip it
// pushes.
DrawCommand pop()
{
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::ClipPop;
    return cmd;
}

// Vertical stripes one pixel wide, black and white.
Ptr<Texture> stripes(int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = x % 2 == 0 ? 255 : 0;
            img.setPixel(x, y, {v, v, v, 255});
        }
    }
    return Texture::create(img);
}

// Compares channel by channel, alpha included. The default tolerance of 2 absorbs rounding, such
// as 127 against 128 for a half.
bool near(Color4B a, Color4B b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

::testing::AssertionResult pixelIs(const Image& img, int x, int y, Color4B want, int tolerance = 2)
{
    // Pixel rows count from the top; the draw lists' design y from the bottom (a 64-pixel picture: y 0 is row 63).
    const Color4B got = img.pixel(x, y);
    if (near(got, want, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(got.r) << "," << int(got.g)
                                         << "," << int(got.b) << "," << int(got.a) << ", wanted " << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

// A 64 by 64 target is filled with the background, drawn on by build, and then compared at the
// listed points, given as column, row from the top, and colour.
struct PixelCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    Color4B background;
    std::function<void(DrawList&)> build;
    std::vector<std::tuple<int, int, Color4B>> expect;
};

const Color4B kBlack{0, 0, 0, 255};
const Color4B kClear{0, 0, 0, 0};
const Color4B kBlue{0, 0, 255, 255};

std::vector<PixelCase> cases()
{
    // The lambdas hold these textures by value, which keeps them alive after this function
    // returns. Drawn unscaled at x 16, column 16 shows texel 0 (white), 17 texel 1 (black) and 47
    // texel 31 (black), while 48 is already outside. Shifted by half a pixel, a column covers half
    // a white and half a black texel and comes out as 128.
    const Ptr<Texture> lines = stripes(32, 32);
    const Ptr<Texture> red = Texture::create(Image(8, 8, {255, 0, 0, 255}));
    return {
        {"HalfOpaqueRedOverBlack",
         kBlack,
         [](DrawList& l) {
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 64, 64, {255, 0, 0, 128}));
         },
         {{10, 10, {128, 0, 0, 255}}}},
        {"AdditiveLightAddsAndClamps",
         Color4B(100, 50, 0, 255),
         [red](DrawList& l) {
             // Alpha scales the light before it is added: 255 · 64/255 = 64, and 100 + 64 = 164.
             // The right half adds the full 255 to 100 and has to stop at 255 instead of wrapping
             // round.
             DrawCommand dim = picture(red, 0, 0, 32, 64, {255, 255, 255, 64});
             dim.blend = BlendMode::Additive;
             l.commands.push_back(dim);
             DrawCommand full = picture(red, 32, 0, 32, 64);
             full.blend = BlendMode::Additive;
             l.commands.push_back(full);
         },
         {{10, 10, {164, 50, 0, 255}}, {40, 10, {255, 50, 0, 255}}}},
        {"UnscaledPictureOnWholePixelsIsCopiedTexelForTexel",
         kBlue,
         [lines](DrawList& l) { l.commands.push_back(picture(lines, 16, 16, 32, 32)); },
         {{16, 20, {255, 255, 255, 255}}, {17, 20, kBlack}, {47, 20, kBlack}, {48, 20, kBlue}, {15, 20, kBlue}}},
        {"HalfPixelOffsetFilters",
         kBlack,
         [lines](DrawList& l) { l.commands.push_back(picture(lines, 16.5f, 16, 32, 32)); },
         {{20, 20, {128, 128, 128, 255}}}},
        {"TintAndOpacityModulateThePicture",
         kBlack,
         [red](DrawList& l) {
             // The tint takes red from 255 to 128, then the opacity of 128 puts about half of that
             // over black: 64.
             l.commands.push_back(picture(red, 0, 0, 64, 64, {128, 255, 255, 128}));
         },
         {{5, 5, {64, 0, 0, 255}}}},
        {"NestedRectangleClipsKeepTheirIntersection",
         kBlack,
         [](DrawList& l) {
             // Columns 0 to 40 and 20 to 64 share 20 to 40, so the green shows at 30 but not at 10
             // or 50.
             l.commands.push_back(quad(DrawCommand::Kind::ClipQuad, 0, 0, 40, 64));
             l.commands.push_back(quad(DrawCommand::Kind::ClipQuad, 20, 0, 44, 64));
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 64, 64, {0, 255, 0, 255}));
             l.commands.push_back(pop());
             // The first pop brings back the outer clip, which lets the blue through at column 5.
             // The red comes after the second pop and lies outside the outer clip, so seeing it at
             // 62 proves that no clip is left.
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 10, 64, {0, 0, 255, 255}));
             l.commands.push_back(pop());
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 60, 0, 4, 64, {255, 0, 0, 255}));
         },
         {{10, 30, kBlack},
          {30, 30, {0, 255, 0, 255}},
          {50, 30, kBlack},
          {5, 30, {0, 0, 255, 255}},
          {62, 30, {255, 0, 0, 255}}}},
        {"AClipOutsideTheParentKeepsNothing",
         kBlack,
         [](DrawList& l) {
             l.commands.push_back(quad(DrawCommand::Kind::ClipQuad, 0, 0, 20, 20));
             // The two squares do not meet. Their empty intersection has to block the whole fill,
             // not count as no clip; one point is checked inside each square.
             l.commands.push_back(quad(DrawCommand::Kind::ClipQuad, 40, 40, 20, 20));
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 64, 64, {0, 255, 0, 255}));
             l.commands.push_back(pop());
             l.commands.push_back(pop());
         },
         {{10, 54, kBlack}, {50, 14, kBlack}}},
        {"PictureClipKeepsPixelsOfAtLeastHalfAlpha",
         kBlack,
         [](DrawList& l) {
             // Two texels on either side of the threshold, stretched to 32 columns each. The
             // checks at 5 and 60 lie beyond the texel centres at 16 and 48, so blending between
             // the two cannot affect them.
             Image mask(2, 1);
             mask.setPixel(0, 0, {255, 255, 255, 127});
             mask.setPixel(1, 0, {255, 255, 255, 128});
             DrawCommand clip = quad(DrawCommand::Kind::ClipTexturedQuad, 0, 0, 64, 64);
             clip.texture = Texture::create(mask);
             clip.source = Rect(0, 0, 2, 1);
             l.commands.push_back(clip);
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 64, 64, {0, 255, 0, 255}));
             l.commands.push_back(pop());
         },
         {{5, 30, kBlack}, {60, 30, {0, 255, 0, 255}}}},
        {"MipmappedStripesAtAThirdAverageToGrey",
         kBlack,
         [](DrawList& l) {
             // Makes its own texture, because switching mipmaps on would change one shared with
             // other cases. Three stripes fall on one pixel, and the neighbours 12 and 13 must
             // both be grey, not alternate.
             auto tex = stripes(48, 48);
             tex->setMipmapped(true);
             l.commands.push_back(picture(tex, 8, 8, 16, 16));
         },
         {{12, 44, {128, 128, 128, 255}}, {13, 44, {128, 128, 128, 255}}, {20, 50, {128, 128, 128, 255}}}},
        {"SeeThroughTargetKeepsStraightAlpha",
         kClear,
         [](DrawList& l) {
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 64, 64, {255, 0, 0, 128}));
             // Blue covers the left half only, so column 40 shows a single layer and column 10
             // both. Colour stored multiplied by alpha would give 128 instead of 255 for the red
             // at column 40.
             l.commands.push_back(quad(DrawCommand::Kind::SolidQuad, 0, 0, 32, 64, {0, 0, 255, 128}));
         },
         // Red at half, then blue at half over it: alpha 1 - 0.5·0.5, colour (0.25 red + 0.5 blue) / 0.75.
         {{40, 10, {255, 0, 0, 128}}, {10, 10, {85, 0, 170, 192}}}},
    };
}

class SoftwareRendererPixels : public ::testing::TestWithParam<PixelCase>
{};

TEST_P(SoftwareRendererPixels, Show)
{
    DrawList list;
    GetParam().build(list);
    Image target(64, 64, GetParam().background);
    // Here one design unit is one pixel, and the expected coordinates in the cases count on that.
    SoftwareRenderer::render(list, target, 1.0f);
    // Non-fatal checks, so one run reports all the wrong pixels of a case.
    for (const auto& [x, y, want] : GetParam().expect) {
        EXPECT_TRUE(pixelIs(target, x, y, want)) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, SoftwareRendererPixels, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SoftwareRenderer, WithoutMipmapsTheSameStripesAlias)
{
    // The control for the mipmap case: at a third without levels, each pixel lands on one stripe.
    DrawList list;
    list.commands.push_back(picture(stripes(48, 48), 8, 8, 16, 16));
    Image target(64, 64, kBlack);
    SoftwareRenderer::render(list, target, 1.0f);
    int extremes = 0;
    for (int x = 8; x < 24; ++x) {
        const int v = target.pixel(x, 48).r;
        // The sample points step by three texels, an odd number, so they land on white and black
        // in turn. Averaged stripes would be near 128 and count as none, while more than half of
        // the 16 columns must be close to black or white.
        extremes += (v < 40 || v > 215) ? 1 : 0;
    }
    EXPECT_GT(extremes, 8);
}

TEST(SoftwareRenderer, MipmapLevelsArePaddedToPowersOfTwoAndHalvedToOnePixel)
{
    auto tex = Texture::create(Image(5, 3, {200, 100, 50, 255}));
    // Switching mipmaps on has to change the revision, so that whoever remembers a texture by its
    // revision can tell that it is different.
    const auto revision = tex->revision();
    tex->setMipmapped(true);
    EXPECT_NE(tex->revision(), revision);
    const Texture::Levels* levels = tex->levels();
    ASSERT_NE(levels, nullptr);
    // Each side is rounded up to a power of two, 5 to 8 and 3 to 4, then halved down to 1. The
    // height gets there first and stays at 1 while the width goes on from 2 to 1.
    ASSERT_EQ(levels->levels.size(), 4u); // 8 × 4, 4 × 2, 2 × 1, 1 × 1
    EXPECT_EQ(levels->levels[0].width, 8);
    EXPECT_EQ(levels->levels[0].height, 4);
    EXPECT_EQ(levels->levels[3].width, 1);
    EXPECT_EQ(levels->levels[3].height, 1);
    // The padding repeats the last column and row, so the smallest level keeps the picture's colour.
    EXPECT_EQ(levels->levels[3].pixel(0, 0), Color4B(200, 100, 50, 255));
}

} // namespace
