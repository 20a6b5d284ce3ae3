#pragma once
// Text as coverage masks for the asset tools, drawn by the engine's FreeType rasterizer (engine/FreeTypeFonts.h, the
// same glyphs the client draws) from the installed CJK fonts: the brush-style Kai font (fonts-lxgw-wenkai, else
// fonts-arphic-ukai) for card faces, titles and numbers, and WenQuanYi Micro Hei for everything else. Glyphs are
// rendered unhinted at sub-pixel positions, so the result depends only on the font file and the sizes asked for.
//
// Thread safety: a GlyphPainter may be used by several threads at once (the rasterizer serialises FreeType).

#include <string>

#include "tools/assetgen/Raster.h"

namespace assetgen {

enum class FontKind
{
    Brush, // the Kai font
    Sans,  // WenQuanYi Micro Hei
};

// The font file used for a kind: $VELMORA_BRUSH_FONT / $VELMORA_FONT when set, else the first installed candidate;
// empty when none is installed.
std::string fontPath(FontKind kind);

struct TextBox
{
    float left = 0, top = 0, right = 0, bottom = 0; // the ink's bounds relative to the pen at the baseline, y down
    float advance = 0;                              // the pen's movement
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

class GlyphPainter
{
public:
    explicit GlyphPainter(FontKind kind);
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;

    bool ok() const;
    const std::string& path() const { return path_; }
    // A painter of any font file (a font among the resources, a test's font).
    static GlyphPainter forFile(const std::string& path);

    // The ink bounds and advance of a UTF-8 text at `pixels` em size; `embolden` thickens strokes by that many pixels.
    TextBox measure(const std::string& utf8, float pixels, float embolden = 0) const;
    // The text's coverage in a w × h mask with the pen starting at (x, baseline).
    Mask text(const std::string& utf8, float pixels, int w, int h, float x, float baseline, float embolden = 0) const;
    // The text's coverage with its ink box centred on (cx, cy); `spacing` adds pixels between characters.
    Mask centred(const std::string& utf8, float pixels, int w, int h, float cx, float cy, float embolden = 0,
                 float spacing = 0) const;
    // The em size at which the text's ink fits `maxWidth` × `maxHeight` (the larger that fits).
    float fit(const std::string& utf8, float maxWidth, float maxHeight, float embolden = 0) const;

    GlyphPainter(GlyphPainter&&) = default;

private:
    GlyphPainter() = default;
    std::string path_;
};

} // namespace assetgen
