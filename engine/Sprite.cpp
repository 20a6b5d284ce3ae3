/*
 * Keeps a sprite's picture as three values that change together (texture, pixel rectangle, frame)
 * and hands them to the draw list. The factories that take a picture run the node's init() first
 * and then a setter. The setters meet in show(), which takes the content size from the picture, so
 * a size of one's own must be set after the picture. Texture and frame are shared pointers: a
 * sprite keeps its picture after a cache drops it.
 */
#include "engine/Sprite.h"

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {

Ptr<Sprite> Sprite::create()
{
    return makeInit<Sprite>();
}

Ptr<Sprite> Sprite::create(const std::string& fileName)
{
    return makeInit<Sprite>(fileName);
}

Ptr<Sprite> Sprite::createWithTexture(const Ptr<Texture>& texture)
{
    return makeInit<Sprite>(texture);
}

Ptr<Sprite> Sprite::createWithSpriteFrame(const Ptr<SpriteFrame>& frame)
{
    return makeInit<Sprite>(frame);
}

Ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName)
{
    // An unknown name arrives as a null frame, which init() refuses, so the creation fails instead
    // of giving an empty sprite.
    return createWithSpriteFrame(Director::getInstance()->getSpriteFrameCache()->getSpriteFrameByName(frameName));
}

Sprite::Sprite()
{
    setAnchorPoint({0.5f, 0.5f});
}

bool Sprite::init()
{
    return Node::init();
}

bool Sprite::init(const std::string& fileName)
{
    return init() && setTexture(fileName);
}

bool Sprite::init(const Ptr<Texture>& texture)
{
    if (!texture || !init()) {
        return false;
    }
    setTexture(texture);
    return true;
}

bool Sprite::init(const Ptr<SpriteFrame>& frame)
{
    if (!frame || !init()) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

void Sprite::show(const Ptr<Texture>& texture, const Rect& rect, const Ptr<SpriteFrame>& frame)
{
    texture_ = texture;
    rect_ = rect;
    frame_ = frame;
    // Another picture of the same size changes the drawing too, so the scene is marked here
    // without relying on the size set below.
    markSceneChanged();
    setContentSize(rect.size);
}

bool Sprite::setTexture(const std::string& fileName)
{
    Ptr<Texture> texture = Director::getInstance()->getTextureCache()->addImage(fileName);
    if (!texture) {
        return false;
    }
    setTexture(texture);
    return true;
}

// Null clears the picture and its size, while setSpriteFrame() ignores null and keeps what is
// shown.
void Sprite::setTexture(const Ptr<Texture>& texture)
{
    if (!texture) {
        show(nullptr, Rect(), nullptr);
        return;
    }
    show(texture,
         Rect(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh())),
         nullptr);
}

void Sprite::setSpriteFrame(const Ptr<SpriteFrame>& frame)
{
    if (!frame) {
        return;
    }
    show(frame->getTexture(), frame->getRect(), frame);
}

bool Sprite::setSpriteFrame(const std::string& frameName)
{
    Ptr<SpriteFrame> frame = Director::getInstance()->getSpriteFrameCache()->getSpriteFrameByName(frameName);
    if (!frame) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

Ptr<SpriteFrame> Sprite::getSpriteFrame() const
{
    if (frame_) {
        return frame_;
    }
    // Made anew on each call and not stored: compare the texture and rectangle of two results, not
    // their pointers.
    return texture_ ? SpriteFrame::create(texture_, rect_) : nullptr;
}

void Sprite::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (texture_) {
        const Size& size = getContentSize();
        builder.addNineSlice(texture_, rect_, capInsets_, Rect(0, 0, size.width, size.height), state, blend_);
    }
}

void Sprite::setCapInsets(const CapInsets& insets)
{
    if (!(insets == capInsets_)) {
        capInsets_ = insets;
        markSceneChanged();
    }
}

void Sprite::setBlendMode(BlendMode mode)
{
    if (mode != blend_) {
        blend_ = mode;
        markSceneChanged();
    }
}

Ptr<Node> Sprite::createCloneInstance() const
{
    return Sprite::create();
}

// Writes the fields directly because show() would reset the content size to the picture's. The
// size this node has on entry is the one it leaves with. `source` must be a Sprite, as the cast is
// unchecked.
void Sprite::copySpecialProperties(const Node& source)
{
    const auto& s = static_cast<const Sprite&>(source);
    const Size size = getContentSize();
    texture_ = s.texture_;
    rect_ = s.rect_;
    frame_ = s.frame_;
    blend_ = s.blend_;
    capInsets_ = s.capInsets_;
    setContentSize(size);
}

} // namespace engine
