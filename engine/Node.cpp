/*
 * Keeps a tree of nodes and turns it into drawing, lifecycle calls and timed work. Parents own
 * their children and children point back with a raw pointer, so every change of the tree updates
 * both sides. Setters that change what is drawn raise a shared revision counter, and a visit then
 * walks the tree top down, combining transform, opacity and colour on the way. Actions, timers and
 * listeners live in shared managers, which this code calls with the node as target, owner or key.
 * Both child lists must stay sorted, because insertion and drawing rely on it.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/QMLog.h"
#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"

namespace engine {

namespace {

// Shared by all nodes: two equal readings mean that nothing was marked as changed in between. It
// is a plain integer without locking, so it relies on the UI-thread rule.
std::uint64_t g_revision = 1;
// Raised before each use, so the first child added gets 1. One counter serves all parents; only
// the order of the numbers matters, not gaps between them.
std::uint64_t g_arrival = 0;

Scheduler& scheduler()
{
    return FrameLoop::shared().scheduler();
}

} // namespace

void Node::markSceneChanged()
{
    ++g_revision;
}

std::uint64_t Node::sceneRevision()
{
    return g_revision;
}

Ptr<Node> Node::create()
{
    return makeInit<Node>();
}

Node::Node() = default;

Node::~Node()
{
    // The flag spares nodes that never had a listener the trip to the director and its dispatcher.
    if (hasListeners_) {
        Director::getInstance()->getEventDispatcher()->removeEventListenersForNode(this);
    }
    // A child may outlive this node when someone else also holds it. Its back pointer does not
    // own, so it would dangle if it were not cleared here.
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
    for (auto& child : protected_) {
        child->parent_ = nullptr;
    }
    if (parent_ != nullptr || !children_.empty()) {
        markSceneChanged();
    }
}

// Geometry ---------------------------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position)
{
    if (position_ == position) {
        return;
    }
    position_ = position;
    markSceneChanged();
}

void Node::setAnchorPoint(const Vec2& anchor)
{
    if (anchor_ == anchor) {
        return;
    }
    anchor_ = anchor;
    markSceneChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (ignoreAnchor_ != ignore) {
        ignoreAnchor_ = ignore;
        markSceneChanged();
    }
}

// The size is stored before onSizeChanged() runs, so an override reads the new value. Setting an
// equal size returns early and triggers no new layout.
void Node::setContentSize(const Size& size)
{
    if (size_ == size) {
        return;
    }
    size_ = size;
    markSceneChanged();
    onSizeChanged();
}

void Node::setScale(float scale)
{
    setScale(scale, scale);
}

void Node::setScale(float sx, float sy)
{
    if (scaleX_ == sx && scaleY_ == sy) {
        return;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    markSceneChanged();
}

void Node::setScaleX(float sx)
{
    setScale(sx, scaleY_);
}

void Node::setScaleY(float sy)
{
    setScale(scaleX_, sy);
}

void Node::setRotation(float degrees)
{
    if (rotation_ == degrees) {
        return;
    }
    rotation_ = degrees;
    markSceneChanged();
}

void Node::setVisible(bool visible)
{
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    markSceneChanged();
}

// Walks up to the root on each call. A node outside any scene can still give true, since only the
// visibility flags are looked at.
bool Node::isVisibleInTree() const
{
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

void Node::setLocalZOrder(int z)
{
    if (z_ == z) {
        return;
    }
    // The new z must be in place before insertSorted() below, which compares by it.
    z_ = z;
    if (parent_ != nullptr) {
        // Re-place this node among its siblings; it keeps its arrival order, as drawing ties are broken by it.
        auto& list = std::find_if(parent_->children_.begin(), parent_->children_.end(),
                                  [this](const Ptr<Node>& c) { return c.get() == this; }) != parent_->children_.end()
                         ? parent_->children_
                         : parent_->protected_;
        auto it = std::find_if(list.begin(), list.end(), [this](const Ptr<Node>& c) { return c.get() == this; });
        if (it != list.end()) {
            // The list may have the only hold on this node, so the erase could destroy it in the
            // middle of its own method. The node also has to leave the list before it is inserted
            // again: with its new z at the old place the list would be unsorted, and the binary
            // search needs a sorted one.
            Ptr<Node> keep = *it;
            list.erase(it);
            parent_->insertSorted(list, keep);
        }
    }
    markSceneChanged();
}

// Builds scale, then rotation, then a translation that puts the anchor on the position. Example:
// size 100x50, anchor (0.5, 0.5), position (200, 100), scale 2, no rotation. The anchor is (50,
// 25) in points, so tx = 200 - 2*50 = 100 and ty = 100 - 2*25 = 50, and the point (50, 25) lands
// on (200, 100).
AffineTransform Node::getNodeToParentTransform() const
{
    const Vec2 anchorPts = getAnchorPointInPoints();
    Vec2 pos = position_;
    if (ignoreAnchor_) {
        // Shifting the target by the unscaled anchor cancels the anchor at scale 1 without
        // rotation, which puts the bottom-left corner on the position. At other scales the corner
        // moves, because the anchor point is the one that stays fixed.
        pos = pos + anchorPts;
    }
    // Clockwise rotation in a y-up space.
    const float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    // Check with 90 degrees: cs is 0 and sn is -1, so at scale 1 the x axis (1, 0) becomes (0,
    // -1), pointing down, which is clockwise with y up.
    const float cs = std::cos(radians);
    const float sn = std::sin(radians);
    AffineTransform t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    // Translate so that the anchor point lands on pos.
    t.tx = pos.x - (t.a * anchorPts.x + t.c * anchorPts.y);
    t.ty = pos.y - (t.b * anchorPts.x + t.d * anchorPts.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const
{
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // The parent's transform goes on the left because it applies after the node's own. Nothing
        // is cached: each call rebuilds the matrices of the whole chain, so keep the result when
        // converting many points.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const
{
    // A scale of zero on this node or an ancestor leaves a matrix without a true inverse; the
    // result is then whatever inverted() gives for it.
    return getNodeToWorldTransform().inverted();
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const
{
    return getWorldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const
{
    return getNodeToWorldTransform().apply(local);
}

// Transforms all four corners, since rotation can make any of them the extreme one. Example: a
// 100x50 node with anchor and position (0, 0), turned by 90 degrees, has corners (0, 0), (0,
// -100), (50, -100) and (50, 0), which gives the rectangle (0, -100, 50, 100).
Rect Node::getBoundingBox() const
{
    const AffineTransform t = getNodeToParentTransform();
    const Vec2 p[4] = {t.apply({0, 0}), t.apply({size_.width, 0}), t.apply({size_.width, size_.height}),
                       t.apply({0, size_.height})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Colour -----------------------------------------------------------------------------------------------------------

void Node::setOpacity(std::uint8_t opacity)
{
    if (opacity_ == opacity) {
        return;
    }
    opacity_ = opacity;
    markSceneChanged();
}

void Node::setColor(const Color3B& color)
{
    if (color_ == color) {
        return;
    }
    color_ = color;
    markSceneChanged();
}

// Multiplies in 8 bits at each level, so two nested half-opaque nodes show at about a quarter.
// Only opacities count here; an invisible ancestor does not make the result zero.
std::uint8_t Node::getDisplayedOpacity() const
{
    std::uint8_t o = opacity_;
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        o = mul8(o, p->opacity_);
    }
    return o;
}

Color3B Node::getDisplayedColor() const
{
    Color3B c = color_;
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        c = c * p->color_;
    }
    return c;
}

// Tree -------------------------------------------------------------------------------------------------------------

void Node::insertSorted(std::vector<Ptr<Node>>& list, const Ptr<Node>& child)
{
    // Orders by z, then by arrival. Example: with (z 0, arrival 1), (z 0, arrival 4) and (z 5,
    // arrival 2) in the list, a node with z 0 and arrival 3 goes between the first two. The list
    // must already be sorted.
    auto it = std::upper_bound(list.begin(), list.end(), child, [](const Ptr<Node>& a, const Ptr<Node>& b) {
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
    });
    list.insert(it, child);
}

void Node::addChild(const Ptr<Node>& child)
{
    // A null child or the node itself is ignored without a log entry.
    if (!child || child.get() == this) {
        return;
    }
    if (child->parent_ != nullptr) {
        QM::QMLog::logError("engine: node \"%s\" already has a parent; not added again", child->name_.c_str());
        return;
    }
    child->parent_ = this;
    // Arrival has to be set before the insert, which breaks ties by it. A node that is removed and
    // added again gets a new number and so goes behind its siblings of equal z.
    child->arrival_ = ++g_arrival;
    insertSorted(children_, child);
    markSceneChanged();
    // In a running tree there is no transition to wait for, so both enter calls follow at once.
    // They come last, so the child's onEnter() already sees its parent and its place in the list.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(const Ptr<Node>& child, int z)
{
    if (child) {
        child->z_ = z;
    }
    addChild(child);
}

// The overloads chain down to the virtual addChild(child), setting tag or name and then z first,
// so an override of that one function sees the final values.
void Node::addChild(const Ptr<Node>& child, int z, int tag)
{
    if (child) {
        child->tag_ = tag;
    }
    addChild(child, z);
}

void Node::addChild(const Ptr<Node>& child, int z, const std::string& name)
{
    if (child) {
        child->name_ = name;
    }
    addChild(child, z);
}

// Works like addChild() but fills the separate list, and refuses a child that has a parent without
// logging it.
void Node::addProtectedChild(const Ptr<Node>& child, int z)
{
    if (!child || child->parent_ != nullptr) {
        return;
    }
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = ++g_arrival;
    insertSorted(protected_, child);
    markSceneChanged();
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Shared removal for both lists. The order matters: exit calls and cleanup run while parent_ is
// still set, so the child can reach its parent from them; only then are the two sides unlinked. A
// child not in the given list is left as it is.
void Node::detach(std::vector<Ptr<Node>>& list, Node* child, bool cleanup)
{
    auto it = std::find_if(list.begin(), list.end(), [child](const Ptr<Node>& c) { return c.get() == child; });
    if (it == list.end()) {
        return;
    }
    // Keep the child alive until it has been told; the erase below may drop the last hold on it.
    Ptr<Node> keep = *it;
    if (keep->running_) {
        keep->onExitTransitionDidStart();
        keep->onExit();
    }
    if (cleanup) {
        keep->cleanup();
    }
    keep->parent_ = nullptr;
    // onExit may have changed the list; look the child up again.
    it = std::find_if(list.begin(), list.end(), [child](const Ptr<Node>& c) { return c.get() == child; });
    if (it != list.end()) {
        list.erase(it);
    }
    markSceneChanged();
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    // A protected child passes the parent check above but is not in this list, so detach() does
    // nothing with it.
    detach(children_, child, cleanup);
}

void Node::removeProtectedChild(Node* child, bool cleanup)
{
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    detach(protected_, child, cleanup);
}

void Node::removeFromParent(bool cleanup)
{
    if (parent_ == nullptr) {
        return;
    }
    // Taken as a local because detach() clears parent_. The removal may also release the last hold
    // on this node, so no member may be touched after the calls below.
    Node* parent = parent_;
    const bool isProtected = std::none_of(parent->children_.begin(), parent->children_.end(),
                                          [this](const Ptr<Node>& c) { return c.get() == this; });
    if (isProtected) {
        parent->removeProtectedChild(this, cleanup);
    } else {
        parent->removeChild(this, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren(bool cleanup)
{
    std::vector<Ptr<Node>> old;
    // Swapping first leaves children_ empty while the exit calls run, so code in them may add
    // children without disturbing the loop, and those new children stay. The old ones live until
    // the local list goes out of scope. Protected children are not affected.
    old.swap(children_);
    for (auto& child : old) {
        if (child->running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->parent_ = nullptr;
    }
    if (!old.empty()) {
        markSceneChanged();
    }
}

// Tags need not be unique: the first match in z and arrival order wins.
Node* Node::getChildByTag(int tag) const
{
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            return child.get();
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    // Unnamed nodes have an empty name, so without this check an empty search would return the
    // first of them.
    if (name.empty()) {
        return nullptr;
    }
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    return nullptr;
}

// Searches a child's whole subtree before its next sibling, so a deep match under the first child
// wins over a direct second child of that name.
Node* Node::findInList(const std::vector<Ptr<Node>>& list, const std::string& name) const
{
    for (const auto& child : list) {
        if (child->name_ == name) {
            return child.get();
        }
        if (Node* found = child->findChildByName(name)) {
            return found;
        }
    }
    return nullptr;
}

Node* Node::findChildByName(const std::string& name) const
{
    if (name.empty()) {
        return nullptr;
    }
    if (Node* found = findInList(children_, name)) {
        return found;
    }
    return findInList(protected_, name);
}

bool Node::isDescendantOf(const Node* ancestor) const
{
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

// Lifecycle --------------------------------------------------------------------------------------------------------

void Node::onEnter()
{
    // Set before the children are told, so that a child added by one of their onEnter() calls is
    // entered at once by addChild(). It is not in the copy taken below, so the loop does not enter
    // it a second time.
    running_ = true;
    // Copies: a child's onEnter may add or remove siblings.
    auto children = children_;
    for (auto& child : children) {
        child->onEnter();
    }
    auto prot = protected_;
    for (auto& child : prot) {
        child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish()
{
    auto children = children_;
    for (auto& child : children) {
        child->onEnterTransitionDidFinish();
    }
    auto prot = protected_;
    for (auto& child : prot) {
        child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart()
{
    auto children = children_;
    for (auto& child : children) {
        child->onExitTransitionDidStart();
    }
    auto prot = protected_;
    for (auto& child : prot) {
        child->onExitTransitionDidStart();
    }
}

void Node::onExit()
{
    // Cleared before the children are told, so a child added to this node during the exit is not
    // entered.
    running_ = false;
    auto children = children_;
    for (auto& child : children) {
        child->onExit();
    }
    auto prot = protected_;
    for (auto& child : prot) {
        child->onExit();
    }
}

// Actions and timers hold their nodes, so a removed subtree that skips this can stay alive through
// them. Parent links and listeners are left alone. The caller needs its own hold on the node, as
// detach() has, because the last one may go here.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();
    auto children = children_;
    for (auto& child : children) {
        child->cleanup();
    }
    auto prot = protected_;
    for (auto& child : prot) {
        child->cleanup();
    }
}

// Actions ----------------------------------------------------------------------------------------------------------

Action* Node::runAction(const Ptr<Action>& action)
{
    if (!action) {
        return nullptr;
    }
    // Passing paused_ makes an action given to a paused node wait for resume(). The pointer
    // returned below does not own the action.
    Director::getInstance()->getActionManager()->addAction(action, this, paused_);
    return action.get();
}

void Node::stopAllActions()
{
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    // The target check keeps a node from stopping an action that runs on another node.
    if (action != nullptr && action->getTarget() == this) {
        Director::getInstance()->getActionManager()->removeAction(action);
    }
}

void Node::stopActionByTag(int tag)
{
    Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const
{
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const
{
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// Scheduled callbacks ----------------------------------------------------------------------------------------------

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key)
{
    // Drops the earlier timer of this key first; overwriting its id in timers_ alone would leave
    // it running with no way to stop it by key.
    unschedule(key);
    Scheduler::Options options;
    options.interval = interval;
    // The first call is not counted as a repeat: repeat 2 gives 3 calls, repeat 0 gives one. The
    // forever value is passed on unchanged, as adding 1 would turn it into something else.
    options.calls = repeat == Scheduler::kForever ? Scheduler::kForever : repeat + 1;
    options.delay = delay;
    options.paused = paused_;
    // The owner is what unscheduleAll(), pauseAll() and resumeAll() are later called with to find
    // this node's timers.
    options.owner = this;
    // The entry holds the node: a node with a pending callback stays alive until the callback ends or is removed.
    Ptr<Node> holder = shared_from_this();
    timers_[key] = scheduler().schedule(
        [holder, fn = std::move(callback)](float dt) {
            Ptr<Node> keep = holder; // the callback may unschedule itself, which drops the entry's copy
            fn(dt);
        },
        options);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key)
{
    schedule(std::move(callback), interval, Scheduler::kForever, 0.0f, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key)
{
    unschedule(key);
    Scheduler::Options options;
    options.calls = 1;
    options.delay = delay;
    options.interval = delay;
    options.paused = paused_;
    options.owner = this;
    Ptr<Node> holder = shared_from_this();
    timers_[key] = scheduler().schedule(
        [holder, fn = std::move(callback)](float dt) {
            Ptr<Node> keep = holder;
            fn(dt);
        },
        options);
}

void Node::scheduleUpdate()
{
    // Capturing the bare pointer works because schedule() wraps the callback with a hold on the
    // node. The fixed key means that a second call replaces the first, and that other callbacks
    // must not use this key.
    schedule([this](float dt) { update(dt); }, 0.0f, "__update");
}

void Node::unscheduleUpdate()
{
    unschedule("__update");
}

void Node::unschedule(const std::string& key)
{
    auto it = timers_.find(key);
    if (it == timers_.end()) {
        return;
    }
    // The id is copied because erasing invalidates the iterator. The scheduler is called last:
    // dropping the entry may release the last hold on this node, and no member is used after it.
    const Scheduler::TimerId id = it->second;
    timers_.erase(it);
    scheduler().unschedule(id);
}

void Node::unscheduleAllCallbacks()
{
    if (timers_.empty()) {
        return;
    }
    timers_.clear();
    scheduler().unscheduleAll(this);
}

bool Node::isScheduled(const std::string& key) const
{
    auto it = timers_.find(key);
    // Both checks are needed, since a timer that has run all its calls leaves its id in timers_
    // until the key is unscheduled or replaced.
    return it != timers_.end() && scheduler().isScheduled(it->second);
}

void Node::pause()
{
    // The flag is kept as well as passed on, because runAction() and the schedule functions read
    // it to start later work paused.
    paused_ = true;
    scheduler().pauseAll(this);
    Director::getInstance()->getActionManager()->pauseTarget(this);
}

void Node::resume()
{
    paused_ = false;
    scheduler().resumeAll(this);
    Director::getInstance()->getActionManager()->resumeTarget(this);
}

// Listeners --------------------------------------------------------------------------------------------------------

void Node::addEventListener(const Ptr<EventListener>& listener)
{
    if (!listener) {
        return;
    }
    // Stays set when a single listener is removed and is cleared only by
    // removeAllEventListeners(), so it means that the dispatcher may hold listeners of this node,
    // not that it does.
    hasListeners_ = true;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void Node::removeEventListener(EventListener* listener)
{
    if (hasListeners_) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    }
}

void Node::removeAllEventListeners()
{
    if (hasListeners_) {
        Director::getInstance()->getEventDispatcher()->removeEventListenersForNode(this);
        hasListeners_ = false;
    }
}

// Copying ----------------------------------------------------------------------------------------------------------

Ptr<Node> Node::createCloneInstance() const
{
    return Node::create();
}

// Writes the fields directly, so no overridden setter runs on the half-built copy. Size is left to
// clone(), which sets it through the setter; running and paused state, arrival and timers stay
// those of a new node.
void Node::copyBaseProperties(const Node& source)
{
    name_ = source.name_;
    tag_ = source.tag_;
    userData_ = source.userData_;
    position_ = source.position_;
    anchor_ = source.anchor_;
    ignoreAnchor_ = source.ignoreAnchor_;
    scaleX_ = source.scaleX_;
    scaleY_ = source.scaleY_;
    rotation_ = source.rotation_;
    opacity_ = source.opacity_;
    color_ = source.color_;
    visible_ = source.visible_;
    z_ = source.z_;
}

Ptr<Node> Node::clone() const
{
    Ptr<Node> copy = createCloneInstance();
    if (!copy) {
        return nullptr;
    }
    copy->copyBaseProperties(*this);
    // Size before the special properties, so that widgets lay out their copied content at the final size.
    copy->setContentSize(size_);
    copy->copySpecialProperties(*this);
    // Going through the sorted list gives the copies rising arrival numbers, so siblings of equal
    // z keep their order. A child whose clone is null is left out with its subtree.
    for (const auto& child : children_) {
        if (Ptr<Node> childCopy = child->clone()) {
            copy->addChild(childCopy, child->z_);
        }
    }
    return copy;
}

// Drawing ----------------------------------------------------------------------------------------------------------

VisitState Node::makeState(const VisitState& parent) const
{
    // The same products as getDisplayedOpacity() and getDisplayedColor(), but carried down from
    // the parent, so a visit does not climb to the root for each node.
    VisitState state;
    state.world = parent.world * getNodeToParentTransform();
    state.opacity = mul8(parent.opacity, opacity_);
    state.color = parent.color * color_;
    return state;
}

void Node::visitChildrenAndSelf(DrawListBuilder& builder, const VisitState& state)
{
    // The indices i and j run on from the first pair of loops into the second, which works only on
    // sorted lists. Example: children with z -1, 0 and 2 and a protected child with z 0 are drawn
    // as child -1, the node itself, the protected child, child 0, child 2. Protected children thus
    // lie beneath ordinary ones in the part after the node, whatever their z.
    std::size_t i = 0, j = 0;
    while (i < children_.size() && children_[i]->z_ < 0) {
        children_[i++]->visit(builder, state);
    }
    while (j < protected_.size() && protected_[j]->z_ < 0) {
        protected_[j++]->visit(builder, state);
    }
    draw(builder, state);
    while (j < protected_.size()) {
        protected_[j++]->visit(builder, state);
    }
    while (i < children_.size()) {
        children_[i++]->visit(builder, state);
    }
}

void Node::visit(DrawListBuilder& builder, const VisitState& parent)
{
    // Returning before makeState() skips the matrix work for the whole hidden subtree too.
    if (!visible_) {
        return;
    }
    visitChildrenAndSelf(builder, makeState(parent));
}

} // namespace engine
