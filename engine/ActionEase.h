#pragma once
// Easings: an interval action whose progress is reshaped before it reaches the inner action.
//
//   EaseBackIn      pulls back a little before it goes: t² · ((s + 1) · t − s), s = 1.70158 (dips below 0)
//   EaseElasticOut  overshoots and settles like a spring: 2^(−10 t) · sin((t − p/4) · 2π / p) + 1, p = 0.3
//   EaseOut         fast start, slow end: t^(1 / rate)
// Every easing maps 0 to 0 and 1 to 1, so the end values are exact.
//
// Thread safety: UI thread only.

#include "engine/Action.h"

namespace engine {

class ActionEase : public ActionInterval
{
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    // The easing function itself (exposed for tests).
    virtual float ease(float t) const = 0;

protected:
    explicit ActionEase(Ptr<ActionInterval> inner);
    Ptr<ActionInterval> innerClone() const { return std::static_pointer_cast<ActionInterval>(inner_->clone()); }

    Ptr<ActionInterval> inner_;
};

class EaseBackIn : public ActionEase
{
public:
    static Ptr<EaseBackIn> create(const Ptr<ActionInterval>& action);
    float ease(float t) const override;
    Ptr<Action> clone() const override;
    explicit EaseBackIn(Ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
};

class EaseElasticOut : public ActionEase
{
public:
    static Ptr<EaseElasticOut> create(const Ptr<ActionInterval>& action, float period = 0.3f);
    float ease(float t) const override;
    Ptr<Action> clone() const override;
    EaseElasticOut(Ptr<ActionInterval> inner, float period) : ActionEase(std::move(inner)), period_(period) {}

private:
    float period_;
};

class EaseOut : public ActionEase
{
public:
    static Ptr<EaseOut> create(const Ptr<ActionInterval>& action, float rate);
    float ease(float t) const override;
    Ptr<Action> clone() const override;
    EaseOut(Ptr<ActionInterval> inner, float rate) : ActionEase(std::move(inner)), rate_(rate) {}

private:
    float rate_;
};

} // namespace engine
