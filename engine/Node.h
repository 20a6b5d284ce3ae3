#pragma once
// The scene-graph node: everything on screen is a Node or derives from one.
//
// A node has a name, a tag, a local z-order, a position, an anchor point, a content size, scale x/y, a rotation,
// an opacity and a colour (both cascade to the children: what is drawn is the product down the tree), visibility and
// a user-data pointer. Children are kept sorted by local z-order, then by the order in which they were added; they
// are drawn in that order after the node itself (children with a negative z-order before it).
//
// Transform: the node's content is placed so that its anchor point (a fraction of the content size) sits at its
// position, and it is scaled and rotated (clockwise, degrees) around that point. A node that ignores the anchor for
// its position (layers do by default) has its bottom-left corner at its position instead and still scales and
// rotates around the anchor.
//
// Ownership (see engine/Ptr.h): the parent keeps its children alive; actions and scheduled callbacks keep their node
// alive until they end; removing a node with cleanup (the default) stops them for the whole subtree.
//
// Nodes are made with create() functions only. Thread safety: UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Color.h"
#include "engine/Geometry.h"
#include "engine/Ptr.h"
#include "engine/Scheduler.h"

namespace engine {

class Action;
class DrawListBuilder;
class EventListener;

// What a node passes down to its children while the draw list is built.
struct VisitState
{
    AffineTransform world;
    std::uint8_t opacity = 255;
    Color3B color = Color3B::white();
};

class Node : public std::enable_shared_from_this<Node>
{
public:
    static constexpr int kInvalidTag = -1;

    static Ptr<Node> create();

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual bool init() { return true; }

    // Identity ---------------------------------------------------------------------------------------------------
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    // The pointer is not owned: it must outlive the node's use of it (screens keep their records themselves).
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // Geometry ---------------------------------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return size_; }

    void setScale(float scale);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    // The x scale (the one a uniform scale sets).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }

    // The content rectangle (0, 0, width, height) in the parent's space (its bounding box after transform).
    Rect getBoundingBox() const;

    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;

    // Colour -----------------------------------------------------------------------------------------------------
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    // Opacity and colour as drawn: the product of this node's and every ancestor's.
    std::uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    // Tree -------------------------------------------------------------------------------------------------------
    // A child that already has a parent is not added (a programmer error, logged). addChild keeps the child's own
    // z-order, tag and name unless given.
    virtual void addChild(const Ptr<Node>& child);
    void addChild(const Ptr<Node>& child, int z);
    void addChild(const Ptr<Node>& child, int z, int tag);
    void addChild(const Ptr<Node>& child, int z, const std::string& name);

    virtual void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);

    Node* getParent() const { return parent_; }
    // Sorted by z-order, then by arrival.
    const std::vector<Ptr<Node>>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    // Direct children only.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Anywhere below this node (depth first, in child order, through the inner containers of widgets).
    Node* findChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const
    {
        return dynamic_cast<T*>(getChildByName(name));
    }
    template <class T>
    T* findChildByName(const std::string& name) const
    {
        return dynamic_cast<T*>(findChildByName(name));
    }
    // True when `ancestor` is this node or one of its ancestors.
    bool isDescendantOf(const Node* ancestor) const;

    // Lifecycle --------------------------------------------------------------------------------------------------
    // The director calls these for the whole tree of a scene as it is shown and taken away; a node added to a
    // running tree gets onEnter and onEnterTransitionDidFinish at once, a node removed from it onExit.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops every action and scheduled callback of this node and of its whole subtree.
    virtual void cleanup();

    // Actions ----------------------------------------------------------------------------------------------------
    // Runs the action on this node. The returned pointer is valid while the action runs.
    Action* runAction(const Ptr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // Scheduled callbacks ----------------------------------------------------------------------------------------
    // Every `interval` seconds (0 = every frame), `repeat` + 1 calls in all (Scheduler::kForever = forever), the
    // first after `delay` seconds. A callback of the same key replaces the earlier one. The callback runs on the UI
    // thread with the node kept alive during the call.
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Pauses (resumes) this node's actions, scheduled callbacks and touch listeners; not those of its children.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // Touch and key listeners ------------------------------------------------------------------------------------
    // The listener belongs to this node: it is dispatched by the node's place in the scene graph while the node
    // is running and not paused, and goes away with the node.
    void addEventListener(const Ptr<EventListener>& listener);
    void removeEventListener(EventListener* listener);
    void removeAllEventListeners();
    bool hasEventListeners() const { return hasListeners_; }

    // Copying ----------------------------------------------------------------------------------------------------
    // A deep copy: the node's properties, type-specific content and all children, copied. Not copied: the parent,
    // running actions, scheduled callbacks, listeners and callbacks set by code (user data is copied).
    Ptr<Node> clone() const;

    // Drawing ----------------------------------------------------------------------------------------------------
    // Appends this subtree's drawing to the builder. Invisible nodes are skipped with their children.
    virtual void visit(DrawListBuilder& builder, const VisitState& parent);
    // Appends this node's own drawing (children excluded). `state` carries the node's world transform and its
    // displayed opacity and colour.
    virtual void draw(DrawListBuilder& /*builder*/, const VisitState& /*state*/) {}

    // Children that belong to the node's implementation (the inner container of a scroll view): drawn and searched
    // by name like children, but not listed by getChildren(), not removed by removeAllChildren() and not cloned.
    void addProtectedChild(const Ptr<Node>& child, int z = 0);
    void removeProtectedChild(Node* child, bool cleanup = true);
    const std::vector<Ptr<Node>>& getProtectedChildren() const { return protected_; }

    // Marks the picture as changed, so the next frame builds the draw list again.
    static void markSceneChanged();
    static std::uint64_t sceneRevision();

protected:
    template <class T>
    Ptr<T> self()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // The clone hooks: a fresh instance of the same class, then its type-specific properties copied from `source`
    // (base properties and children are done by clone()).
    virtual Ptr<Node> createCloneInstance() const;
    virtual void copySpecialProperties(const Node& /*source*/) {}

    // Called when the content size changed (widgets lay out again).
    virtual void onSizeChanged() {}

    // Visits the children (and protected children) with z < 0, then draws, then the rest; subclasses that clip wrap
    // this.
    void visitChildrenAndSelf(DrawListBuilder& builder, const VisitState& state);
    VisitState makeState(const VisitState& parent) const;

private:
    friend class ActionManager;
    void insertSorted(std::vector<Ptr<Node>>& list, const Ptr<Node>& child);
    void detach(std::vector<Ptr<Node>>& list, Node* child, bool cleanup);
    void copyBaseProperties(const Node& source);
    Node* findInList(const std::vector<Ptr<Node>>& list, const std::string& name) const;

    std::string name_;
    int tag_ = kInvalidTag;
    void* userData_ = nullptr;
    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    std::uint8_t opacity_ = 255;
    Color3B color_ = Color3B::white();
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    bool paused_ = false;
    bool hasListeners_ = false;
    int z_ = 0;
    std::uint64_t arrival_ = 0;

    Node* parent_ = nullptr;
    std::vector<Ptr<Node>> children_;
    std::vector<Ptr<Node>> protected_;

    std::unordered_map<std::string, Scheduler::TimerId> timers_;
};

} // namespace engine
