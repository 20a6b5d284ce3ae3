/*
 * Checks the drawing layer by numbers and pixels: signed distances of shapes, the coverage masks
 * made from them, compositing, gradients, shadows, grain and blits, and also the text form of Json
 * values. Shapes become masks or fills, fills build up a Canvas, and toImage() turns that into
 * 8-bit pixels with straight alpha which the tests read back. Tolerances stand where blurring,
 * smoothing or rounding plays a part.
 */
#include "tools/assetgen/Raster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/assetgen/Json.h"
#include "tools/assetgen/Look.h"
#include "tools/assetgen/Shape.h"

namespace {

using namespace assetgen;
using engine::Color4B;
using engine::Image;

const Rgba kRed{1, 0, 0, 1};
const Rgba kBlue{0, 0, 1, 1};

// The centre of mass of a mask, and its total.
struct Mass
{
    // While massOf() adds up, x and y hold weighted sums; they become coordinates only after the
    // division by total.
    double x = 0, y = 0, total = 0;
};

// Positions are taken at pixel centres, so a single full pixel at (3, 4) gives the centre (3.5,
// 4.5). An empty mask keeps x and y at 0 instead of dividing by zero.
Mass massOf(const Mask& m)
{
    Mass out;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const double a = m.at(x, y);
            out.x += a * (x + 0.5);
            out.y += a * (y + 0.5);
            out.total += a;
        }
    }
    if (out.total > 0) {
        out.x /= out.total;
        out.y /= out.total;
    }
    return out;
}

TEST(ShapeTest, DistancesAreSignedAndEdgesAreSmoothedOverOnePixel)
{
    struct Case
    {
        const char* label;
        Shape shape;
        Point inside, outside, edge; // edge: a pixel centre half a pixel inside the edge
    };
    const std::vector<Case> cases = {
        {"circle", circle(10, 10, 5), {10, 10}, {10, 16}, {10, 14.5f}},
        {"rounded rect", roundedRect(0, 0, 20, 10, 4), {10, 5}, {10, 11}, {10, 9.5f}},
        {"triangle", polygon({{0, 0}, {20, 0}, {0, 20}}), {3, 3}, {15, 15}, {0.5f, 10}},
        {"ring", ring(10, 10, 4, 8), {10, 16}, {10, 10}, {10, 17.5f}},
        {"union", unite(circle(0, 0, 3), circle(10, 0, 3)), {10, 0}, {5, 0}, {12.5f, 0}},
        {"difference", subtract(rect(0, 0, 10, 10), rect(0, 0, 5, 10)), {7, 5}, {2, 5}, {5.5f, 5}},
        {"border", border(rect(0, 0, 20, 20), 2), {1, 10}, {10, 10}, {0.5f, 10}},
        {"grown", grow(circle(0, 0, 2), 3), {0, 4.5f}, {0, 5.5f}, {0, 4.5f}},
        {"moved", translate(circle(0, 0, 2), 10, 0), {10, 0}, {0, 0}, {11.5f, 0}},
        {"lambda", Shape([](float x, float) { return x - 5; }), {1, 0}, {9, 0}, {4.5f, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_LT(c.shape(c.inside.x, c.inside.y), 0) << c.label;
        EXPECT_GT(c.shape(c.outside.x, c.outside.y), 0) << c.label;
        // The circle's edge point lies 4.5 from the centre with a radius of 5, a distance of -0.5,
        // and there coverage has just reached 1. The grown circle's outside point shows the other
        // end: 5.5 against 5 is +0.5, and coverage is 0.
        EXPECT_NEAR(c.shape.coverage(c.edge.x, c.edge.y), 1.0f, 0.02f) << c.label;
        EXPECT_FLOAT_EQ(c.shape.coverage(c.outside.x, c.outside.y), 0.0f) << c.label;
    }
    // Exactly on the outline the distance is 0 and half the pixel is covered.
    EXPECT_NEAR(circle(10, 10, 5).coverage(10, 15.0f), 0.5f, 0.01f);
}

TEST(ShapeTest, AMaskCoversTheShapeAndNothingOutsideItsBox)
{
    // The box of a union holds both parts; an unbounded lambda shape still fills the whole mask.
    const Mask m = shapeMask(unite(circle(8, 8, 4), circle(40, 8, 4)), 64, 16);
    EXPECT_FLOAT_EQ(m.at(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(m.at(40, 8), 1.0f);
    // Column 24 is midway between the circles: inside the union's box, yet outside both parts.
    EXPECT_FLOAT_EQ(m.at(24, 8), 0.0f);
    EXPECT_FLOAT_EQ(m.at(60, 8), 0.0f);
    const Mask half = shapeMask(Shape([](float x, float) { return x - 32; }), 64, 16);
    EXPECT_FLOAT_EQ(half.at(0, 0), 1.0f);
    // Pixel 31 has its centre at 31.5, a distance of -0.5, and is still full; pixel 33 is already
    // 1.5 outside.
    EXPECT_FLOAT_EQ(half.at(31, 15), 1.0f);
    EXPECT_FLOAT_EQ(half.at(33, 15), 0.0f);
}

TEST(RasterTest, FillsCompositeOverAndComeOutInStraightAlpha)
{
    Canvas c(40, 20);
    c.fill(rect(0, 0, 20, 20), solid(kRed));
    // Blue spans columns 10 to 29, so it lies over red up to column 19 and over nothing from 20
    // on.
    c.fill(rect(10, 0, 20, 20), solid(withAlpha(kBlue, 0.5f)));
    const Image img = c.toImage();
    EXPECT_EQ(img.pixel(5, 10), Color4B(255, 0, 0, 255));
    const Color4B mixed = img.pixel(15, 10);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 128, 1);
    EXPECT_EQ(mixed.a, 255);
    EXPECT_EQ(img.pixel(25, 10), Color4B(0, 0, 255, 128)); // over nothing: pure colour, partial alpha
    EXPECT_EQ(img.pixel(35, 10).a, 0);
}

TEST(RasterTest, GradientsRunBetweenTheirColours)
{
    Canvas c(101, 101);
    // The ends sit on the centres of pixels 0 and 100, so these two get the pure colours and pixel
    // 50, centred at 50.5, gets the exact middle.
    c.fill(rect(0, 0, 101, 50), linear(0.5f, 0, kRed, 100.5f, 0, kBlue));
    // Pixel (50, 75) is the centre itself and (60, 75) is half a radius away. Pixel (50, 98) is 23
    // away, past the radius of 20, and must stay at the outer colour.
    c.fill(rect(0, 50, 101, 51), radial(50.5f, 75.5f, 20, kRed, kBlue));
    const Image img = c.toImage();
    EXPECT_EQ(img.pixel(0, 10), Color4B(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(100, 10), Color4B(0, 0, 255, 255));
    EXPECT_NEAR(img.pixel(50, 10).r, 128, 1);
    EXPECT_EQ(img.pixel(50, 75), Color4B(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(50, 98), Color4B(0, 0, 255, 255));
    EXPECT_NEAR(img.pixel(60, 75).r, 128, 3);
}

TEST(RasterTest, ASoftShadowIsMovedBlurredKeepsItsWeightAndStaysUnder)
{
    const Mask square = shapeMask(rect(30, 30, 20, 20), 80, 80);
    // The square covers 30 to 50 both ways; moved, it covers 36 to 56 across and 34 to 54 down.
    // Columns 58 and 61 therefore lie in the fading rim beyond its right edge, and column 37 just
    // within its left one.
    const Mask soft = blurred(shifted(square, 6, 4), 5);
    const Mass a = massOf(square), b = massOf(soft);
    EXPECT_NEAR(b.x - a.x, 6, 0.3);
    EXPECT_NEAR(b.y - a.y, 4, 0.3);
    // The moved square ends 24 pixels short of the nearest border, so hardly any of the blur falls
    // off the mask.
    EXPECT_NEAR(b.total / a.total, 1.0, 0.02);
    EXPECT_GT(soft.at(58, 44), soft.at(61, 44));
    EXPECT_GT(soft.at(61, 44), 0.0f);
    EXPECT_LT(soft.at(37, 44), 1.0f);

    // Drawn under a red square, the shadow shows only beside it.
    Canvas c(80, 80);
    c.fill(square, solid(kRed));
    // The shadow comes after the square on purpose: shadowUnder() has to slip it beneath what is
    // already drawn, which the pure red at (40, 40) proves.
    c.shadowUnder(square, 6, 4, 5, Rgba{0, 0, 0, 1});
    const Image img = c.toImage();
    EXPECT_EQ(img.pixel(40, 40), Color4B(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(54, 44).r, 0);
    EXPECT_GT(img.pixel(54, 44).a, 100);
    EXPECT_EQ(img.pixel(26, 44).a, 0); // nothing on the far side
}

TEST(RasterTest, GrainVariesBrightnessWithinItsAmountAndIsTheSameForTheSameSeed)
{
    auto grained = [](std::uint32_t seed) {
        Canvas c(64, 64);
        c.fill(everywhere(), solid(Rgba{100 / 255.0f, 150 / 255.0f, 200 / 255.0f, 1}));
        c.grain(0.05f, 8, seed);
        return c.toImage();
    };
    const Image a = grained(7), b = grained(7), other = grained(8);
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_NE(a.rgba, other.rgba);
    double sum = 0;
    int lo = 255, hi = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Color4B px = a.pixel(x, y);
            lo = std::min<int>(lo, px.g);
            hi = std::max<int>(hi, px.g);
            sum += px.g;
        }
    }
    // 5 % of 150 is 7.5, so green may run from 142.5 to 157.5, which rounding widens to 142 and
    // 158.
    EXPECT_GE(lo, 142); // 150 - 5 %
    EXPECT_LE(hi, 158);
    // A spread above 4 shows that the grain does something; the mean below shows that it neither
    // brightens nor darkens the whole.
    EXPECT_GT(hi - lo, 4);
    EXPECT_NEAR(sum / (64 * 64), 150, 2.5);
}

TEST(RasterTest, ABlitIsTintedAndModulationScalesBrightness)
{
    Canvas white(4, 4);
    white.fill(everywhere(), solid(Rgba{1, 1, 1, 1}));
    Canvas c(8, 4);
    c.draw(white, 0, 0, 1.0f, 1.0f, Rgba{1, 0.5f, 0, 1});
    // The fourth argument is the opacity: 0.5 leaves the white colour alone and gives alpha 128.
    c.draw(white, 4, 0, 0.5f);
    const Image img = c.toImage();
    EXPECT_EQ(img.pixel(1, 1), Color4B(255, 128, 0, 255));
    EXPECT_EQ(img.pixel(5, 1), Color4B(255, 255, 255, 128));

    // This changes c itself, while img keeps the state from before. On the left half 255 becomes
    // 128 and 128 becomes 64.
    c.modulate([](float x, float) { return x < 4 ? 0.5f : 1.0f; });
    const Image dim = c.toImage();
    EXPECT_EQ(dim.pixel(1, 1), Color4B(128, 64, 0, 255));
    EXPECT_EQ(dim.pixel(5, 1), Color4B(255, 255, 255, 128)); // alpha untouched
}

TEST(JsonTest, WritesTheSameTextForTheSameValue)
{
    Json v = Json::object();
    v.set("format", "velmora-atlas").set("version", 1).set("scale", 0.75).set("ok", true);
    v.set("frames", Json::object().set("a \"b\".png", Json{0, 0, 10, 12}));
    v.set("colour", Color4B(1, 2, 3, 255)).set("shade", Color4B(1, 2, 3, 4));
    v.set("version", 2); // replaces, keeps the key's place
    // Keys come out in the order of their first set(). A colour with alpha 255 is written as three
    // numbers, any other with its alpha as the fourth.
    EXPECT_EQ(v.dump(), "{\"format\": \"velmora-atlas\", \"version\": 2, \"scale\": 0.75, \"ok\": true, "
                        "\"frames\": {\"a \\\"b\\\".png\": [0, 0, 10, 12]}, \"colour\": [1, 2, 3], "
                        "\"shade\": [1, 2, 3, 4]}\n");
    Json list = Json::array();
    list.push(1).push("x");
    // Without arguments dump() stays on one line; here each element gets its own line, indented by
    // two spaces. Both forms end in a newline.
    EXPECT_EQ(list.dump(2, 1), "[\n  1,\n  \"x\"\n]\n");
    // 0.1 has no exact binary form, so the writer must choose the short text instead of a long run
    // of digits.
    EXPECT_EQ(Json(0.1).dump(), "0.1\n");
}

} // namespace
