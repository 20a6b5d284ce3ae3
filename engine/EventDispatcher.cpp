/*
 * Keeps input listeners in two tables, one by owning node and one by fixed priority, and delivers
 * touches, keys and scrolls to them. A new touch, a key or a scroll first collects the matching
 * listeners into one ordered list, then checks each one again just before calling it. A touch is
 * remembered only if some listener claims it, and its moves and its end go straight to those
 * claimers without a new search. The registered_ flag on a listener mirrors its place in the
 * tables, so the code that adds or removes must change both.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

// Asked right before each callback, not while collecting, because an earlier callback may have
// removed or disabled the listener or paused its node. A listener without an owner needs only to
// be registered and enabled.
bool EventDispatcher::eligible(const EventListener& listener)
{
    if (!listener.registered_ || !listener.isEnabled()) {
        return false;
    }
    const Node* owner = listener.owner_;
    return owner == nullptr || (owner->isRunning() && !owner->isPaused());
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(const Ptr<EventListener>& listener, Node* node)
{
    if (!listener || node == nullptr || listener->registered_) {
        return;
    }
    // A set owner_ also tells removeEventListener to look in byNode_, while a null one sends it to
    // fixed_.
    listener->owner_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    byNode_[node].push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(const Ptr<EventListener>& listener, int priority)
{
    // Priority 0 is refused because collect() takes only negative and positive priorities from
    // this table, so such a listener would never be called. One that is already registered has to
    // be removed before it can be added again.
    if (!listener || priority == 0 || listener->registered_) {
        return;
    }
    listener->owner_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    fixed_.emplace(priority, listener);
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener == nullptr || !listener->registered_) {
        return;
    }
    // A dispatch in progress may still hold this listener in its collected list, and the cleared
    // flag makes eligible() skip it there.
    listener->registered_ = false;
    if (listener->owner_ != nullptr) {
        auto it = byNode_.find(listener->owner_);
        if (it != byNode_.end()) {
            auto& list = it->second;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [listener](const Ptr<EventListener>& l) { return l.get() == listener; }),
                       list.end());
            if (list.empty()) {
                byNode_.erase(it);
            }
        }
        listener->owner_ = nullptr;
        return;
    }
    for (auto it = fixed_.begin(); it != fixed_.end(); ++it) {
        if (it->second.get() == listener) {
            fixed_.erase(it);
            break;
        }
    }
}

void EventDispatcher::removeEventListenersForNode(Node* node)
{
    auto it = byNode_.find(node);
    if (it == byNode_.end()) {
        return;
    }
    // Resetting both fields lets the listeners be registered again later, on this node or another.
    for (auto& l : it->second) {
        l->registered_ = false;
        l->owner_ = nullptr;
    }
    byNode_.erase(it);
}

void EventDispatcher::removeAllEventListeners()
{
    for (auto& [node, list] : byNode_) {
        for (auto& l : list) {
            l->registered_ = false;
            l->owner_ = nullptr;
        }
    }
    byNode_.clear();
    for (auto& [priority, l] : fixed_) {
        l->registered_ = false;
    }
    fixed_.clear();
    // Active touches are forgotten without a cancel callback, and later moves or ends with their
    // ids find no entry and do nothing.
    touches_.clear();
}

std::size_t EventDispatcher::listenerCount() const
{
    std::size_t n = fixed_.size();
    for (const auto& [node, list] : byNode_) {
        n += list.size();
    }
    return n;
}

// Both child lists must already be in ascending z order, since each of the first two loops stops
// at the first child that is not below zero. With children at -1 and 2 and protected children at
// -1 and 0, the visit goes child -1, protected -1, the node, protected 0, child 2.
void EventDispatcher::collectFromTree(Node* node, EventListener::Type type, std::vector<Ptr<EventListener>>& out) const
{
    // Drawing order: children below zero, protected children below zero, the node, the rest.
    const auto& children = node->getChildren();
    const auto& prot = node->getProtectedChildren();
    std::size_t i = 0, j = 0;
    while (i < children.size() && children[i]->getLocalZOrder() < 0) {
        collectFromTree(children[i++].get(), type, out);
    }
    while (j < prot.size() && prot[j]->getLocalZOrder() < 0) {
        collectFromTree(prot[j++].get(), type, out);
    }
    if (node->hasEventListeners()) {
        auto it = byNode_.find(node);
        if (it != byNode_.end()) {
            for (const auto& l : it->second) {
                if (l->getType() == type) {
                    out.push_back(l);
                }
            }
        }
    }
    while (j < prot.size()) {
        collectFromTree(prot[j++].get(), type, out);
    }
    while (i < children.size()) {
        collectFromTree(children[i++].get(), type, out);
    }
}

// Negative priorities come before the scene and positive ones after it. The result is a separate
// list, so callbacks may add or remove listeners while it is walked; one added meanwhile waits for
// the next event.
std::vector<Ptr<EventListener>> EventDispatcher::collect(EventListener::Type type) const
{
    std::vector<Ptr<EventListener>> ordered;
    for (const auto& [priority, l] : fixed_) {
        if (priority < 0 && l->getType() == type) {
            ordered.push_back(l);
        }
    }
    // Without a root, listeners that belong to nodes are left out and only those with fixed
    // priority are collected.
    if (root_ != nullptr) {
        std::vector<Ptr<EventListener>> graph;
        collectFromTree(root_, type, graph);
        // Topmost first: the reverse of drawing order.
        ordered.insert(ordered.end(), graph.rbegin(), graph.rend());
    }
    for (const auto& [priority, l] : fixed_) {
        if (priority > 0 && l->getType() == type) {
            ordered.push_back(l);
        }
    }
    return ordered;
}

void EventDispatcher::setTouchesBlocked(bool blocked)
{
    // The flag is set before the cancels, so a touch that one of their callbacks tries to begin is
    // already refused.
    blocked_ = blocked;
    if (blocked) {
        // The ids are copied because each cancel erases its entry from touches_. An id that a
        // callback has finished in the meantime is simply not found.
        std::vector<int> ids;
        for (const auto& [id, t] : touches_) {
            ids.push_back(id);
        }
        for (int id : ids) {
            dispatchTouchCancelled(id);
        }
    }
}

void EventDispatcher::dispatchTouchBegan(int id, const Vec2& location)
{
    if (blocked_) {
        return;
    }
    if (touches_.count(id) != 0) {
        dispatchTouchCancelled(id); // a lost release: the old touch ends before the new one begins
    }
    ActiveTouch active;
    // The Touch lives on the heap, so the plain pointer taken below stays valid when the record is
    // moved into touches_.
    active.touch = std::make_unique<Touch>(id, location);
    Touch* touch = active.touch.get();
    const auto listeners = collect(EventListener::Type::TouchOneByOne);
    for (const auto& l : listeners) {
        if (!eligible(*l)) {
            continue;
        }
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!tl->onTouchBegan) {
            continue;
        }
        Event event;
        event.setCurrentTarget(l->getOwner());
        auto fn = tl->onTouchBegan; // the listener may be removed by its own callback
        const bool claimed = fn(touch, &event);
        // Claiming alone does not stop the search. If A claims without swallowing and B beneath it
        // claims and swallows, both follow the touch and whatever lies beneath B is not asked.
        // Swallowing counts only together with a claim, while a stopped event ends the search
        // either way.
        if (claimed) {
            active.claimers.push_back(l);
            if (tl->isSwallowTouches()) {
                break;
            }
        }
        if (event.isStopped()) {
            break;
        }
    }
    // An unclaimed touch is not stored, so its moves and its end return at the lookup.
    if (!active.claimers.empty()) {
        touches_[id] = std::move(active);
    }
}

void EventDispatcher::dispatchTouchMoved(int id, const Vec2& location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        return;
    }
    it->second.touch->moveTo(location);
    // Copies: a callback may end the touch or remove listeners.
    auto claimers = it->second.claimers;
    Touch* touch = it->second.touch.get();
    // Claimers are held weakly: a touch does not keep a listener alive, and one that has gone is
    // passed over.
    for (const auto& weak : claimers) {
        auto l = weak.lock();
        if (!l || !eligible(*l)) {
            continue;
        }
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (tl->onTouchMoved) {
            Event event;
            event.setCurrentTarget(l->getOwner());
            auto fn = tl->onTouchMoved;
            fn(touch, &event);
        }
        // The entry in touches_ owns the Touch, so the pointer must not be used once the entry is
        // gone.
        if (touches_.find(id) == touches_.end()) {
            return; // ended by a callback
        }
    }
}

void EventDispatcher::finishTouch(int id, bool cancelled, const Vec2* location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        return;
    }
    // The record is taken out of the table before any callback runs. A callback that ends the same
    // id again then finds nothing, one may begin a new touch under that id, and the old Touch
    // lives until this method returns.
    ActiveTouch active = std::move(it->second);
    touches_.erase(it);
    // A cancel brings no location, so the touch keeps its last known point.
    if (location != nullptr) {
        active.touch->moveTo(*location);
    }
    for (const auto& weak : active.claimers) {
        auto l = weak.lock();
        // A claimer that is disabled, removed or paused by now hears neither the end nor the
        // cancel.
        if (!l || !eligible(*l)) {
            continue;
        }
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        auto fn = cancelled ? tl->onTouchCancelled : tl->onTouchEnded;
        if (fn) {
            Event event;
            event.setCurrentTarget(l->getOwner());
            fn(active.touch.get(), &event);
        }
    }
}

void EventDispatcher::dispatchTouchEnded(int id, const Vec2& location)
{
    finishTouch(id, false, &location);
}

void EventDispatcher::dispatchTouchCancelled(int id)
{
    finishTouch(id, true, nullptr);
}

// Keys are delivered even while touches are blocked. There is no claiming here: each eligible
// listener is called in turn until one stops the event.
void EventDispatcher::dispatchKey(KeyCode key, bool pressed)
{
    const auto listeners = collect(EventListener::Type::Keyboard);
    for (const auto& l : listeners) {
        if (!eligible(*l)) {
            continue;
        }
        auto* kl = static_cast<EventListenerKeyboard*>(l.get());
        auto fn = pressed ? kl->onKeyPressed : kl->onKeyReleased;
        if (!fn) {
            continue;
        }
        Event event;
        event.setCurrentTarget(l->getOwner());
        fn(key, &event);
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::dispatchMouseScroll(const Vec2& location, const Vec2& delta)
{
    if (blocked_) {
        return;
    }
    // The location is only passed along. No hit test is made, so a listener must decide for itself
    // whether the scroll concerns it, and stop the event to keep it from the listeners after it.
    const MouseScroll scroll{location, delta};
    const auto listeners = collect(EventListener::Type::Mouse);
    for (const auto& l : listeners) {
        if (!eligible(*l)) {
            continue;
        }
        auto* ml = static_cast<EventListenerMouse*>(l.get());
        auto fn = ml->onMouseScroll;
        if (!fn) {
            continue;
        }
        Event event;
        event.setCurrentTarget(l->getOwner());
        fn(scroll, &event);
        if (event.isStopped()) {
            break;
        }
    }
}

} // namespace engine
