#pragma once
// The seam between the engine and the libraries that decode pictures and draw glyphs.
//
// The core engine builds without SDL: its built-in codec writes PNGs (stored, uncompressed deflate) and reads the
// ones it wrote, and its built-in font metrics estimate text sizes (half the font size for an ASCII character, the
// font size for any other) without drawing glyphs. The SDL build installs SDL2_image (PNG, JPEG) and SDL2_ttf (TTF
// and TTC fonts, such as the CJK system font) over them at start (engine::sdl::installMedia()).
//
// Thread safety: install*() at start, before other threads run; the rest may be called from any thread (HTTP
// workers decode downloaded pictures) as long as the installed implementations are thread-safe; ours are, as they
// serialise their library calls.

#include <cstddef>
#include <cstdint>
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

class FontRasterizer
{
public:
    virtual ~FontRasterizer() = default;
    // Advance width of one line of text, in points, at `size` points.
    virtual float lineWidth(const std::string& utf8, const std::string& fontPath, float size) = 0;
    // Height of one line, in points.
    virtual float lineHeight(const std::string& fontPath, float size) = 0;
    // One line of text: white glyphs on transparent, alpha = coverage; none when it cannot draw.
    virtual std::optional<Image> renderLine(const std::string& utf8, const std::string& fontPath, float size) = 0;
    // True when it draws glyphs (the built-in estimate does not).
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

    // The built-in ones (also the fallbacks the SDL ones use).
    static std::shared_ptr<ImageCodec> builtinImageCodec();
    static std::shared_ptr<FontRasterizer> builtinFontRasterizer();

    // The font file for a font name: a font file among the resources when the name is one (".ttf", ".ttc", ".otf"),
    // otherwise the CJK system font: $VELMORA_FONT, else WenQuanYi Micro Hei (fonts-wqy-microhei), else DejaVu Sans.
    // Empty when none exists.
    static std::string resolveFont(const std::string& fontName);
    static std::string systemFontPath();

private:
    Media();
    std::shared_ptr<ImageCodec> codec_;
    std::shared_ptr<FontRasterizer> fonts_;
};

} // namespace engine
