/*
 * Builds fonts from a JSON description and a picture, and keeps one shared copy per file name. A
 * load goes through the cache, the parse and shape checks, the picture and then the glyph table.
 * The font enters the cache only at the end, so a failed load is tried again on the next call. A
 * malformed glyph entry is dropped by itself, while a bad header or a missing picture rejects the
 * whole font.
 */
#include "engine/BitmapFont.h"

#include <rapidjson/document.h>

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {

std::unordered_map<std::string, std::shared_ptr<const BitmapFont>>& fonts()
{
    static std::unordered_map<std::string, std::shared_ptr<const BitmapFont>> cache;
    return cache;
}

bool numbers(const rapidjson::Value& v, unsigned n)
{
    if (!v.IsArray() || v.Size() != n) {
        return false;
    }
    for (unsigned i = 0; i < n; ++i) {
        if (!v[i].IsNumber()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const BitmapFont> BitmapFont::load(const std::string& fontFile)
{
    auto it = fonts().find(fontFile);
    if (it != fonts().end()) {
        return it->second;
    }
    auto text = FileUtils::shared().getStringFromFile(fontFile);
    if (!text) {
        QM::QMLog::logWarning("engine: bitmap font \"%s\" not found", fontFile.c_str());
        return nullptr;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, *text) || !doc.IsObject() || !doc.HasMember("texture") || !doc["texture"].IsString() ||
        !doc.HasMember("lineHeight") || !doc["lineHeight"].IsNumber() || !doc.HasMember("glyphs") ||
        !doc["glyphs"].IsObject()) {
        QM::QMLog::logWarning("engine: \"%s\" is not a bitmap font", fontFile.c_str());
        return nullptr;
    }
    const auto slash = fontFile.rfind('/');
    // The picture's name is relative to the font file: "ui/score.json" gives the folder "ui/", and
    // a name without a slash gives an empty prefix.
    const std::string folder = slash == std::string::npos ? std::string() : fontFile.substr(0, slash + 1);
    auto font = std::make_shared<BitmapFont>();
    font->texture_ = Director::getInstance()->getTextureCache()->addImage(folder + doc["texture"].GetString());
    if (!font->texture_) {
        return nullptr;
    }
    font->lineHeight_ = doc["lineHeight"].GetFloat();
    const float texW = static_cast<float>(font->texture_->getPixelsWide());
    const float texH = static_cast<float>(font->texture_->getPixelsHigh());
    for (auto g = doc["glyphs"].MemberBegin(); g != doc["glyphs"].MemberEnd(); ++g) {
        const auto& v = g->value;
        if (!v.IsObject() || !v.HasMember("rect") || !numbers(v["rect"], 4)) {
            continue;
        }
        Glyph glyph{};
        glyph.source =
            Rect(v["rect"][0].GetFloat(), v["rect"][1].GetFloat(), v["rect"][2].GetFloat(), v["rect"][3].GetFloat());
        if (glyph.source.minX() < 0 || glyph.source.minY() < 0 || glyph.source.maxX() > texW ||
            glyph.source.maxY() > texH) {
            continue; // outside the picture
        }
        if (v.HasMember("offset") && numbers(v["offset"], 2)) {
            glyph.offset = Vec2(v["offset"][0].GetFloat(), v["offset"][1].GetFloat());
        }
        // Without a numeric advance the pen moves by the glyph's own width, so a glyph 12 pixels
        // wide advances 12.
        glyph.advance =
            v.HasMember("advance") && v["advance"].IsNumber() ? v["advance"].GetFloat() : glyph.source.size.width;
        font->glyphs_[g->name.GetString()] = glyph;
    }
    fonts()[fontFile] = font;
    return font;
}

void BitmapFont::purge()
{
    // Only the cache lets go here: a caller still holding a font keeps it and its picture, and the
    // next load of that file reads it anew.
    fonts().clear();
}

const BitmapFont::Glyph* BitmapFont::glyph(const std::string& utf8Char) const
{
    // The pointer leads into this font's own table, so it is good only while the font is held.
    auto it = glyphs_.find(utf8Char);
    return it == glyphs_.end() ? nullptr : &it->second;
}

} // namespace engine
