/*
 * Turns text into coverage masks and measures where its ink falls. Two primitives do the work:
 * measure() finds the ink's bounds around the pen, and text() draws with the pen at a given point.
 * centred() and fit() work out a position or a size from those measurements. They share the
 * engine's rasterizer and the painter's font path; with an empty path the boxes stay zero and the
 * masks blank, so ok() should be asked first.
 */
#include "tools/assetgen/GlyphPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/Media.h"
#include "engine/Utf8.h"

namespace assetgen {

namespace {

engine::FontRasterizer& raster()
{
    return engine::Media::shared().fontRasterizer();
}

// A case-sensitive match on the whole path, so a folder's name can match as well as the file's.
bool isKai(const std::string& path)
{
    return path.find("WenKai") != std::string::npos || path.find("ukai") != std::string::npos;
}

// Characters the rasterizer draws (control characters are skipped, as it skips them).
int drawnCharacters(const std::string& utf8)
{
    int n = 0;
    for (auto piece : engine::utf8::split(utf8)) {
        const char32_t c = engine::utf8::decode(piece);
        // The space passes this test and so takes an embolden width in measure(): "a b" counts as
        // 3.
        n += c >= 0x20 && c != 0x7F ? 1 : 0;
    }
    return n;
}

// Shared by measure() and text(), so that the ink measured is the ink drawn. A negative embolden
// counts as 0.
engine::GlyphStyle drawingStyle(float embolden)
{
    engine::GlyphStyle style;
    style.embolden = std::max(0.0f, embolden);
    style.hinting = false;
    return style;
}

} // namespace

std::string fontPath(FontKind kind)
{
    if (kind == FontKind::Brush) {
        // The engine's brush font, unless only the system font stands in for it.
        const std::string brush = engine::Media::brushFontPath();
        // With the variable set the engine's choice is accepted whatever the file is called;
        // otherwise a font that isKai() does not know gives an empty path, which makes ok() false.
        return isKai(brush) || std::getenv("VELMORA_BRUSH_FONT") != nullptr ? brush : std::string();
    }
    return engine::Media::systemFontPath();
}

GlyphPainter::GlyphPainter(FontKind kind) : path_(fontPath(kind)) {}

GlyphPainter GlyphPainter::forFile(const std::string& path)
{
    // The private default constructor skips the font lookup. Returning `p` relies on the move
    // constructor, as copying is deleted.
    GlyphPainter p;
    p.path_ = path;
    return p;
}

bool GlyphPainter::ok() const
{
    // A trial rendering of one letter shows that the file really works as a font; the empty path
    // is ruled out before the rasterizer is asked.
    return !path_.empty() && raster().drawsGlyphs() && raster().renderLine("a", path_, 8, {}).has_value();
}

TextBox GlyphPainter::measure(const std::string& utf8, float pixels, float embolden) const
{
    TextBox box;
    if (path_.empty() || utf8.empty()) {
        return box;
    }
    // The line width knows nothing of emboldening, so it is added per character: three characters
    // at 1.5 add 4.5 pixels.
    box.advance = raster().lineWidth(utf8, path_, pixels, false) +
                  std::max(0.0f, embolden) * static_cast<float>(drawnCharacters(utf8));
    const auto masks = raster().renderLine(utf8, path_, pixels, drawingStyle(embolden));
    if (!masks) {
        return box;
    }
    // The ink's pixels, relative to the pen's start on the baseline.
    const float ascent = raster().ascent(path_, pixels);
    // A maxX still at -1 after the scan means that no pixel had any coverage, as with a text of
    // spaces; the box then keeps its advance but has no size.
    int minX = std::numeric_limits<int>::max(), minY = minX, maxX = -1, maxY = -1;
    const engine::Image& fill = masks->fill;
    for (int y = 0; y < fill.height; ++y) {
        for (int x = 0; x < fill.width; ++x) {
            if (fill.rgba[(static_cast<std::size_t>(y) * fill.width + x) * 4 + 3] > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return box;
    }
    // Right and bottom lie one past the last ink pixel, hence the + 1: ink in columns 12 to 19
    // with originX 10 gives left 2, right 10 and a width of 8.
    box.left = static_cast<float>(minX - masks->originX);
    box.right = static_cast<float>(maxX + 1 - masks->originX);
    // Subtracting the ascent moves the zero from the line's top to the baseline: ink from row 5
    // with originY 2 and ascent 20 gives top -17, above the baseline.
    box.top = static_cast<float>(minY - masks->originY) - ascent;
    box.bottom = static_cast<float>(maxY + 1 - masks->originY) - ascent;
    return box;
}

Mask GlyphPainter::text(const std::string& utf8, float pixels, int w, int h, float x, float baseline,
                        float embolden) const
{
    Mask m(w, h);
    if (path_.empty() || utf8.empty()) {
        return m;
    }
    // The line box's top-left corner goes to (x, baseline - ascent): its whole pixels place the masks, its
    // fractions move the glyphs inside them.
    const float top = baseline - raster().ascent(path_, pixels);
    // floor() rather than a cast keeps the fractions in 0 to 1 for negative positions too: x =
    // -0.25 gives the whole pixel -1 and the offset 0.75.
    const float fx = std::floor(x), fy = std::floor(top);
    engine::GlyphStyle style = drawingStyle(embolden);
    style.offsetX = x - fx;
    style.offsetY = top - fy;
    const auto masks = raster().renderLine(utf8, path_, pixels, style);
    if (!masks) {
        return m;
    }
    const engine::Image& fill = masks->fill;
    const int ox = static_cast<int>(fx) - masks->originX, oy = static_cast<int>(fy) - masks->originY;
    // The loop bounds clip the glyphs to the mask: with ox = -3 the first three columns are
    // skipped, and pixels past w or h are dropped.
    for (int y = std::max(0, -oy); y < fill.height && y + oy < h; ++y) {
        for (int col = std::max(0, -ox); col < fill.width && col + ox < w; ++col) {
            const float v = fill.rgba[(static_cast<std::size_t>(y) * fill.width + col) * 4 + 3] / 255.0f;
            float& dst = m.a[static_cast<std::size_t>(y + oy) * w + (col + ox)];
            dst = std::max(dst, v);
        }
    }
    return m;
}

Mask GlyphPainter::centred(const std::string& utf8, float pixels, int w, int h, float cx, float cy, float embolden,
                           float spacing) const
{
    if (spacing == 0) {
        const TextBox box = measure(utf8, pixels, embolden);
        // Moves the pen so that the ink's middle, not the advance's, lands on the centre: ink from
        // 2 to 22 and cx = 50 put the pen at 38.
        return text(utf8, pixels, w, h, cx - (box.left + box.width() / 2), cy - (box.top + box.height() / 2), embolden);
    }
    // Character by character, each advanced by its own width plus the spacing.
    std::vector<std::string> parts;
    for (auto piece : engine::utf8::split(utf8)) {
        parts.emplace_back(piece);
    }
    // Both extents start at 0, the baseline, so they include it even when all the ink lies above.
    // One baseline is then shared by the whole row.
    float total = 0, top = 0, bottom = 0;
    std::vector<TextBox> boxes;
    for (const auto& p : parts) {
        boxes.push_back(measure(p, pixels, embolden));
        top = std::min(top, boxes.back().top);
        bottom = std::max(bottom, boxes.back().bottom);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // No spacing after the last character: three advances of 10 with spacing 4 total 38, so
        // the pen starts 19 left of cx.
        total += boxes[i].advance + (i + 1 < boxes.size() ? spacing : 0);
    }
    Mask m(w, h);
    float pen = cx - total / 2;
    const float baseline = cy - (top + bottom) / 2;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        m = united(m, text(parts[i], pixels, w, h, pen, baseline, embolden));
        pen += boxes[i].advance + spacing;
    }
    return m;
}

float GlyphPainter::fit(const std::string& utf8, float maxWidth, float maxHeight, float embolden) const
{
    const TextBox unit = measure(utf8, 100, embolden);
    // Text without ink, or a font that draws nothing, has no fitting size; the caller gets 0.
    if (unit.width() <= 0 || unit.height() <= 0) {
        return 0;
    }
    // The tighter side decides: ink of 80 × 50 at size 100 in a room of 40 × 40 gives min(0.5,
    // 0.8), so size 50.
    float size = 100 * std::min(maxWidth / unit.width(), maxHeight / unit.height());
    // Emboldening does not scale with the size: settle it in two steps.
    for (int i = 0; i < 2; ++i) {
        const TextBox b = measure(utf8, size, embolden);
        if (b.width() > 0 && b.height() > 0) {
            size *= std::min(maxWidth / b.width(), maxHeight / b.height());
        }
    }
    return size;
}

} // namespace assetgen
