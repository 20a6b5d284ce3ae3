#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/ActionEase.h"
#include "engine/Actions.h"
#include "engine/Touch.h"

namespace engine::ui {

namespace {
constexpr int kScrollActionTag = 0x5C501;
} // namespace

Ptr<ScrollView> ScrollView::create()
{
    return makeInit<ScrollView>();
}

bool ScrollView::init()
{
    if (!Layout::init()) {
        return false;
    }
    inner_ = Layout::create();
    inner_->setAnchorPoint({0, 0});
    addProtectedChild(inner_);
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

void ScrollView::addChild(const Ptr<Node>& child)
{
    inner_->addChild(child);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    inner_->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren(bool cleanup)
{
    inner_->removeAllChildren(cleanup);
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size& view = getContentSize();
    inner_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    setInnerContainerPosition(inner_->getPosition());
}

Size ScrollView::getInnerContainerSize() const
{
    return inner_->getContentSize();
}

Vec2 ScrollView::clampPosition(const Vec2& position) const
{
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    return {std::clamp(position.x, std::min(0.0f, view.width - in.width), 0.0f),
            std::clamp(position.y, std::min(0.0f, view.height - in.height), 0.0f)};
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    inner_->setPosition(clampPosition(position));
    onScrolled();
}

Vec2 ScrollView::getInnerContainerPosition() const
{
    return inner_->getPosition();
}

void ScrollView::jumpToTop()
{
    setInnerContainerPosition({inner_->getPositionX(), getContentSize().height - inner_->getContentSize().height});
}

void ScrollView::jumpToBottom()
{
    setInnerContainerPosition({inner_->getPositionX(), 0});
}

void ScrollView::jumpToLeft()
{
    setInnerContainerPosition({0, inner_->getPositionY()});
}

void ScrollView::jumpToRight()
{
    setInnerContainerPosition({getContentSize().width - inner_->getContentSize().width, inner_->getPositionY()});
}

void ScrollView::scrollTo(const Vec2& position, float seconds)
{
    inner_->stopActionByTag(kScrollActionTag);
    const Vec2 target = clampPosition(position);
    if (seconds <= 0) {
        setInnerContainerPosition(target);
        onScrollEnded();
        return;
    }
    // The action keeps the inner container alive, not the view: the end call reaches the view only if it lives.
    WeakPtr<Node> weak = weak_from_this();
    auto move = Sequence::create({EaseOut::create(MoveTo::create(seconds, target), 2.0f), CallFunc::create([weak] {
                                      if (auto view = std::static_pointer_cast<ScrollView>(weak.lock())) {
                                          view->onScrolled();
                                          view->onScrollEnded();
                                      }
                                  })});
    move->setTag(kScrollActionTag);
    inner_->runAction(move);
}

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    if (inner_) {
        setInnerContainerSize(inner_->getContentSize());
    }
}

void ScrollView::beginDrag(Touch* touch)
{
    inner_->stopActionByTag(kScrollActionTag);
    tracking_ = true;
    dragging_ = false;
    touchStart_ = touch->getLocation();
    innerStart_ = inner_->getPosition();
}

bool ScrollView::moveDrag(Touch* touch)
{
    if (!tracking_ || direction_ == Direction::NONE) {
        return false;
    }
    Vec2 delta = touch->getLocation() - touchStart_;
    if (direction_ == Direction::VERTICAL) {
        delta.x = 0;
    } else if (direction_ == Direction::HORIZONTAL) {
        delta.y = 0;
    }
    if (!dragging_) {
        if (delta.length() <= kDragThreshold) {
            return false;
        }
        dragging_ = true;
    }
    setInnerContainerPosition(innerStart_ + delta);
    return true;
}

void ScrollView::endDrag()
{
    const bool dragged = dragging_;
    tracking_ = false;
    dragging_ = false;
    if (dragged) {
        onDragEnded();
    }
}

void ScrollView::childTouchBegan(Touch* touch)
{
    beginDrag(touch);
}

bool ScrollView::childTouchMoved(Touch* touch)
{
    return moveDrag(touch);
}

void ScrollView::childTouchEnded(Touch* /*touch*/)
{
    endDrag();
}

void ScrollView::childTouchCancelled(Touch* /*touch*/)
{
    endDrag();
}

bool ScrollView::onTouchBegan(Touch* touch)
{
    if (!hitTest(touch->getLocation())) {
        return false;
    }
    beginDrag(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch)
{
    moveDrag(touch);
}

void ScrollView::onTouchEnded(Touch* /*touch*/)
{
    endDrag();
}

void ScrollView::onTouchCancelled(Touch* /*touch*/)
{
    endDrag();
}

Ptr<Node> ScrollView::createCloneInstance() const
{
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(const Node& source)
{
    Layout::copySpecialProperties(source);
    const auto& s = static_cast<const ScrollView&>(source);
    direction_ = s.direction_;
    setClippingEnabled(true);
    inner_->setContentSize(s.inner_->getContentSize());
    for (const auto& child : s.inner_->getChildren()) {
        if (auto copy = child->clone()) {
            inner_->addChild(copy, child->getLocalZOrder());
        }
    }
    inner_->setPosition(s.inner_->getPosition());
}

} // namespace engine::ui
