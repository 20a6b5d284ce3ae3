// The table's single pictures: felt, seat parts, badges, buttons, panels, the result dialogs' pieces. Names and sizes
// are those the table screen and its scene files ask for (tools/quillmar/ASSETS.md).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/Cards.h"
#include "tools/quillmar/QuillmarArt.h"

namespace quillmar {

using namespace assetgen;

namespace {

// Paints the card table's single pictures in code and pairs each with its output path. A drawing
// function makes a Canvas, turns Shapes into Masks and fills them with paints from back to front,
// so the order of the fills is the order of the layers. A Shape is a function of x and y that is
// negative inside and positive outside: std::max of two shapes is their overlap, and a paint gives
// the colour at a point. tablePictures at the end gathers the functions into a list; drawing waits
// until an entry's function is called.
constexpr float kPi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------------------------------------------------------------
// The felt
// ---------------------------------------------------------------------------------------------------------------------

Canvas felt()
{
    // Layers from back to front: green ground, weave, grain, embossed ring, vignette, wood rim.
    // The rim comes after the vignette, so the darkened corners do not dim the wood.
    const int w = 1280, h = 800;
    Canvas c(w, h);
    // A full-coverage mask, made once and reused for the ground, the weave and the vignette, and
    // as the sheet the rim is cut from.
    Mask all(w, h);
    std::fill(all.a.begin(), all.a.end(), 1.0f);
    c.fill(all, radial(640, 380, 820, shade(colour::feltCentre, 1.06f), colour::feltEdge, 1.25f));
    // Woven cloth: a fine diagonal twill and a slow mottling under the grain.
    c.fill(all, [](float x, float y) {
        // Points with equal x + y get the same value, so the stripes run diagonally. One stripe
        // repeats every 2π / 1.9, about 3.3 px, along either axis. The sine's -1 to 1 is moved to
        // 0 to 1 because the result is used as an alpha.
        const float twill = std::sin((x + y) * 1.9f) * 0.5f + 0.5f;
        const float mottle = valueNoise(x, y, 90, 7) * 0.5f + 0.5f;
        return rgbaHex(0x000000, 0.035f * twill + 0.05f * mottle);
    });
    c.grain(0.03f, 5, 0xF17u);
    // A faint embossed ring in the middle of the table, where the wall stands.
    const Shape ring = border(circle(640, 400, 170), 1.5f);
    // A light ring at radius 170 and a fainter-edged dark one 8 px further out read together as a
    // raised edge. Both are drawn after the grain, so their lines stay smooth.
    c.fill(shapeMask(ring, w, h, 2), solid(rgbaHex(0xFFFFFF, 0.05f)));
    c.fill(shapeMask(border(circle(640, 400, 178), 1.0f), w, h, 2), solid(rgbaHex(0x000000, 0.08f)));
    // The vignette: the light falls off towards the corners.
    c.fill(all, radial(640, 400, 860, rgbaHex(0x000000, 0), rgbaHex(0x000000, 0.55f), 2.2f));
    // A dark wood rim round the edge, lit on its inner lip.
    const Shape inner = roundedRect(14, 14, w - 28.0f, h - 28.0f, 26);
    // The rim is what the full mask has left outside the rounded rectangle: 14 px wide along the
    // sides and wider at the corners, where the 26 px radius cuts in.
    const Mask rim = minus(all, shapeMask(inner, w, h));
    c.fill(rim, linearY(0, shade(colour::woodFrame, 1.1f), h, shade(colour::woodFrame, 0.7f)));
    c.fill(shapeMask(border(inner, 2.0f), w, h), solid(rgbaHex(0xC9A04A, 0.35f)));
    // The blurred line is filled last, so its shadow falls on the felt, the wood and the gold lip
    // alike and makes the table look sunk into its frame.
    c.fill(blurred(shapeMask(border(inner, 3.0f), w, h), 10), solid(rgbaHex(0x000000, 0.5f)));
    return c;
}

// ---------------------------------------------------------------------------------------------------------------------
// Heads and head rings
// ---------------------------------------------------------------------------------------------------------------------

Canvas head(int kind) // 0 man, 1 woman, 2 empty seat
{
    // The three kinds share the size and the backdrop gradient. Kind 2 returns early with a plain
    // silhouette; 0 and 1 go on to the face, which is built from back to front, so moving a fill
    // changes what hides what.
    const int n = 96;
    Canvas c(n, n);
    Mask all(n, n);
    std::fill(all.a.begin(), all.a.end(), 1.0f);
    const Rgba back = kind == 0 ? rgbaHex(0x7FB3D5) : kind == 1 ? rgbaHex(0xF2B8C6) : rgbaHex(0x55605A);
    c.fill(all, radial(48, 30, 80, shade(back, 1.3f), shade(back, 0.8f)));
    if (kind == 2) {
        const Rgba sil = rgbaHex(0x8E9A93);
        c.fill(shapeMask(circle(48, 38, 17), n, n, 2), solid(sil));
        c.fill(shapeMask(ellipse(48, 92, 32, 30), n, n, 2), solid(sil));
        // A wash from clear at the centre to a quarter black at radius 50 dims the edge, so the
        // empty seat looks set back.
        c.fill(all, radial(48, 48, 50, rgbaHex(0, 0), rgbaHex(0, 0.25f)));
        return c;
    }
    const Rgba skin = rgbaHex(0xF7D2B3), skinShade = rgbaHex(0xE9B48F);
    const Rgba hair = kind == 0 ? rgbaHex(0x2B1E18) : rgbaHex(0x3A2218);
    const Rgba cloth = kind == 0 ? rgbaHex(0x2F5D8C) : rgbaHex(0xC0395A);
    if (kind == 1) {
        // Drawn before the shoulders and the face, so only the hair beyond them shows: this
        // ellipse is 30 px in half-width against the face's 21, which leaves about 9 px on each
        // side.
        c.fill(shapeMask(ellipse(48, 52, 30, 34), n, n, 2), solid(hair)); // long hair behind
    }
    // Shoulders and collar.
    c.fill(shapeMask(ellipse(48, 100, 36, 26), n, n, 2), linearY(76, shade(cloth, 1.15f), 96, shade(cloth, 0.8f)));
    c.fill(shapeMask(ellipse(48, 78, 10, 6), n, n, 2), solid(skinShade));
    // The neck spans y 62 to 78 and the face ellipse reaches down to y 70, so the face, painted
    // afterwards, hides the neck's top 8 px and leaves no gap under the chin.
    c.fill(shapeMask(roundedRect(42, 62, 12, 16, 4), n, n, 2), solid(skinShade)); // neck
    // Face.
    c.fill(shapeMask(ellipse(48, 46, 21, 24), n, n, 2), radial(44, 40, 30, skin, skinShade));
    c.fill(shapeMask(ellipse(27, 48, 4, 6), n, n, 2), solid(skinShade)); // ears
    c.fill(shapeMask(ellipse(69, 48, 4, 6), n, n, 2), solid(skinShade));
    // Hair on top.
    if (kind == 0) {
        // The hair is a cap with an ellipse cut out of it for the forehead. The cut is centred at
        // x 52 rather than 48, so the fringe is higher on the right; its top lies at y 34.
        c.fill(shapeMask(subtract(ellipse(48, 32, 24, 16), ellipse(52, 44, 22, 10)), n, n, 2), solid(hair));
    } else {
        // The same cut-out cap as the man's, with the opening moved 8 px to the right instead of
        // 4, for a stronger side parting.
        c.fill(shapeMask(subtract(ellipse(48, 33, 25, 17), ellipse(56, 46, 20, 11)), n, n, 2), solid(hair));
        c.fill(shapeMask(circle(48, 14, 9), n, n, 2), solid(hair));                          // the bun
        c.fill(shapeMask(capsule(40, 16, 57, 12, 2.2f), n, n, 2), solid(colour::goldLight)); // a hairpin
    }
    // Eyes, cheeks, smile.
    for (const float ex : {40.0f, 56.0f}) {
        c.fill(shapeMask(ellipse(ex, 48, 2.6f, 3.4f), n, n, 3), solid(rgbaHex(0x2A1A14)));
        // Both highlights sit to the upper right of their pupil instead of being mirrored, so the
        // two eyes appear lit by the same lamp.
        c.fill(shapeMask(circle(ex + 0.9f, 46.8f, 0.9f), n, n, 3), solid(rgbaHex(0xFFFFFF)));
        // The cheeks are pushed outwards from the middle line at x 48: the eye at 40 gives a cheek
        // at 36, the eye at 56 one at 60, each 12 px from the middle.
        c.fill(blurred(shapeMask(circle(ex + (ex < 48 ? -4.0f : 4.0f), 56, 3.5f), n, n), 3),
               solid(rgbaHex(0xF08A8A, 0.5f)));
    }
    // The lower part of a circle of radius 8 round (48, 52), as a stroke 2.2 px thick. Above y 56
    // a fixed 10 means "outside", so only the arc from about x 41 to x 55 is left, with its lowest
    // point at y 60.
    const Shape smile = [](float x, float y) {
        const float d = std::hypot(x - 48, y - 52) - 8;
        return y < 56 ? 10.0f : std::fabs(d) - 1.1f;
    };
    c.fill(shapeMask(smile, n, n, 3), solid(rgbaHex(0xA8503C)));
    return c;
}

// The flags are independent: gold picks the rim, filled decides whether a dark disc lies behind
// the head or the middle stays open for a head drawn underneath. The list uses three of the four
// combinations.
Canvas headRing(bool gold, bool filled)
{
    const int w = 112, h = 120;
    Canvas c(w, h);
    const Shape ring = border(circle(56, 60, 48.5f), 3);
    if (filled) {
        c.fill(shapeMask(circle(56, 60, 46), w, h, 2), radial(56, 50, 50, rgbaHex(0x3A2A20), rgbaHex(0x1A120D)));
    }
    c.shadowUnder(shapeMask(circle(56, 60, 48.5f), w, h, 2), 0, 2, 4, rgbaHex(0, 0.45f));
    // The shadow was drawn under the whole disc; keep the hole clear for the head.
    if (!filled) {
        // The hole's radius of 45.5 is the ring's 48.5 less its width of 3, so change them
        // together. The clip runs before the ring is painted, which keeps it from cutting into the
        // ring's own inner edge.
        c.clip(inverted(shapeMask(circle(56, 60, 45.5f), w, h, 2)));
    }
    if (gold) {
        goldRim(c, circle(56, 60, 48.5f), 3.2f);
        c.fill(shapeMask(border(circle(56, 60, 49.5f), 1.0f), w, h, 2), solid(colour::goldOutline));
    } else {
        c.fill(shapeMask(ring, w, h, 2), linearY(10, rgbaHex(0xFFFFFF), 110, rgbaHex(0xD8D2C4)));
    }
    return c;
}

// ---------------------------------------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------------------------------------

enum class Press
{
    Normal,
    Pressed,
    Disabled
};

// Greys a finished picture. Each channel becomes 0.8 times the luma plus keep times its distance
// from the luma, and alpha drops to 0.8. With keep 0.2, the colour 200, 100, 50 has luma 124.5 and
// becomes 115, 95, 85. Nothing is clamped before the cast to a byte, so keep has to stay within 0
// to 0.8; above that a dark channel beside bright ones could go below zero.
Canvas desaturated(const Canvas& src, float keep)
{
    engine::Image img = src.toImage();
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        // The luma is taken from all three channels before the inner loop overwrites them; worked
        // out inside that loop it would mix old and new values.
        const float l = 0.3f * img.rgba[i] + 0.59f * img.rgba[i + 1] + 0.11f * img.rgba[i + 2];
        for (int ch = 0; ch < 3; ++ch) {
            img.rgba[i + ch] = static_cast<std::uint8_t>(std::lround(l * 0.8f + (img.rgba[i + ch] - l) * keep));
        }
        img.rgba[i + 3] = static_cast<std::uint8_t>(img.rgba[i + 3] * 0.8f);
    }
    return Canvas::fromImage(img);
}

// A round operation button: gold rim, a bevelled disc in its colour, the brush character in ivory.
Canvas roundButton(int size, Rgba top, Rgba bottom, const std::string& character, Rgba textColour, Press press)
{
    Canvas c(size, size);
    // All measures follow from the size, and the centre sits 1 px high to leave room for the
    // shadow below. A 116 px button has its centre at (58, 57), a radius of 53, a rim of 5.8 and a
    // disc radius of 47.2.
    const float s = static_cast<float>(size), cx = s / 2, cy = s / 2 - 1;
    const float r = s / 2 - 5;
    // A pressed button looks sunk: darker colours, a shorter and tighter shadow, a weaker top
    // bevel, the character 1 px lower and no gloss. Disabled does not count as down, so it is
    // painted like the normal state.
    const bool down = press == Press::Pressed;
    const float k = down ? 0.82f : 1.0f;
    c.shadowUnder(shapeMask(circle(cx, cy, r), size, size, 2), 0, down ? 1.5f : 3.5f, down ? 3 : 6, rgbaHex(0, 0.55f));
    goldRim(c, circle(cx, cy, r), s * 0.05f);
    // The disc's radius is the rim's less the rim's width, the same s * 0.05 as in the line above;
    // the two need to change together.
    const Shape disc = circle(cx, cy, r - s * 0.05f);
    c.fill(shapeMask(disc, size, size, 2),
           radial(cx - r * 0.25f, cy - r * 0.35f, r * 1.5f, shade(shade(top, 1.15f), k), shade(bottom, k)));
    // Bevel: a dark inner edge at the bottom, a light one at the top.
    c.fill(shapeMask(border(disc, s * 0.035f), size, size, 2),
           linearY(cy - r, rgbaHex(0xFFFFFF, down ? 0.15f : 0.45f), cy + r, rgbaHex(0x000000, 0.35f)));
    TextStyle t;
    t.fill = linearY(cy - r * 0.5f, shade(textColour, 1.1f), cy + r * 0.5f, shade(textColour, 0.88f));
    t.outline = s * 0.03f;
    t.outlineColour = shade(bottom, 0.45f);
    t.shadowAlpha = 0.5f;
    t.shadowDy = s * 0.02f;
    t.shadowBlur = s * 0.03f;
    t.embolden = s * 0.012f;
    // fitSize is given the same embolden as the text style, so the size is chosen for the strokes
    // that are drawn. For a 116 px button the box is about 61 px square; its diagonal of 86 px
    // still fits the disc's diameter of 94.
    const float px = fitSize(brush(), character, r * 1.15f, r * 1.15f, t.embolden);
    drawText(c, brush(), character, px, cx, cy + (down ? 1.0f : 0.0f), t);
    if (!down) {
        gloss(c, ellipse(cx, cy - r * 0.48f, r * 0.72f, r * 0.42f), cy - r, cy - r * 0.1f, 0.4f);
    }
    // Desaturating comes last and works on the whole button, so the rim, the character and the
    // gloss fade together.
    return press == Press::Disabled ? desaturated(c, 0.2f) : c;
}

// A plaque button (9-slice: corners within 24 px of the edges, a uniform middle).
Canvas plaqueButton(int w, int h, bool gold, bool down)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The body leaves 4 px at the sides, 3 above and 6 below, where the shadow falls. The 4 px
    // margin and the radius of 20 add up to the 24 px corner of the 9-slice, so a larger radius
    // would run into the part that is stretched.
    const Shape body = roundedRect(4, 3, fw - 8, fh - 9, 20);
    const float k = down ? 0.85f : 1.0f;
    c.shadowUnder(shapeMask(body, w, h, 2), 0, down ? 1.5f : 3, 4, rgbaHex(0, 0.5f));
    if (gold) {
        c.fill(shapeMask(body, w, h, 2),
               linearY(3, shade(shade(colour::goldLight, 1.2f), k), fh - 6, shade(colour::goldDeep, k)));
        c.fill(shapeMask(border(body, 2), w, h, 2), solid(rgbaHex(0x7A4E12)));
    } else {
        c.fill(shapeMask(body, w, h, 2), linearY(3, shade(rgbaHex(0x5A2A22), k), fh - 6, shade(rgbaHex(0x2A120E), k)));
        c.fill(shapeMask(border(body, 2), w, h, 2), solid(withAlpha(colour::goldDeep, 0.9f)));
    }
    c.fill(shapeMask(border(roundedRect(7, 6, fw - 14, fh - 15, 17), 1), w, h, 2),
           linearY(6, rgbaHex(0xFFFFFF, down ? 0.2f : 0.55f), fh * 0.6f, rgbaHex(0xFFFFFF, 0)));
    if (!down) {
        gloss(c, roundedRect(10, 6, fw - 20, (fh - 9) * 0.42f, 14), 6, 6 + (fh - 9) * 0.45f, gold ? 0.35f : 0.18f);
    }
    return c;
}

// The small round icon buttons of the table (settings, chat, push-to-talk).
Canvas iconButton(int icon, bool down)
{
    // The icon number picks the glyph: 0 a gear, 1 a speech bubble, any other value a microphone.
    // The disc, rim and glyph colouring are common to the three.
    const int n = 72;
    Canvas c(n, n);
    const float cx = 36, cy = 35;
    c.shadowUnder(shapeMask(circle(cx, cy, 31), n, n, 2), 0, 2, 4, rgbaHex(0, 0.5f));
    c.fill(shapeMask(circle(cx, cy, 31), n, n, 2),
           radial(cx, cy - 10, 40, down ? rgbaHex(0x2A1E16, 0.9f) : rgbaHex(0x4A3424, 0.88f), rgbaHex(0x1A120C, 0.9f)));
    goldRim(c, circle(cx, cy, 31), 2.2f);
    Shape glyph;
    if (icon == 0) { // a gear
        glyph = [=](float x, float y) {
            const float a = std::atan2(y - cy, x - cx), r = std::hypot(x - cx, y - cy);
            // The cosine of eight times the angle peaks eight times round the circle, which gives
            // eight teeth. At radius 15 a point on a tooth is inside (15 - 17 is negative), while
            // one between two teeth is outside (15 - 13.5 is positive). The second term below cuts
            // the axle hole of radius 6.5.
            const float tooth = std::cos(a * 8) > 0.3f ? 17.0f : 13.5f;
            return std::max(r - tooth, 6.5f - r);
        };
    } else if (icon == 1) { // a speech bubble with three dots
        glyph = subtract(unite(roundedRect(cx - 17, cy - 13, 34, 23, 9),
                               [=](float x, float y) {
                                   // The tail, a small triangle at the lower left.
                                   const float u = x - (cx - 9), v = y - (cy + 8);
                                   // Three half-planes meet in a triangle with its right angle at
                                   // u = v = 0; it is 9 px wide at the top and 10 px tall. It
                                   // starts 2 px above the bubble's lower edge, so no seam shows
                                   // where they join.
                                   return std::max({-u, -v, u + v * 0.9f - 9});
                               }),
                         unite(circle(cx - 8, cy - 1.5f, 2.6f),
                               unite(circle(cx, cy - 1.5f, 2.6f), circle(cx + 8, cy - 1.5f, 2.6f))));
    } else { // a microphone
        // The capsule-shaped head, a cradle, a stem and a foot. The cradle is a ring with its
        // upper half taken away: the subtracted function is negative, that is inside, for every
        // point above cy - 3.
        glyph = unite(
            unite(roundedRect(cx - 7, cy - 19, 14, 24, 7),
                  subtract(border(circle(cx, cy - 3, 12.5f), 2.6f), [=](float, float y) { return y - (cy - 3); })),
            unite(capsule(cx, cy + 10, cx, cy + 15, 2.6f), capsule(cx - 7, cy + 16, cx + 7, cy + 16, 2.6f)));
    }
    const Mask m = shapeMask(glyph, n, n, 3);
    // A blurred dark copy of the glyph, slightly grown, goes under the gold one so that it stands
    // out from the brown disc.
    c.fill(blurred(dilated(m, 1.5f), 2), solid(rgbaHex(0, 0.6f)));
    c.fill(m, linearY(cy - 18, shade(colour::goldLight, 1.25f), cy + 18, colour::goldDeep));
    if (down) {
        // The press wash is laid over the finished button, so it darkens the glyph and the rim as
        // well as the disc.
        c.fill(shapeMask(circle(cx, cy, 31), n, n, 2), solid(rgbaHex(0, 0.18f)));
    }
    return c;
}

Canvas closeButton(bool down)
{
    const int n = 58;
    Canvas c(n, n);
    const float k = down ? 0.8f : 1.0f;
    c.shadowUnder(shapeMask(circle(29, 28, 25), n, n, 2), 0, 2, 3, rgbaHex(0, 0.5f));
    c.fill(shapeMask(circle(29, 28, 25), n, n, 2),
           radial(25, 20, 34, shade(rgbaHex(0xD84A36), k), shade(rgbaHex(0x7E1A12), k)));
    goldRim(c, circle(29, 28, 25), 2.6f);
    // The cross is two strokes joined into one mask before it is filled. The grown dark copy below
    // becomes an even outline round the whole cross, with no line where the strokes meet.
    const Mask x = shapeMask(unite(capsule(20, 19, 38, 37, 5), capsule(38, 19, 20, 37, 5)), n, n, 2);
    c.fill(dilated(x, 1.2f), solid(rgbaHex(0x4A0E08)));
    c.fill(x, solid(colour::ivoryTop));
    if (!down) {
        gloss(c, ellipse(29, 17, 16, 9), 8, 26, 0.35f);
    }
    return c;
}

// ---------------------------------------------------------------------------------------------------------------------
// Panels, strips and plates (9-slice ready: uniform middles, details only in the corners)
// ---------------------------------------------------------------------------------------------------------------------

Canvas wood(int w, int h, float radius, float frame)
{
    // The panel covers the whole canvas, with no margin left for an outer shadow. The dialogs, the
    // chat panel and the other wooden backs differ only in size, corner radius and frame width.
    Canvas c(w, h);
    woodPanel(c, 0, 0, static_cast<float>(w), static_cast<float>(h), radius, frame);
    return c;
}

Canvas translucentStrip(int w, int h, float alpha, bool goldLine)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // A radius of half the body's height turns both ends into half circles. The lower edge is 0.08
    // more opaque than the upper one, so alpha should be at most 0.92.
    const Shape body = roundedRect(1, 1, fw - 2, fh - 2, (fh - 2) / 2);
    c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x0E1A14, alpha), fh, rgbaHex(0x050A08, alpha + 0.08f)));
    if (goldLine) {
        c.fill(shapeMask(border(body, 1.2f), w, h, 2), solid(rgbaHex(0xC9A04A, 0.55f)));
    }
    return c;
}

Canvas namePlate()
{
    const int w = 170, h = 58;
    Canvas c(w, h);
    const Shape body = roundedRect(1, 1, w - 2.0f, h - 2.0f, 14);
    c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x000000, 0.42f), h, rgbaHex(0x000000, 0.62f)));
    // The gold edge weakens from 0.7 at the top to 0.2 at the bottom, and the white line inside it
    // dies out at half height; together they suggest light from above.
    c.fill(shapeMask(border(body, 1.2f), w, h, 2), linearY(0, rgbaHex(0xE8C15A, 0.7f), h, rgbaHex(0xE8C15A, 0.2f)));
    c.fill(shapeMask(border(roundedRect(3, 3, w - 6.0f, h - 6.0f, 12), 1.0f), w, h, 2),
           linearY(0, rgbaHex(0xFFFFFF, 0.12f), h * 0.5f, rgbaHex(0xFFFFFF, 0)));
    return c;
}

Canvas chatBubble()
{
    const int w = 300, h = 70;
    Canvas c(w, h);
    // The body ends at y 64 of 70, so the shadow, moved down by 2 and blurred by 4, has 6 px to
    // fade in.
    const Shape body = roundedRect(3, 3, w - 6.0f, h - 9.0f, 20);
    c.shadowUnder(shapeMask(body, w, h, 2), 0, 2, 4, rgbaHex(0, 0.4f));
    c.fill(shapeMask(body, w, h, 2), linearY(3, rgbaHex(0xFFFBF0), h, rgbaHex(0xEFE3C8)));
    c.fill(shapeMask(border(body, 1.5f), w, h, 2), solid(colour::cardBorder));
    return c;
}

Canvas tipStrip()
{
    const int w = 560, h = 44;
    Canvas c(w, h);
    // Dark in the middle, fading out at both ends.
    c.fill(shapeMask(roundedRect(0, 2, static_cast<float>(w), h - 4.0f, 20), w, h, 2), [w](float x, float) {
        // The distance to the nearer end, in units of 60 px and held to 0 to 1: at x 30 the strip
        // has half its strength, an alpha of 0.275, and from 60 px inwards the full 0.55.
        const float edge = std::min(x, w - x) / 60.0f;
        return rgbaHex(0x000000, 0.55f * std::clamp(edge, 0.0f, 1.0f));
    });
    // Gold lines on the strip's first and last 1.2 px, y 2 to 3.2 here and 40.8 to 42 below. They
    // fade over 80 px instead of 60, so the gold is gone sooner than the dark ground towards the
    // ends.
    c.fill(shapeMask(roundedRect(0, 2, static_cast<float>(w), 1.2f, 0), w, h), [w](float x, float) {
        return rgbaHex(0xE8C15A, 0.6f * std::clamp(std::min(x, w - x) / 80.0f, 0.0f, 1.0f));
    });
    c.fill(shapeMask(roundedRect(0, h - 3.2f, static_cast<float>(w), 1.2f, 0), w, h), [w](float x, float) {
        return rgbaHex(0xE8C15A, 0.6f * std::clamp(std::min(x, w - x) / 80.0f, 0.0f, 1.0f));
    });
    return c;
}

Canvas outLine()
{
    const int w = 1280, h = 24;
    Canvas c(w, h);
    // A dashed gold line, fading at both ends, with the hint in the middle.
    const Shape dashes = [](float x, float y) {
        // The position within an 18 px period: the first 11 px are dash and the other 7 gap. The
        // 1.0 returned in a gap is positive, so it is outside whatever y is; within a dash the
        // line is 2 px thick round y 12.
        const float f = std::fmod(x, 18.0f);
        return std::max(std::fabs(y - 12) - 1.0f, f < 11 ? -1.0f : 1.0f);
    };
    const Mask hintBox = shapeMask(roundedRect(640 - 130, 0, 260, 24, 12), w, h, 2);
    // The hint's box, grown by 6 px, is taken out of the dashes, so the line stops short of the
    // box instead of showing through its translucent black. The dashes fade over the outer 200 px:
    // at x 100 the alpha is 0.375.
    c.fill(minus(shapeMask(dashes, w, h), dilated(hintBox, 6)), [w](float x, float) {
        return rgbaHex(0xE8C15A, 0.75f * std::clamp(std::min(x, w - x) / 200.0f, 0.0f, 1.0f));
    });
    c.fill(hintBox, solid(rgbaHex(0x000000, 0.4f)));
    TextStyle t;
    t.fill = solid(colour::textOnDark);
    drawText(c, sans(), "拖到此线以上出牌", 16, 640, 12, t);
    return c;
}

Canvas infoStrip()
{
    return translucentStrip(440, 52, 0.45f, true);
}

Canvas voicePlay()
{
    const int n = 44;
    Canvas c(n, n);
    c.fill(shapeMask(circle(22, 22, 20), n, n, 2), solid(rgbaHex(0x000000, 0.55f)));
    c.fill(shapeMask(border(circle(22, 22, 20), 1.2f), n, n, 2), solid(withAlpha(colour::goldLight, 0.8f)));
    const Shape speaker = unite(roundedRect(9, 17, 7, 10, 1.5f), [](float x, float y) {
        // The cone: a trapezoid from the box to a taller mouth.
        const float t = (x - 15) / 7;
        // The cone's half-height grows from 5 at x 15 to 11 at x 22; halfway, at 18.5, it is 8. It
        // starts at the box's own half-height of 5 and overlaps the box by 1 px, so the two join
        // smoothly.
        const float half = 5 + 6 * std::clamp(t, 0.0f, 1.0f);
        return std::max({15 - x, x - 22, std::fabs(y - 22) - half});
    });
    const Mask m = shapeMask(speaker, n, n, 3);
    c.fill(m, solid(colour::textOnDark));
    for (int i = 0; i < 2; ++i) {
        // Two sound waves, arcs of radius 6 and 11 round the speaker's mouth, the outer one
        // fainter. The second term keeps only 0.75 radians, about 43°, above and below the
        // horizontal. It mixes an angle with a length, which works because the sign decides what
        // is inside.
        const float r = 6.0f + 5 * i;
        const Shape wave = [r](float x, float y) {
            const float d = std::fabs(std::hypot(x - 22, y - 22) - r) - 1.1f;
            return std::max(d, std::fabs(std::atan2(y - 22, x - 22)) - 0.75f);
        };
        c.fill(shapeMask(wave, n, n, 3), solid(withAlpha(colour::goldLight, 0.95f - 0.25f * i)));
    }
    return c;
}

Canvas recording()
{
    const int n = 220;
    Canvas c(n, n);
    const Shape body = roundedRect(4, 4, 212, 212, 26);
    c.fill(shapeMask(body, n, n, 2), solid(rgbaHex(0x000000, 0.68f)));
    c.fill(shapeMask(border(body, 1.5f), n, n, 2), solid(withAlpha(colour::goldLight, 0.6f)));
    const float cx = 110, cy = 88;
    // Built like the microphone of the small button, only larger: a head, the lower half of a
    // ring, a stem and a foot.
    const Shape mic =
        unite(unite(roundedRect(cx - 18, cy - 48, 36, 62, 18),
                    subtract(border(circle(cx, cy - 8, 31), 5), [=](float, float y) { return y - (cy - 8); })),
              unite(capsule(cx, cy + 24, cx, cy + 36, 5), capsule(cx - 16, cy + 38, cx + 16, cy + 38, 5)));
    c.fill(shapeMask(mic, n, n, 2), linearY(cy - 50, shade(colour::goldLight, 1.2f), cy + 40, colour::goldDeep));
    // Level bars to the right, rising.
    for (int i = 0; i < 4; ++i) {
        // As each bar starts 12 px higher than the one before, it is also 12 px taller, so they
        // all stand on y 112: the first runs from 98 and is 14 tall, the last from 62 and is 50
        // tall.
        c.fill(shapeMask(roundedRect(156 + 10.0f * i, cy + 10 - 12.0f * i, 6, 14 + 12.0f * i, 3), n, n, 2),
               solid(withAlpha(colour::textOnDark, 0.5f + 0.12f * i)));
    }
    TextStyle t;
    t.fill = solid(colour::textOnDark);
    drawText(c, sans(), "正在录音", 26, 110, 180, t);
    return c;
}

Canvas coin(int n)
{
    Canvas c(n, n);
    // Nearly every measure is a share of the size or radius, so the coin can be drawn at other
    // sizes; the 2 px margin and the shadow stay fixed. At 40 px the radius is 18 and the square
    // in the middle about 9.4 px wide.
    const float s = static_cast<float>(n), cx = s / 2, cy = s / 2, r = s / 2 - 2;
    c.shadowUnder(shapeMask(circle(cx, cy, r), n, n, 2), 0.5f, 1.2f, 2, rgbaHex(0, 0.45f));
    c.fill(shapeMask(circle(cx, cy, r), n, n, 3),
           radial(cx - r * 0.35f, cy - r * 0.4f, r * 1.6f, shade(colour::goldLight, 1.35f), colour::goldDeep));
    c.fill(shapeMask(border(circle(cx, cy, r), s * 0.06f), n, n, 3), solid(shade(colour::goldDeep, 0.75f)));
    c.fill(shapeMask(border(circle(cx, cy, r * 0.72f), s * 0.03f), n, n, 3),
           solid(withAlpha(shade(colour::goldDeep, 0.7f), 0.8f)));
    const float hole = r * 0.26f;
    const Shape square = roundedRect(cx - hole, cy - hole, 2 * hole, 2 * hole, hole * 0.2f);
    // The hole is painted in dark gold, not cut out, so nothing behind the coin shows through it.
    c.fill(shapeMask(square, n, n, 3), solid(shade(colour::goldDeep, 0.55f)));
    c.fill(shapeMask(border(square, s * 0.03f), n, n, 3), solid(shade(colour::goldLight, 1.2f)));
    gloss(c, ellipse(cx - r * 0.2f, cy - r * 0.45f, r * 0.55f, r * 0.3f), cy - r, cy, 0.45f);
    return c;
}

Canvas arrow()
{
    const int w = 44, h = 34;
    Canvas c(w, h);
    // A chevron pointing down: two thick strokes meeting at the bottom.
    const Shape chevron = unite(capsule(8, 8, 22, 24, 8), capsule(36, 8, 22, 24, 8));
    const Mask m = shapeMask(chevron, w, h, 3);
    // The glow goes down first, then the grown dark outline, then the gold. Both lower layers are
    // made from the same mask, so they follow the chevron if its strokes are moved.
    c.add(blurred(dilated(m, 2), 4), solid(rgbaHex(0xFFC94A, 0.7f)));
    c.fill(dilated(m, 1.2f), solid(colour::goldOutline));
    c.fill(m, linearY(4, shade(colour::goldLight, 1.3f), 28, colour::goldDeep));
    return c;
}

// A seal-like stamp (the cut-out style of a name seal): a block of ink worn at the edges by a little noise, the text
// left in the paper colour, a fine ring round it. It reads on the dark rows and on light paper alike.
Canvas stamp(int w, int h, const std::string& text, Rgba ink)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Shape block = roundedRect(5, 5, fw - 10, fh - 10, 6);
    // The stamp is built on a canvas of its own. That way the wear thins ink, ring and text
    // together, and the shadow can be taken from the worn result before the stamp is laid over it.
    Canvas s(w, h);
    s.fill(shapeMask(block, w, h, 2), linearY(5, shade(ink, 1.1f), fh - 5, shade(ink, 0.85f)));
    s.fill(shapeMask(border(roundedRect(2, 2, fw - 4, fh - 4, 8), 1.5f), w, h, 2), solid(ink));
    const float px = fitSize(brush(), text, fw - 22, fh - 18, 1.2f);
    // The embolden of 1.2 is also the one given to fitSize, so the text keeps to the box that was
    // measured.
    const Mask glyphs = brush().centred(text, px, w, h, fw / 2, fh / 2, 1.2f, 2);
    s.fill(glyphs, solid(rgbaHex(0xF6EBD2)));
    // Wear: specks where the ink did not take.
    Mask wear(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Noise above 0.7 leaves a speck at 0.6 of its strength; the rest stays whole. The
            // pattern depends on the size but not on the text, so the three 96 by 54 stamps in the
            // list wear in the same places.
            const float v = valueNoise(x + 0.5f, y + 0.5f, 2.5f, 0xBEEFu + static_cast<std::uint32_t>(w * h));
            // The mask is stored row by row. Widening y before the multiplication keeps the index
            // from being worked out in int.
            wear.a[static_cast<std::size_t>(y) * w + x] = v > 0.7f ? 0.6f : 1.0f;
        }
    }
    s.clip(wear);
    c.shadowUnder(s.alpha(), 0, 1.5f, 2.5f, rgbaHex(0, 0.45f));
    c.draw(s, 0, 0);
    return c;
}

Canvas groupIcon(const std::string& character, Rgba colourTop)
{
    const int w = 40, h = 24;
    Canvas c(w, h);
    const Shape body = roundedRect(1, 1, 38, 22, 11);
    c.fill(shapeMask(body, w, h, 3), linearY(1, shade(colourTop, 1.15f), 23, shade(colourTop, 0.7f)));
    c.fill(shapeMask(border(body, 1.2f), w, h, 3), solid(withAlpha(colour::goldLight, 0.9f)));
    // An empty string gives a bare pill, used for the group icon without a character.
    if (!character.empty()) {
        TextStyle t;
        t.fill = solid(colour::ivoryTop);
        t.outline = 1;
        t.outlineColour = shade(colourTop, 0.4f);
        drawText(c, brush(), character, 17, 20, 12, t);
    }
    return c;
}

// A ribbon plaque with a brush title on it.
Canvas titlePlaque(int w, int h, const std::string& text, bool warm)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Rgba top = warm ? rgbaHex(0xB8322A) : rgbaHex(0x3A4E6A),
               bottom = warm ? rgbaHex(0x6E140F) : rgbaHex(0x1C2738);
    // The ribbon's tails behind, then the band.
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = side < 0 ? 0 : fw;
        const Shape tail = [=](float x, float y) {
            // u counts inwards from the tail's outer end on either side, so one formula serves
            // both tails.
            const float u = side < 0 ? x - x0 : x0 - x;
            // The tail reaches furthest out at its middle height and draws back by half the
            // distance from there, so it ends in a point. On a 90 px high plaque its corners lie
            // 13.5 px further in than the tip. The band, painted later, covers the tail from 31.5
            // px inwards.
            const float notch = std::fabs(y - fh * 0.58f) * 0.5f;
            return std::max({notch - u, u - fh * 0.6f, std::fabs(y - fh * 0.58f) - fh * 0.3f});
        };
        c.fill(shapeMask(tail, w, h, 2), solid(shade(bottom, 0.8f)));
    }
    const Shape band = roundedRect(fh * 0.35f, fh * 0.12f, fw - fh * 0.7f, fh * 0.72f, fh * 0.12f);
    c.shadowUnder(shapeMask(band, w, h, 2), 0, 3, 5, rgbaHex(0, 0.5f));
    c.fill(shapeMask(band, w, h, 2), linearY(fh * 0.12f, top, fh * 0.84f, bottom));
    goldRim(c, band, 2.5f);
    TextStyle t = goldText(fh * 0.2f, fh * 0.78f, 2.2f, 0);
    t.spacing = fh * 0.06f;
    t.embolden = fh * 0.015f;
    // The letter spacing is not passed to fitSize, so the width leaves a reserve for it: on the
    // 360 by 90 plaque the box is 243 px and the band 297. A wider spacing needs a narrower box
    // here.
    const float px = fitSize(brush(), text, fw - fh * 1.3f, fh * 0.5f, t.embolden);
    drawText(c, brush(), text, px, fw / 2, fh * 0.48f, t);
    return c;
}

// A big brush title with a glow (the final tally's 大获全胜 / 再接再厉).
Canvas bigTitle(int w, int h, const std::string& text, bool win)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    TextStyle t = win ? goldText(fh * 0.15f, fh * 0.85f, 3.5f, 10) : goldText(fh * 0.15f, fh * 0.85f, 3.5f, 0);
    // The losing title starts from the gold style too and then replaces the fill and the outline
    // with cold greys, so this has to follow the call to goldText.
    if (!win) {
        t.fill = linearY(fh * 0.15f, rgbaHex(0xEAF0F6), fh * 0.85f, rgbaHex(0x8EA2B8));
        t.outlineColour = rgbaHex(0x1A2430);
    }
    t.spacing = fh * 0.08f;
    t.embolden = fh * 0.02f;
    const float px = fitSize(brush(), text, fw - 40, fh - 30, t.embolden);
    drawText(c, brush(), text, px, fw / 2, fh / 2, t);
    return c;
}

Canvas shine()
{
    const int w = 640, h = 300;
    Canvas c(w, h);
    const float cx = 320, cy = 150;
    // The rays are worked out pixel by pixel into a mask, blurred, and added as light; a soft oval
    // glow is then added over their centre.
    Mask rays(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Scaling x by 0.55 before taking the angle packs the rays closer together near the
            // horizontal and spreads them near the vertical, which suits the wide picture.
            const float a = std::atan2(y + 0.5f - cy, (x + 0.5f - cx) * 0.55f);
            const float r = std::hypot((x + 0.5f - cx) / 320, (y + 0.5f - cy) / 150);
            // The cosine gives 16 rays round the circle. The 0.5 + 0.5 keeps the base of the power
            // from going negative, and the cube narrows each ray and darkens the gaps.
            const float ray = std::pow(0.5f + 0.5f * std::cos(a * 16), 3.0f);
            // r is 1 at the middle of each edge and larger in the corners, so the clamp brings the
            // light to zero before the picture ends and no cut edge shows. Halfway to the right
            // edge r is 0.5, and a ray's peak is 0.5 squared, 0.25.
            const float fall = std::clamp(1 - r, 0.0f, 1.0f);
            rays.a[static_cast<std::size_t>(y) * w + x] = ray * fall * fall;
        }
    }
    c.add(blurred(rays, 3), solid(rgbaHex(0xFFD56A, 0.8f)));
    c.add(shapeMask(ellipse(cx, cy, 200, 90), w, h),
          radial(cx, cy, 200, rgbaHex(0xFFE9A0, 0.6f), rgbaHex(0xFFC94A, 0)));
    return c;
}

// A round seal with a word round the rim and a big character (大赢家, 炮王).
Canvas seal(const std::string& text, Rgba top, Rgba bottom)
{
    const int n = 110;
    Canvas c(n, n);
    const float cx = 55, cy = 55, r = 50;
    c.shadowUnder(shapeMask(circle(cx, cy, r), n, n, 2), 0, 2.5f, 4, rgbaHex(0, 0.5f));
    goldRim(c, circle(cx, cy, r), 4);
    c.fill(shapeMask(circle(cx, cy, r - 4), n, n, 2), radial(cx - 12, cy - 16, 70, shade(top, 1.2f), bottom));
    c.fill(shapeMask(border(circle(cx, cy, r - 9), 1.2f), n, n, 2), solid(withAlpha(colour::goldLight, 0.8f)));
    // Eight studs on the inner ring.
    for (int i = 0; i < 8; ++i) {
        // One stud every 45°, the first at the right. Their circle of radius 43.5 lies midway
        // between the thin ring at 41 and the disc's edge at 46, so changing one of these radii
        // moves the studs off centre.
        const float a = i * kPi / 4;
        c.fill(shapeMask(circle(cx + (r - 6.5f) * std::cos(a), cy + (r - 6.5f) * std::sin(a), 1.4f), n, n, 3),
               solid(colour::goldOutline));
    }
    TextStyle t = goldText(cy - 30, cy + 30, 2.2f, 0);
    t.embolden = 0.8f;
    // Both the 0.8 here and the embolden above describe the same stroke weight; keep them equal,
    // or the text is measured for other strokes than it is drawn with.
    const float px = fitSize(brush(), text, 78, 58, 0.8f);
    drawText(c, brush(), text, px, cx, cy, t);
    gloss(c, ellipse(cx, cy - 24, 30, 14), cy - 40, cy - 8, 0.3f);
    return c;
}

// A seat's column of the final tally (9-slice: the ornaments sit in the corners).
Canvas tallyColumn(bool win)
{
    const int w = 270, h = 470;
    Canvas c(w, h);
    // With its 3 px margin and 18 px radius the corner takes up 21 px. The ornaments below, 16 px
    // from the edges with a radius of 5, reach equally far, so the 9-slice borders need to be at
    // least that wide.
    const Shape body = roundedRect(3, 3, w - 6.0f, h - 6.0f, 18);
    if (win) {
        c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x8A2A1C, 0.95f), h, rgbaHex(0x4A120C, 0.95f)));
        goldRim(c, body, 3);
    } else {
        c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x3A2A1E, 0.92f), h, rgbaHex(0x1E150F, 0.92f)));
        c.fill(shapeMask(border(body, 2.5f), w, h, 2), solid(withAlpha(colour::goldDeep, 0.75f)));
    }
    c.fill(shapeMask(border(roundedRect(9, 9, w - 18.0f, h - 18.0f, 13), 1), w, h, 2),
           solid(withAlpha(colour::goldLight, win ? 0.6f : 0.3f)));
    // Corner ornaments: small gold quarter rings.
    for (const auto& [ox, oy] :
         {std::pair{16.0f, 16.0f}, {w - 16.0f, 16.0f}, {16.0f, h - 16.0f}, {w - 16.0f, h - 16.0f}}) {
        c.fill(shapeMask(border(circle(ox, oy, 5), 1.2f), w, h, 3), solid(withAlpha(colour::goldLight, 0.7f)));
    }
    return c;
}

Canvas rowBackground()
{
    const int w = 1120, h = 146;
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, w - 4.0f, h - 4.0f, 14);
    // Both ends of the gradient have the same alpha of 0.75, so the panel's wood shows through
    // evenly across the row.
    c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x4A3424, 0.75f), h, rgbaHex(0x2A1C12, 0.75f)));
    c.fill(shapeMask(border(body, 1.2f), w, h, 2), solid(withAlpha(colour::goldDeep, 0.6f)));
    return c;
}

Canvas huBack()
{
    const int w = 170, h = 56;
    Canvas c(w, h);
    const Shape body = roundedRect(4, 4, w - 8.0f, h - 8.0f, 12);
    c.shadowUnder(shapeMask(body, w, h, 2), 0, 2, 3, rgbaHex(0, 0.5f));
    c.fill(shapeMask(body, w, h, 2), linearY(4, rgbaHex(0xC8382C), h - 4.0f, rgbaHex(0x7A1610)));
    goldRim(c, body, 2.2f);
    // The gloss stays in the upper part of the plate, fading between y 6 and 26, and goes over the
    // gold rim because it is drawn after it.
    gloss(c, roundedRect(8, 6, w - 16.0f, 18, 9), 6, 26, 0.25f);
    return c;
}

Canvas chiItem()
{
    // One option's back: a translucent lacquer tray with a gold edge and a lit rim, the cards sit on it.
    const int w = 80, h = 226;
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, w - 4.0f, h - 4.0f, 10);
    c.fill(shapeMask(body, w, h, 2), linearY(0, rgbaHex(0x7A2A1E, 0.78f), h, rgbaHex(0x3A120C, 0.78f)));
    // A dark line inside the edge is laid before the gold border and the lit rim, so it deepens
    // the tray's edge without dulling either.
    c.fill(shapeMask(border(roundedRect(4, 4, w - 8.0f, h - 8.0f, 8), 3), w, h, 2), solid(rgbaHex(0x000000, 0.22f)));
    c.fill(shapeMask(border(body, 1.5f), w, h, 2), linearY(0, shade(colour::goldLight, 1.2f), h, colour::goldDeep));
    c.fill(shapeMask(border(roundedRect(5, 5, w - 10.0f, h - 10.0f, 7), 0.8f), w, h, 2),
           linearY(0, rgbaHex(0xFFFFFF, 0.35f), h * 0.4f, rgbaHex(0xFFFFFF, 0)));
    return c;
}

Canvas chiSelect()
{
    // The picture is 6 px larger each way than the option's tray of 80 by 226. Centred over it,
    // the ring stands 1 px outside the tray's body and the glow has room around it. Change the two
    // sizes together.
    const int w = 86, h = 232;
    Canvas c(w, h);
    const Shape ring = roundedRect(4, 4, w - 8.0f, h - 8.0f, 11);
    const Mask m = shapeMask(border(ring, 3), w, h, 2);
    c.add(blurred(dilated(m, 1), 4), solid(rgbaHex(0xFFC94A, 0.9f)));
    c.fill(m, linearY(0, shade(colour::goldLight, 1.3f), h, colour::goldDeep));
    // A faint warm wash over the whole inside marks the choice, yet at 0.12 it leaves the cards
    // beneath readable.
    c.fill(shapeMask(ring, w, h, 2), solid(rgbaHex(0xFFE9A0, 0.12f)));
    return c;
}

Canvas tab(bool selected)
{
    const int w = 190, h = 60;
    Canvas c(w, h);
    const Shape body = roundedRect(3, 3, w - 6.0f, h - 6.0f, 16);
    // The selected look is what the list writes as the tab's press picture; the other is its
    // normal one. Both have the same body, so switching does not shift the outline.
    if (selected) {
        c.fill(shapeMask(body, w, h, 2), linearY(3, shade(colour::goldLight, 1.1f), h - 3.0f, colour::goldDeep));
        c.fill(shapeMask(border(body, 1.5f), w, h, 2), solid(rgbaHex(0x7A4E12)));
        gloss(c, roundedRect(8, 5, w - 16.0f, 20, 10), 5, 26, 0.3f);
    } else {
        c.fill(shapeMask(body, w, h, 2), linearY(3, rgbaHex(0x3A2A1E, 0.9f), h - 3.0f, rgbaHex(0x22170F, 0.9f)));
        c.fill(shapeMask(border(body, 1.5f), w, h, 2), solid(withAlpha(colour::goldDeep, 0.7f)));
    }
    return c;
}

Canvas chatCell()
{
    const int w = 400, h = 52;
    Canvas c(w, h);
    const Shape body = roundedRect(2, 2, w - 4.0f, h - 4.0f, 10);
    // White at 0.07 only lightens what lies behind, so the cell takes its colour from the panel it
    // stands on.
    c.fill(shapeMask(body, w, h, 2), solid(rgbaHex(0xFFFFFF, 0.07f)));
    c.fill(shapeMask(border(body, 1), w, h, 2), solid(rgbaHex(0xE8C15A, 0.35f)));
    return c;
}

Canvas ipPanel()
{
    // Takes no arguments, so the list below can name it directly instead of wrapping the call to
    // wood in a lambda.
    return wood(330, 150, 16, 8);
}

} // namespace

std::vector<PictureOutput> tablePictures()
{
    const Rgba ivory = colour::ivoryTop;
    // Each entry is a path and a function without arguments that paints the picture. Functions
    // that need arguments are wrapped in lambdas that fix them, so one painter can serve several
    // files.
    std::vector<PictureOutput> list = {
        {"Quillmar/Table/imgTableBg.png", felt},
        {"Quillmar/Table/imgInfoBg.png", infoStrip},
        {"Quillmar/Table/imgUserBase.png", namePlate},
        {"Quillmar/Table/imgHeadFrame.png", [] { return headRing(false, false); }},
        {"Quillmar/Table/imgHeadFrameBanker.png", [] { return headRing(true, false); }},
        {"Quillmar/RltRound/imgHeadBack.png", [] { return headRing(true, true); }},
        {"Quillmar/imgHeadBoy.png", [] { return head(0); }},
        {"Quillmar/imgHeadGirl.png", [] { return head(1); }},
        {"Quillmar/imgHeadNull.png", [] { return head(2); }},
        {"Quillmar/imgBanker1.png",
         [] {
             return roundBadge(46, rgbaHex(0xE0483A), rgbaHex(0x8A1A12), rgbaHex(0xF3E6C8), "庄", rgbaHex(0xFFF4D8));
         }},
        {"Quillmar/imgBanker2.png",
         [] {
             return roundBadge(46, rgbaHex(0xE0483A), rgbaHex(0x8A1A12), colour::goldLight, "庄", colour::goldLight);
         }},
        {"Quillmar/Table/imgReady.png",
         [] {
             return pillBadge(70, 40, rgbaHex(0x5CC46A), rgbaHex(0x1E7A32), rgbaHex(0xF3E6C8), "准备",
                              rgbaHex(0xFFFFFF));
         }},
        {"Quillmar/Table/imgUserTip.png",
         [] {
             return pillBadge(70, 40, rgbaHex(0x8A8480), rgbaHex(0x5A3430), rgbaHex(0xE07A6A), "离线",
                              rgbaHex(0xFFE8E0));
         }},
        {"Quillmar/Table/imgRoomOwner.png",
         [] {
             return roundBadge(46, rgbaHex(0x5A7AD8), rgbaHex(0x22307A), colour::goldLight, "房", rgbaHex(0xFFFFFF));
         }},
        {"Quillmar/Table/imgHePaiIcon.png",
         [] {
             return roundBadge(46, rgbaHex(0x3AB0A0), rgbaHex(0x11584E), colour::goldLight, "翻", rgbaHex(0xFFFFFF));
         }},
        {"Quillmar/Table/imgIPBg.png", ipPanel},
        {"Quillmar/Table/imgChatBubble.png", chatBubble},
        {"Quillmar/Table/imgVoicePlay.png", voicePlay},
        {"Quillmar/Table/imgCardBox.png", [] { return drawCardBox(); }},
        {"Quillmar/Table/imgArrow.png", arrow},
        {"Quillmar/Table/btnGold.png", [] { return plaqueButton(210, 78, true, false); }},
        {"Quillmar/Table/btnGold_press.png", [] { return plaqueButton(210, 78, true, true); }},
        {"Quillmar/Table/btnDark.png", [] { return plaqueButton(210, 78, false, false); }},
        {"Quillmar/Table/btnDark_press.png", [] { return plaqueButton(210, 78, false, true); }},
        {"Quillmar/Table/imgChatPanelBg.png", [] { return wood(440, 560, 22, 10); }},
        {"Quillmar/Table/btnTab.png", [] { return tab(false); }},
        {"Quillmar/Table/btnTab_press.png", [] { return tab(true); }},
        {"Quillmar/Table/imgChatCell.png", chatCell},
        {"Quillmar/Table/imgRecording.png", recording},
        {"Quillmar/Table/imgTipStrip.png", tipStrip},
        {"Quillmar/Table/imgOutLine.png", outLine},
        {"Quillmar/imgCoinIcon.png", [] { return coin(40); }},
        {"Quillmar/Table/imgChiPanelBg.png", [] { return wood(320, 280, 20, 9); }},
        {"Quillmar/Table/imgChiItem.png", chiItem},
        {"Quillmar/imgSelectChiCardBg1.png", chiSelect},
        {"Quillmar/Table/btnClose.png", [] { return closeButton(false); }},
        {"Quillmar/Table/btnClose_press.png", [] { return closeButton(true); }},
        {"Quillmar/Table/imgDialogBg.png", [] { return wood(600, 340, 24, 10); }},
        {"Quillmar/RltRound/imgBg.png", [] { return wood(1180, 740, 28, 12); }},
        {"Quillmar/RltRound/imgTitle.png", [] { return titlePlaque(360, 90, "本局结算", true); }},
        {"Quillmar/RltRound/imgRowBg.png", rowBackground},
        {"Quillmar/RltRound/imgHuBack.png", huBack},
        {"Quillmar/RltRound/imgRltType1.png", [] { return stamp(96, 54, "荒庄", rgbaHex(0x6A6A6A)); }},
        {"Quillmar/RltRound/imgRltType2.png", [] { return stamp(96, 54, "点炮", rgbaHex(0xC0281E)); }},
        {"Quillmar/RltRound/imgRltType3.png", [] { return stamp(96, 54, "中庄", rgbaHex(0xB8862B)); }},
        {"Quillmar/RltRound/imgIconChi.png", [] { return groupIcon("吃", rgbaHex(0x1F8A7A)); }},
        {"Quillmar/RltRound/imgIconPeng.png", [] { return groupIcon("碰", rgbaHex(0xE07A1E)); }},
        {"Quillmar/RltRound/imgIconKan.png", [] { return groupIcon("坎", rgbaHex(0x7A4AB0)); }},
        {"Quillmar/RltRound/imgIconTi.png", [] { return groupIcon("提", rgbaHex(0xC0281E)); }},
        {"Quillmar/RltRound/imgIconSao.png", [] { return groupIcon("扫", rgbaHex(0x2A6AC0)); }},
        {"Quillmar/RltRound/imgIconPao.png", [] { return groupIcon("跑", rgbaHex(0x8A5A2A)); }},
        {"Quillmar/RltRound/imgIconNull.png", [] { return groupIcon("", rgbaHex(0x6A6A66)); }},
        {"Quillmar/RltFinish/imgBg.png", [] { return wood(1220, 760, 28, 12); }},
        {"Quillmar/RltFinish/imgShine.png", shine},
        {"Quillmar/RltFinish/imgTitleWin.png", [] { return bigTitle(420, 110, "大获全胜", true); }},
        {"Quillmar/RltFinish/imgTitleLoss.png", [] { return bigTitle(420, 110, "再接再厉", false); }},
        {"RltFinish/imgLossBg.png", [] { return tallyColumn(false); }},
        {"RltFinish/imgWinBg.png", [] { return tallyColumn(true); }},
        {"Quillmar/RltFinish/imgBigWinner.png", [] { return seal("大赢家", rgbaHex(0xD0402E), rgbaHex(0x6A120C)); }},
        {"Quillmar/RltFinish/imgPaoWang.png", [] { return seal("炮王", rgbaHex(0x3A5AA8), rgbaHex(0x141E4A)); }},
        {"Quillmar/RltFinish/imgOpenUser.png",
         [] {
             return pillBadge(64, 40, rgbaHex(0x5A7AD8), rgbaHex(0x22307A), colour::goldLight, "房主",
                              rgbaHex(0xFFFFFF));
         }},
    };
    // The operation bar: 吃 blue-green, 碰 orange, 胡 red-gold and the largest, 过 grey; each with press and
    // disabled states.
    struct Op
    {
        const char* name;
        int size;
        Rgba top, bottom, text;
        const char* character;
    };
    // The size feeds every measure in roundButton, so the 136 px button gets a wider rim and a
    // larger character as well, not just a larger disc.
    const Op ops[] = {
        {"btnChi", 116, rgbaHex(0x2FB8A0), rgbaHex(0x0C4A42), ivory, "吃"},
        {"btnPeng", 116, rgbaHex(0xFFA040), rgbaHex(0x9A3E08), ivory, "碰"},
        {"btnHu", 136, rgbaHex(0xE8483A), rgbaHex(0x7A0E0A), colour::goldLight, "胡"},
        {"btnGuo", 116, rgbaHex(0xA8A8A2), rgbaHex(0x44443F), ivory, "过"},
    };
    for (const Op& op : ops) {
        const std::string base = std::string("Quillmar/Table/") + op.name;
        // op is captured by value because these functions outlive the local array ops; a reference
        // would dangle once the list is returned. The copied character pointer stays valid, as it
        // points to a string literal.
        list.push_back({base + ".png", [op] {
                            return roundButton(op.size, op.top, op.bottom, op.character, op.text, Press::Normal);
                        }});
        list.push_back({base + "_press.png", [op] {
                            return roundButton(op.size, op.top, op.bottom, op.character, op.text, Press::Pressed);
                        }});
        list.push_back({base + "_dis.png", [op] {
                            return roundButton(op.size, op.top, op.bottom, op.character, op.text, Press::Disabled);
                        }});
    }
    // The position in this array is the icon number given to iconButton: 0 the gear, 1 the bubble,
    // 2 the microphone. Reordering the names would put the wrong glyph into the files.
    const char* icons[] = {"btnSetting", "btnChat", "btnVoice"};
    for (int i = 0; i < 3; ++i) {
        // i is copied into the lambda as well, since the loop variable is gone by the time the
        // picture is painted.
        list.push_back({std::string("Quillmar/Table/") + icons[i] + ".png", [i] { return iconButton(i, false); }});
        list.push_back({std::string("Quillmar/Table/") + icons[i] + "_press.png", [i] { return iconButton(i, true); }});
    }
    return list;
}

} // namespace quillmar
