/*
 * Turns a string into lines and then into something to draw, for three kinds of label. Setters
 * store a value and, where the layout depends on it, run relayout, which picks layoutSystemFont or
 * layoutGlyphs; both break the text with breakLines, size the lines with measure and set the
 * content size. The system font path ends in one texture whose pixels TextPicture paints on
 * request, while the other two kinds end in a list of quads cut from one picture. draw only emits
 * these results, so a new field that affects layout needs a relayout to show.
 */
#include "engine/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/ImageFilters.h"
#include "engine/Media.h"
#include "engine/TextureCache.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// Largest text picture, per side, in pixels: a longer text is cut rather than allocating without bound.
constexpr int kMaxTextPixels = 4096;
// Largest outline, shadow offset or blur, in points.
constexpr float kMaxEffectPoints = 64.0f;

// The pixels of a label's text: where each line goes and how it is drawn. Copied into the lazy texture's producer,
// because the label may change (or go) before its pixels are asked for.
struct TextPicture
{
    std::vector<std::pair<std::string, float>> lines; // text, x in points
    std::string fontPath;
    // `scale` is pixels per point. `top` runs from the content's upper edge down to the first
    // line, and is negative when centred or bottom-aligned text is taller than its box.
    float fontSize = 0, lineHeight = 0, top = 0, scale = 1;
    int width = 0, height = 0, margin = 0; // pixels; the content rectangle starts `margin` pixels in
    // `effects` stands for an outline or a shadow, not for bold alone; it decides whether draw
    // returns a white mask or a coloured picture.
    bool effects = false, bold = false;
    float outline = 0; // points
    Color4B fill, outlineColor, shadowColor;
    bool shadow = false;
    Size shadowOffset;
    float shadowBlur = 0;

    // Straight-alpha "over" of one colour with coverage `a` onto a pixel.
    static void over(std::uint8_t* px, Color4B c, std::uint8_t a)
    {
        // Coverage and the colour's own alpha multiply: alpha 160 at coverage 255 gives 160 / 255
        // = 0.63, so an empty pixel ends with alpha 160.
        const float sa = static_cast<float>(c.a) * static_cast<float>(a) / (255.0f * 255.0f);
        // Leaving here also keeps `oa` above zero for the division in `mix`.
        if (sa <= 0.0f) {
            return;
        }
        const float da = px[3] / 255.0f;
        const float oa = sa + da * (1.0f - sa);
        auto mix = [&](std::uint8_t sc, std::uint8_t dc) {
            return static_cast<std::uint8_t>(std::lround((sc * sa + dc * da * (1.0f - sa)) / oa));
        };
        px[0] = mix(c.r, px[0]);
        px[1] = mix(c.g, px[1]);
        px[2] = mix(c.b, px[2]);
        px[3] = static_cast<std::uint8_t>(std::lround(oa * 255.0f));
    }

    std::optional<Image> draw() const
    {
        FontRasterizer& raster = Media::shared().fontRasterizer();
        // Coverage of the glyphs and of the grown glyphs (the outline), in the picture's pixels.
        Image fillMask(width, height, {255, 255, 255, 0});
        Image outlineMask = outline > 0 ? Image(width, height, {255, 255, 255, 0}) : Image();
        const GlyphStyle style{bold, outline * scale};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The font size and the outline are both scaled to pixels first, so glyphs are
            // rasterized at the final resolution and not stretched.
            auto masks = raster.renderLine(lines[i].first, fontPath, fontSize * scale, style);
            // A line without masks leaves its row blank; the others keep their places because `oy`
            // comes from the index.
            if (!masks) {
                continue;
            }
            // Subtracting the mask's origin puts that point, not the mask's corner, at the line's
            // start.
            const int ox = margin + static_cast<int>(std::lround(lines[i].second * scale)) - masks->originX;
            const int oy = margin + static_cast<int>(std::lround((top + lineHeight * static_cast<float>(i)) * scale)) -
                           masks->originY;
            maxInto(fillMask, masks->fill, ox, oy);
            if (!masks->outline.empty()) {
                maxInto(outlineMask, masks->outline, ox, oy);
            }
        }
        // Bold text without outline or shadow leaves here too, so its colour can change without a
        // new picture.
        if (!effects) {
            return fillMask; // white, tinted by the text colour when drawn
        }
        // Painted from back to front: shadow, outline, glyphs. The fill goes last because it has
        // to cover the inner part of the grown outline mask.
        Image out(width, height);
        if (shadow) {
            // The shadow of everything drawn (outline included), moved and softened.
            const Image& source = outline > 0 ? outlineMask : fillMask;
            Image shade(width, height, {255, 255, 255, 0});
            const int dx = static_cast<int>(std::lround(shadowOffset.width * scale));
            // Offsets are y up but picture rows run down, hence the sign: (2, -2) at scale 2 moves
            // the shadow 4 pixels right and 4 rows down.
            const int dy = static_cast<int>(std::lround(-shadowOffset.height * scale));
            maxInto(shade, source, dx, dy);
            blurAlpha(shade, shadowBlur * scale);
            for (std::size_t p = 0; p < out.rgba.size(); p += 4) {
                over(&out.rgba[p], shadowColor, shade.rgba[p + 3]);
            }
        }
        if (outline > 0) {
            for (std::size_t p = 0; p < out.rgba.size(); p += 4) {
                over(&out.rgba[p], outlineColor, outlineMask.rgba[p + 3]);
            }
        }
        for (std::size_t p = 0; p < out.rgba.size(); p += 4) {
            // The text colour's alpha is left out here because Label::draw multiplies it into the
            // quad's opacity; using it twice would fade the glyphs too much.
            over(&out.rgba[p], Color4B(fill.rgb(), 255), fillMask.rgba[p + 3]);
        }
        return out;
    }

    static void maxInto(Image& dst, const Image& src, int ox, int oy)
    {
        // The start values skip source rows and columns that fall before the target's edge: with
        // oy = -3 the copy begins at source row 3. The other conditions cut what passes the far
        // edges.
        for (int y = std::max(0, -oy); y < src.height && y + oy < dst.height; ++y) {
            for (int x = std::max(0, -ox); x < src.width && x + ox < dst.width; ++x) {
                std::uint8_t& d = dst.rgba[(static_cast<std::size_t>(y + oy) * dst.width + (x + ox)) * 4 + 3];
                // The larger alpha wins instead of the sum, so overlapping lines do not build up
                // darker spots. Only alpha is written; the colour bytes stay as the mask was made.
                d = std::max(d, src.rgba[(static_cast<std::size_t>(y) * src.width + x) * 4 + 3]);
            }
        }
    }
};

std::vector<std::string> paragraphsOf(const std::string& text)
{
    // Yields at least one entry: "" gives one empty line, "a\r\nb" gives "a" and "b", and "a\n"
    // gives "a" and an empty line. Going byte by byte is fine for UTF-8, whose multi-byte
    // sequences contain no ASCII values.
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(current);
            current.clear();
        } else if (c != '\r') {
            current.push_back(c);
        }
    }
    out.push_back(current);
    return out;
}

// Punctuation that never starts a line: it stays at the end of the line before, even a little past the width.
bool closesLine(std::string_view ch)
{
    static const std::string_view kClosing[] = {"，", "。", "！", "？", "、", "；", "：", "）", "」", "』",
                                                "】", "》", "…",  ",",  ".",  "!",  "?",  ";",  ":",  ")"};
    for (auto c : kClosing) {
        if (ch == c) {
            return true;
        }
    }
    return false;
}

bool isWordChar(std::string_view ch)
{
    // Digits and ASCII punctuation count as word characters as well; a CJK character takes several
    // bytes and fails the size test, which is what allows a break on either side of it.
    return ch.size() == 1 && ch[0] != ' ' && static_cast<unsigned char>(ch[0]) < 0x80;
}

} // namespace

Ptr<Label> Label::create()
{
    return makeInit<Label>();
}

Ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign)
{
    // The fields are assigned directly rather than through setters, so the layout runs once, at
    // the end.
    auto label = create();
    label->kind_ = Kind::SystemFont;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize > 0 ? fontSize : 24.0f;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->text_ = text;
    label->relayout();
    return label;
}

Ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign)
{
    // No separate path for font files: Media::resolveFont tells a file from a font name by its
    // extension.
    return createWithSystemFont(text, fontFile, fontSize, dimensions, hAlign, vAlign);
}

Ptr<Label> Label::createWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment hAlign,
                                   float maxLineWidth)
{
    auto label = create();
    if (!label->setBMFontFilePath(fontFile)) {
        return nullptr;
    }
    label->hAlign_ = hAlign;
    label->dimensions_ = Size(maxLineWidth, 0);
    label->setString(text);
    return label;
}

Ptr<Label> Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar)
{
    auto label = create();
    if (!label->setCharMap(charMapFile, itemWidth, itemHeight, startChar)) {
        return nullptr;
    }
    return label;
}

Label::Label()
{
    setAnchorPoint({0.5f, 0.5f});
}

bool Label::init()
{
    return Node::init();
}

void Label::setString(const std::string& text)
{
    // The second test lets a label that was never laid out take an empty string: its text already
    // matches, but it has no lines yet.
    if (text == text_ && !lines_.empty()) {
        return;
    }
    text_ = text;
    relayout();
}

void Label::setSystemFontName(const std::string& fontName)
{
    fontName_ = fontName;
    // Other kinds just keep the name; it does not switch the label back to the system font.
    if (kind_ == Kind::SystemFont) {
        relayout();
    }
}

void Label::setSystemFontSize(float size)
{
    if (size <= 0 || size == fontSize_) {
        return;
    }
    fontSize_ = size;
    if (kind_ == Kind::SystemFont) {
        relayout();
    }
}

bool Label::setBMFontFilePath(const std::string& fontFile)
{
    auto font = BitmapFont::load(fontFile);
    if (!font) {
        return false;
    }
    // The kind has to change before relayout, which chooses the layout by it.
    kind_ = Kind::BitmapFont;
    bmFile_ = fontFile;
    bmFont_ = std::move(font);
    relayout();
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar)
{
    // layoutGlyphs divides the picture's size by these, so zero must not get through.
    if (itemWidth <= 0 || itemHeight <= 0) {
        return false;
    }
    Ptr<Texture> texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture) {
        return false;
    }
    kind_ = Kind::CharMap;
    charMapFile_ = charMapFile;
    charMap_ = std::move(texture);
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = startChar;
    relayout();
    return true;
}

void Label::setTextColor(const Color4B& color)
{
    if (textColor_ == color) {
        return;
    }
    textColor_ = color;
    if (kind_ == Kind::SystemFont && hasEffects()) {
        relayout(); // the colours are part of the picture
    } else {
        // draw reads the colour at each call, so a redraw is enough here.
        markSceneChanged();
    }
}

void Label::enableOutline(const Color4B& color, float width)
{
    outlineColor_ = color;
    // A negative width becomes 0, which hasEffects treats as no outline. The relayout is needed
    // because the outline widens the picture's margin as well as changing its pixels.
    outlineWidth_ = std::clamp(width, 0.0f, kMaxEffectPoints);
    relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, float blur)
{
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = Size(std::clamp(offset.width, -kMaxEffectPoints, kMaxEffectPoints),
                         std::clamp(offset.height, -kMaxEffectPoints, kMaxEffectPoints));
    shadowBlur_ = std::clamp(blur, 0.0f, kMaxEffectPoints);
    relayout();
}

void Label::enableBold(bool bold)
{
    if (bold != bold_) {
        bold_ = bold;
        relayout();
    }
}

void Label::disableEffects()
{
    // Bold is reset too although hasEffects does not count it; this can change line widths and so
    // the wrapping.
    bold_ = false;
    outlineWidth_ = 0;
    shadow_ = false;
    relayout();
}

float Label::getEffectMargin() const
{
    // layoutSystemFont sizes the picture with this margin and draw places the quad with it, so
    // both must see the same effect settings. With an outline of 2, a shadow at (2, -2) blurred
    // over 2 and font size 24, the shadow reaches 2 + 2 + 2 = 6; adding 2.4 and rounding up gives
    // 9.
    if (kind_ != Kind::SystemFont || !hasEffects()) {
        return 0.0f;
    }
    float margin = outlineWidth_;
    if (shadow_) {
        margin =
            std::max(margin, outlineWidth_ + std::max(std::fabs(shadowOffset_.width), std::fabs(shadowOffset_.height)) +
                                 shadowBlur_);
    }
    // Ink that leaves the line box by itself (slanting brush strokes, descenders) is kept too.
    return std::ceil(margin + fontSize_ * 0.1f);
}

void Label::setDimensions(float width, float height)
{
    // Zero means "not set", so negative sizes fall back to following the text.
    const Size d(std::max(0.0f, width), std::max(0.0f, height));
    if (d == dimensions_) {
        return;
    }
    dimensions_ = d;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment align)
{
    if (align != hAlign_) {
        hAlign_ = align;
        relayout();
    }
}

void Label::setVerticalAlignment(TextVAlignment align)
{
    if (align != vAlign_) {
        vAlign_ = align;
        relayout();
    }
}

float Label::measure(const std::string& line) const
{
    switch (kind_) {
    case Kind::SystemFont:
        // Uses the resolved path, which layoutSystemFont must therefore refresh before it breaks
        // lines.
        return Media::shared().fontRasterizer().lineWidth(line, fontPath_, fontSize_, bold_);
    case Kind::BitmapFont: {
        float w = 0;
        for (auto ch : utf8::split(line)) {
            // Characters the font lacks add no width, just as layoutGlyphs gives them no room.
            if (const auto* g = bmFont_ ? bmFont_->glyph(std::string(ch)) : nullptr) {
                w += g->advance;
            }
        }
        return w;
    }
    case Kind::CharMap:
        // Counts bytes, in step with layoutGlyphs, which moves one cell on for each byte.
        return static_cast<float>(line.size()) * static_cast<float>(itemWidth_);
    }
    return 0;
}

std::vector<std::string> Label::breakLines(const std::vector<std::string>& paragraphs, float maxWidth) const
{
    std::vector<std::string> lines;
    for (const auto& paragraph : paragraphs) {
        // A limit of 0 or less turns wrapping off. Paragraphs that fit, empty ones included, pass
        // through unchanged.
        if (maxWidth <= 0 || measure(paragraph) <= maxWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::string current;
        for (auto ch : utf8::split(paragraph)) {
            std::string candidate = current + std::string(ch);
            // The first character is accepted at any width; otherwise a box narrower than one
            // glyph would produce empty lines. Closing punctuation is taken past the limit for the
            // reason given at closesLine.
            if (current.empty() || closesLine(ch) || measure(candidate) <= maxWidth) {
                current = std::move(candidate);
                continue;
            }
            if (ch == " ") {
                lines.push_back(current); // the space that would overflow becomes the break
                current.clear();
                continue;
            }
            // Inside a Latin word, break at the word's start when the line holds a space before it.
            const auto space = current.rfind(' ');
            // Example with 10 points per letter and a limit of 80: "hello wo" fits, the "r" would
            // make 90, so "hello" is pushed and "wor" carries on. The space itself is dropped. A
            // word with no space before it is cut in the middle by the other branch.
            if (isWordChar(ch) && space != std::string::npos && space + 1 < current.size() &&
                isWordChar(std::string_view(current).substr(current.size() - 1))) {
                lines.push_back(current.substr(0, space));
                current = current.substr(space + 1) + std::string(ch);
            } else {
                lines.push_back(current);
                current = std::string(ch);
            }
        }
        lines.push_back(current);
    }
    return lines;
}

float Label::alignedX(float lineWidth, float boxWidth) const
{
    switch (hAlign_) {
    case TextHAlignment::Left:
        return 0;
    case TextHAlignment::Center:
        // For an 80 wide line in a 100 wide box this gives 10, and right alignment gives 20. Both
        // turn negative when hanging punctuation makes the line wider than the box, so it sticks
        // out on the left.
        return (boxWidth - lineWidth) / 2;
    case TextHAlignment::Right:
        return boxWidth - lineWidth;
    }
    return 0;
}

void Label::relayout()
{
    // Both layouts rebuild their results from the stored fields, so this can be called again after
    // any change.
    if (kind_ == Kind::SystemFont) {
        layoutSystemFont();
    } else {
        layoutGlyphs();
    }
    markSceneChanged();
}

void Label::layoutSystemFont()
{
    FontRasterizer& fonts = Media::shared().fontRasterizer();
    // Resolved at each layout, so a font alias registered later takes effect at the next relayout.
    fontPath_ = Media::resolveFont(fontName_);
    lineHeight_ = fonts.lineHeight(fontPath_, fontSize_);
    lines_ = breakLines(paragraphsOf(text_), dimensions_.width);
    lineWidths_.clear();
    float textWidth = 0;
    for (const auto& line : lines_) {
        lineWidths_.push_back(measure(line));
        textWidth = std::max(textWidth, lineWidths_.back());
    }
    // Empty text still has one empty line, but is given no height here.
    const float textHeight = text_.empty() ? 0.0f : lineHeight_ * static_cast<float>(lines_.size());
    // Rounded up to whole points so that the last fraction of a glyph is not cut off.
    const Size box(dimensions_.width > 0 ? dimensions_.width : std::ceil(textWidth),
                   dimensions_.height > 0 ? dimensions_.height : std::ceil(textHeight));
    setContentSize(box);

    // Drops the old picture first: on the early return below, draw finds no texture and emits
    // nothing.
    textTexture_.reset();
    if (text_.empty() || box.width <= 0 || box.height <= 0) {
        return;
    }
    const float scale = std::clamp(Director::getInstance()->getContentScale(), 1.0f, 4.0f);
    const int margin = static_cast<int>(std::ceil(getEffectMargin() * scale));
    // A 100 x 30 box at scale 2 with a margin of 5 points becomes 220 x 80 pixels, which draw maps
    // back onto 110 x 40 points.
    const int w = std::min(kMaxTextPixels, static_cast<int>(std::ceil(box.width * scale)) + 2 * margin);
    const int h = std::min(kMaxTextPixels, static_cast<int>(std::ceil(box.height * scale)) + 2 * margin);
    if (!fonts.drawsGlyphs()) {
        textTexture_ = Texture::createSized(w, h); // measured, never drawn
        return;
    }
    TextPicture picture;
    picture.top = 0;
    if (vAlign_ == TextVAlignment::Center) {
        // The picture counts downwards from the top, so the free space above the text is used
        // directly, unlike in layoutGlyphs.
        picture.top = (box.height - textHeight) / 2;
    } else if (vAlign_ == TextVAlignment::Bottom) {
        picture.top = box.height - textHeight;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        picture.lines.emplace_back(lines_[i], alignedX(lineWidths_[i], box.width));
    }
    picture.fontPath = fontPath_;
    picture.fontSize = fontSize_;
    picture.lineHeight = lineHeight_;
    picture.scale = scale;
    picture.width = w;
    picture.height = h;
    picture.margin = margin;
    picture.effects = hasEffects();
    picture.bold = bold_;
    picture.outline = outlineWidth_;
    picture.fill = textColor_;
    picture.outlineColor = outlineColor_;
    picture.shadow = shadow_;
    picture.shadowColor = shadowColor_;
    picture.shadowOffset = shadowOffset_;
    picture.shadowBlur = shadowBlur_;
    // The closure owns its `picture` and does not refer to the label. Width and height must match
    // the ones stored in it, as the image is made from those.
    textTexture_ = Texture::createLazy(w, h, [picture = std::move(picture)] { return picture.draw(); });
}

void Label::layoutGlyphs()
{
    glyphs_.clear();
    lines_.clear();
    lineWidths_.clear();
    if (kind_ == Kind::BitmapFont && !bmFont_) {
        return;
    }
    // Kept apart from `charMap_` and the font so that draw can treat both kinds alike.
    glyphTexture_ = kind_ == Kind::BitmapFont ? bmFont_->texture() : charMap_;
    lineHeight_ = kind_ == Kind::BitmapFont ? bmFont_->lineHeight() : static_cast<float>(itemHeight_);
    // A char map label gets no limit, so its dimensions affect the box and the alignment but not
    // the line breaks.
    lines_ = breakLines(paragraphsOf(text_), kind_ == Kind::BitmapFont ? dimensions_.width : 0.0f);
    float textWidth = 0;
    for (const auto& line : lines_) {
        lineWidths_.push_back(measure(line));
        textWidth = std::max(textWidth, lineWidths_.back());
    }
    const float textHeight = lineHeight_ * static_cast<float>(lines_.size());
    const Size box(dimensions_.width > 0 ? dimensions_.width : textWidth,
                   dimensions_.height > 0 ? dimensions_.height : textHeight);
    setContentSize(box);
    float top = box.height; // y of the first line's top, y up
    // For a box 100 high and text 60 high the first line's top is at 100, 80 or 60 for top, centre
    // and bottom.
    if (vAlign_ == TextVAlignment::Center) {
        top = box.height - (box.height - textHeight) / 2;
    } else if (vAlign_ == TextVAlignment::Bottom) {
        top = textHeight;
    }
    // The kind test also protects the division, since the cell size is 0 until setCharMap
    // succeeds. Integer division ignores a partial cell at the edge.
    const int columns = charMap_ && kind_ == Kind::CharMap ? charMap_->getPixelsWide() / itemWidth_ : 0;
    const int rows = charMap_ && kind_ == Kind::CharMap ? charMap_->getPixelsHigh() / itemHeight_ : 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        float x = alignedX(lineWidths_[i], box.width);
        const float lineTop = top - lineHeight_ * static_cast<float>(i);
        if (kind_ == Kind::BitmapFont) {
            for (auto ch : utf8::split(lines_[i])) {
                const BitmapFont::Glyph* g = bmFont_->glyph(std::string(ch));
                if (g == nullptr) {
                    continue;
                }
                // The glyph's offset runs down from the line's top while the rectangle needs its
                // lower edge: with lineTop 40, offset 4 and height 20, y is 16.
                const Rect local(x + g->offset.x, lineTop - g->offset.y - g->source.size.height, g->source.size.width,
                                 g->source.size.height);
                glyphs_.push_back({g->source, local});
                x += g->advance;
            }
        } else {
            for (unsigned char c : lines_[i]) {
                const int index = static_cast<int>(c) - startChar_;
                // With 10 x 16 cells in a 160 x 48 picture starting at 32, "A" (65) has index 33:
                // column 1, row 2, source (10, 32). An index outside the 48 cells adds no quad.
                if (index >= 0 && columns > 0 && index < columns * rows) {
                    const Rect source(static_cast<float>((index % columns) * itemWidth_),
                                      static_cast<float>((index / columns) * itemHeight_),
                                      static_cast<float>(itemWidth_), static_cast<float>(itemHeight_));
                    glyphs_.push_back({source, Rect(x, lineTop - static_cast<float>(itemHeight_),
                                                    static_cast<float>(itemWidth_), static_cast<float>(itemHeight_))});
                }
                // Advances even when the cell was skipped; otherwise the line would come out
                // shorter than measure said and be misaligned.
                x += static_cast<float>(itemWidth_);
            }
        }
    }
}

void Label::draw(DrawListBuilder& builder, const VisitState& state)
{
    VisitState tinted = state;
    const bool baked = kind_ == Kind::SystemFont && hasEffects();
    // Baked pictures already contain the text colour, so tinting by it again would darken them.
    // Its alpha is not baked and is applied on the next line in both cases, fading outline and
    // shadow along with the glyphs.
    tinted.color = baked ? state.color : state.color * textColor_.rgb();
    tinted.opacity = mul8(state.opacity, textColor_.a);
    if (kind_ == Kind::SystemFont) {
        if (textTexture_) {
            const Size& size = getContentSize();
            const float m = getEffectMargin();
            // The quad is larger than the content by the margin on each side, so the text stays in
            // place while the effects spill over.
            builder.addTexturedQuad(textTexture_,
                                    Rect(0, 0, static_cast<float>(textTexture_->getPixelsWide()),
                                         static_cast<float>(textTexture_->getPixelsHigh())),
                                    Rect(-m, -m, size.width + 2 * m, size.height + 2 * m), tinted);
        }
        return;
    }
    for (const auto& g : glyphs_) {
        builder.addTexturedQuad(glyphTexture_, g.source, g.local, tinted);
    }
}

Ptr<Node> Label::createCloneInstance() const
{
    return Label::create();
}

void Label::copySpecialProperties(const Node& source)
{
    // `source` must be a Label, as the cast is unchecked.
    const auto& s = static_cast<const Label&>(source);
    kind_ = s.kind_;
    text_ = s.text_;
    fontName_ = s.fontName_;
    fontSize_ = s.fontSize_;
    textColor_ = s.textColor_;
    dimensions_ = s.dimensions_;
    hAlign_ = s.hAlign_;
    vAlign_ = s.vAlign_;
    bmFile_ = s.bmFile_;
    // The font, like the char map texture below, is shared with the source and not loaded again.
    bmFont_ = s.bmFont_;
    charMapFile_ = s.charMapFile_;
    charMap_ = s.charMap_;
    itemWidth_ = s.itemWidth_;
    itemHeight_ = s.itemHeight_;
    startChar_ = s.startChar_;
    bold_ = s.bold_;
    outlineWidth_ = s.outlineWidth_;
    outlineColor_ = s.outlineColor_;
    shadow_ = s.shadow_;
    shadowColor_ = s.shadowColor_;
    shadowOffset_ = s.shadowOffset_;
    shadowBlur_ = s.shadowBlur_;
    // Lines, glyphs and textures are not copied but rebuilt from the fields above, so a new
    // setting has to be copied before this call.
    relayout();
}

} // namespace engine
