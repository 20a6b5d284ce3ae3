#pragma once
// Text on screen, in one of three kinds:
//   system font / TTF  glyphs of a font file (the CJK system font for any name that is no font file), drawn by the
//                      installed font rasterizer only when a frame or a screenshot needs the pixels;
//   bitmap font        glyphs cut from a picture, listed in our JSON font file (docs/scene-format.md, "Bitmap fonts");
//   char map           a text atlas: equal cells of one picture, cell i showing the character start + i.
//
// Layout: lines break at "\n"; with a width set (dimensions) they also wrap, at the last space of a word or between
// any two CJK characters. The content size is the dimensions when set (a zero height follows the text), else the
// size of the text. Text is aligned inside it horizontally (left, centre, right) and vertically (top, centre,
// bottom). Closing punctuation ("，", "。", "!", …) never starts a line: it hangs at the end of the line before.
//
// Colour: the text colour (setTextColor) times the node's displayed colour; the node's opacity cascades as usual.
//
// Effects (system font / TTF labels): an outline around the glyphs, a drop shadow (offset, optionally blurred) and
// synthetic bold. They are drawn into the label's picture, which then reaches past the content rectangle by the
// effects' extent; the content size (and so the layout) does not change, except that bold text is a little wider.
// With effects the colours are part of the picture, tinted by the node's displayed colour only.
//
// Thread safety: UI thread only.

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

class BitmapFont;

enum class TextHAlignment
{
    Left,
    Center,
    Right,
};

enum class TextVAlignment
{
    Top,
    Center,
    Bottom,
};

class Label : public Node
{
public:
    enum class Kind
    {
        SystemFont,
        BitmapFont,
        CharMap,
    };

    static Ptr<Label> create();
    static Ptr<Label> createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                           const Size& dimensions = Size(),
                                           TextHAlignment hAlign = TextHAlignment::Left,
                                           TextVAlignment vAlign = TextVAlignment::Top);
    static Ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                    const Size& dimensions = Size(), TextHAlignment hAlign = TextHAlignment::Left,
                                    TextVAlignment vAlign = TextVAlignment::Top);
    // None when the font file is missing or is no bitmap font.
    static Ptr<Label> createWithBMFont(const std::string& fontFile, const std::string& text,
                                       TextHAlignment hAlign = TextHAlignment::Left, float maxLineWidth = 0);
    // None when the picture is missing. Characters outside the map are skipped.
    static Ptr<Label> createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar);

    Label();
    bool init() override;

    Kind getKind() const { return kind_; }
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return fontName_; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }
    // A bitmap font from its file; false (nothing changes) when it cannot be loaded.
    bool setBMFontFilePath(const std::string& fontFile);
    const std::string& getBMFontFilePath() const { return bmFile_; }
    bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar);

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // An outline `width` points wide outside the glyphs (0 removes it).
    void enableOutline(const Color4B& color, float width = 2.0f);
    // A shadow under the text, `offset` points away (y up: (2, -2) is down-right), blurred over `blur` points.
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 160), const Size& offset = Size(2, -2),
                      float blur = 2.0f);
    void enableBold(bool bold = true);
    void disableEffects();
    float getOutlineWidth() const { return outlineWidth_; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    bool isShadowEnabled() const { return shadow_; }
    const Color4B& getShadowColor() const { return shadowColor_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    float getShadowBlur() const { return shadowBlur_; }
    bool isBold() const { return bold_; }
    bool hasEffects() const { return outlineWidth_ > 0 || shadow_; }
    // How far the drawn picture reaches past the content rectangle on each side, in points.
    float getEffectMargin() const;

    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setHorizontalAlignment(TextHAlignment align);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment align);
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // The laid-out lines (for tests and for widgets that measure text).
    const std::vector<std::string>& getLines() const { return lines_; }
    float getLineHeight() const { return lineHeight_; }

    // The texture of the drawn text (system font kind; made when its pixels are first asked for).
    const Ptr<Texture>& getTextTexture() const { return textTexture_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    struct Glyph
    {
        Rect source; // in the font's picture
        Rect local;  // in the label
    };

    void relayout();
    void layoutSystemFont();
    void layoutGlyphs();
    std::vector<std::string> breakLines(const std::vector<std::string>& paragraphs, float maxWidth) const;
    float measure(const std::string& line) const;
    float alignedX(float lineWidth, float boxWidth) const;

    Kind kind_ = Kind::SystemFont;
    std::string text_;
    std::string fontName_;
    std::string fontPath_;
    float fontSize_ = 24.0f;
    Color4B textColor_{255, 255, 255, 255};
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;

    std::string bmFile_;
    std::shared_ptr<const BitmapFont> bmFont_;
    std::string charMapFile_;
    Ptr<Texture> charMap_;
    int itemWidth_ = 0, itemHeight_ = 0, startChar_ = 0;

    bool bold_ = false;
    float outlineWidth_ = 0.0f;
    Color4B outlineColor_{0, 0, 0, 255};
    bool shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 160};
    Size shadowOffset_{2, -2};
    float shadowBlur_ = 2.0f;

    std::vector<std::string> lines_;
    std::vector<float> lineWidths_;
    float lineHeight_ = 0.0f;
    Ptr<Texture> textTexture_;
    Ptr<Texture> glyphTexture_;
    std::vector<Glyph> glyphs_;
};

} // namespace engine
