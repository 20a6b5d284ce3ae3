#pragma once
// Scene transitions: a scene that shows the outgoing and the incoming scene together for a while, then leaves the
// incoming one running. Touches are not delivered while a transition runs.
//
//   TransitionCrossFade  the outgoing scene fades out while the incoming one fades in
//   TransitionSlideInR   the incoming scene slides in from the right over the outgoing one
//
// Notifications: the incoming scene gets onEnter when the transition starts and onEnterTransitionDidFinish when it
// ends; the outgoing one gets onExitTransitionDidStart at the start and onExit (then its cleanup) at the end.
//
// Usage: Director::getInstance()->replaceScene(TransitionSlideInR::create(0.3f, scene)).
// Thread safety: UI thread only.

#include "engine/Scene.h"

namespace engine {

class TransitionScene : public Scene
{
public:
    // Called by the director.
    void start(const Ptr<Scene>& outgoing);
    // Advances by dt seconds; true once the transition is complete.
    bool step(float dt);
    // Ends at once (a new scene was asked for before this one finished).
    void finishNow();

    const Ptr<Scene>& getInScene() const { return in_; }
    const Ptr<Scene>& getOutScene() const { return out_; }
    float getDuration() const { return duration_; }
    float progress() const;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    bool initTransition(float duration, const Ptr<Scene>& incoming);
    // Draws both scenes for progress t in [0, 1].
    virtual void visitScenes(DrawListBuilder& builder, const VisitState& parent, float t) = 0;
    void visit(DrawListBuilder& builder, const VisitState& parent) override;

    Ptr<Scene> in_;
    Ptr<Scene> out_;
    float duration_ = 0.0f;
    double elapsed_ = 0.0;
    bool finished_ = false;
};

class TransitionCrossFade : public TransitionScene
{
public:
    static Ptr<TransitionCrossFade> create(float duration, const Ptr<Scene>& scene);

protected:
    void visitScenes(DrawListBuilder& builder, const VisitState& parent, float t) override;
};

class TransitionSlideInR : public TransitionScene
{
public:
    static Ptr<TransitionSlideInR> create(float duration, const Ptr<Scene>& scene);

protected:
    void visitScenes(DrawListBuilder& builder, const VisitState& parent, float t) override;
};

} // namespace engine
