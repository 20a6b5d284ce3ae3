/*
 * Provides the drawing helpers the table's pictures share: colour adjustment, text, panels, badges
 * and a parallel loop. The drawing helpers turn shapes into masks and fill them with paints from
 * back to front, either on the caller's canvas or on a new one that they return. Text runs through
 * drawText, which takes a painter such as brush() or sans() and a TextStyle such as the one
 * goldText builds. The painters are per thread, so pictures can be drawn from several parallelFor
 * threads at once.
 */
#include "tools/quillmar/ArtKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace quillmar {

using namespace assetgen;

Rgba withAlpha(Rgba c, float a)
{
    c.a = a;
    return c;
}

Rgba shade(Rgba c, float k)
{
    if (k <= 1) {
        return {c.r * k, c.g * k, c.b * k, c.a};
    }
    const float t = std::min(1.0f, k - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

GlyphPainter& brush()
{
    // Built on a thread's first call and reused until that thread ends, so the returned reference
    // belongs to the calling thread and must not be passed to another.
    thread_local GlyphPainter painter(FontKind::Brush);
    return painter;
}

GlyphPainter& sans()
{
    thread_local GlyphPainter painter(FontKind::Sans);
    return painter;
}

TextStyle goldText(float top, float bottom, float outline, float glow)
{
    // top and bottom are canvas y positions and must differ, as the gradient divides by the
    // distance from each to mid. For 10 and 50 the bright band lies at 28.
    TextStyle s;
    // Light gold at the top, a bright band just above the middle, deep gold at the bottom: metal catching light.
    const float mid = top + (bottom - top) * 0.45f;
    s.fill = [=](float, float y) {
        if (y < mid) {
            return mix(shade(colour::goldLight, 1.25f), colour::goldLight,
                       std::clamp((y - top) / (mid - top), 0.0f, 1.0f));
        }
        return mix(colour::goldLight, colour::goldDeep, std::clamp((y - mid) / (bottom - mid), 0.0f, 1.0f));
    };
    s.outline = outline;
    s.outlineColour = colour::goldOutline;
    s.glow = glow;
    s.glowColour = rgbaHex(0xFFC94A, 0.8f);
    s.shadowDy = outline * 0.8f;
    s.shadowBlur = outline * 1.5f;
    s.shadowAlpha = 0.6f;
    return s;
}

Mask drawText(Canvas& c, GlyphPainter& font, const std::string& text, float pixels, float cx, float cy,
              const TextStyle& style)
{
    // The glyph mask has the canvas's size, and the other layers grow from it. The order matters:
    // shadow and glow start from the outlined shape, the outline is filled as one solid widened
    // shape, and the glyph fill then covers its middle.
    const Mask glyphs = font.centred(text, pixels, c.width(), c.height(), cx, cy, style.embolden, style.spacing);
    const Mask outer = style.outline > 0 ? dilated(glyphs, style.outline) : glyphs;
    if (style.shadowAlpha > 0) {
        c.fill(blurred(shifted(outer, 0, style.shadowDy), style.shadowBlur), solid(rgbaHex(0x000000)),
               style.shadowAlpha);
    }
    if (style.glow > 0) {
        c.add(blurred(dilated(outer, style.glow * 0.4f), style.glow), solid(style.glowColour));
    }
    if (style.outline > 0) {
        c.fill(outer, solid(style.outlineColour));
    }
    c.fill(glyphs, style.fill);
    return glyphs;
}

float fitSize(GlyphPainter& font, const std::string& text, float w, float h, float embolden)
{
    return font.fit(text, w, h, embolden);
}

void woodPanel(Canvas& c, float x, float y, float w, float h, float radius, float frame, float innerAlpha)
{
    const Shape outer = roundedRect(x, y, w, h, radius);
    const Shape inner = roundedRect(x + frame, y + frame, w - 2 * frame, h - 2 * frame, std::max(2.0f, radius - frame));
    // The frame: dark wood with a vertical grain that stays uniform along each edge (so 9-slice stretching keeps it).
    c.fill(outer, linearY(y, shade(colour::woodFrame, 1.18f), y + h, shade(colour::woodFrame, 0.8f)));
    c.fill(border(outer, 1.2f), solid(rgbaHex(0x150C06, 0.9f)));
    c.fill(border(roundedRect(x + 1.5f, y + 1.5f, w - 3, h - 3, radius - 1.5f), 1.0f),
           linearY(y, rgbaHex(0xC9A04A, 0.55f), y + h, rgbaHex(0xC9A04A, 0.15f)));
    // The field: the inner colour at its opacity (the panel shows what lies behind a little).
    Canvas field(c.width(), c.height());
    // Painted on its own canvas so that its partial opacity is kept: laid straight over the frame,
    // it would show the frame's wood through it. The clip below works on the whole canvas, so
    // whatever the caller drew earlier inside the inner rectangle goes too.
    field.fill(inner, linearY(y + frame, withAlpha(shade(colour::woodInner, 1.15f), innerAlpha), y + h - frame,
                              withAlpha(colour::woodInner, innerAlpha)));
    // Knock out the frame under the field, then lay the field in and edge it with a fine gold line.
    c.clip(inverted(shapeMask(inner, c.width(), c.height())));
    c.draw(field, 0, 0);
    c.fill(border(inner, 1.0f), solid(rgbaHex(0xC9A04A, 0.65f)));
    c.fill(border(roundedRect(x + frame + 1, y + frame + 1, w - 2 * frame - 2, h - 2 * frame - 2,
                              std::max(2.0f, radius - frame - 1)),
                  2.0f),
           solid(rgbaHex(0x000000, 0.25f)));
}

void goldRim(Canvas& c, const Shape& shape, float width)
{
    const Mask band = shapeMask(border(shape, width), c.width(), c.height(), 2);
    // The gradient runs across the canvas, not the shape, so a small shape in one corner takes
    // only part of the range from light to deep gold.
    c.fill(band, linear(0, 0, shade(colour::goldLight, 1.3f), static_cast<float>(c.width()),
                        static_cast<float>(c.height()), colour::goldDeep));
}

void parallelFor(std::size_t n, const std::function<void(std::size_t)>& fn)
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then still gives
    // one thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // The threads share one counter, so a slow picture holds up only its own thread. The
            // atomic increment hands each index out once, and with n = 0 no call is made. fn must
            // not throw, since an exception leaving a thread ends the program.
            for (std::size_t i = next++; i < n; i = next++) {
                fn(i);
            }
        });
    }
    // The threads use next, n and fn by reference, so they have to finish before this function
    // returns.
    for (auto& t : pool) {
        t.join();
    }
}

void gloss(Canvas& c, const Shape& shape, float y0, float y1, float strength)
{
    Mask m = shapeMask(shape, c.width(), c.height());
    c.fill(m, linearY(y0, rgbaHex(0xFFFFFF, strength), y1, rgbaHex(0xFFFFFF, 0)));
}

Canvas roundBadge(int size, Rgba top, Rgba bottom, Rgba rim, const std::string& character, Rgba textColour)
{
    Canvas c(size, size);
    // The radius stops 2 pixels short of the edge to leave room for the shadow: size 40 gives a
    // radius of 18.
    const float s = static_cast<float>(size), r = s / 2 - 2;
    const Shape disc = circle(s / 2, s / 2, r);
    c.fill(shapeMask(disc, size, size, 2), radial(s * 0.42f, s * 0.35f, r * 1.2f, top, bottom));
    c.fill(shapeMask(border(disc, std::max(1.5f, s * 0.06f)), size, size, 2), solid(rim));
    c.fill(shapeMask(border(circle(s / 2, s / 2, r - s * 0.1f), 0.8f), size, size, 2), solid(withAlpha(rim, 0.6f)));
    gloss(c, ellipse(s / 2, s * 0.3f, r * 0.7f, r * 0.4f), s * 0.1f, s * 0.5f, 0.35f);
    TextStyle t;
    t.fill = solid(textColour);
    t.outline = std::max(1.0f, s * 0.03f);
    t.outlineColour = shade(bottom, 0.5f);
    t.shadowAlpha = 0.4f;
    t.shadowDy = 1;
    t.shadowBlur = 1.5f;
    const float px = fitSize(brush(), character, s * 0.56f, s * 0.56f);
    drawText(c, brush(), character, px, s / 2, s / 2, t);
    // The shadow is cast from the finished badge's alpha, so the badge is completed on its own
    // canvas and laid over its shadow here.
    Canvas out(size, size);
    out.shadowUnder(c.alpha(), 0, 1.2f, 2.5f, rgbaHex(0, 0.5f));
    out.draw(c, 0, 0);
    return out;
}

Canvas pillBadge(int w, int h, Rgba top, Rgba bottom, Rgba rim, const std::string& text, Rgba textColour)
{
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // An 80 × 30 pill gets a 76 × 25 body from y = 2 to 27 with fully round ends (radius 12.5);
    // the 3 pixels below take the shadow.
    const Shape body = roundedRect(2, 2, fw - 4, fh - 5, (fh - 5) / 2);
    c.shadowUnder(shapeMask(body, w, h, 2), 0, 1.5f, 2.5f, rgbaHex(0, 0.5f));
    c.fill(shapeMask(body, w, h, 2), linearY(2, top, fh - 3, bottom));
    c.fill(shapeMask(border(body, 1.5f), w, h, 2), solid(rim));
    gloss(c, roundedRect(5, 4, fw - 10, (fh - 5) * 0.42f, (fh - 5) * 0.21f), 4, 4 + (fh - 5) * 0.45f, 0.35f);
    TextStyle t;
    t.fill = solid(textColour);
    t.outline = 1.2f;
    t.outlineColour = shade(bottom, 0.45f);
    const float px = fitSize(sans(), text, fw - fh * 0.9f, (fh - 5) * 0.62f);
    drawText(c, sans(), text, px, fw / 2, fh / 2 - 1.5f, t);
    return c;
}

} // namespace quillmar
