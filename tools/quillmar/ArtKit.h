#pragma once
// The card table's look in code: the palette of LOOK.md and the few recurring pieces every picture of the table is
// made of (brush text with outline and glow, wood and lacquer panels, gold rims, badges). The pictures themselves are
// drawn in Cards.cpp, TableArt.cpp, Faces.cpp and Effects.cpp.
//
// Thread safety: the glyph painters are per thread (brush(), sans()); everything else is pure.

#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/GlyphPainter.h"
#include "tools/assetgen/Raster.h"

namespace quillmar {

using assetgen::Canvas;
using assetgen::Mask;
using assetgen::Paint;
using assetgen::Rgba;

// Palette (LOOK.md).
namespace colour {
inline const Rgba feltCentre = assetgen::rgbaHex(0x2E6B4A);
inline const Rgba feltEdge = assetgen::rgbaHex(0x173B29);
inline const Rgba ivoryTop = assetgen::rgbaHex(0xF4ECD8);
inline const Rgba ivoryBottom = assetgen::rgbaHex(0xE9DDC2);
inline const Rgba cardBorder = assetgen::rgbaHex(0x8C7A5B);
inline const Rgba lacquer = assetgen::rgbaHex(0x8E2A22);
inline const Rgba latticeGold = assetgen::rgbaHex(0xC9A04A);
inline const Rgba vermilion = assetgen::rgbaHex(0xC0281E);
inline const Rgba ink = assetgen::rgbaHex(0x1E1B18);
inline const Rgba goldLight = assetgen::rgbaHex(0xE8C15A);
inline const Rgba goldDeep = assetgen::rgbaHex(0xB8862B);
inline const Rgba goldOutline = assetgen::rgbaHex(0x3A2408);
inline const Rgba woodFrame = assetgen::rgbaHex(0x3B2616);
inline const Rgba woodInner = assetgen::rgbaHex(0x241812, 0.92f);
inline const Rgba textOnDark = assetgen::rgbaHex(0xF3E6C8);
inline const Rgba textSecondary = assetgen::rgbaHex(0xBFAF8E);
inline const Rgba gain = assetgen::rgbaHex(0xFAAA5A);
inline const Rgba loss = assetgen::rgbaHex(0xFF5A5A);
} // namespace colour

Rgba withAlpha(Rgba c, float a);
Rgba shade(Rgba c, float k); // k < 1 darker, > 1 lighter (towards white)

assetgen::GlyphPainter& brush();
assetgen::GlyphPainter& sans();

// A text's pieces drawn at once: fill (a paint), outline (width, colour), glow (radius, colour) and a drop shadow.
struct TextStyle
{
    Paint fill;
    float outline = 0;
    Rgba outlineColour{};
    float glow = 0;
    Rgba glowColour{};
    float shadowDy = 0;
    float shadowBlur = 0;
    float shadowAlpha = 0;
    float embolden = 0;
    float spacing = 0;
};

// Gold brush text: the gold gradient over the glyphs' height, dark outline.
TextStyle goldText(float top, float bottom, float outline, float glow = 0);

// Draws text with its ink box centred at (cx, cy); returns the glyph mask (without outline).
Mask drawText(Canvas& c, assetgen::GlyphPainter& font, const std::string& text, float pixels, float cx, float cy,
              const TextStyle& style);
// The em size at which `text` fits a box (brush font).
float fitSize(assetgen::GlyphPainter& font, const std::string& text, float w, float h, float embolden = 0);

// A rounded panel of dark wood: a frame with a lit top edge and a darker inner field (9-slice ready: the corners
// lie within `radius` + `frame` of each edge and the middle is uniform).
void woodPanel(Canvas& c, float x, float y, float w, float h, float radius, float frame, float innerAlpha = 0.92f);
// A glossy gold rim as a band around a shape.
void goldRim(Canvas& c, const assetgen::Shape& shape, float width);
// A round badge with a brush character (庄, 房, 翻).
Canvas roundBadge(int size, Rgba top, Rgba bottom, Rgba rim, const std::string& character, Rgba textColour);
// A pill badge with a short text (准备, 离线, 房主).
Canvas pillBadge(int w, int h, Rgba top, Rgba bottom, Rgba rim, const std::string& text, Rgba textColour);
// Runs fn(0) … fn(n − 1) on the cores (each index once; the order of the calls is not fixed, the results are).
void parallelFor(std::size_t n, const std::function<void(std::size_t)>& fn);

// A gloss highlight over the upper part of a shape.
void gloss(Canvas& c, const assetgen::Shape& shape, float y0, float y1, float strength);

} // namespace quillmar
