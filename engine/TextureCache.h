#pragma once
// Textures by key: picture files by their resource name, and pictures added under a key of their own (a downloaded
// head picture under "CustomHead/<id>.png").
//
// Ownership: the cache holds its textures; removeUnusedTextures() drops the ones nobody else holds.
// Thread safety: UI thread only (decode on a worker with Image::decode, then add here on the UI thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Image.h"
#include "engine/Texture.h"

namespace engine {

class TextureCache
{
public:
    // The texture of a picture file, loaded on first use; none when no such picture file exists.
    Ptr<Texture> addImage(const std::string& fileName);
    // Adds (or, when the key exists, replaces the pixels of) the texture under `key`.
    Ptr<Texture> addImage(const Image& image, const std::string& key);
    // Decodes picture data and adds it under `key` as above; none when the data is no picture.
    Ptr<Texture> addImageData(const std::vector<std::uint8_t>& data, const std::string& key);
    Ptr<Texture> getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeUnusedTextures();
    void removeAllTextures();
    std::size_t size() const { return textures_.size(); }

private:
    std::unordered_map<std::string, Ptr<Texture>> textures_;
};

} // namespace engine
