/*
 * Draws a panel's background, optionally clips what is inside it, and places the widgets below it.
 * Drawing enters at visit(), which wraps the panel and its children in a clip quad when clipping
 * is on; draw() adds the background. Placement is a separate walk that runs when doLayout() or
 * layoutTree() is called.
 */
#include "engine/ui/Layout.h"

#include "engine/Animation.h"
#include "engine/DrawList.h"

namespace engine::ui {

Ptr<Layout> Layout::create()
{
    return makeInit<Layout>();
}

Layout::Layout()
{
    // Panels are placed by their bottom-left corner unless a scene file says otherwise.
    setAnchorPoint({0.0f, 0.0f});
    // The size given to a panel stands; a background picture is stretched to it and does not
    // change it.
    ignoreContentAdaptWithSize(false);
}

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    bgType_ = type;
    markSceneChanged();
}

void Layout::setBackGroundColor(const Color3B& color)
{
    bgColor_ = color;
    markSceneChanged();
}

void Layout::setBackGroundColorOpacity(std::uint8_t opacity)
{
    bgOpacity_ = opacity;
    markSceneChanged();
}

bool Layout::setBackGroundImage(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    bgTexture_ = frame->getTexture();
    bgRect_ = frame->getRect();
    bgName_ = name;
    markSceneChanged();
    return true;
}

void Layout::setBackGroundImageCapInsets(const CapInsets& insets)
{
    bgInsets_ = insets;
    markSceneChanged();
}

void Layout::setClippingEnabled(bool enabled)
{
    clipping_ = enabled;
    markSceneChanged();
}

void Layout::layoutTree(Node* node)
{
    if (node == nullptr) {
        return;
    }
    const Size size = node->getContentSize();
    for (const auto& child : node->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child.get())) {
            // Must come before the descent: the child's size may be a fraction of this one, and
            // its own children are measured against the result.
            widget->applyLayout(size);
        }
        // Nodes that are not widgets keep their place but are still walked through, with their own
        // content size as the reference for the widgets below them.
        layoutTree(child.get());
    }
}

void Layout::doLayout()
{
    layoutTree(this);
}

void Layout::visit(DrawListBuilder& builder, const VisitState& parent)
{
    if (!isVisible()) {
        return;
    }
    const VisitState state = makeState(parent);
    if (!clipping_) {
        visitChildrenAndSelf(builder, state);
        return;
    }
    const Size& size = getContentSize();
    // The background is drawn inside the clip too. The push needs its popClip() after the
    // children, or the clip would stay on for what is drawn next.
    builder.pushClipQuad(Rect(0, 0, size.width, size.height), state);
    visitChildrenAndSelf(builder, state);
    builder.popClip();
}

void Layout::draw(DrawListBuilder& builder, const VisitState& state)
{
    const Size& size = getContentSize();
    const VisitState s = dimmed(state);
    // The colour goes in before the picture, so it shows through where the picture is transparent.
    if (bgType_ == BackGroundColorType::SOLID) {
        builder.addSolidQuad(Rect(0, 0, size.width, size.height), Color4B(bgColor_, bgOpacity_), s);
    }
    if (bgTexture_) {
        builder.addNineSlice(bgTexture_, bgRect_, bgInsets_, Rect(0, 0, size.width, size.height), s);
    }
}

Ptr<Node> Layout::createCloneInstance() const
{
    return Layout::create();
}

void Layout::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const Layout&>(source);
    bgType_ = s.bgType_;
    bgColor_ = s.bgColor_;
    bgOpacity_ = s.bgOpacity_;
    bgTexture_ = s.bgTexture_;
    bgRect_ = s.bgRect_;
    bgInsets_ = s.bgInsets_;
    bgName_ = s.bgName_;
    clipping_ = s.clipping_;
}

} // namespace engine::ui
