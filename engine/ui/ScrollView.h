#pragma once
// A scrolling panel: its children live in an inner container that may be larger than the view and is dragged
// inside it (vertically, horizontally or both), clipped to the view. The inner container is never dragged past its
// edges. A touch that begins on a child widget and then moves further than kDragThreshold points scrolls the view;
// the child gets CANCELED.
//
// Children added to a scroll view go into its inner container, so getChildren() of the view itself lists none of
// them: use getInnerContainer()->getChildren() (or a list's getItems(), a page view's getPages()).
//
// Thread safety: UI thread only.

#include "engine/ui/Layout.h"

namespace engine::ui {

class ScrollView : public Layout
{
public:
    enum class Direction
    {
        NONE,
        VERTICAL,
        HORIZONTAL,
        BOTH,
    };

    // Points a touch must move before it becomes a scroll.
    static constexpr float kDragThreshold = 8.0f;

    static Ptr<ScrollView> create();
    bool init() override;

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    Layout* getInnerContainer() const { return inner_.get(); }
    // Never smaller than the view.
    void setInnerContainerSize(const Size& size);
    Size getInnerContainerSize() const;
    // The inner container's bottom-left corner in the view, kept inside the allowed range.
    void setInnerContainerPosition(const Vec2& position);
    Vec2 getInnerContainerPosition() const;
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // Moves the inner container to `position` over `seconds` (0: at once).
    void scrollTo(const Vec2& position, float seconds);
    bool isDragging() const { return dragging_; }

    void addChild(const Ptr<Node>& child) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren(bool cleanup = true) override;

    // A touch that began on a child widget. childTouchMoved returns true once the touch is a scroll.
    void childTouchBegan(Touch* touch);
    bool childTouchMoved(Touch* touch);
    void childTouchEnded(Touch* touch);
    void childTouchCancelled(Touch* touch);

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onSizeChanged() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    // Hooks: the view moved (table views load cells); a drag ended (page views snap to a page); a scroll animation
    // ended.
    virtual void onScrolled() {}
    virtual void onDragEnded() {}
    virtual void onScrollEnded() {}

    Vec2 clampPosition(const Vec2& position) const;
    Vec2 dragStartPosition() const { return innerStart_; }

    Ptr<Layout> inner_;

private:
    void beginDrag(Touch* touch);
    bool moveDrag(Touch* touch);
    void endDrag();

    Direction direction_ = Direction::VERTICAL;
    Vec2 touchStart_;
    Vec2 innerStart_;
    bool tracking_ = false;
    bool dragging_ = false;
};

} // namespace engine::ui
