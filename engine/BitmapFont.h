#pragma once
// A bitmap font: glyphs cut from one picture, read from our JSON font file (docs/scene-format.md, "Bitmap fonts").
// Loaded fonts are kept by file name for the process.
//
// Thread safety: UI thread only.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Geometry.h"
#include "engine/Texture.h"

namespace engine {

class BitmapFont
{
public:
    struct Glyph
    {
        Rect source;   // in the picture, origin top left
        Vec2 offset;   // from the pen position to the glyph's top left, y down from the line's top
        float advance; // pen movement after the glyph
    };

    // The font of that file (loaded on first use); none when missing or malformed.
    static std::shared_ptr<const BitmapFont> load(const std::string& fontFile);
    static void purge();

    const Glyph* glyph(const std::string& utf8Char) const;
    float lineHeight() const { return lineHeight_; }
    const Ptr<Texture>& texture() const { return texture_; }

private:
    std::unordered_map<std::string, Glyph> glyphs_;
    float lineHeight_ = 0.0f;
    Ptr<Texture> texture_;
};

} // namespace engine
