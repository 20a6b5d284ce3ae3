// The 31 expressions players send each other ("Games/Quillmar/Express/express%d.png"): round faces, each a mix of
// eyes, a mouth and an extra (tears, blush, a sweat drop, hearts …), drawn with the painter.

#include <cmath>
#include <cstdio>
#include <numbers>

#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/QuillmarArt.h"

namespace quillmar {

using namespace assetgen;

namespace {

// Each value has a case in eye(), which drawExpression calls once per eye. Wink, Angry and Sad
// look different on the two sides, and Shades draws nothing there because one pair of glasses
// spans both eyes.
enum Eyes
{
    Dots,
    Happy,  // ^ ^
    Closed, // — —
    Hearts,
    Stars,
    Crossed, // x x
    Wink,
    Teary, // big shiny eyes
    Angry, // slanted brows over dots
    Sad,   // drooping brows
    Spiral,
    Money,  // ¥ ¥
    Shades, // sunglasses
    Wide,   // surprised rings
};

enum Mouth
{
    Smile,
    Laugh, // open D
    Oh,
    Frown,
    Flat,
    Wavy,
    Tongue,
    Grin, // teeth
    Kiss,
    Cry, // open wailing
};

// Drawn last, over the finished face, and placed by fractions of the canvas instead of the head's
// centre.
enum Extra
{
    None,
    Blush,
    Sweat,
    Tears,
    Vein,  // anger mark
    Sleep, // Zz
    Question,
    Bang, // !
    Note,
    Flame,
    Halo,
    Horns,
    Heart,
    Steam,
};

// kFaces fills this by position, so a new field order must be carried into every row of that
// table. The distinct enum types turn a swapped pair into a compile error.
struct Face
{
    Eyes eyes;
    Mouth mouth;
    Extra extra;
    std::uint32_t tone; // face colour
};

// Numbers 1–31.
const Face kFaces[31] = {
    {Happy, Laugh, Blush, 0xFFD45A}, {Dots, Smile, None, 0xFFD45A},    {Hearts, Smile, Blush, 0xFFC85A},
    {Teary, Cry, Tears, 0xFFD45A},   {Angry, Frown, Vein, 0xFF9A5A},   {Wink, Tongue, None, 0xFFD45A},
    {Wide, Oh, Bang, 0xFFD45A},      {Closed, Flat, Sleep, 0xFFE08A},  {Dots, Wavy, Sweat, 0xFFD45A},
    {Stars, Grin, None, 0xFFD45A},   {Crossed, Wavy, None, 0xC8E07A},  {Money, Grin, None, 0xFFD45A},
    {Shades, Smile, None, 0xFFD45A}, {Sad, Frown, Tears, 0xFFD45A},    {Dots, Flat, Question, 0xFFD45A},
    {Closed, Kiss, Heart, 0xFFC85A}, {Angry, Grin, Flame, 0xFF7A4A},   {Happy, Smile, Note, 0xFFD45A},
    {Closed, Smile, Halo, 0xFFE08A}, {Angry, Grin, Horns, 0xB07AE0},   {Spiral, Wavy, None, 0xFFD45A},
    {Wide, Cry, Sweat, 0x9AC8F0},    {Happy, Grin, Blush, 0xFFD45A},   {Sad, Wavy, Sweat, 0xFFD45A},
    {Dots, Laugh, Bang, 0xFFD45A},   {Teary, Smile, Blush, 0xFFD45A},  {Angry, Flat, Steam, 0xFF8A5A},
    {Wink, Kiss, Heart, 0xFFC85A},   {Closed, Laugh, Tears, 0xFFD45A}, {Crossed, Tongue, None, 0xFFD45A},
    {Stars, Laugh, Note, 0xFFD45A},
};

const Rgba kInk = rgbaHex(0x3A2410);

// Draws one eye centred near (x, y). Lengths are given for a 90-pixel picture and multiplied by s.
// The shapes are distance functions, negative inside, so std::max of two keeps their overlap; y
// grows downwards. `right` means the right side of the picture.
void eye(Canvas& c, Eyes kind, float x, float y, float s, bool right)
{
    const int w = c.width(), h = c.height();
    const auto fill = [&](const Shape& sh, Rgba col) { c.fill(shapeMask(sh, w, h, 3), solid(col)); };
    switch (kind) {
    case Dots:
        fill(ellipse(x, y, 4.2f * s, 5.6f * s), kInk);
        fill(circle(x + 1.3f * s, y - 1.8f * s, 1.5f * s), rgbaHex(0xFFFFFF));
        break;
    case Happy:
    case Closed: {
        // Both lids are a ring of radius 5.5 and stroke 3 (times s) around a centre 2.75 below y.
        // Happy keeps what lies above y + 1.1, an arch; Closed keeps what lies below y + 2.2, a
        // cup.
        const float r = 5.5f * s;
        const Shape arc = [=](float px, float py) {
            const float d = std::fabs(std::hypot(px - x, py - (y + r * 0.5f)) - r) - 1.5f * s;
            return kind == Happy ? std::max(d, py - (y + r * 0.2f)) : std::max(d, (y + r * 0.4f) - py);
        };
        fill(arc, kInk);
        break;
    }
    case Hearts: {
        // The minus sign and the factor -1 cancel, which leaves a³ + u²v³. With v growing
        // downwards the second term is negative in the upper half, so the lobes come out on top
        // and the point below. The result is no true distance, but the outline is still where it
        // crosses zero, whatever the factor 30 * s.
        const Shape heart = [=](float px, float py) {
            const float u = (px - x) / (6.5f * s), v = (py - y) / (6.5f * s) + 0.25f;
            const float a = u * u + v * v - 0.45f;
            return (a * a * a - u * u * v * v * v * -1.0f) * 30 * s; // the classic heart curve, flipped upright
        };
        fill(heart, rgbaHex(0xE8283A));
        fill(circle(x - 2 * s, y - 2 * s, 1.3f * s), rgbaHex(0xFFFFFF, 0.9f));
        break;
    }
    case Stars: {
        // k swings between 0.1 and 1, so the edge lies between 3.62 and 7.4 times s from the
        // centre, five times per turn. The added quarter turn puts one tip at a = -π/2, straight
        // up.
        const Shape star = [=](float px, float py) {
            const float a = std::atan2(py - y, px - x), r = std::hypot(px - x, py - y);
            const float k = 0.55f + 0.45f * std::cos(5 * (a + std::numbers::pi_v<float> / 2));
            return r - (3.2f + 4.2f * k) * s;
        };
        fill(star, rgbaHex(0xFFF2A0));
        c.fill(shapeMask(border(star, 1.1f * s), w, h, 3), solid(rgbaHex(0xC07A10)));
        break;
    }
    case Crossed:
        fill(unite(capsule(x - 4 * s, y - 4 * s, x + 4 * s, y + 4 * s, 2.6f * s),
                   capsule(x + 4 * s, y - 4 * s, x - 4 * s, y + 4 * s, 2.6f * s)),
             kInk);
        break;
    case Wink:
        if (right) {
            fill(capsule(x - 5 * s, y, x + 5 * s, y - 1.5f * s, 2.8f * s), kInk);
        } else {
            eye(c, Dots, x, y, s, right);
        }
        break;
    case Teary:
        fill(ellipse(x, y, 6 * s, 7.2f * s), kInk);
        fill(circle(x + 2 * s, y - 2.5f * s, 2.3f * s), rgbaHex(0xFFFFFF));
        fill(circle(x - 2.2f * s, y + 2.6f * s, 1.1f * s), rgbaHex(0xFFFFFF, 0.9f));
        break;
    case Angry:
    case Sad: {
        eye(c, Dots, x, y + 1.5f * s, s * 0.9f, right);
        // dir is +1 when the brow's right end hangs lower. For Angry on the left eye the line runs
        // from y - 11.5 to y - 6.5 (times s), down towards the nose; the right eye mirrors it, and
        // Sad flips both.
        const float dir = (right ? -1.0f : 1.0f) * (kind == Angry ? 1.0f : -1.0f);
        fill(capsule(x - 6 * s, y - 9 * s - dir * 2.5f * s, x + 6 * s, y - 9 * s + dir * 2.5f * s, 2.6f * s), kInk);
        break;
    }
    case Spiral: {
        const Shape spiral = [=](float px, float py) {
            // Shifts the angle to 0..2π so that the radius grows steadily through a turn. Each
            // turn adds about 5.65 * s, and the end of one meets the start of the next, so the
            // line has no break where the angle wraps.
            const float a = std::atan2(py - y, px - x) + std::numbers::pi_v<float>;
            const float r = std::hypot(px - x, py - y);
            float best = 1e9f;
            for (int turn = 0; turn < 3; ++turn) {
                const float target = (a + turn * 2 * std::numbers::pi_v<float>)*0.9f * s;
                best = std::min(best, std::fabs(r - target));
            }
            return r > 7 * s ? r - 7 * s : best - 0.9f * s;
        };
        fill(spiral, kInk);
        break;
    }
    case Money: {
        TextStyle t;
        t.fill = solid(rgbaHex(0x1E8A3A));
        t.outline = 0.8f * s;
        t.outlineColour = rgbaHex(0xFFFFFF);
        drawText(c, sans(), "¥", 16 * s, x, y, t);
        break;
    }
    case Shades:
        break; // drawn across both eyes below
    case Wide:
        fill(border(circle(x, y, 6 * s), 1.8f * s), kInk);
        fill(circle(x, y, 2.2f * s), kInk);
        break;
    }
}

void mouth(Canvas& c, Mouth kind, float x, float y, float s)
{
    const int w = c.width(), h = c.height();
    const auto fill = [&](const Shape& sh, Rgba col) { c.fill(shapeMask(sh, w, h, 3), solid(col)); };
    const Rgba red = rgbaHex(0xB02A2A), pink = rgbaHex(0xF07A7A);
    switch (kind) {
    case Smile: {
        // The lower part of a circle with radius 11 around a point 8 above y. Cutting at y - 3
        // leaves ends about 9.8 to each side, since √(11² - 5²) ≈ 9.8 (all times s).
        const Shape arc = [=](float px, float py) {
            return std::max(std::fabs(std::hypot(px - x, py - (y - 8 * s)) - 11 * s) - 1.6f * s, (y - 3 * s) - py);
        };
        fill(arc, kInk);
        break;
    }
    case Laugh:
    case Cry: {
        // Laugh is a disc cut flat at y - 2 * s, Cry a full ellipse. Both are wrapped in Shape
        // because the two branches of ?: need one common type.
        const Shape open = kind == Laugh ? Shape([=](float px, float py) {
            return std::max(std::hypot(px - x, py - (y - 3 * s)) - 11 * s, (y - 2 * s) - py);
        })
                                         : Shape(ellipse(x, y + 2 * s, 10 * s, 7.5f * s));
        fill(open, rgbaHex(0x6A1A14));
        // The tongue is clipped to the opening: for Laugh its ellipse reaches down to y + 12.1 *
        // s, but the mouth ends at y + 8 * s.
        c.fill(intersected(shapeMask(open, w, h, 3),
                           shapeMask(ellipse(x, y + (kind == Laugh ? 8.5f : 8) * s, 6.5f * s, 3.6f * s), w, h, 3)),
               solid(pink));
        break;
    }
    case Oh:
        fill(ellipse(x, y + 2 * s, 4.6f * s, 6 * s), rgbaHex(0x6A1A14));
        break;
    case Frown: {
        const Shape arc = [=](float px, float py) {
            return std::max(std::fabs(std::hypot(px - x, py - (y + 11 * s)) - 9 * s) - 1.6f * s, py - (y + 5 * s));
        };
        fill(arc, kInk);
        break;
    }
    case Flat:
        fill(capsule(x - 7 * s, y + 2 * s, x + 7 * s, y + 2 * s, 3 * s), kInk);
        break;
    case Wavy: {
        const Shape wave = [=](float px, float py) {
            // Past 10 * s to either side the value jumps to at least 1.5 * s, which counts as
            // outside and gives the wave square ends.
            if (std::fabs(px - x) > 10 * s) {
                return std::fabs(px - x) - 10 * s + 1.5f * s;
            }
            // Dividing by s keeps the number of waves the same at any size: a period is 2π / 0.75
            // ≈ 8.4 units, so about 2.4 of them fit into the width of 20.
            return std::fabs(py - (y + 2 * s + 2.2f * s * std::sin((px - x) / s * 0.75f))) - 1.5f * s;
        };
        fill(wave, kInk);
        break;
    }
    case Tongue:
        mouth(c, Smile, x, y, s);
        fill(subtract(ellipse(x + 2 * s, y + 6 * s, 4.5f * s, 5.5f * s),
                      [=](float, float py) { return (y + 3 * s) - py; }),
             pink);
        fill(capsule(x + 2 * s, y + 5 * s, x + 2 * s, y + 9 * s, 1 * s), red);
        break;
    case Grin: {
        const Shape lips = roundedRect(x - 11 * s, y - 3 * s, 22 * s, 11 * s, 5.5f * s);
        fill(lips, rgbaHex(0x6A1A14));
        fill(roundedRect(x - 9.5f * s, y - 1.8f * s, 19 * s, 4.5f * s, 2 * s), rgbaHex(0xFFFFFF));
        break;
    }
    case Kiss: {
        const Shape lips = unite(circle(x - 1.5f * s, y, 3.2f * s), circle(x - 1.5f * s, y + 5 * s, 3.2f * s));
        fill(lips, red);
        break;
    }
    }
}

// Works from the canvas width n for both axes, so it expects a square canvas, as drawExpression
// creates.
void extra(Canvas& c, Extra kind, float s)
{
    const int w = c.width(), h = c.height();
    const auto fill = [&](const Shape& sh, Rgba col) { c.fill(shapeMask(sh, w, h, 3), solid(col)); };
    const float n = static_cast<float>(w);
    switch (kind) {
    case None:
        break;
    case Blush:
        for (const float x : {n * 0.27f, n * 0.73f}) {
            c.fill(blurred(shapeMask(ellipse(x, n * 0.6f, 7 * s, 4 * s), w, h, 2), 3 * s),
                   solid(rgbaHex(0xFF6A7A, 0.75f)));
        }
        break;
    case Sweat: {
        const Shape drop = [=](float px, float py) {
            const float cx = n * 0.8f, cy = n * 0.3f;
            const float d = std::hypot(px - cx, py - cy) - 5 * s;
            const float tip = std::max(std::fabs(px - cx) * 1.6f - (cy - py) * 0.9f, -(py - (cy - 11 * s)));
            return py < cy ? std::min(d, std::max(tip, py - cy)) : d;
        };
        fill(drop, rgbaHex(0x7AC8FF));
        fill(circle(n * 0.79f, n * 0.31f, 1.5f * s), rgbaHex(0xFFFFFF, 0.9f));
        break;
    }
    case Tears:
        for (const float x : {n * 0.33f, n * 0.67f}) {
            fill(capsule(x, n * 0.5f, x + (x < n / 2 ? -2.0f : 2.0f) * s, n * 0.72f, 4.5f * s),
                 rgbaHex(0x6AB8FF, 0.9f));
        }
        break;
    case Vein: {
        const float cx = n * 0.76f, cy = n * 0.24f;
        for (int i = 0; i < 4; ++i) {
            const float a = i * std::numbers::pi_v<float> / 2 + 0.78f;
            fill(capsule(cx + 2.5f * s * std::cos(a), cy + 2.5f * s * std::sin(a), cx + 7 * s * std::cos(a),
                         cy + 7 * s * std::sin(a), 2.6f * s),
                 rgbaHex(0xE0282A));
        }
        break;
    }
    case Sleep: {
        TextStyle t;
        t.fill = solid(rgbaHex(0x5A7AD8));
        t.outline = 1.2f * s;
        t.outlineColour = rgbaHex(0xFFFFFF);
        drawText(c, sans(), "Z", 16 * s, n * 0.8f, n * 0.2f, t);
        drawText(c, sans(), "z", 11 * s, n * 0.68f, n * 0.1f, t);
        break;
    }
    case Question:
    case Bang: {
        TextStyle t;
        t.fill = solid(kind == Question ? rgbaHex(0x3A6AD8) : rgbaHex(0xE0282A));
        t.outline = 1.5f * s;
        t.outlineColour = rgbaHex(0xFFFFFF);
        drawText(c, sans(), kind == Question ? "?" : "!", 26 * s, n * 0.82f, n * 0.2f, t);
        break;
    }
    case Note: {
        TextStyle t;
        t.fill = solid(rgbaHex(0x7A4AD8));
        t.outline = 1.2f * s;
        t.outlineColour = rgbaHex(0xFFFFFF);
        drawText(c, sans(), "♪", 22 * s, n * 0.83f, n * 0.2f, t);
        break;
    }
    case Flame: {
        const Shape flame = [=](float px, float py) {
            const float cx = n * 0.5f, base = n * 0.16f;
            // t runs from 0 at the base to 1 at the tip, 14 * s higher. The half width shrinks
            // with 1 - t² and is held at 0 beyond the tip. At 90 pixels the base is at 14.4 and
            // the tip at 0.4, just inside the canvas.
            const float t = (base - py) / (14 * s);
            const float half = 8 * s * std::max(0.0f, 1 - t * t) * (1 + 0.25f * std::sin(px * 0.9f));
            return std::max(std::fabs(px - cx) - half, std::max(py - base - 2 * s, -t - 0.1f));
        };
        c.fill(shapeMask(flame, w, h, 2), linearY(0, rgbaHex(0xFFE04A), n * 0.2f, rgbaHex(0xF0401A)));
        break;
    }
    case Halo:
        fill(border(ellipse(n * 0.5f, n * 0.09f, 16 * s, 4.5f * s), 2.2f * s), rgbaHex(0xFFE04A));
        break;
    case Horns:
        for (const float side : {-1.0f, 1.0f}) {
            const Shape horn = [=](float px, float py) {
                // The base lies inside the head so that no gap shows: at 90 pixels by is 18, while
                // the head's edge 15 to the side of the middle is at 47.7 - √(36² - 15²) ≈ 15.
                const float bx = n * 0.5f + side * 15 * s, by = n * 0.2f;
                const float t = (by - py) / (12 * s);
                const float half = 5 * s * (1 - t);
                return std::max(std::fabs(px - (bx + side * 5 * s * t)) - half,
                                std::max(py - by, -t - 0.0f) + (t > 1 ? 1 : 0));
            };
            fill(horn, rgbaHex(0x8A1AB0));
        }
        break;
    case Heart: {
        const Shape heart = [=](float px, float py) {
            const float u = (px - n * 0.8f) / (7 * s), v = (py - n * 0.22f) / (7 * s) + 0.25f;
            const float a = u * u + v * v - 0.45f;
            // The same curve as the Hearts eyes, with the sign written out directly.
            return (a * a * a + u * u * v * v * v) * 30 * s;
        };
        fill(heart, rgbaHex(0xF0284A));
        break;
    }
    case Steam:
        for (const float side : {-1.0f, 1.0f}) {
            for (int i = 0; i < 2; ++i) {
                fill(circle(n * 0.5f + side * (32 + 5.0f * i) * s, n * (0.24f - 0.08f * i), (4.5f - i) * s),
                     rgbaHex(0xFFFFFF, 0.9f));
            }
        }
        break;
    }
}

} // namespace

// Paints from back to front: shadow, head, rim, gloss, eyes, glasses, mouth, extra. `number` must
// be at least 1, because the remainder of a negative value stays negative and would index before
// the table; above 31 it wraps, so 32 gives face 1 again.
Canvas drawExpression(int number, int size)
{
    const Face& f = kFaces[(number - 1) % 31];
    Canvas c(size, size);
    // s is 1 at 90 pixels, the size expressionPictures asks for; the fixed lengths in the painters
    // are pixels at that size.
    const float n = static_cast<float>(size), s = n / 90.0f;
    // The centre sits a little low: at 90 pixels the head runs from 11.7 to 83.7, which leaves
    // more space above, where the halo, horns and flame go.
    const float cx = n / 2, cy = n * 0.53f, r = n * 0.4f;
    const Rgba tone = rgbaHex(f.tone);
    const Shape head = circle(cx, cy, r);
    c.shadowUnder(shapeMask(head, size, size, 2), 0, 2 * s, 4 * s, rgbaHex(0, 0.4f));
    c.fill(shapeMask(head, size, size, 3),
           radial(cx - r * 0.3f, cy - r * 0.4f, r * 1.6f, shade(tone, 1.3f), shade(tone, 0.8f)));
    c.fill(shapeMask(border(head, 1.6f * s), size, size, 3), solid(shade(tone, 0.55f)));
    gloss(c, ellipse(cx - r * 0.25f, cy - r * 0.55f, r * 0.45f, r * 0.22f), cy - r, cy - r * 0.3f, 0.55f);
    eye(c, f.eyes, cx - r * 0.38f, cy - r * 0.12f, s, false);
    eye(c, f.eyes, cx + r * 0.38f, cy - r * 0.12f, s, true);
    if (f.eyes == Shades) {
        // Lenses and bridge form one shape, so a single mask and gradient cover them without
        // seams. The bridge reaches from -0.15r to 0.15r and so overlaps both lenses, whose inner
        // edges are 0.1r from the middle.
        const Shape glasses = unite(unite(roundedRect(cx - r * 0.72f, cy - r * 0.3f, r * 0.62f, r * 0.38f, 5 * s),
                                          roundedRect(cx + r * 0.1f, cy - r * 0.3f, r * 0.62f, r * 0.38f, 5 * s)),
                                    capsule(cx - r * 0.15f, cy - r * 0.2f, cx + r * 0.15f, cy - r * 0.2f, 2.5f * s));
        c.fill(shapeMask(glasses, size, size, 3), linearY(cy - r * 0.3f, rgbaHex(0x2A2A3A), cy, rgbaHex(0x0A0A12)));
        c.fill(shapeMask(capsule(cx - r * 0.6f, cy - r * 0.22f, cx - r * 0.4f, cy - r * 0.22f, 2 * s), size, size, 3),
               solid(rgbaHex(0xFFFFFF, 0.6f)));
    }
    mouth(c, f.mouth, cx, cy + r * 0.35f, s);
    extra(c, f.extra, s);
    return c;
}

std::vector<PictureOutput> expressionPictures()
{
    std::vector<PictureOutput> list;
    for (int i = 1; i <= 31; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Games/Quillmar/Express/express%d.png", i);
        // i is captured by value, since the generator calls the function after this loop has
        // ended.
        list.push_back({name, [i] { return drawExpression(i, 90); }});
    }
    return list;
}

} // namespace quillmar
