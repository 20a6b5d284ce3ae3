/*
 * Turns atlas files into named frames that share one texture, and remembers which names came from
 * which file. Three containers must agree: the frames by name, the names by file, and the set of
 * loaded files that makes a second load return at once. A load enters the file in that set as its
 * last step, so a failed one can be tried again. Removal only drops the cache's own references;
 * sprites holding a frame keep it.
 */
#include "engine/SpriteFrameCache.h"

#include <rapidjson/document.h>

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {

// The folder with its slash, so that a picture is looked up beside its atlas: "ui/cards.json"
// gives "ui/", and "cards.json" gives the empty string, which leaves the picture's name as it is.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& atlasFile)
{
    if (loaded_.count(atlasFile) != 0) {
        return true;
    }
    auto text = FileUtils::shared().getStringFromFile(atlasFile);
    if (!text) {
        QM::QMLog::logWarning("engine: atlas \"%s\" not found", atlasFile.c_str());
        return false;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, *text) || !doc.IsObject() || !doc.HasMember("texture") || !doc["texture"].IsString() ||
        !doc.HasMember("frames") || !doc["frames"].IsObject()) {
        QM::QMLog::logWarning("engine: \"%s\" is not an atlas", atlasFile.c_str());
        return false;
    }
    const std::string textureName = folderOf(atlasFile) + doc["texture"].GetString();
    Ptr<Texture> texture = Director::getInstance()->getTextureCache()->addImage(textureName);
    if (!texture) {
        QM::QMLog::logWarning("engine: atlas \"%s\": picture \"%s\" missing", atlasFile.c_str(), textureName.c_str());
        return false;
    }
    // Atlases of pictures drawn smaller than they are (the small cards) ask for mipmaps.
    if (doc.HasMember("mipmaps") && doc["mipmaps"].IsBool() && doc["mipmaps"].GetBool()) {
        // The texture comes from the shared texture cache, so the setting holds for every user of
        // this picture, not just for these frames.
        texture->setMipmapped(true);
    }
    // Creates the entry even if no frame below is accepted.
    auto& names = byFile_[atlasFile];
    for (auto it = doc["frames"].MemberBegin(); it != doc["frames"].MemberEnd(); ++it) {
        const auto& r = it->value;
        if (!r.IsArray() || r.Size() != 4 || !r[0].IsNumber() || !r[1].IsNumber() || !r[2].IsNumber() ||
            !r[3].IsNumber()) {
            // A malformed frame is skipped without a message and the rest of the atlas still
            // loads.
            continue;
        }
        const Rect rect(r[0].GetFloat(), r[1].GetFloat(), r[2].GetFloat(), r[3].GetFloat());
        // A frame must lie inside its picture: the renderer reads only those pixels.
        if (rect.minX() < 0 || rect.minY() < 0 || rect.size.width <= 0 || rect.size.height <= 0 ||
            rect.maxX() > static_cast<float>(texture->getPixelsWide()) ||
            rect.maxY() > static_cast<float>(texture->getPixelsHigh())) {
            continue;
        }
        const std::string name = it->name.GetString();
        // A frame already registered under this name is replaced; sprites showing the old one keep
        // it.
        frames_[name] = SpriteFrame::create(texture, rect);
        names.insert(name);
    }
    loaded_.insert(atlasFile);
    return true;
}

void SpriteFrameCache::addSpriteFrame(const Ptr<SpriteFrame>& frame, const std::string& name)
{
    if (frame && !name.empty()) {
        frames_[name] = frame;
    }
}

Ptr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& atlasFile)
{
    auto it = byFile_.find(atlasFile);
    if (it != byFile_.end()) {
        for (const auto& name : it->second) {
            frames_.erase(name);
        }
        byFile_.erase(it);
    }
    loaded_.erase(atlasFile);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    frames_.erase(name);
}

// Run this before TextureCache::removeUnusedTextures(): a frame holds its texture, which therefore
// counts as used as long as the frame exists.
void SpriteFrameCache::removeUnusedSpriteFrames()
{
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of one means that only this map holds the frame.
        if (it->second.use_count() == 1) {
            // The name must leave the file sets first, because it->first is destroyed with the map
            // entry.
            for (auto& [file, names] : byFile_) {
                names.erase(it->first);
            }
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
    // An atlas whose frames are all gone may be loaded again later.
    for (auto it = byFile_.begin(); it != byFile_.end();) {
        if (it->second.empty()) {
            loaded_.erase(it->first);
            it = byFile_.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeAll()
{
    frames_.clear();
    byFile_.clear();
    loaded_.clear();
}

} // namespace engine
