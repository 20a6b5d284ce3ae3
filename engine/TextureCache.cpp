/*
 * Shares one texture per name, so that a picture is read and decoded once while its entry lasts.
 * Files and pictures registered under a key live in the same map: a registered key also answers
 * addImage() by file name, without a file being read. Failures are not stored, so a later call
 * tries again.
 */
#include "engine/TextureCache.h"

#include <set>

#include "base/QMLog.h"
#include "engine/FileUtils.h"

namespace engine {

namespace {

// Pictures of a format this build cannot decode are laid out at their header's size; each is logged once.
void noteUndecodable(const std::string& name)
{
    static std::set<std::string> noted;
    if (noted.insert(name).second) {
        QM::QMLog::logDebug("engine: picture \"%s\" cannot be decoded in this build; shown empty", name.c_str());
    }
}

// Decoding is tried first; if it fails, the size alone gives a texture that lays out without
// pixels. Null means that neither worked.
Ptr<Texture> textureFromData(const std::vector<std::uint8_t>& data, const std::string& name)
{
    if (auto image = Image::decode(data.data(), data.size())) {
        return Texture::create(std::move(*image));
    }
    if (auto dims = Image::probeSize(data.data(), data.size())) {
        noteUndecodable(name);
        return Texture::createSized(dims->width, dims->height);
    }
    return nullptr;
}

} // namespace

Ptr<Texture> TextureCache::addImage(const std::string& fileName)
{
    if (fileName.empty()) {
        return nullptr;
    }
    auto it = textures_.find(fileName);
    if (it != textures_.end()) {
        return it->second;
    }
    auto data = FileUtils::shared().getDataFromFile(fileName);
    if (!data) {
        return nullptr;
    }
    Ptr<Texture> texture = textureFromData(*data, fileName);
    if (!texture) {
        QM::QMLog::logWarning("engine: \"%s\" is not a picture", fileName.c_str());
        return nullptr;
    }
    textures_[fileName] = texture;
    return texture;
}

Ptr<Texture> TextureCache::addImage(const Image& image, const std::string& key)
{
    if (key.empty() || image.empty()) {
        return nullptr;
    }
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        // The texture object is kept and its pixels replaced, so whoever already holds it shows
        // the new picture.
        it->second->setImage(image);
        return it->second;
    }
    Ptr<Texture> texture = Texture::create(image);
    textures_[key] = texture;
    return texture;
}

Ptr<Texture> TextureCache::addImageData(const std::vector<std::uint8_t>& data, const std::string& key)
{
    if (key.empty()) {
        return nullptr;
    }
    // Unlike a file, data that cannot be decoded gets no texture of its size alone, and an
    // existing entry stays as it was.
    auto image = Image::decode(data.data(), data.size());
    if (!image) {
        return nullptr;
    }
    return addImage(*image, key);
}

Ptr<Texture> TextureCache::getTextureForKey(const std::string& key) const
{
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}

// Holders keep their texture; adding the same name afterwards makes a separate one, and updates to
// that do not reach them.
void TextureCache::removeTextureForKey(const std::string& key)
{
    textures_.erase(key);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Only the cache holds it. Sprites and cached sprite frames count as holders.
        if (it->second.use_count() == 1) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures()
{
    textures_.clear();
}

} // namespace engine
