/*
 * Draws the pictures of the lobby's service screens in code: panels, buttons, coins, medals,
 * prizes and backgrounds. Each drawing function makes a Canvas of the asked size, paints its
 * layers from back to front and returns an image, so the order of the calls inside it decides what
 * covers what. Most solid objects go through body() or goldFill(), which share the palette at the
 * top. servicePictures() only pairs output paths with functions to be called later, and
 * serviceAtlases() supplies the text that describes one of those pictures as an atlas. Canvas here
 * is assetgen's, not the class of LobbyCanvas.h.
 */
#include "tools/lobby/ServicesArt.h"

// Index of this file
//   1. Palette and helpers
//   2. Panels, tabs, cells and buttons
//   3. Coins, medals, numerals
//   4. The reward chest, the contest backgrounds
//   5. Prizes and the identity-card photo buttons
//   6. The list

#include <cmath>
#include <numbers>

#include "tools/assetgen/Look.h"
#include "tools/assetgen/Raster.h"
#include "tools/assetgen/Shape.h"
#include "tools/assetgen/TextPainter.h"
#include "tools/lobby/LobbyArt.h"

namespace lobbyart {

namespace {

using assetgen::border;
using assetgen::Canvas;
using assetgen::circle;
using assetgen::ellipse;
using assetgen::linearY;
using assetgen::Mask;
using assetgen::radial;
using assetgen::rect;
using assetgen::rgbaHex;
using assetgen::ring;
using assetgen::roundedRect;
using assetgen::Shape;
using assetgen::shapeMask;
using assetgen::solid;
using assetgen::star;
using assetgen::subtract;
using assetgen::unite;

// =====================================================================================================================
// 1. Palette and helpers
// =====================================================================================================================

const assetgen::Rgba kGoldLight = rgbaHex(0xE8C15A);
const assetgen::Rgba kGoldDeep = rgbaHex(0xB8862B);
const assetgen::Rgba kGoldEdge = rgbaHex(0x3A2408);
const assetgen::Rgba kWood = rgbaHex(0x3B2616);
const assetgen::Rgba kWoodDark = rgbaHex(0x24160C);
const assetgen::Rgba kLacquer = rgbaHex(0x8E2A22);
const assetgen::Rgba kLacquerDark = rgbaHex(0x5E1A14);
const assetgen::Rgba kIvory = rgbaHex(0xF3E6C8);
constexpr float kPi = std::numbers::pi_v<float>;

float F(int v)
{
    return static_cast<float>(v);
}

// A shape filled with a vertical gradient, its soft shadow below and an edge.
void body(Canvas& c, const Shape& s, assetgen::Rgba top, assetgen::Rgba bottom, float y0, float y1, assetgen::Rgba edge,
          float edgeWidth, float shadow = 4)
{
    // One mask serves both the shadow and the fill, so the two have the same outline.
    const Mask m = shapeMask(s, c.width(), c.height());
    if (shadow > 0) {
        // The one number sets both the drop and the softness: the default 4 moves the shadow down
        // by 2.4. It has to be painted before the fill, which then hides the part under the shape;
        // 0 leaves it out.
        c.shadowUnder(m, 0, shadow * 0.6f, shadow, rgbaHex(0x000000, 0.45f));
    }
    // y0 and y1 are canvas rows, independent of where the shape lies. Callers that pass 0 and the
    // full height show slightly less than the whole gradient, because their shape is inset.
    c.fill(m, linearY(y0, top, y1, bottom));
    // The edge comes last so that the fill can't cover its inner half; a width of 0 skips it.
    if (edgeWidth > 0) {
        c.fill(border(s, edgeWidth), solid(edge));
    }
}

// Fills a shape with the light-to-deep gold gradient between rows y0 and y1, then strokes a dark
// brown edge over it. Unlike body() it casts no shadow. An outline of 0 leaves the stroke out, as
// the return arrow does.
void goldFill(Canvas& c, const Shape& s, float y0, float y1, float outline = 1.5f)
{
    c.fill(s, linearY(y0, kGoldLight, y1, kGoldDeep));
    if (outline > 0) {
        c.fill(border(s, outline), solid(rgbaHex(0x3A2408, 0.85f)));
    }
}

void letters(Canvas& c, const std::string& text, float size, float x, float y)
{
    assetgen::drawText(c, text, assetgen::look::goldBrush(size), x, y);
}

// =====================================================================================================================
// 2. Panels, tabs, cells and buttons
// =====================================================================================================================

// A bank tab: dark wood when at rest, red lacquer with a gold edge when chosen.
engine::Image tab(int w, int h, bool chosen)
{
    Canvas c(w, h);
    // The outline is inset more at the bottom than at the top to leave room for the shadow: a 200
    // × 76 tab fills rows 3 to 69 and keeps 7 below. Both states use the same outline, so swapping
    // them doesn't move the tab.
    const Shape s = roundedRect(4, 3, F(w) - 8, F(h) - 10, 14);
    if (chosen) {
        body(c, s, rgbaHex(0xB0392D), kLacquerDark, 0, F(h), kGoldLight, 2.5f);
        // A faint white strip near the top gives the chosen tab its lacquer shine; it must follow
        // body() or the fill would hide it.
        c.fill(roundedRect(14, 9, F(w) - 28, 6, 3), solid(rgbaHex(0xFFFFFF, 0.18f)));
    } else {
        body(c, s, rgbaHex(0x5A3E2A), kWoodDark, 0, F(h), rgbaHex(0x8A6A3A), 2);
    }
    return c.toImage();
}

// A list or shop cell: a translucent dark panel with a thin gold edge and a lighter band on top.
engine::Image cell(int w, int h, std::uint32_t tint = 0x2A1C12)
{
    // The tint colours only the top of the gradient; the bottom is the same near-black for all
    // cells.
    Canvas c(w, h);
    // Insets and radius are fixed pixels, so corners look alike from the 48 × 64 digit background
    // to the 1000 × 210 record cell. The 16-pixel radius needs a canvas of at least 38 × 40 to fit
    // within half of each side.
    const Shape s = roundedRect(3, 3, F(w) - 6, F(h) - 8, 16);
    body(c, s, rgbaHex(tint, 0.95f), rgbaHex(0x160E09, 0.95f), 0, F(h), rgbaHex(0xA57E3C), 2, 3);
    c.fill(roundedRect(10, 8, F(w) - 20, 5, 2.5f), solid(rgbaHex(0xFFFFFF, 0.08f)));
    // Grain goes on last so that it runs over the band and the edge as well as the panel.
    c.grain(0.05f, 5, 41);
    return c.toImage();
}

// The player's own row: the cell with a warm lacquer tint.
engine::Image selfCell(int w, int h)
{
    Canvas c(w, h);
    // Same outline as cell(), so this row can stand in for a plain one of equal size without a
    // shift. It is set apart by its colours and a brighter, thicker edge.
    const Shape s = roundedRect(3, 3, F(w) - 6, F(h) - 8, 16);
    body(c, s, rgbaHex(0x6E2A1E, 0.95f), rgbaHex(0x3A140E, 0.95f), 0, F(h), kGoldLight, 2.5f, 3);
    return c.toImage();
}

// A round pay button: a disc of the service's colour with its symbol in white.
engine::Image payButton(int w, int h, std::uint32_t colour, bool wechat)
{
    Canvas c(w, h);
    // The corner radius follows the height: at 84 high it is 74 · 0.4 = 29.6, which makes a wide
    // bar with strongly rounded corners.
    const Shape s = roundedRect(3, 3, F(w) - 6, F(h) - 10, (F(h) - 10) * 0.4f);
    const assetgen::Rgba base = rgbaHex(colour);
    // Both ends of the gradient come from the one service colour, a quarter of the way to white at
    // the top and about a third of the way to black at the bottom, so a new service needs just one
    // value.
    body(c, s, assetgen::mix(base, rgbaHex(0xFFFFFF), 0.25f), assetgen::mix(base, rgbaHex(0x000000), 0.35f), 0, F(h),
         rgbaHex(0x000000, 0.35f), 1.5f);
    // The symbol's centre is measured from the height, even across, which keeps it at the left end
    // however wide the button is. At 240 × 84 it sits at about (46, 39), and the rest of the bar
    // stays blank.
    const float cx = F(h) * 0.55f, cy = F(h) * 0.46f;
    if (wechat) {
        c.fill(ellipse(cx - 4, cy - 3, F(h) * 0.20f, F(h) * 0.16f), solid(rgbaHex(0xFFFFFF)));
        // The second bubble is smaller, a shade darker and drawn over the first, so the two remain
        // distinguishable where they overlap.
        c.fill(ellipse(cx + 9, cy + 6, F(h) * 0.16f, F(h) * 0.13f), solid(rgbaHex(0xE8F6E8)));
    } else {
        c.fill(ring(cx, cy, F(h) * 0.15f, F(h) * 0.22f), solid(rgbaHex(0xFFFFFF)));
        c.fill(rect(cx - 2, cy - F(h) * 0.14f, 4, F(h) * 0.28f), solid(rgbaHex(0xFFFFFF)));
    }
    return c.toImage();
}

// A back arrow button.
engine::Image returnButton(int w, int h, bool pressed)
{
    Canvas c(w, h);
    // A radius of half the outline's height turns both ends into half circles.
    const Shape s = roundedRect(4, 4, F(w) - 8, F(h) - 12, (F(h) - 12) / 2);
    // Pressing changes only the top colour, so the arrow and outline stay in place between the two
    // states.
    body(c, s, pressed ? rgbaHex(0x7A2A20) : rgbaHex(0xA8362B), kLacquerDark, 0, F(h), kGoldLight, 2);
    // The arrow's axis lies 2 pixels above the middle of the button: at 76 high it is row 34,
    // while the outline is centred on row 36.
    const float m = F(h) / 2 - 4;
    // Two slanted strokes meet at 0.34 of the width to form a head that points left, and the shaft
    // starts just behind that point. They are united first so that one gradient runs through the
    // whole arrow.
    const Shape arrow = unite(assetgen::capsule(F(w) * 0.34f, m, F(w) * 0.52f, m - F(h) * 0.2f, 6),
                              unite(assetgen::capsule(F(w) * 0.34f, m, F(w) * 0.52f, m + F(h) * 0.2f, 6),
                                    assetgen::capsule(F(w) * 0.36f, m, F(w) * 0.70f, m, 6)));
    goldFill(c, arrow, m - F(h) * 0.25f, m + F(h) * 0.25f, 0);
    return c.toImage();
}

// =====================================================================================================================
// 3. Coins, medals, numerals
// =====================================================================================================================

void coinAt(Canvas& c, float x, float y, float r)
{
    // The face is a circle flattened to 0.42 of its width, as if seen from above at a slant. The
    // same face, extended by a rectangle and shifted down by 0.22 r, makes the rim. The rim must
    // be drawn first: the face then covers its upper part and leaves the lower part as the coin's
    // thickness.
    const Shape face = ellipse(x, y, r, r * 0.42f);
    const Shape edge = unite(face, rect(x - r, y, 2 * r, r * 0.22f));
    c.fill(assetgen::translate(edge, 0, r * 0.22f), linearY(y, kGoldDeep, y + r, rgbaHex(0x7A5418)));
    goldFill(c, face, y - r * 0.4f, y + r * 0.4f, 1.2f);
    c.fill(ellipse(x, y, r * 0.55f, r * 0.22f), solid(rgbaHex(0x8A5E1C, 0.55f)));
}

// A pile of `n` stacks of coins: the store's products, smallest first.
engine::Image coinPile(int w, int h, int n)
{
    Canvas c(w, h);
    // The shadow on the ground goes first so that all coins stand on top of it.
    c.fill(ellipse(F(w) / 2, F(h) - 18, F(w) * 0.42f, 12), solid(rgbaHex(0x000000, 0.35f)));
    // Integer division adds a stack at every second pack: n = 1 and 2 give two stacks, 3 and 4
    // give three, and from 7 on the limit of five holds.
    const int stacks = std::min(1 + (n + 1) / 2, 5);
    const float r = F(w) * 0.16f;
    for (int s = 0; s < stacks; ++s) {
        // Stacks are spread evenly about the middle; two of them sit 0.55 r to either side.
        const float x = F(w) / 2 + (static_cast<float>(s) - (stacks - 1) / 2.0f) * r * 1.1f;
        // The remainder makes neighbouring stacks uneven without random numbers, so a pack looks
        // the same on each run. For n = 1 the heights are 3 + 2 + 1 = 6 and 3 + 5 + 1 = 9 coins.
        const int height = 3 + (n * 2 + s * 3) % 7 + n;
        // The limit of 14 keeps tall stacks on the canvas: at 170 × 150 the highest coin is
        // centred near row 11. For n = 9 the first stack would otherwise have 16 coins.
        for (int k = 0; k < std::min(height, 14); ++k) {
            // Coins are laid from the bottom up, 0.32 r apart, so each face covers most of the one
            // below and leaves its rim showing.
            coinAt(c, x, F(h) - 26 - static_cast<float>(k) * r * 0.32f, r);
        }
    }
    if (n >= 6) {
        // The big packs carry a gold ingot in front.
        const float y = F(h) - 34;
        const Shape ingot = unite(ellipse(F(w) / 2, y, F(w) * 0.2f, 14), ellipse(F(w) / 2, y - 12, F(w) * 0.1f, 12));
        goldFill(c, ingot, y - 26, y + 14, 1.5f);
    }
    return c.toImage();
}

// A round medal of `colour` on a red ribbon with its rank.
engine::Image medal(int size, std::uint32_t light, std::uint32_t deep, const char* mark)
{
    Canvas c(size, size);
    const float m = F(size) / 2;
    const float r = F(size) * 0.34f;
    // The two ribbon strips lean towards each other and cross, the darker one in front. Both end
    // at the canvas middle, where the disc drawn after them hides their lower ends.
    c.fill(assetgen::polygon({{m - r * 0.9f, 2}, {m - r * 0.1f, 2}, {m + r * 0.2f, m}, {m - r * 0.5f, m}}),
           solid(kLacquer));
    c.fill(assetgen::polygon({{m + r * 0.1f, 2}, {m + r * 0.9f, 2}, {m + r * 0.5f, m}, {m - r * 0.2f, m}}),
           solid(kLacquerDark));
    // The disc sits a tenth of the size below the middle to leave the ribbon visible. At size 80
    // it covers rows 20.8 to 75.2, which leaves room for its small shadow.
    const Shape disc = circle(m, m + F(size) * 0.1f, r);
    body(c, disc, rgbaHex(light), rgbaHex(deep), m - r, m + r, rgbaHex(0x3A2408, 0.8f), 2, 3);
    c.fill(ring(m, m + F(size) * 0.1f, r * 0.72f, r * 0.78f), solid(rgbaHex(0xFFFFFF, 0.35f)));
    // An empty mark gives a medal without a number. The pointer is read here, so it must not be
    // null.
    if (mark[0] != '\0') {
        // The gold brush style is kept except for its two colours, which become white and ivory so
        // that the digit stands out from the metal.
        assetgen::TextStyle s = assetgen::look::goldBrush(r * 1.1f);
        s.top = rgbaHex(0xFFFFFF);
        s.bottom = rgbaHex(0xF0E0C0);
        assetgen::drawText(c, mark, s, m, m + F(size) * 0.1f);
    }
    return c.toImage();
}

// A plum blossom in gold: the ranking's mark for the places below the third.
engine::Image blossom(int size)
{
    Canvas c(size, size);
    const float m = F(size) / 2;
    // The middle circle closes the gap that the five petals would leave between them.
    Shape petals = circle(m, m, F(size) * 0.12f);
    for (int k = 0; k < 5; ++k) {
        // Starting at -90 degrees points the first petal up, as y grows downwards; the others
        // follow at steps of 72 degrees.
        const float a = -kPi / 2 + static_cast<float>(k) * 2 * kPi / 5;
        petals =
            unite(petals, circle(m + std::cos(a) * F(size) * 0.2f, m + std::sin(a) * F(size) * 0.2f, F(size) * 0.14f));
    }
    // Petals reach 0.2 + 0.14 = 0.34 of the size from the middle, which is just the span of the
    // gradient. Filling them as one shape draws a single outline round the flower instead of one
    // round each petal.
    goldFill(c, petals, m - F(size) * 0.34f, m + F(size) * 0.34f, 1.2f);
    c.fill(circle(m, m, F(size) * 0.07f), solid(kLacquer));
    return c.toImage();
}

// A count-down numeral: a large gold brush digit on a dark glowing disc.
engine::Image numeral(int size, int n)
{
    Canvas c(size, size);
    const float m = F(size) / 2;
    // The disc fades to full transparency at its own radius, so it has no hard rim against the
    // background. The thin gold ring lies inside that radius, over the fading part.
    c.fill(circle(m, m, F(size) * 0.46f),
           radial(m, m, F(size) * 0.46f, rgbaHex(0x3B2616, 0.9f), rgbaHex(0x120B07, 0.0f), 1.5f));
    c.fill(ring(m, m, F(size) * 0.40f, F(size) * 0.43f), solid(rgbaHex(0xC9A04A, 0.8f)));
    // The letter size doesn't depend on n: the two digits of 10 are drawn as large as a single
    // one.
    letters(c, std::to_string(n), F(size) * 0.62f, m, m);
    return c.toImage();
}

// =====================================================================================================================
// 4. The reward chest, the contest backgrounds
// =====================================================================================================================

// A lacquer chest with gold bands, its lid open by `open` (0–1) and light rising from it.
engine::Image chest(int w, int h, float open)
{
    Canvas c(w, h);
    const float W = F(w), H = F(h);
    const float bx = W * 0.18f, by = H * 0.48f, bw = W * 0.64f, bh = H * 0.40f;
    // The light comes before the chest, which then hides its lower part. It is added to the canvas
    // rather than filled, and both its width and its strength grow with `open`: at 0.6 on a width
    // of 260 the half-width is about 76. A closed chest skips it, as the fixed 20 pixels would
    // still leave a patch.
    if (open > 0) {
        c.add(shapeMask(ellipse(W / 2, by, W * 0.36f * open + 20, H * 0.34f), w, h),
              radial(W / 2, by, W * 0.4f, rgbaHex(0xFFE6A0, 0.85f * open), rgbaHex(0xFFB040, 0.0f), 1.2f));
    }
    body(c, roundedRect(bx, by, bw, bh, 10), rgbaHex(0xA8362B), kLacquerDark, by, by + bh, kGoldLight, 2.5f, 5);
    // Subtracting the band's own width of 10 on the right makes the pair symmetrical about the
    // chest's middle.
    for (float x : {bx + bw * 0.2f, bx + bw * 0.8f - 10}) {
        goldFill(c, rect(x, by, 10, bh), by, by + bh, 1);
    }
    // The lid rises straight up and doesn't tilt. Closed, it overlaps the body by 0.01 H; fully
    // open at H = 220 its top goes from about row 70 to row 48 and a gap of some 20 pixels appears
    // above the body.
    const float lidY = by - H * 0.16f - open * H * 0.10f;
    body(c, roundedRect(bx - 4, lidY, bw + 8, H * 0.17f, 14), rgbaHex(0xB8402F), kLacquerDark, lidY, lidY + H * 0.17f,
         kGoldLight, 2.5f, 3);
    // The clasp straddles the upper edge of the body, and being drawn after the lid it also covers
    // the lid's lower edge when closed.
    goldFill(c, roundedRect(W / 2 - 12, by - 6, 24, 26, 5), by - 6, by + 20, 1.2f);
    // The cast drops the fraction, so the three chests at 0.2, 0.6 and 1.0 show one, three and
    // five coins. Odd ones sit 8 pixels higher to break up the row.
    for (int k = 0; k < static_cast<int>(open * 5); ++k) {
        coinAt(c, W * (0.32f + 0.09f * static_cast<float>(k)), by - 4 - static_cast<float>(k % 2) * 8, 13);
    }
    return c.toImage();
}

// The contests' hall: the landscape with a warm dusk and a gold frame.
engine::Image hall(int w, int h, bool dark)
{
    Canvas c = Canvas::fromImage(landscape(w, h, dark ? 0.35f : 0.05f, true));
    // The factor darkens the picture towards its corners. dx and dy run from -1 to 1, so the
    // bright hall gets 0.8 in the middle and 0.8 · 0.65 = 0.52 in a corner; the dark one gets 0.55
    // and about 0.36.
    c.modulate([w, h, dark](float x, float y) {
        const float dx = (x / F(w) - 0.5f) * 2, dy = (y / F(h) - 0.5f) * 2;
        return (dark ? 0.55f : 0.8f) * (1.0f - 0.35f * (dx * dx + dy * dy) * 0.5f);
    });
    // The frame is drawn after the darkening so that its gold stays even all the way round.
    c.fill(border(rect(6, 6, F(w) - 12, F(h) - 12), 4), solid(rgbaHex(0xB8862B, 0.8f)));
    return c.toImage();
}

// =====================================================================================================================
// 5. Prizes and the identity-card photo buttons
// =====================================================================================================================

// A prize's picture: the object drawn on an ivory tile.
engine::Image prize(int size, int which)
{
    Canvas c(size, size);
    const float S = F(size), m = S / 2;
    body(c, roundedRect(4, 4, S - 8, S - 10, 18), rgbaHex(0xF4ECD8), rgbaHex(0xE2D4B8), 0, S, rgbaHex(0x8C7A5B), 2, 3);
    // Objects are placed by fractions of S and so scale with the tile, whose own insets are fixed
    // pixels. Any number outside 1 to 5 gets the phone; the list relies on this for prize 6.
    switch (which) {
    case 1: { // a phone top-up card
        body(c, roundedRect(S * 0.18f, S * 0.28f, S * 0.64f, S * 0.42f, 10), rgbaHex(0x3C8FD0), rgbaHex(0x1E5C94),
             S * 0.28f, S * 0.7f, rgbaHex(0x123A60), 1.5f, 2);
        assetgen::TextStyle t = assetgen::look::onDark(S * 0.16f);
        assetgen::drawText(c, "10元", t, m, S * 0.49f);
        break;
    }
    case 2: { // a celadon tea set
        const assetgen::Rgba jade = rgbaHex(0x8FC4A8), deep = rgbaHex(0x4E8A6C);
        body(c, ellipse(m - S * 0.08f, S * 0.50f, S * 0.22f, S * 0.17f), jade, deep, S * 0.33f, S * 0.67f,
             rgbaHex(0x2E5A44), 1.5f, 2);
        // The spout begins inside the pot's outline so that no gap shows where they join.
        c.fill(assetgen::capsule(m + S * 0.12f, S * 0.45f, m + S * 0.28f, S * 0.36f, S * 0.05f), solid(deep));
        // The lid passes a shadow of 0, otherwise it would darken the pot beneath it.
        body(c, ellipse(m - S * 0.08f, S * 0.33f, S * 0.07f, S * 0.03f), jade, deep, S * 0.3f, S * 0.36f,
             rgbaHex(0x2E5A44), 1, 0);
        for (int k = 0; k < 2; ++k) {
            const float x = S * (0.30f + 0.40f * static_cast<float>(k));
            body(c, roundedRect(x - S * 0.08f, S * 0.68f, S * 0.16f, S * 0.12f, 5), jade, deep, S * 0.68f, S * 0.8f,
                 rgbaHex(0x2E5A44), 1, 1);
        }
        break;
    }
    case 3: { // a speaker
        body(c, roundedRect(S * 0.30f, S * 0.20f, S * 0.40f, S * 0.60f, 16), rgbaHex(0x4A4A52), rgbaHex(0x1E1E24),
             S * 0.2f, S * 0.8f, rgbaHex(0x0E0E12), 1.5f, 3);
        c.fill(ring(m, S * 0.58f, S * 0.06f, S * 0.13f), solid(rgbaHex(0x9A9AA8)));
        c.fill(ring(m, S * 0.34f, S * 0.03f, S * 0.06f), solid(rgbaHex(0x9A9AA8)));
        break;
    }
    case 4: { // a vacuum cup
        body(c, roundedRect(S * 0.36f, S * 0.22f, S * 0.28f, S * 0.58f, 12), rgbaHex(0xD8DCE4), rgbaHex(0x8A929E),
             S * 0.2f, S * 0.8f, rgbaHex(0x4A5260), 1.5f, 3);
        // The cap follows the cup and is slightly wider, so it covers the cup's rounded top
        // corners.
        body(c, roundedRect(S * 0.34f, S * 0.18f, S * 0.32f, S * 0.10f, 6), kLacquer, kLacquerDark, S * 0.18f,
             S * 0.28f, rgbaHex(0x3A0E0A), 1, 1);
        break;
    }
    case 5: { // a rosewood game board
        body(c, roundedRect(S * 0.16f, S * 0.24f, S * 0.68f, S * 0.52f, 8), rgbaHex(0x7A3A22), rgbaHex(0x3E1A0E),
             S * 0.24f, S * 0.76f, rgbaHex(0x24100A), 1.5f, 3);
        // Four lines each way divide the board into five columns and five rows. At S = 200 the
        // upright ones start at x = 59.2, 86.4, 113.6 and 140.8, and all stop 0.02 S short of the
        // board's edge.
        for (int k = 1; k < 5; ++k) {
            const float x = S * (0.16f + 0.68f * static_cast<float>(k) / 5);
            const float y = S * (0.24f + 0.52f * static_cast<float>(k) / 5);
            c.fill(rect(x, S * 0.26f, 1.5f, S * 0.48f), solid(rgbaHex(0xE8C15A, 0.6f)));
            c.fill(rect(S * 0.18f, y, S * 0.64f, 1.5f), solid(rgbaHex(0xE8C15A, 0.6f)));
        }
        break;
    }
    default: { // a phone
        body(c, roundedRect(S * 0.32f, S * 0.14f, S * 0.36f, S * 0.70f, 14), rgbaHex(0x2A2A30), rgbaHex(0x0E0E12),
             S * 0.14f, S * 0.84f, rgbaHex(0x000000), 1.5f, 3);
        c.fill(roundedRect(S * 0.35f, S * 0.19f, S * 0.30f, S * 0.56f, 6),
               linearY(S * 0.19f, rgbaHex(0x4A8ACB), S * 0.75f, rgbaHex(0x2E5F9A)));
        break;
    }
    }
    // Grain covers both the tile and the object, and its last argument varies with the prize so
    // that the six tiles don't share one pattern.
    c.grain(0.03f, 3, 91 + static_cast<std::uint32_t>(which));
    return c.toImage();
}

// The identity-card photo button: a card outline with a head and lines, "正面" or "反面".
engine::Image idCard(int w, int h, bool front)
{
    Canvas c(w, h);
    const float W = F(w), H = F(h);
    body(c, roundedRect(4, 4, W - 8, H - 10, 12), rgbaHex(0xF4ECD8), rgbaHex(0xE2D4B8), 0, H, rgbaHex(0x8C7A5B), 2, 3);
    const assetgen::Rgba ink = rgbaHex(0x8C7A5B, 0.8f);
    // The sides differ only by drawing: a head with shoulders and three lines for the front, a
    // star and two lines for the back. The ink is translucent, so head and shoulders are kept
    // apart; an overlap would show as a darker patch.
    if (front) {
        c.fill(circle(W * 0.76f, H * 0.40f, H * 0.13f), solid(ink));
        c.fill(ellipse(W * 0.76f, H * 0.72f, H * 0.22f, H * 0.14f), solid(ink));
        for (int k = 0; k < 3; ++k) {
            c.fill(roundedRect(W * 0.10f, H * (0.30f + 0.16f * static_cast<float>(k)), W * 0.46f, 6, 3), solid(ink));
        }
    } else {
        c.fill(star(W * 0.24f, H * 0.42f, H * 0.18f, H * 0.08f, 5), solid(rgbaHex(0xC0281E, 0.8f)));
        for (int k = 0; k < 2; ++k) {
            c.fill(roundedRect(W * 0.46f, H * (0.34f + 0.18f * static_cast<float>(k)), W * 0.42f, 6, 3), solid(ink));
        }
    }
    // Both sides get the same plus sign on a dark disc in the centre, drawn last so that it lies
    // over the card's details. At H = 150 the disc has a radius of 24 and the bars are 27 long,
    // well inside it.
    c.fill(circle(W / 2, H / 2, H * 0.16f), solid(rgbaHex(0x3B2616, 0.55f)));
    c.fill(unite(rect(W / 2 - 3, H / 2 - H * 0.09f, 6, H * 0.18f), rect(W / 2 - H * 0.09f, H / 2 - 3, H * 0.18f, 6)),
           solid(kIvory));
    return c.toImage();
}

// The gift shop's lottery ticket icon.
engine::Image ticket(int w, int h)
{
    Canvas c(w, h);
    const float W = F(w), H = F(h);
    Shape t = roundedRect(3, H * 0.18f, W - 6, H * 0.64f, 6);
    // Half-round notches are cut where the ticket's two short ends lie. They are taken out of the
    // shape itself, before body(), so that the shadow and the gold edge follow them.
    t = subtract(t, circle(3, H / 2, H * 0.14f));
    t = subtract(t, circle(W - 3, H / 2, H * 0.14f));
    body(c, t, rgbaHex(0xD84A3A), kLacquerDark, H * 0.18f, H * 0.82f, kGoldLight, 1.5f, 2);
    assetgen::TextStyle s = assetgen::look::goldBrush(H * 0.4f);
    assetgen::drawText(c, "券", s, W / 2, H / 2);
    return c.toImage();
}

// The small clock of the timed contest's start.
engine::Image clock(int size)
{
    Canvas c(size, size);
    const float m = F(size) / 2;
    // The ivory face is 5 pixels smaller in radius than the gold disc, which leaves the rim. With
    // these fixed margins the size must be above 16 for the face to have a radius at all.
    goldFill(c, circle(m, m, m - 3), 0, F(size), 1.5f);
    c.fill(circle(m, m, m - 8), solid(rgbaHex(0xF4ECD8)));
    // The hands show three o'clock. At size 56 they are about 16 and 11 long and stay within the
    // face's radius of 20.
    c.fill(assetgen::capsule(m, m, m, m - F(size) * 0.28f, 3), solid(rgbaHex(0x1E1B18)));
    c.fill(assetgen::capsule(m, m, m + F(size) * 0.2f, m, 3), solid(rgbaHex(0x1E1B18)));
    return c.toImage();
}

} // namespace

// =====================================================================================================================
// 6. The list
// =====================================================================================================================

std::vector<ServicePicture> servicePictures()
{
    using P = ServicePicture;
    // Each entry holds a path and a function without arguments; nothing is drawn while the list is
    // built. The sizes are set here and not in the drawing functions, so a picture is resized by
    // changing its entry.
    std::vector<P> list = {
        // Bank
        {"platform/bank/res/bank_button_nomal.png", [] { return tab(200, 76, false); }},
        {"platform/bank/res/bank_button_press.png", [] { return tab(200, 76, true); }},
        // Store
        {"platform/shop/res/cell_bg.png", [] { return cell(300, 330); }},
        {"platform/shop/res/pay_weixin.png", [] { return payButton(240, 84, 0x2AAE40, true); }},
        {"platform/shop/res/pay_zhifubao.png", [] { return payButton(240, 84, 0x1E88D8, false); }},
        {"platform/deal/res/cell_bg.png", [] { return cell(900, 84); }},
        // Lists
        {"platform/rank/res/Gold.png", [] { return medal(80, 0xFFE27A, 0xC08A1E, "1"); }},
        {"platform/rank/res/Sliver.png", [] { return medal(80, 0xF2F2F4, 0x9EA4AE, "2"); }},
        {"platform/rank/res/Copper.png", [] { return medal(80, 0xF0B07A, 0x9C5A2A, "3"); }},
        {"platform/rank/res/hua1.png", [] { return blossom(64); }},
        {"platform/rank/res/cell_bg.png", [] { return cell(1000, 96); }},
        {"platform/rank/res/self_bg.png", [] { return selfCell(1000, 96); }},
        {"platform/Record/res/cell_bg.png", [] { return cell(1000, 210); }},
        {"platform/Record/res/player_bg.png", [] { return cell(420, 56, 0x3A281A); }},
        {"platform/notice/res/item_bg.png", [] { return cell(400, 200); }},
        // Rewards
        {"platform/olineReward/res/1.png", [] { return chest(260, 220, 0.2f); }},
        {"platform/olineReward/res/2.png", [] { return chest(260, 220, 0.6f); }},
        {"platform/olineReward/res/3.png", [] { return chest(260, 220, 1.0f); }},
        {"platform/olineReward/res/digit_bg.png", [] { return cell(48, 64, 0x140C08); }},
        // Contests
        {"platform/hallBg.png", [] { return hall(1280, 800, false); }},
        {"platform/match/loadingBG.png", [] { return hall(1280, 800, true); }},
        {"platform/match/panel_bg.png", [] { return cell(560, 420); }},
        {"platform/match/clock.png", [] { return clock(56); }},
        {"platform/room/return_n.png", [] { return returnButton(128, 76, false); }},
        {"platform/room/return_d.png", [] { return returnButton(128, 76, true); }},
        // Gift shop
        {"platform/giftShop/res/cell_bg.png", [] { return cell(300, 330); }},
        {"platform/giftShop/res/ticket.png", [] { return ticket(64, 48); }},
        // Promotion
        {"platform/spreadEdit/res/photo_front.png", [] { return idCard(240, 150, true); }},
        {"platform/spreadEdit/res/photo_back.png", [] { return idCard(240, 150, false); }},
    };
    for (int i = 1; i <= 9; ++i) {
        // i is captured by value because the function runs after the loop has ended; a reference
        // would dangle.
        list.push_back({"platform/store/coin_" + std::to_string(i) + ".png", [i] { return coinPile(170, 150, i); }});
    }
    for (int i = 0; i <= 10; ++i) {
        list.push_back({"platform/match/" + std::to_string(i) + ".png", [i] { return numeral(220, i); }});
    }
    for (int i = 1; i <= 3; ++i) {
        // The arrays are static so that the function below can use them without a capture and
        // after this call has returned. Their values repeat those of the three ranking medals
        // above, so a change of metal belongs in both places.
        static const std::uint32_t kLight[] = {0xFFE27A, 0xF2F2F4, 0xF0B07A};
        static const std::uint32_t kDeep[] = {0xC08A1E, 0x9EA4AE, 0x9C5A2A};
        const std::string mark = std::to_string(i);
        list.push_back({"platform/match/paiMing_" + mark + ".png",
                        [i, mark] { return medal(120, kLight[i - 1], kDeep[i - 1], mark.c_str()); }});
    }
    for (int i = 1; i <= 6; ++i) {
        list.push_back({"platform/prizes/prize_" + std::to_string(i) + ".png", [i] { return prize(200, i); }});
    }
    // The contest's sprite frames: the clock, drawn into the atlas's own picture.
    list.push_back({"platform/match/timeImage.png", [] { return clock(56); }});
    return list;
}

std::vector<std::pair<std::string, std::string>> serviceAtlases()
{
    // The two literals join into one JSON text. Its texture name is the file that
    // servicePictures() lists in the same folder, and its frame covers the 56 × 56 pixels that
    // clock(56) draws; rename or resize them together.
    return {{"platform/match/timeImage.plist",
             "{\"format\": \"velmora-atlas\", \"version\": 1, \"texture\": \"timeImage.png\",\n"
             " \"frames\": {\"time_clock.png\": [0, 0, 56, 56]}}\n"}};
}

} // namespace lobbyart
