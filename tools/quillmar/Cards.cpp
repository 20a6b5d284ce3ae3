#include "tools/quillmar/Cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "games/quillmar/CardDefine.h"
#include "tools/quillmar/ArtKit.h"

namespace quillmar {

using namespace assetgen;

namespace {

const CardGeometry kGeometry[3] = {
    {"min", 39, 50, 2, 38},
    {"mid", 72, 92, 2, 75},
    {"max", 96, 124, 3, 124},
};

// 一 … 十 and 壹 … 拾 by value 1–10.
const char* const kSmallNames[10] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
const char* const kBigNames[10] = {"壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾"};

bool isRed(std::uint8_t card)
{
    const int v = Quillmar::CardValue(card);
    return v == 2 || v == 7 || v == 10;
}

// The diamond lattice of the back: distance to the nearest of two families of diagonal lines `step` apart.
Shape lattice(float cx, float cy, float step, float width)
{
    return [=](float x, float y) {
        const float u = (x - cx + y - cy) / std::sqrt(2.0f), v = (x - cx - y + cy) / std::sqrt(2.0f);
        const auto lineDist = [step](float t) {
            const float f = t / step - std::floor(t / step);
            return std::min(f, 1 - f) * step;
        };
        return std::min(lineDist(u), lineDist(v)) - width / 2;
    };
}

void drawBack(Canvas& c, float x, float y, float w, float h, float radius, float s)
{
    const int cw = c.width(), ch = c.height();
    const Shape body = roundedRect(x, y, w, h, radius);
    c.fill(shapeMask(body, cw, ch, 2),
           linear(x, y, shade(colour::lacquer, 1.12f), x + w, y + h, shade(colour::lacquer, 0.72f)));
    // The field inside the ivory line: a gold lattice with studs where the lines cross, fading at the edges.
    const float inset = std::max(2.0f * s, w * 0.09f);
    const Shape field = roundedRect(x + inset, y + inset, w - 2 * inset, h - 2 * inset, std::max(1.0f, radius - inset));
    const Mask fieldMask = shapeMask(field, cw, ch, 2);
    const float step = std::max(5.0f * s, w / 4.2f);
    const float cx = x + w / 2, cy = y + h / 2;
    Mask lines = intersected(shapeMask(lattice(cx, cy, step, std::max(0.7f, 0.9f * s)), cw, ch, 2), fieldMask);
    c.fill(lines, linearY(y, shade(colour::latticeGold, 1.15f), y + h, shade(colour::latticeGold, 0.85f)), 0.85f);
    Shape studs = [=](float px, float py) {
        const float u = (px - cx + py - cy) / std::sqrt(2.0f) / step, v = (px - cx - py + cy) / std::sqrt(2.0f) / step;
        const float du = (u - std::round(u)) * step, dv = (v - std::round(v)) * step;
        return std::hypot(du, dv) - std::max(0.9f, 1.3f * s);
    };
    c.fill(intersected(shapeMask(studs, cw, ch, 2), fieldMask), solid(shade(colour::latticeGold, 1.2f)));
    c.fill(shapeMask(border(field, std::max(0.8f, 0.9f * s)), cw, ch, 2), solid(withAlpha(colour::ivoryTop, 0.85f)));
    // A coin medallion in the centre: a gold ring with a square hole, lacquer inside.
    const float r = std::min(w, h) * 0.2f;
    const Shape medal = circle(cx, cy, r);
    c.fill(shapeMask(medal, cw, ch, 2), solid(shade(colour::lacquer, 0.9f)));
    c.fill(shapeMask(border(medal, std::max(1.0f, r * 0.2f)), cw, ch, 2),
           linear(cx - r, cy - r, shade(colour::goldLight, 1.2f), cx + r, cy + r, colour::goldDeep));
    const float hole = r * 0.36f;
    c.fill(shapeMask(
               border(roundedRect(cx - hole, cy - hole, 2 * hole, 2 * hole, hole * 0.15f), std::max(0.8f, r * 0.12f)),
               cw, ch, 2),
           solid(colour::goldLight));
    // Lacquer sheen from the top left.
    c.fill(shapeMask(body, cw, ch, 2),
           linear(x, y, rgbaHex(0xFFFFFF, 0.18f), x + w * 0.6f, y + h * 0.6f, rgbaHex(0xFFFFFF, 0)));
    c.fill(shapeMask(border(body, std::max(0.8f, 0.9f * s)), cw, ch, 2), solid(rgbaHex(0x4A120D)));
}

void drawFace(Canvas& c, std::uint8_t card, const CardGeometry& g, float x, float y, float w, float h, float radius,
              float s)
{
    const int cw = c.width(), ch = c.height();
    const bool big = Quillmar::IsBigCard(card);
    const int value = Quillmar::CardValue(card);
    const Rgba inkColour = isRed(card) ? colour::vermilion : colour::ink;

    // The card's edge (its thickness shows as a darker line at the bottom), then the face.
    const Shape body = roundedRect(x, y, w, h, radius);
    const float thick = std::max(1.0f, 1.2f * s * (g.width > 50 ? 1.4f : 1.0f));
    c.fill(shapeMask(body, cw, ch, 2), solid(rgbaHex(0xC8B890)));
    const Shape face = roundedRect(x, y, w, h - thick, radius);
    c.fill(shapeMask(face, cw, ch, 2), linearY(y, colour::ivoryTop, y + h, colour::ivoryBottom));
    c.grain(0.025f, 3.0f * s, 0x51A7u + card);
    // A faint warm light across the upper face.
    c.fill(shapeMask(face, cw, ch, 2),
           radial(x + w * 0.35f, y + h * 0.2f, w * 0.9f, rgbaHex(0xFFFFFF, 0.35f), rgbaHex(0xFFFFFF, 0)));

    // The character, in the part of the card that stays visible when the next card overlaps it.
    const float top = y, bottom = std::min(y + h - thick, g.visible * s);
    const float cx = x + w / 2, cy = (top + bottom) / 2;
    const float em = big ? w * 0.86f : w * 0.74f;
    const float maxInk = (bottom - top) * (big ? 0.86f : 0.8f);
    float px = em;
    const char* name = big ? kBigNames[value - 1] : kSmallNames[value - 1];
    const TextBox box = brush().measure(name, px, 0);
    if (box.height() > maxInk) {
        px *= maxInk / box.height();
    }
    const float bold = (big ? 0.045f : 0.03f) * px;
    const Mask glyph = brush().centred(name, px, cw, ch, cx, cy, bold);
    // Printed into the paper: a lighter rim below-right, a soft darkening around the strokes, then the ink.
    c.fill(shifted(glyph, 0.6f * s, 0.8f * s), solid(rgbaHex(0xFFFFFF, 0.7f)));
    c.fill(blurred(glyph, 1.6f * s), solid(withAlpha(shade(inkColour, 0.6f), 1.0f)), 0.18f);
    c.fill(glyph, linearY(cy - px / 2, shade(inkColour, 1.12f), cy + px / 2, shade(inkColour, 0.85f)));

    // Borders: the thin outer line, and for big cards a second line inside it in the character's colour.
    const float line = std::max(0.9f, 0.9f * s * (g.width > 50 ? 1.3f : 1.0f));
    c.fill(shapeMask(border(body, line), cw, ch, 2), solid(colour::cardBorder));
    if (big) {
        const float inset = std::max(2.4f * s, w * 0.085f);
        const Shape second = roundedRect(x + inset, y + inset, w - 2 * inset, h - thick - 2 * inset,
                                         std::max(1.0f, radius - inset * 0.6f));
        c.fill(shapeMask(border(second, std::max(0.75f, 0.7f * s * (g.width > 50 ? 1.4f : 1.0f))), cw, ch, 3),
               solid(withAlpha(inkColour, 0.75f)));
    }
    // Where the hand card shows below its character (the bottom row of the hand): a small mark of its form, a dot
    // for the small cards and a diamond for the big ones, in the character's colour.
    if (g.visible < g.height && h - thick > (bottom - y) + 10 * s) {
        const float my = (bottom + y + h - thick) / 2 + 1.5f * s;
        const float mr = std::max(2.0f, w * 0.045f);
        const Shape mark = big ? Shape([=](float px2, float py2) {
            return (std::fabs(px2 - cx) + std::fabs(py2 - my)) / std::sqrt(2.0f) - mr * 0.8f;
        })
                               : circle(cx, my, mr * 0.7f);
        c.fill(shapeMask(mark, cw, ch, 3), solid(withAlpha(inkColour, 0.7f)));
    }
    // A lit top edge.
    c.fill(
        shapeMask(border(roundedRect(x + line, y + line, w - 2 * line, h - thick - 2 * line, radius - line), 0.8f * s),
                  cw, ch, 2),
        linearY(y, rgbaHex(0xFFFFFF, 0.8f), y + h * 0.35f, rgbaHex(0xFFFFFF, 0)));
}

} // namespace

const CardGeometry& geometry(CardSize size)
{
    return kGeometry[static_cast<int>(size) - 1];
}

std::string frameName(std::uint8_t card, CardSize size)
{
    char name[24];
    std::snprintf(name, sizeof name, "%s0x%02X.png", geometry(size).prefix, Quillmar::IsRealCard(card) ? card : 0);
    return name;
}

Canvas drawCard(std::uint8_t card, CardSize size, float scale)
{
    const CardGeometry& g = geometry(size);
    const int w = static_cast<int>(std::lround(g.width * scale)), h = static_cast<int>(std::lround(g.height * scale));
    const float m = g.margin * scale;
    const float bw = w - 2 * m, bh = h - 2 * m;
    const float radius = bw * 0.08f;
    Canvas card_(w, h);
    if (Quillmar::IsRealCard(card)) {
        drawFace(card_, card, g, m, m, bw, bh, radius, scale);
    } else {
        drawBack(card_, m, m, bw, bh, radius, scale);
    }
    // The baked shadow: the card's silhouette blurred, down and to the right, under the card.
    Canvas out(w, h);
    out.shadowUnder(card_.alpha(), m * 0.35f, m * 0.6f, m * 1.3f, rgbaHex(0x000000, 0.5f));
    out.draw(card_, 0, 0);
    return out;
}

Canvas drawCardFrame(bool played, float scale)
{
    const int w = static_cast<int>(std::lround(105 * scale)), h = static_cast<int>(std::lround(269 * scale));
    Canvas c(w, h);
    const CardGeometry& g = geometry(CardSize::Large);
    const float cw = (g.width - 2 * g.margin) * scale, chh = (g.height - 2 * g.margin) * scale;
    const float pad = 3.5f * scale;
    const float x = w / 2.0f - cw / 2 - pad, y = h / 2.0f - chh / 2 - pad;
    const Shape ring = roundedRect(x, y, cw + 2 * pad, chh + 2 * pad, cw * 0.1f);
    const Rgba glow = played ? rgbaHex(0xFFF3D6, 0.85f) : rgbaHex(0xFFC23A, 0.95f);
    const Rgba line = played ? rgbaHex(0xF6E8C6) : rgbaHex(0xFFE08A);
    const Mask ringMask = shapeMask(ring, w, h, 2);
    c.add(blurred(dilated(ringMask, 2 * scale), 7 * scale), solid(glow), 0.9f);
    c.clip(inverted(shapeMask(roundedRect(x + pad, y + pad, cw, chh, cw * 0.08f), w, h, 2)));
    c.fill(shapeMask(border(ring, 2.2f * scale), w, h, 2),
           linearY(y, shade(line, 1.2f), y + chh, played ? rgbaHex(0xC9B690) : colour::goldDeep));
    c.fill(shapeMask(border(ring, 0.8f * scale), w, h, 2), solid(withAlpha(colour::goldOutline, 0.7f)));
    return c;
}

Canvas drawCardBox(float scale)
{
    const int w = static_cast<int>(std::lround(92 * scale)), h = static_cast<int>(std::lround(118 * scale));
    Canvas c(w, h);
    // Five backs, each a little higher than the one below: a short stack seen from above, the top one centred.
    const Canvas back = drawCard(0, CardSize::Medium, scale);
    for (int i = 0; i < 5; ++i) {
        c.draw(back, 10 * scale, (24 - 4.0f * i) * scale);
    }
    // A dark plaque on the top card for the count of cards left (the screen writes it over the picture's centre).
    const float cx = w / 2.0f, cy = 57 * scale;
    const Shape plaque = roundedRect(cx - 27 * scale, cy - 18 * scale, 54 * scale, 36 * scale, 10 * scale);
    c.fill(shapeMask(plaque, w, h, 2), solid(rgbaHex(0x2A0A08, 0.82f)));
    c.fill(shapeMask(border(plaque, 1.2f * scale), w, h, 2), solid(withAlpha(colour::latticeGold, 0.9f)));
    return c;
}

} // namespace quillmar
