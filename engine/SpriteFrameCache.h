#pragma once
// Sprite frames by name: loaded from our JSON atlas files (see docs/scene-format.md, "Atlases"), or added one by
// one (a downloaded prize picture registered as "gift_<n>.png").
//
// Ownership: the cache holds its frames (and through them their textures).
// Thread safety: UI thread only.

#include <set>
#include <string>
#include <unordered_map>

#include "engine/SpriteFrame.h"

namespace engine {

class SpriteFrameCache
{
public:
    // Loads every frame of the atlas file; false when the file is missing or not an atlas. Loading a file twice
    // does nothing the second time.
    bool addSpriteFramesWithFile(const std::string& atlasFile);
    void addSpriteFrame(const Ptr<SpriteFrame>& frame, const std::string& name);
    Ptr<SpriteFrame> getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return frames_.count(name) != 0; }
    void removeSpriteFramesFromFile(const std::string& atlasFile);
    void removeSpriteFrameByName(const std::string& name);
    // Drops frames nobody else holds.
    void removeUnusedSpriteFrames();
    void removeAll();
    bool isAtlasLoaded(const std::string& atlasFile) const { return loaded_.count(atlasFile) != 0; }

private:
    std::unordered_map<std::string, Ptr<SpriteFrame>> frames_;
    std::unordered_map<std::string, std::set<std::string>> byFile_;
    std::set<std::string> loaded_;
};

} // namespace engine
