#pragma once
// The core's font rasterizer, on FreeType: measures and draws lines of text from TTF, TTC and OTF files (the CJK
// system font, the brush font, fonts among the resources) with no SDL, for the window, the headless backend's
// screenshots and the asset tool alike.
//
// Metrics are linear in the size (unhinted advances, the font's own ascender and line height scaled), so a text
// measured in points and drawn at a content scale of 2 fills exactly twice the pixels; glyphs are drawn with light
// (vertical only) hinting at sub-pixel pen positions. A character the font lacks is taken from the system font; one
// that neither has shows the font's missing-glyph box. Synthetic bold thickens strokes by 1/24 of the size; the
// outline is FreeType's stroker (round joins) around each glyph.
//
// Thread safety: every call may come from any thread; FreeType calls are serialised by one lock.

#include <memory>

#include "engine/Media.h"

namespace engine {

class FreeTypeFonts final : public FontRasterizer
{
public:
    // None when FreeType cannot start.
    static std::shared_ptr<FreeTypeFonts> create();
    ~FreeTypeFonts() override;
    FreeTypeFonts(const FreeTypeFonts&) = delete;
    FreeTypeFonts& operator=(const FreeTypeFonts&) = delete;

    // Largest size drawn, in pixels, and widest line picture: bigger requests are clamped or cut.
    static constexpr float kMaxPixelSize = 1024.0f;
    static constexpr int kMaxLinePixels = 16384;

    float lineWidth(const std::string& utf8, const std::string& fontPath, float size, bool bold) override;
    float lineHeight(const std::string& fontPath, float size) override;
    float ascent(const std::string& fontPath, float size) override;
    std::optional<LineMasks> renderLine(const std::string& utf8, const std::string& fontPath, float size,
                                        const GlyphStyle& style) override;
    bool drawsGlyphs() const override { return true; }

    // Whether the font file can be opened and holds a glyph for every character of `utf8` (tests, the asset tool).
    bool hasGlyphs(const std::string& fontPath, const std::string& utf8);

private:
    struct State;
    explicit FreeTypeFonts(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace engine
