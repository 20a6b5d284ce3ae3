/*
 * Turns font files into line measurements and into white masks whose alpha is glyph coverage. Both
 * go through State::walk, which resolves each character to a face and a glyph and moves the pen;
 * lineWidth gives it an empty visitor, renderLine one that draws. State owns the FreeType objects
 * and the caches of faces and advances, and its methods expect the caller to hold its mutex. When
 * a font cannot be opened, measuring falls back to the estimating rasterizer and drawing returns
 * nothing.
 */
#include "engine/FreeTypeFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/QMLog.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// Index of this file
//   1. faces and glyph lookup (with the system font as the fallback for missing characters)
//   2. measuring
//   3. drawing a line into coverage masks

struct Face
{
    FT_Face face = nullptr;
    std::uint32_t id = 0;
    FT_F26Dot6 charSize = 0; // the size set on the face now
};

// A character resolved to a face and a glyph of it.
struct Resolved
{
    Face* face = nullptr;
    FT_UInt index = 0;
};

// A drawn glyph's coverage, placed in line coordinates (y down from the line's top).
struct Coverage
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
};

// FreeType's 26.6 fixed point counts 64ths of a pixel, here rounded to the nearest: 1.3 px is
// 83.2, so 83.
FT_F26Dot6 to26(float v)
{
    return static_cast<FT_F26Dot6>(std::lround(v * 64.0f));
}

float clampSize(float size)
{
    return std::clamp(size, 1.0f, FreeTypeFonts::kMaxPixelSize);
}

// The bitmap of a glyph object (consumed), translated by a sub-pixel pen fraction, as coverage at `penX`, `baseline`.
bool toCoverage(FT_Glyph glyph, FT_F26Dot6 penX, FT_F26Dot6 baseline, Coverage& out)
{
    // The fractions of the pen position move the outline (y up in FreeType: a lower baseline is a negative move).
    FT_Vector origin{penX & 63, -(baseline & 63)};
    // On success the call replaces the outline glyph with its bitmap and frees the outline; on
    // failure the outline stays in `glyph`. Either way one glyph is left to free on each path out.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bm = bg->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    // The shift takes the whole pixels, `origin` took the fraction: a pen at 10.5 px is 672,
    // giving 10 here and 32/64 there. Both round down, so -0.25 px splits into -1 and 48/64.
    out.x = static_cast<int>(penX >> 6) + bg->left;
    out.y = static_cast<int>(baseline >> 6) - bg->top;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.alpha.resize(static_cast<std::size_t>(out.width) * out.height);
    const int pitch = bm.pitch;
    for (int row = 0; row < out.height; ++row) {
        // A negative pitch means the rows lie bottom up in memory: with three rows, the top one is
        // read from memory row 2. Copying `width` bytes leaves out padding at the row ends.
        const unsigned char* src = pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(row) * pitch
                                              : bm.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - row) * -pitch;
        std::copy(src, src + out.width, out.alpha.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
    }
    FT_Done_Glyph(glyph);
    return true;
}

// Overlapping glyphs keep the larger coverage instead of adding up, so a byte cannot overflow.
// Pixels outside the image are skipped; renderLine relies on that when it cuts the mask's width.
void blitMax(Image& image, const Coverage& c, int dx, int dy)
{
    for (int row = 0; row < c.height; ++row) {
        const int y = c.y + dy + row;
        if (y < 0 || y >= image.height) {
            continue;
        }
        for (int col = 0; col < c.width; ++col) {
            const int x = c.x + dx + col;
            if (x < 0 || x >= image.width) {
                continue;
            }
            std::uint8_t& a = image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
            a = std::max(a, c.alpha[static_cast<std::size_t>(row) * c.width + col]);
        }
    }
}

Image whiteMask(int width, int height)
{
    return Image(width, height, {255, 255, 255, 0});
}

} // namespace

// 1. Faces ------------------------------------------------------------------------------------------------------------

struct FreeTypeFonts::State
{
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    // Nodes of a std::map stay put when others are inserted, so Face pointers from open() survive
    // the opening of the fallback font in the middle of a line.
    std::map<std::string, Face> faces; // a failed open is kept (face none) so it is reported once
    // Advances in font units by (face id, glyph index): measuring is the hot path of text layout.
    std::unordered_map<std::uint64_t, FT_Fixed> advances;

    // Faces and stroker go before the library, since FT_Done_FreeType also frees faces still open
    // in it. The null checks allow for a state that create() gave up half way.
    ~State()
    {
        for (auto& [path, f] : faces) {
            if (f.face != nullptr) {
                FT_Done_Face(f.face);
            }
        }
        if (stroker != nullptr) {
            FT_Stroker_Done(stroker);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    // Returns the cached face, opening the file on first use, or null for an empty path or a font
    // that failed.
    Face* open(const std::string& path)
    {
        if (path.empty()) {
            return nullptr;
        }
        auto it = faces.find(path);
        if (it == faces.end()) {
            Face f;
            f.id = static_cast<std::uint32_t>(faces.size() + 1);
            // Face index 0 is the first font of a collection. Bitmap-only fonts are turned down
            // because measuring needs units per EM and drawing needs outlines.
            if (FT_New_Face(library, path.c_str(), 0, &f.face) != 0 || !FT_IS_SCALABLE(f.face)) {
                if (f.face != nullptr) {
                    FT_Done_Face(f.face);
                    f.face = nullptr;
                }
                QM::QMLog::logWarning("engine: font \"%s\" cannot be opened", path.c_str());
            } else {
                FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
            }
            it = faces.emplace(path, f).first;
        }
        return it->second.face != nullptr ? &it->second : nullptr;
    }

    // Decides character by character, so one line can mix both faces; index 0 of the primary tells
    // walk() that neither has the character.
    Resolved resolve(Face* primary, char32_t ch)
    {
        const FT_UInt index = FT_Get_Char_Index(primary->face, ch);
        if (index != 0) {
            return {primary, index};
        }
        if (Face* fallback = open(Media::systemFontPath()); fallback != nullptr && fallback != primary) {
            if (const FT_UInt other = FT_Get_Char_Index(fallback->face, ch); other != 0) {
                return {fallback, other};
            }
        }
        return {primary, 0};
    }

    // 2. Measuring ------------------------------------------------------------------------------------------------

    FT_Fixed advanceUnits(const Resolved& r)
    {
        const std::uint64_t key = (std::uint64_t{r.face->id} << 32) | r.index;
        if (auto it = advances.find(key); it != advances.end()) {
            return it->second;
        }
        FT_Fixed advance = 0;
        // A failure is cached as 0 too: the glyph then takes no room and the query is not
        // repeated.
        if (FT_Get_Advance(r.face->face, r.index, FT_LOAD_NO_SCALE, &advance) != 0) {
            advance = 0;
        }
        advances.emplace(key, advance);
        return advance;
    }

    static float unitsToPixels(const Face& f, double units, float size)
    {
        return static_cast<float>(units * size / f.face->units_per_EM);
    }

    // Pen advance of each character of a line, in pixels at `size`, kerning included.
    template <typename Visit>
    float walk(Face* primary, const std::string& utf8, float size, bool bold, Visit&& visit)
    {
        const float boldExtra = bold ? size / 24.0f : 0.0f;
        float pen = 0.0f;
        Resolved previous;
        for (auto piece : utf8::split(utf8)) {
            const char32_t ch = utf8::decode(piece);
            // Control characters, line breaks and tabs included, take no width and leave
            // `previous` as it was, so the characters around them are kerned as neighbours.
            if (ch < 0x20 || ch == 0x7F) {
                continue;
            }
            const Resolved r = resolve(primary, ch);
            // A kerning pair needs both glyphs from one face, as the indices of two faces are
            // unrelated. For the first character `previous.face` is null and the test fails.
            if (previous.face == r.face && previous.index != 0 && r.index != 0 && FT_HAS_KERNING(r.face->face)) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(r.face->face, previous.index, r.index, FT_KERNING_UNSCALED, &delta) == 0) {
                    pen += unitsToPixels(*r.face, static_cast<double>(delta.x), size);
                }
            }
            // The visitor sees the pen after kerning and before the advance. At 24 px with 1000
            // units per EM, advances of 600 and 500 and a kerning of -50 put the glyphs at 0 and
            // 14.4 - 1.2 = 13.2, and the line ends at 25.2.
            visit(r, pen);
            pen += unitsToPixels(*r.face, static_cast<double>(advanceUnits(r)), size) + boldExtra;
            previous = r;
        }
        return pen;
    }

    // At 72 dpi a point is a pixel, and a width of 0 means the same as the height. The size is
    // noted only on success, so a failed change is tried again.
    void setSize(Face& f, float size)
    {
        const FT_F26Dot6 s = to26(size);
        if (f.charSize != s && FT_Set_Char_Size(f.face, 0, s, 72, 72) == 0) {
            f.charSize = s;
        }
    }

    // 3. Drawing -------------------------------------------------------------------------------------------------

    // The glyph's coverage and, with an outline, the coverage of the glyph grown by it.
    void drawGlyph(const Resolved& r, float size, float penX, float baseline, const GlyphStyle& style,
                   std::vector<Coverage>& fills, std::vector<Coverage>& outlines)
    {
        setSize(*r.face, size);
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (style.hinting ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
        if (FT_Load_Glyph(r.face->face, r.index, flags) != 0 ||
            r.face->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            return;
        }
        if (style.bold) {
            // The same 1/24 of the size that walk() adds to each advance: at 24 px, one pixel,
            // which is 64 here.
            const FT_Pos strength = to26(size / 24.0f);
            FT_Outline_EmboldenXY(&r.face->face->glyph->outline, strength, strength);
            // Emboldening grows the glyph upwards; bring it back down on the baseline.
            FT_Outline_Translate(&r.face->face->glyph->outline, 0, -strength / 2);
        }
        if (style.embolden > 0.0f) {
            FT_Outline_Embolden(&r.face->face->glyph->outline, to26(style.embolden));
        }
        FT_Glyph glyph = nullptr;
        // The face's slot is overwritten by the next load, so the outline is copied into an object
        // of its own.
        if (FT_Get_Glyph(r.face->face->glyph, &glyph) != 0) {
            return;
        }
        const FT_F26Dot6 x26 = to26(penX);
        const FT_F26Dot6 base26 = to26(baseline);
        if (style.outline > 0.0f) {
            FT_Glyph grown = nullptr;
            if (FT_Glyph_Copy(glyph, &grown) == 0) {
                FT_Stroker_Set(stroker, to26(style.outline), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
                // Takes the outer border, which fills to the glyph grown by the radius. The source
                // is freed only on success; toCoverage then frees the border.
                if (FT_Glyph_StrokeBorder(&grown, stroker, 0, 1) == 0) {
                    Coverage c;
                    if (toCoverage(grown, x26, base26, c)) {
                        outlines.push_back(std::move(c));
                    }
                } else {
                    FT_Done_Glyph(grown);
                }
            }
        }
        Coverage c;
        if (toCoverage(glyph, x26, base26, c)) {
            fills.push_back(std::move(c));
        }
    }
};

std::shared_ptr<FreeTypeFonts> FreeTypeFonts::create()
{
    auto state = std::make_unique<State>();
    if (FT_Init_FreeType(&state->library) != 0) {
        state->library = nullptr;
        QM::QMLog::logWarning("engine: FreeType cannot start; text is measured but not drawn");
        return nullptr;
    }
    if (FT_Stroker_New(state->library, &state->stroker) != 0) {
        state->stroker = nullptr;
        return nullptr;
    }
    return std::shared_ptr<FreeTypeFonts>(new FreeTypeFonts(std::move(state)));
}

FreeTypeFonts::FreeTypeFonts(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because State is incomplete in the header, and unique_ptr needs the full type to
// delete it.
FreeTypeFonts::~FreeTypeFonts() = default;

float FreeTypeFonts::lineWidth(const std::string& utf8, const std::string& fontPath, float size, bool bold)
{
    std::lock_guard lock(state_->mutex);
    Face* face = state_->open(fontPath);
    if (face == nullptr) {
        return Media::estimatedFontRasterizer()->lineWidth(utf8, fontPath, size, bold);
    }
    return state_->walk(face, utf8, size, bold, [](const Resolved&, float) {});
}

float FreeTypeFonts::lineHeight(const std::string& fontPath, float size)
{
    std::lock_guard lock(state_->mutex);
    Face* face = state_->open(fontPath);
    if (face == nullptr) {
        return Media::estimatedFontRasterizer()->lineHeight(fontPath, size);
    }
    const FT_Face f = face->face;
    // The descender is negative below the baseline: 800 and -200 give 1000 units when the font
    // states no height of its own.
    const double units = f->height > 0 ? f->height : f->ascender - f->descender;
    return State::unitsToPixels(*face, units, size);
}

float FreeTypeFonts::ascent(const std::string& fontPath, float size)
{
    std::lock_guard lock(state_->mutex);
    Face* face = state_->open(fontPath);
    if (face == nullptr) {
        return Media::estimatedFontRasterizer()->ascent(fontPath, size);
    }
    // The line's spare height (line gap) is shared above and below the glyphs.
    const FT_Face f = face->face;
    const double height = f->height > 0 ? f->height : f->ascender - f->descender;
    // With an ascender of 800, a descender of -200 and a height of 1200, the gap is 200 and the
    // baseline lies 900 units below the top: 18 px at size 20 and 1000 units per EM. A height
    // below the glyph span counts as no gap.
    const double gap = std::max(0.0, height - (f->ascender - f->descender));
    return State::unitsToPixels(*face, f->ascender + gap / 2, size);
}

std::optional<LineMasks> FreeTypeFonts::renderLine(const std::string& utf8, const std::string& fontPath, float size,
                                                   const GlyphStyle& style)
{
    if (utf8.empty()) {
        return std::nullopt;
    }
    size = clampSize(size);
    // These two calls lock the mutex themselves, and it is not recursive, so they have to finish
    // before it is taken below.
    const float baseline = ascent(fontPath, size);
    const float height = lineHeight(fontPath, size);
    std::lock_guard lock(state_->mutex);
    Face* face = state_->open(fontPath);
    if (face == nullptr) {
        return std::nullopt;
    }
    std::vector<Coverage> fills, outlines;
    // Hinted text sits on a whole pixel row, so its horizontal strokes stay sharp.
    const float line = style.hinting ? std::round(baseline) : baseline;
    const float extra = std::max(0.0f, style.embolden);
    // Counts the glyphs so far: with an embolden of 2 the third one is moved 4 px to the right,
    // making room for the thicker strokes.
    int drawn = 0;
    const float width = state_->walk(face, utf8, size, style.bold, [&](const Resolved& r, float pen) {
        pen += style.offsetX + extra * static_cast<float>(drawn++);
        if (pen < static_cast<float>(kMaxLinePixels)) {
            state_->drawGlyph(r, size, pen, line + style.offsetY, style, fills, outlines);
        }
    }) + extra * static_cast<float>(drawn);
    // The masks cover the line box and every drawn pixel around it.
    int minX = 0, minY = 0;
    int maxX = static_cast<int>(std::ceil(std::min(width, static_cast<float>(kMaxLinePixels))));
    int maxY = static_cast<int>(std::ceil(height));
    for (const auto* list : {&fills, &outlines}) {
        for (const Coverage& c : *list) {
            minX = std::min(minX, c.x);
            minY = std::min(minY, c.y);
            maxX = std::max(maxX, c.x + c.width);
            maxY = std::max(maxY, c.y + c.height);
        }
    }
    // The cut is made on the right, measured from the left edge: with minX at -5 the mask ends at
    // 16379.
    maxX = std::min(maxX, minX + kMaxLinePixels);
    LineMasks masks;
    masks.originX = -minX;
    masks.originY = -minY;
    masks.fill = whiteMask(std::max(1, maxX - minX), std::max(1, maxY - minY));
    for (const Coverage& c : fills) {
        blitMax(masks.fill, c, masks.originX, masks.originY);
    }
    if (style.outline > 0.0f) {
        masks.outline = whiteMask(masks.fill.width, masks.fill.height);
        for (const Coverage& c : outlines) {
            blitMax(masks.outline, c, masks.originX, masks.originY);
        }
        // The grown glyph holds the glyph itself too, where the stroker leaves a sliver.
        for (const Coverage& c : fills) {
            blitMax(masks.outline, c, masks.originX, masks.originY);
        }
    }
    return masks;
}

// Looks in this font alone, without the fallback that drawing has. Control characters count here,
// unlike in walk(), and empty text gives true once the font opens.
bool FreeTypeFonts::hasGlyphs(const std::string& fontPath, const std::string& utf8)
{
    std::lock_guard lock(state_->mutex);
    Face* face = state_->open(fontPath);
    if (face == nullptr) {
        return false;
    }
    for (auto piece : utf8::split(utf8)) {
        if (FT_Get_Char_Index(face->face, utf8::decode(piece)) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace engine
