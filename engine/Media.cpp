/*
 * Holds the image codec and font rasterizer shared by the program and turns font names into file
 * paths. Media starts with the built-in pair; an install call swaps one out, and passing null
 * brings the built-in back. Font names go through resolveFont, which tries files, then aliases,
 * then the brush and system fonts. Those two paths are looked up once and kept, so later changes
 * to the environment variables have no effect.
 */
#include "engine/Media.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/QMLog.h"
#include "engine/FileUtils.h"
#include "engine/FreeTypeFonts.h"
#include "engine/PngCodec.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// The estimated metrics: no glyphs, sizes estimated so that layout is the same on every machine.
class EstimatedFonts final : public FontRasterizer
{
public:
    float lineWidth(const std::string& utf8, const std::string& /*fontPath*/, float size, bool /*bold*/) override
    {
        float w = 0.0f;
        for (auto ch : utf8::split(utf8)) {
            // ASCII counts as half the font size and other characters as the full size: "ab" plus
            // one CJK character at size 20 is 10 + 10 + 20 = 40.
            w += utf8::decode(ch) < 0x80 ? size * 0.5f : size;
        }
        return w;
    }
    float lineHeight(const std::string& /*fontPath*/, float size) override { return size * 1.25f; }
    float ascent(const std::string& /*fontPath*/, float size) override { return size; }
    std::optional<LineMasks> renderLine(const std::string&, const std::string&, float, const GlyphStyle&) override
    {
        return std::nullopt;
    }
    bool drawsGlyphs() const override { return false; }
};

bool isFile(const std::string& path)
{
    struct stat st = {};
    // Directories are refused, so a variable naming a folder falls through to the candidates.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Only `s` is lowered, so `suffix` must be given in lower case. The cast matters because
        // std::tolower is undefined for negative values, which UTF-8 bytes can be where char is
        // signed.
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Media& Media::shared()
{
    static Media instance;
    return instance;
}

Media::Media() : codec_(builtinImageCodec()), fonts_(builtinFontRasterizer()) {}

std::shared_ptr<ImageCodec> Media::builtinImageCodec()
{
    static auto codec = std::make_shared<PngCodec>();
    return codec;
}

std::shared_ptr<FontRasterizer> Media::builtinFontRasterizer()
{
    static const std::shared_ptr<FontRasterizer> fonts = [] {
        std::shared_ptr<FontRasterizer> freetype = FreeTypeFonts::create();
        // Without FreeType, text is still laid out from estimated sizes but has no glyphs. The
        // choice is made once.
        return freetype ? freetype : estimatedFontRasterizer();
    }();
    return fonts;
}

std::shared_ptr<FontRasterizer> Media::estimatedFontRasterizer()
{
    static auto fonts = std::make_shared<EstimatedFonts>();
    return fonts;
}

void Media::installImageCodec(std::shared_ptr<ImageCodec> codec)
{
    codec_ = codec ? std::move(codec) : builtinImageCodec();
}

void Media::installFontRasterizer(std::shared_ptr<FontRasterizer> rasterizer)
{
    fonts_ = rasterizer ? std::move(rasterizer) : builtinFontRasterizer();
}

ImageCodec& Media::imageCodec()
{
    return *codec_;
}

FontRasterizer& Media::fontRasterizer()
{
    // The reference is to the rasterizer installed now; do not keep it across
    // installFontRasterizer, which may release that object.
    return *fonts_;
}

std::string Media::systemFontPath()
{
    static const std::string path = [] {
        if (const char* env = std::getenv("VELMORA_FONT"); env != nullptr && isFile(env)) {
            return std::string(env);
        }
        // The first existing file wins, so the order is the preference. The result is empty when
        // none exists.
        for (const char* candidate :
             {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            if (isFile(candidate)) {
                return std::string(candidate);
            }
        }
        QM::QMLog::logWarning("engine: no system font found; text is measured but not drawn");
        return std::string();
    }();
    return path;
}

std::string Media::brushFontPath()
{
    static const std::string path = [] {
        if (const char* env = std::getenv("VELMORA_BRUSH_FONT"); env != nullptr && isFile(env)) {
            return std::string(env);
        }
        for (const char* candidate :
             {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Bold.ttf",
              "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf",
              "/usr/share/fonts/truetype/arphic/ukai.ttc", "/usr/share/fonts/truetype/arphic-ukai/ukai.ttc"}) {
            if (isFile(candidate)) {
                return std::string(candidate);
            }
        }
        QM::QMLog::logWarning("engine: no brush font found (fonts-lxgw-wenkai); the system font stands in");
        // This can be empty too, if no system font was found either.
        return systemFontPath();
    }();
    return path;
}

void Media::registerFontAlias(const std::string& alias, const std::string& path)
{
    // An empty path removes the alias. Other paths are stored without checking that the file
    // exists.
    if (path.empty()) {
        aliases_.erase(alias);
    } else {
        aliases_[alias] = path;
    }
}

std::string Media::resolveFont(const std::string& fontName)
{
    if (endsWith(fontName, ".ttf") || endsWith(fontName, ".ttc") || endsWith(fontName, ".otf")) {
        std::string full = FileUtils::shared().fullPathForFilename(fontName);
        // A font file that cannot be found is not an error: the name goes on to the aliases and
        // finally to the system font.
        if (!full.empty()) {
            return full;
        }
    }
    const Media& media = shared();
    // Checked before the brush font, so an alias with that name replaces it.
    if (auto it = media.aliases_.find(fontName); it != media.aliases_.end()) {
        return it->second;
    }
    if (fontName == kBrushFont) {
        return brushFontPath();
    }
    return systemFontPath();
}

} // namespace engine
