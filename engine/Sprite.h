#pragma once
// A picture on screen: a texture, or a frame of an atlas, drawn over the sprite's content rectangle.
//
// The content size is the picture's size when the picture is set; a sprite given another content size stretches the
// picture over it. The anchor is the centre by default.
//
// Picture names: create(file) takes a picture file among the resources; createWithSpriteFrameName() a frame of a
// loaded atlas. create(file) gives none when the file does not exist or is no picture.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/DrawList.h"
#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Node
{
public:
    static Ptr<Sprite> create();
    static Ptr<Sprite> create(const std::string& fileName);
    static Ptr<Sprite> createWithTexture(const Ptr<Texture>& texture);
    static Ptr<Sprite> createWithSpriteFrame(const Ptr<SpriteFrame>& frame);
    static Ptr<Sprite> createWithSpriteFrameName(const std::string& frameName);

    Sprite();
    bool init() override;
    bool init(const std::string& fileName);
    bool init(const Ptr<Texture>& texture);
    bool init(const Ptr<SpriteFrame>& frame);

    // Shows a picture file; false (and nothing changes) when it does not exist.
    bool setTexture(const std::string& fileName);
    void setTexture(const Ptr<Texture>& texture);
    void setSpriteFrame(const Ptr<SpriteFrame>& frame);
    // Shows a frame of a loaded atlas; false (and nothing changes) when there is none of that name.
    bool setSpriteFrame(const std::string& frameName);
    // The frame shown now (made from the texture when the sprite was set from a file).
    Ptr<SpriteFrame> getSpriteFrame() const;
    const Ptr<Texture>& getTexture() const { return texture_; }
    const Rect& getTextureRect() const { return rect_; }
    // Additive: the picture's light is added to what lies below (glows, highlights).
    // 9-slice: with insets set the picture is stretched by them over the content size (corners unscaled).
    void setCapInsets(const CapInsets& insets);
    const CapInsets& getCapInsets() const { return capInsets_; }

    void setBlendMode(BlendMode mode);
    BlendMode getBlendMode() const { return blend_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    void show(const Ptr<Texture>& texture, const Rect& rect, const Ptr<SpriteFrame>& frame);

    Ptr<Texture> texture_;
    Rect rect_;
    Ptr<SpriteFrame> frame_;
    BlendMode blend_ = BlendMode::Normal;
    CapInsets capInsets_;
};

} // namespace engine
