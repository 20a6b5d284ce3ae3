#pragma once
// A picture widget. The picture is found by name: a frame of a loaded atlas first, else a picture file. It takes the
// picture's size unless it was given another (ignoreContentAdaptWithSize(false)), in which case the picture is
// stretched over it.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class ImageView : public Widget
{
public:
    static Ptr<ImageView> create();
    static Ptr<ImageView> create(const std::string& imageName);

    // False (and nothing changes) when there is no such picture.
    bool loadTexture(const std::string& imageName);
    void setTexture(const Ptr<Texture>& texture);
    const std::string& getImageName() const { return name_; }
    const Ptr<Texture>& getTexture() const { return texture_; }
    const Rect& getTextureRect() const { return rect_; }
    void ignoreContentAdaptWithSize(bool ignore) override;
    // 9-slice: with insets set the picture is stretched by them over the widget's size (corners unscaled).
    void setCapInsets(const CapInsets& insets);
    const CapInsets& getCapInsets() const { return capInsets_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::string name_;
    Ptr<Texture> texture_;
    Rect rect_;
    CapInsets capInsets_;
};

} // namespace engine::ui
