/*
 * Reshapes the progress of a wrapped interval action. The wrapper runs on its own ActionInterval
 * clock and does not step the inner action: update() passes ease(t) straight to the inner
 * update(). Start and stop are forwarded, so both work on the same target.
 */
#include "engine/ActionEase.h"

#include <cmath>
#include <numbers>

namespace engine {

// The base is initialised before inner_, so the duration is read before the pointer is moved from;
// `inner` must not be null.
ActionEase::ActionEase(Ptr<ActionInterval> inner) : ActionInterval(inner->getDuration()), inner_(std::move(inner)) {}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop()
{
    if (inner_->getTarget() != nullptr) {
        inner_->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    inner_->update(ease(t));
}

Ptr<EaseBackIn> EaseBackIn::create(const Ptr<ActionInterval>& action)
{
    return std::make_shared<EaseBackIn>(action);
}

float EaseBackIn::ease(float t) const
{
    constexpr float s = 1.70158f;
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    // At t = 0.5 this is 0.25 · (1.35079 − 1.70158), about −0.088.
    return t * t * ((s + 1.0f) * t - s);
}

Ptr<Action> EaseBackIn::clone() const
{
    return create(innerClone());
}

Ptr<EaseElasticOut> EaseElasticOut::create(const Ptr<ActionInterval>& action, float period)
{
    return std::make_shared<EaseElasticOut>(action, period > 0.0f ? period : 0.3f);
}

float EaseElasticOut::ease(float t) const
{
    // At t = 1 with period 0.3 the formula gives about 1.0005, so the ends are returned directly.
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    const float s = period_ / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * 2.0f * std::numbers::pi_v<float> / period_) + 1.0f;
}

Ptr<Action> EaseElasticOut::clone() const
{
    return create(innerClone(), period_);
}

Ptr<EaseOut> EaseOut::create(const Ptr<ActionInterval>& action, float rate)
{
    return std::make_shared<EaseOut>(action, rate > 0.0f ? rate : 1.0f);
}

float EaseOut::ease(float t) const
{
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    return std::pow(t, 1.0f / rate_);
}

Ptr<Action> EaseOut::clone() const
{
    return create(innerClone(), rate_);
}

} // namespace engine
