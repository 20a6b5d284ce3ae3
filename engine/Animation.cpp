/*
 * Turns picture names into sprite frames and bundles them with timing as a shared Animation. The
 * name-based factory sends each name through resolvePicture, then hands the collected frames to
 * the plain factory.
 */
#include "engine/Animation.h"

#include "engine/Director.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {

Ptr<SpriteFrame> resolvePicture(const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    Director* director = Director::getInstance();
    if (Ptr<SpriteFrame> frame = director->getSpriteFrameCache()->getSpriteFrameByName(name)) {
        return frame;
    }
    // Reached only when no atlas has the name, so an atlas frame hides a picture file of the same
    // name.
    if (Ptr<Texture> texture = director->getTextureCache()->addImage(name)) {
        return SpriteFrame::create(texture);
    }
    return nullptr;
}

Ptr<Animation> Animation::create(std::vector<Ptr<SpriteFrame>> frames, float delayPerUnit, unsigned loops)
{
    return std::make_shared<Animation>(std::move(frames), delayPerUnit, loops);
}

Ptr<Animation> Animation::createWithNames(const std::vector<std::string>& names, float delayPerUnit, unsigned loops)
{
    std::vector<Ptr<SpriteFrame>> frames;
    for (const auto& name : names) {
        // A skipped name shortens the animation: three names with one unresolved, at 0.1 s each,
        // give 0.2 s per loop.
        if (Ptr<SpriteFrame> frame = resolvePicture(name)) {
            frames.push_back(std::move(frame));
        }
    }
    return create(std::move(frames), delayPerUnit, loops);
}

} // namespace engine
