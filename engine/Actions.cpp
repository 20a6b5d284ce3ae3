/*
 * Turns a progress value, normally 0 to 1, into changes on a node: position, scale, rotation,
 * opacity, colour, visibility or sprite frame. For the interval actions, startWithTarget() takes
 * the node's current value as the starting point, update(t) sets the value for t, and stop() ends
 * the run, so a start has to come before the updates. Composites hold child actions and pass these
 * calls on, with t rescaled to each child's share of the time. A child may stop the whole
 * composite while it runs, which is why composites test target_ around their child calls.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Animation.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// Rounds to the nearest value and clamps, because t may lie outside 0 to 1 under an easing that
// overshoots. From 200 to 255, t = 1.2 gives 266, which is held at 255; a plain cast to 8 bits
// would wrap it to 10.
std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, float t)
{
    const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Fills a one-action sequence.
class NoOp final : public ActionInstant
{
public:
    Ptr<Action> clone() const override { return std::make_shared<NoOp>(); }

protected:
    void execute() override {}
};

} // namespace

// Move ---------------------------------------------------------------------------------------------------------------

Ptr<MoveBy> MoveBy::create(float duration, const Vec2& delta)
{
    return std::make_shared<MoveBy>(duration, delta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Works from start_ each time instead of adding to the last position, so rounding errors don't
// build up and t may also go back. From (10, 0) with a delta of (100, 0), t = 0.25 gives (35, 0).
// Position changes made elsewhere during the run are overwritten.
void MoveBy::update(float t)
{
    if (target_ != nullptr) {
        target_->setPosition(start_ + delta_ * t);
    }
}

Ptr<Action> MoveBy::clone() const
{
    return create(duration_, delta_);
}

Ptr<FiniteTimeAction> MoveBy::reverse() const
{
    return create(duration_, -delta_);
}

Ptr<MoveTo> MoveTo::create(float duration, const Vec2& position)
{
    return std::make_shared<MoveTo>(duration, position);
}

// The base call has to come first, since it records start_. The delta is then derived anew for
// each run, so the inherited update() ends on end_: from (30, 0) to (100, 0) the delta is (70, 0).
void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

Ptr<Action> MoveTo::clone() const
{
    // Passes on end_ and not delta_, which holds a result of this action's own run.
    return create(duration_, end_);
}

// Scale, rotate ------------------------------------------------------------------------------------------------------

Ptr<ScaleTo> ScaleTo::create(float duration, float scale)
{
    return std::make_shared<ScaleTo>(duration, scale, scale);
}

Ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy)
{
    return std::make_shared<ScaleTo>(duration, sx, sy);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

// Each axis runs from its own start to its own end. t is not clamped, so an overshoot goes past
// the end: from 1 to 2, t = 1.1 gives 2.1.
void ScaleTo::update(float t)
{
    if (target_ != nullptr) {
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
    }
}

Ptr<Action> ScaleTo::clone() const
{
    return create(duration_, endX_, endY_);
}

Ptr<RotateBy> RotateBy::create(float duration, float degrees)
{
    return std::make_shared<RotateBy>(duration, degrees);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

// The angle is not reduced to one turn here, so a delta of 720 turns the node twice.
void RotateBy::update(float t)
{
    if (target_ != nullptr) {
        target_->setRotation(start_ + delta_ * t);
    }
}

Ptr<Action> RotateBy::clone() const
{
    return create(duration_, delta_);
}

Ptr<FiniteTimeAction> RotateBy::reverse() const
{
    return create(duration_, -delta_);
}

// Fade, tint ---------------------------------------------------------------------------------------------------------

Ptr<FadeTo> FadeTo::create(float duration, std::uint8_t opacity)
{
    return std::make_shared<FadeTo>(duration, opacity);
}

// The fade begins at the opacity the node has now, so a node that is already half faded spends the
// full duration on the rest of the way.
void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t)
{
    if (target_ != nullptr) {
        target_->setOpacity(lerp8(start_, end_, t));
    }
}

Ptr<Action> FadeTo::clone() const
{
    return create(duration_, end_);
}

Ptr<FadeIn> FadeIn::create(float duration)
{
    return std::make_shared<FadeIn>(duration);
}

Ptr<Action> FadeIn::clone() const
{
    return create(duration_);
}

// Fades to 0 over the same duration, whatever opacity the node had before it was faded in.
Ptr<FiniteTimeAction> FadeIn::reverse() const
{
    return FadeOut::create(duration_);
}

Ptr<FadeOut> FadeOut::create(float duration)
{
    return std::make_shared<FadeOut>(duration);
}

Ptr<Action> FadeOut::clone() const
{
    return create(duration_);
}

Ptr<FiniteTimeAction> FadeOut::reverse() const
{
    return FadeIn::create(duration_);
}

Ptr<TintTo> TintTo::create(float duration, const Color3B& color)
{
    return std::make_shared<TintTo>(duration, color);
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t)
{
    if (target_ != nullptr) {
        target_->setColor({lerp8(start_.r, end_.r, t), lerp8(start_.g, end_.g, t), lerp8(start_.b, end_.b, t)});
    }
}

Ptr<Action> TintTo::clone() const
{
    return create(duration_, end_);
}

Ptr<DelayTime> DelayTime::create(float duration)
{
    return std::make_shared<DelayTime>(duration);
}

Ptr<Action> DelayTime::clone() const
{
    return create(duration_);
}

// A wait is the same in both directions.
Ptr<FiniteTimeAction> DelayTime::reverse() const
{
    return create(duration_);
}

// Sequence -----------------------------------------------------------------------------------------------------------

Sequence::Sequence(Ptr<FiniteTimeAction> first, Ptr<FiniteTimeAction> second)
    : ActionInterval(first->getDuration() + second->getDuration()), actions_{std::move(first), std::move(second)}
{
    // Share of the total time that belongs to the first action: durations of 1 and 3 give 0.25. It
    // is read through actions_[0] because `first` has been moved from by now. When neither action
    // has a length the split is 0, so the first update goes straight to the second half.
    split_ = duration_ > 0.0f ? actions_[0]->getDuration() / duration_ : 0.0f;
}

Ptr<Sequence> Sequence::create(const std::vector<Ptr<FiniteTimeAction>>& list)
{
    std::vector<Ptr<FiniteTimeAction>> actions;
    // Null entries are dropped, so callers may leave optional steps empty.
    for (const auto& a : list) {
        if (a) {
            actions.push_back(a);
        }
    }
    // The constructor needs exactly two actions and reads both, so short lists are filled up with
    // NoOp.
    if (actions.empty()) {
        return std::make_shared<Sequence>(std::make_shared<NoOp>(), std::make_shared<NoOp>());
    }
    if (actions.size() == 1) {
        return std::make_shared<Sequence>(actions[0], std::make_shared<NoOp>());
    }
    // Left fold: ((a, b), c), ...
    Ptr<Sequence> seq = std::make_shared<Sequence>(actions[0], actions[1]);
    // Each turn wraps the sequence so far as the first half of a new one. With durations 1, 1 and
    // 2 the outer split is 0.5, and the inner sequence splits its own half at 0.5 again.
    for (std::size_t i = 2; i < actions.size(); ++i) {
        seq = std::make_shared<Sequence>(seq, actions[i]);
    }
    return seq;
}

Ptr<Sequence> Sequence::create(std::initializer_list<Ptr<FiniteTimeAction>> actions)
{
    return create(std::vector<Ptr<FiniteTimeAction>>(actions));
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // No half has been started in this run yet; update() starts each one when the progress reaches
    // it.
    last_ = -1;
}

// Only the half in progress can need stopping. It is tested for a target because it may have been
// stopped already.
void Sequence::stop()
{
    if (last_ >= 0 && actions_[last_]->getTarget() != nullptr) {
        actions_[last_]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    int found;
    float newT;
    // Picks the half that t falls in and rescales t to it. With a split of 0.25, t = 0.125 is 0.5
    // of the first action and t = 0.5 is a third of the second. The tests on split_ avoid dividing
    // by zero when one half has no length.
    if (t < split_) {
        found = 0;
        newT = split_ > 0.0f ? t / split_ : 1.0f;
    } else {
        found = 1;
        newT = split_ >= 1.0f ? 1.0f : (t - split_) / (1.0f - split_);
    }
    Node* target = target_;
    if (found == 1) {
        if (last_ == -1) {
            // The first action was passed over in one step (or has no length): it still runs to its end, once.
            actions_[0]->startWithTarget(target);
            // last_ is still -1 during this call, so a stop() of the sequence from inside it does
            // not reach the first action; the stop below does.
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        } else if (last_ == 0) {
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        }
    } else if (last_ == 1) {
        // An easing took the progress back into the first half: rewind the second action.
        actions_[1]->update(0.0f);
        actions_[1]->stop();
    }
    // The first action may have stopped this sequence (a call that removes the node).
    if (target_ == nullptr) {
        return;
    }
    // A half is started only on entry. Starting it on every update would take its start values
    // afresh each time.
    if (found != last_) {
        actions_[found]->startWithTarget(target);
    }
    last_ = found;
    actions_[found]->update(newT);
}

// Children are cloned as well, because they keep the state of a run and can't be shared between
// two sequences. The casts rely on a finite action's clone being a finite action.
Ptr<Action> Sequence::clone() const
{
    return std::make_shared<Sequence>(std::static_pointer_cast<FiniteTimeAction>(actions_[0]->clone()),
                                      std::static_pointer_cast<FiniteTimeAction>(actions_[1]->clone()));
}

// Both the order and the actions themselves are reversed: (a, b) becomes (reverse of b, reverse of
// a).
Ptr<FiniteTimeAction> Sequence::reverse() const
{
    return std::make_shared<Sequence>(actions_[1]->reverse(), actions_[0]->reverse());
}

// Spawn --------------------------------------------------------------------------------------------------------------

namespace {

// An empty list gives 0.
float longest(const std::vector<Ptr<FiniteTimeAction>>& actions)
{
    float d = 0.0f;
    for (const auto& a : actions) {
        d = std::max(d, a->getDuration());
    }
    return d;
}

} // namespace

// The base is initialised before the member, so the durations are read before the list is moved
// away.
Spawn::Spawn(std::vector<Ptr<FiniteTimeAction>> actions)
    : ActionInterval(longest(actions)), actions_(std::move(actions))
{}

Ptr<Spawn> Spawn::create(const std::vector<Ptr<FiniteTimeAction>>& list)
{
    std::vector<Ptr<FiniteTimeAction>> actions;
    for (const auto& a : list) {
        if (a) {
            actions.push_back(a);
        }
    }
    return std::make_shared<Spawn>(std::move(actions));
}

Ptr<Spawn> Spawn::create(std::initializer_list<Ptr<FiniteTimeAction>> actions)
{
    return create(std::vector<Ptr<FiniteTimeAction>>(actions));
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    for (auto& a : actions_) {
        a->startWithTarget(target);
        // Starting a child may stop this spawn; the remaining children are then left unstarted.
        if (target_ == nullptr) {
            return;
        }
    }
}

// Children that were never started, or were stopped already, have no target and are passed over.
void Spawn::stop()
{
    for (auto& a : actions_) {
        if (a->getTarget() != nullptr) {
            a->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    for (auto& a : actions_) {
        if (target_ == nullptr) {
            return;
        }
        // Turns the spawn's progress into time and then into the child's own progress. In a spawn
        // of 2 seconds, t = 0.125 is 0.25 seconds, which is 0.5 for a child of 0.5 seconds. A
        // shorter child is held at 1 until the longest ends.
        const float d = a->getDuration();
        float local = 1.0f;
        if (d > 0.0f && duration_ > 0.0f) {
            local = std::min(1.0f, t * duration_ / d);
        }
        a->update(local);
    }
}

Ptr<Action> Spawn::clone() const
{
    std::vector<Ptr<FiniteTimeAction>> copies;
    for (const auto& a : actions_) {
        copies.push_back(std::static_pointer_cast<FiniteTimeAction>(a->clone()));
    }
    return std::make_shared<Spawn>(std::move(copies));
}

// Repeat -------------------------------------------------------------------------------------------------------------

Repeat::Repeat(Ptr<FiniteTimeAction> action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(std::move(action)), times_(times)
{}

Ptr<Repeat> Repeat::create(const Ptr<FiniteTimeAction>& action, unsigned times)
{
    return std::make_shared<Repeat>(action, times);
}

// The inner action is not started here but by update(), at the beginning of each round.
void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::stop()
{
    // The flag is cleared before the call, so a nested stop() doesn't stop the inner action twice.
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

// With `times` of 0 this holds from the start, and update() never touches the inner action.
bool Repeat::isDone() const
{
    return completed_ >= times_ || ActionInterval::isDone();
}

void Repeat::update(float t)
{
    // Progress counted in rounds: 4 rounds at t = 0.6 give 2.4, so two rounds are finished and the
    // third is at 0.4. The small tolerance below absorbs float rounding: 10 rounds at t = 0.7f
    // give 6.9999999, which counts as 7.
    const double total = static_cast<double>(std::max(0.0f, t)) * times_;
    // Finish every round that this progress has passed.
    while (completed_ < times_ && total >= completed_ + 1.0 - 1e-6) {
        // Every round is a fresh start, so a relative action such as MoveBy carries on from where
        // the last round left the node.
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        inner_->update(1.0f);
        if (target_ == nullptr) {
            return; // stopped from inside the round
        }
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
    }
    // Skipped after the last round, which leaves the inner action stopped at its end.
    if (completed_ < times_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        inner_->update(static_cast<float>(total - completed_));
    }
}

Ptr<Action> Repeat::clone() const
{
    return create(std::static_pointer_cast<FiniteTimeAction>(inner_->clone()), times_);
}

Ptr<RepeatForever> RepeatForever::create(const Ptr<ActionInterval>& action)
{
    return std::make_shared<RepeatForever>(action);
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop()
{
    // The inner action may be stopped already, for instance between two rounds.
    if (inner_->getTarget() != nullptr) {
        inner_->stop();
    }
    Action::stop();
}

void RepeatForever::step(float dt)
{
    inner_->step(dt);
    // A long frame may cover more than one round; at most a few rounds are caught up in one frame.
    for (int round = 0; round < 64 && target_ != nullptr && inner_->isDone(); ++round) {
        // Read before the restart, which begins a new round. A round of 1 second with 2.5 elapsed
        // leaves 1.5 to hand on.
        const double over = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target_);
        // A round without length would be done again at once and use up all the passes of the
        // loop, so it gets one restart per frame.
        if (inner_->getDuration() <= 0.0f || over <= ActionInterval::kTimeEpsilon) {
            break;
        }
        inner_->step(static_cast<float>(over));
    }
}

Ptr<Action> RepeatForever::clone() const
{
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

// Instants -----------------------------------------------------------------------------------------------------------

Ptr<CallFunc> CallFunc::create(std::function<void()> function)
{
    return std::make_shared<CallFunc>(std::move(function));
}

Ptr<Action> CallFunc::clone() const
{
    // The clone calls a copy of the same function; anything the function captured by reference or
    // pointer is shared.
    return create(function_);
}

void CallFunc::execute()
{
    if (function_) {
        // Copy: the function may stop this action (and so be dropped) while it runs.
        auto fn = function_;
        fn();
    }
}

Ptr<Show> Show::create()
{
    return std::make_shared<Show>();
}

Ptr<Action> Show::clone() const
{
    return create();
}

Ptr<FiniteTimeAction> Show::reverse() const
{
    return Hide::create();
}

void Show::execute()
{
    target_->setVisible(true);
}

Ptr<Hide> Hide::create()
{
    return std::make_shared<Hide>();
}

Ptr<Action> Hide::clone() const
{
    return create();
}

Ptr<FiniteTimeAction> Hide::reverse() const
{
    return Show::create();
}

void Hide::execute()
{
    target_->setVisible(false);
}

Ptr<RemoveSelf> RemoveSelf::create()
{
    return std::make_shared<RemoveSelf>();
}

Ptr<Action> RemoveSelf::clone() const
{
    return create();
}

// Removing the node may stop this action, and the composite around it, before the call returns.
// Nothing may use target_ after it.
void RemoveSelf::execute()
{
    target_->removeFromParent(true);
}

// Animate ------------------------------------------------------------------------------------------------------------

Animate::Animate(Ptr<Animation> animation)
    : ActionInterval(animation ? animation->getDuration() : 0.0f), animation_(std::move(animation))
{}

Ptr<Animate> Animate::create(const Ptr<Animation>& animation)
{
    return std::make_shared<Animate>(animation);
}

// The frame shown now is kept for stop() to restore. On a target that isn't a Sprite, original_
// stays empty and the action only takes up its time.
void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    shown_ = -1;
    original_.reset();
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        original_ = sprite->getSpriteFrame();
    }
}

// The restore has to come before the base stop(), as it still needs target_. Under a repeat it
// happens at the end of each round.
void Animate::stop()
{
    if (animation_ && animation_->getRestoreOriginalFrame() && original_) {
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
            sprite->setSpriteFrame(original_);
        }
    }
    original_.reset();
    ActionInterval::stop();
}

void Animate::update(float t)
{
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (sprite == nullptr || !animation_ || animation_->getFrames().empty()) {
        return;
    }
    const auto& frames = animation_->getFrames();
    const std::size_t n = frames.size();
    // A loop count of 0 is treated as 1.
    const unsigned loops = std::max(1u, animation_->getLoops());
    // Position in frames over all loops. With 4 frames and 2 loops, t = 0.6 gives 4.8, index 4,
    // which is frame 0 of the second loop. At t = 1 the index would be 8, one past the end, so it
    // is held at 7 and the last frame stays.
    const double position = std::clamp(static_cast<double>(t), 0.0, 1.0) * static_cast<double>(n) * loops;
    std::size_t index = static_cast<std::size_t>(position);
    if (index >= n * loops) {
        index = n * loops - 1;
    }
    const int frame = static_cast<int>(index % n);
    // The sprite is touched only when the frame changes, not on every update.
    if (frame != shown_) {
        shown_ = frame;
        sprite->setSpriteFrame(frames[static_cast<std::size_t>(frame)]);
    }
}

// The animation is shared with the clone; the shown frame and the saved original are not carried
// over.
Ptr<Action> Animate::clone() const
{
    return create(animation_);
}

} // namespace engine
