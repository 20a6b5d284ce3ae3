/*
 * Shows a share of one picture by cutting the source rectangle and the drawn rectangle by the same
 * factor, so the picture is revealed rather than squeezed. The setters store the frame, the
 * percentage and the side, and draw() works out both rectangles from them each time.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

#include "engine/Animation.h"
#include "engine/DrawList.h"

namespace engine::ui {

Ptr<LoadingBar> LoadingBar::create()
{
    return makeInit<LoadingBar>();
}

Ptr<LoadingBar> LoadingBar::create(const std::string& image, float percent)
{
    auto bar = create();
    bar->loadTexture(image);
    bar->setPercent(percent);
    return bar;
}

bool LoadingBar::loadTexture(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    frame_ = frame;
    if (isIgnoreContentAdaptWithSize()) {
        setContentSize(frame->getOriginalSize());
    }
    markSceneChanged();
    return true;
}

void LoadingBar::setPercent(float percent)
{
    const float p = std::clamp(percent, 0.0f, 100.0f);
    // Compared after clamping, so going from 100 to 150 changes nothing and does not mark the
    // scene.
    if (p != percent_) {
        percent_ = p;
        markSceneChanged();
    }
}

void LoadingBar::setDirection(Direction direction)
{
    direction_ = direction;
    markSceneChanged();
}

void LoadingBar::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (!frame_ || percent_ <= 0) {
        return;
    }
    const Size& size = getContentSize();
    const float f = percent_ / 100.0f;
    Rect source = frame_->getRect();
    Rect local(0, 0, size.width * f, size.height);
    source.size.width *= f;
    // Filling from the right moves both rectangles to their right ends. At 25 percent, a picture
    // 200 wide at x = 10 and a bar 400 wide give a source 50 wide at x = 160, drawn 100 wide at x
    // = 300.
    if (direction_ == Direction::RIGHT) {
        source.origin.x += frame_->getRect().size.width - source.size.width;
        local.origin.x = size.width - local.size.width;
    }
    builder.addTexturedQuad(frame_->getTexture(), source, local, dimmed(state));
}

Ptr<Node> LoadingBar::createCloneInstance() const
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(const Node& source)
{
    // Kept across the base copy, then set again last.
    const Size size = getContentSize();
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const LoadingBar&>(source);
    frame_ = s.frame_;
    percent_ = s.percent_;
    direction_ = s.direction_;
    setContentSize(size);
}

} // namespace engine::ui
