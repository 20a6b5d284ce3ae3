#pragma once
// The base of the UI widgets: touch handling with press feedback, enabled and bright states, click and touch
// callbacks, and the relative layout of scene files.
//
// Touch: a touch-enabled widget claims a touch that begins inside its content rectangle while it is visible (with
// every ancestor), enabled, and inside every clipping ancestor (a panel that clips, a scroll view); it then swallows
// it. The widget is highlighted (pressed) while the touch stays inside. The callbacks get BEGAN, MOVED, and ENDED
// when the touch is released inside, or CANCELED when it is released outside or taken over; the click callback runs
// only for ENDED ("a button acts when a touch ends on it"). Inside a scroll view, a touch that moves further than
// a few points becomes a scroll of the view and the widget gets CANCELED.
//
// Lifetime: callbacks run on the UI thread with the widget kept alive during the call, so a callback may remove the
// widget (or its dialog). What a callback captures must stay valid while it is set.
//
// Thread safety: UI thread only.

#include <functional>

#include "engine/EventListener.h"
#include "engine/Node.h"
#include "engine/ui/LayoutParameter.h"

namespace engine::ui {

class ScrollView;

class Widget : public Node
{
public:
    enum class TouchEventType
    {
        BEGAN,
        MOVED,
        ENDED,
        CANCELED,
    };
    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Widget* sender)>;

    static Ptr<Widget> create();

    Widget();
    ~Widget() override;
    bool init() override;

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget ignores touches (and a button shows its disabled picture).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Not bright: drawn dimmed.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    bool isHighlighted() const { return highlighted_; }
    void setSwallowTouches(bool swallow);

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // True when the world point would start a touch on this widget.
    virtual bool hitTest(const Vec2& world) const;
    Vec2 getTouchBeganPosition() const { return touchBegan_; }
    Vec2 getTouchMovePosition() const { return touchMoved_; }
    Vec2 getTouchEndPosition() const { return touchEnded_; }

    // When true the widget takes the size of its picture or text; when false it keeps the size it is given.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }

    void setLayoutParameter(const LayoutParameter& parameter) { layout_ = parameter; }
    const LayoutParameter& getLayoutParameter() const { return layout_; }
    // Places and sizes this widget inside a parent of `parentSize` by its layout parameter.
    void applyLayout(const Size& parentSize);

    // For the scroll view that takes over a drag.
    void cancelTouch();

protected:
    void copySpecialProperties(const Node& source) override;
    Ptr<Node> createCloneInstance() const override;

    // Hooks for subclasses.
    virtual void onPressStateChanged() {}
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // The click: runs the callbacks (subclasses such as the check box act first).
    virtual void releaseUpEvent();
    void sendEvent(TouchEventType type);

    // The visit state a non-bright widget draws with.
    VisitState dimmed(const VisitState& state) const;

    ScrollView* scrollParent() const;
    bool isClippedOut(const Vec2& world) const;

private:
    void setHighlighted(bool highlighted);

    Ptr<EventListenerTouchOneByOne> listener_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    LayoutParameter layout_;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool ignoreSize_ = true;
    bool swallow_ = true;
    bool tracking_ = false;
    bool scrolled_ = false; // a scroll view took the touch over
};

} // namespace engine::ui
