/*
 * Turns raw touches into press feedback, touch events and clicks, and places a widget inside its
 * parent by its layout parameter. A touch that passes hitTest in onTouchBegan sets tracking_;
 * without that flag the move, end and cancel handlers send nothing. The nearest scroll view above
 * the widget follows the touch too and can take it over, which sets scrolled_ and ends the
 * widget's own events. Changes of pressed, enabled or bright state reach subclasses through
 * onPressStateChanged. init must run before touches can arrive, since it creates the listener.
 */
#include "engine/ui/Widget.h"

#include <cmath>

#include "engine/Touch.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

Ptr<Widget> Widget::create()
{
    return makeInit<Widget>();
}

Widget::Widget()
{
    setAnchorPoint({0.5f, 0.5f});
}

Widget::~Widget() = default;

bool Widget::init()
{
    if (!Node::init()) {
        return false;
    }
    listener_ = EventListenerTouchOneByOne::create();
    // The setters only store their flags while listener_ is null, so values chosen before init are
    // applied here.
    listener_->setSwallowTouches(swallow_);
    listener_->setEnabled(touchEnabled_);
    // The listener belongs to this widget and goes with it; raw `this` is safe here.
    listener_->onTouchBegan = [this](Touch* touch, Event*) {
        Ptr<Node> keep = shared_from_this();
        return onTouchBegan(touch);
    };
    listener_->onTouchMoved = [this](Touch* touch, Event*) {
        Ptr<Node> keep = shared_from_this();
        onTouchMoved(touch);
    };
    listener_->onTouchEnded = [this](Touch* touch, Event*) {
        Ptr<Node> keep = shared_from_this();
        onTouchEnded(touch);
    };
    listener_->onTouchCancelled = [this](Touch* touch, Event*) {
        // The reference must outlast the whole handler, not just the callback: onTouchCancelled
        // still writes scrolled_ after sending CANCELED.
        Ptr<Node> keep = shared_from_this();
        onTouchCancelled(touch);
    };
    addEventListener(listener_);
    return true;
}

void Widget::setTouchEnabled(bool enabled)
{
    touchEnabled_ = enabled;
    if (listener_) {
        listener_->setEnabled(enabled);
    }
}

void Widget::setEnabled(bool enabled)
{
    if (enabled_ == enabled) {
        return;
    }
    // Stored before the highlight is cleared, so the onPressStateChanged call made from
    // setHighlighted already sees the new value.
    enabled_ = enabled;
    if (!enabled) {
        setHighlighted(false);
    }
    onPressStateChanged();
    markSceneChanged();
}

void Widget::setBright(bool bright)
{
    if (bright_ != bright) {
        bright_ = bright;
        onPressStateChanged();
        markSceneChanged();
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    swallow_ = swallow;
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        onPressStateChanged();
        markSceneChanged();
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    ignoreSize_ = ignore;
}

// Walks upwards and stops at the first match, so with nested scroll views the innermost one gets
// the touch. Returns null when there is none.
ScrollView* Widget::scrollParent() const
{
    for (Node* p = getParent(); p != nullptr; p = p->getParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(p)) {
            return scroll;
        }
    }
    return nullptr;
}

bool Widget::isClippedOut(const Vec2& world) const
{
    for (Node* p = getParent(); p != nullptr; p = p->getParent()) {
        auto* layout = dynamic_cast<Layout*>(p);
        if (layout != nullptr && layout->isClippingEnabled()) {
            // The point is converted into each clipping layout's own space, because their
            // positions and scales differ. Missing a single one is enough to reject the touch.
            const Vec2 local = layout->convertToNodeSpace(world);
            const Size& size = layout->getContentSize();
            if (!Rect(0, 0, size.width, size.height).containsPoint(local)) {
                return true;
            }
        }
    }
    return false;
}

bool Widget::hitTest(const Vec2& world) const
{
    if (!touchEnabled_ || !enabled_ || !isVisibleInTree()) {
        return false;
    }
    const Vec2 local = convertToNodeSpace(world);
    const Size& size = getContentSize();
    if (!Rect(0, 0, size.width, size.height).containsPoint(local)) {
        return false;
    }
    return !isClippedOut(world);
}

void Widget::sendEvent(TouchEventType type)
{
    if (touchCallback_) {
        auto callback = touchCallback_; // the callback may replace itself
        callback(this, type);
    }
}

bool Widget::onTouchBegan(Touch* touch)
{
    touchBegan_ = touch->getLocation();
    if (!hitTest(touchBegan_)) {
        return false;
    }
    tracking_ = true;
    // Reset here because cancelTouch leaves it as it was; a stale true would send this touch's
    // moves straight to the scroll view.
    scrolled_ = false;
    setHighlighted(true);
    if (ScrollView* scroll = scrollParent()) {
        scroll->childTouchBegan(touch);
    }
    sendEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch)
{
    touchMoved_ = touch->getLocation();
    if (!tracking_) {
        return;
    }
    if (ScrollView* scroll = scrollParent()) {
        if (scrolled_) {
            // The view still needs the remaining moves to keep scrolling, while the widget,
            // already sent CANCELED, reports nothing more.
            scroll->childTouchMoved(touch);
            return;
        }
        if (scroll->childTouchMoved(touch)) {
            // The view scrolls now; this widget is out of the touch.
            scrolled_ = true;
            setHighlighted(false);
            sendEvent(TouchEventType::CANCELED);
            return;
        }
    }
    const Vec2 local = convertToNodeSpace(touchMoved_);
    const Size& size = getContentSize();
    // Recomputed on every move, so sliding out releases the pressed look and sliding back in
    // restores it. onTouchEnded relies on this flag to tell a click from a cancel.
    setHighlighted(Rect(0, 0, size.width, size.height).containsPoint(local));
    sendEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch)
{
    touchEnded_ = touch->getLocation();
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    ScrollView* scroll = scrollParent();
    if (scroll != nullptr) {
        scroll->childTouchEnded(touch);
    }
    // CANCELED went out when the view took over, so the end of a scroll sends no second event and
    // no click.
    if (scrolled_) {
        scrolled_ = false;
        return;
    }
    // Read before setHighlighted clears it. The separate enabled_ test covers a widget disabled
    // during the touch and highlighted again by a later move.
    const bool inside = highlighted_;
    setHighlighted(false);
    if (inside && enabled_) {
        releaseUpEvent();
    } else {
        sendEvent(TouchEventType::CANCELED);
    }
}

void Widget::onTouchCancelled(Touch* touch)
{
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    setHighlighted(false);
    if (ScrollView* scroll = scrollParent()) {
        scroll->childTouchCancelled(touch);
    }
    if (!scrolled_) {
        sendEvent(TouchEventType::CANCELED);
    }
    scrolled_ = false;
}

void Widget::cancelTouch()
{
    if (tracking_) {
        // With tracking_ off, the later move, end or cancel of this touch is ignored, so no click
        // can follow.
        tracking_ = false;
        setHighlighted(false);
        sendEvent(TouchEventType::CANCELED);
    }
}

void Widget::releaseUpEvent()
{
    sendEvent(TouchEventType::ENDED);
    // Tested after ENDED has been sent, so a touch callback that sets or clears the click callback
    // affects this same release.
    if (clickCallback_) {
        auto callback = clickCallback_;
        callback(this);
    }
}

VisitState Widget::dimmed(const VisitState& state) const
{
    if (bright_) {
        return state;
    }
    // Dims a copy; the caller's state stays unchanged for whatever else is drawn with it.
    VisitState dim = state;
    dim.color = state.color * Color3B(128, 128, 128);
    return dim;
}

void Widget::applyLayout(const Size& parentSize)
{
    if (layout_.empty()) {
        return;
    }
    Size size = getContentSize();
    // Content size is unscaled while the parent's size is not, so sizes are divided by the scale.
    // Mirrored widgets need the absolute value, and a scale near zero counts as 1 to avoid
    // dividing by zero.
    const float sx = std::fabs(getScaleX()) > 1e-6f ? std::fabs(getScaleX()) : 1.0f;
    const float sy = std::fabs(getScaleY()) > 1e-6f ? std::fabs(getScaleY()) : 1.0f;
    if (layout_.percentWidth > 0) {
        // For a parent 800 wide, percentWidth 0.5 and scale 2, the content width is 200, which
        // covers 400 in the parent.
        size.width = parentSize.width * layout_.percentWidth / sx;
    }
    if (layout_.percentHeight > 0) {
        size.height = parentSize.height * layout_.percentHeight / sy;
    }
    if (layout_.horizontal == LayoutParameter::Horizontal::Stretch) {
        // Runs after the percent size and overrides it. Margins wider than the parent give 0, not
        // a negative size.
        size.width = std::max(0.0f, (parentSize.width - layout_.left - layout_.right) / sx);
    }
    if (layout_.vertical == LayoutParameter::Vertical::Stretch) {
        size.height = std::max(0.0f, (parentSize.height - layout_.bottom - layout_.top) / sy);
    }
    if (!(size == getContentSize())) {
        // Switched off first, so that the widget keeps the size given next instead of that of its
        // picture or text.
        ignoreContentAdaptWithSize(false);
        setContentSize(size);
    }
    const float boxW = size.width * sx, boxH = size.height * sy;
    const Vec2 a = getAnchorPoint();
    Vec2 pos = getPosition();
    switch (layout_.horizontal) {
    case LayoutParameter::Horizontal::Left:
    case LayoutParameter::Horizontal::Stretch:
        pos.x = layout_.left + a.x * boxW;
        break;
    case LayoutParameter::Horizontal::Right:
        // Position refers to the anchor point, hence the anchor's share of the box: parent 800,
        // right margin 10, box 100 and anchor 0.5 give 740.
        pos.x = parentSize.width - layout_.right - (1.0f - a.x) * boxW;
        break;
    case LayoutParameter::Horizontal::Center:
        pos.x = parentSize.width / 2 + layout_.offsetX + (a.x - 0.5f) * boxW;
        break;
    case LayoutParameter::Horizontal::Percent:
        // Puts the anchor point itself at the fraction; the box size plays no part.
        pos.x = parentSize.width * layout_.percentX;
        break;
    case LayoutParameter::Horizontal::None:
        break;
    }
    switch (layout_.vertical) {
    case LayoutParameter::Vertical::Bottom:
    case LayoutParameter::Vertical::Stretch:
        pos.y = layout_.bottom + a.y * boxH;
        break;
    case LayoutParameter::Vertical::Top:
        pos.y = parentSize.height - layout_.top - (1.0f - a.y) * boxH;
        break;
    case LayoutParameter::Vertical::Center:
        pos.y = parentSize.height / 2 + layout_.offsetY + (a.y - 0.5f) * boxH;
        break;
    case LayoutParameter::Vertical::Percent:
        pos.y = parentSize.height * layout_.percentY;
        break;
    case LayoutParameter::Vertical::None:
        break;
    }
    setPosition(pos);
}

Ptr<Node> Widget::createCloneInstance() const
{
    return Widget::create();
}

void Widget::copySpecialProperties(const Node& source)
{
    const auto* s = dynamic_cast<const Widget*>(&source);
    if (s == nullptr) {
        return;
    }
    setTouchEnabled(s->touchEnabled_);
    // Assigned directly, so the hook runs once at the end with the copied fields in place. Touch
    // and swallow use their setters because the listener must follow them. Callbacks and the
    // pressed state are not copied.
    enabled_ = s->enabled_;
    bright_ = s->bright_;
    ignoreSize_ = s->ignoreSize_;
    layout_ = s->layout_;
    setSwallowTouches(s->swallow_);
    onPressStateChanged();
}

} // namespace engine::ui
