#pragma once
// Actions: changes of a node that run over time, stepped once per frame by the ActionManager.
//
// An action runs on one target at a time: runAction() starts it (startWithTarget), every frame step(dt) advances
// it, and it ends by itself when isDone() turns true (or is stopped). An interval action of duration d maps the time
// since its start to a progress t = elapsed / d in [0, 1] and calls update(t); it is done once d seconds have passed
// (so a 0.3 s action on 60 frames per second ends on the 18th frame). Easings reshape t before it reaches update(), so
// update() must accept t slightly below 0 or above 1 (back and elastic easings overshoot).
//
// To run the same action on two nodes, run a clone() on the second.
//
// Lifetime: the ActionManager keeps the action and its target alive while the action runs; target pointers inside
// an action are valid only between startWithTarget() and stop().
//
// Thread safety: UI thread only.

#include <memory>

#include "engine/Ptr.h"

namespace engine {

class Node;

class Action : public std::enable_shared_from_this<Action>
{
public:
    static constexpr int kInvalidTag = -1;

    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) { target_ = target; }
    // Ends the action (it will not be stepped again). Actions that must undo something on the way out do it here.
    virtual void stop() { target_ = nullptr; }
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Applies the progress t (0 = start, 1 = end).
    virtual void update(float /*t*/) {}
    virtual Ptr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known duration in seconds (0 for instant ones).
class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return duration_; }
    // The action that undoes this one (where the action has one; others return a clone of themselves).
    virtual Ptr<FiniteTimeAction> reverse() const;

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration) {}
    Ptr<FiniteTimeAction> cloneFinite() const { return std::static_pointer_cast<FiniteTimeAction>(clone()); }

    float duration_;
};

class ActionInterval : public FiniteTimeAction
{
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Seconds since the start.
    double getElapsed() const { return elapsed_; }

    // Tolerance of the end test: frame times are floats, so 18 frames of 1/60 s may sum to just below 0.3.
    static constexpr double kTimeEpsilon = 1e-5;

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

    double elapsed_ = 0.0;
};

// An action that does its work at once, on its first step.
class ActionInstant : public FiniteTimeAction
{
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    // Does the work (once per start; later calls do nothing).
    void update(float t) override;

protected:
    ActionInstant() : FiniteTimeAction(0.0f) {}
    virtual void execute() = 0;

private:
    bool done_ = false;
    bool executed_ = false;
};

} // namespace engine
