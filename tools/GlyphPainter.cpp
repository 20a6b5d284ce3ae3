/*
 * Turns UTF-8 text into coverage masks with FreeType, working on glyph outlines at sizes given in
 * pixels. The constructor finds a font file and opens it; if either step fails, ok() is false and
 * measuring or drawing returns an untouched box or mask. Both walk the decoded characters the same
 * way, loading one glyph at a time into the face's single glyph slot and moving a pen, so measured
 * and drawn positions agree. Centring and fitting are built on these two. Even const methods
 * change that slot, so one painter must not be used from two threads at once.
 */
#include "tools/GlyphPainter.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace assetgen {

namespace {

std::vector<char32_t> decodeUtf8(const std::string& s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The leading bits give the sequence length, and 0 marks a byte that cannot start one.
        // Such a byte, or the start of a sequence cut off by the end of the string, is skipped and
        // decoding resumes at the next byte.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: for E4 B8 AD, n is 3, E4 & 0F is 4, and two
        // six-bit steps give U+4E2D.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

} // namespace

// An environment variable naming an existing path wins over the built-in lists, which are tried in
// order. The result is empty when nothing exists, and the constructor then leaves the painter
// without a face.
std::string fontPath(FontKind kind)
{
    const char* env = std::getenv(kind == FontKind::Brush ? "VELMORA_BRUSH_FONT" : "VELMORA_FONT");
    if (env != nullptr && *env != '\0' && std::filesystem::exists(env)) {
        return env;
    }
    static const char* const brush[] = {
        "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Bold.ttf",
        "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf",
        "/usr/share/fonts/truetype/arphic/ukai.ttc",
    };
    static const char* const sans[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    };
    if (kind == FontKind::Brush) {
        for (const char* p : brush) {
            if (std::filesystem::exists(p)) {
                return p;
            }
        }
    } else {
        for (const char* p : sans) {
            if (std::filesystem::exists(p)) {
                return p;
            }
        }
    }
    return {};
}

struct GlyphPainter::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // Loads a glyph's outline at `pixels`, thickened by `embolden`; false when the font has no such glyph.
    bool load(char32_t cp, float pixels, float embolden) const
    {
        // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel, so 12.5 pixels is
        // passed as 800. The width of 0 means the same as the height.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72) != 0) {
            return false;
        }
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 means the font has no glyph for the character. Bitmap glyphs are refused as
        // well, because emboldening, measuring and shifting all need an outline.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            return false;
        }
        if (embolden > 0) {
            FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(std::lround(embolden * 64)));
        }
        return true;
    }
    // Valid only after a successful load, whose glyph slot it reads. Emboldening widens the
    // outline but not the slot's advance, so the amount is added here.
    float advance(float embolden) const { return face->glyph->advance.x / 64.0f + embolden; }
};

GlyphPainter::GlyphPainter(FontKind kind) : path_(fontPath(kind)), face_(std::make_unique<Face>())
{
    if (path_.empty() || FT_Init_FreeType(&face_->library) != 0) {
        return;
    }
    if (FT_New_Face(face_->library, path_.c_str(), 0, &face_->face) != 0) {
        face_->face = nullptr;
    }
}

GlyphPainter::~GlyphPainter()
{
    // The face belongs to the library, so it has to be released first.
    if (face_->face != nullptr) {
        FT_Done_Face(face_->face);
    }
    if (face_->library != nullptr) {
        FT_Done_FreeType(face_->library);
    }
}

bool GlyphPainter::ok() const
{
    return face_->face != nullptr;
}

TextBox GlyphPainter::measure(const std::string& utf8, float pixels, float embolden) const
{
    TextBox box;
    if (!ok()) {
        return box;
    }
    bool any = false;
    float pen = 0;
    for (const char32_t cp : decodeUtf8(utf8)) {
        if (!face_->load(cp, pixels, embolden)) {
            continue;
        }
        FT_BBox cbox;
        FT_Outline_Get_CBox(&face_->face->glyph->outline, &cbox);
        const float l = pen + cbox.xMin / 64.0f, r = pen + cbox.xMax / 64.0f;
        // Outline coordinates are in 1/64 pixel with y pointing up, while the box has y pointing
        // down from the baseline: a yMax of 640 becomes a top of -10.
        const float t = -cbox.yMax / 64.0f, b = -cbox.yMin / 64.0f;
        // A space has no ink, so it moves the pen but leaves the box alone. The first inked glyph
        // sets the box instead of joining it; otherwise the box's starting values would count as
        // ink.
        if (cbox.xMax > cbox.xMin) {
            box.left = any ? std::min(box.left, l) : l;
            box.right = any ? std::max(box.right, r) : r;
            box.top = any ? std::min(box.top, t) : t;
            box.bottom = any ? std::max(box.bottom, b) : b;
            any = true;
        }
        pen += face_->advance(embolden);
    }
    box.advance = pen;
    return box;
}

Mask GlyphPainter::text(const std::string& utf8, float pixels, int w, int h, float x, float baseline,
                        float embolden) const
{
    Mask m(w, h);
    if (!ok()) {
        return m;
    }
    float pen = x;
    for (const char32_t cp : decodeUtf8(utf8)) {
        if (!face_->load(cp, pixels, embolden)) {
            continue;
        }
        FT_GlyphSlot g = face_->face->glyph;
        const float advance = face_->advance(embolden);
        // Place the outline at the pen's fractional position, then render it whole.
        const float ox = pen - std::floor(pen), oy = baseline - std::floor(baseline);
        // The vertical shift is negated because FreeType's y points up: a baseline of 20.5 moves
        // the outline by -32 units, half a pixel down. The whole pixels are added back when the
        // bitmap is placed.
        FT_Outline_Translate(&g->outline, static_cast<FT_Pos>(std::lround(ox * 64)),
                             -static_cast<FT_Pos>(std::lround(oy * 64)));
        if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0) {
            const int left = static_cast<int>(std::floor(pen)) + g->bitmap_left;
            const int top = static_cast<int>(std::floor(baseline)) - g->bitmap_top;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                    if (px < 0 || py < 0 || px >= w || py >= h) {
                        continue;
                    }
                    const float v = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f;
                    float& dst = m.a[static_cast<std::size_t>(py) * w + px];
                    // Where neighbouring glyphs overlap the larger coverage wins, so values stay
                    // between 0 and 1.
                    dst = std::max(dst, v);
                }
            }
        }
        pen += advance;
    }
    return m;
}

Mask GlyphPainter::centred(const std::string& utf8, float pixels, int w, int h, float cx, float cy, float embolden,
                           float spacing) const
{
    if (spacing == 0) {
        // The box is measured from a pen and baseline at 0, so subtracting its centre puts the
        // middle of the ink on (cx, cy): with left 2, width 40 and cx 100 the pen starts at 78.
        const TextBox box = measure(utf8, pixels, embolden);
        return text(utf8, pixels, w, h, cx - (box.left + box.width() / 2), cy - (box.top + box.height() / 2), embolden);
    }
    // Character by character, each advanced by its own width plus the spacing.
    const auto chars = decodeUtf8(utf8);
    std::vector<std::string> parts;
    for (std::size_t i = 0, at = 0; i < chars.size(); ++i) {
        std::size_t n = 1;
        // Bytes of the form 10xxxxxx continue a character, so n grows to its full length and each
        // part is one character that can be measured and drawn alone.
        while (at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) {
            ++n;
        }
        parts.push_back(utf8.substr(at, n));
        at += n;
    }
    float total = 0, top = 0, bottom = 0;
    std::vector<TextBox> boxes;
    for (const auto& p : parts) {
        boxes.push_back(measure(p, pixels, embolden));
        // Both limits start at 0, so the baseline always lies within the height being centred.
        top = std::min(top, boxes.back().top);
        bottom = std::max(bottom, boxes.back().bottom);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Spacing goes between characters and not after the last: three advances of 20 with
        // spacing 5 total 70, so the pen starts at cx - 35. This path centres the advances
        // horizontally, not the ink.
        total += boxes[i].advance + (i + 1 < boxes.size() ? spacing : 0);
    }
    Mask m(w, h);
    float pen = cx - total / 2;
    const float baseline = cy - (top + bottom) / 2;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        m = united(m, text(parts[i], pixels, w, h, pen, baseline, embolden));
        pen += boxes[i].advance + spacing;
    }
    return m;
}

float GlyphPainter::fit(const std::string& utf8, float maxWidth, float maxHeight, float embolden) const
{
    const TextBox unit = measure(utf8, 100, embolden);
    // Text without ink, or a painter without a font, has no size to fit; returning 0 also avoids
    // dividing by zero below.
    if (unit.width() <= 0 || unit.height() <= 0) {
        return 0;
    }
    // If the text measures 200 by 80 at 100 pixels and the limits are 50 by 40, the ratios are
    // 0.25 and 0.5, and the smaller gives 25 pixels.
    float size = 100 * std::min(maxWidth / unit.width(), maxHeight / unit.height());
    // Emboldening does not scale with the size: settle it in two steps.
    for (int i = 0; i < 2; ++i) {
        const TextBox b = measure(utf8, size, embolden);
        if (b.width() > 0 && b.height() > 0) {
            size *= std::min(maxWidth / b.width(), maxHeight / b.height());
        }
    }
    return size;
}

} // namespace assetgen
