/*
 * Turns frame times into progress: an interval action adds up dt and passes elapsed / duration to
 * update(), while an instant action runs execute() at most once per start.
 */
#include "engine/Action.h"

namespace engine {

Ptr<FiniteTimeAction> FiniteTimeAction::reverse() const
{
    return cloneFinite();
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
}

void ActionInterval::step(float dt)
{
    elapsed_ += dt;
    float t = 1.0f;
    // The tolerance matches isDone(), so the step that ends the action passes exactly 1; a zero
    // duration also gives 1 without dividing.
    if (duration_ > 0.0f && elapsed_ < duration_ - kTimeEpsilon) {
        t = static_cast<float>(elapsed_ / duration_);
    }
    update(t);
}

bool ActionInterval::isDone() const
{
    return elapsed_ >= duration_ - kTimeEpsilon;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
    executed_ = false;
}

void ActionInstant::step(float /*dt*/)
{
    update(1.0f);
    done_ = true;
}

void ActionInstant::update(float /*t*/)
{
    if (executed_ || target_ == nullptr) {
        return;
    }
    executed_ = true;
    execute();
}

} // namespace engine
