/*
 * Moves an inner container, which holds the view's children, behind the view's clip rectangle. A
 * touch runs through beginDrag(), moveDrag() and endDrag(); the release speed then goes to
 * onDragEnded(), which here starts a deceleration that slides, springs back at the edges and
 * stops. A timed scrollTo() and the wheel move the container too, and a new drag stops a running
 * motion before it takes hold. On each axis the allowed position runs from view size minus
 * container size up to 0; y grows upwards, so the lowest y shows the top of the content.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/ActionEase.h"
#include "engine/Actions.h"
#include "engine/EventListener.h"
#include "engine/FrameLoop.h"
#include "engine/Touch.h"

namespace engine::ui {

namespace {

// Marks the scrollTo() action on the inner container, so that a drag, the wheel or another
// scrollTo() can find and stop it.
constexpr int kScrollActionTag = 0x5C501;
constexpr const char* kMotionKey = "scroll-motion";
// How hard a drag past the edge pulls: `over` points of finger travel show as
// (1 - 1 / (over · c / size + 1)) · size, which starts at c points per point and never reaches the view's size.
constexpr float kRubberCoefficient = 0.55f;
// Samples older than this are of no use to the release speed.
constexpr double kSampleLifetime = 0.5;

float rubber(float over, float size)
{
    if (size <= 0) {
        return 0;
    }
    // With a size of 400, a pull of 100 gives 1 - 1 / (100 · 0.55 / 400 + 1) = 0.121, so about 48
    // points show.
    const float shown = (1.0f - 1.0f / (std::abs(over) * kRubberCoefficient / size + 1.0f)) * size;
    return over < 0 ? -shown : shown;
}

// The finger travel that shows as `shown` points past the edge.
float unrubber(float shown, float size)
{
    if (size <= 0) {
        return 0;
    }
    // The inverse divides by 1 - fraction, which would be 0 for a container shown a full view size
    // past the edge; the cap keeps the result finite.
    const float fraction = std::min(std::abs(shown) / size, 0.99f);
    const float over = (1.0f / (1.0f - fraction) - 1.0f) * size / kRubberCoefficient;
    return shown < 0 ? -over : over;
}

double frameTime()
{
    return FrameLoop::shared().elapsed();
}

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
    // The container goes in as a protected child because addChild() is redirected into it. Until
    // this point inner_ is null, which is why onSizeChanged() checks for it.
    inner_ = Layout::create();
    inner_->setAnchorPoint({0, 0});
    addProtectedChild(inner_);
    setClippingEnabled(true);
    setTouchEnabled(true);
    auto wheel = EventListenerMouse::create();
    wheel->onMouseScroll = [this](const MouseScroll& scroll, Event* event) {
        // While a finger holds the container the wheel is ignored, or the two would fight over its
        // position.
        if (tracking_ || !hitTest(scroll.location)) {
            return;
        }
        // Code reached from onWheel() may release the view; this reference keeps it alive until
        // the handler is done.
        Ptr<Node> keep = shared_from_this();
        // A notch that was not used travels on to other listeners.
        if (onWheel(scroll.delta)) {
            event->stopPropagation();
        }
    };
    addEventListener(wheel);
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
    // Growing the container to at least the view's size means that content smaller than the view
    // has no room to scroll.
    inner_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    if (decelerating_ || dragging_) {
        // The motion (or the finger) brings the container inside the new edges; a jump would cut it short.
        onScrolled();
        return;
    }
    // Setting the same position again clamps it to the new range.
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
    // A view of 100 over a container of 300 allows -200 to 0. The inner min() keeps the lower
    // bound at or below 0, as std::clamp requires, even when the container is smaller than the
    // view.
    return {std::clamp(position.x, std::min(0.0f, view.width - in.width), 0.0f),
            std::clamp(position.y, std::min(0.0f, view.height - in.height), 0.0f)};
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // A direct placement wins over a running deceleration, whose next step would otherwise move
    // the container on. A scrollTo() action is not stopped here; callers that need that do it
    // themselves.
    stopDeceleration();
    inner_->setPosition(clampPosition(position));
    onScrolled();
}

Vec2 ScrollView::getInnerContainerPosition() const
{
    return inner_->getPosition();
}

void ScrollView::jumpToTop()
{
    // The top of the content is at the top of the view when y is view height minus container
    // height, the lowest value allowed.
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
    // Both kinds of motion write the container's position, so both are stopped before a new one
    // starts.
    inner_->stopActionByTag(kScrollActionTag);
    stopDeceleration();
    const Vec2 target = clampPosition(position);
    // Without a duration the end is reported at once, before this call returns.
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
        // Passing the container's own size in again enlarges it if the view has outgrown it, and
        // brings its position back into range.
        setInnerContainerSize(inner_->getContentSize());
    }
}

Vec2 ScrollView::axisMask() const
{
    switch (direction_) {
    case Direction::VERTICAL:
        return {0, 1};
    case Direction::HORIZONTAL:
        return {1, 0};
    case Direction::BOTH:
        return {1, 1};
    case Direction::NONE:
        break;
    }
    return {0, 0};
}

Vec2 ScrollView::rubberBand(const Vec2& position) const
{
    const Size& view = getContentSize();
    const Vec2 inside = clampPosition(position);
    // Inside the range the excess is 0 and the position passes unchanged; the part beyond an edge
    // is damped for each axis by itself.
    return {inside.x + rubber(position.x - inside.x, view.width),
            inside.y + rubber(position.y - inside.y, view.height)};
}

void ScrollView::recordSample(const Vec2& location)
{
    const double now = frameTime();
    std::erase_if(samples_, [now](const Sample& s) { return now - s.time > kSampleLifetime; });
    samples_.push_back({now, location});
}

Vec2 ScrollView::measureVelocity() const
{
    if (samples_.size() < 2) {
        return {};
    }
    const Sample& last = samples_.back();
    std::size_t first = samples_.size() - 1;
    // Walks back to the oldest sample within kVelocityWindow of the last one, so the speed
    // reflects the end of the gesture and not its whole course. 30 points in 0.05 s give 600
    // points per second.
    while (first > 0 && last.time - samples_[first - 1].time <= kVelocityWindow) {
        --first;
    }
    const double dt = last.time - samples_[first].time;
    // Also guards the division below against samples that share one time.
    if (dt < 1e-4) {
        return {}; // the finger rested before it let go
    }
    const Vec2 mask = axisMask();
    const Vec2 moved = last.location - samples_[first].location;
    auto speed = [dt](float distance) {
        return std::clamp(static_cast<float>(distance / dt), -kMaxReleaseSpeed, kMaxReleaseSpeed);
    };
    return {speed(moved.x) * mask.x, speed(moved.y) * mask.y};
}

void ScrollView::beginDrag(Touch* touch)
{
    // Has to be read before the two stops below erase the evidence. endDrag() uses it to let the
    // container settle even if the finger did not drag.
    stoppedMotion_ = decelerating_ || inner_->getActionByTag(kScrollActionTag) != nullptr;
    inner_->stopActionByTag(kScrollActionTag);
    stopDeceleration();
    tracking_ = true;
    dragging_ = false;
    touchStart_ = touch->getLocation();
    // A container caught past an edge is held there: the drag continues from the finger travel that shows it so.
    const Vec2 at = inner_->getPosition();
    const Vec2 inside = clampPosition(at);
    const Size& view = getContentSize();
    innerStart_ = {inside.x + unrubber(at.x - inside.x, view.width), inside.y + unrubber(at.y - inside.y, view.height)};
    velocity_ = {};
    samples_.clear();
    recordSample(touchStart_);
}

bool ScrollView::moveDrag(Touch* touch)
{
    if (!tracking_ || direction_ == Direction::NONE) {
        return false;
    }
    // Samples are taken before the threshold is passed too, so a short flick has enough of them to
    // measure.
    recordSample(touch->getLocation());
    Vec2 delta = touch->getLocation() - touchStart_;
    // The blocked axis is removed before the length is tested, so a sideways move over a vertical
    // view does not start a drag.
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
    // Worked out from the start of the drag rather than added to the current position: that one is
    // already damped past an edge, and adding to it would damp it again.
    inner_->setPosition(rubberBand(innerStart_ + delta));
    onScrolled();
    return true;
}

void ScrollView::endDrag(Touch* touch)
{
    if (!tracking_) {
        return;
    }
    const bool dragged = dragging_;
    if (touch != nullptr) {
        recordSample(touch->getLocation());
    }
    // Must be measured before the samples are cleared. A cancelled touch arrives as null and
    // releases without speed.
    velocity_ = dragged && touch != nullptr ? measureVelocity() : Vec2();
    tracking_ = false;
    // The drag state is reset before onDragEnded(), so what that starts, or a resize it causes, no
    // longer sees a finger on the view.
    dragging_ = false;
    samples_.clear();
    // A touch that only stopped the motion also lets the container settle (back inside, onto a page).
    const bool settle = dragged || stoppedMotion_;
    stoppedMotion_ = false;
    if (settle) {
        onDragEnded();
    }
}

void ScrollView::onDragEnded()
{
    // The default way to settle; PageView overrides this to go to a page instead.
    startDeceleration(velocity_);
}

void ScrollView::startDeceleration(const Vec2& velocity)
{
    stopDeceleration();
    const Vec2 mask = axisMask();
    motion_ = {velocity.x * mask.x, velocity.y * mask.y};
    const Vec2 at = inner_->getPosition();
    // Even without speed a container past an edge needs the motion, because the spring in
    // stepDeceleration() is what brings it back.
    if (std::abs(motion_.x) < kStopSpeed && std::abs(motion_.y) < kStopSpeed && clampPosition(at) == at) {
        motion_ = {};
        return;
    }
    decelerating_ = true;
    // The key lets stopDeceleration() remove this callback by name.
    schedule([this](float dt) { stepDeceleration(dt); }, 0.0f, kMotionKey);
}

void ScrollView::stopDeceleration()
{
    if (decelerating_) {
        decelerating_ = false;
        unschedule(kMotionKey);
    }
    motion_ = {};
}

void ScrollView::stepDeceleration(float dt)
{
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    const Vec2 low(std::min(0.0f, view.width - in.width), std::min(0.0f, view.height - in.height));
    const float damping = 2.0f * std::sqrt(kBounceStiffness); // critical: back to the edge without swinging past
    // The exponential makes the slowing independent of the frame rate: two steps of dt / 2
    // multiply to the same factor as one of dt.
    const float friction = std::exp(-kDeceleration * dt);
    Vec2 at = inner_->getPosition();
    bool moving = false;
    auto step = [&](float& position, float& speed, float lowEdge, float size) {
        // Signed distance past the nearer edge: positive beyond 0, negative below the low edge, 0
        // inside. With a low edge at -200, a position of -210 gives -10.
        const float over = position > 0 ? position : (position < lowEdge ? position - lowEdge : 0.0f);
        if (over == 0) {
            speed *= friction;
            if (std::abs(speed) < kStopSpeed) {
                speed = 0;
            }
            position += speed * dt;
        } else {
            // Past the edge: a spring pulls the container back and eats its speed.
            const float edge = over > 0 ? 0.0f : lowEdge;
            speed += (-kBounceStiffness * over - damping * speed) * dt;
            float next = position + speed * dt;
            // A product of 0 or less means this step reached or crossed the edge: from 10 points
            // outside to 2 points inside gives -20. The container is put exactly on the edge, so
            // it does not swing through; a nearly still one within half a point is put there too.
            if ((next - edge) * over <= 0 || (std::abs(next - edge) < 0.5f && std::abs(speed) < kStopSpeed)) {
                next = edge;
                speed = 0;
            } else if (std::abs(next - edge) > size / 2) {
                next = edge + (over > 0 ? size / 2 : -size / 2); // never further out than half the view
                speed = 0;
            }
            position = next;
        }
        // A slide that has just left the range counts as moving, so that the next step runs and
        // the spring takes over.
        const bool outside = position > 0 || position < lowEdge;
        moving = moving || speed != 0 || outside;
    };
    if (axisMask().x != 0) {
        step(at.x, motion_.x, low.x, view.width);
    }
    if (axisMask().y != 0) {
        step(at.y, motion_.y, low.y, view.height);
    }
    // Written directly, because setInnerContainerPosition() would stop this very motion and clamp
    // away the overshoot.
    inner_->setPosition(at);
    onScrolled();
    if (!moving) {
        stopDeceleration();
    }
}

bool ScrollView::onWheel(const Vec2& notches)
{
    Vec2 step;
    switch (direction_) {
    case Direction::VERTICAL:
        // The container moves against the reading direction: a notch down has a negative y and
        // lifts the container, which shows what lies below.
        step = {0, -notches.y};
        break;
    case Direction::HORIZONTAL:
        // A plain wheel turns a horizontal list too: down goes right.
        step = {notches.x != 0 ? -notches.x : notches.y, 0};
        break;
    case Direction::BOTH:
        step = {-notches.x, -notches.y};
        break;
    case Direction::NONE:
        return false;
    }
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    // The test is for content larger than the view, not for room left that way. At the end of its
    // range the view therefore still uses up the notch.
    const bool canX = step.x != 0 && in.width > view.width;
    const bool canY = step.y != 0 && in.height > view.height;
    if (!canX && !canY) {
        return false; // nothing to scroll that way: a view below may take the wheel
    }
    // The placement below ends a deceleration but not a scrollTo() action, which would go on and
    // overwrite the new position.
    inner_->stopActionByTag(kScrollActionTag);
    const Vec2 to = inner_->getPosition() + Vec2(canX ? step.x : 0.0f, canY ? step.y : 0.0f) * kWheelStep;
    setInnerContainerPosition(to);
    return true;
}

void ScrollView::childTouchBegan(Touch* touch)
{
    // Touches that began on a child join the same drag as those on the view itself.
    beginDrag(touch);
}

bool ScrollView::childTouchMoved(Touch* touch)
{
    return moveDrag(touch);
}

void ScrollView::childTouchEnded(Touch* touch)
{
    endDrag(touch);
}

void ScrollView::childTouchCancelled(Touch* /*touch*/)
{
    // Null stands for a cancelled touch: no release speed, but a drag or a stopped motion still
    // settles.
    endDrag(nullptr);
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

void ScrollView::onTouchEnded(Touch* touch)
{
    endDrag(touch);
}

void ScrollView::onTouchCancelled(Touch* /*touch*/)
{
    endDrag(nullptr);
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
    // The clone already has a container of its own, so that one is sized and filled with copies
    // instead of being replaced.
    inner_->setContentSize(s.inner_->getContentSize());
    for (const auto& child : s.inner_->getChildren()) {
        if (auto copy = child->clone()) {
            // The local z-order is passed along so that copies overlap as the originals do.
            inner_->addChild(copy, child->getLocalZOrder());
        }
    }
    // Set after the size and without clamping, so the clone takes exactly the source's scroll
    // position.
    inner_->setPosition(s.inner_->getPosition());
}

} // namespace engine::ui
