/*
 * Shakes a node by giving it a fresh random position on each update. startWithTarget records the
 * resting position, update offsets from that record and not from the current position, so the
 * offsets do not add up, and stop restores it. Movement by other code during the shake is
 * therefore lost.
 */
#include "common/ui/Shake.h"

#include <cmath>

#include "engine/Node.h"

namespace QM {

engine::Ptr<Shake> Shake::create(float duration, float strength)
{
    return create(duration, strength, strength);
}

engine::Ptr<Shake> Shake::create(float duration, float strengthX, float strengthY)
{
    return std::make_shared<Shake>(duration, strengthX, strengthY);
}

Shake::Shake(float duration, float strengthX, float strengthY)
    : ActionInterval(duration), strengthX_(strengthX), strengthY_(strengthY), random_(std::random_device{}())
{}

void Shake::startWithTarget(engine::Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void Shake::update(float /*t*/)
{
    if (target_ == nullptr) {
        return;
    }
    // A negated strength draws from the same range: ±|strength|.
    std::uniform_real_distribution<float> dx(-std::fabs(strengthX_), std::fabs(strengthX_));
    // Both bounds use the absolute value because the distribution needs its lower bound not above
    // its upper one; a raw strength of -5 would ask for 5 to -5.
    std::uniform_real_distribution<float> dy(-std::fabs(strengthY_), std::fabs(strengthY_));
    target_->setPosition(start_.x + dx(random_), start_.y + dy(random_));
}

void Shake::stop()
{
    if (target_ != nullptr) {
        target_->setPosition(start_);
    }
    ActionInterval::stop();
}

engine::Ptr<engine::Action> Shake::clone() const
{
    return create(duration_, strengthX_, strengthY_);
}

engine::Ptr<engine::FiniteTimeAction> Shake::reverse() const
{
    return create(duration_, -strengthX_, -strengthY_);
}

} // namespace QM
