/*
 * Draws the lobby's pictures in code: landscape, buttons, bars, icons, room tiles, dialog parts
 * and launch video frames. Shapes are distance functions of a point, negative inside, built by
 * combining simple ones. A drawing function paints them onto a Canvas from back to front,
 * typically shadow, body, border and details, and returns the result as an image, so the order of
 * the paint calls decides what covers what. Sizes mix fractions of the picture with fixed points,
 * so a new picture size can change the proportions. The closing list pairs output paths with
 * deferred calls; nothing is drawn until an entry's function runs.
 */
#include "tools/lobby/LobbyArt.h"

// Index of this file
//   1. Palette and small helpers
//   2. The landscape and the emblem
//   3. Frames, plaques, buttons, pills
//   4. Icons
//   5. Hub tiles, room and desk cells
//   6. Dialog parts (keys, digits, toggles, radios, bars)
//   7. The list

#include <cmath>
#include <iterator>
#include <numbers>

#include "tools/lobby/LobbyCanvas.h"

namespace lobbyart {

using assetgen::border;
using assetgen::capsule;
using assetgen::circle;
using assetgen::ellipse;
using assetgen::intersect;
using assetgen::rect;
using assetgen::roundedRect;
using assetgen::Shape;
using assetgen::subtract;
using assetgen::unite;

namespace {

// =====================================================================================================================
// 1. Palette and small helpers
// =====================================================================================================================

const Rgba kPaperTop = Rgba::hex(0xF2EAD6);
// The paper runs from kPaperTop at the upper edge to this darker tone at the lower edge; the fibre
// noise is added on top of that mix.
const Rgba kPaperLow = Rgba::hex(0xE2D4B8);
const Rgba kInk = Rgba::hex(0x1E1B18);
const Rgba kVermilion = Rgba::hex(0xC0281E);
// The light and deep gold are the two ends of the gradient in gold(), and kGoldEdge is its
// outline. Changing one of them recolours the coin, the lock, the digits and the knob together.
const Rgba kGoldLight = Rgba::hex(0xE8C15A);
const Rgba kGoldDeep = Rgba::hex(0xB8862B);
const Rgba kGoldEdge = Rgba::hex(0x3A2408);
const Rgba kWoodLight = Rgba::hex(0x5A3A22);
const Rgba kWood = Rgba::hex(0x3B2616);
const Rgba kWoodDark = Rgba::hex(0x24160C);
const Rgba kInner = Rgba::hex(0x241812, 0.92f);
const Rgba kLacquer = Rgba::hex(0x8E2A22);
const Rgba kLacquerDark = Rgba::hex(0x5E1A14);
const Rgba kIvory = Rgba::hex(0xF3E6C8);

constexpr float kPi = std::numbers::pi_v<float>;

// Eases from 0 at e0 to 1 at e1 with flat ends. The edges may be given in falling order, which the
// sun uses to get full strength inside and none outside: with e0 = 10 and e1 = 6, x = 8 gives t =
// 0.5 and returns 0.5, while x = 12 clamps to 0. Equal edges would divide by zero, so callers must
// keep them apart.
float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A shape turned by `degrees` around (cx, cy).
Shape rotated(Shape s, float cx, float cy, float degrees)
{
    // The sine and cosine are worked out once here and captured, because the returned function
    // runs for every sampled point.
    const float a = degrees * kPi / 180.0f, c = std::cos(a), sn = std::sin(a);
    return [s = std::move(s), cx, cy, c, sn](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        // The sample point is turned backwards and then handed to the unturned shape, which makes
        // the shape appear turned forwards. With y pointing down, positive degrees turn clockwise
        // on screen: at 90 degrees a sample 10 below the centre reads the shape 10 to the right of
        // it.
        return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
    };
}

// A triangle (a, b, c), by the distance to its edges (good enough at one pixel of smoothing).
Shape triangle(float ax, float ay, float bx, float by, float cx, float cy)
{
    return [=](float x, float y) {
        // Signed distance from the point to the endless line through two corners; its sign tells
        // the side. Two equal corners give a length of 0 and a division by zero, so a triangle
        // needs three distinct corners.
        auto edge = [x, y](float x0, float y0, float x1, float y1) {
            const float ex = x1 - x0, ey = y1 - y0;
            const float len = std::hypot(ex, ey);
            return ((x - x0) * ey - (y - y0) * ex) / len;
        };
        // The sign of the cross product tells which way round the corners were given. Multiplying
        // by it makes the inside negative for both orders, so callers can list corners in either
        // direction.
        const float orient = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1.0f : -1.0f;
        // The largest of the three distances is negative only when the point is on the inner side
        // of all three edges. Beyond a corner it is smaller than the true distance, which matters
        // only for wide soft edges.
        return std::max({orient * edge(ax, ay, bx, by), orient * edge(bx, by, cx, cy), orient * edge(cx, cy, ax, ay)});
    };
}

// A gold fill of the shape from light at y0 to deep at y1, with its dark outline.
void gold(Canvas& c, const Shape& s, float y0, float y1, Box box, float outline = 1.5f)
{
    c.vertical(s, kGoldLight, kGoldDeep, y0, y1, box);
    // An outline of 0 leaves the dark edge out. The icon button's ring relies on this, since a
    // dark line on both sides of a 3.5 point band would swallow most of the gold.
    if (outline > 0) {
        c.fill(border(s, outline), kGoldEdge.withAlpha(0.85f), box);
    }
}

// =====================================================================================================================
// 2. The landscape and the emblem
// =====================================================================================================================

// Ridged noise: sharp peaks, soft valleys.
float ridge(float x, std::uint32_t seed, int octaves)
{
    // Each octave weighs half of the one before and is 2.1 times finer. The sum of weights is kept
    // in total so the result does not grow with the octave count: four octaves weigh 0.5 + 0.25 +
    // 0.125 + 0.0625 = 0.9375. With no octaves the final division would be 0 / 0, so at least one
    // is required.
    float sum = 0, w = 0.5f, f = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // The row and the seed both change with the octave, so the octaves do not repeat the same
        // bumps at a smaller size.
        const float n = noise(x * f, 3.7f * static_cast<float>(i), seed + static_cast<std::uint32_t>(i) * 31u);
        // Folding the noise around its middle makes the crest: n = 0.5 gives the full 1, while n =
        // 0 or n = 1 gives 0. The fold has a kink at the top, hence the sharp peaks.
        sum += (1 - std::fabs(2 * n - 1)) * w;
        total += w;
        w *= 0.5f;
        f *= 2.1f;
    }
    return sum / total;
}

// One mountain layer of the landscape. The measures are fractions of the picture, so the same
// table serves other sizes.
struct Range
{
    // The ridge line is base minus height times the noise. For the first layer at 800 points high,
    // a ridge value of 0 puts it at 0.56 * 800 = 448 and a value of 1 at 0.26 * 800 = 208.
    float base;   // foot of the layer, as a fraction of the height
    float height; // peak height, fraction of the height
    // A larger period gives broader mountains: 0.36 at a width of 1280 means a noise cell of about
    // 461 points for the coarsest octave.
    float period; // points per noise cell, as a fraction of the width
    Rgba ink;     // the layer's ink
    float mist;   // how far down the layer fades into mist, fraction of the height
    // Also the base for the layer's brush texture (seed + 3) and mist (seed + 9), so a new layer
    // needs a value that keeps its patterns apart from its neighbours.
    std::uint32_t seed;
};

} // namespace

// Paints paper, sun and mountain layers pixel by pixel, then lays pines, boat and the optional
// dusk wash over the finished background as shapes. mistShift slides the mist sideways by a
// fraction of the width and leaves the mountains where they are; dim is used for the lobby
// background.
engine::Image landscape(int width, int height, float mistShift, bool dim)
{
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // The layers are listed from far to near and painted in this order, so a later one covers an
    // earlier one. Feet sit lower, peaks shrink and ink darkens down the table, which gives the
    // depth; inserting a layer means keeping that order.
    const Range ranges[] = {
        {0.56f, 0.30f, 0.36f, Rgba::hex(0x9C978C, 0.55f), 0.22f, 11},
        {0.64f, 0.26f, 0.26f, Rgba::hex(0x6F6A62, 0.70f), 0.20f, 23},
        {0.76f, 0.22f, 0.20f, Rgba::hex(0x45413C, 0.85f), 0.16f, 37},
        {0.92f, 0.16f, 0.15f, Rgba::hex(0x2A2724, 0.95f), 0.12f, 53},
    };
    Canvas c(width, height);
    // The radius follows the height alone, so the sun stays round in wide pictures. At 1280 by 800
    // it is 44 points, centred near (947, 176).
    const float sunX = 0.74f * W, sunY = 0.22f * H, sunR = 0.055f * H;
    // Each range's ridge depends on x alone: one height per column.
    std::vector<std::vector<float>> tops;
    for (const Range& r : ranges) {
        std::vector<float> column(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            // Sampled at the middle of the pixel, as the painting loop below does, so that the
            // height belongs to the same point. The x position is divided by the period in points,
            // which turns it into noise cells.
            column[static_cast<std::size_t>(x)] =
                (r.base - r.height * ridge((x + 0.5f) / (r.period * W), r.seed, 4)) * H;
        }
        // tops keeps the order of ranges; the painting loop uses the same index for both.
        tops.push_back(std::move(column));
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // Paper with fibres.
            Rgba p = mix(kPaperTop, kPaperLow, fy / H);
            // Two layers of noise, one broad and one fine, are shifted by 0.5 so that they lighten
            // as well as darken, and the average tone of the paper stays put. Cells are taller
            // than wide, which draws the fibres out vertically.
            const float fibre =
                (fbm(fx / 23.0f, fy / 31.0f, 5, 3) - 0.5f) * 0.035f + (fbm(fx / 3.0f, fy / 9.0f, 6, 2) - 0.5f) * 0.012f;
            p.r += fibre;
            p.g += fibre;
            // Blue follows the fibres a little less than red and green, so light fibres turn
            // slightly warmer instead of grey.
            p.b += fibre * 0.8f;
            p.a = 1;
            c.set(x, y, p);
            // The sun, faintly bleeding into the paper.
            const float sd = std::hypot(fx - sunX, fy - sunY);
            // Skips the sun's blending where both of its parts would be zero. The bound must stay
            // at least as large as the outer edge of the halo below, or the halo would end in a
            // visible rim.
            if (sd < sunR * 1.6f) {
                // The disc has a soft edge 2.5 points wide, from sunR + 1.5 to sunR - 1. The halo
                // after it fades from the disc's rim out to 1.6 radii, 70.4 points for a radius of
                // 44.
                c.blend(x, y, kVermilion.withAlpha(0.80f), smoothstep(sunR + 1.5f, sunR - 1.0f, sd));
                c.blend(x, y, kVermilion.withAlpha(0.10f), smoothstep(sunR * 1.6f, sunR, sd));
            }
            for (std::size_t ri = 0; ri < std::size(ranges); ++ri) {
                const Range& r = ranges[ri];
                const float top = tops[ri][static_cast<std::size_t>(x)];
                // Sky above this layer. The margin of one point matches the start of the smoothed
                // edge below; without it the upper half of the edge would be cut off and the ridge
                // would look jagged.
                if (fy < top - 1) {
                    continue;
                }
                const float edge = smoothstep(top - 1.0f, top + 1.0f, fy);
                // Distance below the ridge in units of the mist length: 0 at the ridge, 1 where
                // the layer has faded. For the first layer at 800 high that length is 0.22 * 800 =
                // 176 points. Within the smoothed edge it can be slightly negative, which the
                // clamp on fade absorbs.
                const float depth = (fy - top) / (r.mist * H);
                // Dark at the ridge, fading into mist towards the foot; brush texture along the slope.
                const float brush = 0.80f + 0.4f * fbm(fx / 26.0f, fy / 9.0f, r.seed + 3, 3);
                const float fade = std::clamp(1.0f - depth, 0.0f, 1.0f);
                // The square makes the ink fade quickly below the ridge, and the floor of 0.25
                // keeps a quarter of it at the foot. Halfway down, fade is 0.5 and the factor is
                // 0.25 + 0.75 * 0.25 = 0.4375. Brush values above 1 are cut so the texture can
                // only thin the ink.
                const float alpha = r.ink.a * (0.25f + 0.75f * fade * fade) * std::min(brush, 1.0f);
                c.blend(x, y, r.ink, edge * alpha);
                // Mist drifting across the foot of the layer.
                const float mistBand = smoothstep(0.55f, 1.0f, depth) *
                                       fbm((fx + mistShift * W) / (0.35f * W), fy / (0.05f * H), r.seed + 9, 3);
                // The mist has the paper's own colour, so a layer seems to dissolve into the paper
                // before the next, nearer one is painted over it.
                c.blend(x, y, kPaperTop.withAlpha(0.55f), mistBand * edge);
            }
        }
    }
    // Pines on the lower left: a leaning trunk and needle clusters with ragged edges, in ink.
    auto pine = [&c](float px, float py, float s, std::uint32_t seed) {
        // Limits the fills to the tree's surroundings instead of the whole picture. Its size is
        // given in the same units as the trunk and tiers, so a taller or wider tree needs a larger
        // box or it will be cut off straight.
        const Box box = boxOf(c, px - 120 * s, py - 260 * s, 240 * s, 270 * s);
        const float lean = 18 * s;
        c.fill(capsule(px, py, px + lean, py - 200 * s, 6 * s), kInk.withAlpha(0.88f), box);
        c.fill(capsule(px + lean * 0.6f, py - 120 * s, px + 70 * s, py - 150 * s, 3 * s), kInk.withAlpha(0.85f), box);
        // Each row holds a needle cluster's offset from the trunk, its height above the foot and
        // its two radii, before scaling by s. The fourth, at 64 across, sits near the end of the
        // side branch.
        const float tiers[][4] = {
            {-10, 205, 62, 16}, {30, 175, 70, 18}, {-40, 140, 58, 15}, {64, 150, 42, 13}, {10, 110, 66, 17}};
        for (const auto& t : tiers) {
            const float cx = px + lean * 0.8f + t[0] * s, cy = py - t[1] * s;
            const Shape blob = [cx, cy, rx = t[2] * s, ry = t[3] * s, seed](float x, float y) {
                // Adding centred noise to the distance pushes the outline in and out, which frays
                // the ellipse. The amount and the grain of 5 points are fixed and do not follow s,
                // so smaller trees look rougher in proportion.
                const float ragged = (noise(x / 5.0f, y / 5.0f, seed) - 0.5f) * 7.0f;
                return ellipse(cx, cy, rx, ry)(x, y) + ragged;
            };
            c.fill(blob, kInk.withAlpha(0.82f), box);
        }
    };
    // The tree and boat measures are written for a picture 800 points high; this scales them to
    // the real height.
    const float s = H / 800.0f;
    // The feet lie just below the lower edge, at 1.01 and 1.02 of the height, so the trunks grow
    // out of the frame and show no cut end.
    pine(0.07f * W, 1.01f * H, 1.15f * s, 41);
    pine(0.17f * W, 1.02f * H, 0.75f * s, 43);
    // A boat on the water, small, right of centre.
    {
        const float bx = 0.60f * W, by = 0.86f * H;
        const Box box = boxOf(c, bx - 60 * s, by - 50 * s, 120 * s, 70 * s);
        // The hull is the lower half of an ellipse: the rectangle starts at the ellipse's centre
        // line and removes what is above it.
        c.fill(intersect(ellipse(bx, by - 8 * s, 46 * s, 14 * s), rect(bx - 60 * s, by - 8 * s, 120 * s, 40 * s)),
               kInk.withAlpha(0.8f), box);
        c.fill(capsule(bx + 4 * s, by - 10 * s, bx + 4 * s, by - 36 * s, 2.5f * s), kInk.withAlpha(0.8f), box);
        c.fill(triangle(bx - 14 * s, by - 28 * s, bx + 22 * s, by - 28 * s, bx + 4 * s, by - 40 * s),
               kInk.withAlpha(0.8f), box);
        c.fill(capsule(bx - 60 * s, by + 6 * s, bx + 70 * s, by + 6 * s, 1.2f * s), kInk.withAlpha(0.25f), box);
    }
    if (dim) {
        // The lobby lays its panels over the landscape: a warm dusk wash keeps them readable.
        const Shape everything = rect(-2, -2, W + 4, H + 4);
        // The rectangle reaches 2 points past the picture on each side, which keeps its smoothed
        // edge out of view; a wash of the exact size could leave a lighter rim. It comes last so
        // that it tints trees and boat too, from 35 percent at the top to 60 at the bottom.
        c.vertical(everything, Rgba::hex(0x1C120A, 0.35f), Rgba::hex(0x0E0906, 0.60f), 0, H, c.all());
    }
    return c.toImage();
}

namespace {

// A round emblem: a gold ring, a red lacquer disc, four fanned cards and a lattice.
void emblem(Canvas& c, float cx, float cy, float r, float alpha = 1.0f)
{
    // The margin of 8 points around the ring leaves room for the shadow and the smoothed edge. The
    // cards lie within the ring and share the box.
    const Box box = boxOf(c, cx - r - 8, cy - r - 8, 2 * r + 16, 2 * r + 16);
    c.shadow(circle(cx, cy, r), 4, 6, 10, Rgba::hex(0x000000, 0.35f * alpha), box);
    // alpha is multiplied into every colour from here on, so the launch video can fade the whole
    // emblem in. A part added with a fixed opacity would show up before the rest.
    c.fill(
        circle(cx, cy, r),
        [&](float, float y) { return mix(kGoldLight, kGoldDeep, (y - cy + r) / (2 * r)).withAlpha(alpha); }, box);
    c.fill(
        circle(cx, cy, r * 0.86f),
        [&](float x, float y) {
            return mix(Rgba::hex(0xB23A2C), kLacquerDark, std::hypot(x - cx, y - cy) / (r * 0.86f)).withAlpha(alpha);
        },
        box);
    c.fill(border(circle(cx, cy, r * 0.80f), 1.5f), kGoldLight.withAlpha(0.8f * alpha), box);
    for (int k = -1; k <= 2; ++k) {
        // For k from -1 to 2 this gives -21, -7, 7 and 21 degrees, a fan balanced around the
        // vertical although the number of cards is even.
        const float angle = static_cast<float>(k) * 14.0f - 7.0f;
        // The turning point lies below the card's lower edge (0.35 r against 0.28 r under the
        // centre), so the cards spread at the top and stay gathered at the bottom. Painting from
        // left to right lets each card overlap the one before.
        const Shape card = rotated(roundedRect(cx - r * 0.20f, cy - r * 0.52f, r * 0.40f, r * 0.80f, r * 0.05f), cx,
                                   cy + r * 0.35f, angle);
        c.shadow(card, 1.5f, 2.5f, 4, Rgba::hex(0x000000, 0.35f * alpha), box);
        c.vertical(card, Rgba::hex(0xF4ECD8, alpha), Rgba::hex(0xE9DDC2, alpha), cy - r * 0.5f, cy + r * 0.3f, box);
        c.fill(border(card, 1.2f), Rgba::hex(0x8C7A5B, alpha), box);
    }
}

// =====================================================================================================================
// 3. Frames, plaques, buttons, pills
// =====================================================================================================================

enum class ButtonStyle
{
    Gold,
    Dark,
    Jade,
    Green,
};

// Draws one button in its normal or pressed state. Both states must have the same picture size, so
// the press is shown by moving the body within it. The text is not part of the picture.
engine::Image button(int w, int h, ButtonStyle style, bool pressed)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // Pressed, the body moves down 3 points while the shadow's drop shrinks from 4 to 1, so the
    // shadow keeps its place and the button seems to sink onto it. At a height of 80 the body
    // covers 2 to 74, or 5 to 77 when pressed, and still fits.
    const float drop = pressed ? 1.0f : 4.0f;
    const Shape body = roundedRect(3, 2 + (pressed ? 3 : 0), W - 6, H - 8, (H - 8) * 0.32f);
    c.shadow(body, 0, drop, 5, Rgba::hex(0x000000, 0.45f), c.all());
    Rgba top, bottom, edge;
    // Every style has to set all three colours, as there is no default; a new style needs its own
    // case.
    switch (style) {
    case ButtonStyle::Gold:
        top = Rgba::hex(0xF6D985);
        bottom = Rgba::hex(0xC48A2A);
        edge = kGoldEdge;
        break;
    case ButtonStyle::Dark:
        top = Rgba::hex(0x5B4030);
        bottom = Rgba::hex(0x2A1B12);
        edge = kGoldDeep;
        break;
    case ButtonStyle::Jade:
        top = Rgba::hex(0x4FA07A);
        bottom = Rgba::hex(0x1D5A42);
        edge = kGoldDeep;
        break;
    case ButtonStyle::Green:
        top = Rgba::hex(0x58C75E);
        bottom = Rgba::hex(0x228A2E);
        edge = Rgba::hex(0x155A1D);
        break;
    }
    // Darkening the chosen colours here gives each style its pressed look without a second set of
    // colours.
    if (pressed) {
        top = mix(top, Rgba::hex(0x000000), 0.18f);
        bottom = mix(bottom, Rgba::hex(0x000000), 0.18f);
    }
    c.vertical(body, top, bottom, 2, H - 6, c.all());
    // The pale gloss on the upper part is left out when pressed, which makes the face look flatter
    // and out of the light.
    if (!pressed) {
        c.fill(roundedRect(12, 6, W - 24, (H - 8) * 0.38f, (H - 8) * 0.18f), Rgba::hex(0xFFFFFF, 0.22f), c.all());
    }
    c.fill(border(body, 2.2f), edge, c.all());
    if (style == ButtonStyle::Green) {
        // Two speech bubbles, the social login's sign.
        const float bx = H * 0.42f, by = H * 0.46f;
        c.fill(ellipse(bx, by, H * 0.22f, H * 0.17f), Rgba::hex(0xFFFFFF), c.all());
        c.fill(ellipse(bx + H * 0.22f, by + H * 0.10f, H * 0.18f, H * 0.14f), Rgba::hex(0xEAF7EA), c.all());
        c.fill(border(ellipse(bx + H * 0.22f, by + H * 0.10f, H * 0.18f, H * 0.14f), 1.2f), Rgba::hex(0x228A2E),
               c.all());
    }
    return c.toImage();
}

// A dark translucent pill with a gold edge (coins, room cards, name).
engine::Image pill(int w, int h)
{
    Canvas c(w, h);
    // A corner radius of half the body's height turns the short sides into half circles: at a
    // height of 56 the body is 52 high and the radius 26.
    const Shape body = roundedRect(2, 2, static_cast<float>(w) - 4, static_cast<float>(h) - 4, (h - 4) / 2.0f);
    c.fill(body, Rgba::hex(0x120B07, 0.72f), c.all());
    c.fill(border(body, 2), kGoldDeep, c.all());
    return c.toImage();
}

// A translucent strip (top or bottom bar) with a gold line on its inner edge.
engine::Image bar(int w, int h, bool top)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // Reaches beyond the picture so that the strip's ends are not softened and it can meet the
    // screen's edges without a gap.
    const Shape body = rect(-2, -2, W + 4, H + 4);
    if (top) {
        c.vertical(body, Rgba::hex(0x1A0F08, 0.88f), Rgba::hex(0x2C1B10, 0.70f), 0, H, c.all());
        // For the top bar the inner edge is the lower one. At a height of 112 the gold line covers
        // 108 to 110.5 and the dark line closes the remaining 1.5 points, so the two must be
        // changed together.
        c.fill(rect(0, H - 4, W, 2.5f), kGoldDeep, c.all());
        c.fill(rect(0, H - 1.5f, W, 1.5f), Rgba::hex(0x000000, 0.4f), c.all());
    } else {
        c.vertical(body, Rgba::hex(0x2C1B10, 0.70f), Rgba::hex(0x140B06, 0.92f), 0, H, c.all());
        c.fill(rect(0, 2, W, 2.5f), kGoldDeep, c.all());
    }
    c.grain(body, 0.06f, 4, 19, c.all());
    return c.toImage();
}

engine::Image coin(int size)
{
    Canvas c(size, size);
    // Two points are kept free around the coin for its smoothed edge and part of the shadow.
    const float r = size / 2.0f - 2;
    const float m = size / 2.0f;
    c.shadow(circle(m, m, r), 1, 2, 3, Rgba::hex(0x000000, 0.4f), c.all());
    gold(c, circle(m, m, r), 0, static_cast<float>(size), c.all());
    c.fill(border(circle(m, m, r * 0.78f), 1.2f), kGoldEdge.withAlpha(0.6f), c.all());
    c.fill(roundedRect(m - r * 0.28f, m - r * 0.28f, r * 0.56f, r * 0.56f, 1.5f), Rgba::hex(0x3A2408, 0.9f), c.all());
    return c.toImage();
}

engine::Image roomCardIcon(int w, int h)
{
    Canvas c(w, h);
    const Shape card = roundedRect(3, 2, static_cast<float>(w) - 6, static_cast<float>(h) - 5, 5);
    c.shadow(card, 1, 2, 3, Rgba::hex(0x000000, 0.4f), c.all());
    c.vertical(card, Rgba::hex(0xA8362B), kLacquerDark, 0, static_cast<float>(h), c.all());
    c.fill(border(card, 2), kGoldLight, c.all());
    // Three lines at a quarter, half and three quarters of the height: 13, 26 and 39 on a card 52
    // high. They end 8 points from the sides, clear of the gold border.
    for (int k = 1; k < 4; ++k) {
        const float y = static_cast<float>(h) * static_cast<float>(k) / 4.0f;
        c.fill(capsule(8, y, static_cast<float>(w) - 8, y, 1.2f), kGoldDeep.withAlpha(0.8f), c.all());
    }
    return c.toImage();
}

// =====================================================================================================================
// 4. Icons
// =====================================================================================================================

enum class Icon
{
    Notice,
    Rules,
    Settings,
    Exit,
    Records,
    Gift,
    Promote,
    Share,
    Task,
    Activity,
    Store,
    Rank,
    Bank,
    Plus,
};

// The symbol of an icon, centred in a box of `s` points at (0, 0).
Shape symbol(Icon icon, float s)
{
    // Positions are offsets from the middle in fractions of s, so a symbol scales with its box.
    // Small corner radii are fixed in points, so they look sharper on larger icons.
    const float m = s / 2;
    switch (icon) {
    case Icon::Notice: // a horn
        // The bell of the horn has four corners, so it is put together from two triangles sharing
        // a diagonal; the rounded block closes its narrow end.
        return unite(
            unite(triangle(m - s * 0.20f, m - s * 0.10f, m + s * 0.24f, m - s * 0.28f, m + s * 0.24f, m + s * 0.28f),
                  triangle(m - s * 0.20f, m - s * 0.10f, m + s * 0.24f, m + s * 0.28f, m - s * 0.20f, m + s * 0.10f)),
            roundedRect(m - s * 0.30f, m - s * 0.10f, s * 0.12f, s * 0.20f, 2));
    case Icon::Rules: // an open book
        return unite(roundedRect(m - s * 0.30f, m - s * 0.22f, s * 0.28f, s * 0.42f, 3),
                     roundedRect(m + s * 0.02f, m - s * 0.22f, s * 0.28f, s * 0.42f, 3));
    case Icon::Settings: { // a gear
        Shape g = circle(m, m, s * 0.22f);
        // Eight teeth, one every 45 degrees. Each reaches inwards to 0.17 s, inside the disc's
        // radius of 0.22 s, so no gap opens between tooth and disc. The hole is cut after the
        // teeth are joined.
        for (int k = 0; k < 8; ++k) {
            g = unite(g, rotated(roundedRect(m - s * 0.055f, m - s * 0.31f, s * 0.11f, s * 0.14f, 1.5f), m, m,
                                 static_cast<float>(k) * 45.0f));
        }
        return subtract(g, circle(m, m, s * 0.09f));
    }
    case Icon::Exit: // a power sign
        // A ring is cut open by a wedge whose tip is at the ring's centre, and the upright bar
        // then stands in the gap. The bar is added after the cut, otherwise the wedge would remove
        // it as well.
        return unite(subtract(subtract(circle(m, m + s * 0.03f, s * 0.26f), circle(m, m + s * 0.03f, s * 0.18f)),
                              triangle(m, m + s * 0.03f, m - s * 0.22f, m - s * 0.34f, m + s * 0.22f, m - s * 0.34f)),
                     capsule(m, m - s * 0.30f, m, m - s * 0.02f, s * 0.085f));
    case Icon::Records: // a scroll
        return unite(roundedRect(m - s * 0.22f, m - s * 0.24f, s * 0.44f, s * 0.48f, 3),
                     unite(capsule(m - s * 0.28f, m - s * 0.26f, m + s * 0.28f, m - s * 0.26f, s * 0.09f),
                           capsule(m - s * 0.28f, m + s * 0.26f, m + s * 0.28f, m + s * 0.26f, s * 0.09f)));
    case Icon::Gift: // a gift box with a bow
        return unite(unite(roundedRect(m - s * 0.26f, m - s * 0.06f, s * 0.52f, s * 0.32f, 2),
                           roundedRect(m - s * 0.30f, m - s * 0.16f, s * 0.60f, s * 0.12f, 2)),
                     unite(ellipse(m - s * 0.10f, m - s * 0.24f, s * 0.10f, s * 0.06f),
                           ellipse(m + s * 0.10f, m - s * 0.24f, s * 0.10f, s * 0.06f)));
    case Icon::Promote: // a megaphone
        return unite(triangle(m - s * 0.18f, m, m + s * 0.26f, m - s * 0.26f, m + s * 0.26f, m + s * 0.26f),
                     unite(roundedRect(m - s * 0.30f, m - s * 0.09f, s * 0.16f, s * 0.18f, 2),
                           capsule(m - s * 0.16f, m + s * 0.06f, m - s * 0.10f, m + s * 0.26f, s * 0.07f)));
    case Icon::Share: // three joined nodes
        return unite(unite(unite(circle(m - s * 0.20f, m, s * 0.09f), circle(m + s * 0.18f, m - s * 0.20f, s * 0.09f)),
                           circle(m + s * 0.18f, m + s * 0.20f, s * 0.09f)),
                     unite(capsule(m - s * 0.20f, m, m + s * 0.18f, m - s * 0.20f, s * 0.045f),
                           capsule(m - s * 0.20f, m, m + s * 0.18f, m + s * 0.20f, s * 0.045f)));
    case Icon::Task: // a treasure chest
        // The lid is the top of an ellipse. It is cut off 0.02 s below the chest's upper edge, so
        // lid and chest overlap and no seam shows.
        return unite(roundedRect(m - s * 0.28f, m - s * 0.04f, s * 0.56f, s * 0.28f, 3),
                     subtract(ellipse(m, m - s * 0.04f, s * 0.28f, s * 0.20f), rect(m - s, m - s * 0.02f, 2 * s, s)));
    case Icon::Activity: // a red envelope's clasp (drawn on a red disc)
        return unite(roundedRect(m - s * 0.20f, m - s * 0.28f, s * 0.40f, s * 0.56f, 4),
                     circle(m, m - s * 0.05f, s * 0.10f));
    case Icon::Store: // a gold ingot
        // The rectangle keeps only the part of the tall ellipse above the middle, forming the
        // hump; its lower end is hidden in the flat ellipse.
        return unite(ellipse(m, m + s * 0.08f, s * 0.30f, s * 0.12f),
                     intersect(ellipse(m, m + s * 0.02f, s * 0.18f, s * 0.22f), rect(m - s, m - s, 2 * s, s)));
    case Icon::Rank: // a trophy
        // The rectangle removes the circle above m - 0.12 s and leaves the bowl. Bowl, stem and
        // foot overlap by 0.02 s each, so they join into one shape.
        return unite(unite(subtract(circle(m, m - s * 0.10f, s * 0.22f), rect(m - s, m - s, 2 * s, s * 0.88f)),
                           roundedRect(m - s * 0.04f, m + s * 0.10f, s * 0.08f, s * 0.12f, 1)),
                     roundedRect(m - s * 0.16f, m + s * 0.20f, s * 0.32f, s * 0.08f, 2));
    case Icon::Bank: // a hall with columns
        return unite(unite(triangle(m - s * 0.32f, m - s * 0.12f, m + s * 0.32f, m - s * 0.12f, m, m - s * 0.32f),
                           roundedRect(m - s * 0.30f, m + s * 0.18f, s * 0.60f, s * 0.08f, 1)),
                     unite(unite(rect(m - s * 0.24f, m - s * 0.10f, s * 0.08f, s * 0.28f),
                                 rect(m - s * 0.04f, m - s * 0.10f, s * 0.08f, s * 0.28f)),
                           rect(m + s * 0.16f, m - s * 0.10f, s * 0.08f, s * 0.28f)));
    case Icon::Plus:
        return unite(capsule(m - s * 0.22f, m, m + s * 0.22f, m, s * 0.10f),
                     capsule(m, m - s * 0.22f, m, m + s * 0.22f, s * 0.10f));
    }
    // Only a value outside the listed icons gets here; it yields a dot of one point instead of
    // running off the end of the function.
    return circle(m, m, 1);
}

// Draws a round button: a shaded disc, a gold ring and the symbol with its shadow. disc is a
// 0xRRGGBB colour; the lighter and darker tones come from it, so one number is enough for a new
// button.
engine::Image iconButton(int size, Icon icon, std::uint32_t disc)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    const float r = s / 2 - 4;
    const Shape round = circle(s / 2, s / 2 - 1, r);
    c.shadow(round, 0, 3, 5, Rgba::hex(0x000000, 0.5f), c.all());
    c.fill(
        round,
        [&](float x, float y) {
            // The light centre is moved to the upper left, at 0.42 and 0.36 of the size, which
            // makes the flat disc look domed. The colour darkens with the distance from that
            // point.
            return mix(mix(Rgba::hex(disc), Rgba::hex(0xFFFFFF), 0.12f),
                       mix(Rgba::hex(disc), Rgba::hex(0x000000), 0.45f), std::hypot(x - s * 0.42f, y - s * 0.36f) / r);
        },
        c.all());
    gold(c, border(round, 3.5f), 0, s, c.all(), 0);
    const Shape sym = symbol(icon, s * 0.92f);
    // Centres the symbol: its box is 0.92 of the button, and half of the remaining 0.08 is 0.04.
    const float off = s * 0.04f;
    const Shape placed = [sym, off](float x, float y) { return sym(x - off, y - off); };
    c.fill(placed, Rgba::hex(0x000000, 0.35f), c.all()); // a faint offset shadow under the symbol
    // Adding 1.5 to the sample point draws the symbol 1.5 points up and to the left of its dark
    // copy, which leaves the copy visible as a shadow at the lower right.
    c.vertical([sym, off](float x, float y) { return sym(x - off + 1.5f, y - off + 1.5f); }, kGoldLight,
               Rgba::hex(0xD59B35), s * 0.25f, s * 0.75f, c.all());
    return c.toImage();
}

// The white ring separates the red dot from whatever picture it is placed on, including red ones.
engine::Image promptDot(int size)
{
    Canvas c(size, size);
    const float m = size / 2.0f;
    c.fill(circle(m, m, m - 1), Rgba::hex(0xE23A2A), c.all());
    c.fill(border(circle(m, m, m - 1), 2), Rgba::hex(0xFFFFFF), c.all());
    return c.toImage();
}

// =====================================================================================================================
// 5. Hub tiles, room and desk cells
// =====================================================================================================================

enum class Tile
{
    Normal,
    Create,
    Join,
};

// Draws a tall tile whose colours and central picture depend on kind; the frame, clouds and disc
// are common. The central picture has fixed measures in points, so a much smaller tile would not
// hold it.
engine::Image hubTile(int w, int h, Tile kind)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    Rgba top, low;
    switch (kind) {
    case Tile::Normal:
        top = Rgba::hex(0x3A8C66);
        low = Rgba::hex(0x123B2B);
        break;
    case Tile::Create:
        top = Rgba::hex(0xB8473A);
        low = Rgba::hex(0x561611);
        break;
    case Tile::Join:
        top = Rgba::hex(0x3D5FA3);
        low = Rgba::hex(0x14244A);
        break;
    }
    const Shape body = roundedRect(8, 6, W - 16, H - 18, 26);
    c.shadow(body, 0, 8, 12, Rgba::hex(0x000000, 0.5f), c.all());
    c.fill(
        body, [&](float x, float y) { return mix(top, low, std::hypot(x - W * 0.5f, y - H * 0.3f) / (H * 0.8f)); },
        c.all());
    // Auspicious clouds in a lighter tone.
    for (int k = 0; k < 7; ++k) {
        // The first four clouds form an upper group; from k = 4 on they move right by 0.2 of the
        // width and down by half the height. At 330 by 430, k = 5 gives 0.47 * 330 = 155 and 0.74
        // * 430 = 318.
        const float cx = W * (0.15f + 0.12f * static_cast<float>(k % 4)) + (k > 3 ? W * 0.2f : 0);
        const float cy = H * (0.12f + 0.06f * static_cast<float>(k % 3)) + (k > 3 ? H * 0.5f : 0);
        // The hole is off centre by about 6.4 points and has a radius of 10, so it stays within
        // the circle of 18 and leaves a ring that is thick on one side and thin on the other.
        const Shape curl = subtract(circle(cx, cy, 18), circle(cx + 5, cy - 4, 10));
        // Cutting the cloud with the body keeps it from painting outside the tile's rounded edge.
        c.fill(intersect(curl, body), Rgba::hex(0xFFFFFF, 0.10f), c.all());
    }
    c.grain(body, 0.04f, 3, 3, c.all());
    c.fill(border(body, 4), kGoldDeep, c.all());
    c.fill(border(roundedRect(18, 16, W - 36, H - 38, 18), 1.3f), kGoldLight.withAlpha(0.75f), c.all());
    // The emblem of the tile, in the upper half.
    const float ex = W / 2, ey = H * 0.40f;
    // Covers 110 points each way from the centre, enough for the disc of 88 and the fanned cards.
    // The drawing of the central picture is limited to it.
    const Box box = boxOf(c, ex - 110, ey - 110, 220, 220);
    c.fill(circle(ex, ey, 88), Rgba::hex(0x000000, 0.18f), box);
    c.fill(border(circle(ex, ey, 88), 2), kGoldLight.withAlpha(0.7f), box);
    // Draws one card turned around a point 10 points below its lower edge, so several angles make
    // a fan. dx moves card and turning point together. Calls further down cover earlier ones.
    auto card = [&](float angle, float dx) {
        const Shape s = rotated(roundedRect(ex - 26 + dx, ey - 52, 52, 92, 6), ex + dx, ey + 50, angle);
        c.shadow(s, 2, 3, 5, Rgba::hex(0x000000, 0.4f), box);
        c.vertical(s, Rgba::hex(0xF4ECD8), Rgba::hex(0xE9DDC2), ey - 52, ey + 40, box);
        c.fill(border(s, 1.5f), Rgba::hex(0x8C7A5B), box);
        // The mark on the card is turned around the same point by the same angle, or it would
        // slide off the card. Cards leaning left get a red mark, the others a dark one.
        c.fill(rotated(capsule(ex + dx, ey - 30, ex + dx, ey + 10, 6), ex + dx, ey + 50, angle),
               (angle < 0 ? kVermilion : kInk).withAlpha(0.85f), box);
    };
    switch (kind) {
    case Tile::Normal:
        card(-18, -6);
        card(0, 0);
        card(18, 6);
        break;
    case Tile::Create:
        card(-8, -10);
        gold(c, symbol(Icon::Plus, 90), 0, 0, box, 0);
        {
            const Shape plus = [](float x, float y) { return symbol(Icon::Plus, 80)(x - 0, y - 0); };
            (void)plus;
        }
        {
            // A badge at the lower right of the card. The plus is built in a box of 60 starting at
            // (0, 0), so subtracting px - 30 and py - 30 puts its middle on the disc's centre.
            const float px = ex + 42, py = ey + 36;
            const Shape disc = circle(px, py, 30);
            c.fill(disc, Rgba::hex(0x1E1B18, 0.55f), box);
            gold(
                c, [px, py](float x, float y) { return symbol(Icon::Plus, 60)(x - (px - 30), y - (py - 30)); }, py - 20,
                py + 20, box, 1);
        }
        break;
    case Tile::Join:
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Keys of 28 by 26 repeat every 34 points, so the pad is 2 * 34 + 28 = 96 wide and
                // 2 * 34 + 26 = 94 high. Starting 48 left of and 46 above the centre keeps it
                // practically centred.
                const float kx = ex - 48 + static_cast<float>(col) * 34, ky = ey - 46 + static_cast<float>(row) * 34;
                const Shape key = roundedRect(kx, ky, 28, 26, 5);
                c.vertical(key, Rgba::hex(0xF4ECD8), Rgba::hex(0xD8CBAE), ky, ky + 26, box);
                c.fill(border(key, 1.2f), kGoldDeep, box);
            }
        }
        break;
    }
    return c.toImage();
}

// Draws a wide room cell in one base colour. The gradient, from slightly lighter to much darker,
// is derived from tone, so rooms differ by that number alone.
engine::Image roomCell(int w, int h, std::uint32_t tone)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const Shape body = roundedRect(6, 6, W - 12, H - 16, 20);
    c.shadow(body, 0, 6, 10, Rgba::hex(0x000000, 0.5f), c.all());
    c.fill(
        body,
        [&](float x, float y) {
            const Rgba t = Rgba::hex(tone);
            // The weights add up to 1, so the colour runs from 0 at the upper left corner to 1 at
            // the lower right, with more change across than down.
            return mix(mix(t, Rgba::hex(0xFFFFFF), 0.10f), mix(t, Rgba::hex(0x000000), 0.55f),
                       (x / W) * 0.6f + (y / H) * 0.4f);
        },
        c.all());
    c.grain(body, 0.05f, 3, tone, c.all());
    c.fill(border(body, 3), kGoldDeep, c.all());
    c.fill(border(roundedRect(16, 15, W - 32, H - 34, 13), 1.0f), kGoldLight.withAlpha(0.6f), c.all());
    // A coin stack on the left.
    for (int k = 0; k < 4; ++k) {
        // The stack's place depends on the height only, so it stays at the left however wide the
        // cell is. Each coin is 14 points higher and painted later, covering the back of the one
        // below: at a height of 210 the centres go from about 130 up to 88.
        const float cx = H * 0.50f, cy = H * 0.62f - static_cast<float>(k) * 14;
        const Box box = boxOf(c, cx - 44, cy - 20, 88, 40);
        gold(c, ellipse(cx, cy, 40, 14), cy - 14, cy + 14, box, 1.2f);
    }
    return c.toImage();
}

// Draws a table seen from above at an angle. The stools come first so that the rim can cover their
// inner edges and they seem pushed under the table.
engine::Image deskTable(int w, int h)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float cx = W / 2, cy = H / 2;
    // Four stools round the table.
    const float sx[] = {cx, cx, cx - W * 0.40f, cx + W * 0.40f};
    // Read together with sx by index: top, bottom, left, right. At 230 by 150 the left stool spans
    // 3 to 43 and the rim begins at 41.4, so they just overlap; moving the stools outwards would
    // run them off the picture.
    const float sy[] = {cy - H * 0.40f, cy + H * 0.40f, cy, cy};
    for (int k = 0; k < 4; ++k) {
        const Shape stool = roundedRect(sx[k] - 20, sy[k] - 14, 40, 28, 10);
        c.shadow(stool, 0, 3, 4, Rgba::hex(0x000000, 0.45f), c.all());
        c.vertical(stool, kWoodLight, kWoodDark, sy[k] - 14, sy[k] + 14, c.all());
        c.fill(border(stool, 1.5f), kGoldDeep.withAlpha(0.8f), c.all());
    }
    const Shape rim = ellipse(cx, cy, W * 0.32f, H * 0.34f);
    c.shadow(rim, 0, 5, 8, Rgba::hex(0x000000, 0.5f), c.all());
    c.vertical(rim, kWoodLight, kWoodDark, cy - H * 0.34f, cy + H * 0.34f, c.all());
    const Shape felt = ellipse(cx, cy, W * 0.27f, H * 0.28f);
    // The light centre sits 6 points above the middle, as if a lamp hung towards the far side.
    c.radial(felt, Rgba::hex(0x2E6B4A), Rgba::hex(0x173B29), cx, cy - 6, W * 0.28f, c.all());
    c.grain(felt, 0.03f, 2, 5, c.all());
    c.fill(border(felt, 1.5f), kGoldDeep.withAlpha(0.8f), c.all());
    return c.toImage();
}

engine::Image deskCellBackground(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(6, 6, static_cast<float>(w) - 12, static_cast<float>(h) - 12, 18);
    c.fill(body, Rgba::hex(0x160E08, 0.62f), c.all());
    c.fill(border(body, 2), kGoldDeep.withAlpha(0.9f), c.all());
    return c.toImage();
}

engine::Image lockIcon(int w, int h)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // The shackle is a full ring painted first; the body then hides its lower half, which leaves
    // the arch. Its centre must stay above the body's upper edge, at 0.38 against 0.40 of the
    // height.
    c.fill(subtract(circle(W / 2, H * 0.38f, W * 0.30f), circle(W / 2, H * 0.38f, W * 0.18f)), kGoldDeep, c.all());
    const Shape body = roundedRect(W * 0.12f, H * 0.40f, W * 0.76f, H * 0.54f, 4);
    gold(c, body, H * 0.4f, H, c.all());
    c.fill(circle(W / 2, H * 0.64f, W * 0.08f), kGoldEdge, c.all());
    return c.toImage();
}

// =====================================================================================================================
// 6. Dialog parts
// =====================================================================================================================

engine::Image editBox(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, static_cast<float>(w) - 4, static_cast<float>(h) - 4, 10);
    c.fill(body, Rgba::hex(0x0E0906, 0.78f), c.all());
    c.fill(border(body, 1.6f), kGoldDeep, c.all());
    // A thin dark line just within the gold border makes the field look sunken.
    c.fill(border(roundedRect(4, 4, static_cast<float>(w) - 8, static_cast<float>(h) - 8, 8), 1.0f),
           Rgba::hex(0x000000, 0.5f), c.all());
    return c.toImage();
}

// Draws a blank keypad key; the numbers come from digitAtlas. As with the large buttons, the
// pressed body moves 3 points down and its shadow drop shrinks by the same amount, within one
// picture size.
engine::Image key(int w, int h, bool pressed)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const Shape body = roundedRect(3, 2 + (pressed ? 3 : 0), W - 6, H - 8, 14);
    c.shadow(body, 0, pressed ? 1 : 4, 4, Rgba::hex(0x000000, 0.5f), c.all());
    c.vertical(body, pressed ? Rgba::hex(0xCBBE9F) : Rgba::hex(0xF4ECD8),
               pressed ? Rgba::hex(0xB3A586) : Rgba::hex(0xD6C7A6), 0, H, c.all());
    c.fill(border(body, 2), kGoldDeep, c.all());
    return c.toImage();
}

engine::Image digitSlot(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, static_cast<float>(w) - 4, static_cast<float>(h) - 4, 10);
    c.fill(body, Rgba::hex(0x0E0906, 0.8f), c.all());
    c.fill(border(body, 1.5f), kGoldDeep.withAlpha(0.8f), c.all());
    // A gold line near the lower edge marks the place of the digit, inset 12 points on both sides.
    c.fill(capsule(12, static_cast<float>(h) - 12, static_cast<float>(w) - 12, static_cast<float>(h) - 12, 2.5f),
           kGoldLight.withAlpha(0.8f), c.all());
    return c.toImage();
}

// Ten digits 0-9 in cells of `cw` × `ch`, drawn as rounded strokes in gold: the keypad's number labels.
engine::Image digitAtlas(int cw, int ch)
{
    Canvas c(cw * 10, ch);
    // One entry per digit: bit s says whether stroke s of the ends table below is drawn. The two
    // tables depend on each other, so reordering the strokes means rewriting these values.
    static const int segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const float stroke = cw * 0.16f;
    for (int d = 0; d < 10; ++d) {
        // Each cell leaves 24 percent of its width free on both sides, so thick strokes do not
        // touch the next digit. For cells of 44, digit 3 starts at 132 and its strokes run between
        // 142.56 and 165.44.
        const float x0 = d * cw + cw * 0.24f, x1 = d * cw + cw * 0.76f;
        const float y0 = ch * 0.12f, y1 = ch * 0.5f, y2 = ch * 0.88f;
        const float ends[7][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x1, y2}, {x0, y2, x1, y2},
                                  {x0, y1, x0, y2}, {x0, y0, x0, y1}, {x0, y1, x1, y1}};
        // A starting shape far outside the picture, so the loop always has something to join to;
        // it never shows.
        Shape digit = circle(-100, -100, 1);
        for (int s = 0; s < 7; ++s) {
            if ((segments[d] >> s) & 1) {
                digit = unite(digit, capsule(ends[s][0], ends[s][1], ends[s][2], ends[s][3], stroke));
            }
        }
        // Written as left, top, right, bottom, unlike boxOf, which takes a width and height. It
        // keeps each digit and its shadow within its own cell, as a reader of the atlas cuts it
        // into equal parts.
        const Box box = {d * cw, 0, (d + 1) * cw, ch};
        c.fill([digit](float x, float y) { return digit(x - 1.5f, y - 2); }, Rgba::hex(0x000000, 0.5f), box);
        gold(c, digit, 0, static_cast<float>(ch), box, 1.2f);
    }
    return c.toImage();
}

// Draws a loudspeaker: with sound waves in gold when on, greyed with a red cross when off. Both
// states share the body, so swapping the pictures does not move it.
engine::Image speaker(int size, bool on)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    const Rgba ink = on ? kGoldLight : Rgba::hex(0x8F8576);
    const Shape body = unite(roundedRect(s * 0.14f, s * 0.38f, s * 0.16f, s * 0.24f, 2),
                             triangle(s * 0.26f, s * 0.40f, s * 0.50f, s * 0.18f, s * 0.50f, s * 0.82f));
    // The second triangle completes the cone; together they form a shape with four corners, narrow
    // at the block and wide at the right.
    const Shape body2 = unite(body, triangle(s * 0.26f, s * 0.40f, s * 0.50f, s * 0.82f, s * 0.26f, s * 0.60f));
    c.fill(body2, ink, c.all());
    if (on) {
        for (const float r : {s * 0.16f, s * 0.28f}) {
            // Each wave is a ring 5 points thick, cut to the part right of 0.56 s. At a size of 64
            // the larger one ends near 54, inside the picture.
            const Shape arc =
                intersect(subtract(circle(s * 0.52f, s * 0.5f, r + 2.5f), circle(s * 0.52f, s * 0.5f, r - 2.5f)),
                          rect(s * 0.56f, 0, s, s));
            c.fill(arc, ink, c.all());
        }
    } else {
        c.fill(capsule(s * 0.60f, s * 0.36f, s * 0.84f, s * 0.64f, s * 0.07f), Rgba::hex(0xC0281E), c.all());
        c.fill(capsule(s * 0.60f, s * 0.64f, s * 0.84f, s * 0.36f, s * 0.07f), Rgba::hex(0xC0281E), c.all());
    }
    return c.toImage();
}

// Only the empty groove is drawn here; the knob is a separate picture, so it can be placed at
// either end.
engine::Image toggleTrack(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, static_cast<float>(w) - 4, static_cast<float>(h) - 4, (h - 4) / 2.0f);
    c.vertical(body, Rgba::hex(0x0B0704, 0.9f), Rgba::hex(0x2A1B12, 0.9f), 0, static_cast<float>(h), c.all());
    c.fill(border(body, 2), kGoldDeep, c.all());
    return c.toImage();
}

engine::Image knob(int size)
{
    Canvas c(size, size);
    const float m = size / 2.0f;
    c.shadow(circle(m, m, m - 4), 0, 3, 4, Rgba::hex(0x000000, 0.5f), c.all());
    gold(c, circle(m, m - 1, m - 4), 0, static_cast<float>(size), c.all());
    // A small highlight above and to the left of the centre. Its offset is in points while its
    // size follows the knob, so check it when changing the size.
    c.fill(ellipse(m - 4, m - 10, m * 0.4f, m * 0.22f), Rgba::hex(0xFFFFFF, 0.35f), c.all());
    return c.toImage();
}

engine::Image radio(int size, bool on)
{
    Canvas c(size, size);
    const float m = size / 2.0f;
    c.fill(circle(m, m, m - 2), Rgba::hex(0x0E0906, 0.8f), c.all());
    c.fill(border(circle(m, m, m - 2), 2.5f), kGoldDeep, c.all());
    if (on) {
        // The gradient runs from half to one and a half of the middle, nearly the exact height of
        // the dot, so the small dot shows the full range from light to deep gold.
        gold(c, circle(m, m, m * 0.48f), m * 0.5f, m * 1.5f, c.all(), 1);
    }
    return c.toImage();
}

engine::Image checkMark(int size)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    // The two strokes share the point (0.42, 0.76), and the rounded ends make a smooth corner
    // there.
    const Shape mark = unite(capsule(s * 0.18f, s * 0.52f, s * 0.42f, s * 0.76f, s * 0.13f),
                             capsule(s * 0.42f, s * 0.76f, s * 0.84f, s * 0.24f, s * 0.13f));
    gold(c, mark, 0, s, c.all(), 1.2f);
    return c.toImage();
}

engine::Image progressBack(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(1, 1, static_cast<float>(w) - 2, static_cast<float>(h) - 2, (h - 2) / 2.0f);
    c.fill(body, Rgba::hex(0x0B0704, 0.85f), c.all());
    c.fill(border(body, 2), kGoldDeep, c.all());
    return c.toImage();
}

// Fills its picture to the edges, without the margin progressBack has. The pairs in the list are
// sized to fit: 632 by 28 in 640 by 36 leaves 4 points all round, and 194 by 14 in 200 by 20
// leaves 3.
engine::Image progressFill(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(0, 0, static_cast<float>(w), static_cast<float>(h), h / 2.0f);
    c.vertical(body, Rgba::hex(0xF6D985), Rgba::hex(0xC48A2A), 0, static_cast<float>(h), c.all());
    c.fill(roundedRect(6, 3, static_cast<float>(w) - 12, h * 0.35f, h * 0.2f), Rgba::hex(0xFFFFFF, 0.3f), c.all());
    return c.toImage();
}

engine::Image noticeStrip(int w, int h)
{
    // The marquee's stencil and its backing: its opaque pixels are where the text shows.
    Canvas c(w, h);
    const Shape body = roundedRect(0, 0, static_cast<float>(w), static_cast<float>(h), h / 2.0f);
    c.fill(body, Rgba::hex(0x000000, 0.35f), c.all());
    return c.toImage();
}

engine::Image noticeFrame(int w, int h)
{
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, static_cast<float>(w) - 4, static_cast<float>(h) - 4, (h - 4) / 2.0f);
    c.fill(body, Rgba::hex(0x120B07, 0.70f), c.all());
    c.fill(border(body, 1.8f), kGoldDeep, c.all());
    return c.toImage();
}

engine::Image gameCell(int w, int h)
{
    return hubTile(w, h, Tile::Normal);
}

// Paints the emblem over the undimmed landscape. The landscape comes back as a finished image, so
// its pixels are copied into a new canvas before more can be drawn.
engine::Image splashLogo(int w, int h)
{
    const engine::Image back = landscape(w, h, 0.0f, false);
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            c.set(x, y, Rgba::of(back.pixel(x, y)));
        }
    }
    emblem(c, w / 2.0f, h * 0.42f, h * 0.16f);
    return c.toImage();
}

engine::Image gameLogo(int w, int h)
{
    Canvas c(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // A red lacquer ribbon behind the emblem; the brush title is written over it by the login scene.
    const Shape ribbon = roundedRect(H * 0.45f, H * 0.28f, W - H * 0.55f, H * 0.44f, H * 0.1f);
    c.shadow(ribbon, 0, 4, 8, Rgba::hex(0x000000, 0.4f), c.all());
    c.vertical(ribbon, Rgba::hex(0xA83A2E), kLacquerDark, H * 0.28f, H * 0.72f, c.all());
    c.fill(border(ribbon, 3), kGoldDeep, c.all());
    emblem(c, H * 0.5f, H * 0.5f, H * 0.42f);
    return c.toImage();
}

} // namespace

// =====================================================================================================================
// The launch video's frames
// =====================================================================================================================

engine::Image launchFrame(int width, int height, float t)
{
    // Paints the whole landscape anew on each call, which suits a single frame. For a sequence,
    // paint it once and pass it to the other overload.
    return launchFrame(landscape(width, height, 0.0f, false), t);
}

// Draws one frame over a ready background, which is left unchanged. t is the position in the video
// from 0 to 1; a frame depends only on back and t, so frames can be made in any order.
engine::Image launchFrame(const engine::Image& back, float t)
{
    const int width = back.width, height = back.height;
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            c.set(x, y, Rgba::of(back.pixel(x, y)));
        }
    }
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // A crane flies from the left to the right, wings beating.
    const float bx = W * (-0.1f + 1.2f * t), by = H * (0.36f - 0.08f * std::sin(t * kPi));
    // Five full wing beats over the video, each swinging up to 28 degrees either way. The frame
    // rate must be high enough to show them.
    const float flap = std::sin(t * kPi * 10) * 28.0f;
    const float s = H / 400.0f;
    // Moves along with the crane. At t = 0 and 1280 by 800 it runs from -248 to -8, wholly
    // outside, so the first frame shows the landscape alone.
    const Box box = boxOf(c, bx - 60 * s, by - 50 * s, 120 * s, 100 * s);
    c.fill(ellipse(bx, by, 20 * s, 6 * s), kInk.withAlpha(0.9f), box);
    c.fill(capsule(bx + 18 * s, by - 2 * s, bx + 34 * s, by - 10 * s, 2.5f * s), kInk.withAlpha(0.9f), box);
    c.fill(circle(bx + 34 * s, by - 10 * s, 3.5f * s), kVermilion, box);
    c.fill(capsule(bx - 18 * s, by, bx - 34 * s, by + 4 * s, 1.5f * s), kInk.withAlpha(0.9f), box);
    // The two wings lie above and below the body, and side also flips the angle, so they beat as
    // mirror images.
    for (const float side : {-1.0f, 1.0f}) {
        const Shape wing = rotated(ellipse(bx - 4 * s, by - 16 * s * side, 9 * s, 22 * s), bx, by, side * flap);
        c.fill(wing, kInk.withAlpha(0.85f), box);
    }
    // The emblem appears in the second half.
    const float appear = smoothstep(0.45f, 0.9f, t);
    if (appear > 0) {
        // The emblem grows from 85 percent to full size as it fades in. At appear = 0.5 and a
        // height of 800 the radius is 136 * 0.925, about 126 points.
        emblem(c, W / 2, H * 0.46f, H * 0.17f * (0.85f + 0.15f * appear), appear);
    }
    return c.toImage();
}

// =====================================================================================================================
// 7. The list
// =====================================================================================================================

std::vector<Picture> lobbyPictures()
{
    using P = Picture;
    // Each entry is an output path and a function that paints the picture when called, so building
    // the list is cheap. The sizes are part of the design: pressed and normal states, on and off
    // states, and bars with their fills must be kept in step when one of them changes.
    std::vector<P> list = {
        // Backgrounds and logos
        {"platform/res/ink_landscape.png", [] { return landscape(1280, 800, 0.0f, false); }},
        {"platform/platformUi/res/lobby_bg.png", [] { return landscape(1280, 800, 0.15f, true); }},
        {"platform/game_logo.png", [] { return gameLogo(520, 200); }},
        {"platform/logo.png", [] { return splashLogo(1280, 800); }},
        {"platform/video/animaiton/bird1.png", [] { return launchFrame(1280, 800, 0.0f); }},
        // Buttons
        {"platform/res/btn_jade.png", [] { return button(240, 80, ButtonStyle::Jade, false); }},
        {"platform/res/btn_jade_press.png", [] { return button(240, 80, ButtonStyle::Jade, true); }},
        {"platform/login/res/btn_wechat.png", [] { return button(240, 80, ButtonStyle::Green, false); }},
        {"platform/login/res/btn_wechat_press.png", [] { return button(240, 80, ButtonStyle::Green, true); }},
        {"platform/res/edit_dark.png", [] { return editBox(400, 60); }},
        // The lobby's bars, pills and icons
        {"platform/platformUi/res/top_bar.png", [] { return bar(1280, 112, true); }},
        {"platform/platformUi/res/bottom_bar.png", [] { return bar(1280, 136, false); }},
        {"platform/platformUi/res/pill.png", [] { return pill(250, 56); }},
        {"platform/platformUi/res/name_pill.png", [] { return pill(300, 90); }},
        {"platform/platformUi/res/coin.png", [] { return coin(48); }},
        {"platform/platformUi/res/room_card.png", [] { return roomCardIcon(40, 52); }},
        {"platform/platformUi/res/btn_plus.png", [] { return iconButton(52, Icon::Plus, 0x8E2A22); }},
        {"platform/platformUi/res/Msg_BG.png", [] { return noticeStrip(640, 34); }},
        {"platform/platformUi/res/notice_frame.png", [] { return noticeFrame(760, 52); }},
        {"platform/platformUi/res/horn.png", [] { return iconButton(44, Icon::Notice, 0x8E2A22); }},
        {"platform/platformUi/res/prompt_dot.png", [] { return promptDot(24); }},
        {"platform/platformUi/res/icon_notice.png", [] { return iconButton(84, Icon::Notice, 0x5A2A1A); }},
        {"platform/platformUi/res/icon_rules.png", [] { return iconButton(84, Icon::Rules, 0x5A2A1A); }},
        {"platform/platformUi/res/icon_set.png", [] { return iconButton(84, Icon::Settings, 0x5A2A1A); }},
        {"platform/platformUi/res/icon_exit.png", [] { return iconButton(84, Icon::Exit, 0x5A2A1A); }},
        {"platform/platformUi/res/icon_records.png", [] { return iconButton(92, Icon::Records, 0x2F4F6F); }},
        {"platform/platformUi/res/icon_gift.png", [] { return iconButton(92, Icon::Gift, 0x7A2A52); }},
        {"platform/platformUi/res/icon_promote.png", [] { return iconButton(92, Icon::Promote, 0x2F6F5A); }},
        {"platform/platformUi/res/icon_share.png", [] { return iconButton(100, Icon::Share, 0x2F6F4A); }},
        {"platform/platformUi/res/icon_task.png", [] { return iconButton(100, Icon::Task, 0x6F4A1A); }},
        {"platform/platformUi/res/icon_activity.png", [] { return iconButton(100, Icon::Activity, 0xA3261E); }},
        {"platform/platformUi/res/icon_store.png", [] { return iconButton(100, Icon::Store, 0x8E5A12); }},
        {"platform/platformUi/res/icon_rank.png", [] { return iconButton(100, Icon::Rank, 0x3A3F8F); }},
        {"platform/platformUi/res/icon_bank.png", [] { return iconButton(100, Icon::Bank, 0x1F5A6A); }},
        // The room-selection hub, the room list and the desk list
        {"platform/platformUi/res/tile_normal.png", [] { return hubTile(330, 430, Tile::Normal); }},
        {"platform/platformUi/res/tile_create.png", [] { return hubTile(330, 430, Tile::Create); }},
        {"platform/platformUi/res/tile_join.png", [] { return hubTile(330, 430, Tile::Join); }},
        {"platform/platformUi/res/room_1.png", [] { return roomCell(480, 210, 0x8A5A2E); }},
        {"platform/platformUi/res/room_2.png", [] { return roomCell(480, 210, 0x5E6A78); }},
        {"platform/platformUi/res/room_3.png", [] { return roomCell(480, 210, 0x9A7A22); }},
        {"platform/platformUi/res/room_4.png", [] { return roomCell(480, 210, 0x2F7A5A); }},
        {"platform/platformUi/res/desk_table.png", [] { return deskTable(230, 150); }},
        {"platform/platformUi/res/desk_cell.png", [] { return deskCellBackground(350, 232); }},
        {"platform/platformUi/res/desk_lock.png", [] { return lockIcon(40, 48); }},
        {"platform/platformUi/res/desk_bar_bg.png", [] { return progressBack(200, 20); }},
        {"platform/platformUi/res/desk_bar_fill.png", [] { return progressFill(194, 14); }},
        {"platform/platformUi/res/game_cell.png", [] { return gameCell(300, 400); }},
        // The private-room dialogs
        {"platform/platformUi/res/radio_off.png", [] { return radio(46, false); }},
        {"platform/platformUi/res/radio_on.png", [] { return radio(46, true); }},
        {"platform/platformUi/res/key.png", [] { return key(150, 84, false); }},
        {"platform/platformUi/res/key_press.png", [] { return key(150, 84, true); }},
        {"platform/platformUi/res/digit_slot.png", [] { return digitSlot(72, 88); }},
        {"platform/platformUi/res/join_digits.png", [] { return digitAtlas(44, 64); }},
        // Settings and update
        {"platform/set/res/music_on.png", [] { return speaker(64, true); }},
        {"platform/set/res/music_off.png", [] { return speaker(64, false); }},
        {"platform/set/res/toggle_track.png", [] { return toggleTrack(176, 56); }},
        {"platform/set/res/toggle_knob.png", [] { return knob(60); }},
        {"platform/set/res/voice_check.png", [] { return checkMark(40); }},
        {"platform/update/res/progress_bg.png", [] { return progressBack(640, 36); }},
        {"platform/update/res/progress_fill.png", [] { return progressFill(632, 28); }},
    };
    return list;
}

} // namespace lobbyart
