/*
 * Renders a line of text with its effects into an image of its own, then places that image on a
 * canvas. renderText() measures first, adds a margin for the effects, and records where the pen,
 * baseline and ink ended up; drawText() aligns by those records. fitSize() can be called
 * beforehand to choose the size, and picks its font through the same painterFor(), so both measure
 * alike.
 */
#include "tools/assetgen/TextPainter.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/GlyphPainter.h"

namespace assetgen {

namespace {

GlyphPainter painterFor(const std::string& font)
{
    if (font.empty()) {
        return GlyphPainter(FontKind::Sans);
    }
    if (font == "brush") {
        return GlyphPainter(FontKind::Brush);
    }
    return GlyphPainter::forFile(font);
}

// How far a blur of `radius` reaches (three box passes: about 1.5 times the radius).
float reach(float radius)
{
    // The extra pixel covers rounding: radius 4 reaches 7.
    return radius > 0 ? radius * 1.5f + 1.0f : 0.0f;
}

} // namespace

TextImage renderText(const std::string& text, const TextStyle& style)
{
    TextImage out;
    const GlyphPainter glyphs = painterFor(style.font);
    const TextBox box = glyphs.measure(text, style.size, style.embolden);
    // Set before the early return, so text without ink still reports how far the pen moves.
    out.advance = box.advance;
    if (box.width() <= 0 || box.height() <= 0) {
        return out;
    }
    const bool outline = style.outlineWidth > 0 && style.outline.a > 0;
    const bool shadow = style.shadow.a > 0;
    const bool glow = style.glow.a > 0 && style.glowRadius > 0;
    const float o = outline ? style.outlineWidth : 0.0f;
    // Shadow and glow both spread from the outlined body, so the larger reach is enough, while the
    // outline adds to it. Outline 2 with a shadow 3 down and blur 4 needs 2 + (3 + 7) = 12, a
    // margin of 14.
    const float effects = std::max(
        shadow ? std::max(std::fabs(style.shadowDx), std::fabs(style.shadowDy)) + reach(style.shadowBlur) : 0.0f,
        glow ? reach(style.glowRadius) : 0.0f);
    const int margin = static_cast<int>(std::ceil(o + effects)) + 2;
    const int w = static_cast<int>(std::ceil(box.width())) + 2 * margin;
    const int h = static_cast<int>(std::ceil(box.height())) + 2 * margin;
    // The box is relative to the pen, so subtracting its left puts the ink exactly at the margin:
    // left 1.5 and margin 14 give penX 12.5.
    out.penX = static_cast<float>(margin) - box.left;
    out.baseline = static_cast<float>(margin) - box.top;
    out.ink = {static_cast<float>(margin), static_cast<float>(margin), margin + box.width(), margin + box.height()};

    const Mask fill = glyphs.text(text, style.size, w, h, out.penX, out.baseline, style.embolden);
    const Mask body = outline ? united(dilated(fill, o), fill) : fill;
    Canvas c(w, h);
    if (glow) {
        c.fill(blurred(body, style.glowRadius), solid(style.glow));
    }
    if (outline) {
        // The body is a full silhouette, not a band, so the lettering has to be filled after it.
        c.fill(body, solid(style.outline));
    }
    c.fill(fill, linearY(out.ink.y0, style.top, out.ink.y1, style.bottom));
    if (shadow) {
        c.shadowUnder(body, style.shadowDx, style.shadowDy, style.shadowBlur, style.shadow);
    }
    out.image = std::move(c);
    return out;
}

Point drawText(Canvas& canvas, const std::string& text, const TextStyle& style, float x, float y, TextAnchor anchor)
{
    const TextImage t = renderText(text, style);
    // With no image there is no corner to report; the anchor point is returned unrounded.
    if (t.image.width() == 0) {
        return {x, y};
    }
    float left = 0, top = 0;
    switch (anchor) {
    case TextAnchor::InkCentre:
        left = x - (t.ink.x0 + t.ink.x1) / 2;
        top = y - (t.ink.y0 + t.ink.y1) / 2;
        break;
    case TextAnchor::BaselineLeft:
        left = x - t.penX;
        top = y - t.baseline;
        break;
    case TextAnchor::BaselineCentre:
        // The middle of the advance lies at penX + advance / 2 in the image: penX 12.5, advance 40
        // and x = 100 give 67.5, rounded to 68 below.
        left = x - t.penX - t.advance / 2;
        top = y - t.baseline;
        break;
    }
    // Whole pixels: a fractional place would resample (and soften) the lettering.
    left = std::round(left);
    top = std::round(top);
    canvas.draw(t.image, left, top);
    return {left, top};
}

float fitSize(const std::string& text, TextStyle style, float width, float height)
{
    // The glyphs' ink grows linearly with the size, the outline does not: one measurement, then a correction for
    // the pixel rounding.
    const GlyphPainter glyphs = painterFor(style.font);
    // Doubled because the outline adds its width on both sides.
    const float o = style.outlineWidth > 0 && style.outline.a > 0 ? 2 * style.outlineWidth : 0.0f;
    float size = style.size;
    for (int attempt = 0; attempt < 4 && size >= 1.0f; ++attempt) {
        const TextBox b = glyphs.measure(text, size, style.embolden);
        if (b.width() <= 0 || b.height() <= 0 || (b.width() + o <= width && b.height() + o <= height)) {
            return size;
        }
        // Only the ink scales, so the outline comes off the room first. Ink 200 × 30 at size 40,
        // in 150 × 40 with o = 4, gives k = 146 / 200 = 0.73 and a new size of 28.
        const float k = std::min((width - o) / b.width(), (height - o) / b.height());
        // An outline wider than the room makes k negative; it is raised to 0 and the size becomes
        // 1.
        size = std::max(1.0f, std::floor(size * std::max(0.0f, k) * 0.99f));
    }
    // The result never drops below 1, even if the text is still too large there.
    return std::max(1.0f, size);
}

} // namespace assetgen
