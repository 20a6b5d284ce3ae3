/*
 * Shows an outgoing and an incoming scene together while a clock runs up to the duration. The
 * derived classes' create() calls initTransition(), which must succeed first because entering and
 * drawing use in_ unconditionally. start() then stores the outgoing scene, which may be null, and
 * rewinds the clock. step() advances it, progress() turns it into a fraction, and visit() passes
 * that fraction to visitScenes(), where the derived classes differ.
 */
#include "engine/Transition.h"

#include <algorithm>

#include "engine/Director.h"

namespace engine {

bool TransitionScene::initTransition(float duration, const Ptr<Scene>& incoming)
{
    if (!incoming || !Scene::init()) {
        return false;
    }
    duration_ = std::max(0.0f, duration);
    in_ = incoming;
    return true;
}

void TransitionScene::start(const Ptr<Scene>& outgoing)
{
    out_ = outgoing;
    elapsed_ = 0.0;
    finished_ = false;
}

float TransitionScene::progress() const
{
    // A zero duration counts as complete, which also keeps it out of the division below.
    if (finished_ || duration_ <= 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
}

bool TransitionScene::step(float dt)
{
    if (!finished_) {
        elapsed_ += dt;
        // Summed frame times can land just short of the duration; the margin avoids one extra
        // frame.
        if (elapsed_ >= duration_ - 1e-5) {
            finished_ = true;
        }
        markSceneChanged();
    }
    return finished_;
}

void TransitionScene::finishNow()
{
    finished_ = true;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    if (out_) {
        out_->onExitTransitionDidStart();
    }
    in_->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
}

void TransitionScene::visit(DrawListBuilder& builder, const VisitState& parent)
{
    visitScenes(builder, parent, progress());
}

Ptr<TransitionCrossFade> TransitionCrossFade::create(float duration, const Ptr<Scene>& scene)
{
    auto t = std::make_shared<TransitionCrossFade>();
    return t->initTransition(duration, scene) ? t : nullptr;
}

void TransitionCrossFade::visitScenes(DrawListBuilder& builder, const VisitState& parent, float t)
{
    VisitState faded = parent;
    if (out_) {
        // The 0.5 rounds, since the cast truncates: t = 0.25 gives 191 here and 64 for the
        // incoming scene.
        faded.opacity = mul8(parent.opacity, static_cast<std::uint8_t>(255.0f * (1.0f - t) + 0.5f));
        out_->visit(builder, faded);
    }
    faded.opacity = mul8(parent.opacity, static_cast<std::uint8_t>(255.0f * t + 0.5f));
    in_->visit(builder, faded);
}

Ptr<TransitionSlideInR> TransitionSlideInR::create(float duration, const Ptr<Scene>& scene)
{
    auto t = std::make_shared<TransitionSlideInR>();
    return t->initTransition(duration, scene) ? t : nullptr;
}

void TransitionSlideInR::visitScenes(DrawListBuilder& builder, const VisitState& parent, float t)
{
    if (out_) {
        out_->visit(builder, parent);
    }
    VisitState moved = parent;
    const float width = Director::getInstance()->getVisibleSize().width;
    // At t = 0.25 the scene stands three quarters of the width to the right.
    moved.world = parent.world * AffineTransform::translation(width * (1.0f - t), 0.0f);
    in_->visit(builder, moved);
}

} // namespace engine
