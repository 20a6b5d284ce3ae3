#pragma once
// Shake: an action that, every frame, puts its target at the position it had when the action started plus a random
// offset drawn uniformly from ±strength on each axis, and puts it back at that position when it stops. Its reverse
// shakes with the strengths negated.
//
// Thread safety: UI thread only.

#include <random>

#include "engine/Action.h"
#include "engine/Geometry.h"

namespace QM {

class Shake : public engine::ActionInterval
{
public:
    static engine::Ptr<Shake> create(float duration, float strength);
    static engine::Ptr<Shake> create(float duration, float strengthX, float strengthY);

    Shake(float duration, float strengthX, float strengthY);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    engine::Ptr<engine::Action> clone() const override;
    engine::Ptr<engine::FiniteTimeAction> reverse() const override;

    float getStrengthX() const { return strengthX_; }
    float getStrengthY() const { return strengthY_; }

private:
    float strengthX_;
    float strengthY_;
    engine::Vec2 start_;
    std::mt19937 random_;
};

} // namespace QM
