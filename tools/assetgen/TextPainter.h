#pragma once
// Lettering for generated pictures: one line of glyphs (tools/assetgen/GlyphPainter.h) with the effects titles,
// buttons, card faces and numbers need — a vertical gradient fill, an outline, a drop shadow and a glow — as a
// canvas (tools/assetgen/Raster.h) to draw where it belongs.
//
//   TextStyle gold = look::goldBrush(64);     // brush font, gold gradient, dark outline, soft shadow
//   drawText(canvas, "胡", gold, 48, 60);    // the ink centred on (48, 60)
//
// Sizes are pixels. Thread safety: may run on several threads at once.

#include <string>

#include "tools/assetgen/Raster.h"

namespace assetgen {

struct TextStyle
{
    std::string font;          // "" the system font, "brush" the brush-style Kai font, else a font file's path
    float size = 24.0f;        // em size in pixels
    float embolden = 0.0f;     // strokes thickened by this many pixels
    Rgba top{1, 1, 1, 1};      // the fill, from the ink's top row...
    Rgba bottom{1, 1, 1, 1};   // ...to its bottom row (the same colour twice: a flat fill)
    Rgba outline{0, 0, 0, 0};  // drawn when outlineWidth > 0
    float outlineWidth = 0.0f; // pixels outside the strokes
    Rgba shadow{0, 0, 0, 0};   // drawn when its alpha > 0
    float shadowDx = 0.0f;     // y down: a positive dy falls below
    float shadowDy = 0.0f;
    float shadowBlur = 0.0f;
    Rgba glow{0, 0, 0, 0}; // a soft light round the text, drawn when its alpha > 0 and glowRadius > 0
    float glowRadius = 0.0f;
};

struct TextImage
{
    Canvas image;   // the text and its effects; 0 × 0 when nothing could be drawn
    float penX = 0; // the pen's start on the baseline, in the image
    float baseline = 0;
    float advance = 0;
    Bounds ink; // the glyphs' own ink (no effects) in the image
};

// Where (x, y) lies on the drawn text.
enum class TextAnchor
{
    InkCentre,      // the centre of the glyphs' ink (card faces, button titles)
    BaselineLeft,   // the pen's start on the baseline
    BaselineCentre, // the middle of the advance, on the baseline
};

TextImage renderText(const std::string& text, const TextStyle& style);
// Draws the text onto the canvas; returns where the text image's top left went.
Point drawText(Canvas& canvas, const std::string& text, const TextStyle& style, float x, float y,
               TextAnchor anchor = TextAnchor::InkCentre);
// The largest size, at most style.size, at which the text's ink with its outline fits `width` × `height`.
float fitSize(const std::string& text, TextStyle style, float width, float height);

} // namespace assetgen
