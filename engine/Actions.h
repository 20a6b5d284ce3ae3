#pragma once
// The actions the screens use: move, scale, fade, rotate, tint, delay, the composites (sequence, spawn, repeat,
// repeat forever), the instant ones (call, show, hide, remove self) and the frame animation (Animate).
// Easings are in engine/ActionEase.h. See engine/Action.h for how actions run.
//
// Every create() returns a new action; run a clone() to use the same one on a second node.
//
// Thread safety: UI thread only.

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Action.h"
#include "engine/Color.h"
#include "engine/Geometry.h"

namespace engine {

class Animation;
class SpriteFrame;

class MoveBy : public ActionInterval
{
public:
    static Ptr<MoveBy> create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    explicit MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}

protected:
    Vec2 delta_;
    Vec2 start_;
};

class MoveTo : public MoveBy
{
public:
    static Ptr<MoveTo> create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    explicit MoveTo(float duration, const Vec2& position) : MoveBy(duration, Vec2()), end_(position) {}

private:
    Vec2 end_;
};

class ScaleTo : public ActionInterval
{
public:
    static Ptr<ScaleTo> create(float duration, float scale);
    static Ptr<ScaleTo> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}

private:
    float endX_, endY_;
    float startX_ = 1.0f, startY_ = 1.0f;
};

class RotateBy : public ActionInterval
{
public:
    static Ptr<RotateBy> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}

private:
    float delta_;
    float start_ = 0.0f;
};

// Opacity from its value at the start to `opacity`. FadeIn goes to 255, FadeOut to 0.
class FadeTo : public ActionInterval
{
public:
    static Ptr<FadeTo> create(float duration, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    FadeTo(float duration, std::uint8_t opacity) : ActionInterval(duration), end_(opacity) {}

protected:
    std::uint8_t end_;
    std::uint8_t start_ = 255;
};

class FadeIn : public FadeTo
{
public:
    static Ptr<FadeIn> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo
{
public:
    static Ptr<FadeOut> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class TintTo : public ActionInterval
{
public:
    static Ptr<TintTo> create(float duration, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), end_(color) {}

private:
    Color3B end_;
    Color3B start_;
};

class DelayTime : public ActionInterval
{
public:
    static Ptr<DelayTime> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

// The actions one after another; the whole takes the sum of their durations.
class Sequence : public ActionInterval
{
public:
    static Ptr<Sequence> create(std::initializer_list<Ptr<FiniteTimeAction>> actions);
    static Ptr<Sequence> create(const std::vector<Ptr<FiniteTimeAction>>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;
    Sequence(Ptr<FiniteTimeAction> first, Ptr<FiniteTimeAction> second);

private:
    Ptr<FiniteTimeAction> actions_[2];
    float split_ = 0.0f;
    int last_ = -1;
};

// The actions at the same time; the whole takes the longest of their durations.
class Spawn : public ActionInterval
{
public:
    static Ptr<Spawn> create(std::initializer_list<Ptr<FiniteTimeAction>> actions);
    static Ptr<Spawn> create(const std::vector<Ptr<FiniteTimeAction>>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    explicit Spawn(std::vector<Ptr<FiniteTimeAction>> actions);

private:
    std::vector<Ptr<FiniteTimeAction>> actions_;
};

// The action `times` times in a row.
class Repeat : public ActionInterval
{
public:
    static Ptr<Repeat> create(const Ptr<FiniteTimeAction>& action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;
    Ptr<Action> clone() const override;
    Repeat(Ptr<FiniteTimeAction> action, unsigned times);

private:
    Ptr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// The action again and again until stopped; the time beyond the end of one round goes to the next.
class RepeatForever : public Action
{
public:
    static Ptr<RepeatForever> create(const Ptr<ActionInterval>& action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    Ptr<Action> clone() const override;
    explicit RepeatForever(Ptr<ActionInterval> action) : inner_(std::move(action)) {}

private:
    Ptr<ActionInterval> inner_;
};

// Calls a function. The function must stay valid while the action lives; it runs on the UI thread with the target
// kept alive during the call.
class CallFunc : public ActionInstant
{
public:
    static Ptr<CallFunc> create(std::function<void()> function);
    Ptr<Action> clone() const override;
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}

protected:
    void execute() override;

private:
    std::function<void()> function_;
};

class Show : public ActionInstant
{
public:
    static Ptr<Show> create();
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    void execute() override;
};

class Hide : public ActionInstant
{
public:
    static Ptr<Hide> create();
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    void execute() override;
};

// Removes the target from its parent (with cleanup).
class RemoveSelf : public ActionInstant
{
public:
    static Ptr<RemoveSelf> create();
    Ptr<Action> clone() const override;

protected:
    void execute() override;
};

// Shows the frames of an animation on a Sprite target, one after another, each for the animation's delay per frame,
// for the animation's number of loops. With "restore original frame" the sprite gets its picture back at the end.
class Animate : public ActionInterval
{
public:
    static Ptr<Animate> create(const Ptr<Animation>& animation);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    explicit Animate(Ptr<Animation> animation);

    const Ptr<Animation>& getAnimation() const { return animation_; }

private:
    Ptr<Animation> animation_;
    Ptr<SpriteFrame> original_;
    int shown_ = -1;
};

} // namespace engine
