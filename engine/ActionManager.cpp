/*
 * Runs actions on nodes. One element per target holds the node, its pause flag and its action
 * slots; byTarget_ finds it and order_ fixes the stepping order. Removal only empties slots and
 * sets needsSweep_, and sweep() later erases the empty slots and the elements left without
 * actions. While updating_ is above zero the sweep is put off, so the indices and element pointers
 * used by update() stay valid when a step adds or removes actions.
 */
#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const
{
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(const Ptr<Action>& action, Node* target, bool paused)
{
    if (!action || target == nullptr) {
        return;
    }
    // An element that is emptied but not yet swept is still found here and reused, so `paused`
    // takes effect only for a target without an element; otherwise the existing pause state stays.
    Element* element = find(target);
    if (element == nullptr) {
        auto owned = std::make_unique<Element>();
        owned->target = target->shared_from_this();
        owned->paused = paused;
        element = owned.get();
        byTarget_[target] = element;
        order_.push_back(std::move(owned));
    }
    element->actions.push_back(action);
    action->startWithTarget(target);
}

template <class Match>
void ActionManager::removeFirstOf(const Node* target, Match matches)
{
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    for (auto& slot : element->actions) {
        if (slot && matches(*slot)) {
            // The slot is emptied before the action stops: stopping may run code that looks at the actions.
            Ptr<Action> keep = std::move(slot);
            slot.reset();
            keep->stop();
            needsSweep_ = true;
            // The loop must end here: outside an update, stop() may itself remove actions and so
            // sweep this element away, which would leave the iteration dangling.
            break;
        }
    }
    if (updating_ == 0) {
        sweep();
    }
}

void ActionManager::removeAction(Action* action)
{
    if (action == nullptr) {
        return;
    }
    // Action::stop() clears the target, so removing an action that has already stopped finds no
    // element and does nothing.
    removeFirstOf(action->getTarget(), [action](const Action& a) { return &a == action; });
}

void ActionManager::removeActionByTag(int tag, const Node* target)
{
    removeFirstOf(target, [tag](const Action& a) { return a.getTag() == tag; });
}

void ActionManager::removeAllActionsFromTarget(const Node* target)
{
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    // Stopping an action may run code (an action that undoes itself); take the actions out first.
    std::vector<Ptr<Action>> stopped;
    for (auto& slot : element->actions) {
        if (slot) {
            stopped.push_back(std::move(slot));
            slot.reset();
        }
    }
    needsSweep_ = true;
    for (auto& action : stopped) {
        action->stop();
    }
    if (updating_ == 0) {
        sweep();
    }
}

void ActionManager::removeAllActions()
{
    // The targets are collected first because each removal may sweep, which erases entries of
    // order_ and would break a loop over it.
    std::vector<const Node*> targets;
    targets.reserve(order_.size());
    for (auto& element : order_) {
        if (element && element->target) {
            targets.push_back(element->target.get());
        }
    }
    for (const Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    Element* element = find(target);
    if (element == nullptr) {
        return nullptr;
    }
    for (const auto& slot : element->actions) {
        if (slot && slot->getTag() == tag) {
            return slot.get();
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    Element* element = find(target);
    if (element == nullptr) {
        return 0;
    }
    // Slots emptied during an update stay in the vector until the sweep, so its size would count
    // too many.
    return static_cast<std::size_t>(
        std::count_if(element->actions.begin(), element->actions.end(), [](const Ptr<Action>& a) { return !!a; }));
}

std::size_t ActionManager::targetCount() const
{
    std::size_t n = 0;
    for (const auto& element : order_) {
        if (element &&
            std::any_of(element->actions.begin(), element->actions.end(), [](const Ptr<Action>& a) { return !!a; })) {
            ++n;
        }
    }
    return n;
}

void ActionManager::pauseTarget(const Node* target)
{
    if (Element* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target)
{
    if (Element* element = find(target)) {
        element->paused = false;
    }
}

void ActionManager::update(float dt)
{
    ++updating_;
    const std::size_t targets = order_.size(); // targets that get their first action now wait for the next update
    for (std::size_t i = 0; i < targets; ++i) {
        Element* element = order_[i].get();
        if (element == nullptr || element->paused || !element->target) {
            continue;
        }
        // Keep the node alive through its actions' steps, even when a step removes the last other hold.
        Ptr<Node> keepTarget = element->target;
        // Actions added to this target during the pass lie at or beyond `count` and wait for a
        // later update. Slots are not erased while updating_ is raised, so j stays in range.
        const std::size_t count = element->actions.size();
        for (std::size_t j = 0; j < count; ++j) {
            // This copy keeps the action alive when its own step empties the slot.
            Ptr<Action> action = element->actions[j];
            if (!action) {
                continue;
            }
            action->step(dt);
            // The step may have stopped it (its slot is then empty) or paused the target.
            if (element->actions[j] == action && action->isDone()) {
                element->actions[j].reset();
                needsSweep_ = true;
                action->stop();
            }
            // A pause made by a step takes effect at once: the target's remaining actions are not
            // stepped in this frame.
            if (element->paused) {
                break;
            }
        }
    }
    --updating_;
    // In a nested update the counter is still above zero here, so the sweep is left to the
    // outermost call.
    if (updating_ == 0 && needsSweep_) {
        sweep();
    }
}

void ActionManager::sweep()
{
    needsSweep_ = false;
    // Release the holds on the targets outside of any iteration: dropping one may destroy a node, whose children may
    // stop their own actions from their destructors.
    std::vector<Ptr<Node>> released;
    for (auto& element : order_) {
        if (!element) {
            continue;
        }
        auto& actions = element->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        if (actions.empty()) {
            // The map entry goes first, because its key is read from the target that the next line
            // moves away.
            byTarget_.erase(element->target.get());
            released.push_back(std::move(element->target));
            element.reset();
        }
    }
    order_.erase(std::remove(order_.begin(), order_.end(), nullptr), order_.end());
    // By now both containers are consistent again, so node destructors may call back into the
    // manager. The raised counter makes their removals only mark needsSweep_ instead of sweeping
    // recursively, and the check below then sweeps what they emptied.
    ++updating_;
    released.clear();
    --updating_;
    if (needsSweep_ && updating_ == 0) {
        sweep();
    }
}

} // namespace engine
