/*
 * Draws one picture, held as a texture and the rectangle of it to show. Loading by name and
 * setting a ready texture end alike: both members are replaced together, the widget takes the
 * picture's size if it follows its content, and the scene is marked changed. draw() then turns
 * them and the cap insets into a single nine-slice over the widget's rectangle.
 */
#include "engine/ui/ImageView.h"

#include "engine/Animation.h"
#include "engine/DrawList.h"

namespace engine::ui {

Ptr<ImageView> ImageView::create()
{
    return makeInit<ImageView>();
}

Ptr<ImageView> ImageView::create(const std::string& imageName)
{
    auto view = create();
    // The result is not passed on: for an unknown name the caller still gets a view, one without a
    // texture, and draw() adds nothing for it.
    view->loadTexture(imageName);
    return view;
}

bool ImageView::loadTexture(const std::string& imageName)
{
    Ptr<SpriteFrame> frame = resolvePicture(imageName);
    if (!frame) {
        return false;
    }
    name_ = imageName;
    texture_ = frame->getTexture();
    rect_ = frame->getRect();
    if (isIgnoreContentAdaptWithSize()) {
        setContentSize(rect_.size);
    }
    markSceneChanged();
    return true;
}

void ImageView::setTexture(const Ptr<Texture>& texture)
{
    texture_ = texture;
    rect_ = texture
                ? Rect(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()))
                : Rect();
    name_.clear();
    if (isIgnoreContentAdaptWithSize()) {
        setContentSize(rect_.size);
    }
    markSceneChanged();
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    Widget::ignoreContentAdaptWithSize(ignore);
    if (ignore && texture_) {
        setContentSize(rect_.size);
    }
}

void ImageView::setCapInsets(const CapInsets& insets)
{
    if (!(insets == capInsets_)) {
        capInsets_ = insets;
        markSceneChanged();
    }
}

void ImageView::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (texture_) {
        const Size& size = getContentSize();
        builder.addNineSlice(texture_, rect_, capInsets_, Rect(0, 0, size.width, size.height), dimmed(state));
    }
}

Ptr<Node> ImageView::createCloneInstance() const
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(const Node& source)
{
    // Read before the base copy and put back at the end, so nothing done to the size in between
    // reaches the clone.
    const Size size = getContentSize();
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const ImageView&>(source);
    name_ = s.name_;
    texture_ = s.texture_;
    rect_ = s.rect_;
    capInsets_ = s.capInsets_;
    setContentSize(size);
}

} // namespace engine::ui
