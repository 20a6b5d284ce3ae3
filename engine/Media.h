#pragma once
// The seam between the engine and the libraries that decode pictures and draw glyphs.
//
// The core engine builds without SDL and still reads and writes PNGs (libpng, engine/PngCodec.h) and draws glyphs
// (FreeType, engine/FreeTypeFonts.h), so the headless backend's screenshots, the bots and the asset tool show the
// same text and pictures as the window. The SDL build adds JPEG decoding (SDL2_image) at start
// (engine::sdl::installMedia()); it draws text through the same FreeType path. When FreeType cannot start or no
// font file exists, the estimated metrics take over: half the font size for an ASCII character, the font size for
// any other, and no glyphs.
//
// Fonts are named: a font file among the resources (".ttf", ".ttc", ".otf"), an alias ("brush": the brush-style Kai
// font of card faces, titles and numbers), or anything else for the CJK system font.
//
// Thread safety: install*() and registerFontAlias() at start, before other threads run; the rest may be called from
// any thread (HTTP workers decode downloaded pictures) as long as the installed implementations are thread-safe;
// ours are (libpng keeps its state in the call, FreeType calls are serialised).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace engine {

class ImageCodec
{
public:
    virtual ~ImageCodec() = default;
    virtual std::optional<Image> decode(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool encodePng(const Image& image, std::vector<std::uint8_t>& out) = 0;
};

// How the glyphs of a line are drawn. Sizes are in the pixels of the drawing.
struct GlyphStyle
{
    bool bold = false;     // thickened strokes (synthetic bold: each stroke about 1/24 of the size wider)
    float outline = 0.0f;  // > 0: also a mask of the glyphs grown by this many pixels (LineMasks::outline)
    float embolden = 0.0f; // strokes thickened by this many pixels (the asset tool's heavier lettering)
    bool hinting = true;   // light (vertical) hinting for text on screen; off for large drawn lettering
    float offsetX = 0.0f;  // a sub-pixel start: the glyphs are moved by this much (0–1) inside the line box
    float offsetY = 0.0f;
};

// One drawn line: coverage masks of the same size (white, alpha = coverage). The line box (pen start at the left,
// the line's top; one line height tall) has its top-left corner at (originX, originY) in the masks; ink that
// reaches out of the box (an outline, a descender, a slanting stroke) lies around it.
struct LineMasks
{
    Image fill;
    Image outline; // empty without an outline
    int originX = 0;
    int originY = 0;
};

class FontRasterizer
{
public:
    virtual ~FontRasterizer() = default;
    // Advance width of one line of text, at `size` (points or pixels: the result is in the same unit).
    virtual float lineWidth(const std::string& utf8, const std::string& fontPath, float size, bool bold) = 0;
    // Height of one line, and the distance from the line's top to the baseline.
    virtual float lineHeight(const std::string& fontPath, float size) = 0;
    virtual float ascent(const std::string& fontPath, float size) = 0;
    // One line at `size` pixels; none when it cannot draw (no glyphs, an empty line, no font).
    virtual std::optional<LineMasks> renderLine(const std::string& utf8, const std::string& fontPath, float size,
                                                const GlyphStyle& style) = 0;
    // True when it draws glyphs (the estimate does not).
    virtual bool drawsGlyphs() const = 0;
};

class Media
{
public:
    static Media& shared();

    void installImageCodec(std::shared_ptr<ImageCodec> codec);
    void installFontRasterizer(std::shared_ptr<FontRasterizer> rasterizer);
    ImageCodec& imageCodec();
    FontRasterizer& fontRasterizer();

    // The core's own: the libpng codec, and FreeType (or the estimate when FreeType cannot start).
    static std::shared_ptr<ImageCodec> builtinImageCodec();
    static std::shared_ptr<FontRasterizer> builtinFontRasterizer();
    // The estimated metrics alone (no glyphs): a layout that is the same on every machine, for tests of layout.
    static std::shared_ptr<FontRasterizer> estimatedFontRasterizer();

    // The font file for a font name: a font file among the resources when the name is one (".ttf", ".ttc", ".otf");
    // the file of an alias; otherwise the CJK system font. Empty when none exists.
    static std::string resolveFont(const std::string& fontName);
    // The CJK system font: $VELMORA_FONT, else WenQuanYi Micro Hei (fonts-wqy-microhei), else DejaVu Sans.
    static std::string systemFontPath();
    // The brush-style Kai font: $VELMORA_BRUSH_FONT, else LXGW WenKai Bold (fonts-lxgw-wenkai), else AR PL UKai
    // (fonts-arphic-ukai), else the system font.
    static std::string brushFontPath();
    // Aliases beside the built-in "brush": a name that scene files and screens use for a font file (an empty path
    // removes the alias).
    static constexpr const char* kBrushFont = "brush";
    void registerFontAlias(const std::string& alias, const std::string& path);

private:
    Media();
    std::shared_ptr<ImageCodec> codec_;
    std::shared_ptr<FontRasterizer> fonts_;
    std::map<std::string, std::string> aliases_;
};

} // namespace engine
