#pragma once
// A part of a texture that a sprite shows: the texture and the rectangle in its pixels (origin top left).
//
// Thread safety: UI thread only.

#include "engine/Geometry.h"
#include "engine/Ptr.h"
#include "engine/Texture.h"

namespace engine {

class SpriteFrame
{
public:
    static Ptr<SpriteFrame> create(const Ptr<Texture>& texture, const Rect& rect)
    {
        return std::make_shared<SpriteFrame>(texture, rect);
    }
    // The whole texture.
    static Ptr<SpriteFrame> create(const Ptr<Texture>& texture)
    {
        return create(texture, Rect(0, 0, texture ? static_cast<float>(texture->getPixelsWide()) : 0.0f,
                                    texture ? static_cast<float>(texture->getPixelsHigh()) : 0.0f));
    }

    SpriteFrame(Ptr<Texture> texture, const Rect& rect) : texture_(std::move(texture)), rect_(rect) {}

    const Ptr<Texture>& getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }

private:
    Ptr<Texture> texture_;
    Rect rect_;
};

} // namespace engine
