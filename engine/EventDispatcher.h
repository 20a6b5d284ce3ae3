#pragma once
// Delivers touches and keys to listeners.
//
// Order for a touch that begins: fixed-priority listeners below 0 (lowest first), then the listeners of nodes by
// their place in the scene graph, topmost first (the last drawn is asked first), then fixed-priority listeners above
// 0. A node's listener is asked only while the node is in the running scene and not paused. Touches are not
// delivered while a scene transition runs.
//
// Ownership: the dispatcher holds every listener; a node's listeners are dropped when the node is destroyed. A
// listener removed during a dispatch is not called again, not even later in the same dispatch.
//
// Thread safety: UI thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/EventListener.h"
#include "engine/Geometry.h"
#include "engine/Touch.h"

namespace engine {

class Node;

class EventDispatcher
{
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(const Ptr<EventListener>& listener, Node* node);
    // priority must not be 0 (that is the scene graph's place).
    void addEventListenerWithFixedPriority(const Ptr<EventListener>& listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForNode(Node* node);
    void removeAllEventListeners();
    std::size_t listenerCount() const;

    // The root whose nodes' listeners are asked (the running scene); set by the director.
    void setRoot(Node* root) { root_ = root; }
    // While blocked (a transition runs), touches go nowhere; touches in progress are cancelled.
    void setTouchesBlocked(bool blocked);

    void dispatchTouchBegan(int id, const Vec2& location);
    void dispatchTouchMoved(int id, const Vec2& location);
    void dispatchTouchEnded(int id, const Vec2& location);
    void dispatchTouchCancelled(int id);
    void dispatchKey(KeyCode key, bool pressed);
    // The wheel turned over `location`: offered topmost first until a listener stops the propagation.
    void dispatchMouseScroll(const Vec2& location, const Vec2& delta);

    // True while a touch of that id is down.
    bool isTouchActive(int id) const { return touches_.count(id) != 0; }

private:
    struct ActiveTouch
    {
        std::unique_ptr<Touch> touch;
        std::vector<WeakPtr<EventListener>> claimers;
    };

    std::vector<Ptr<EventListener>> collect(EventListener::Type type) const;
    void collectFromTree(Node* node, EventListener::Type type, std::vector<Ptr<EventListener>>& out) const;
    static bool eligible(const EventListener& listener);
    void finishTouch(int id, bool cancelled, const Vec2* location);

    std::unordered_map<const Node*, std::vector<Ptr<EventListener>>> byNode_;
    std::multimap<int, Ptr<EventListener>> fixed_;
    std::map<int, ActiveTouch> touches_;
    Node* root_ = nullptr;
    bool blocked_ = false;
};

} // namespace engine
