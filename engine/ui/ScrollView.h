#pragma once
// A scrolling panel: its children live in an inner container that may be larger than the view and is dragged
// inside it (vertically, horizontally or both), clipped to the view. A touch that begins on a child widget and then
// moves further than kDragThreshold points scrolls the view; the child gets CANCELED.
//
// Touch scrolling behaves like a touch list: dragged past an edge, the container follows the finger with growing
// resistance (never further than the view's size); released, it keeps the drag's speed and slows down
// (kDeceleration), and where it runs past an edge, or was released past one, it springs back to the edge (the
// bounce). A new touch stops it where it is. The mouse wheel scrolls kWheelStep points per notch at once, inside
// the edges, over the topmost view under the pointer that can scroll that way. All motion advances with the frames
// of the engine's frame loop, so under the manual clock it is the same on every run.
//
// Children added to a scroll view go into its inner container, so getChildren() of the view itself lists none of
// them: use getInnerContainer()->getChildren() (or a list's getItems(), a page view's getPages()).
//
// Thread safety: UI thread only.

#include <vector>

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
    // Points scrolled by one notch of the mouse wheel.
    static constexpr float kWheelStep = 60.0f;
    // The released speed falls by this factor every second (exponentially).
    static constexpr float kDeceleration = 2.5f;
    // Fastest release speed kept, points per second.
    static constexpr float kMaxReleaseSpeed = 5000.0f;
    // Below this speed (points per second) the motion stops.
    static constexpr float kStopSpeed = 12.0f;
    // Stiffness of the spring that pulls the container back to an edge (per second squared; critically damped).
    static constexpr float kBounceStiffness = 160.0f;
    // The release speed is measured over the last moves of the touch within this many seconds.
    static constexpr double kVelocityWindow = 0.1;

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
    // True while a released drag is still moving (or bouncing back).
    bool isDecelerating() const { return decelerating_; }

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

    // Hooks: the view moved (table views load cells); a drag ended (by default the container keeps the drag's
    // speed and bounces at the edges; page views snap to a page instead); a scroll animation ended; the wheel
    // turned over the view (true when it scrolled; by default kWheelStep points per notch).
    virtual void onScrolled() {}
    virtual void onDragEnded();
    virtual void onScrollEnded() {}
    virtual bool onWheel(const Vec2& notches);

    Vec2 clampPosition(const Vec2& position) const;
    Vec2 dragStartPosition() const { return innerStart_; }
    // The touch's speed when it was released (points per second; zero when it rested before the release).
    Vec2 releaseVelocity() const { return velocity_; }
    // True when the touch in progress began by stopping a moving container (it is then no tap); read it before
    // the touch's end is handed on.
    bool touchStoppedMotion() const { return stoppedMotion_; }
    // Starts the released motion with `velocity` (points per second) from where the container is.
    void startDeceleration(const Vec2& velocity);
    void stopDeceleration();

    Ptr<Layout> inner_;

private:
    void beginDrag(Touch* touch);
    bool moveDrag(Touch* touch);
    void endDrag(Touch* touch);
    void recordSample(const Vec2& location);
    Vec2 measureVelocity() const;
    Vec2 rubberBand(const Vec2& position) const;
    void stepDeceleration(float dt);
    Vec2 axisMask() const;

    struct Sample
    {
        double time;
        Vec2 location;
    };

    Direction direction_ = Direction::VERTICAL;
    Vec2 touchStart_;
    Vec2 innerStart_;
    Vec2 velocity_;
    Vec2 motion_; // the speed of the released motion
    std::vector<Sample> samples_;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool stoppedMotion_ = false;
};

} // namespace engine::ui
