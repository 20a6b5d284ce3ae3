#pragma once
// Listeners of touches and keys.
//
// EventListenerTouchOneByOne: each touch is offered to listeners one at a time, topmost node first (the reverse of
// drawing order). A listener claims the touch by returning true from onTouchBegan; it then gets the touch's moves,
// its end or its cancellation. A claiming listener that swallows keeps the touch from every listener below it.
// EventListenerKeyboard: key presses and releases (the back key is KeyCode::Back: Escape on the desktop).
// EventListenerMouse: the mouse wheel (or a touchpad's scroll) over a point, offered topmost first like a touch; the
// listener that scrolls something stops the propagation, so the views below it do not scroll too.
//
// Lifetime: a listener attached to a node lives with the node (Node::addEventListener). The callables run on the UI
// thread; what they capture must stay valid while the listener is attached (capturing the node itself, raw, is safe).
//
// Thread safety: UI thread only.

#include <functional>

#include "engine/Geometry.h"
#include "engine/Ptr.h"

namespace engine {

class Node;
class Touch;

// The event handed to a listener, valid during the call.
class Event
{
public:
    // The node whose listener is being called.
    Node* getCurrentTarget() const { return target_; }
    void setCurrentTarget(Node* node) { target_ = node; }
    // No listener after this one gets the event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Node* target_ = nullptr;
    bool stopped_ = false;
};

enum class KeyCode
{
    None,
    Back, // the host's back key; Escape on the desktop
    Menu,
    Enter,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Other,
};

class EventListener
{
public:
    enum class Type
    {
        TouchOneByOne,
        Keyboard,
        Mouse,
    };

    virtual ~EventListener() = default;
    Type getType() const { return type_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The node it belongs to (none for fixed-priority listeners).
    Node* getOwner() const { return owner_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    Node* owner_ = nullptr;
    int fixedPriority_ = 0;
    bool registered_ = false;
};

class EventListenerTouchOneByOne : public EventListener
{
public:
    static Ptr<EventListenerTouchOneByOne> create() { return std::make_shared<EventListenerTouchOneByOne>(); }
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener
{
public:
    static Ptr<EventListenerKeyboard> create() { return std::make_shared<EventListenerKeyboard>(); }
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

// One turn of the wheel: where the pointer is (design points) and by how much, in wheel notches (fractions from a
// touchpad): x > 0 to the right, y > 0 away from the user (up).
struct MouseScroll
{
    Vec2 location;
    Vec2 delta;
};

class EventListenerMouse : public EventListener
{
public:
    static Ptr<EventListenerMouse> create() { return std::make_shared<EventListenerMouse>(); }
    EventListenerMouse() : EventListener(Type::Mouse) {}

    std::function<void(const MouseScroll&, Event*)> onMouseScroll;
};

} // namespace engine
